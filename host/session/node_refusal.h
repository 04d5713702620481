// A failed statement that says the server behind the connection cannot serve reads now, not
// that this one read failed: the connection is as good as lost (reconnect.h), though the
// driver still holds it and a plain probe on it may still succeed.
//
//   - a connection exception (SQLSTATE class 08), which MariaDB's Galera nodes also answer
//     every read with once they left the Primary component ("1047 WSREP has not yet prepared
//     node for application use", 08S01);
//   - PostgreSQL ending the session or refusing it: admin shutdown (57P01), crash shutdown
//     (57P02), cannot connect now (57P03);
//   - PostgreSQL cancelling a read for a conflict with recovery on a standby (40001, 40P01),
//     which a read-only check meets nowhere else (a serialization failure is worth another
//     try as well).
//
// The entries report their failures only through SQLNOTE; the host sees them through an ODBC
// layer of the interposer (interposer/odbc_layer.h) that reads the diagnostics of each failed
// execution (SQLExecDirect, and SQLExecute of a statement the statement cache prepared) or
// fetch before the entry does. A refusal is noted for the thread that made the
// call (the calls on one connection never overlap, and a caller makes its call and asks about
// it on one thread).
#pragma once

#include <string_view>

namespace stockloc::host {

// Whether a diagnostic record's SQLSTATE says that the server cannot serve (the list above).
bool is_node_refusal(std::string_view sqlstate);

// Installs the layer for the rest of the process, under whatever is installed later (the
// statement trace); once, before the first connection. Without it only the probe of
// Connection::lost sees a node that cannot serve.
void watch_node_refusals();

// Whether a statement of this thread was refused so since the last call of either function;
// forgets it.
bool take_node_refusal();
void forget_node_refusal();

}  // namespace stockloc::host
