/*
 * Builds the list of benchmark calls into three entry points loaded from shared libraries. Each
 * case owns one block of fixed-width argument fields, shared by three closures: the first fills it
 * for call n, the second passes its field pointers to the entry, the third reads the return code
 * back. The first must therefore run before the second, and the third after it. Keys come from
 * Dataset without reading the database, so the database has to be filled from the same seed, size,
 * shape and order count.
 */
#include "bench/harness/cases.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>

#include "common/fields.h"

namespace stockloc::bench {

namespace {

// `name` is both the file name and the symbol looked up in it. RTLD_NOW resolves the library's
// undefined functions here, so a missing one fails at load and no lazy binding falls into a
// measured call. The library is not closed, which keeps the returned pointer valid for the rest of
// the process.
void* load_entry(const std::string& suite_root, const char* name) {
  std::string path = suite_root + "/PGMS/STK/" + name + ".so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  void* entry = dlsym(library, name);
  if (!entry) throw std::runtime_error(path + " has no entry " + name);
  return entry;
}

// The context fields of every call.
struct Context {
  Text<STOCKLOC_RETURN_CODE_LEN> return_code;
  // The same company and unit that Dataset writes into its rows; with other values the calls would
  // ask about rows that were never generated.
  Text<STOCKLOC_COMPANY_LEN> company{Dataset::kCompany};
  Text<STOCKLOC_UNIT_LEN> unit{Dataset::kUnit};
  Text<STOCKLOC_DB_KIND_LEN> db_kind;
};

// The block lives across calls, so a field that a setup does not name keeps its default or the
// value of the previous call.
struct StkavailCall {
  Text<STOCKLOC_FUNCTION_CODE_LEN> function_code;
  Text<STOCKLOC_GROUP_LEN> group_code;
  Text<STOCKLOC_ITEM_LEN> item_code;
  Text<STOCKLOC_LOCATION_LEN> location;
  Text<STOCKLOC_LOT_LEN> lot;
  Digits<STOCKLOC_ENTRY_DATE_LEN> entry_date;
  Measure quantity;
  Text<STOCKLOC_LOCATION_CLASS_LEN> location_class{"6"};
  Text<STOCKLOC_FLAG_LEN> access_flag{"N"};
  Text<STOCKLOC_EMPLOYEE_LEN> employee_registration;
  Context c;
};

struct LococcupCall {
  Text<STOCKLOC_FUNCTION_CODE_LEN> function_code;
  Text<STOCKLOC_ITEM_LEN> item_code;
  Text<STOCKLOC_LOCATION_LEN> location;
  Text<STOCKLOC_LOT_LEN> lot;
  SignedDigits<STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS> quantity{Decimal::whole(1)};
  Text<STOCKLOC_FLAG_LEN> unique_flag{"N"};
  Text<STOCKLOC_FLAG_LEN> mixed_items_flag{"S"};
  // Matches the item and lot maximum, 9999, that Dataset gives every location.
  Count items{Decimal::whole(9999)};
  Text<STOCKLOC_FLAG_LEN> mixed_lots_flag{"S"};
  Count lots{Decimal::whole(9999)};
  Measure weight, volume, area;
  Context c;
};

struct RsvcheckCall {
  Digits<STOCKLOC_ORDER_NUMBER_LEN> order_number;
  Text<STOCKLOC_LOCATION_LEN> location_filter;
  Text<STOCKLOC_FLAG_LEN> access_flag{"N"};
  Text<STOCKLOC_FLAG_LEN> location_submit_flag{"S"};
  Text<STOCKLOC_USER_CONTEXT_LEN> user_context{"BENCH"};
  Text<STOCKLOC_EMPLOYEE_LEN> employee_registration{Dataset::probe_employee()};
  Context c;
};

// Calls walk the probes in order and wrap round: call 1024 uses probe 0 again.
constexpr std::size_t kProbes = 1024;

}  // namespace

Entries::Entries(const std::string& suite_root)
    : stkavail(reinterpret_cast<stockloc_stkavail_fn>(load_entry(suite_root, "STKAVAIL"))),
      lococcup(reinterpret_cast<stockloc_lococcup_fn>(load_entry(suite_root, "LOCOCCUP"))),
      rsvcheck(reinterpret_cast<stockloc_rsvcheck_fn>(load_entry(suite_root, "RSVCHECK"))) {}

// The cases keep the `env` and `dbc` pointers and, for STKAVAIL function 5, a reference to `data`,
// so all three must outlive the returned vector. `entries` is needed only during this call, since
// the function pointers are copied out of it.
std::vector<Case> make_cases(const Dataset& data, SQLHENV* env, SQLHDBC* dbc,
                             const Entries& entries) {
  auto probes = std::make_shared<std::vector<StockKey>>(data.probe_keys(kProbes));
  std::vector<Case> cases;

  // STKAVAIL: `setup` fills the fields of the n-th call from its stock row.
  auto stkavail = [&](const char* function, const char* label,
                      std::function<void(StkavailCall&, const StockKey&)> setup) {
    // Held by shared_ptr so that the three closures, and any copies of them, work on the same
    // block; capturing the struct itself by value would give each closure its own.
    auto call = std::make_shared<StkavailCall>();
    call->function_code.set(function);
    stockloc_stkavail_fn entry = entries.stkavail;
    // The two zeros stand where the RSVCHECK cases give their reservation rows and distinct
    // locations.
    cases.push_back({"STKAVAIL", label, 0, 0,
                     [=](std::size_t n) { setup(*call, (*probes)[n % probes->size()]); },
                     [=] {
                       StkavailCall& s = *call;
                       entry(s.function_code.data(), s.group_code.data(), s.item_code.data(),
                             s.location.data(), s.lot.data(), s.entry_date.data(),
                             s.quantity.data(), s.location_class.data(), s.access_flag.data(),
                             s.employee_registration.data(), s.c.return_code.data(),
                             s.c.company.data(), s.c.unit.data(), s.c.db_kind.data(), env, dbc);
                     },
                     [=] { return std::string(call->c.return_code.view()); }});
  };
  auto item_at = [](StkavailCall& s, const StockKey& k) {
    s.item_code.set(Dataset::item_code(k.item));
    s.location.set(Dataset::location_code(k.location));
  };
  stkavail("1", "1", item_at);
  // `item_at` is captured by value because this closure runs after make_cases has returned.
  stkavail("2", "2", [=](StkavailCall& s, const StockKey& k) {
    item_at(s, k);
    s.lot.set(Dataset::lot_code(k.lot));
  });
  stkavail("3", "3",
           [](StkavailCall& s, const StockKey& k) { s.item_code.set(Dataset::item_code(k.item)); });
  stkavail("3", "3 filtered", [](StkavailCall& s, const StockKey& k) {
    s.item_code.set(Dataset::item_code(k.item));
    // As LIKE patterns these match widely: location codes are "L" and at least seven digits, so
    // "L00%" covers locations 0 to 99999, and "LT%" covers every generated lot. At 10000 stock
    // rows there are only 400 locations, and all of them match.
    s.location.set("L00%");
    s.lot.set("LT%");
    s.location_class.set("0");
    s.access_flag.set("S");
    // Employee 1 belongs to departments 1 and 6, by employee % 20 and (employee + 5) % 20.
    s.employee_registration.set(Dataset::probe_employee());
  });
  stkavail("4", "4", [](StkavailCall& s, const StockKey& k) {
    s.group_code.set(Dataset::family_code(Dataset::family_of(k.item)));
  });
  stkavail("5", "5", [&data](StkavailCall& s, const StockKey& k) {
    // Commodity codes depend on the number of items, unlike families, hence the reference to
    // `data`. With 500 items there are 50 codes, and item 10 gets (10 * 7 + 3) % 50 = 23, while
    // its family is 1.
    s.group_code.set(Dataset::commodity_code(data.commodity_of(k.item)));
  });
  stkavail("6", "6", item_at);

  for (const char* function :
       {"1", "2", "3", "5", "6", "A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
    auto call = std::make_shared<LococcupCall>();
    call->function_code.set(function);
    stockloc_lococcup_fn entry = entries.lococcup;
    // Compared as a string_view because == on two const char* would compare addresses.
    bool capacity = std::string_view(function) == "B";
    cases.push_back({"LOCOCCUP", function, 0, 0,
                     [=](std::size_t n) {
                       // Item, location and lot come from one stock row, so the combination exists
                       // in the table.
                       const StockKey& k = (*probes)[n % probes->size()];
                       LococcupCall& l = *call;
                       l.item_code.set(Dataset::item_code(k.item));
                       l.location.set(Dataset::location_code(k.location));
                       l.lot.set(Dataset::lot_code(k.lot));
                       if (capacity) {
                         // The same maximum that Dataset writes as the weight, volume and area
                         // limits of every location.
                         Decimal maximum = Decimal::whole(9000000);
                         l.weight.set(maximum);
                         l.volume.set(maximum);
                         l.area.set(maximum);
                       }
                     },
                     [=] {
                       LococcupCall& l = *call;
                       entry(l.function_code.data(), l.item_code.data(), l.location.data(),
                             l.lot.data(), l.quantity.data(), l.unique_flag.data(),
                             l.mixed_items_flag.data(), l.items.data(), l.mixed_lots_flag.data(),
                             l.lots.data(), l.weight.data(), l.volume.data(), l.area.data(),
                             l.c.return_code.data(), l.c.company.data(), l.c.unit.data(),
                             l.c.db_kind.data(), env, dbc);
                     },
                     [=] { return std::string(call->c.return_code.view()); }});
  }

  const std::vector<BenchOrder> orders = data.bench_orders();
  for (unsigned size : Dataset::kOrderSizes) {
    auto numbers = std::make_shared<std::vector<Decimal>>();
    unsigned locations = 0;
    for (const BenchOrder& o : orders) {
      // bench_orders goes through the same kOrderSizes with at least two orders for each, so
      // `numbers` is not empty and the modulo below has a divisor. Size 1000 gives the two numbers
      // 9000010000 and 9000010001.
      if (o.rows != size) continue;
      numbers->push_back(Decimal::whole(std::stoll(o.number)));
      // Orders of one size share this value, min(size, 200), so keeping the last one is enough:
      // 1000 rows lie at 200 locations.
      locations = o.locations;
    }
    auto call = std::make_shared<RsvcheckCall>();
    stockloc_rsvcheck_fn entry = entries.rsvcheck;
    cases.push_back(
        {"RSVCHECK", std::to_string(size), size, locations,
         [=](std::size_t n) { call->order_number.set((*numbers)[n % numbers->size()]); },
         [=] {
           RsvcheckCall& r = *call;
           entry(r.order_number.data(), r.location_filter.data(), r.access_flag.data(),
                 r.location_submit_flag.data(), r.user_context.data(),
                 r.employee_registration.data(), r.c.return_code.data(), r.c.company.data(),
                 r.c.unit.data(), r.c.db_kind.data(), env, dbc);
         },
         [=] { return std::string(call->c.return_code.view()); }});
  }
  return cases;
}

}  // namespace stockloc::bench
