// Reading the text form of the sample data: tables of "|"-separated fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/loader.h"

namespace stockloc::db {

// The fields of one line, split at "|" and trimmed of spaces and tabs.
std::vector<std::string> split_fields(std::string_view line);

struct TableRows {
  std::string table;
  std::vector<std::string> columns;
  Rows rows;
};

// Parses the data file format: "[TABLE]" starts a table, the next line names its columns and
// each further line is a row; "NULL" is a NULL value; lines starting with "#" and blank lines
// are skipped. Throws Error naming the line for a row of the wrong length or data outside a
// table.
std::vector<TableRows> parse_tables(std::string_view text);

}  // namespace stockloc::db
