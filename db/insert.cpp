// Inserting rows with bound parameters, codes padded to the width of their columns.
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/diagnostics.h"
#include "db/loader.h"
#include "db/statement.h"
#include "db/text.h"
#include "db/transaction.h"

namespace stockloc::db {

namespace {

// Rows sent per execution, as an array of parameter sets, where the driver takes arrays.
constexpr SQLULEN batch_rows = 256;
// Room for a value of a column that is not CHAR (a number as decimal text).
constexpr std::size_t free_width = 64;

struct Column {
  std::string name;
  std::string type_name;  // the engine's own, lower case
  SQLSMALLINT type = SQL_UNKNOWN_TYPE;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
};

// A CHAR column, whose values are padded to its width. The SQLite driver describes every
// text column (and DECIMAL too) as SQL_VARCHAR, so its declared type name decides.
bool is_fixed_text(const Column& column) {
  if (column.type == SQL_CHAR || column.type == SQL_WCHAR) return true;
  for (const char* name : {"char", "bpchar", "character", "nchar"})
    if (column.type_name == name) return true;
  return false;
}

bool is_number(SQLSMALLINT type) {
  switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return true;
    default:
      return false;
  }
}

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

// A table's name, or a schema's and a table's ("temp.VNDAOERE").
void require_identifier(std::string_view name) {
  const std::size_t dot = name.find('.');
  const auto word = [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '_';
    });
  };
  const bool valid = dot == std::string_view::npos
                         ? word(name)
                         : word(name.substr(0, dot)) && word(name.substr(dot + 1));
  if (!valid) throw Error("42000", "\"" + std::string(name) + "\" is not a table name");
}

// The columns of a table that its rows give values for, as the driver describes them (the
// widths live in the schema only): every column but a surrogate key, which the database numbers
// itself (the driver marks it SQL_DESC_AUTO_UNIQUE_VALUE; MariaDB's is invisible).
std::vector<Column> describe_table(SQLHDBC dbc, std::string_view table) {
  require_identifier(table);
  Statement statement(dbc);
  statement.execute_direct("SELECT * FROM " + std::string(table) + " WHERE 1 = 0");
  const SQLHSTMT stmt = statement.get();
  SQLSMALLINT count = 0;
  check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, "describing " + std::string(table));
  std::vector<Column> columns;
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    SQLLEN numbered = SQL_FALSE;
    check(SQLColAttribute(stmt, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &numbered),
          SQL_HANDLE_STMT, stmt, "describing " + std::string(table));
    if (numbered == SQL_TRUE) continue;
    Column& column = columns.emplace_back();
    SQLCHAR name[256] = {};
    SQLSMALLINT name_length = 0;
    SQLSMALLINT nullable = 0;
    check(SQLDescribeCol(stmt, i, name, sizeof name, &name_length, &column.type, &column.size,
                         &column.digits, &nullable),
          SQL_HANDLE_STMT, stmt, "describing " + std::string(table));
    column.name = reinterpret_cast<const char*>(name);
    SQLCHAR type_name[256] = {};
    SQLSMALLINT type_name_length = 0;
    check(SQLColAttribute(stmt, i, SQL_DESC_TYPE_NAME, type_name, sizeof type_name,
                          &type_name_length, nullptr),
          SQL_HANDLE_STMT, stmt, "describing " + std::string(table));
    column.type_name = lower(reinterpret_cast<const char*>(type_name));
  }
  return columns;
}

// Positions, in the table's columns, of the named columns.
std::vector<std::size_t> find_columns(const std::vector<Column>& columns,
                                      const std::vector<std::string>& names,
                                      std::string_view table) {
  std::vector<std::size_t> positions;
  for (const std::string& name : names) {
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const Column& c) { return same_name(c.name, name); });
    if (found == columns.end())
      throw Error("42S22", "table " + std::string(table) + " has no column " + name);
    const auto position = static_cast<std::size_t>(found - columns.begin());
    if (std::find(positions.begin(), positions.end(), position) != positions.end())
      throw Error("42000", "column " + name + " is named twice");
    positions.push_back(position);
  }
  return positions;
}

// The parameter buffers of one column: a value of each row of a batch, and its indicator.
class ParameterColumn {
 public:
  ParameterColumn(const Column& column, SQLULEN rows)
      : column_(column),
        fixed_(is_fixed_text(column)),
        width_((fixed_ ? static_cast<std::size_t>(column.size)
                       : std::max<std::size_t>(column.size, free_width)) +
               1),
        values_(width_ * rows),
        indicators_(rows) {}

