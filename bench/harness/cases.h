// The calls that the benchmark times: each function of each entry, and RSVCHECK per order
// size, with fields as a host fills them and keys taken from the data set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sql.h>

#include "bench/generator/dataset.h"
#include "stockloc.h"

namespace stockloc::bench {

// The entries of the suite root, loaded from PGMS/STK as a host loads them.
struct Entries {
  explicit Entries(const std::string& suite_root);
  stockloc_stkavail_fn stkavail;
  stockloc_lococcup_fn lococcup;
  stockloc_rsvcheck_fn rsvcheck;
};

// One kind of call. `prepare` fills the fields of the n-th call of the kind (n picks the
// keys), `call` makes it (the only part that is timed or counted), `answer` is the return
// code that the entry set.
struct Case {
  std::string entry;             // "STKAVAIL", "LOCOCCUP", "RSVCHECK"
  std::string function;          // function code (with a note on its inputs) or the order's rows
  unsigned order_rows = 0;       // RSVCHECK: rows of the order, else 0
  unsigned order_locations = 0;  // RSVCHECK: its distinct locations
  std::function<void(std::size_t n)> prepare;
  std::function<void()> call;
  std::function<std::string()> answer;

  std::string run(std::size_t n) const {
    prepare(n);
    call();
    return answer();
  }
};

// Every case on one data set and connection (its handles, as the entries take them); the
// cases are in the same order for every data set. The handles and entries must outlive the
// cases.
std::vector<Case> make_cases(const Dataset& data, SQLHENV* env, SQLHDBC* dbc,
                             const Entries& entries);

}  // namespace stockloc::bench
