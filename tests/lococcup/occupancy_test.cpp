// LOCOCCUP on real databases: each function on small location fixtures, one body per
// engine of the run.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "stockloc.h"
#include "tests/lococcup/occupancy_call.h"
#include "tests/support/engine_test.h"

namespace stockloc::testing_lococcup {
namespace {

using namespace std::literals;

using db::Rows;

// One stock row of company "01", unit "NORTE".
struct Stock {
  std::string item;
  std::string location;
  std::string lot;
  std::string quantity;
};

// One row of the item register: unit volume, weight and area (empty = NULL).
struct Item {
  std::string code;
  // Volume comes before weight here, while the call and CapacityCase put weight first; swapped
  // values would still compile.
  std::string volume;
  std::string weight;
  std::string area;
};

// A default-built Value stands for NULL, so a blank measure is stored as NULL and not as an empty
// string.
db::Value nullable(const std::string& v) { return v.empty() ? db::Value{} : db::Value{v}; }

// Tests put rows in the engine's database with stock and register_items, then build a call bound
// to that same database.
class Occupancy : public testsupport::EngineTest {
 protected:
  // Values are positional and must follow the column order of ADMAESTQ. Repeated calls add rows,
  // and an empty list skips the insert, so a fixture may hold no stock at all.
  void stock(const std::vector<Stock>& rows, const std::string& company = "01") {
    Rows out;
    for (const Stock& s : rows)
      out.push_back({company, "NORTE", s.item, s.location, s.lot, s.quantity, "20240101"});
    if (!out.empty()) database().insert("ADMAESTQ", out);
  }
  // Every row goes in with NULL in its fifth column, which these tests do not use.
  void register_items(const std::vector<Item>& items) {
    Rows out;
    for (const Item& i : items)
      out.push_back({i.code, nullable(i.volume), nullable(i.weight), nullable(i.area), {}});
    if (!out.empty()) database().insert("ENGAITCD", out);
  }

  // Gives a call with the default keys and the handles of this test's database, so the entry sees
  // the rows inserted through it. Tests overwrite single fields afterwards.
  OccupancyCall call(const char* function) {
    OccupancyCall c;
    c.function_code.set(function);
    c.env = database().env();
    c.dbc = database().dbc();
    return c;
  }
};

// ---------------------------------------------------------------------------------------
// Counts: "3" distinct items, "5" stock rows of the item, "6" most rows of any one item.

TEST_P(Occupancy, CountsDistinctItemsAtTheLocationOnly) {
  // L-01 holds three rows of company 01 but two distinct items. Counting rows, or ignoring the
  // location, would give 3 instead of 2.
  stock({{"ITEM-A", "L-01", "LOT-1", "1.000"},
         {"ITEM-A", "L-01", "LOT-2", "1.000"},
         {"ITEM-B", "L-01", "LOT-1", "1.000"},
         {"ITEM-C", "L-02", "LOT-1", "1.000"}});
  // Without the company in the condition, ITEM-D would make the count 3.
  stock({{"ITEM-D", "L-01", "LOT-1", "1.000"}}, "02");  // another company
  OccupancyCall c = call("3");
  // A stale 77 goes in so that the 2 coming out proves the field was written, neither left alone
  // nor added to.
  c.items.set(number("77"));
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "00000"sv);
  EXPECT_EQ(c.items.view(), "00002"sv);

  OccupancyCall empty = call("3");
  empty.location.set("L-09");
  // An empty location must write a zero over the 77 and still return success.
  empty.items.set(number("77"));
  empty.run(LOCOCCUP);
  EXPECT_EQ(empty.code(), "00000"sv);
  EXPECT_EQ(empty.items.view(), "00000"sv);
}

TEST_P(Occupancy, CountsStockRowsOfTheItemNotLotCodes) {
  // Two rows match both item and location, and they share a lot code. Counting distinct lots would
  // give 1; dropping the item or the location from the condition would give 3.
  stock({{"ITEM-A", "L-01", "LOT-1", "1.000"},
         {"ITEM-A", "L-01", "LOT-1", "2.000"},
         {"ITEM-B", "L-01", "LOT-1", "1.000"},
         {"ITEM-A", "L-02", "LOT-1", "1.000"}});
  OccupancyCall c = call("5");
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "00000"sv);
  EXPECT_EQ(c.lots.view(), "00002"sv);
}

