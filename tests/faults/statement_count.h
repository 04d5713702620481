// The statements that the components hold open. The test executable exports its own
// SQLAllocStmt and SQLFreeStmt, which the components find first by name; they count and pass
// every call on to the driver manager.
#pragma once

namespace stockloc::faults_test {

// Statements allocated through SQLAllocStmt and not yet dropped with SQLFreeStmt(SQL_DROP).
long open_statements();
// Statements allocated so far.
long allocated_statements();

}  // namespace stockloc::faults_test
