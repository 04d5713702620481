// Every engine of the run gives the same answers: the sample calls (every field after each
// call, and the entry's result) on each engine named by STOCKLOC_TEST_ENGINES, compared with
// those on the first one named, on both statement paths.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/concurrency/sample_calls.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::concurrency_test {
namespace {

// The path is the parameter: every statement afresh, or kept prepared on the connection (its
// statement cache declared), where the calls run twice so that the second round takes every
// statement prepared from the first.
class EnginesAgree : public ::testing::TestWithParam<bool> {};

TEST_P(EnginesAgree, TheSampleCallsAnswerAlikeOnEveryEngine) {
  const bool cached = GetParam();
  const std::vector<testsupport::TestEngine> targets = testsupport::engines();
  std::vector<SampleCall> calls;
  std::vector<std::string> first;
  std::string first_name;
  for (testsupport::TestEngine target : targets) {
    target.cached = cached;
    const std::string name = testsupport::test_engine_name(target);
    SCOPED_TRACE(name);
    testsupport::TestDatabase database(target);
    database.load_sample();
    if (calls.empty()) calls = sample_calls(database);
    for (int round = 0; round < (cached ? 2 : 1); ++round) {
      const std::vector<std::string> got = answers(calls, database.env(), database.dbc());
      if (first.empty()) {
        first = got;
        first_name = name;
        continue;
      }
      int differing = 0;
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (got[i] == first[i]) continue;
        if (++differing <= 5)
          ADD_FAILURE() << calls[i].name << ": " << name << " \"" << got[i] << "\", " << first_name
                        << " \"" << first[i] << "\" (round " << round + 1 << ")";
      }
      EXPECT_EQ(differing, 0) << "answers that differ from " << first_name;
    }
  }
  std::cout << "[ figures  ] " << calls.size() << " calls answered alike on " << targets.size()
            << " engines" << (cached ? ", twice each with the statement cache" : "") << "\n";
}

INSTANTIATE_TEST_SUITE_P(Paths, EnginesAgree, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& path) {
                           return std::string(path.param ? "cached" : "fresh");
                         });

}  // namespace
}  // namespace stockloc::concurrency_test