TEST_P(Occupancy, LargestRowCountPerItemWhateverTheOrderOfTheGroups) {
  // The item with more rows sorts first at one location and last at the other.
  std::vector<Stock> rows;
  // L-01 gets 5 rows of ITEM-A and 3 of ITEM-B, L-02 the reverse. Taking the last group would give
  // 3 at L-01, taking the first would give 3 at L-02, and counting all rows would give 8.
  for (int i = 0; i < 5; ++i)
    rows.push_back({"ITEM-A", "L-01", "LOT-" + std::to_string(i), "1.000"});
  for (int i = 0; i < 3; ++i)
    rows.push_back({"ITEM-B", "L-01", "LOT-" + std::to_string(i), "1.000"});
  for (int i = 0; i < 3; ++i)
    rows.push_back({"ITEM-A", "L-02", "LOT-" + std::to_string(i), "1.000"});
  for (int i = 0; i < 5; ++i)
    rows.push_back({"ITEM-B", "L-02", "LOT-" + std::to_string(i), "1.000"});
  stock(rows);
  for (const char* location : {"L-01", "L-02"}) {
    // The item code stays ITEM-A, yet the 5 expected at L-02 belongs to ITEM-B: function "6" looks
    // at all items of the location, unlike "5".
    OccupancyCall c = call("6");
    c.location.set(location);
    c.run(LOCOCCUP);
    EXPECT_EQ(c.code(), "00000"sv) << location;
    EXPECT_EQ(c.lots.view(), "00005"sv) << location;
  }
  OccupancyCall empty = call("6");
  empty.location.set("L-09");
  // With no groups to compare, the result must be zero and not the 12 passed in.
  empty.lots.set(number("12"));
  empty.run(LOCOCCUP);
  EXPECT_EQ(empty.lots.view(), "00000"sv);
}

// ---------------------------------------------------------------------------------------
// "1": the load stored at the location.

TEST_P(Occupancy, ReportsTheStoredLoadOfItemsInTheRegisterOnly) {
  // Each entry reads code, volume, weight, area: ITEM-B has volume 1, no weight and area 3. Its
  // missing weight must not spoil the weight total of ITEM-A or its own volume and area.
  register_items(
      {{"ITEM-A", "0.50000", "2.25000", "0.10000"}, {"ITEM-B", "1.00000", "", "3.00000"}});
  stock({{"ITEM-A", "L-01", "LOT-1", "4.000"},
         {"ITEM-A", "L-01", "LOT-2", "2.000"},
         {"ITEM-B", "L-01", "LOT-1", "1.500"},
         {"ITEM-X", "L-01", "LOT-1", "9.000"},
         {"ITEM-A", "L-02", "LOT-1", "100.000"}});
  OccupancyCall c = call("1");
  // The input must be replaced: added to the load it would give 18.500. The last three of the
  // eleven digits are decimals, so 13.5 reads 00000013500.
  c.weight.set(number("5"));
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "00000"sv);
  // ITEM-X has no register row; ITEM-B has no unit weight.
  EXPECT_EQ(c.weight.view(), "00000013500"sv);  // 6 x 2.25
  EXPECT_EQ(c.volume.view(), "00000004500"sv);  // 6 x 0.5 + 1.5 x 1
  EXPECT_EQ(c.area.view(), "00000005100"sv);    // 6 x 0.1 + 1.5 x 3
}

TEST_P(Occupancy, ReportsZerosForALocationWithoutStock) {
  // Nothing is stocked or registered. The three inputs differ, so a field left unwritten shows
  // which one it is.
  OccupancyCall c = call("1");
  c.weight.set(number("1"));
  c.volume.set(number("2"));
  c.area.set(number("3"));
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "00000"sv);
  EXPECT_EQ(c.weight.view(), "00000000000"sv);
  EXPECT_EQ(c.volume.view(), "00000000000"sv);
  EXPECT_EQ(c.area.view(), "00000000000"sv);
}

TEST_P(Occupancy, TotalsLongerThanThirteenCharactersStillCount) {
  // 12345.678 x 1.00001 = 12345.80145678 (14 characters or more as the engines write it).
  register_items({{"ITEM-A", "1.00001", "1.00001", "1.00001"}});
  // A total that is too long for a short read buffer must not come back as zero or cut at the
  // wrong place.
  stock({{"ITEM-A", "L-01", "LOT-1", "12345.678"}});
  OccupancyCall c = call("1");
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "00000"sv);
  // Only three decimals are kept. Cutting and rounding both give 12345.801 here, so this test does
  // not tell them apart.
  EXPECT_EQ(c.weight.view(), "00012345801"sv);
  EXPECT_EQ(c.volume.view(), "00012345801"sv);
  EXPECT_EQ(c.area.view(), "00012345801"sv);
}

