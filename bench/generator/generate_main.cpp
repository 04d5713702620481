// stockloc_generate: fills an empty database with the benchmark's data set.
//
//   stockloc_generate --connection "Driver=SQLite3;Database=/tmp/x.sqlite" --stock-rows 100000
//                     [--seed 1] [--shape uniform|skewed] [--orders N]
//
// --orders: the number of background orders of 10 reservations (one per 100 stock rows by
// default), numbered from 1; each the same whatever their number.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "bench/generator/connection.h"
#include "bench/generator/fill.h"

int main(int argc, char** argv) {
  using namespace stockloc;
  std::string connection;
  std::uint64_t stock_rows = 10000;
  std::uint64_t seed = 1;
  // 0 lets Dataset derive the count from the size: 10000 stock rows give 10000 / 100 = 100
  // background orders.
  std::uint64_t orders = 0;
  bench::Shape shape = bench::Shape::uniform;
  // Arguments are read in pairs of option and value; the bound i + 1 < argc keeps argv[i + 1]
  // inside the array.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--connection")
      connection = argv[i + 1];
    else if (option == "--stock-rows")
      stock_rows = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--orders")
      orders = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--shape")
      try {
        shape = bench::shape_from_name(argv[i + 1]);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
      }
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // strtoull returns 0 for text that does not start with a number, so "--stock-rows abc" ends here
  // as well as an explicit 0. Exit code 2 marks a bad command line, 1 a failure while connecting
  // or filling.
  if (connection.empty() || stock_rows == 0) {
    std::fprintf(stderr,
                 "usage: %s --connection STRING --stock-rows N [--seed S] [--shape uniform|skewed] "
                 "[--orders N]\n",
                 argv[0]);
    return 2;
  }
  try {
    // The clock starts before the connection is opened, so the reported time covers connecting,
    // creating the schema, the inserts and the statistics.
    auto start = std::chrono::steady_clock::now();
    bench::Connection c(connection);
    bench::Dataset data(seed, stock_rows, shape, orders);
    bench::fill_database(c.dbc(), c.engine(), data, [](std::string_view table, std::uint64_t rows) {
      // A string_view need not end in a null character, so its length is passed as the precision,
      // which printf takes as an int.
      std::fprintf(stderr, "  %-8.*s %10llu rows\n", static_cast<int>(table.size()), table.data(),
                   static_cast<unsigned long long>(rows));
    });
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s, %llu stock rows (%s), seed %llu: %.1f s\n",
                 std::string(db::engine_name(c.engine())).c_str(),
                 static_cast<unsigned long long>(stock_rows), bench::shape_name(shape),
                 static_cast<unsigned long long>(seed), seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stockloc_generate: %s\n", e.what());
    return 1;
  }
  return 0;
}
