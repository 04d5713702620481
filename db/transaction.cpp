/*
 * Holds one transaction for the lifetime of an object. The constructor reads the connection's
 * autocommit mode and records whether it switched it off; commit() and the destructor act only on
 * that record, so nested objects leave the ending to the outermost.
 */
#include "db/transaction.h"

#include <sqlext.h>

#include <cstdint>

#include "db/diagnostics.h"

namespace stockloc::db {

namespace {

void set_autocommit(SQLHDBC dbc, SQLULEN value) {
  check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value)), 0),
        SQL_HANDLE_DBC, dbc, "setting autocommit");
}

}  // namespace

Transaction::Transaction(SQLHDBC dbc) : dbc_(dbc) {
  SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
  check(SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr), SQL_HANDLE_DBC, dbc,
        "reading autocommit");
  if (autocommit == SQL_AUTOCOMMIT_OFF) return;
  set_autocommit(dbc, SQL_AUTOCOMMIT_OFF);
  owned_ = true;
}

Transaction::~Transaction() {
  if (!owned_) return;
  // Results are ignored because a destructor may run while an exception is already unwinding.
  SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void Transaction::commit() {
  if (!owned_) return;
  check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "committing");
  // Cleared only after the commit succeeded, so a failed commit is still rolled back by the
  // destructor.
  owned_ = false;
  set_autocommit(dbc_, SQL_AUTOCOMMIT_ON);
}

}  // namespace stockloc::db
