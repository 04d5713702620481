/*
 * Turns an ODBC connection string into what opening the same database through the engine's own API
 * takes, and writes recorded statements as length-prefixed tokens. The writers keep no state
 * between them, so the caller gives the output its structure by the order of its calls: the
 * header, then a data set, then the kinds that belong to it. Each count goes out ahead of the
 * items it counts, so a loop must write exactly as many as were announced.
 */
#include "bench/harness/engine_recording.h"

#include <stdexcept>

#include "db/connection_string.h"

namespace stockloc::bench {

namespace {

// The length prefix lets a string hold spaces and newlines unescaped: "a b" becomes 3:a b. An
// absent value is "-" and an empty one "0:", so NULL and "" stay distinct.
void put(std::ostream& out, const std::optional<std::string>& s) {
  if (!s) {
    out << '-';
    return;
  }
  out << s->size() << ':';
  out.write(s->data(), static_cast<std::streamsize>(s->size()));
}

// A libpq conninfo value, quoted.
std::string conninfo_value(const std::string& v) {
  // Quoting keeps a value with spaces whole; a quote or backslash inside gets a backslash before
  // it, so it's becomes 'it\'s'.
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

EngineTarget engine_target(const std::string& connection, db::Engine engine,
                           const std::vector<std::string>& extra) {
  EngineTarget t;
  t.engine = engine;
  switch (engine) {
    case db::Engine::sqlite:
      t.connect = db::attribute(connection, "Database");
      break;
    case db::Engine::postgresql: {
      std::string host = db::attribute(connection, "Servername");
      if (host.empty()) host = db::attribute(connection, "Server");
      // Empty attributes are left out, which leaves them to libpq's defaults: host db and port
      // 5432 alone give host='db' port='5432'.
      for (const auto& [key, value] : {std::pair<const char*, std::string>{"host", host},
                                       {"port", db::attribute(connection, "Port")},
                                       {"dbname", db::attribute(connection, "Database")},
                                       {"user", db::attribute(connection, "Uid")}})
        if (!value.empty())
          t.connect +=
              (t.connect.empty() ? "" : " ") + std::string(key) + "=" + conninfo_value(value);
      const std::string settings = db::attribute(connection, "ConnSettings");
      if (!settings.empty()) t.session.push_back(settings);
      break;
    }
    case db::Engine::mariadb:
      throw std::invalid_argument("the engine limit is measured on SQLite and PostgreSQL only");
  }
  for (const auto& list : {db::configure_statements(engine), db::tune_statements(engine), extra})
    t.session.insert(t.session.end(), list.begin(), list.end());
  // The shape and the number of stock rows are still at their defaults here; the caller sets them.
  return t;
}

std::size_t fetches(const interposer::RecordedStatement& s) {
  std::size_t n = 0;
  for (const interposer::CallResult& c : s.calls) n += c.function == OdbcFunction::fetch ? 1 : 0;
  return n;
}

void write_recording_header(std::ostream& out) { out << "stockloc-engine-limit 1\n"; }

void write_dataset(std::ostream& out, const EngineTarget& target) {
  out << "dataset " << db::engine_name(target.engine) << ' ' << target.stock_rows << ' ';
  put(out, target.shape);
  out << ' ';
  put(out, target.connect);
  out << '\n';
  for (const std::string& sql : target.session) {
    out << "session ";
    put(out, sql);
    out << '\n';
  }
}

void write_kind(std::ostream& out, const std::string& entry, const std::string& function,
                const std::vector<std::vector<interposer::RecordedStatement>>& calls) {
  out << "kind ";
  put(out, entry);
  out << ' ';
  put(out, function);
  out << ' ' << calls.size() << '\n';
  for (const auto& statements : calls) {
    // Counted with the same test as the skip below, or the announced number would not match the
    // statements that follow.
    std::size_t executed = 0;
    for (const interposer::RecordedStatement& s : statements) executed += s.text.empty() ? 0u : 1u;
    out << "call " << executed << '\n';
    for (const interposer::RecordedStatement& s : statements) {
      if (s.text.empty()) continue;
      const std::size_t columns = s.rows.empty() ? 0 : s.rows.front().size();
      out << "statement " << fetches(s) << ' ' << s.values.size() << ' ' << s.rows.size() << ' '
          << columns << ' ';
      put(out, s.text);
      out << '\n';
      for (const interposer::BoundValue& v : s.values) {
        put(out, v.value);
        out << ' ';
      }
      // Cells follow one another with no mark between rows, so a row of another width would shift
      // everything read after it.
      for (const interposer::FetchedRow& row : s.rows) {
        if (row.size() != columns)
          throw std::runtime_error("a statement's rows have different numbers of columns");
        for (const auto& cell : row) {
          put(out, cell);
          out << ' ';
        }
      }
      out << '\n';
    }
  }
}

}  // namespace stockloc::bench
