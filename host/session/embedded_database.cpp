#include "host/session/embedded_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/loader.h"
#include "host/calls/failure.h"

namespace stockloc::host {

namespace fs = std::filesystem;

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Creates schema and sample data in a new SQLite file.
void fill(const fs::path& path) {
  const db::Connection connection(embedded_connection_string(path));
  db::create_schema(connection.dbc(), db::Engine::sqlite);
  db::load_sample(connection.dbc());
}

}  // namespace

void check_embedded_database(SQLHDBC dbc, const fs::path& path, long long wait_ms,
                             long long statement_wait_ms) {
  // The file as this process checked it: its place, its inode, its size and the time of its
  // last change (a rebuild renames a new file into place, a write changes the time).
  struct stat status {};
  std::string identity = path.string();
  if (stat(path.c_str(), &status) == 0)
    identity += ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" +
                std::to_string(status.st_mtim.tv_sec) + "." +
                std::to_string(status.st_mtim.tv_nsec);
  static std::mutex mutex;
  static std::set<std::string> sound;
  const std::lock_guard lock(mutex);
  if (sound.count(identity) != 0) return;
  // The driver waited for a lock already while it connected (it reads the file's header): the
  // check waits what is left, each later statement the whole wait again.
  db::execute(dbc, "PRAGMA busy_timeout = " + std::to_string(std::max(wait_ms, 1LL)));
  // integrity_check, not quick_check: only it compares each index with its table, and an index
  // that has lost or changed an entry leads a statement to other rows than the table holds.
  const db::Rows verdict = db::query(dbc, "PRAGMA integrity_check");
  db::execute(dbc, "PRAGMA busy_timeout = " + std::to_string(statement_wait_ms));
  std::string faults;
  for (const db::Row& row : verdict)
    if (!row.empty() && row[0] && *row[0] != "ok") faults += (faults.empty() ? "" : "; ") + *row[0];
  if (!faults.empty()) throw db::Error("HY000", "the file is damaged: " + faults);
  db::query(dbc, "SELECT COUNT(*) FROM VNDAOERE");
  sound.insert(identity);
}

bool locked(const db::Error& error) {
  // SQLITE_BUSY, SQLITE_LOCKED: another connection holds the lock for longer than the
  // driver's Timeout.
  return error.native_code() == 5 || error.native_code() == 6;
}

fs::path embedded_database_path() {
  if (const std::string home = variable("STOCKLOC_HOME"); !home.empty())
    return fs::path(home) / "sample.sqlite";
  if (const std::string data = variable("XDG_DATA_HOME"); !data.empty())
    return fs::path(data) / "stockloc" / "sample.sqlite";
  const std::string home = variable("HOME");
  if (home.empty())
    unreachable(
        "no place for the embedded database: set STOCKLOC_HOME (or HOME), or "
        "name a database with --connect or --dsn");
  return fs::path(home) / ".local" / "share" / "stockloc" / "sample.sqlite";
}

std::string embedded_connection_string(const fs::path& path) {
  return "Driver=SQLite3;Database=" + db::attribute_value(path.string()) +
         ";Timeout=" + std::to_string(kEmbeddedTimeoutSeconds * 1000);
}

void ensure_embedded_database(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) build_embedded_database(path);
}

void build_embedded_database(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec)
    unreachable("cannot create the folder of the embedded database " + path.parent_path().string() +
                ": " + ec.message());
  const fs::path building = path.string() + ".new-" + std::to_string(getpid());
  fs::remove(building, ec);
  try {
    fill(building);
  } catch (const db::Error& e) {
    fs::remove(building, ec);
    unreachable("cannot create the embedded database " + path.string() + ": " + e.what());
  }
  // Over the old file, if any, at once; another run may have put its file in place
  // meanwhile: both hold the same data.
  fs::rename(building, path, ec);
  if (ec) {
    fs::remove(building, ec);
    if (!fs::exists(path))
      unreachable("cannot put the embedded database in place at " + path.string());
  }
}

}  // namespace stockloc::host
