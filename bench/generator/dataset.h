// A synthetic warehouse, deterministic from a seed and a size: the rows of every table that
// the components read, and the keys that a benchmark asks about.
//
// Each row is a pure function of (seed, table, row number), so any row can be rebuilt on
// its own: the loader streams the tables, and the harness picks keys that exist without
// reading the database. The same seed and size give the same rows on every engine.
//
// Two shapes, each the same at every size, so a statement about one location or one item reads
// as many rows at 10,000 stock rows as at 1,000,000; only the tables grow:
// - uniform: 25 stock rows per location and 20 per item on average, every item and location
//   alike, lots drawn from one pool;
// - skewed: as a real warehouse, items and locations by popularity (a Zipf-like law: the
//   location of rank r holds about 500 / (1 + 90 r / locations) stock rows, the busiest about
//   500, the median about 11; items alike, the busiest about 400 rows), and each item with
//   lots of its own, 1 to 50 of them. Orders and probes follow the same law.
// 10 items per sales family and per commodity code in both. Codes are given at the full width
// of their columns (space padded), numbers as decimal text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stockloc::bench {

// The row values of one table, in the table's column order ("" never stands for NULL:
// every generated value is present).
using GeneratedRow = std::vector<std::string>;

// One reservation row of an order.
struct Reservation {
  std::uint64_t item;
  std::uint64_t lot;
  std::uint64_t location;
  unsigned quantity;  // whole units
};

// An order that the benchmark checks: its number, rows and distinct locations.
struct BenchOrder {
  std::string number;  // ten digits
  unsigned rows;
  unsigned locations;
};

// A stock row that exists, as the keys a call names.
struct StockKey {
  std::uint64_t item, location, lot;
};

enum class Shape { uniform, skewed };
// "uniform", "skewed"; from_name throws std::invalid_argument for any other text.
const char* shape_name(Shape shape);
Shape shape_from_name(const std::string& name);

class Dataset {
 public:
  static constexpr const char* kCompany = "01";
  static constexpr const char* kUnit = "NORTE   ";
  static constexpr unsigned kOrderSizes[] = {1, 10, 100, 1000};
  static constexpr unsigned kMaxOrderLocations = 200;

  // `orders`: the number of background orders; 0 for one per 100 stock rows. Order n has the
  // same rows whatever the number.
  Dataset(std::uint64_t seed, std::uint64_t stock_rows, Shape shape = Shape::uniform,
          std::uint64_t orders = 0);

  std::uint64_t seed() const { return seed_; }
  Shape shape() const { return shape_; }
  std::uint64_t stock_rows() const { return stock_rows_; }
  std::uint64_t locations() const { return locations_; }
  std::uint64_t items() const { return items_; }
  std::uint64_t lots() const { return lots_; }  // lot numbers are below this
  std::uint64_t background_orders() const { return background_orders_; }
  static constexpr std::uint64_t kDepartments = 20;
  static constexpr std::uint64_t kEmployees = 50;
  static constexpr std::uint64_t kRowsPerBackgroundOrder = 10;

  // Codes, at the full width of their columns.
  static std::string item_code(std::uint64_t item);          // 16
  static std::string location_code(std::uint64_t location);  // 10
  static std::string lot_code(std::uint64_t lot);            // 15
  static std::string family_code(std::uint64_t family);      // 10
  static std::string commodity_code(std::uint64_t code);     // 10
  static std::string department_code(std::uint64_t d);       // 10
  static std::string employee_code(std::uint64_t e);         // 15
  static std::uint64_t family_of(std::uint64_t item) { return item / 10; }
  std::uint64_t commodity_of(std::uint64_t item) const;

  // The rows of each table, by row number.
  GeneratedRow stock_row(std::uint64_t k) const;  // ADMAESTQ, k < stock_rows()
  StockKey stock_key(std::uint64_t k) const;
  GeneratedRow item_row(std::uint64_t item) const;          // ENGAITCD, item < items()
  GeneratedRow family_row(std::uint64_t item) const;        // VNDADFIT: one family per item
  GeneratedRow location_row(std::uint64_t location) const;  // GRLALOCA
  // GRLALOOR: the departments that may use a location (one or two).
  std::vector<GeneratedRow> location_department_rows(std::uint64_t location) const;
  std::vector<GeneratedRow> employee_department_rows(std::uint64_t employee) const;  // GRLAMATR

  // Whether a reservation at the location passes the location checks (kind and status).
  static bool location_accepts_orders(std::uint64_t location);

  // Orders: the background orders (numbers 1 to background_orders()) and, per order size,
  // the orders the benchmark checks.
  std::vector<Reservation> background_order(std::uint64_t n) const;
  std::vector<BenchOrder> bench_orders() const;
  std::vector<Reservation> bench_order_rows(const BenchOrder& order) const;
  static std::string order_number(std::uint64_t n);
  GeneratedRow reservation_row(const std::string& order, const Reservation& r) const;  // VNDAOERE

  // Keys of stock rows spread over the whole table, for the calls of a benchmark.
  std::vector<StockKey> probe_keys(std::size_t count) const;
  // An employee with departments (for the access filter).
  static std::string probe_employee() { return employee_code(1); }

 private:
  std::uint64_t hash(std::uint64_t table, std::uint64_t row, std::uint64_t field) const;
  // An item, a location, and a lot of `item`, from one hash: uniform or by popularity.
  std::uint64_t pick_item(std::uint64_t h) const;
  std::uint64_t pick_location(std::uint64_t h) const;
  std::uint64_t pick_lot(std::uint64_t item, std::uint64_t h) const;

  std::uint64_t seed_;
  Shape shape_;
  std::uint64_t stock_rows_;
  std::uint64_t locations_;
  std::uint64_t items_;
  std::uint64_t lots_;
  std::uint64_t background_orders_;
};

}  // namespace stockloc::bench
