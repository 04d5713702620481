// Small databases for reservation checks: items, locations with their rules, stock and the
// reservations of orders, written in a few words each.
#pragma once

#include <string>

#include "tests/support/test_database.h"

namespace stockloc::testing {

struct LocationRules {
  std::string kind = "S";    // ALOCA_GENERICO
  std::string unique = "N";  // ALOCA_UNICO
  std::string mixed_items = "S";
  std::string max_items = "0";
  std::string mixed_lots = "S";
  std::string max_lots = "0";
  std::string max_weight = "0";
  std::string max_volume = "0";
  std::string max_area = "0";
  std::string status = "A";
};

class OrderFixture {
 public:
  explicit OrderFixture(testsupport::TestDatabase& db) : db_(db) {}

  // An item with its unit volume, weight and area (NULL when empty).
  void item(const std::string& code, const std::string& volume, const std::string& weight,
            const std::string& area) {
    db_.insert("ENGAITCD", {{code, opt(volume), opt(weight), opt(area), std::nullopt}});
  }
  void location(const std::string& code, const LocationRules& r = {}) {
    db_.insert("GRLALOCA",
               {{"01", "NORTE", code, r.kind, r.unique, r.mixed_items, r.max_items, r.mixed_lots,
                 r.max_lots, r.max_weight, r.max_volume, r.max_area, r.status, "N", "N"}});
  }
  void stock(const std::string& item, const std::string& location, const std::string& lot,
             const std::string& quantity) {
    db_.insert("ADMAESTQ", {{"01", "NORTE", item, location, lot, quantity, "20240101"}});
  }
  void reserve(const std::string& order, const std::string& item, const std::string& lot,
               const std::string& location, const std::string& quantity) {
    db_.insert("VNDAOERE", {{"01", "NORTE", order, item, lot, location, quantity}});
  }
  // A location of kind "E" that holds `quantity` of `item`, so the item is available.
  void available(const std::string& item, const std::string& quantity) {
    if (!exp_) {
      location("EXP-01", LocationRules{.kind = "E"});
      exp_ = true;
    }
    stock(item, "EXP-01", "LX", quantity);
  }

 private:
  static db::Value opt(const std::string& v) { return v.empty() ? db::Value{} : db::Value{v}; }
  testsupport::TestDatabase& db_;
  bool exp_ = false;
};

}  // namespace stockloc::testing
