// A statement handle that is freed when it goes out of scope.
#pragma once

#include <sql.h>

#include <string_view>

namespace stockloc::db {

class Statement {
 public:
  explicit Statement(SQLHDBC dbc);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  SQLHSTMT get() const { return handle_; }

  // Executes the text directly; throws Error with the statement's diagnostics on failure.
  // SQL_NO_DATA (a searched statement that touched no row) counts as success.
  void execute_direct(std::string_view sql);

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

}  // namespace stockloc::db
