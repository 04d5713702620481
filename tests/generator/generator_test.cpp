// The benchmark's data generator (bench/generator) writes the same rows on SQLite, PostgreSQL
// and MariaDB: a small data set of each shape, made by fill_database on an empty database of
// each engine that the run selects (as stockloc_generate makes it), read back table by table.
// Values are compared as the engines give them back, with what each engine's types change
// taken off: CHAR padding (PostgreSQL and MariaDB give codes at full width) and the trailing
// zeros of a decimal (PostgreSQL gives DECIMAL(11,3) as "2.500", SQLite as "2.5").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generator/dataset.h"
#include "bench/generator/fill.h"
#include "db/loader.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::bench {
namespace {

std::string comparable(const db::Value& value) {
  if (!value) return "NULL";
  std::string text = *value;
  text.erase(text.find_last_not_of(' ') + 1);
  static const std::regex decimal(R"(^-?\d*\.\d+$)");
  if (std::regex_match(text, decimal)) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

struct Table {
  std::uint64_t written = 0;      // as the generator counted them
  std::vector<std::string> rows;  // read back, each row's values joined, sorted
};

// Every table of the schema as one engine holds it after the generator filled it.
std::map<std::string, Table> generate_on(db::Engine engine, const Dataset& data) {
  testsupport::TestDatabase database(engine);
  db::drop_schema(database.owner_dbc(), engine);
  std::map<std::string, Table> tables;
  fill_database(database.owner_dbc(), engine, data,
                [&](std::string_view table, std::uint64_t rows) {
                  tables[std::string(table)].written = rows;
                });
  for (const std::string& name : db::schema_tables(engine)) {
    std::string columns;
    for (const std::string& column : db::row_columns(database.owner_dbc(), name))
      columns += (columns.empty() ? "" : ", ") + column;
    Table& table = tables[name];
    for (const db::Row& row : database.query("SELECT " + columns + " FROM " + name)) {
      std::string line;
      for (const db::Value& value : row) line += comparable(value) + "|";
      table.rows.push_back(line);
    }
    std::sort(table.rows.begin(), table.rows.end());
  }
  return tables;
}

class GeneratorTest : public ::testing::TestWithParam<Shape> {};

TEST_P(GeneratorTest, EveryEngineHoldsTheSameRows) {
  const Dataset data(3, 2000, GetParam());
  std::optional<std::map<std::string, Table>> first;
  db::Engine first_engine = db::Engine::sqlite;
  for (db::Engine engine : testsupport::all_engines<db::Engine>()) {
    if (!testsupport::selected(engine)) continue;
    SCOPED_TRACE(std::string(db::engine_name(engine)));
    const std::map<std::string, Table> tables = generate_on(engine, data);
    for (const auto& [name, table] : tables) {
      EXPECT_GT(table.rows.size(), 0u) << name;
      EXPECT_EQ(table.rows.size(), table.written) << name;
    }
    if (!first) {
      first = tables;
      first_engine = engine;
      continue;
    }
    for (const auto& [name, table] : *first) {
      const auto other = tables.find(name);
      ASSERT_NE(other, tables.end()) << name;
      EXPECT_EQ(other->second.written, table.written) << name;
      // The first row that differs, rather than two lists of thousands.
      const auto [mine, theirs] =
          std::mismatch(table.rows.begin(), table.rows.end(), other->second.rows.begin(),
                        other->second.rows.end());
      EXPECT_TRUE(mine == table.rows.end() && theirs == other->second.rows.end())
          << name << " on " << db::engine_name(first_engine) << ": "
          << (mine == table.rows.end() ? "(no more rows)" : *mine) << "\n"
          << name << " here: " << (theirs == other->second.rows.end() ? "(no more rows)" : *theirs);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GeneratorTest, ::testing::Values(Shape::uniform, Shape::skewed),
                         [](const ::testing::TestParamInfo<Shape>& param_info) {
                           return std::string(shape_name(param_info.param));
                         });

}  // namespace
}  // namespace stockloc::bench
