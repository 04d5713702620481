// One transaction for a batch of inserts on a connection that may be in autocommit mode.
#pragma once

#include <sql.h>

namespace stockloc::db {

// When the connection is in autocommit mode: turns autocommit off, and on commit() commits
// and turns it on again; when destroyed without commit(), rolls back and turns it on again.
// When the caller already runs a transaction (autocommit off), does nothing: the work joins
// the caller's transaction.
class Transaction {
 public:
  explicit Transaction(SQLHDBC dbc);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  SQLHDBC dbc_;
  bool owned_ = false;
};

}  // namespace stockloc::db
