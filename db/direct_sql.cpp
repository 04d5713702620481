// Running a statement given as text, for set-up and for tests.
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "db/diagnostics.h"
#include "db/loader.h"
#include "db/statement.h"

namespace stockloc::db {

void execute(SQLHDBC dbc, std::string_view sql) {
  Statement statement(dbc);
  statement.execute_direct(sql);
}

Rows query(SQLHDBC dbc, std::string_view sql, const std::vector<std::string>& parameters) {
  Statement statement(dbc);
  const SQLHSTMT stmt = statement.get();
  // Sized once before binding: the driver keeps the addresses of these lengths and of the
  // parameter texts and reads them only on execution, so neither may move before then.
  std::vector<SQLLEN> lengths(parameters.size());
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    lengths[i] = static_cast<SQLLEN>(parameters[i].size());
    // Drivers may reject a column size of 0, so an empty text declares 1 while its length stays 0;
    // "ab" declares 2.
    const SQLULEN size = std::max<SQLULEN>(1, parameters[i].size());
    check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                           SQL_CHAR, size, 0, const_cast<char*>(parameters[i].data()), lengths[i],
                           &lengths[i]),
          SQL_HANDLE_STMT, stmt, "binding a parameter");
  }
  statement.execute_direct(sql);

  SQLSMALLINT columns = 0;
  check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, "counting result columns");

  Rows rows;
  // A statement without a result set has 0 columns and gives no rows; fetching from it would be an
  // error.
  while (columns > 0) {
    const SQLRETURN fetched = SQLFetch(stmt);
    // Tested before check(), which would throw on SQL_NO_DATA although it is just the normal end.
    if (fetched == SQL_NO_DATA) break;
    check(fetched, SQL_HANDLE_STMT, stmt, "fetching a row");
    Row row;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
      // Read in pieces: each call gives the next part of the text, NUL-ended.
      std::string text;
      bool is_null = false;
      for (;;) {
        // Holds 511 characters and the NUL, so a text of 1200 single-byte characters arrives as
        // 511, 511 and 178.
        char buffer[512];
        SQLLEN indicator = 0;
        const SQLRETURN got =
            SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (got == SQL_NO_DATA) break;
        check(got, SQL_HANDLE_STMT, stmt, "reading a column");
        if (indicator == SQL_NULL_DATA) {
          is_null = true;
          break;
        }
        // SQL_SUCCESS_WITH_INFO: the buffer is full and more text follows.
        const bool whole = got == SQL_SUCCESS;
        // After a cut-off read the indicator tells what was left before the call, or that the
        // total is unknown, not what is in the buffer, so the part is measured up to its NUL.
        // After a whole read it is the exact length.
        const std::size_t part =
            whole && indicator >= 0 && static_cast<std::size_t>(indicator) < sizeof buffer
                ? static_cast<std::size_t>(indicator)
                : strnlen(buffer, sizeof buffer - 1);
        text.append(buffer, part);
        if (whole) break;
      }
      // Keeps NULL apart from an empty text, which becomes a Value holding "".
      row.push_back(is_null ? Value{} : Value{std::move(text)});
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace stockloc::db
