// The database engines a test run covers, and instantiating a test suite once per engine.
#ifndef STOCKLOC_TESTS_SUPPORT_ENGINES_H
#define STOCKLOC_TESTS_SUPPORT_ENGINES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/loader.h"

namespace stockloc::testsupport {

// The engines of a comma-separated list such as "sqlite,postgresql" (spaces allowed; an
// empty list means "sqlite"). Throws std::invalid_argument for an unknown or repeated name.
std::vector<db::Engine> parse_engine_list(std::string_view list);

// The engines named by STOCKLOC_TEST_ENGINES, "sqlite" when it is not set. An engine listed
// must be reachable: a test on it fails, it is never skipped.
std::vector<db::Engine> engines();

// Every engine the tests know. Suites are instantiated over all of them, so that the list of
// tests does not depend on the environment of the build; a test of an engine that
// STOCKLOC_TEST_ENGINES does not name is skipped (EngineTest does this in SetUp).
std::vector<db::Engine> all_engines();

// Whether STOCKLOC_TEST_ENGINES names the engine; throws std::invalid_argument for a bad list.
bool selected(db::Engine engine);

// "sqlite", "postgresql", "mariadb": the suffix of a test's name.
std::string engine_param_name(const ::testing::TestParamInfo<db::Engine>& info);

}  // namespace stockloc::testsupport

namespace stockloc::db {
// Shows an engine by its name in test messages.
inline void PrintTo(Engine engine, std::ostream* out) { *out << engine_name(engine); }
}  // namespace stockloc::db

// Instantiates every TEST_P of a suite whose parameter is db::Engine on each engine, as
// Engines/<suite>.<test>/<engine>. The suite's SetUp skips the engines not selected: derive
// the fixture from EngineTest, or begin SetUp with STOCKLOC_SKIP_UNLESS_SELECTED(GetParam()).
#define STOCKLOC_INSTANTIATE_FOR_ENGINES(suite)                                           \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                              \
                             ::testing::ValuesIn(::stockloc::testsupport::all_engines()), \
                             ::stockloc::testsupport::engine_param_name)

#define STOCKLOC_SKIP_UNLESS_SELECTED(engine)                                            \
    do {                                                                                  \
        if (!::stockloc::testsupport::selected(engine))                                   \
            GTEST_SKIP() << "STOCKLOC_TEST_ENGINES does not name "                        \
                         << ::stockloc::db::engine_name(engine);                          \
    } while (false)

#endif
