// An installation in a temporary prefix, used as a host would use it: the installed stockloc
// finds its suite without options, and the example host is built against the prefix through
// find_package(stockloc) (and through pkg-config) and calls RSVCHECK.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class InstallTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    prefix_ = home() / "prefix";
    const RunResult install =
        run({CMAKE_COMMAND, "--install", STOCKLOC_BINARY_DIR, "--prefix", prefix_.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
  }

  fs::path prefix_;
};

TEST_F(InstallTest, InstalledTreeServesTheExampleHost) {
  for (const char* file :
       {"bin/stockloc", "include/stockloc.h", "lib/stockloc/PGMS/SQLNOTE.so",
        "lib/stockloc/PGMS/NUMPARSE.so", "lib/stockloc/PGMS/STK/RSVCHECK.so",
        "lib/stockloc/PGMS/STK/STKAVAIL.so", "lib/stockloc/PGMS/STK/LOCOCCUP.so",
        "lib/stockloc/PGMS/STK/AUXPROGA.so", "lib/cmake/stockloc/stocklocConfig.cmake",
        "lib/pkgconfig/stockloc.pc", "include/stockloc_version.h", "share/man/man1/stockloc.1",
        "share/bash-completion/completions/stockloc"})
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;

  // The installed stockloc finds <prefix>/lib/stockloc by itself, and makes its sample.
  const std::string stockloc_exe = (prefix_ / "bin" / "stockloc").string();
  const RunOptions with_home = with_environment({{"STOCKLOC_HOME", home().string()}});
  const RunResult installed = run({stockloc_exe, "check-order", "2", "--json"}, with_home);
  ASSERT_EQ(installed.status, 1) << installed.err;
  EXPECT_EQ(parse_json(installed.out)["return_code"], "00490");
  EXPECT_EQ(run({stockloc_exe, "check-order", "--sample"}, with_home).status, 0);
  const std::string sample = "Driver=SQLite3;Database=" + (home() / "sample.sqlite").string();

  // The example host, alone against the prefix.
  const fs::path build = home() / "example-build";
  const RunResult configure =
      run({CMAKE_COMMAND, "-S", STOCKLOC_SOURCE_DIR "/examples", "-B", build.string(),
           "-DCMAKE_PREFIX_PATH=" + prefix_.string(), "-DCMAKE_C_COMPILER=" CMAKE_C_COMPILER_PATH});
  ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
  const RunResult built = run({CMAKE_COMMAND, "--build", build.string()});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  const std::string example = (build / "check_order").string();
  const RunResult passing = run({example, sample, "1"});
  EXPECT_EQ(passing.status, 0) << passing.err;
  EXPECT_THAT(passing.out, HasSubstr("order 0000000001: 00000"));
  const RunResult failing = run({example, sample, "12"});
  EXPECT_EQ(failing.status, 1) << failing.err;
  EXPECT_THAT(failing.out, HasSubstr("order 0000000012: 01496"));
  EXPECT_EQ(run({example, sample, "12x"}).status, 2);

  // The same source through pkg-config.
  const std::string pc_example = (home() / "check_order_pc").string();
  const RunResult compiled =
      run({"/bin/sh", "-c",
           std::string(CMAKE_C_COMPILER_PATH) + " -std=c11 -Wall -Wextra -Wpedantic -Werror " +
               STOCKLOC_SOURCE_DIR "/examples/check_order.c -o " + pc_example +
               " $(pkg-config --cflags --libs stockloc)"},
          with_environment({{"PKG_CONFIG_PATH", (prefix_ / "lib" / "pkgconfig").string()}}));
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  const RunResult via_pc = run({pc_example, sample, "7"});
  EXPECT_EQ(via_pc.status, 1) << via_pc.err;
  EXPECT_THAT(via_pc.out, HasSubstr("00339"));
}

}  // namespace
}  // namespace stockloc::testing_host
