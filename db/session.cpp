// Session settings under which every engine treats fixed-width codes alike.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "db/loader.h"

namespace stockloc::db {

std::vector<std::string> configure_statements(Engine engine) {
  switch (engine) {
    case Engine::sqlite:
      return {// Like PostgreSQL and a binary collation on MariaDB: 'a%' does not match "A1".
              "PRAGMA case_sensitive_like = ON",
              // SQLite 3.40 joins a padded code to an unpadded one of a COLLATE RTRIM column
              // wrongly through an index it builds for one statement ('AB   ' and 'AB' join to
              // no row), which a file filled by other tools can hold. The schema's indexes
              // serve every statement without it (tests/plans).
              "PRAGMA automatic_index = OFF"};
    case Engine::mariadb:
      // CHAR values at full width, so that LIKE sees the padding as the others do.
      return {
          "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
          "'PAD_CHAR_TO_FULL_LENGTH')"};
    case Engine::postgresql:
      break;
  }
  return {};
}

std::vector<std::string> tune_statements(Engine engine) {
  if (engine != Engine::sqlite) return {};
  return {"PRAGMA mmap_size = 1073741824", "PRAGMA cache_size = -65536"};
}

void configure_session(SQLHDBC dbc, Engine engine) {
  for (const std::string& sql : configure_statements(engine)) execute(dbc, sql);
}

void tune_session(SQLHDBC dbc, Engine engine) {
  for (const std::string& sql : tune_statements(engine)) execute(dbc, sql);
}

void tune_process() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The library the SQLite driver links, loaded here first (and kept) so that the setting
    // is made before the driver's first connection initializes it; without SQLite, nothing.
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    using Config = int (*)(int, ...);
    const auto config = reinterpret_cast<Config>(dlsym(library, "sqlite3_config"));
    constexpr int kConfigMemstatus = 9;  // SQLITE_CONFIG_MEMSTATUS
    // Refused (SQLITE_MISUSE) once SQLite is initialized: then it keeps its counters.
    if (config != nullptr) config(kConfigMemstatus, 0);
  });
}

void analyze(SQLHDBC dbc, Engine engine) {
  switch (engine) {
    case Engine::sqlite:
      execute(dbc, "ANALYZE");
      break;
    case Engine::postgresql:
      // The tables of the schema alone (the database may hold others).
      execute(dbc, "ANALYZE GRLALOCA, GRLALOOR, GRLAMATR, ENGAITCD, VNDADFIT, ADMAESTQ, VNDAOERE");
      break;
    case Engine::mariadb:
      break;  // InnoDB gathers its statistics itself when a table changes much
  }
}

}  // namespace stockloc::db
