// A long run on one connection: the sample calls over and over, every answer as the first
// time, and the process's memory flat once warmed up. STOCKLOC_SOAK_CALLS sets the number
// of calls (scripts/soak.sh makes 100,000).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/concurrency/sample_calls.h"
#include "tests/support/engine_test.h"

namespace stockloc::concurrency_test {
namespace {

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Soak : public testsupport::EngineTest {};

TEST_P(Soak, ManyCallsKeepTheirAnswersAndTheMemoryFlat) {
  const char* text = std::getenv("STOCKLOC_SOAK_CALLS");
  const long total = text && std::atol(text) > 0 ? std::atol(text) : 5000;
  database().load_sample();
  const std::vector<SampleCall> calls = sample_calls(database());
  const std::vector<std::string> first = answers(calls, database().env(), database().dbc());

  // Warmed up: every call made a few times (caches of the driver and the allocator filled).
  const long warm_up = std::max<long>(total / 10, 3 * static_cast<long>(calls.size()));
  long made = 0;
  long differing = 0;
  long warm_kib = 0;
  long peak_kib = 0;
  while (made < total) {
    const std::size_t i = static_cast<std::size_t>(made) % calls.size();
    if (calls[i].run(database().env(), database().dbc()) != first[i]) ++differing;
    ++made;
    if (made == warm_up) warm_kib = resident_kib();
    if (made > warm_up && made % 1000 == 0) peak_kib = std::max(peak_kib, resident_kib());
  }
  const long end_kib = resident_kib();
  peak_kib = std::max(peak_kib, end_kib);
  EXPECT_EQ(differing, 0);
  // Generous: allocator noise is a few hundred KiB; a leak of one statement's buffers per
  // call would be tens of MiB over 100,000 calls.
  EXPECT_LE(end_kib - warm_kib, 4096)
      << "resident KiB after warm-up " << warm_kib << ", at the end " << end_kib;
  std::cout << "[ figures  ] " << testsupport::test_engine_name(GetParam()) << ": " << made
            << " calls; resident memory after " << warm_up << " calls " << warm_kib
            << " KiB, highest after " << peak_kib << " KiB, at the end " << end_kib << " KiB ("
            << (end_kib - warm_kib) << " KiB more)\n";
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(Soak);

}  // namespace
}  // namespace stockloc::concurrency_test
