// One call of any of the three entries, with its parameter fields held as plain strings at
// their widths, so that a test can walk over the parameters of every entry by name and
// kind, fill any of them with what it likes, and run the call.
#pragma once

#include "tests/fake_odbc/fake_root.h"

#include <sql.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "stockloc.h"

namespace stockloc::entry_calls {

enum class Entry { stkavail, lococcup, rsvcheck };

inline const char* entry_name(Entry e) {
  switch (e) {
    case Entry::stkavail:
      return "STKAVAIL";
    case Entry::lococcup:
      return "LOCOCCUP";
    case Entry::rsvcheck:
      return "RSVCHECK";
  }
  return "?";
}

// What the entry does with a field.
enum class Kind {
  text,    // read as text (codes, patterns, flags, the context texts)
  digits,  // read as digits (in, or in/out)
  output,  // written only
};

struct Param {
  const char* name;
  std::size_t width;
  Kind kind;
};

// The parameter lists, the six context parameters' four fields included (the two handles
// are passed apart).
inline const std::vector<Param>& params(Entry e) {
  static const std::vector<Param> context{{"return_code", STOCKLOC_RETURN_CODE_LEN, Kind::output},
                                          {"company", STOCKLOC_COMPANY_LEN, Kind::text},
                                          {"unit", STOCKLOC_UNIT_LEN, Kind::text},
                                          {"db_kind", STOCKLOC_DB_KIND_LEN, Kind::text}};
  auto with_context = [](std::vector<Param> own) {
    own.insert(own.end(), context.begin(), context.end());
    return own;
  };
  static const std::vector<Param> stkavail = with_context({
      {"function_code", STOCKLOC_FUNCTION_CODE_LEN, Kind::text},
      {"group_code", STOCKLOC_GROUP_LEN, Kind::text},
      {"item_code", STOCKLOC_ITEM_LEN, Kind::text},
      {"location", STOCKLOC_LOCATION_LEN, Kind::text},
      {"lot", STOCKLOC_LOT_LEN, Kind::text},
      {"entry_date", STOCKLOC_ENTRY_DATE_LEN, Kind::output},
      {"quantity", STOCKLOC_MEASURE_LEN, Kind::output},
      {"location_class", STOCKLOC_LOCATION_CLASS_LEN, Kind::text},
      {"access_flag", STOCKLOC_FLAG_LEN, Kind::text},
      {"employee_registration", STOCKLOC_EMPLOYEE_LEN, Kind::text},
  });
  static const std::vector<Param> lococcup = with_context({
      {"function_code", STOCKLOC_FUNCTION_CODE_LEN, Kind::text},
      {"item_code", STOCKLOC_ITEM_LEN, Kind::text},
      {"location", STOCKLOC_LOCATION_LEN, Kind::text},
      {"lot", STOCKLOC_LOT_LEN, Kind::text},
      {"quantity", STOCKLOC_MEASURE_LEN, Kind::digits},
      {"unique_flag", STOCKLOC_FLAG_LEN, Kind::text},
      {"mixed_items_flag", STOCKLOC_FLAG_LEN, Kind::text},
      {"items", STOCKLOC_COUNT_LEN, Kind::digits},
      {"mixed_lots_flag", STOCKLOC_FLAG_LEN, Kind::text},
      {"lots", STOCKLOC_COUNT_LEN, Kind::digits},
      {"weight", STOCKLOC_MEASURE_LEN, Kind::digits},
      {"volume", STOCKLOC_MEASURE_LEN, Kind::digits},
      {"area", STOCKLOC_MEASURE_LEN, Kind::digits},
  });
  static const std::vector<Param> rsvcheck = with_context({
      {"order_number", STOCKLOC_ORDER_NUMBER_LEN, Kind::digits},
      {"location_filter", STOCKLOC_LOCATION_LEN, Kind::text},
      {"access_flag", STOCKLOC_FLAG_LEN, Kind::text},
      {"location_submit_flag", STOCKLOC_FLAG_LEN, Kind::text},
      {"user_context", STOCKLOC_USER_CONTEXT_LEN, Kind::text},
      {"employee_registration", STOCKLOC_EMPLOYEE_LEN, Kind::text},
  });
  switch (e) {
    case Entry::stkavail:
      return stkavail;
    case Entry::lococcup:
      return lococcup;
    case Entry::rsvcheck:
      return rsvcheck;
  }
  throw std::logic_error("entry");
}

struct Entries {
  stockloc_stkavail_fn stkavail = nullptr;
  stockloc_lococcup_fn lococcup = nullptr;
  stockloc_rsvcheck_fn rsvcheck = nullptr;
};

// The three entries of the fake suite root (the test runs from it).
inline const Entries& fake_root_entries() {
  static const Entries e{
      fake::root_entry<stockloc_stkavail_fn>("PGMS/STK/STKAVAIL.so", "STKAVAIL"),
      fake::root_entry<stockloc_lococcup_fn>("PGMS/STK/LOCOCCUP.so", "LOCOCCUP"),
      fake::root_entry<stockloc_rsvcheck_fn>("PGMS/STK/RSVCHECK.so", "RSVCHECK")};
  return e;
}

class EntryCall {
 public:
  // Every field blank; set them with set().
  explicit EntryCall(Entry e) : entry_(e) {
    for (const Param& p : params(e)) fields_.emplace_back(p.width, ' ');
  }

