// --after TOKEN: a check that reads, on a replica too, what a write committed before it.
//
// A client that has just written reservations on the primary takes a token there after the
// commit and hands it to the check made on a replica, which waits until the replica holds
// that write:
//   PostgreSQL   TOKEN is the primary's pg_current_wal_lsn() after the commit ("0/3000148");
//                a standby waits until pg_last_wal_replay_lsn() has reached it (asked every
//                10 ms); the primary holds it at once;
//   Galera       one read with wsrep_sync_wait = 1 (the session's own setting put back after
//                it) waits until the node has applied every write the cluster committed
//                before it, so the check after it sees them; the token's value is not needed,
//                either form is taken; the wait is bounded by the session's --timeout
//                (max_statement_time) and Galera's repl.causal_read_timeout;
//   MariaDB      TOKEN is the primary's @@gtid_binlog_pos after the commit ("0-1-42", a list
//                for several domains); a server whose @@gtid_current_pos (what its
//                replication applied and what it wrote itself) has reached it in every domain
//                the token names holds it at once (the primary: MASTER_GTID_WAIT waits on
//                gtid_slave_pos, which its own writes are not in); otherwise the server waits
//                in MASTER_GTID_WAIT(TOKEN, bound) until its replication has applied it;
//   SQLite       one file: every write is there at once.
// The wait is bounded (the caller gives --timeout, or 30 s without it); a replica that has not
// got there by then cannot make the check, which then answers "09999".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "host/session/connection.h"

namespace stockloc::host {

// Whether `token` has the form of a PostgreSQL LSN or of a MariaDB GTID list.
bool is_read_after_token(std::string_view token);

// The bound of the wait without --timeout.
inline constexpr std::chrono::seconds kReadAfterBound{30};

// Waits until the server of `connection` holds the write of `token`, at most `bound`; whether
// it does. A failed statement of the wait is a wait that failed (false).
bool wait_for_token(const Connection& connection, const std::string& token,
                    std::chrono::milliseconds bound);

}  // namespace stockloc::host
