// The reports of the SQLNOTE double of the fake suite root
// (tests/faults/fake_odbc/sqlnote_double.cpp): a test executable that links this file exports
// stockloc_fake_sqlnote, which the double calls with its three arguments; each call is kept here.
#pragma once

#include <sql.h>

#include <vector>

namespace stockloc::fake {

struct Report {
  SQLHSTMT statement;  // *statement_handle at the time of the report
  SQLHENV env;
  SQLHDBC conn;
};

const std::vector<Report>& reports();
// Forgets the reports; SQLNOTE answers 1 again.
void clear_reports();
// The value SQLNOTE returns (1 by default).
void set_report_result(int r);

}  // namespace stockloc::fake
