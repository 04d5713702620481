/*
 * Loads the three entries from their shared libraries and builds the list of benchmark calls
 * around them. Each case has its own block of call fields, shared by its three closures: `prepare`
 * writes the keys of the n-th call into it, `call` passes it to the entry, and `answer` reads the
 * return code left there, so they must run in that order. Fields set at construction carry over
 * from call to call unless the setup or the entry writes them.
 */
#include "bench/harness/cases.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>

#include "common/entry_params.h"
#include "common/fields.h"

namespace stockloc::bench {

namespace {

// RTLD_NOW resolves the library's functions here, so a missing one fails the load and not a timed
// call; RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded later. The library
// stays open, since the returned address is valid only while it is loaded.
void* load_entry(const std::string& suite_root, const char* name) {
  std::string path = suite_root + "/PGMS/STK/" + name + ".so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  void* entry = dlsym(library, name);
  if (!entry) throw std::runtime_error(path + " has no entry " + name);
  return entry;
}

// The fields of one call of each entry, from its list; the context fields are the
// dataset's company and unit.
struct StkavailCall {
  STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_OWNED_FIELD)
  STOCKLOC_CONTEXT_PARAMS(STOCKLOC_OWNED_FIELD)
  StkavailCall() {
    location_class.set("6");
    access_flag.set("N");
    company.set(Dataset::kCompany);
    unit.set(Dataset::kUnit);
  }
  void run(stockloc_stkavail_fn entry, SQLHENV* env, SQLHDBC* dbc) {
    entry(STOCKLOC_STKAVAIL_PARAMS(STOCKLOC_FIELD_ARGUMENT)
              STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) env,
          dbc);
  }
};

struct LococcupCall {
  STOCKLOC_LOCOCCUP_PARAMS(STOCKLOC_OWNED_FIELD)
  STOCKLOC_CONTEXT_PARAMS(STOCKLOC_OWNED_FIELD)
  LococcupCall() {
    quantity.set(Decimal::whole(1));
    unique_flag.set("N");
    mixed_items_flag.set("S");
    // The same 9999 that the generator writes as the item and lot counts of a location.
    items.set(Decimal::whole(9999));
    mixed_lots_flag.set("S");
    lots.set(Decimal::whole(9999));
    company.set(Dataset::kCompany);
    unit.set(Dataset::kUnit);
  }
  void run(stockloc_lococcup_fn entry, SQLHENV* env, SQLHDBC* dbc) {
    entry(STOCKLOC_LOCOCCUP_PARAMS(STOCKLOC_FIELD_ARGUMENT)
              STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) env,
          dbc);
  }
};

struct RsvcheckCall {
  STOCKLOC_RSVCHECK_PARAMS(STOCKLOC_OWNED_FIELD)
  STOCKLOC_CONTEXT_PARAMS(STOCKLOC_OWNED_FIELD)
  RsvcheckCall() {
    access_flag.set("N");
    location_submit_flag.set("S");
    user_context.set("BENCH");
    // Employee 1, whose generated rows name departments 1 and 6.
    employee_registration.set(Dataset::probe_employee());
    company.set(Dataset::kCompany);
    unit.set(Dataset::kUnit);
  }
  void run(stockloc_rsvcheck_fn entry, SQLHENV* env, SQLHDBC* dbc) {
    entry(STOCKLOC_RSVCHECK_PARAMS(STOCKLOC_FIELD_ARGUMENT)
              STOCKLOC_CONTEXT_PARAMS(STOCKLOC_FIELD_ARGUMENT) env,
          dbc);
  }
};

// Call 1024 takes the key of call 0 again. Must not be zero: the closures take n modulo the number
// of keys.
constexpr std::size_t kProbes = 1024;

}  // namespace

// The casts are unchecked, so each name must be paired with the function type of that same entry.
Entries::Entries(const std::string& suite_root)
    : stkavail(reinterpret_cast<stockloc_stkavail_fn>(load_entry(suite_root, "STKAVAIL"))),
      lococcup(reinterpret_cast<stockloc_lococcup_fn>(load_entry(suite_root, "LOCOCCUP"))),
      rsvcheck(reinterpret_cast<stockloc_rsvcheck_fn>(load_entry(suite_root, "RSVCHECK"))) {}

