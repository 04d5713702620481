// The checks of `stockloc db check`: what each engine's catalogs say of the schema's tables,
// compared with the schema script.
#include "db/schema_check.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "db/schema_shape.h"
#include "db/text.h"

namespace stockloc::db {

namespace {

// A column as the database holds it.
struct HeldColumn {
  // Spelled as the catalog has it, which may differ in case from the schema script; look it up
  // through held_column.
  std::string name;
  ColumnType type;
  std::string collation;  // the engine's name of it; empty where the type has none
  // Set by the engine's own table reader. On SQLite it means RTRIM, which also ignores trailing
  // spaces. It is acted on for CHAR columns only.
  bool bytewise = true;   // whether it compares and sorts codes bytewise
  std::string charset;    // MariaDB
  long statistics = -1;   // PostgreSQL's statistics target; -1 the default
};

// A table as the database holds it.
struct HeldTable {
  bool exists = false;
  std::vector<HeldColumn> columns;
  // The column order matters, because leads_with compares position by position.
  std::vector<std::vector<std::string>> indexes;  // each index's columns, in order
  bool primary_key = false;
};

// Ignores case because PostgreSQL folds unquoted names to lower case, while the schema script may
// write them in capitals.
bool names_match(std::string_view a, std::string_view b) {
  return lower(std::string(a)) == lower(std::string(b));
}

// The pointer points into the table's own vector, so it is valid only while that table lives and
// its columns are not changed. A column that is not there gives nullptr.
const HeldColumn* held_column(const HeldTable& table, std::string_view name) {
  for (const HeldColumn& column : table.columns)
    if (names_match(column.name, name)) return &column;
  return nullptr;
}

// NULL and an empty text become the same here; code that must tell them apart has to test the
// Value itself.
std::string text_of(const Value& value) { return value.value_or(""); }

// NULL, text that does not start with a number and a number too large for long all give 0.
// std::stol stops at the first character that does not fit, so "12.500" gives 12.
long number_of(const Value& value) {
  try {
    return value ? std::stol(*value) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The indexes of a catalog's rows, ordered by index and position: the index's name or number,
// the column, and whether the index is the primary key ("1", "t").
void add_indexes(HeldTable& table, const Rows& rows) {
  // Starts as nothing, which differs from every text, so the first row opens an index whatever its
  // name is.
  std::optional<std::string> current;
  for (const Row& row : rows) {
    // Relies on the rows of one index standing together. Rows (PRIMARY, A), (PRIMARY, B), (X, B)
    // give the lists {A, B} and {B}; unsorted rows would split one index into several.
    if (text_of(row[0]) != current) table.indexes.emplace_back();
    current = text_of(row[0]);
    table.indexes.back().push_back(text_of(row[1]));
    // The flag is only ever set here, not cleared, so the value that sqlite_table took from the
    // CREATE statement survives this call.
    if (text_of(row[2]) == "1" || text_of(row[2]) == "t") table.primary_key = true;
  }
}

std::string schema_file(Engine engine) {
  return "db/schema/" + std::string(engine_name(engine)) + ".sql";
}

// --- PostgreSQL: pg_catalog, the table the search_path finds as the entries' statements do.

ColumnType postgresql_type(const std::string& formatted) {
  // format_type writes the long names, such as character(10) or numeric(12,3). They are brought to
  // the short names so that the comparison in check_table does not report a difference of
  // spelling.
  ColumnType type = parse_type(formatted);
  if (type.base == "CHARACTER") type.base = "CHAR";
  if (type.base == "CHARACTER VARYING") type.base = "VARCHAR";
  if (type.base == "NUMERIC") type.base = "DECIMAL";
  return type;
}

HeldTable postgresql_table(SQLHDBC dbc, const std::string& name, bool database_bytewise) {
  HeldTable table;
  // to_regclass gives NULL for an unknown name instead of failing, so a missing table yields no
  // rows and exists stays false. The attnum and attisdropped conditions leave out system columns
  // and the remains of dropped ones.
  const Rows columns = query(dbc,
                             "SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                             "COALESCE(co.collname, ''), a.attstattarget "
                             "FROM pg_attribute a LEFT JOIN pg_collation co "
                             "ON co.oid = a.attcollation "
                             "WHERE a.attrelid = to_regclass(CAST(? AS TEXT)) AND a.attnum > 0 "
                             "AND NOT a.attisdropped ORDER BY a.attnum",
                             {name});
  for (const Row& row : columns) {
    HeldColumn column{
        text_of(row[0]), postgresql_type(text_of(row[1])), text_of(row[2]), true, "", -1};
    // An empty collation belongs to a type that has none, such as a number. "default" defers to
    // the database's own collation, which the caller has worked out beforehand.
    column.bytewise = column.collation.empty() || column.collation == "C" ||
                      column.collation == "POSIX" ||
                      (column.collation == "default" && database_bytewise);
    // NULL stands for the default target. number_of would turn it into 0, which is a different
    // setting, so it is mapped to -1 here.
    column.statistics = row[3] ? number_of(row[3]) : -1;
    table.columns.push_back(column);
  }
  table.exists = !table.columns.empty();
  // WITH ORDINALITY keeps the key's column order through the join. Invalid and partial indexes are
  // left out, because a search of the whole table cannot rely on them.
  add_indexes(table, query(dbc,
                           "SELECT i.indexrelid, a.attname, i.indisprimary FROM pg_index i "
                           "CROSS JOIN LATERAL unnest(CAST(i.indkey AS int2[])) "
                           "WITH ORDINALITY AS k(attnum, n) "
                           "JOIN pg_attribute a ON a.attrelid = i.indrelid "
                           "AND a.attnum = k.attnum "
                           "WHERE i.indrelid = to_regclass(CAST(? AS TEXT)) AND i.indisvalid "
                           "AND i.indpred IS NULL ORDER BY i.indexrelid, k.n",
                           {name}));
  return table;
}

// Whether the database's own collation (that of a column without one) compares bytewise.
bool postgresql_database_bytewise(SQLHDBC dbc, std::string& described) {
  // Besides the answer, fills `described` with the wording that bytewise() later puts into its
  // findings. With no row it stays as the caller passed it and the answer is false.
  const Rows rows = query(dbc,
                          "SELECT datcollate, CAST(datlocprovider AS TEXT), "
                          "COALESCE(daticulocale, '') FROM pg_database "
                          "WHERE datname = current_database()");
  if (rows.empty()) return false;
  const std::string collate = text_of(rows[0][0]);
  const std::string provider = text_of(rows[0][1]);
  // "i" marks the ICU provider, whose locale decides the order, so datcollate must not be
  // consulted: it could say "C" although the database does not sort that way.
  if (provider == "i") {
    described = "the database's ICU locale " + text_of(rows[0][2]);
    return false;
  }
  described = "the database's locale " + collate;
  return collate == "C" || collate == "POSIX";
}

// --- MariaDB: information_schema of the connection's current database.

ColumnType mariadb_type(const Row& row) {
  // The positions follow the SELECT in mariadb_table: 1 the type, 2 the character length, 3 the
  // precision, 4 the scale. Changing that column list means changing these indexes.
  ColumnType type;
  type.base = text_of(row[1]);
  for (char& c : type.base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (type.base == "INT") type.base = "INTEGER";
  // Sizes are copied only for the types listed here. information_schema reports a precision for
  // integers as well, and copying it would make an INTEGER column look different from the
  // schema's.
  if (type.base == "CHAR" || type.base == "VARCHAR") type.length = number_of(row[2]);
  if (type.base == "DECIMAL") {
    type.length = number_of(row[3]);
    type.scale = number_of(row[4]);
  }
  return type;
}

HeldTable mariadb_table(SQLHDBC dbc, const std::string& name) {
  HeldTable table;
  const Rows columns = query(dbc,
                             "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
                             "NUMERIC_PRECISION, NUMERIC_SCALE, COLLATION_NAME, "
                             "CHARACTER_SET_NAME FROM information_schema.COLUMNS "
                             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                             "ORDER BY ORDINAL_POSITION",
                             {name});
  for (const Row& row : columns) {
    HeldColumn column{text_of(row[0]), mariadb_type(row), text_of(row[5]), true, "", -1};
    // MariaDB's bytewise collations end in "_bin", as utf8mb4_bin does. A NULL collation arrives
    // as empty text and belongs to a column that is not a character type.
    column.bytewise = column.collation.empty() || column.collation.ends_with("_bin");
    // Kept for the remedy in bytewise(), which stays within the column's present character set.
    column.charset = text_of(row[6]);
    table.columns.push_back(column);
  }
  table.exists = !table.columns.empty();
  add_indexes(table, query(dbc,
                           "SELECT INDEX_NAME, COLUMN_NAME, INDEX_NAME = 'PRIMARY' "
                           "FROM information_schema.STATISTICS "
                           "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                           "ORDER BY INDEX_NAME, SEQ_IN_INDEX",
                           {name}));
  return table;
}

// --- SQLite: the table's own CREATE statement (for the types and collations) and its indexes.

HeldTable sqlite_table(SQLHDBC dbc, const std::string& name) {
  HeldTable table;
  // SQLite keeps the text of the CREATE statement, which is the source here for types and
  // collations. NOCASE matches the name as SQLite itself does, without regard to ASCII case.
  const Rows created =
      query(dbc, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
            {name});
  if (created.empty() || !created[0][0]) return table;
  const TableShape shape = parse_create_table(*created[0][0]);
  table.exists = true;
  table.primary_key = shape.has_primary_key;
  for (const ColumnShape& column : shape.columns) {
    HeldColumn held{column.name, column.type, column.collation, true, "", -1};
    // RTRIM compares bytes and ignores trailing spaces, as the padded codes need; BINARY
    // compares the padding too, NOCASE ignores case.
    const std::string collation = lower(column.collation);
    // A column without a collation is not bytewise here, unlike on the other engines. This also
    // marks number columns, which does no harm since check_table asks only about CHAR.
    held.bytewise = collation == "rtrim";
    table.columns.push_back(held);
  }
  add_indexes(table, query(dbc,
                           "SELECT il.name, ii.name, il.origin = 'pk' "
                           "FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
                           "WHERE il.partial = 0 ORDER BY il.name, ii.seqno",
                           {name}));
  return table;
}

// --- The comparison.

class Checker {
 public:
  Checker(SQLHDBC dbc, Engine engine) : dbc_(dbc), engine_(engine) {}

  // The database's collation must be known before the first check_table, because held() passes it
  // on. Findings come out in the order of the checks: integrity, the tables in schema order, then
  // the session.
  std::vector<Finding> run() {
    if (engine_ == Engine::postgresql)
      database_bytewise_ = postgresql_database_bytewise(dbc_, database_collation_);
    if (engine_ == Engine::sqlite) integrity();
    for (const TableShape& table : schema_shape(engine_)) check_table(table);
    session();
    // The findings are moved out of the member, so a Checker is good for one run.
    return std::move(findings_);
  }

 private:
  void add(std::string check, const std::string& table, const std::string& column,
           std::string problem, std::string remedy) {
    findings_.push_back({std::move(check), table, column, std::move(problem), std::move(remedy)});
  }

  HeldTable held(const std::string& name) {
    switch (engine_) {
      case Engine::postgresql:
        return postgresql_table(dbc_, name, database_bytewise_);
      case Engine::mariadb:
        return mariadb_table(dbc_, name);
      case Engine::sqlite:
        return sqlite_table(dbc_, name);
    }
    // Reached only by a value outside the enum; the empty result then reads as a missing table.
    return {};
  }

  // The statement that gives a column the schema's type (and collation).
  std::string retype(const TableShape& table, const ColumnShape& column) const {
    // The result goes into a finding as advice and is not executed by this class. On PostgreSQL
    // the schema's collation is named along with the type, so one statement puts both right.
    switch (engine_) {
      case Engine::postgresql:
        return "ALTER TABLE " + table.name + " ALTER COLUMN " + column.name + " TYPE " +
               column.type.text() +
               (column.collation.empty() ? "" : " COLLATE " + column.collation);
      case Engine::mariadb:
        // MODIFY replaces the whole column definition, so the script's full text is used; a bare
        // type would lose attributes such as NOT NULL.
        return "ALTER TABLE " + table.name + " MODIFY " + column.definition;
      case Engine::sqlite:
        break;
    }
    return "recreate " + table.name + " with the column as " + schema_file(engine_) +
           " declares it (" + column.definition +
           ") and copy its rows over (SQLite cannot "
           "change a column)";
  }

  void check_table(const TableShape& table) {
    const HeldTable actual = held(table.name);
    if (!actual.exists) {
      add("table", table.name, "", "the table is missing",
          "create it as " + schema_file(engine_) +
              " does (stockloc db init creates the schema on a database without it)");
      // Stops here so that a missing table gives one finding and not a further one for each
      // column, key and index.
      return;
    }
    std::string readable;
    for (const ColumnShape& column : table.columns) {
      // A missing surrogate key is reported by keys() through the absent primary key, so it is not
      // reported here as well.
      if (column.surrogate) continue;
      const HeldColumn* found = held_column(actual, column.name);
      if (found == nullptr) {
        add("column", table.name, column.name, "the column is missing",
            "ALTER TABLE " + table.name + " ADD COLUMN " + column.name + " " + column.type.text() +
                (column.collation.empty() ? "" : " COLLATE " + column.collation));
        continue;
      }
      // Added before the type check, so a column of the wrong type is still tried by access(). A
      // missing column stays out, since naming it would make that SELECT fail and look like a lack
      // of rights.
      readable += (readable.empty() ? "" : ", ") + column.name;
      if (found->type != column.type) {
        add("type", table.name, column.name,
            "is " + found->type.text() + ", the schema's is " + column.type.text(),
            retype(table, column));
        // Skips the collation check, because the retype remedy already carries the schema's
        // collation.
        continue;
      }
      if (column.type.base == "CHAR" && !found->bytewise) bytewise(table, column, *found);
    }
    // With no column found, the SELECT list would be empty and the statement a syntax error.
    if (!readable.empty()) access(table, readable);
    keys(table, actual);
    indexes(table, actual);
    if (engine_ == Engine::postgresql) statistics(table, actual);
    if (engine_ == Engine::sqlite && !readable.empty()) padding(table, actual);
  }

  void access(const TableShape& table, const std::string& columns) {
    try {
      // Returns no rows, yet the engine must still resolve the names and check the rights to these
      // columns.
      query(dbc_, "SELECT " + columns + " FROM " + table.name + " WHERE 1 = 0");
    } catch (const Error& e) {
      add("access", table.name, "", "cannot be read on this connection: " + one_line(e.what()),
          "GRANT SELECT ON " + table.name + " to the login the entries use");
    }
  }

  void bytewise(const TableShape& table, const ColumnShape& column, const HeldColumn& found) {
    std::string how;
    std::string remedy = retype(table, column);
    switch (engine_) {
      case Engine::postgresql:
        // "default" says nothing to a reader, so the locale described by
        // postgresql_database_bytewise is named in its place.
        how = found.collation == "default" ? "sorts by " + database_collation_
                                           : "sorts by the collation \"" + found.collation + "\"";
        break;
      case Engine::mariadb:
        how = "compares by the collation " + found.collation;
        // Replaces the retype text: for a column in utf8mb4 it gives "CHARACTER SET utf8mb4
        // COLLATE utf8mb4_bin", leaving the character set alone. NOT NULL is repeated where the
        // schema has it, because MODIFY would otherwise make the column nullable.
        remedy = "ALTER TABLE " + table.name + " MODIFY " + column.name + " " + column.type.text() +
                 " CHARACTER SET " + found.charset + " COLLATE " + found.charset + "_bin" +
                 (column.definition.find("NOT NULL") != std::string::npos ? " NOT NULL" : "");
        break;
      case Engine::sqlite:
        how = found.collation.empty() ? "has no collation (BINARY: trailing spaces count)"
                                      : "has the collation " + found.collation;
        break;
    }
    add("collation", table.name, column.name,
        how + ", not bytewise" + (engine_ == Engine::sqlite ? " ignoring trailing spaces" : "") +
            ": the checks would meet the codes in another order than on the other engines",
        remedy);
  }

  static bool leads_with(const std::vector<std::string>& index,
                         const std::vector<std::string>& columns) {
    // Also keeps index[i] within bounds. An index on (A, B, C) leads with (A, B), but not with (B,
    // A) or with four columns.
    if (index.size() < columns.size()) return false;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (!names_match(index[i], columns[i])) return false;
    return true;
  }

  // An index of another name, or one with further columns behind these, satisfies the check, so a
  // host's own indexes are not reported as missing.
  bool has_index(const HeldTable& actual, const std::vector<std::string>& columns) const {
    return std::any_of(
        actual.indexes.begin(), actual.indexes.end(),
        [&](const std::vector<std::string>& index) { return leads_with(index, columns); });
  }

  static std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
  }

  void keys(const TableShape& table, const HeldTable& actual) {
    if (actual.primary_key) return;
    std::string remedy;
    const auto surrogate = std::find_if(table.columns.begin(), table.columns.end(),
                                        [](const ColumnShape& c) { return c.surrogate; });
    // SQLite is tested first because its ALTER TABLE cannot add a key. For the other engines a
    // surrogate column's definition is added whole; a natural key uses the columns that are
    // already there.
    if (engine_ == Engine::sqlite)
      remedy = "recreate " + table.name + " with the key " + schema_file(engine_) +
               " declares and copy its rows over (SQLite cannot add a key)";
    else if (surrogate != table.columns.end())
      remedy = "ALTER TABLE " + table.name + " ADD COLUMN " + surrogate->definition;
    else
      remedy = "ALTER TABLE " + table.name + " ADD PRIMARY KEY (" + joined(table.primary_key) + ")";
    add("primary key", table.name, "",
        "the table has no primary key (a replicated cluster requires one)", remedy);
  }

  void indexes(const TableShape& table, const HeldTable& actual) {
    // Asks only when a primary key exists, since keys() reports its absence. It catches a key over
    // other columns or in another order: (B, A) does not serve a search by (A, B).
    if (!table.primary_key.empty() && actual.primary_key && !has_index(actual, table.primary_key))
      add("index", table.name, "",
          "no index leads with the schema's key (" + joined(table.primary_key) +
              "), which the statements search by",
          "CREATE INDEX " + table.name + "_KEY ON " + table.name + " (" +
              joined(table.primary_key) + ")");
    // The remedy is the script's own statement, so the index gets the name the schema gives it.
    for (const IndexShape& index : table.indexes)
      if (!has_index(actual, index.columns))
        add("index", table.name, "",
            "no index leads with (" + joined(index.columns) +
                "), which the statements search by: they would read the table whole",
            index.statement);
  }

  void statistics(const TableShape& table, const HeldTable& actual) {
    for (const StatisticsShape& setting : table.statistics) {
      const HeldColumn* column = held_column(actual, setting.column);
      // A missing column has already been reported by check_table. A held value of -1 differs from
      // an explicit target and is reported.
      if (column == nullptr || column->statistics == setting.target) continue;
      add("statistics", table.name, setting.column,
          "statistics target " + std::to_string(column->statistics) + ", the schema's is " +
              std::to_string(setting.target) + " (planning takes longer, docs/performance.md)",
          setting.statement);
    }
  }

  // SQLite compares padded (COLLATE RTRIM) but LIKE sees the bytes: each code must be stored
  // at its full width.
  void padding(const TableShape& table, const HeldTable& actual) {
    // `codes` and the terms of `sums` grow together, so result column i belongs to codes[i]. A
    // condition that skips a column must come before both additions.
    std::vector<const ColumnShape*> codes;
    std::string sums;
    for (const ColumnShape& column : table.columns) {
      if (column.surrogate || column.type.base != "CHAR") continue;
      const HeldColumn* found = held_column(actual, column.name);
      // A column of another type has its own finding, and the schema's width would mean nothing
      // for it.
      if (found == nullptr || found->type != column.type) continue;
      codes.push_back(&column);
      // The cast to BLOB makes length() count bytes. Each comparison gives 0 or 1, so codes of 10,
      // 10 and 7 bytes against a width of 10 add up to 1. NULL codes drop out of the sum, and
      // COALESCE turns the NULL sum of an empty table into 0.
      sums += std::string(sums.empty() ? "" : ", ") + "COALESCE(SUM(length(CAST(" + column.name +
              " AS BLOB)) <> " + std::to_string(column.type.length) + "), 0)";
    }
    if (codes.empty()) return;
    // One statement covers the code columns together, so the table is read once however many there
    // are.
    const Rows counts = query(dbc_, "SELECT " + sums + " FROM " + table.name);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const long rows = counts.empty() ? 0 : number_of(counts[0][i]);
      if (rows == 0) continue;
      const ColumnShape& column = *codes[i];
      const std::string width = std::to_string(column.type.length);
      // The count includes codes that are too long, but the UPDATE is limited to shorter ones:
      // printf('%-10s', ...) fills up to 10 and does not cut, so a longer code needs a decision by
      // hand.
      add("padding", table.name, column.name,
          std::to_string(rows) + " rows hold a code not padded to " + width +
              " bytes (a LIKE pattern misses them)",
          "UPDATE " + table.name + " SET " + column.name + " = printf('%-" + width + "s', " +
              column.name + ") WHERE length(CAST(" + column.name + " AS BLOB)) < " + width +
              " (a longer code does not fit the field: shorten it)");
    }
  }

  void integrity() {
    std::string faults;
    // A sound file answers with the single row "ok"; otherwise the rows describe the faults, which
    // are joined into one finding.
    for (const Row& row : query(dbc_, "PRAGMA integrity_check"))
      if (!row.empty() && row[0] && *row[0] != "ok")
        faults += (faults.empty() ? "" : "; ") + *row[0];
    if (!faults.empty())
      add("integrity", "", "", "the file is damaged: " + faults,
          "restore it from a copy (the embedded sample database: stockloc db init)");
  }

  // The settings of the connection contract, as the hosts' sessions have them.
  void session() {
    if (engine_ == Engine::sqlite) {
      // Tests the effect and not the setting: the comparison gives 0 when LIKE respects case.
      const Rows like = query(dbc_, "SELECT 'a' LIKE 'A'");
      if (!like.empty() && text_of(like[0][0]) != "0")
        add("session", "", "",
            "LIKE ignores case in this session (PRAGMA case_sensitive_like has no effect)",
            "use an SQLite that honours PRAGMA case_sensitive_like (include/stockloc.h)");
      const Rows automatic = query(dbc_, "PRAGMA automatic_index");
      if (!automatic.empty() && text_of(automatic[0][0]) != "0")
        add("session", "", "", "automatic indexes are on in this session",
            "PRAGMA automatic_index = OFF in every session (include/stockloc.h)");
    }
    if (engine_ == Engine::mariadb) {
      const Rows mode = query(dbc_, "SELECT @@SESSION.sql_mode");
      // sql_mode is a list separated by commas, so the mode is searched for within the text. No
      // row counts as lacking it.
      if (mode.empty() || text_of(mode[0][0]).find("PAD_CHAR_TO_FULL_LENGTH") == std::string::npos)
        add("session", "", "", "sql_mode lacks PAD_CHAR_TO_FULL_LENGTH in this session",
            "add it to the session's sql_mode (include/stockloc.h)");
    }
  }

  SQLHDBC dbc_;
  Engine engine_;
  // Filled by run() on PostgreSQL alone; elsewhere it stays false and is not read.
  bool database_bytewise_ = false;
  std::string database_collation_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> check_database(SQLHDBC dbc, Engine engine) {
  return Checker(dbc, engine).run();
}

// Tells what a new session starts with only if configure_session has not yet run on the
// connection, since that adds the mode and would hide its absence.
std::vector<Finding> check_opened_session(SQLHDBC dbc, Engine engine) {
  std::vector<Finding> findings;
  // The other engines have no such mode, so their answer is an empty list without a query.
  if (engine != Engine::mariadb) return findings;
  const Rows mode = query(dbc, "SELECT @@SESSION.sql_mode");
  if (mode.empty() || text_of(mode[0][0]).find("PAD_CHAR_TO_FULL_LENGTH") == std::string::npos)
    findings.push_back(
        {"session", "", "",
         "a session of this connection starts without PAD_CHAR_TO_FULL_LENGTH in its sql_mode "
         "(\"" +
             text_of(mode.empty() ? Value{} : mode[0][0]) +
             "\"): a host that does not add it reads CHAR values trimmed, and \"_\" patterns "
             "miss the padding",
         "add PAD_CHAR_TO_FULL_LENGTH to the server's sql_mode (its option file and SET GLOBAL "
         "sql_mode), or have every host add it to its session as stockloc's do "
         "(include/stockloc.h)"});
  return findings;
}

}  // namespace stockloc::db
