// Every engine of the run gives the same answers: the sample calls (every field after each
// call, and the entry's result) on each engine named by STOCKLOC_TEST_ENGINES, compared with
// those on the first one named.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/concurrency/sample_calls.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::concurrency_test {
namespace {

TEST(EnginesAgree, TheSampleCallsAnswerAlikeOnEveryEngine) {
  const std::vector<testsupport::TestEngine> targets = testsupport::engines();
  std::vector<SampleCall> calls;
  std::vector<std::string> first;
  std::string first_name;
  for (const testsupport::TestEngine& target : targets) {
    const std::string name = testsupport::test_engine_name(target);
    SCOPED_TRACE(name);
    testsupport::TestDatabase database(target);
    database.load_sample();
    if (calls.empty()) calls = sample_calls(database);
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
                      << " \"" << first[i] << "\"";
    }
    EXPECT_EQ(differing, 0) << "answers that differ from " << first_name;
  }
  std::cout << "[ figures  ] " << calls.size() << " calls answered alike on " << targets.size()
            << " engines\n";
}

}  // namespace
}  // namespace stockloc::concurrency_test