// ---------------------------------------------------------------------------------------
// The checks, as cases over small fixtures.

struct CheckCase {
  std::string name;
  std::vector<Stock> rows;  // at L-01 unless said otherwise
  const char* function;
  // "S" marks a single-use location: "C", "A" and "I" then want it empty and give 00339 if it
  // holds stock, even the item's own. For "D" and "E" it switches the lots checks off.
  const char* unique_flag;
  // "N" allows one item only and "S" applies the maximum below. Other values, lower case included,
  // check nothing: three other items pass under a maximum of 1 with "n".
  const char* mixed_items_flag;
  // Works like the items flag, but on the rows of the called item alone; rows of other items do
  // not count.
  const char* mixed_lots_flag;
  // Zero means no limit. For "C" the item being placed counts too: under a maximum of 3, two
  // others give 2 + 1 = 3 and pass, three give 4 and fail.
  const char* items;     // maximum items
  // Compared with stock rows, not distinct lots. For "D" under a maximum of 2, one other row gives
  // 1 + 1 = 2 and passes, two give 3 and fail.
  const char* lots;      // maximum lots
  // The number of items or lots to add, cut to a whole number: 0.999 adds nothing, so 2 stored
  // under a maximum of 2 still pass, while 1.000 makes 3 and fails.
  const char* quantity;  // "E", "I"
  // 00339 is stock at a location that must be empty, 01497 another item, 01498 too many items,
  // 01499 another lot and 01500 too many lots.
  std::string_view expected;
};

// One row per item and never ITEM-A, so n is both the row count and the number of distinct items
// other than the called one.
std::vector<Stock> other_items(int n) {
  std::vector<Stock> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({"OTHER-" + std::to_string(i), "L-01", "LOT-1", "1.000"});
  return rows;
}

// Lots start at LOT-2, so none equals the call's default LOT-1; own_item covers the matching lot.
std::vector<Stock> item_rows(int n, const std::string& item = "ITEM-A") {
  std::vector<Stock> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({item, "L-01", "LOT-" + std::to_string(i + 2), "1.000"});
  return rows;
}

// Exactly the item and lot that a default call names.
std::vector<Stock> own_item() { return {{"ITEM-A", "L-01", "LOT-1", "1.000"}}; }
// Stock that exists but not at the called location. Unlike an empty list, it also shows that the
// location is part of the condition.
std::vector<Stock> elsewhere() { return {{"OTHER-0", "L-02", "LOT-1", "1.000"}}; }

