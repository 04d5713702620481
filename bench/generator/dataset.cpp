#include "bench/generator/dataset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace stockloc::bench {

namespace {

// Tables, as the first word of every hash.
enum Table : std::uint64_t { kStock = 1, kItem, kLocation, kBackgroundOrder, kBenchOrder, kProbe };

std::uint64_t splitmix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// `prefix` and `number` in `digits` digits, padded with spaces to `width`.
std::string code(const char* prefix, std::uint64_t number, int digits, std::size_t width) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s%0*llu", prefix, digits,
                static_cast<unsigned long long>(number));
  std::string s(buffer);
  if (s.size() > width) throw std::length_error("generated code wider than its column");
  s.resize(width, ' ');
  return s;
}

// A whole number of thousandths as decimal text with three decimals ("12.500").
std::string thousandths(std::uint64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llu.%03llu", static_cast<unsigned long long>(v / 1000),
                static_cast<unsigned long long>(v % 1000));
  return buffer;
}

// Hundred-thousandths with five decimals ("0.01234").
std::string unit_measure(std::uint64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llu.%05llu", static_cast<unsigned long long>(v / 100000),
                static_cast<unsigned long long>(v % 100000));
  return buffer;
}

constexpr std::uint64_t kStockPerLocation = 25;
constexpr std::uint64_t kStockPerItem = 20;
constexpr std::uint64_t kItemsPerGroup = 10;
// The skewed shape: ranks drawn with P(r) proportional to 1 / (r + n / kSkew) (a Zipf-Mandelbrot
// law whose offset grows with n, so the share of the busiest keys is the same at every size),
// and up to kLotsPerItem lots of each item.
constexpr double kSkew = 90;
constexpr std::uint64_t kLotsPerItem = 64;

// A rank below n by the law above, from a uniform 64-bit hash: the inverse of its distribution
// function, q ((n + q) / q)^u - q.
std::uint64_t popular_rank(std::uint64_t h, std::uint64_t n) {
  const double u = static_cast<double>(h >> 11) * 0x1.0p-53;
  const double q = static_cast<double>(n) / kSkew;
  const double x = q * std::pow((static_cast<double>(n) + q) / q, u) - q;
  return std::min(n - 1, static_cast<std::uint64_t>(x));
}
constexpr const char* kLargeMaximum = "9000000.000";  // weight, volume and area of a location
constexpr const char* kLargeCount = "9999";           // items and lots of a location

}  // namespace

const char* shape_name(Shape shape) { return shape == Shape::uniform ? "uniform" : "skewed"; }

Shape shape_from_name(const std::string& name) {
  if (name == "uniform") return Shape::uniform;
  if (name == "skewed") return Shape::skewed;
  throw std::invalid_argument("unknown data shape \"" + name + "\" (uniform or skewed)");
}

Dataset::Dataset(std::uint64_t seed, std::uint64_t stock_rows, Shape shape, std::uint64_t orders)
    : seed_(seed),
      shape_(shape),
      stock_rows_(stock_rows),
      locations_(std::max<std::uint64_t>(250, stock_rows / kStockPerLocation)),
      items_(std::max<std::uint64_t>(500, stock_rows / kStockPerItem)),
      lots_(shape == Shape::uniform ? std::max<std::uint64_t>(2500, stock_rows / 4)
                                    : items_ * kLotsPerItem),
      background_orders_(orders ? orders : stock_rows / (10 * kRowsPerBackgroundOrder)) {}

std::uint64_t Dataset::pick_item(std::uint64_t h) const {
  return shape_ == Shape::uniform ? h % items_ : popular_rank(h, items_);
}

std::uint64_t Dataset::pick_location(std::uint64_t h) const {
  return shape_ == Shape::uniform ? h % locations_ : popular_rank(h, locations_);
}

std::uint64_t Dataset::pick_lot(std::uint64_t item, std::uint64_t h) const {
  if (shape_ == Shape::uniform) return h % lots_;
  // 1, 2, 5, 10, ... 50 lots: (x mod 8)^2 + 1.
  const std::uint64_t x = hash(kItem, item, 7) % 8;
  return item * kLotsPerItem + h % (x * x + 1);
}

