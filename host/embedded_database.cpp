/*
 * Works out where the embedded SQLite sample database lives and builds it when no file is there
 * yet. ensure_embedded_database lets fill create schema and data under a temporary name and
 * renames the finished file into place, so a half-filled database does not appear at the final
 * path. A caller takes the path first, ensures the file, and only then connects with
 * embedded_connection_string.
 */
#include "host/embedded_database.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "db/diagnostics.h"
#include "db/loader.h"
#include "host/failure.h"

namespace stockloc::host {

namespace fs = std::filesystem;

namespace {

// getenv returns null for an unset variable, which a std::string cannot be built from. Unset and
// empty both come back empty, so callers test only empty().
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Creates schema and sample data in a new SQLite file.
void fill(const fs::path& path) {
    // The null handles and the flag tell the catch block how far the setup got, so it releases
    // only what exists.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    try {
        db::check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV, env,
                  "allocating an ODBC environment");
        // The ODBC version has to be set before a connection handle can be allocated from the
        // environment.
        db::check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_HANDLE_ENV, env, "selecting ODBC 3");
        db::check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env,
                  "allocating an ODBC connection");
        std::string text = embedded_connection_string(path);
        db::check(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                   static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                   SQL_DRIVER_NOPROMPT),
                  SQL_HANDLE_DBC, dbc, "cannot open \"" + text + "\"");
        connected = true;
        db::create_schema(dbc, db::Engine::sqlite);
        db::load_sample(dbc);
    } catch (...) {
        if (connected) SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw;
    }
    // Disconnecting here closes the file before ensure_embedded_database renames it.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace

fs::path embedded_database_path() {
    if (const std::string home = variable("STOCKLOC_HOME"); !home.empty())
        return fs::path(home) / "sample.sqlite";
    if (const std::string data = variable("XDG_DATA_HOME"); !data.empty())
        return fs::path(data) / "stockloc" / "sample.sqlite";
    const std::string home = variable("HOME");
    if (home.empty())
        unreachable("no place for the embedded database: set STOCKLOC_HOME (or HOME), or "
                    "name a database with --connect or --dsn");
    return fs::path(home) / ".local" / "share" / "stockloc" / "sample.sqlite";
}

std::string embedded_connection_string(const fs::path& path) {
    std::string file = path.string();
    // A semicolon would end the Database attribute early, so /data/a;b/sample.sqlite is passed as
    // {/data/a;b/sample.sqlite}.
    if (file.find_first_of(";{}") != std::string::npos) file = "{" + file + "}";
    return "Driver=SQLite3;Database=" + file + ";Timeout=10000";
}

void ensure_embedded_database(const fs::path& path) {
    std::error_code ec;
    // An existing file is taken as it is; its content is not looked at here.
    if (fs::exists(path, ec)) return;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        unreachable("cannot create the folder of the embedded database " +
                    path.parent_path().string() + ": " + ec.message());
    // The process id keeps two runs building at once apart, and staying in the target's folder
    // keeps the rename within one directory.
    const fs::path building = path.string() + ".new-" + std::to_string(getpid());
    fs::remove(building, ec);
    try {
        fill(building);
    } catch (const db::Error& e) {
        fs::remove(building, ec);
        unreachable("cannot create the embedded database " + path.string() + ": " + e.what());
    }
    // Another run may have put its file in place meanwhile: both hold the same data.
    fs::rename(building, path, ec);
    // A failed rename is an error only if no file stands at the path.
    if (ec) {
        fs::remove(building, ec);
        if (!fs::exists(path))
            unreachable("cannot put the embedded database in place at " + path.string());
    }
}

}  // namespace stockloc::host
