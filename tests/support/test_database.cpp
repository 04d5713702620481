#include "tests/support/test_database.h"

#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>

#include "db/diagnostics.h"
#include "tests/support/connection_string.h"

namespace stockloc::testsupport {

namespace {

// "stockloc_t_<pid>_<n>_<random>": unique across the processes of a parallel test run.
std::string unique_name() {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    char name[64];
    std::snprintf(name, sizeof name, "stockloc_t_%ld_%u_%08x", static_cast<long>(getpid()),
                  counter++, salt);
    return name;
}

std::string required_variable(const char* name, db::Engine engine) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set: it must hold the ODBC connection "
                                 "string of the " + std::string(db::engine_name(engine)) +
                                 " server for the tests");
    return value;
}

}  // namespace

Connection::Connection(const std::string& connection_string) {
    db::check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_,
              "allocating an environment");
    try {
        db::check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_HANDLE_ENV, env_, "selecting ODBC 3");
        db::check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_,
                  "allocating a connection");
        std::string text = connection_string;
        SQLCHAR out[1024];
        SQLSMALLINT out_length = 0;
        db::check(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                   static_cast<SQLSMALLINT>(text.size()), out, sizeof out,
                                   &out_length, SQL_DRIVER_NOPROMPT),
                  SQL_HANDLE_DBC, dbc_, "connecting with \"" + redacted(connection_string) + "\"");
    } catch (...) {
        if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw;
    }
}

Connection::~Connection() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// The file, schema or database that holds one test's tables; removed on destruction.
class TestDatabase::Storage {
public:
    explicit Storage(db::Engine engine) : engine_(engine) {
        switch (engine) {
            case db::Engine::sqlite: {
                const char* directory = std::getenv("TMPDIR");
                std::string path = std::string(directory && *directory ? directory : "/tmp") +
                                   "/stockloc-test-XXXXXX.sqlite";
                const int fd = mkstemps(path.data(), 7);
                if (fd < 0) throw std::runtime_error("cannot create a file like " + path);
                close(fd);
                name_ = path;
                connection_string_ = "Driver=SQLite3;Database=" + path + ";Timeout=10000";
                break;
            }
            case db::Engine::postgresql:
                admin_ = required_variable("STOCKLOC_TEST_PG", engine);
                name_ = unique_name();
                administer("CREATE SCHEMA " + name_);
                connection_string_ =
                    with_attribute(admin_, "ConnSettings", "SET search_path TO " + name_);
                break;
            case db::Engine::mariadb:
                admin_ = required_variable("STOCKLOC_TEST_MARIADB", engine);
                name_ = unique_name();
                administer("CREATE DATABASE " + name_);
                connection_string_ =
                    with_attribute(without_attribute(admin_, "DB"), "Database", name_);
                break;
        }
    }

    ~Storage() {
        try {
            switch (engine_) {
                case db::Engine::sqlite:
                    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                        std::remove((name_ + suffix).c_str());
                    break;
                case db::Engine::postgresql: administer("DROP SCHEMA " + name_ + " CASCADE"); break;
                case db::Engine::mariadb: administer("DROP DATABASE " + name_); break;
            }
        } catch (const std::exception& e) {
            std::cerr << "cannot remove test database " << name_ << ": " << e.what() << '\n';
        }
    }

    const std::string& connection_string() const { return connection_string_; }

private:
    void administer(const std::string& sql) const {
        Connection admin(admin_);
        db::execute(admin.dbc(), sql);
    }

    db::Engine engine_;
    std::string admin_;  // connection string of the server's own database
    std::string name_;   // file, schema or database
    std::string connection_string_;
};

TestDatabase::TestDatabase(db::Engine engine)
    : engine_(engine),
      storage_(std::make_unique<Storage>(engine)),
      connection_string_(storage_->connection_string()),
      connection_(std::make_unique<Connection>(connection_string_)),
      env_(connection_->env()),
      dbc_(connection_->dbc()) {
    const db::Engine reached = db::detect_engine(dbc_);
    if (reached != engine)
        throw std::runtime_error("the connection for " + std::string(db::engine_name(engine)) +
                                 " reaches " + std::string(db::engine_name(reached)));
    db::configure_session(dbc_, engine);
    db::create_schema(dbc_, engine);
}

TestDatabase::~TestDatabase() = default;

void TestDatabase::insert(std::string_view table, const db::Rows& rows) {
    db::insert_rows(dbc_, table, rows);
}

void TestDatabase::insert(std::string_view table, const std::vector<std::string>& columns,
                          const db::Rows& rows) {
    db::insert_rows(dbc_, table, columns, rows);
}

void TestDatabase::load_sample() { db::load_sample(dbc_); }

void TestDatabase::execute(std::string_view sql) { db::execute(dbc_, sql); }

db::Rows TestDatabase::query(std::string_view sql) { return db::query(dbc_, sql); }

}  // namespace stockloc::testsupport
