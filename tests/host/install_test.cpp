// An installation in a temporary prefix, used as a host would use it: the installed stockloc
// finds its suite without options, and the example host is built against the prefix through
// find_package(stockloc) (and through pkg-config) and calls RSVCHECK. Copied to another
// folder, with the original gone, the prefix still serves the command and the example host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

  std::string sample() const {
    return "Driver=SQLite3;Database=" + (home() / "sample.sqlite").string();
  }

  // The installed stockloc of `prefix` finds its suite by itself and makes its sample.
  void expect_installed_command_works(const fs::path& prefix) {
    const std::string stockloc_exe = (prefix / "bin" / "stockloc").string();
    const RunOptions with_home = with_environment({{"STOCKLOC_HOME", home().string()}});
    const RunResult installed = run({stockloc_exe, "check-order", "2", "--json"}, with_home);
    ASSERT_EQ(installed.status, 1) << installed.err;
    EXPECT_EQ(parse_json(installed.out)["return_code"], "00490");
    const RunResult all = run({stockloc_exe, "check-order", "--sample"}, with_home);
    EXPECT_EQ(all.status, 0) << all.out << all.err;
  }

  // The example host, built alone against the prefix through find_package(stockloc), and
  // installed into `install_prefix` (nothing installed when it is empty).
  fs::path build_example(const fs::path& install_prefix = {}) {
    const fs::path build = home() / "example-build";
    std::vector<std::string> configure = {CMAKE_COMMAND,
                                          "-S",
                                          STOCKLOC_SOURCE_DIR "/examples",
                                          "-B",
                                          build.string(),
                                          "-DCMAKE_PREFIX_PATH=" + prefix_.string(),
                                          "-DCMAKE_C_COMPILER=" CMAKE_C_COMPILER_PATH};
    if (!install_prefix.empty())
      configure.push_back("-DCMAKE_INSTALL_PREFIX=" + install_prefix.string());
    const RunResult configured = run(configure);
    EXPECT_EQ(configured.status, 0) << configured.out << configured.err;
    const RunResult built = run({CMAKE_COMMAND, "--build", build.string()});
    EXPECT_EQ(built.status, 0) << built.out << built.err;
    if (!install_prefix.empty()) {
      const RunResult installed = run({CMAKE_COMMAND, "--install", build.string()});
      EXPECT_EQ(installed.status, 0) << installed.out << installed.err;
    }
    return build / "check_order";
  }

  void expect_example_works(const fs::path& example) {
    const RunResult passing = run({example.string(), sample(), "1"});
    EXPECT_EQ(passing.status, 0) << passing.err;
    EXPECT_THAT(passing.out, HasSubstr("order 0000000001: 00000"));
    const RunResult failing = run({example.string(), sample(), "12"});
    EXPECT_EQ(failing.status, 1) << failing.err;
    EXPECT_THAT(failing.out, HasSubstr("order 0000000012: 01496"));
    EXPECT_EQ(run({example.string(), sample(), "12x"}).status, 2);
  }

  fs::path prefix_;
};

TEST_F(InstallTest, TheServiceUnitFollowsThePrefixOfTheInstallation) {
  std::ifstream unit(prefix_ / "lib" / "systemd" / "system" / "stockloc-serve.service");
  const std::string text((std::istreambuf_iterator<char>(unit)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("\nExecStart=" + (prefix_ / "bin" / "stockloc").string() + " serve"));
  EXPECT_TRUE(fs::exists(prefix_ / "share" / "man" / "man1" / "stockloc.1.gz"));
}

TEST_F(InstallTest, InstalledTreeServesTheExampleHost) {
  for (const char* file :
       {"bin/stockloc", "include/stockloc.h", "include/stockloc_version.h",
        "include/stockloc_fields.h", "lib/stockloc/PGMS/SQLNOTE.so",
        "lib/stockloc/PGMS/NUMPARSE.so", "lib/stockloc/PGMS/STK/RSVCHECK.so",
        "lib/stockloc/PGMS/STK/STKAVAIL.so", "lib/stockloc/PGMS/STK/LOCOCCUP.so",
        "lib/stockloc/PGMS/STK/AUXPROGA.so", "lib/cmake/stockloc/stocklocConfig.cmake",
        "lib/cmake/stockloc/stocklocConfigVersion.cmake", "lib/pkgconfig/stockloc.pc",
        "share/man/man1/stockloc.1.gz", "share/bash-completion/completions/stockloc",
        "share/doc/stockloc-dev/examples/check_order.c",
        "share/doc/stockloc-dev/examples/CMakeLists.txt", "include/stockloc_suite.h"})
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
  // Only packages carry the Debian documents.
  EXPECT_FALSE(fs::exists(prefix_ / "share/doc/stockloc/copyright"));

  expect_installed_command_works(prefix_);
  expect_example_works(build_example());

  // The same source through pkg-config, and the suite root it names.
  const RunOptions pkg_config =
      with_environment({{"PKG_CONFIG_PATH", (prefix_ / "lib" / "pkgconfig").string()}});
  const std::string pc_example = (home() / "check_order_pc").string();
  const RunResult compiled =
      run({"/bin/sh", "-c",
           std::string(CMAKE_C_COMPILER_PATH) + " -std=c11 -Wall -Wextra -Wpedantic -Werror " +
               STOCKLOC_SOURCE_DIR "/examples/check_order.c -o " + pc_example +
               " $(pkg-config --cflags --libs stockloc)"},
          pkg_config);
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  const RunResult via_pc = run({pc_example, sample(), "7"});
  EXPECT_EQ(via_pc.status, 1) << via_pc.err;
  EXPECT_THAT(via_pc.out, HasSubstr("00339"));
  const RunResult suiteroot =
      run({"/usr/bin/pkg-config", "--variable=suiteroot", "stockloc"}, pkg_config);
  ASSERT_EQ(suiteroot.status, 0) << suiteroot.err;
  EXPECT_EQ(fs::canonical(suiteroot.out.substr(0, suiteroot.out.find('\n'))),
            fs::canonical(prefix_ / "lib" / "stockloc"));
}

TEST_F(InstallTest, CopiedPrefixServesItsHosts) {
  // The example host installed beside stockloc, with its run path relative to itself.
  build_example(prefix_);
  ASSERT_TRUE(fs::exists(prefix_ / "bin" / "check_order"));
  const fs::path copy = home() / "elsewhere" / "stockloc";
  fs::create_directories(copy.parent_path());
  const RunResult copied = run({"/bin/cp", "-a", prefix_.string(), copy.string()});
  ASSERT_EQ(copied.status, 0) << copied.err;
  fs::remove_all(prefix_);
  fs::remove_all(home() / "example-build");

  expect_installed_command_works(copy);
  expect_example_works(copy / "bin" / "check_order");
  // The copied CMake package and pkg-config file name the copied tree.
  prefix_ = copy;
  expect_example_works(build_example());
  const RunResult suiteroot =
      run({"/usr/bin/pkg-config", "--variable=suiteroot", "stockloc"},
          with_environment({{"PKG_CONFIG_PATH", (copy / "lib" / "pkgconfig").string()}}));
  ASSERT_EQ(suiteroot.status, 0) << suiteroot.err;
  EXPECT_EQ(fs::canonical(suiteroot.out.substr(0, suiteroot.out.find('\n'))),
            fs::canonical(copy / "lib" / "stockloc"));
}

}  // namespace
}  // namespace stockloc::testing_host
