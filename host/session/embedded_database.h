// The embedded sample database: an SQLite file with the schema and the sample data set,
// created on first use, that every command uses when neither --connect nor --dsn is given.
//
// Its place: $STOCKLOC_HOME/sample.sqlite when STOCKLOC_HOME is set, else
// $XDG_DATA_HOME/stockloc/sample.sqlite, else ~/.local/share/stockloc/sample.sqlite.
// It is built under a temporary name and renamed into place, so a run that is interrupted,
// or two runs at once, never leave a half-filled file behind.
#pragma once

#include <sql.h>

#include <filesystem>
#include <string>

#include "db/error.h"

namespace stockloc::host {

std::filesystem::path embedded_database_path();
// How long a connection to it waits for a lock that another process holds, unless --timeout
// says otherwise.
inline constexpr int kEmbeddedTimeoutSeconds = 10;
std::string embedded_connection_string(const std::filesystem::path& path);
// Creates the file when it does not exist; throws Failure (exit 3) when it cannot.
void ensure_embedded_database(const std::filesystem::path& path);
// Builds a new file under a temporary name and renames it into place, over the old one.
void build_embedded_database(const std::filesystem::path& path);
// Throws db::Error when the open embedded database at `path` is damaged anywhere (SQLite's
// integrity_check finds a fault of its pages, or an index that does not match its table) or
// lacks its tables. Checked once per process and state of the file (its inode, size and time
// of change): a later connection to the same file is not checked again. The check waits at
// most `wait_ms` for a lock that another process holds; later statements `statement_wait_ms`.
void check_embedded_database(SQLHDBC dbc, const std::filesystem::path& path, long long wait_ms,
                             long long statement_wait_ms);
// Whether the error says that another connection holds the file's lock (SQLITE_BUSY or
// SQLITE_LOCKED) for longer than the connection waits.
bool locked(const db::Error& error);

}  // namespace stockloc::host