// In the five-digit cases 1 stored + 99999 to add = 100000, above the maximum of 99999. A sum held
// in five digits would wrap to 00000 and pass, so the comparison needs a wider number. Names start
// with the function code and appear in failure messages.
std::vector<CheckCase> check_cases() {
  return {
      // Items checks ("C"): single use, one item only, at most `items` items.
      {"C_single_use_empty", elsewhere(), "C", "S", "N", "N", "00000", "00000", "0", "00000"},
      {"C_single_use_holding_stock", own_item(), "C", "S", "N", "N", "00000", "00000", "0",
       "00339"},
      {"C_one_item_only_holding_another", other_items(1), "C", "N", "N", "S", "00000", "00000", "0",
       "01497"},
      {"C_one_item_only_holding_itself", own_item(), "C", "N", "N", "S", "00000", "00000", "0",
       "00000"},
      {"C_max_three_two_others", other_items(2), "C", "N", "S", "S", "00003", "00000", "0",
       "00000"},
      {"C_max_three_three_others", other_items(3), "C", "N", "S", "S", "00003", "00000", "0",
       "01498"},
      {"C_no_maximum", other_items(3), "C", "N", "S", "S", "00000", "00000", "0", "00000"},
      {"C_lower_case_flags_check_nothing", other_items(3), "C", "s", "n", "n", "00001", "00001",
       "0", "00000"},
      // Lots checks ("D").
      {"D_one_lot_only_another_lot", item_rows(1), "D", "N", "S", "N", "00000", "00000", "0",
       "01499"},
      {"D_one_lot_only_same_lot", own_item(), "D", "N", "S", "N", "00000", "00000", "0", "00000"},
      {"D_one_lot_only_other_item_other_lot", item_rows(1, "ITEM-B"), "D", "N", "S", "N", "00000",
       "00000", "0", "00000"},
      {"D_max_two_one_other_row", item_rows(1), "D", "N", "S", "S", "00000", "00002", "0", "00000"},
      {"D_max_two_two_other_rows", item_rows(2), "D", "N", "S", "S", "00000", "00002", "0",
       "01500"},
      {"D_single_use_checks_nothing", item_rows(3), "D", "S", "S", "N", "00000", "00001", "0",
       "00000"},
      // Both ("A"): items first.
      {"A_single_use_empty", {}, "A", "S", "N", "N", "00001", "00001", "0", "00000"},
      {"A_items_then_lots", item_rows(1), "A", "N", "N", "N", "00000", "00000", "0", "01499"},
      {"A_items_fail_first",
       [] {
         // The location now holds ITEM-A in LOT-2 and also OTHER-0, so the one-lot rule and the
         // one-item rule are both broken. Expecting 01497 and not 01499 fixes the order of the
         // checks.
         auto r = item_rows(1);
         r.push_back(other_items(1)[0]);
         return r;
       }(),
       "A", "N", "N", "N", "00000", "00000", "0", "01497"},
      // Items to add ("I").
      {"I_one_item_only_one_on_empty", elsewhere(), "I", "N", "N", "S", "00000", "00000", "1.000",
       "00000"},
      {"I_one_item_only_one_on_itself", own_item(), "I", "N", "N", "S", "00000", "00000", "1.000",
       "01498"},
      {"I_one_item_only_two_on_empty", {}, "I", "N", "N", "S", "00000", "00000", "2.000", "01498"},
      {"I_one_item_only_0999_on_itself", own_item(), "I", "N", "N", "S", "00000", "00000", "0.999",
       "00000"},
      {"I_max_two_one_stored_add_one", other_items(1), "I", "N", "S", "S", "00002", "00000",
       "1.000", "00000"},
      {"I_max_two_two_stored_add_one", other_items(2), "I", "N", "S", "S", "00002", "00000",
       "1.000", "01498"},
      {"I_max_two_two_stored_add_0999", other_items(2), "I", "N", "S", "S", "00002", "00000",
       "0.999", "00000"},
      {"I_max_two_three_stored_add_0999", other_items(3), "I", "N", "S", "S", "00002", "00000",
       "0.999", "01498"},
      {"I_single_use_holding_stock", own_item(), "I", "S", "S", "S", "00002", "00000", "1.000",
       "00339"},
      {"I_sum_beyond_five_digits", other_items(1), "I", "N", "S", "S", "99999", "00000",
       "99999.000", "01498"},
      // Lots to add ("E").
      {"E_max_four_three_rows_add_one", item_rows(3), "E", "N", "S", "S", "00000", "00004", "1.000",
       "00000"},
      {"E_max_four_three_rows_add_two", item_rows(3), "E", "N", "S", "S", "00000", "00004", "2.000",
       "01500"},
      {"E_one_lot_only_one_on_empty", item_rows(2, "ITEM-B"), "E", "N", "S", "N", "00000", "00000",
       "1.000", "00000"},
      {"E_one_lot_only_one_on_a_row", item_rows(1), "E", "N", "S", "N", "00000", "00000", "1.000",
       "01500"},
      {"E_one_lot_only_two_on_empty", {}, "E", "N", "S", "N", "00000", "00000", "2.000", "01500"},
      {"E_single_use_not_checked", item_rows(1), "E", "S", "S", "N", "00000", "00001", "5.000",
       "00000"},
      {"E_sum_beyond_five_digits", item_rows(1), "E", "N", "S", "S", "00000", "99999", "99999.000",
       "01500"},
      // The presence checks, whatever the flags.
      {"F_empty", elsewhere(), "F", "x", "x", "x", "00000", "00000", "0", "00000"},
      {"F_holding_its_own_item", own_item(), "F", "x", "x", "x", "00000", "00000", "0", "00339"},
      {"G_holding_its_own_item", own_item(), "G", "S", "S", "S", "00000", "00000", "0", "00000"},
      {"G_holding_another_item", other_items(1), "G", "S", "S", "S", "00000", "00000", "0",
       "01497"},
      {"H_same_lot", own_item(), "H", "S", "S", "S", "00000", "00000", "0", "00000"},
      {"H_another_lot", item_rows(1), "H", "S", "S", "S", "00000", "00000", "0", "01499"},
  };
}

