// Database loader: creates the tables that the stock-location components read, on SQLite,
// PostgreSQL or MariaDB, and fills them (given rows or the built-in sample data set).
//
// Every function works on a connection the caller has opened (ODBC 3) and throws
// stockloc::db::Error when a call fails. The schema scripts and the sample data are built
// into the library, so a program that uses it needs no files at run time.
#pragma once

#include <sql.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/error.h"

namespace stockloc::db {

enum class Engine { sqlite, postgresql, mariadb };

// "sqlite", "postgresql", "mariadb".
std::string_view engine_name(Engine engine);
// The engine of one of those names (exact, lower case); nothing for any other text.
std::optional<Engine> engine_from_name(std::string_view name);
// The engine behind an open connection, from the driver's SQL_DBMS_NAME.
Engine detect_engine(SQLHDBC dbc);

// What the connection contract of stockloc.h asks of a session; every program of the project
// that opens one calls it. On SQLite LIKE becomes case-sensitive (PRAGMA
// case_sensitive_like) and no statement joins through an automatic index (PRAGMA
// automatic_index, which compares padded and unpadded codes wrongly); on MariaDB
// PAD_CHAR_TO_FULL_LENGTH is added to the session's sql_mode, so CHAR values come back at full
// width. Nothing on PostgreSQL.
void configure_session(SQLHDBC dbc, Engine engine);
// Its statements, in order (for a program that sets up the same session through the engine's
// own client library).
std::vector<std::string> configure_statements(Engine engine);

// Settings that make a large database faster to read, a host's choice (the entries answer the
// same without them); the project's hosts (the CLI, the tests, the benchmark) set them. SQLite:
// the file read through a memory map of up to 1 GiB (PRAGMA mmap_size) and a page cache of
// 64 MiB (cache_size, per connection) in place of 2 MiB. At a million stock rows they make the
// calls up to 4x faster (docs/performance.md). Nothing on the others.
void tune_session(SQLHDBC dbc, Engine engine);
std::vector<std::string> tune_statements(Engine engine);

// The process-wide part of those settings, made once before the first connection (Connection
// calls it). SQLite keeps no count of the memory it allocates (SQLITE_CONFIG_MEMSTATUS off):
// that count takes one mutex of the whole process on every allocation, so connections read on
// parallel threads wait for each other (a batch with 8 jobs ran no faster than with 1).
void tune_process();

// Gathers the planner's statistics of the tables, after they were filled (ANALYZE).
void analyze(SQLHDBC dbc, Engine engine);

// The schema script of an engine, and running it on a connection (into its current database,
// or on PostgreSQL into the first schema of its search_path).
std::string_view schema_script(Engine engine);
void create_schema(SQLHDBC dbc, Engine engine);
// The statements of that script, comments dropped, in its order.
std::vector<std::string> schema_statements(Engine engine);
// The tables the schema script creates, in its order.
std::vector<std::string> schema_tables(Engine engine);
// The first of those tables that the connection can read already, or nothing.
std::optional<std::string> existing_schema_table(SQLHDBC dbc, Engine engine);
// Drops every table of the schema that exists (with its indexes).
void drop_schema(SQLHDBC dbc, Engine engine);

// A table of the connection's own session that takes the place of a table of the schema for
// every statement that names it (each engine looks a temporary table up before the others):
// the schema's own CREATE TABLE made TEMPORARY, and its indexes. The session's table is seen by
// no other connection and is gone when the connection closes.
//   session_table_statements  those statements, the table's first
//   create_session_table      runs them; on PostgreSQL also makes sure that the table's name
//                             means the session's own to a read on the connection (a
//                             search_path may name pg_temp last; a pool may send reads to a
//                             standby, where the table is not: both 42P01);
//                             throws Error where the session cannot make it (a standby: 25006;
//                             a role without TEMPORARY: 42501; MariaDB without CREATE
//                             TEMPORARY TABLES: 42000 native 1044), leaving nothing behind
//   drop_session_table        drops it, named so that the schema's table cannot be meant
//   session_table_name        the name that means the session's table alone, for writes into
//                             it ("temp.VNDAOERE", "pg_temp.VNDAOERE"; on MariaDB the name
//                             itself, which means the temporary table while it exists)
std::vector<std::string> session_table_statements(Engine engine, std::string_view table);
void create_session_table(SQLHDBC dbc, Engine engine, std::string_view table);
void drop_session_table(SQLHDBC dbc, Engine engine, std::string_view table);
std::string session_table_name(Engine engine, std::string_view table);

// Creates the schema's tables, and with `sample` loads the sample data set into them, all or
// nothing: a reader sees the tables as they were or the complete new ones, never a part, even
// when the process is killed at any moment. With `replace` the schema's tables that exist are
// dropped first; without it a table that exists makes the database refuse (Error). On SQLite
// and PostgreSQL all of it is one transaction (their DDL is transactional). On MariaDB, whose
// DDL commits by itself, the tables are built and filled under names of their own
// (STOCKLOC_NEW_<table>), then one RENAME TABLE, which the server makes atomic, moves the old
// tables aside (STOCKLOC_OLD_<table>) and the new ones into place, and the old ones are
// dropped; what an interrupted run left under those names is dropped by the next.
void install_schema(SQLHDBC dbc, Engine engine, bool replace, bool sample);

// One value per column: text as it is stored (a code, or a number as decimal text such as
// "12.500"), or NULL.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// The columns that a row of a table holds values for, in the table's order: every column but
// the surrogate key of a table without a natural one, which the database numbers itself.
std::vector<std::string> row_columns(SQLHDBC dbc, std::string_view table);

// Inserts rows into a table, with bound parameters. Each row holds a value for every column
// of row_columns in that order, or, with the second form, for the named columns in the
// order named (the other columns are left to their defaults). A value for a CHAR column is
// sent padded with spaces to the column's width as the driver describes it; a longer value is
// refused. All rows go in one transaction: when autocommit is on it is turned off, the rows
// are committed (or rolled back on failure) and autocommit is turned on again; when the caller
// already has a transaction open the rows join it and the caller ends it.
void insert_rows(SQLHDBC dbc, std::string_view table, const Rows& rows);
void insert_rows(SQLHDBC dbc, std::string_view table, const std::vector<std::string>& columns,
                 const Rows& rows);

// Loads the sample data set (company "01", unit "NORTE") into tables created by
// create_schema, in one transaction as insert_rows does, then gathers the planner's
// statistics (analyze). With a `table_prefix`, into the tables named so (<prefix><table>).
void load_sample(SQLHDBC dbc, std::string_view table_prefix = {});

// A reservation check of the sample data set and the return code it must give.
struct SampleOrder {
  std::string order_number;           // ten digits
  std::string location_filter;        // as given, not padded; empty = blank
  std::string access_flag;            // "N" or "S"
  std::string employee_registration;  // not padded
  std::string expected_code;          // five digits
  std::string description;
};
std::vector<SampleOrder> sample_orders();

// Runs one statement; any rows it gives are discarded.
void execute(SQLHDBC dbc, std::string_view sql);
// Runs one statement and returns every row, each column as the text the driver gives for it
// (SQL_C_CHAR), NULL as std::nullopt. Each "?" of the text takes the next of `parameters`,
// bound as CHAR of the value's own length (a code at its full width, spaces included).
Rows query(SQLHDBC dbc, std::string_view sql, const std::vector<std::string>& parameters = {});

}  // namespace stockloc::db
