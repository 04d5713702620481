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

namespace stockloc::host {

std::filesystem::path embedded_database_path();
std::string embedded_connection_string(const std::filesystem::path& path);
// Creates the file when it does not exist; throws Failure (exit 3) when it cannot.
void ensure_embedded_database(const std::filesystem::path& path);
// Throws db::Error when the open embedded database is damaged anywhere (SQLite's
// quick_check finds any fault of its pages) or lacks its tables.
void check_embedded_database(SQLHDBC dbc);

}  // namespace stockloc::host