  Entry entry() const { return entry_; }

  std::size_t index(std::string_view name) const {
    const std::vector<Param>& ps = params(entry_);
    for (std::size_t i = 0; i < ps.size(); ++i)
      if (name == ps[i].name) return i;
    throw std::invalid_argument("no parameter " + std::string(name));
  }

  // The value left-aligned and padded with spaces, cut to the field's width.
  EntryCall& set(std::string_view name, std::string_view value) {
    return set_at(index(name), value);
  }
  EntryCall& set_at(std::size_t i, std::string_view value) {
    std::string& f = fields_.at(i);
    f.assign(f.size(), ' ');
    f.replace(0, std::min(value.size(), f.size()), value.substr(0, f.size()));
    return *this;
  }
  // The value exactly as given, which must be as wide as the field.
  EntryCall& set_raw(std::size_t i, std::string_view value) {
    if (value.size() != fields_.at(i).size()) throw std::invalid_argument("width");
    fields_[i].assign(value);
    return *this;
  }

  const std::string& field(std::string_view name) const { return fields_.at(index(name)); }
  const std::string& field_at(std::size_t i) const { return fields_.at(i); }
  std::string code() const { return field("return_code"); }
  std::size_t size() const { return fields_.size(); }

  int run(const Entries& entries, SQLHENV* env, SQLHDBC* conn) {
    auto f = [this](std::size_t i) { return fields_[i].data(); };
    switch (entry_) {
      case Entry::stkavail:
        return entries.stkavail(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10),
                                f(11), f(12), f(13), env, conn);
      case Entry::lococcup:
        return entries.lococcup(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10),
                                f(11), f(12), f(13), f(14), f(15), f(16), env, conn);
      case Entry::rsvcheck:
        return entries.rsvcheck(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), env,
                                conn);
    }
    return -1;
  }

 private:
  Entry entry_;
  std::vector<std::string> fields_;
};

// Calls whose every function reads the database on the answers of whole_flow_rows(): the
// filters and flags set so that each step that can run does.
inline EntryCall stkavail_call(std::string_view function) {
  EntryCall c(Entry::stkavail);
  c.set("function_code", function)
      .set("group_code", "FAM-1")
      .set("item_code", "PECA-A")
      .set("location", "L-%")
      .set("lot", "LOT-_")
      .set("entry_date", "77777777")
      .set("quantity", "88888888888")
      .set("location_class", "0")
      .set("access_flag", "S")
      .set("employee_registration", "MAT-A");
  c.set("return_code", "?????").set("company", "01").set("unit", "NORTE");
  return c;
}

inline EntryCall lococcup_call(std::string_view function, std::string_view item = "ITEM-A",
                               std::string_view location = "L-01", std::string_view lot = "LOT-1") {
  EntryCall c(Entry::lococcup);
  c.set("function_code", function)
      .set("item_code", item)
      .set("location", location)
      .set("lot", lot)
      .set("quantity", "00000001000")
      .set("unique_flag", "N")
      .set("mixed_items_flag", "S")
      .set("items", "00099")
      .set("mixed_lots_flag", "S")
      .set("lots", "00099")
      .set("weight", "00001000000")
      .set("volume", "00001000000")
      .set("area", "00001000000");
  c.set("return_code", "?????").set("company", "01").set("unit", "NORTE");
  return c;
}

inline EntryCall rsvcheck_call() {
  EntryCall c(Entry::rsvcheck);
  c.set("order_number", "0000000001")
      .set("location_filter", "L-%")
      .set("access_flag", "S")
      .set("location_submit_flag", "S")
      .set("user_context", "CTX-1")
      .set("employee_registration", "MAT-A");
  c.set("return_code", "?????").set("company", "01").set("unit", "NORTE");
  return c;
}

}  // namespace stockloc::entry_calls
