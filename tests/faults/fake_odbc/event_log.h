// A log of every ODBC call as the components saw it: what they passed (the statement handle
// and the integer arguments) and what they were answered. An interposer layer; the fake
// driver's stack and the fault campaign on the real driver put it on top.
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "common/odbc_functions.h"
#include "interposer/odbc_layer.h"

namespace stockloc::fake {

// The functions of common/odbc_functions.h (Call::alloc_stmt, Call::fetch, ...).
using Call = OdbcFunction;
const char* name(Call c);

struct Event {
  Call call;
  SQLHSTMT handle;  // the statement handle the call received (null for a failed allocation,
                    // and for SQLGetConnectAttr)
  SQLRETURN result;
  std::vector<long> args;  // the integer arguments of the call, in order
  std::string text;        // SQLExecDirect, SQLPrepare: the statement text
};

class EventLog final : public interposer::LayerWrapper {
 public:
  using LayerWrapper::LayerWrapper;

  std::vector<Event> events;

  SQLRETURN alloc_stmt(SQLHDBC connection, SQLHSTMT* out) override;
  SQLRETURN set_stmt_option(SQLHSTMT h, SQLUSMALLINT option, SQLULEN value) override;
  SQLRETURN bind_parameter(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT c_type,
                           SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT digits,
                           SQLPOINTER value, SQLLEN buffer_length, SQLLEN* length) override;
  SQLRETURN prepare(SQLHSTMT h, SQLCHAR* text, SQLINTEGER length) override;
  SQLRETURN exec_direct(SQLHSTMT h, SQLCHAR* text, SQLINTEGER length) override;
  SQLRETURN execute(SQLHSTMT h) override;
  SQLRETURN bind_col(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER buffer,
                     SQLLEN length, SQLLEN* indicator) override;
  SQLRETURN fetch(SQLHSTMT h) override;
  SQLRETURN free_stmt(SQLHSTMT h, SQLUSMALLINT option) override;
  SQLRETURN get_connect_attr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER buffer_length, SQLINTEGER* string_length) override;

 private:
  SQLRETURN log(Call c, SQLHSTMT h, SQLRETURN r, std::vector<long> args, std::string text = {});
};

}  // namespace stockloc::fake