std::uint64_t Dataset::hash(std::uint64_t table, std::uint64_t row, std::uint64_t field) const {
  return splitmix(splitmix(splitmix(seed_ ^ (table << 56)) ^ row) ^ field);
}

std::string Dataset::item_code(std::uint64_t item) { return code("IT", item, 8, 16); }
std::string Dataset::location_code(std::uint64_t location) { return code("L", location, 7, 10); }
std::string Dataset::lot_code(std::uint64_t lot) { return code("LT", lot, 7, 15); }
std::string Dataset::family_code(std::uint64_t family) { return code("FM", family, 7, 10); }
std::string Dataset::commodity_code(std::uint64_t c) { return code("CM", c, 7, 10); }
std::string Dataset::department_code(std::uint64_t d) { return code("ORG", d, 3, 10); }
std::string Dataset::employee_code(std::uint64_t e) { return code("MAT", e, 5, 15); }
std::string Dataset::order_number(std::uint64_t n) { return code("", n, 10, 10); }

std::uint64_t Dataset::commodity_of(std::uint64_t item) const {
  // Ten items per code, other groups than the families.
  std::uint64_t codes = items_ / kItemsPerGroup;
  return (item * 7 + 3) % codes;
}

// Location kinds, by the location's number: three in ten are of kind "E" (where the stock
// that an order may take lies), one in twenty of kind "P", one in twenty disabled, and one
// in twenty blocked; orders reserve at the others.
namespace {
bool is_kind_e(std::uint64_t location) {
  return location % 10 == 1 || location % 10 == 4 || location % 10 == 7;
}
bool is_kind_p(std::uint64_t location) { return location % 20 == 18; }
bool is_disabled(std::uint64_t location) { return location % 20 == 19; }
bool is_blocked(std::uint64_t location) { return location % 20 == 2; }
}  // namespace

StockKey Dataset::stock_key(std::uint64_t k) const {
  StockKey key{pick_item(hash(kStock, k, 1)), pick_location(hash(kStock, k, 2)), 0};
  // The first rows give every item stock at a location of kind "E", so that every item has
  // stock that an order may take.
  if (k < items_) {
    key.item = k;
    key.location = (key.location / 10) * 10 + 1;
    if (key.location >= locations_) key.location = 1;
  }
  key.lot = pick_lot(key.item, hash(kStock, k, 3));
  return key;
}

GeneratedRow Dataset::stock_row(std::uint64_t k) const {
  StockKey key = stock_key(k);
  std::uint64_t q = hash(kStock, k, 4);
  // One row in twenty holds nothing; the others 0.250 to 500.000.
  std::uint64_t quantity = (q % 20 == 0 && k >= items_) ? 0 : 250 * (1 + (q >> 8) % 2000);
  if (k < items_) quantity += 100000;  // at least 100.000: more than any order reserves
  std::uint64_t day = hash(kStock, k, 5) % 336;
  char date[16];
  std::snprintf(date, sizeof date, "2024%02u%02u", static_cast<unsigned>(1 + day / 28),
                static_cast<unsigned>(1 + day % 28));
  return {kCompany,
          kUnit,
          item_code(key.item),
          location_code(key.location),
          lot_code(key.lot),
          thousandths(quantity),
          date};
}

GeneratedRow Dataset::item_row(std::uint64_t item) const {
  auto measure = [&](std::uint64_t field) {
    return unit_measure(1 + hash(kItem, item, field) % 200000);
  };
  return {item_code(item), measure(1), measure(2), measure(3), commodity_code(commodity_of(item))};
}

GeneratedRow Dataset::family_row(std::uint64_t item) const {
  return {family_code(family_of(item)), item_code(item)};
}

bool Dataset::location_accepts_orders(std::uint64_t location) {
  return !is_kind_e(location) && !is_kind_p(location) && !is_disabled(location);
}

