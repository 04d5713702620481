// One call of any of the three entries, with its parameter fields held as plain strings at
// their widths, so that a test can walk over the parameters of every entry by name and
// kind, fill any of them with what it likes, and run the call.
#pragma once

#include "tests/faults/fake_odbc/fake_root.h"

#include <sql.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/entry_params.h"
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

// The parameter lists of stockloc.h, the six context parameters' four fields included (the
// two handles are passed apart).
inline const std::vector<Param>& params(Entry e) {
  const auto listed = [](const auto& list) {
    std::vector<Param> ps;
    for (const ParamSpec& p : list)
      ps.push_back({p.name.data(), p.width,
                    !p.read()     ? Kind::output
                    : p.numeric() ? Kind::digits
                                  : Kind::text});
    return ps;
  };
  static const std::vector<Param> stkavail = listed(kStkavailParams);
  static const std::vector<Param> lococcup = listed(kLococcupParams);
  static const std::vector<Param> rsvcheck = listed(kRsvcheckParams);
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
    switch (entry_) {
      case Entry::stkavail:
        return run_with<kStkavailParams.size()>(entries.stkavail, env, conn);
      case Entry::lococcup:
        return run_with<kLococcupParams.size()>(entries.lococcup, env, conn);
      case Entry::rsvcheck:
        return run_with<kRsvcheckParams.size()>(entries.rsvcheck, env, conn);
    }
    return -1;
  }

 private:
  // Calls `entry` with the N fields in order, then the two handles.
  template <std::size_t N, class Fn>
  int run_with(Fn function, SQLHENV* env, SQLHDBC* conn) {
    if (fields_.size() != N) throw std::logic_error("fields of another entry");
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return function(fields_[I].data()..., env, conn);
    }
    (std::make_index_sequence<N>{});
  }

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
