// Filling a database with a Dataset: the schema of db/ and every table's rows, sent as
// multi-row INSERT statements in one transaction, then ANALYZE where the planner needs it.
#pragma once

#include <sql.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "bench/generator/dataset.h"
#include "db/loader.h"

namespace stockloc::bench {

// Called after each table with its name and the number of rows written.
using FillProgress = std::function<void(std::string_view table, std::uint64_t rows)>;

// Creates the tables (the database must hold none of them) and fills them. Throws
// db::Error when a statement fails; nothing is committed then.
void fill_database(SQLHDBC dbc, db::Engine engine, const Dataset& data,
                   const FillProgress& progress = {});
// Fills the empty tables of db::create_schema, then gathers the planner's statistics.
void fill_tables(SQLHDBC dbc, db::Engine engine, const Dataset& data,
                 const FillProgress& progress = {});

}  // namespace stockloc::bench