std::vector<Case> make_cases(const Dataset& data, SQLHENV* env, SQLHDBC* dbc,
                             const Entries& entries) {
  // Held by a shared pointer because the closures outlive this function. STKAVAIL and LOCOCCUP
  // cases use the same list, so call n starts from the same stock row in each of them.
  auto probes = std::make_shared<std::vector<StockKey>>(data.probe_keys(kProbes));
  std::vector<Case> cases;

  // STKAVAIL: `setup` fills the fields of the n-th call from its stock row.
  auto stkavail = [&](const char* function, const char* label,
                      std::function<void(StkavailCall&, const StockKey&)> setup) {
    // A block per case keeps values that one setup changes, such as the location class of "3
    // filtered", out of the other cases.
    auto call = std::make_shared<StkavailCall>();
    call->function_code.set(function);
    stockloc_stkavail_fn entry = entries.stkavail;
    cases.push_back({"STKAVAIL", label, 0, 0,
                     [=](std::size_t n) { setup(*call, (*probes)[n % probes->size()]); },
                     [=] { call->run(entry, env, dbc); },
                     [=] { return std::string(call->return_code.view()); }});
  };
  auto item_at = [](StkavailCall& s, const StockKey& k) {
    s.item_code.set(Dataset::item_code(k.item));
    s.location.set(Dataset::location_code(k.location));
  };
  stkavail("1", "1", item_at);
  stkavail("2", "2", [=](StkavailCall& s, const StockKey& k) {
    item_at(s, k);
    s.lot.set(Dataset::lot_code(k.lot));
  });
  stkavail("3", "3",
           [](StkavailCall& s, const StockKey& k) { s.item_code.set(Dataset::item_code(k.item)); });
  // The text before each % starts every lot code and the code of each location below 100000, such
  // as L0000042.
  stkavail("3", "3 filtered", [](StkavailCall& s, const StockKey& k) {
    s.item_code.set(Dataset::item_code(k.item));
    s.location.set("L00%");
    s.lot.set("LT%");
    s.location_class.set("0");
    s.access_flag.set("S");
    s.employee_registration.set(Dataset::probe_employee());
  });
  stkavail("4", "4", [](StkavailCall& s, const StockKey& k) {
    s.group_code.set(Dataset::family_code(Dataset::family_of(k.item)));
  });
  // Captures the data set by reference, so it must outlive this case. The commodity depends on the
  // item count: with 500 items there are 50 codes, and item 57 gets (57 * 7 + 3) % 50 = 2.
  stkavail("5", "5", [&data](StkavailCall& s, const StockKey& k) {
    s.group_code.set(Dataset::commodity_code(data.commodity_of(k.item)));
  });
  stkavail("6", "6", item_at);

  for (const char* function :
       {"1", "2", "3", "5", "6", "A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
    auto call = std::make_shared<LococcupCall>();
    call->function_code.set(function);
    stockloc_lococcup_fn entry = entries.lococcup;
    // The string_view makes this a comparison of text; two plain pointers would compare addresses.
    bool capacity = std::string_view(function) == "B";
    cases.push_back({"LOCOCCUP", function, 0, 0,
                     [=](std::size_t n) {
                       const StockKey& k = (*probes)[n % probes->size()];
                       LococcupCall& l = *call;
                       l.item_code.set(Dataset::item_code(k.item));
                       l.location.set(Dataset::location_code(k.location));
                       l.lot.set(Dataset::lot_code(k.lot));
                       if (capacity) {
                         Decimal maximum = Decimal::whole(9000000);
                         l.weight.set(maximum);
                         l.volume.set(maximum);
                         l.area.set(maximum);
                       }
                     },
                     [=] { call->run(entry, env, dbc); },
                     [=] { return std::string(call->return_code.view()); }});
  }

  const std::vector<BenchOrder> orders = data.bench_orders();
  for (unsigned size : Dataset::kOrderSizes) {
    auto numbers = std::make_shared<std::vector<Decimal>>();
    unsigned locations = 0;
    for (const BenchOrder& o : orders) {
      if (o.rows != size) continue;
      // Ten digits need more than 32 bits: the first order of 100 rows is 9000001000. Orders of
      // one size have the same location count, min(size, 200), so the last one seen serves for
      // all.
      numbers->push_back(Decimal::whole(std::stoll(o.number)));
      locations = o.locations;
    }
    auto call = std::make_shared<RsvcheckCall>();
    stockloc_rsvcheck_fn entry = entries.rsvcheck;
    // n cycles through 8 orders for sizes 1 and 10, 4 for 100 and 2 for 1000. The list is never
    // empty, as bench_orders() makes orders for every size in kOrderSizes.
    cases.push_back(
        {"RSVCHECK", std::to_string(size), size, locations,
         [=](std::size_t n) { call->order_number.set((*numbers)[n % numbers->size()]); },
         [=] { call->run(entry, env, dbc); },
         [=] { return std::string(call->return_code.view()); }});
  }
  return cases;
}

}  // namespace stockloc::bench