// A suite of its own on the same helpers; it does not run the tests declared for Occupancy.
class OccupancyChecks : public Occupancy {
 protected:
  // Shared by the runs on all engines, so tests must leave it unchanged.
  static std::vector<CheckCase> cases;
};
std::vector<CheckCase> OccupancyChecks::cases = check_cases();

TEST_P(OccupancyChecks, EachCaseGivesItsCode) {
  // One database per engine for all cases: each case uses a location of its own.
  std::vector<Stock> rows;
  // All stock goes in before the first call. The index ties a case to its location, so both loops
  // must walk the same list in the same order.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Taken by copy because the location is rewritten and the shared case must keep its own.
    for (Stock s : cases[i].rows) {
      // Rows at L-01 of case 7 move to C7, where the call looks, and rows anywhere else move to
      // D7, which no call reads.
      s.location = (s.location == "L-01" ? "C" : "D") + std::to_string(i);
      rows.push_back(s);
    }
  }
  stock(rows);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CheckCase& k = cases[i];
    OccupancyCall c = call(k.function);
    // Item and lot keep their defaults, ITEM-A and LOT-1, on which the row builders rely.
    c.location.set("C" + std::to_string(i));
    c.unique_flag.set(k.unique_flag);
    c.mixed_items_flag.set(k.mixed_items_flag);
    c.mixed_lots_flag.set(k.mixed_lots_flag);
    c.items.set(number(k.items));
    c.lots.set(number(k.lots));
    c.quantity.set(number(k.quantity));
    // Taken after the last input is set and before run, since the entry writes straight into the
    // fields of c.
    const OccupancyCall before = c;
    c.run(LOCOCCUP);
    EXPECT_EQ(c.code(), k.expected) << k.name;
    // A check writes nothing but the return code.
    EXPECT_EQ(c.items.view(), before.items.view()) << k.name;
    EXPECT_EQ(c.lots.view(), before.lots.view()) << k.name;
  }
}

// ---------------------------------------------------------------------------------------
// Capacity ("B"): quantity x unit measure + stored load against each non-zero maximum.

struct CapacityCase {
  std::string name;
  // The sign is ignored: -2 weighs 2.5 on top of the stored 5, so 7.499 is exceeded. Subtracting
  // would give 2.5 and pass.
  const char* quantity;
  const char* weight;  // maxima
  const char* volume;
  const char* area;
  // 01494 reports weight, 01495 volume and 01496 area. They are tested in that order and the first
  // one exceeded is returned.
  std::string_view expected;
};

// Reaching a maximum passes and exceeding it by 0.001 fails. Measures are cut to three decimals
// before they are added: uncut, the area would be 0.4938 + 0.2469 = 0.7407 and fail at 0.739. In
// the large case 99999999.999 x 1.25 + 5 is about 125000005, which has nine whole digits; losing
// the first would leave 25000005 and pass.
TEST_P(OccupancyChecks, CapacityAgainstEachMaximumInTurn) {
  // ITEM-A: unit weight 1.25, volume 0.5, area 0.12345 (kept as 0.123). Stored at L-01:
  // 4 x ITEM-A = weight 5.000, volume 2.000, area 0.4938; ITEM-X has no register row.
  register_items({{"ITEM-A", "0.50000", "1.25000", "0.12345"}});
  stock({{"ITEM-A", "L-01", "LOT-1", "3.000"},
         {"ITEM-A", "L-01", "LOT-2", "1.000"},
         {"ITEM-X", "L-01", "LOT-1", "50.000"}});
  const std::vector<CapacityCase> capacity_cases = {
      // Placing 2: weight 7.5, volume 3, area 0.4938 + 0.246 = 0.7398.
      {"weight_exactly_at_maximum", "2.000", "7.500", "0", "0", "00000"},
      {"weight_one_thousandth_above", "2.000", "7.499", "0", "0", "01494"},
      {"volume_exactly_at_maximum", "2.000", "0", "3.000", "0", "00000"},
      {"volume_one_thousandth_above", "2.000", "0", "2.999", "0", "01495"},
      // Stored area 0.4938 is kept as 0.493 and the unit area as 0.123: 0.493 + 0.246.
      {"area_exactly_at_maximum_of_cut_measures", "2.000", "0", "0", "0.739", "00000"},
      {"area_one_thousandth_above", "2.000", "0", "0", "0.738", "01496"},
      {"weight_and_area_exceeded_reports_weight", "2.000", "7.499", "9", "0.001", "01494"},
      {"volume_and_area_exceeded_reports_volume", "2.000", "100", "2.999", "0.001", "01495"},
      {"negative_quantity_checked_as_positive", "-2.000", "7.499", "0", "0", "01494"},
      {"negative_quantity_at_maximum", "-2.000", "7.500", "3.000", "0.739", "00000"},
      {"zero_maxima_mean_no_limit", "99999.000", "0", "0", "0", "00000"},
      {"large_product_compared_exactly", "99999999.999", "99999999.999", "0", "0", "01494"},
  };
  for (const CapacityCase& k : capacity_cases) {
    OccupancyCall c = call("B");
    c.quantity.set(number(k.quantity));
    // The fields that function "1" fills with the load carry the maxima here, so "B" must leave
    // them as they were.
    c.weight.set(number(k.weight));
    c.volume.set(number(k.volume));
    c.area.set(number(k.area));
    const OccupancyCall before = c;
    c.run(LOCOCCUP);
    EXPECT_EQ(c.code(), k.expected) << k.name;
    EXPECT_EQ(c.weight.view(), before.weight.view()) << k.name;
    EXPECT_EQ(c.volume.view(), before.volume.view()) << k.name;
    EXPECT_EQ(c.area.view(), before.area.view()) << k.name;
  }
}

