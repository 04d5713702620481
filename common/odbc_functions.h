// The ODBC functions that the components call: the one list.
//
// STOCKLOC_ODBC_FUNCTIONS(X) expands X once per function, in the order of a statement's life:
//
//   X(name, member, result, (parameters), (arguments))
//
// SQLPrepare and SQLExecute run the statements of a connection whose host declared a
// statement cache (include/stockloc_statement_cache.h), SQLGetConnectAttr reads the query
// timeout such a statement takes again on each use.
//
//   name        the driver manager's symbol (SQLAllocStmt)
//   member      our name for it: the member of OdbcApi, of an interposer layer, the OdbcFunction
//   result      its result type
//   parameters  its parameter list with names, as declared in <sql.h> / <sqlext.h>
//   arguments   those names, to pass the call on
//
// Everything that names these functions is derived from this list: the resolver of the
// components (common/odbc_api.h), the interposer's exported functions and layers
// (interposer/), the fake driver (tests/faults/fake_odbc/) and the benchmark's timing. The suite's
// libraries link no driver manager (-Wl,--no-undefined), so a function the components call
// but this list lacks fails their link, and an entry whose parameters differ from the driver
// manager's declaration fails the build (common/odbc_api.cpp).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// clang-format off
#define STOCKLOC_ODBC_FUNCTIONS(X)                                                               \
  X(SQLAllocStmt, alloc_stmt, SQLRETURN,                                                         \
    (SQLHDBC connection, SQLHSTMT* statement),                                                   \
    (connection, statement))                                                                     \
  X(SQLSetStmtOption, set_stmt_option, SQLRETURN,                                                \
    (SQLHSTMT statement, SQLUSMALLINT option, SQLULEN value),                                    \
    (statement, option, value))                                                                  \
  X(SQLPrepare, prepare, SQLRETURN,                                                              \
    (SQLHSTMT statement, SQLCHAR* text, SQLINTEGER text_length),                                 \
    (statement, text, text_length))                                                              \
  X(SQLBindParameter, bind_parameter, SQLRETURN,                                                 \
    (SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT io_type, SQLSMALLINT c_type,           \
     SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT decimal_digits, SQLPOINTER value,    \
     SQLLEN buffer_length, SQLLEN* length),                                                      \
    (statement, number, io_type, c_type, sql_type, column_size, decimal_digits, value,           \
     buffer_length, length))                                                                     \
  X(SQLExecDirect, exec_direct, SQLRETURN,                                                       \
    (SQLHSTMT statement, SQLCHAR* text, SQLINTEGER text_length),                                 \
    (statement, text, text_length))                                                              \
  X(SQLExecute, execute, SQLRETURN,                                                              \
    (SQLHSTMT statement),                                                                        \
    (statement))                                                                                 \
  X(SQLBindCol, bind_col, SQLRETURN,                                                             \
    (SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER buffer,             \
     SQLLEN buffer_length, SQLLEN* indicator),                                                   \
    (statement, number, c_type, buffer, buffer_length, indicator))                               \
  X(SQLFetch, fetch, SQLRETURN,                                                                  \
    (SQLHSTMT statement),                                                                        \
    (statement))                                                                                 \
  X(SQLFreeStmt, free_stmt, SQLRETURN,                                                           \
    (SQLHSTMT statement, SQLUSMALLINT option),                                                   \
    (statement, option))                                                                         \
  X(SQLGetConnectAttr, get_connect_attr, SQLRETURN,                                              \
    (SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER buffer_length,       \
     SQLINTEGER* string_length),                                                                 \
    (connection, attribute, value, buffer_length, string_length))
// clang-format on

namespace stockloc {

// One value per function of the list, in its order.
enum class OdbcFunction : std::uint8_t {
#define STOCKLOC_ODBC_ENUM(name, member, result, params, args) member,
  STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_ODBC_ENUM)
#undef STOCKLOC_ODBC_ENUM
};

// Their names, in the same order.
inline constexpr std::string_view kOdbcFunctionNames[] = {
#define STOCKLOC_ODBC_NAME(name, member, result, params, args) #name,
    STOCKLOC_ODBC_FUNCTIONS(STOCKLOC_ODBC_NAME)
#undef STOCKLOC_ODBC_NAME
};

inline constexpr std::size_t kOdbcFunctionCount = std::size(kOdbcFunctionNames);

constexpr std::size_t index_of(OdbcFunction f) { return static_cast<std::size_t>(f); }

// The driver manager's name of the function ("SQLFetch").
constexpr std::string_view odbc_function_name(OdbcFunction f) {
  return kOdbcFunctionNames[index_of(f)];
}

}  // namespace stockloc
