#include "host/orders/draft_check.h"

#include "db/error.h"
#include "db/loader.h"
#include "host/orders/explain.h"
#include "host/orders/order_check.h"
#include "host/orders/order_rows.h"
#include "host/session/statement_cache_pause.h"

namespace stockloc::host {

namespace {

// Why the session could not make its table, in words.
std::string refusal_reason(const db::Error& error) {
  const std::string& state = error.sqlstate();
  if (state == "25006")
    return "the connection reaches a read-only server (a standby), where the session cannot "
           "make a table of its own for the draft";
  if (state == "42501" || error.native_code() == 1044)
    return "the database role may not create temporary tables (it lacks the TEMPORARY "
           "privilege), so the session cannot make a table of its own for the draft";
  if (state == "42P01") return error.what();
  return "the session cannot make a table of its own for the draft (SQLSTATE " + state + ")";
}

}  // namespace

void with_draft(Connection& connection, const FieldRecord& record, std::span<const DraftRow> rows,
                const std::function<void()>& work) {
  const std::optional<db::Engine> engine = connection.engine();
  if (!engine)
    throw DraftRefused("the database engine is not one whose session tables the host knows", "");
  // No statement prepared before the table is made runs while it exists, nor after.
  const StatementCachePause uncached(connection.dbc());
  try {
    db::create_session_table(connection.dbc(), *engine, kReservationTable);
  } catch (const db::Error& e) {
    throw DraftRefused(refusal_reason(e), e.sqlstate());
  }
  const auto drop = [&] {
    try {
      db::drop_session_table(connection.dbc(), *engine, kReservationTable);
    } catch (const db::Error&) {
      // Gone with its session when the connection was lost; otherwise the connection still
      // holds the draft and must not serve anything else.
      if (!connection.lost()) throw;
    }
  };
  try {
    const std::vector<std::string> key = order_key(record);
    db::Rows values;
    values.reserve(rows.size());
    for (const DraftRow& row : rows)
      values.push_back({key[0], key[1], key[2], row.item, row.lot, row.location, row.quantity});
    db::insert_rows(connection.dbc(), db::session_table_name(*engine, kReservationTable),
                    {"AOERE_EMPRESA", "AOERE_UNIDADE", "AOERE_NUMERO_OE", "AOERE_COD_ITEM",
                     "AOERE_LOTE", "AOERE_LOCALIZACAO", "AOERE_QTD_RESERVA"},
                    values);
    // Statements prepared from here on mean the draft's table; the cache that holds them ends
    // before the table is dropped.
    const DraftStatementCache cached(connection.dbc());
    work();
  } catch (...) {
    drop();
    throw;
  }
  drop();
}

std::string draft_note(std::size_t rows) {
  return "a draft of " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s") +
         ", checked in a table of the session's own: nothing was stored";
}

CallReport check_draft(Session& session, Connection& connection, const FieldRecord& record,
                       std::span<const DraftRow> rows, bool explain) {
  CallReport report;
  with_draft(connection, record, rows, [&] {
    report = explain ? explain_order(session, connection, record)
                     : check_order(session, connection, record);
    report.notes.push_back(draft_note(rows.size()));
  });
  return report;
}

}  // namespace stockloc::host
