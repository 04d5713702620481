/*
 * Reads line-based text in one pass into a list of tables. The last table in the list is the
 * parser's state: a bracketed line appends a new one, and the lines after it go to that table,
 * first as its column names and then as rows.
 */
#include "db/sample_format.h"

namespace stockloc::db {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

[[noreturn]] void bad_line(std::size_t number, const std::string& why) {
  throw Error("HY000", "sample data, line " + std::to_string(number) + ": " + why);
}

}  // namespace

std::vector<std::string> split_fields(std::string_view line) {
  std::vector<std::string> fields;
  // Gives one field more than there are bars, empty ones included: "a||b" gives "a", "" and "b".
  for (;;) {
    const auto bar = line.find('|');
    fields.emplace_back(trim(line.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  return fields;
}

std::vector<TableRows> parse_tables(std::string_view text) {
  std::vector<TableRows> tables;
  std::size_t number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before the skips, so the number in an error matches the line of the text.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // A lone "[" is refused here too, so size() - 2 below cannot wrap around.
      if (line.back() != ']') bad_line(number, "a table name ends with \"]\"");
      tables.push_back({std::string(trim(line.substr(1, line.size() - 2))), {}, {}});
      continue;
    }
    if (tables.empty()) bad_line(number, "data before the first table name");
    TableRows& table = tables.back();
    std::vector<std::string> fields = split_fields(line);
    // Empty columns mean the name line is still due; split_fields returns at least one field, so
    // this holds once per table.
    if (table.columns.empty()) {
      table.columns = std::move(fields);
      continue;
    }
    if (fields.size() != table.columns.size())
      bad_line(number, std::to_string(fields.size()) + " fields, " + table.table + " has " +
                           std::to_string(table.columns.size()) + " columns");
    Row row;
    // Only the exact text NULL becomes a null; an empty field stays an empty string.
    for (std::string& field : fields)
      row.push_back(field == "NULL" ? Value{} : Value{std::move(field)});
    table.rows.push_back(std::move(row));
  }
  return tables;
}

}  // namespace stockloc::db
