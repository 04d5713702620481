// A connection to a database, its session set up as the hosts set it (db::configure_session,
// db::tune_session).
#pragma once

#include <string>

#include "db/connection.h"
#include "db/loader.h"

namespace stockloc::bench {

class Connection : public db::Connection {
 public:
  // Throws db::Error with the driver's diagnostics when the connection fails, or when it
  // reaches an engine the loader does not know.
  explicit Connection(const std::string& connection_string)
      : db::Connection(connection_string), engine_(db::detect_engine(dbc())) {
    db::configure_session(dbc(), engine_);
    db::tune_session(dbc(), engine_);
  }

  db::Engine engine() const { return engine_; }

 private:
  db::Engine engine_;
};

}  // namespace stockloc::bench
