// A database without tables on one engine, for the tests of db init and db check; removed
// afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/connection_string.h"
#include "db/loader.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {

// A database without tables, on one engine; removed afterwards.
class EmptyDatabase {
 public:
  EmptyDatabase(db::Engine engine, const std::filesystem::path& folder) : engine_(engine) {
    // The process id keeps apart test programs that run side by side on one server, and the
    // counter keeps apart the databases of one process: process 4711 makes stockloc_h_4711_0, then
    // stockloc_h_4711_1.
    static std::atomic<int> counter{0};
    name_ = "stockloc_h_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    switch (engine) {
      case db::Engine::sqlite:
        // SQLite makes the file when it is first opened, so nothing is created here, and the
        // destructor has no case for it: the file stays in the caller's folder.
        connection_string_ = "Driver=SQLite3;Database=" + (folder / (name_ + ".sqlite")).string();
        break;
      case db::Engine::postgresql:
        admin_ = std::getenv("STOCKLOC_TEST_PG");
        administer("CREATE SCHEMA " + name_);
        // Set on each new session, so that unqualified table names resolve to this schema.
        connection_string_ =
            db::with_attribute(admin_, "ConnSettings", "SET search_path TO " + name_);
        break;
      case db::Engine::mariadb:
        admin_ = std::getenv("STOCKLOC_TEST_MARIADB");
        administer("CREATE DATABASE " + name_);
        connection_string_ =
            db::with_attribute(db::without_attribute(admin_, "DB"), "Database", name_);
        break;
    }
  }
  ~EmptyDatabase() {
    // An exception leaving a destructor would end the whole test program, so a failed drop is only
    // printed.
    try {
      // CASCADE, because PostgreSQL refuses to drop a schema that still holds tables.
      if (engine_ == db::Engine::postgresql) administer("DROP SCHEMA " + name_ + " CASCADE");
      if (engine_ == db::Engine::mariadb) administer("DROP DATABASE " + name_);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot remove %s: %s\n", name_.c_str(), e.what());
    }
  }
  const std::string& connection_string() const { return connection_string_; }

 private:
  void administer(const std::string& sql) const {
    testsupport::Connection admin(admin_);
    db::execute(admin.dbc(), sql);
  }

  db::Engine engine_;
  std::string name_;
  std::string admin_;
  std::string connection_string_;
};

}  // namespace stockloc::testing_host
