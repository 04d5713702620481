#include "host/connection.h"

#include "db/connection_string.h"
#include "host/embedded_database.h"
#include "host/failure.h"

namespace stockloc::host {

namespace {

std::string connection_string_of(const ConnectionOptions& options, bool& embedded) {
  embedded = !options.connect && !options.dsn;
  if (options.connect && options.dsn) usage_error("--connect and --dsn exclude each other");
  if (options.connect) {
    if (options.connect->empty()) usage_error("--connect: the connection string is empty");
    return db::with_driver_defaults(*options.connect);
  }
  if (options.dsn) {
    if (options.dsn->empty()) usage_error("--dsn: the data source name is empty");
    return "DSN=" + db::attribute_value(*options.dsn);
  }
  const std::filesystem::path path = embedded_database_path();
  ensure_embedded_database(path);
  return embedded_connection_string(path);
}

}  // namespace

void prepare_connection(SQLHDBC dbc, std::optional<db::Engine> engine) {
  // The session settings under which the entries answer alike on every engine, and those
  // that make a large database faster to read.
  if (!engine) return;
  db::configure_session(dbc, *engine);
  db::tune_session(dbc, *engine);
}

Connection::Connection(const ConnectionOptions& options) {
  bool embedded = false;
  const std::string connection_string = connection_string_of(options, embedded);
  description_ = db::redacted(connection_string);
  try {
    connection_.emplace(connection_string, db::ConnectionSettings{options.trace_file});
    try {
      engine_ = db::detect_engine(connection_->dbc());
    } catch (const db::Error&) {
      engine_.reset();  // an engine the loader does not know: no session settings
    }
    prepare_connection(connection_->dbc(), engine_);
    // The embedded file is ours: one that is damaged anywhere is said so here, not taken for
    // a failed read of every check.
    if (embedded) check_embedded_database(connection_->dbc());
  } catch (const db::Error& e) {
    connection_.reset();
    if (embedded)
      unreachable("the embedded database " + description_ +
                  " cannot be read (stockloc db init rebuilds it): " + e.what());
    unreachable(e.what());
  }
}

}  // namespace stockloc::host
