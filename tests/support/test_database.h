// A fresh, empty database with the schema, on one engine, for one test; removed afterwards.
#ifndef STOCKLOC_TESTS_SUPPORT_TEST_DATABASE_H
#define STOCKLOC_TESTS_SUPPORT_TEST_DATABASE_H

#include <sql.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/loader.h"

namespace stockloc::testsupport {

// An ODBC 3 environment and a connection, freed (after disconnecting) on destruction.
class Connection {
public:
    // Connects with the connection string; throws db::Error with the driver's diagnostics
    // (the string shown without its password).
    explicit Connection(const std::string& connection_string);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLHENV env() const { return env_; }
    SQLHDBC dbc() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Where the database lives, per engine:
//   sqlite      a new file in $TMPDIR (or /tmp), "Driver=SQLite3;Database=<file>";
//   postgresql  a schema of its own on the server of STOCKLOC_TEST_PG, reached through the
//               search_path that the connection string sets (psqlODBC ConnSettings);
//   mariadb     a database of its own on the server of STOCKLOC_TEST_MARIADB (the account
//               may create and drop databases named stockloc...).
// Names are unique across processes, so tests may run in parallel. The session is set up by
// db::configure_session and the tables by db::create_schema. A missing variable or an
// unreachable server throws, which fails the test.
class TestDatabase {
public:
    explicit TestDatabase(db::Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    db::Engine engine() const { return engine_; }
    SQLHENV env() const { return env_; }
    SQLHDBC dbc() const { return dbc_; }
    // The handles by address, as the entries of the components take them.
    SQLHENV* env_handle() { return &env_; }
    SQLHDBC* conn_handle() { return &dbc_; }
    // Opens another connection to this same database (configure_session is then up to the
    // caller).
    const std::string& connection_string() const { return connection_string_; }

    void insert(std::string_view table, const db::Rows& rows);
    void insert(std::string_view table, const std::vector<std::string>& columns,
                const db::Rows& rows);
    void load_sample();
    void execute(std::string_view sql);
    db::Rows query(std::string_view sql);

private:
    class Storage;

    db::Engine engine_;
    std::unique_ptr<Storage> storage_;  // declared before the connection: removed after it
    std::string connection_string_;
    std::unique_ptr<Connection> connection_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace stockloc::testsupport

#endif
