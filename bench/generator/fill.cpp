#include "bench/generator/fill.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "db/loader.h"
#include "db/transaction.h"

namespace stockloc::bench {

namespace {

constexpr std::size_t kRowsPerStatement = 500;

// Collects rows of one table into INSERT statements of kRowsPerStatement rows each. The
// values are the generator's own codes and numbers (letters, digits, spaces and points), so
// they go in as literals; a value holding a quote would be a generator fault and is refused.
class TableWriter {
 public:
  // The statements name the columns the generator gives values for: a surrogate key that the
  // database numbers itself is left out.
  TableWriter(SQLHDBC dbc, std::string_view table) : dbc_(dbc), head_("INSERT INTO ") {
    head_ += table;
    head_ += " (";
    const std::vector<std::string> columns = db::row_columns(dbc, table);
    for (std::size_t i = 0; i < columns.size(); ++i) head_ += (i ? "," : "") + columns[i];
    head_ += ") VALUES (";
  }

  void add(const GeneratedRow& row) {
    text_ += rows_in_text_ == 0 ? head_ : std::string(",(");
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i].find('\'') != std::string::npos)
        throw std::invalid_argument("a generated value holds a quote");
      if (i) text_ += ',';
      text_ += '\'';
      text_ += row[i];
      text_ += '\'';
    }
    text_ += ')';
    ++total_;
    if (++rows_in_text_ == kRowsPerStatement) flush();
  }

  std::uint64_t finish() {
    flush();
    return total_;
  }

 private:
  void flush() {
    if (rows_in_text_ == 0) return;
    db::execute(dbc_, text_);
    text_.clear();
    rows_in_text_ = 0;
  }

  SQLHDBC dbc_;
  std::string head_;
  std::string text_;
  std::size_t rows_in_text_ = 0;
  std::uint64_t total_ = 0;
};

template <class Rows>
void write_table(SQLHDBC dbc, std::string_view table, const FillProgress& progress, Rows&& rows) {
  TableWriter writer(dbc, table);
  rows(writer);
  std::uint64_t n = writer.finish();
  if (progress) progress(table, n);
}

}  // namespace

void fill_database(SQLHDBC dbc, db::Engine engine, const Dataset& d, const FillProgress& progress) {
  if (engine == db::Engine::sqlite) {
    // A bulk load into a new file: no rollback journal, no syncs, a page cache that holds the
    // indexes being built.
    db::execute(dbc, "PRAGMA journal_mode = OFF");
    db::execute(dbc, "PRAGMA synchronous = OFF");
    db::execute(dbc, "PRAGMA cache_size = -524288");
  }
  db::create_schema(dbc, engine);
  fill_tables(dbc, engine, d, progress);
}

void fill_tables(SQLHDBC dbc, db::Engine engine, const Dataset& d, const FillProgress& progress) {
  db::Transaction transaction(dbc);

  write_table(dbc, "GRLALOCA", progress, [&](TableWriter& w) {
    for (std::uint64_t l = 0; l < d.locations(); ++l) w.add(d.location_row(l));
  });
  write_table(dbc, "GRLALOOR", progress, [&](TableWriter& w) {
    for (std::uint64_t l = 0; l < d.locations(); ++l)
      for (const GeneratedRow& row : d.location_department_rows(l)) w.add(row);
  });
  write_table(dbc, "GRLAMATR", progress, [&](TableWriter& w) {
    for (std::uint64_t e = 0; e < Dataset::kEmployees; ++e)
      for (const GeneratedRow& row : d.employee_department_rows(e)) w.add(row);
  });
  write_table(dbc, "ENGAITCD", progress, [&](TableWriter& w) {
    for (std::uint64_t i = 0; i < d.items(); ++i) w.add(d.item_row(i));
  });
  write_table(dbc, "VNDADFIT", progress, [&](TableWriter& w) {
    for (std::uint64_t i = 0; i < d.items(); ++i) w.add(d.family_row(i));
  });
  write_table(dbc, "ADMAESTQ", progress, [&](TableWriter& w) {
    for (std::uint64_t k = 0; k < d.stock_rows(); ++k) w.add(d.stock_row(k));
  });
  write_table(dbc, "VNDAOERE", progress, [&](TableWriter& w) {
    for (std::uint64_t n = 1; n <= d.background_orders(); ++n) {
      std::string number = Dataset::order_number(n);
      for (const Reservation& r : d.background_order(n)) w.add(d.reservation_row(number, r));
    }
    for (const BenchOrder& order : d.bench_orders())
      for (const Reservation& r : d.bench_order_rows(order))
        w.add(d.reservation_row(order.number, r));
  });
  transaction.commit();

  // The planner's statistics at once, as the loader gathers them (PostgreSQL's autovacuum would
  // gather them later, changing plans in the middle of a run).
  db::analyze(dbc, engine);
}

}  // namespace stockloc::bench
