/*
 * Turns the comma-separated value of STOCKLOC_TEST_ENGINES into test targets and decides from it
 * whether a given target runs. One table of targets is the base: the parser looks names up in it,
 * and the TestEngine parameter list is built from it. That parameter list is the same whatever the
 * environment says; the variable is read afresh at each selection check, so it filters tests at
 * run time.
 */
#include "tests/support/engines.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace stockloc::testsupport {

namespace {

// Entries leave `cached` false; all_engines adds the cached variants. A new target also needs a
// name in test_engine_name and in the parser's error text.
constexpr TestEngine kTargets[] = {
    {db::Engine::sqlite, Reader::owner},         {db::Engine::postgresql, Reader::owner},
    {db::Engine::mariadb, Reader::owner},        {db::Engine::postgresql, Reader::standby},
    {db::Engine::postgresql, Reader::read_only}, {db::Engine::mariadb, Reader::galera_node},
    {db::Engine::postgresql, Reader::pool},      {db::Engine::postgresql, Reader::patroni},
    {db::Engine::mariadb, Reader::replica},
};

}  // namespace

std::string test_engine_name(TestEngine target) {
  switch (target.reader) {
    // Only the owner's connection is named after its engine, by the return below the switch; the
    // other readers have names of their own.
    case Reader::owner:
      break;
    case Reader::standby:
      return "pg-standby";
    case Reader::read_only:
      return "pg-readonly";
    case Reader::galera_node:
      return "galera";
    case Reader::pool:
      return "pg-pool";
    case Reader::patroni:
      return "patroni";
    case Reader::replica:
      return "mariadb-replica";
  }
  return std::string(db::engine_name(target.engine));
}

std::vector<TestEngine> parse_engine_list(std::string_view list) {
  std::vector<TestEngine> result;
  while (true) {
    const auto comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    const auto first = name.find_first_not_of(" \t");
    name = first == std::string_view::npos
               ? std::string_view{}
               : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    // A blank piece is skipped, so the last comma of " mariadb , postgresql ," adds nothing.
    if (!name.empty()) {
      const auto* target = std::find_if(std::begin(kTargets), std::end(kTargets),
                                        [&](TestEngine t) { return test_engine_name(t) == name; });
      if (target == std::end(kTargets))
        throw std::invalid_argument("unknown engine \"" + std::string(name) +
                                    "\" (known: sqlite, postgresql, mariadb, pg-standby, "
                                    "pg-readonly, galera, pg-pool, patroni, mariadb-replica)");
      if (std::find(result.begin(), result.end(), *target) != result.end())
        throw std::invalid_argument("engine \"" + std::string(name) + "\" listed twice");
      result.push_back(*target);
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // Reached for an unset variable and also for a list of blanks and commas only.
  if (result.empty()) result.push_back({db::Engine::sqlite, Reader::owner});
  return result;
}

std::vector<TestEngine> engines() {
  const char* list = std::getenv("STOCKLOC_TEST_ENGINES");
  return parse_engine_list(list ? list : "");
}

template <>
std::vector<db::Engine> all_engines<db::Engine>() {
  return {db::Engine::sqlite, db::Engine::postgresql, db::Engine::mariadb};
}

template <>
std::vector<TestEngine> all_engines<TestEngine>() {
  std::vector<TestEngine> targets(std::begin(kTargets), std::end(kTargets));
  // Adds 4 cached targets, the three owners and the pool, to the table's 9, which makes 13.
  for (const TestEngine& t : kTargets)
    if (t.reader == Reader::owner || t.reader == Reader::pool)
      targets.push_back({t.engine, t.reader, true});
  return targets;
}

bool selected(TestEngine target) {
  const std::vector<TestEngine> listed = engines();
  // Parsed targets have `cached` false and operator== compares that field too, so without this
  // reset a cached target would match nothing and be skipped.
  target.cached = false;
  return std::find(listed.begin(), listed.end(), target) != listed.end();
}

bool selected(db::Engine engine) { return selected(TestEngine{engine, Reader::owner}); }

std::string engine_param_name(const ::testing::TestParamInfo<db::Engine>& info) {
  return std::string(db::engine_name(info.param));
}

std::string engine_param_name(const ::testing::TestParamInfo<TestEngine>& info) {
  std::string name = test_engine_name(info.param);
  // GoogleTest takes only letters, digits and underscores in a parameter name, so "pg-pool"
  // becomes "pg_pool", or "pg_pool_cached" with the statement cache.
  std::replace(name.begin(), name.end(), '-', '_');
  return info.param.cached ? name + "_cached" : name;
}

}  // namespace stockloc::testsupport
