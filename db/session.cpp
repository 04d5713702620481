// Session settings under which every engine treats fixed-width codes alike.
#include "db/loader.h"

namespace stockloc::db {

void configure_session(SQLHDBC dbc, Engine engine) {
  switch (engine) {
    case Engine::sqlite:
      // Like PostgreSQL and a binary collation on MariaDB: 'a%' does not match "A1".
      execute(dbc, "PRAGMA case_sensitive_like = ON");
      break;
    case Engine::mariadb:
      // CHAR values at full width, so that LIKE sees the padding as the others do.
      execute(dbc,
              "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
              "'PAD_CHAR_TO_FULL_LENGTH')");
      break;
    case Engine::postgresql:
      break;
  }
}

}  // namespace stockloc::db
