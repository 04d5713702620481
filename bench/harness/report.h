// What a benchmark run writes: one CSV row per data set and kind of call, and a summary in
// Markdown (own share, scaling from the smallest to the largest data set, RSVCHECK per order
// size, and whether the targets hold).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/harness/measurement.h"

namespace stockloc::bench {

struct ResultRow {
  std::string engine;
  std::string shape;  // of the data set: "uniform" or "skewed", and " @variant" of settings
  std::uint64_t stock_rows;
  std::string entry;
  std::string function;
  unsigned order_rows;
  unsigned order_locations;
  Figures figures;
  std::string codes;  // the return codes the calls gave, "00000:2000"
};

// Targets of the own share, per engine ("sqlite" 2 %, "postgresql" 1 %), and of the scaling.
double own_share_target(const std::string& engine);
inline constexpr double kScalingTarget = 1.5;

// A number with `decimals` decimals ("12.50"), for the CSV files and tables.
std::string fixed(double v, int decimals);

void write_csv(std::ostream& out, const std::vector<ResultRow>& rows);
// Returns false when a target is missed (the summary says which, and by how much).
bool write_summary(std::ostream& out, const std::vector<ResultRow>& rows, TimingCost timing);

}  // namespace stockloc::bench
