#include "host/session/read_after.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <thread>

#include "db/error.h"
#include "db/loader.h"

namespace stockloc::host {

namespace {

// Whether `text` is 1 to `most` characters that each satisfy `allowed`.
template <class Allowed>
bool run_of(std::string_view text, std::size_t most, Allowed allowed) {
  return !text.empty() && text.size() <= most && std::all_of(text.begin(), text.end(), allowed);
}

bool hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool decimal_digit(char c) { return c >= '0' && c <= '9'; }

// "3/2A000148": 1 to 8 hexadecimal digits, a slash, 1 to 8 hexadecimal digits.
bool lsn_form(std::string_view token) {
  const std::size_t slash = token.find('/');
  return slash != std::string_view::npos && run_of(token.substr(0, slash), 8, hex_digit) &&
         run_of(token.substr(slash + 1), 8, hex_digit);
}

// Whether `text` is a decimal number of at most `most` (digits only, at least one).
bool number_up_to(std::string_view text, unsigned long long most) {
  if (!run_of(text, 20, decimal_digit)) return false;
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value <= most;
}

// "0-1-42,1-2-7": GTIDs separated by commas, each a domain and a server (32 bits) and a
// sequence number (64 bits).
bool gtid_form(std::string_view token) {
  constexpr unsigned long long k32 = 4294967295ULL;
  for (;;) {
    const std::size_t comma = token.find(',');
    const std::string_view gtid = token.substr(0, comma);
    const std::size_t first = gtid.find('-');
    const std::size_t second = first == std::string_view::npos ? first : gtid.find('-', first + 1);
    if (second == std::string_view::npos || !number_up_to(gtid.substr(0, first), k32) ||
        !number_up_to(gtid.substr(first + 1, second - first - 1), k32) ||
        !number_up_to(gtid.substr(second + 1), std::numeric_limits<unsigned long long>::max()))
      return false;
    if (comma == std::string_view::npos) return true;
    token.remove_prefix(comma + 1);
  }
}

// Whether the first column of the first row is true as the drivers give it ("1", "t").
bool first_true(const db::Rows& rows) {
  if (rows.empty() || rows[0].empty() || !rows[0][0]) return false;
  const std::string& value = *rows[0][0];
  return value == "1" || value == "t" || value == "true";
}

// Whether the first column of the first row is 0 (MASTER_GTID_WAIT: reached; -1: timed out).
bool first_zero(const db::Rows& rows) {
  return !rows.empty() && !rows[0].empty() && rows[0][0] && *rows[0][0] == "0";
}

// A duration in seconds with three decimals ("1.500").
std::string seconds(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
  return text;
}

// The highest sequence number of each domain of a GTID list ("0-1-42,1-2-7").
std::map<unsigned long long, unsigned long long> sequence_numbers(std::string_view list) {
  std::map<unsigned long long, unsigned long long> highest;
  std::size_t begin = 0;
  while (begin < list.size()) {
    const std::size_t end = std::min(list.find(',', begin), list.size());
    const std::string gtid(list.substr(begin, end - begin));
    const std::size_t first = gtid.find('-'), last = gtid.rfind('-');
    if (first != std::string::npos && last != first) {
      const unsigned long long domain = std::stoull(gtid.substr(0, first));
      const unsigned long long sequence = std::stoull(gtid.substr(last + 1));
      highest[domain] = std::max(highest[domain], sequence);
    }
    begin = end + 1;
  }
  return highest;
}

// Whether `position` has reached `token` in every domain the token names.
bool covers(const std::map<unsigned long long, unsigned long long>& position,
            const std::map<unsigned long long, unsigned long long>& token) {
  for (const auto& [domain, sequence] : token) {
    const auto at = position.find(domain);
    if (at == position.end() || at->second < sequence) return false;
  }
  return true;
}

// Asks `reached()` every 10 ms until it is true (true) or `bound` has passed (false).
template <class Reached>
bool poll_until(std::chrono::milliseconds bound, Reached reached) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (reached()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// One read with wsrep_sync_wait = 1, the session's own setting put back after it. (MariaDB's
// driver mishandles the rows of SET STATEMENT ... FOR SELECT, so the setting is set and reset.)
bool galera_sync_wait(SQLHDBC dbc) {
  const db::Rows setting = db::query(dbc, "SELECT @@SESSION.wsrep_sync_wait");
  const std::string previous =
      !setting.empty() && !setting[0].empty() && setting[0][0] ? *setting[0][0] : "0";
  if (previous.empty() || previous.find_first_not_of("0123456789") != std::string::npos)
    return false;
  db::execute(dbc, "SET SESSION wsrep_sync_wait = 1");
  bool waited = true;
  try {
    db::query(dbc, "SELECT 1");  // waits until the node has applied what was committed before
  } catch (const db::Error&) {
    waited = false;
  }
  db::execute(dbc, "SET SESSION wsrep_sync_wait = " + previous);
  return waited;
}

}  // namespace

bool is_read_after_token(std::string_view token) { return lsn_form(token) || gtid_form(token); }

bool wait_for_token(const Connection& connection, const std::string& token,
                    std::chrono::milliseconds bound) {
  if (connection.engine() == db::Engine::sqlite || !connection.engine()) return true;
  try {
    if (connection.galera()) return galera_sync_wait(connection.dbc());
    if (connection.engine() == db::Engine::mariadb) {
      if (!gtid_form(token)) return false;
      const db::Rows rows = db::query(connection.dbc(), "SELECT @@GLOBAL.gtid_current_pos");
      if (!rows.empty() && !rows[0].empty() && rows[0][0] &&
          covers(sequence_numbers(*rows[0][0]), sequence_numbers(token)))
        return true;
      return first_zero(db::query(connection.dbc(),
                                  "SELECT MASTER_GTID_WAIT(?, CAST(? AS DECIMAL(12, 3)))",
                                  {token, seconds(bound)}));
    }
    if (!lsn_form(token)) return false;
    return poll_until(bound, [&] {
      return first_true(db::query(connection.dbc(),
                                  "SELECT CASE WHEN pg_is_in_recovery() THEN "
                                  "pg_last_wal_replay_lsn() >= CAST(? AS pg_lsn) ELSE true END",
                                  {token}));
    });
  } catch (const db::Error&) {
    return false;
  }
}

}  // namespace stockloc::host
