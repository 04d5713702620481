// The edge cases on every engine of the run: each answers what an exact engine answers, on
// every engine alike (edge_cases.h).
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/faults/edge_data/edge_cases.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::edge_data {
namespace {

// Two checks per answer: against the expected text, and against the first engine's answer, so a
// failure also shows which engines differ. Both are EXPECTs, so one wrong answer does not stop the
// remaining cases or engines.
TEST(EnginesAgree, TheEdgeCasesAnswerAsAnExactEngineOnEveryEngine) {
  const std::vector<testsupport::TestEngine> targets = testsupport::engines();
  const std::vector<EdgeCase> cases = edge_cases();
  std::vector<std::string> first;
  std::string first_name;
  for (const testsupport::TestEngine& target : targets) {
    const std::string name = testsupport::test_engine_name(target);
    SCOPED_TRACE(name);
    // Built anew for each engine and loaded before the first call, since the cases read the edge
    // rows.
    testsupport::TestDatabase database(target);
    load_edge_data(database);
    std::vector<std::string> got;
    for (const EdgeCase& c : cases) {
      got.push_back(c.answer(database.env(), database.dbc()));
      EXPECT_EQ(got.back(), c.expected) << c.group << ": " << c.name;
    }
    // The first engine becomes the reference and is then compared with itself; real comparisons
    // start with the second.
    if (first.empty()) {
      first = got;
      first_name = name;
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(got[i], first[i]) << cases[i].group << ": " << cases[i].name << ", " << name
                                  << " against " << first_name;
  }
  std::cout << "[ figures  ] " << cases.size() << " edge cases answered alike on " << targets.size()
            << " engines\n";
}

}  // namespace
}  // namespace stockloc::edge_data