GeneratedRow Dataset::location_row(std::uint64_t location) const {
  std::string generic = is_kind_e(location)   ? "E"
                        : is_kind_p(location) ? "P"
                                              : (location % 2 ? "N" : "S");
  std::string status = is_disabled(location) ? "D" : "A";
  std::string blocked = is_blocked(location) ? "S" : "N";
  std::string mrp_blocked = location % 20 == 11 ? "S" : "N";
  return {kCompany,      kUnit,         location_code(location),
          generic,       "N",           "S",
          kLargeCount,   "S",           kLargeCount,
          kLargeMaximum, kLargeMaximum, kLargeMaximum,
          status,        blocked,       mrp_blocked};
}

std::vector<GeneratedRow> Dataset::location_department_rows(std::uint64_t location) const {
  std::uint64_t a = location % kDepartments;
  std::uint64_t b = (location * 7 + 3) % kDepartments;
  std::vector<GeneratedRow> rows{{kCompany, kUnit, location_code(location), department_code(a)}};
  if (b != a) rows.push_back({kCompany, kUnit, location_code(location), department_code(b)});
  return rows;
}

std::vector<GeneratedRow> Dataset::employee_department_rows(std::uint64_t employee) const {
  std::uint64_t a = employee % kDepartments;
  std::uint64_t b = (employee + 5) % kDepartments;
  return {{employee_code(employee), department_code(a)},
          {employee_code(employee), department_code(b)}};
}

std::vector<Reservation> Dataset::background_order(std::uint64_t n) const {
  std::vector<Reservation> rows;
  for (std::uint64_t r = 0; r < kRowsPerBackgroundOrder; ++r) {
    std::uint64_t row = n * kRowsPerBackgroundOrder + r;
    std::uint64_t item = pick_item(hash(kBackgroundOrder, row, 1));
    rows.push_back({item, pick_lot(item, hash(kBackgroundOrder, row, 2)),
                    pick_location(hash(kBackgroundOrder, row, 3)),
                    static_cast<unsigned>(1 + hash(kBackgroundOrder, row, 4) % 5)});
  }
  return rows;
}

std::vector<BenchOrder> Dataset::bench_orders() const {
  std::vector<BenchOrder> orders;
  for (unsigned size : kOrderSizes) {
    unsigned copies = size >= 1000 ? 2 : size >= 100 ? 4 : 8;
    for (unsigned c = 0; c < copies; ++c)
      orders.push_back({order_number(9000000000ULL + size * 10ULL + c), size,
                        std::min(size, kMaxOrderLocations)});
  }
  return orders;
}

std::vector<Reservation> Dataset::bench_order_rows(const BenchOrder& order) const {
  std::uint64_t id = std::stoull(order.number);
  // Distinct locations that accept orders, from a place of the table chosen by the order.
  std::vector<std::uint64_t> at;
  for (std::uint64_t l = pick_location(hash(kBenchOrder, id, 0)); at.size() < order.locations;
       l = (l + 1) % locations_) {
    if (location_accepts_orders(l)) at.push_back(l);
  }
  std::vector<Reservation> rows;
  for (unsigned r = 0; r < order.rows; ++r) {
    std::uint64_t item = pick_item(hash(kBenchOrder, id, 4 * r + 1));
    rows.push_back({item, pick_lot(item, hash(kBenchOrder, id, 4 * r + 2)), at[r % at.size()],
                    static_cast<unsigned>(1 + hash(kBenchOrder, id, 4 * r + 3) % 5)});
  }
  return rows;
}

GeneratedRow Dataset::reservation_row(const std::string& order, const Reservation& r) const {
  return {kCompany,
          kUnit,
          order,
          item_code(r.item),
          lot_code(r.lot),
          location_code(r.location),
          thousandths(1000ULL * r.quantity)};
}

std::vector<StockKey> Dataset::probe_keys(std::size_t count) const {
  std::vector<StockKey> keys;
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back(stock_key(hash(kProbe, i, 0) % stock_rows_));
  return keys;
}

}  // namespace stockloc::bench
