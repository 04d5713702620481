// Reading the schema script's declarations: the scripts are written one column a line, each
// index and setting one statement, so a split at the commas between parentheses suffices.
#include "db/schema_shape.h"

#include <cctype>
#include <stdexcept>

namespace stockloc::db {

namespace {

// Text of nothing but white space gives an empty string, which list_items uses to drop a blank
// last item.
std::string trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// Splits at white space alone, so "CHAR(16)" stays one word. A type must therefore be written
// without inner spaces: "DECIMAL(11, 3)" would be two words, and parse_column reads the type from
// one.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> found;
  std::string word;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) found.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) found.push_back(word);
  return found;
}

// The parts of a parenthesised list, split at the commas outside inner parentheses.
std::vector<std::string> list_items(std::string_view text) {
  std::vector<std::string> items;
  std::string current;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // In "A DECIMAL(11,3), B CHAR(2)" the comma inside the type stands at depth 1 and is kept, so
    // the list gives two items.
    if (c == ',' && depth == 0) {
      items.push_back(trimmed(current));
      current.clear();
      continue;
    }
    current += c;
  }
  // No comma follows the last item, so it is added here; an empty list gives no items.
  if (!trimmed(current).empty()) items.push_back(trimmed(current));
  return items;
}

// What lies between the first "(" at or after `from` and its closing ")".
std::string parenthesised(std::string_view text, std::size_t from = 0) {
  const std::size_t open = text.find('(', from);
  if (open == std::string_view::npos) return {};
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    // The depth falls only at a ")", and the one that brings it back to 0 matches the first "(".
    // An unclosed list gives an empty string, as does text without parentheses.
    if (text[i] == ')' && --depth == 0) return std::string(text.substr(open + 1, i - open - 1));
  }
  return {};
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Only the opening character is tested; the last one is taken to be its partner.
std::string unquoted(std::string name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '`' || name.front() == '['))
    return name.substr(1, name.size() - 2);
  return name;
}

ColumnShape parse_column(const std::string& line) {
  const std::vector<std::string> parts = words(line);
  ColumnShape column;
  column.name = unquoted(parts.at(0));
  // A column may be declared without a type, as SQLite allows; the type then keeps its defaults,
  // with an empty base.
  if (parts.size() > 1 && upper(parts[1]) != "COLLATE") column.type = parse_type(parts[1]);
  // The bound leaves room for the word after COLLATE, which is kept with its quotes and case as
  // written.
  for (std::size_t i = 1; i + 1 < parts.size(); ++i)
    if (upper(parts[i]) == "COLLATE") column.collation = parts[i + 1];
  column.definition = one_line(line);
  column.surrogate = column.name.ends_with("_ROW_ID");
  return column;
}

std::vector<std::string> names(const std::string& list) {
  std::vector<std::string> found;
  for (const std::string& item : list_items(list)) {
    const std::vector<std::string> parts = words(item);  // a name, perhaps COLLATE or ASC
    if (!parts.empty()) found.push_back(unquoted(parts.front()));
  }
  return found;
}

// The pointer leads into the vector and holds only until a table is added, so schema_shape uses it
// at once.
TableShape* find_table(std::vector<TableShape>& tables, std::string_view name) {
  for (TableShape& table : tables)
    if (table.name == name) return &table;
  return nullptr;
}

}  // namespace

ColumnType parse_type(std::string_view text) {
  ColumnType type;
  const std::size_t open = text.find('(');
  // Without a "(" the position is npos, and substr takes the whole text as the base.
  type.base = upper(trimmed(text.substr(0, open)));
  if (open != std::string_view::npos) {
    const std::vector<std::string> numbers = list_items(parenthesised(text));
    try {
      // "DECIMAL(11,3)" gives length 11 and scale 3; "CHAR(16)" gives length 16 and leaves the
      // scale 0.
      if (!numbers.empty()) type.length = std::stol(numbers[0]);
      if (numbers.size() > 1) type.scale = std::stol(numbers[1]);
    } catch (const std::exception&) {
      type.length = type.scale = -1;  // not numbers: matches no type of the schema
    }
  }
  return type;
}

TableShape parse_create_table(std::string_view statement) {
  TableShape table;
  // The name is the last word before the first "(", so words such as IF NOT EXISTS ahead of it do
  // no harm.
  const std::vector<std::string> head = words(statement.substr(0, statement.find('(')));
  if (!head.empty()) table.name = unquoted(head.back());
  for (const std::string& item : list_items(parenthesised(statement))) {
    const std::string keyword = upper(words(item).empty() ? "" : words(item).front());
    if (keyword == "PRIMARY") {
      table.primary_key = names(parenthesised(item));
      table.has_primary_key = true;
      continue;
    }
    if (keyword == "CONSTRAINT" || keyword == "UNIQUE" || keyword == "FOREIGN" ||
        keyword == "CHECK")
      continue;
    table.columns.push_back(parse_column(item));
    if (upper(item).find("PRIMARY KEY") != std::string::npos) {
      table.has_primary_key = true;
      // A surrogate key leaves primary_key empty while has_primary_key is true, which tells it
      // from a table with no key.
      if (!table.columns.back().surrogate) table.primary_key = {table.columns.back().name};
    }
  }
  return table;
}

std::string ColumnType::text() const {
  if (base == "DECIMAL")
    return base + "(" + std::to_string(length) + "," + std::to_string(scale) + ")";
  if (length > 0) return base + "(" + std::to_string(length) + ")";
  return base;
}

// Names are compared with their case; an unknown one gives null. The pointer is into this table's
// columns.
const ColumnShape* TableShape::column(std::string_view wanted) const {
  for (const ColumnShape& c : columns)
    if (c.name == wanted) return &c;
  return nullptr;
}

std::string one_line(std::string_view statement) {
  std::string line;
  for (const std::string& word : words(statement)) line += (line.empty() ? "" : " ") + word;
  return line;
}

// An index or statistics statement is attached to a table already read, so it must follow its
// CREATE TABLE in the script; otherwise it is passed over. Keywords are matched in upper case
// only.
std::vector<TableShape> schema_shape(Engine engine) {
  std::vector<TableShape> tables;
  for (const std::string& statement : schema_statements(engine)) {
    const std::vector<std::string> head = words(statement);
    // The branches below read the first three words without further checks.
    if (head.size() < 3) continue;
    if (head[0] == "CREATE" && head[1] == "TABLE") {
      tables.push_back(parse_create_table(statement));
    } else if (head[0] == "CREATE" && head[1] == "INDEX" && head.size() > 4 && head[3] == "ON") {
      // The table's name must be set apart from the column list: "ON T (A)" gives the word "T",
      // but "ON T(A)" would give "T(A)", which matches no table.
      if (TableShape* table = find_table(tables, head[4]))
        table->indexes.push_back({head[2], names(parenthesised(statement)), one_line(statement)});
    } else if (head[0] == "ALTER" && head.size() >= 9 && head[6] == "SET" &&
               head[7] == "STATISTICS") {
      // ALTER TABLE t ALTER COLUMN c SET STATISTICS n
      if (TableShape* table = find_table(tables, head[2]))
        table->statistics.push_back({head[5], std::stol(head[8]), one_line(statement)});
    }
  }
  return tables;
}

}  // namespace stockloc::db
