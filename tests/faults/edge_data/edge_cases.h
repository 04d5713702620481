// Data at the edges of what the schemas accept, written once for every engine, and the calls
// whose answers it decides, each with the answer an exact engine gives:
//
//   saturation  totals above what an 11.3 field holds (3 x 90,000,000 reserved against
//               180,000,000 available; an order weighing 200,000,000): a saturated figure is
//               at least what it shows, so a check can fail on it, never pass;
//   exact sums  1,000 and 100,000 rows of three-decimal quantities, products with five-decimal
//               unit measures that truncate, negative rows: on SQLite, which keeps DECIMAL as
//               binary floating point, the same figures as on the exact engines;
//   patterns    a backslash, a "!" and ASCII case in every pattern field (STKAVAIL's location
//               and lot, RSVCHECK's location filter): the same rows on every engine.
//
// The data goes on top of the sample data set (company "01", unit "NORTE"), with codes of its
// own.
#pragma once

#include <sql.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_database.h"

namespace stockloc::edge_data {

struct EdgeCase {
  std::string group;  // "saturation", "exact sums", "patterns"
  std::string name;
  std::string expected;                                 // the return code, then the output
  std::function<std::string(SQLHENV, SQLHDBC)> answer;  // in the same form
};

// The sample data set and the edge data.
void load_edge_data(testsupport::TestDatabase& database);

std::vector<EdgeCase> edge_cases();

}  // namespace stockloc::edge_data