  void bind(SQLHSTMT stmt, SQLUSMALLINT number) {
    SQLSMALLINT type = SQL_VARCHAR;
    SQLULEN size = width_ - 1;
    SQLSMALLINT digits = 0;
    if (fixed_) {
      type = SQL_CHAR;
    } else if (is_number(column_.type)) {
      type = column_.type;
      size = column_.size;
      digits = column_.digits;
    }
    check(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, type, size, digits,
                           values_.data(), static_cast<SQLLEN>(width_), indicators_.data()),
          SQL_HANDLE_STMT, stmt, "binding a value for " + column_.name);
  }

  // Places the value of row `row` of the batch: a text padded to the column's width.
  void set(std::size_t row, const Value& value) {
    if (!value) {
      indicators_[row] = SQL_NULL_DATA;
      return;
    }
    std::string text = *value;
    if (text.size() > width_ - 1)
      throw Error(fixed_ ? "22001" : "22003", "value \"" + text + "\" does not fit column " +
                                                  column_.name + " (" + std::to_string(width_ - 1) +
                                                  " characters)");
    if (fixed_) text.resize(width_ - 1, ' ');
    char* target = values_.data() + row * width_;
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    indicators_[row] = static_cast<SQLLEN>(text.size());
  }

 private:
  Column column_;
  bool fixed_;
  std::size_t width_;
  std::vector<char> values_;
  std::vector<SQLLEN> indicators_;
};

std::string insert_text(std::string_view table, const std::vector<Column>& columns,
                        const std::vector<std::size_t>& positions) {
  std::string names;
  std::string markers;
  for (std::size_t position : positions) {
    if (!names.empty()) {
      names += ", ";
      markers += ", ";
    }
    names += columns[position].name;
    markers += "?";
  }
  return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + markers + ")";
}

// Sets how many parameter sets the next execution sends; false when the driver refuses arrays.
bool set_batch_size(SQLHSTMT stmt, SQLULEN rows) {
  return succeeded(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE,
                                  reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(rows)),
                                  0));
}

// Names the row that failed in a batch: the one the driver marked, else the whole batch (the
// three drivers mark none). Numbers count from 1.
std::string failed_rows(std::size_t first, std::size_t count,
                        const std::vector<SQLUSMALLINT>& statuses) {
  if (count == 1) return "row " + std::to_string(first + 1);
  const auto end = statuses.begin() + static_cast<std::ptrdiff_t>(count);
  const auto error = std::find(statuses.begin(), end, SQL_PARAM_ERROR);
  if (error != end)
    return "row " + std::to_string(first + static_cast<std::size_t>(error - statuses.begin()) + 1);
  return "rows " + std::to_string(first + 1) + " to " + std::to_string(first + count);
}

void insert_positions(SQLHDBC dbc, std::string_view table, const std::vector<Column>& columns,
                      const std::vector<std::size_t>& positions, const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].size() != positions.size())
      throw Error("07002", "row " + std::to_string(i + 1) + " for " + std::string(table) + " has " +
                               std::to_string(rows[i].size()) + " values, expected " +
                               std::to_string(positions.size()));
  if (rows.empty()) return;

  Transaction transaction(dbc);
  Statement statement(dbc);
  const SQLHSTMT stmt = statement.get();
  std::string text = insert_text(table, columns, positions);
  check(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                   static_cast<SQLINTEGER>(text.size())),
        SQL_HANDLE_STMT, stmt, "preparing \"" + text + "\"");

  const SQLULEN capacity = set_batch_size(stmt, batch_rows) ? batch_rows : 1;
  std::vector<SQLUSMALLINT> statuses(capacity, SQL_PARAM_UNUSED);
  if (capacity > 1)
    check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses.data(), 0), SQL_HANDLE_STMT,
          stmt, "setting the parameter status array");

  std::vector<ParameterColumn> parameters;
  parameters.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    parameters.emplace_back(columns[positions[i]], capacity);
    parameters.back().bind(stmt, static_cast<SQLUSMALLINT>(i + 1));
  }

  for (std::size_t first = 0; first < rows.size(); first += capacity) {
    const std::size_t count = std::min<std::size_t>(capacity, rows.size() - first);
    for (std::size_t row = 0; row < count; ++row)
      for (std::size_t i = 0; i < parameters.size(); ++i)
        parameters[i].set(row, rows[first + row][i]);
    if (capacity > 1) {
      std::fill(statuses.begin(), statuses.end(), SQL_PARAM_UNUSED);
      if (!set_batch_size(stmt, count))
        fail(SQL_HANDLE_STMT, stmt, "setting the number of rows of a batch");
    }
    const SQLRETURN rc = SQLExecute(stmt);
    if (!succeeded(rc))
      fail(SQL_HANDLE_STMT, stmt,
           "inserting " + failed_rows(first, count, statuses) + " into " + std::string(table));
  }
  transaction.commit();
}

}  // namespace

std::vector<std::string> row_columns(SQLHDBC dbc, std::string_view table) {
  std::vector<std::string> names;
  for (const Column& column : describe_table(dbc, table)) names.push_back(column.name);
  return names;
}

void insert_rows(SQLHDBC dbc, std::string_view table, const Rows& rows) {
  const std::vector<Column> columns = describe_table(dbc, table);
  std::vector<std::size_t> positions(columns.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  insert_positions(dbc, table, columns, positions, rows);
}

void insert_rows(SQLHDBC dbc, std::string_view table, const std::vector<std::string>& names,
                 const Rows& rows) {
  const std::vector<Column> columns = describe_table(dbc, table);
  insert_positions(dbc, table, columns, find_columns(columns, names, table), rows);
}

}  // namespace stockloc::db
