#include "host/connection.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "db/diagnostics.h"
#include "host/embedded_database.h"
#include "host/failure.h"

namespace stockloc::host {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A value in a connection string, in braces when it needs them.
std::string attribute_value(const std::string& value) {
    return value.find_first_of(";{}") == std::string::npos ? value : "{" + value + "}";
}

std::string connection_string_of(const ConnectionOptions& options, bool& embedded) {
    embedded = !options.connect && !options.dsn;
    if (options.connect && options.dsn) usage_error("--connect and --dsn exclude each other");
    if (options.connect) {
        if (options.connect->empty()) usage_error("--connect: the connection string is empty");
        return *options.connect;
    }
    if (options.dsn) {
        if (options.dsn->empty()) usage_error("--dsn: the data source name is empty");
        return "DSN=" + attribute_value(*options.dsn);
    }
    const std::filesystem::path path = embedded_database_path();
    ensure_embedded_database(path);
    return embedded_connection_string(path);
}

}  // namespace

std::string redacted(const std::string& connection_string) {
    std::string out;
    std::size_t start = 0;
    while (start <= connection_string.size()) {
        std::size_t end = connection_string.find(';', start);
        if (end == std::string::npos) end = connection_string.size();
        std::string part = connection_string.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos) {
            const std::string key = lower(part.substr(0, equals));
            if (key == "pwd" || key == "password") part = part.substr(0, equals + 1) + "***";
        }
        if (!out.empty() || start > 0) out += ";";
        out += part;
        start = end + 1;
    }
    return out;
}

Connection::Connection(const ConnectionOptions& options) {
    bool embedded = false;
    const std::string connection_string = connection_string_of(options, embedded);
    description_ = redacted(connection_string);
    try {
        db::check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_,
                  "allocating an ODBC environment");
        db::check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_HANDLE_ENV, env_, "selecting ODBC 3");
        db::check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_,
                  "allocating an ODBC connection");
        if (options.trace_file) {
            std::string file = *options.trace_file;
            db::check(SQLSetConnectAttr(dbc_, SQL_ATTR_TRACEFILE, file.data(), SQL_NTS),
                      SQL_HANDLE_DBC, dbc_, "naming the trace file " + file);
            db::check(SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE,
                                        reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_ON), 0),
                      SQL_HANDLE_DBC, dbc_, "switching the trace on");
        }
        std::string text = connection_string;
        SQLCHAR out[1024];
        SQLSMALLINT out_length = 0;
        db::check(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                   static_cast<SQLSMALLINT>(text.size()), out, sizeof out,
                                   &out_length, SQL_DRIVER_NOPROMPT),
                  SQL_HANDLE_DBC, dbc_, "cannot connect with \"" + description_ + "\"");
        connected_ = true;
        try {
            engine_ = db::detect_engine(dbc_);
        } catch (const db::Error&) {
            engine_.reset();  // an engine the loader does not know: no session settings
        }
        if (engine_) db::configure_session(dbc_, *engine_);
        // The embedded file is ours: one that cannot be read is said so here, not taken for
        // a failed read of every check.
        if (embedded) db::query(dbc_, "SELECT COUNT(*) FROM VNDAOERE");
    } catch (const db::Error& e) {
        release();
        if (embedded)
            unreachable("the embedded database " + description_ + " cannot be read (stockloc db "
                        "init rebuilds it): " + e.what());
        unreachable(e.what());
    }
}

Connection::~Connection() { release(); }

void Connection::release() {
    if (connected_) SQLDisconnect(dbc_);
    connected_ = false;
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = SQL_NULL_HDBC;
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = SQL_NULL_HENV;
}

}  // namespace stockloc::host