TEST_P(OccupancyChecks, CapacityOfAnItemWithoutMeasuresChecksNothing) {
  register_items({{"ITEM-Z", "0", "0", "0"}});
  // The stored load is 1000 in each measure, far above the maxima of 0.001. The call still
  // succeeds, because an item that adds nothing is not held to a limit already exceeded.
  stock({{"ITEM-A", "L-01", "LOT-1", "1000.000"}});
  register_items({{"ITEM-A", "1", "1", "1"}});
  // One item is registered with zero measures and the other has no register row; both must behave
  // alike.
  for (const char* item : {"ITEM-Z", "ITEM-NONE"}) {
    OccupancyCall c = call("B");
    c.item_code.set(item);
    c.quantity.set(number("10"));
    c.weight.set(number("0.001"));
    c.volume.set(number("0.001"));
    c.area.set(number("0.001"));
    c.run(LOCOCCUP);
    EXPECT_EQ(c.code(), "00000"sv) << item;
  }
}

TEST_P(OccupancyChecks, CapacityCountsLongStoredTotals) {
  // Stored weight 12345.80145678 (more than 13 characters): with a maximum just under it
  // the placement must fail, not pass on an unread total.
  register_items({{"ITEM-A", "1.00001", "1.00001", "1.00001"}});
  stock({{"ITEM-A", "L-01", "LOT-1", "12345.678"}});
  OccupancyCall c = call("B");
  // The unit weight is kept as 1.000, so this adds 0.001 to the stored 12345.801 and makes
  // 12345.802, just over the first maximum and equal to the second.
  c.quantity.set(number("0.001"));
  c.weight.set(number("12345.801"));
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "01494"sv);
  // The same call runs again with one field changed, so the entry must also replace the 01494 left
  // by the first run.
  c.weight.set(number("12345.802"));
  c.run(LOCOCCUP);
  EXPECT_EQ(c.code(), "00000"sv);
}

// A value with an apostrophe is one value, matched exactly.
TEST_P(Occupancy, CodesWithApostrophesAreMatchedAsValues) {
  // The apostrophes stand in both item and location, so each has to reach the engine intact for
  // the row to be found.
  stock({{"IT'EM", "L'1", "LOT-1", "1.000"}});
  OccupancyCall c = call("5");
  c.item_code.set("IT'EM");
  c.location.set("L'1");
  c.run(LOCOCCUP);
  EXPECT_EQ(c.lots.view(), "00001"sv);
  OccupancyCall g = call("G");
  // Nothing is stored at L-01, so "G" must succeed. The OR inside the item code is plain data and
  // must not widen the match to the row at L'1.
  g.item_code.set("X' OR '1'='1");
  g.location.set("L-01");
  g.run(LOCOCCUP);
  EXPECT_EQ(g.code(), "00000"sv);
}

// Each suite needs its own line: googletest has no parameters for a TEST_P suite that is not
// instantiated and runs none of its tests.
STOCKLOC_INSTANTIATE_FOR_ENGINES(Occupancy);
STOCKLOC_INSTANTIATE_FOR_ENGINES(OccupancyChecks);

}  // namespace
}  // namespace stockloc::testing_lococcup
