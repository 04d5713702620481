// A test fixture that gives each test a fresh database on the engine of its parameter.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testsupport {

// Derive a suite from it, write TEST_P and add STOCKLOC_INSTANTIATE_FOR_ENGINES(suite).
// SetUp skips an engine that STOCKLOC_TEST_ENGINES does not name, and makes the database on
// the others: one that cannot be reached fails the test with the driver's message.
// EngineTest runs on every engine, the standby and the read-only role included (the entries
// under test read through database().env()/dbc()); EngineTestOf<db::Engine> on the three
// engines only, for tests of the fixtures themselves.
template <class Param>
class EngineTestOf : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(this->GetParam());
    database_.emplace(this->GetParam());
  }
  void TearDown() override { database_.reset(); }

  TestDatabase& database() { return *database_; }

 private:
  std::optional<TestDatabase> database_;
};

class EngineTest : public EngineTestOf<TestEngine> {};

}  // namespace stockloc::testsupport
