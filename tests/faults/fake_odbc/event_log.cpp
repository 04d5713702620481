/*
 * Passes each ODBC call on to the layer that target() gives and appends an event with its handle,
 * result, numeric arguments and any statement text. The target runs before log() is entered, so
 * events stand in the order the calls returned, failed ones included. The caller gets the target's
 * result unchanged.
 */
#include "tests/faults/fake_odbc/event_log.h"

#include <utility>

namespace stockloc::fake {

const char* name(Call c) { return odbc_function_name(c).data(); }

// Returns r as it came, which lets a wrapper forward, record and answer in one expression.
SQLRETURN EventLog::log(Call c, SQLHSTMT h, SQLRETURN r, std::vector<long> args, std::string text) {
  events.push_back({c, h, r, std::move(args), std::move(text)});
  return r;
}

SQLRETURN EventLog::alloc_stmt(SQLHDBC connection, SQLHSTMT* out) {
  // Called on its own line because *out is read afterwards, and the order in which function
  // arguments are evaluated is not fixed. On failure *out is not read and the event holds a null
  // handle.
  const SQLRETURN r = target().alloc_stmt(connection, out);
  return log(Call::alloc_stmt, SQL_SUCCEEDED(r) ? *out : nullptr, r, {});
}

SQLRETURN EventLog::set_stmt_option(SQLHSTMT h, SQLUSMALLINT option, SQLULEN value) {
  return log(Call::set_stmt_option, h, target().set_stmt_option(h, option, value),
             {long(option), long(value)});
}

SQLRETURN EventLog::bind_parameter(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT io,
                                   SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,
                                   SQLSMALLINT digits, SQLPOINTER value, SQLLEN buffer_length,
                                   SQLLEN* length) {
  // The value and length pointers are left out of the event: ODBC reads them at execution, so
  // their contents may not be set yet.
  return log(
      Call::bind_parameter, h,
      target().bind_parameter(h, number, io, c_type, sql_type, column_size, digits, value,
                              buffer_length, length),
      {long(number), long(io), long(c_type), long(sql_type), long(column_size), long(digits)});
}

SQLRETURN EventLog::exec_direct(SQLHSTMT h, SQLCHAR* text, SQLINTEGER length) {
  // Copied before the target runs. The copy goes up to the first NUL whatever length says, so the
  // text must be terminated; a null pointer is logged as empty text.
  std::string sent = text ? reinterpret_cast<const char*>(text) : "";
  return log(Call::exec_direct, h, target().exec_direct(h, text, length), {long(length)},
             std::move(sent));
}

SQLRETURN EventLog::prepare(SQLHSTMT h, SQLCHAR* text, SQLINTEGER length) {
  std::string sent = text ? reinterpret_cast<const char*>(text) : "";
  return log(Call::prepare, h, target().prepare(h, text, length), {long(length)}, std::move(sent));
}

SQLRETURN EventLog::execute(SQLHSTMT h) { return log(Call::execute, h, target().execute(h), {}); }

SQLRETURN EventLog::bind_col(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER buffer,
                             SQLLEN length, SQLLEN* indicator) {
  return log(Call::bind_col, h, target().bind_col(h, number, c_type, buffer, length, indicator),
             {long(number), long(c_type), long(length)});
}

SQLRETURN EventLog::fetch(SQLHSTMT h) { return log(Call::fetch, h, target().fetch(h), {}); }

SQLRETURN EventLog::free_stmt(SQLHSTMT h, SQLUSMALLINT option) {
  // After SQL_DROP the handle is already freed when logged, so it serves only to match events.
  return log(Call::free_stmt, h, target().free_stmt(h, option), {long(option)});
}

SQLRETURN EventLog::get_connect_attr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER buffer_length, SQLINTEGER* string_length) {
  // Acts on a connection, so the event has no statement handle.
  return log(Call::get_connect_attr, nullptr,
             target().get_connect_attr(connection, attribute, value, buffer_length, string_length),
             {long(attribute)});
}

}  // namespace stockloc::fake
