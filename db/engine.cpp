// The engines the loader knows, by name and by what their drivers call themselves.
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "db/diagnostics.h"
#include "db/loader.h"
#include "db/text.h"

namespace stockloc::db {

std::string_view engine_name(Engine engine) {
  switch (engine) {
    case Engine::sqlite:
      return "sqlite";
    case Engine::postgresql:
      return "postgresql";
    case Engine::mariadb:
      return "mariadb";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "unknown";
}

std::optional<Engine> engine_from_name(std::string_view name) {
  // Names match exactly, so "SQLite" finds nothing. A new engine must join this list as well as
  // the switch in engine_name(), or it cannot be found by name.
  for (Engine engine : {Engine::sqlite, Engine::postgresql, Engine::mariadb})
    if (engine_name(engine) == name) return engine;
  return std::nullopt;
}

Engine detect_engine(SQLHDBC dbc) {
  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0;
  check(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length), SQL_HANDLE_DBC, dbc,
        "reading the database product name");
  // Lower case lets one search word match any spelling the driver reports, such as "PostgreSQL";
  // the error below quotes the name as it was given.
  const std::string product = lower(reinterpret_cast<const char*>(name));
  if (product.find("sqlite") != std::string::npos) return Engine::sqlite;
  if (product.find("postgres") != std::string::npos) return Engine::postgresql;
  // A server that calls itself MySQL is handled as MariaDB.
  if (product.find("mariadb") != std::string::npos || product.find("mysql") != std::string::npos)
    return Engine::mariadb;
  throw Error("HY000", "unsupported database product \"" +
                           std::string(reinterpret_cast<const char*>(name)) + "\"");
}

}  // namespace stockloc::db
