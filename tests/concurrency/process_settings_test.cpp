// What a host's first connection sets for the whole process: SQLite keeps no count of its
// memory, the count whose one mutex made parallel connections wait for each other.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "db/connection.h"
#include "db/loader.h"

namespace stockloc::concurrency_test {
namespace {

TEST(ProcessSettings, SqliteCountsNoMemoryAfterTheFirstConnection) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("stockloc-process-" + std::to_string(getpid()) + ".sqlite");
  {
    db::Connection connection("Driver=SQLite3;Database=" + file.string());
    db::execute(connection.dbc(), "CREATE TABLE T (A CHAR(10) PRIMARY KEY)");
    db::execute(connection.dbc(), "INSERT INTO T VALUES ('X')");

    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the SQLite driver's library is not loaded";
    using MemoryUsed = long long (*)();
    const auto memory_used = reinterpret_cast<MemoryUsed>(dlsym(library, "sqlite3_memory_used"));
    ASSERT_NE(memory_used, nullptr);
    // Counted, it would hold at least the open connection's page cache and schema.
    EXPECT_EQ(memory_used(), 0);
    dlclose(library);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace stockloc::concurrency_test
