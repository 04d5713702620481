// The built-in sample data set and the reservation checks it is made for.
#include "db/embedded.h"
#include "db/loader.h"
#include "db/sample_format.h"
#include "db/transaction.h"

namespace stockloc::db {

// The caller's Transaction spans the loop, so the insert_rows calls join it and a failure in a
// later table undoes the earlier ones.
void load_sample(SQLHDBC dbc, std::string_view table_prefix) {
  // Parsed before the transaction opens, so malformed data throws before a row is written.
  const std::vector<TableRows> tables = parse_tables(embedded_file("sample/sample.txt"));
  Transaction transaction(dbc);
  for (const TableRows& table : tables)
    insert_rows(dbc, std::string(table_prefix) + table.table, table.columns, table.rows);
  transaction.commit();
  if (table_prefix.empty()) analyze(dbc, detect_engine(dbc));
}

std::vector<SampleOrder> sample_orders() {
  std::vector<SampleOrder> orders;
  std::string_view text = embedded_file("sample/expected_orders.txt");
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline gives npos; npos + 1 would wrap to 0 and the loop would not
    // end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The blank test comes first, so front() is not called on an empty line.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos || line.front() == '#') continue;
    std::vector<std::string> fields = split_fields(line);
    if (fields.size() != 6)
      throw Error("HY000", "expected orders: \"" + std::string(line) + "\" has " +
                               std::to_string(fields.size()) + " fields, not 6");
    orders.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
  }
  return orders;
}

}  // namespace stockloc::db
