// Runs the built stockloc executable as a user would, with a fresh STOCKLOC_HOME per test (so
// the embedded sample database is created anew in it on first use).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/cli_runner.h"

namespace stockloc::testing_host {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stockloc-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  const std::filesystem::path& home() const { return home_; }

  RunResult stockloc(std::vector<std::string> args, RunOptions options = {}) {
    args.insert(args.begin(), STOCKLOC_EXE);
    options.environment.emplace("STOCKLOC_HOME", home_.string());
    return run(args, options);
  }

 private:
  std::filesystem::path home_;
};

}  // namespace stockloc::testing_host
