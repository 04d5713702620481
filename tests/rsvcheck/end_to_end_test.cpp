// RSVCHECK end to end with the real STKAVAIL and LOCOCCUP, on every engine.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdio>
#include <string>

#include "tests/rsvcheck/order_check.h"
#include "tests/rsvcheck/order_fixture.h"
#include "tests/support/engine_test.h"

namespace stockloc::testing {
namespace {

using testsupport::EngineTest;

class ReservationCheck : public EngineTest {
 protected:
  std::string check(const std::string& order) {
    return OrderCheck(order).run(&RSVCHECK, database());
  }

  // Every order of the sample data set answers the code it is made for.
  void expect_sample_codes() {
    for (const db::SampleOrder& o : db::sample_orders()) {
      SCOPED_TRACE(o.order_number + " " + o.description);
      EXPECT_EQ(OrderCheck(o).run(&RSVCHECK, database()), o.expected_code);
    }
  }
};

TEST_P(ReservationCheck, EverySampleOrderGivesItsCode) {
  database().load_sample();
  expect_sample_codes();
}

// The connection contract (stockloc.h): a row limit on the host's connection is not
// supported, and the entries do not let it cut their reads (psqlODBC hands the connection's
// SQL_ATTR_MAX_ROWS to every statement: orders 2, 6 and 8 answered "00000"); a query
// timeout, which a host may set, changes no answer.
TEST_P(ReservationCheck, AHostsRowLimitOrQueryTimeoutChangesNoAnswer) {
  database().load_sample();
  SQLHDBC dbc = database().dbc();
  // SQLite's driver keeps no connection-wide row limit and says so (SQL_SUCCESS_WITH_INFO).
  const SQLRETURN limited =
      SQLSetConnectAttr(dbc, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(1), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(limited));
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLSetConnectAttr(dbc, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0)));
  expect_sample_codes();
}

TEST_P(ReservationCheck, ReservedEqualToAvailablePasses) {
  OrderFixture f(database());
  f.item("A", "", "", "");
  f.available("A", "30.000");
  f.location("R1");
  f.reserve("0000000001", "A", "L1", "R1", "20.000");
  f.reserve("0000000001", "A", "L2", "R1", "10.000");  // summed per item: 30.000
  f.reserve("0000000002", "A", "L1", "R1", "30.001");
  EXPECT_EQ(check("0000000001"), "00000");
  EXPECT_EQ(check("0000000002"), "00490");
}

// Location table and new-lot table grow with the order: every location is validated and
// checked, however many the order reaches.
TEST_P(ReservationCheck, EveryLocationOfALargeOrderIsValidatedAndChecked) {
  OrderFixture f(database());
  f.item("A", "0.001", "1.000", "0.001");
  f.available("A", "100000.000");
  char code[16];
  for (int i = 1; i <= 60; ++i) {
    std::snprintf(code, sizeof code, "R%03d", i);
    f.location(code);
    f.reserve("0000000001", "A", "L1", code, "1.000");
    f.reserve("0000000002", "A", "L1", code, "1.000");
  }
  f.location("R999", LocationRules{.status = "D"});
  f.reserve("0000000001", "A", "L1", "R999", "1.000");
  f.location("R998", LocationRules{.max_weight = "10.000"});
  f.reserve("0000000002", "A", "L1", "R998", "11.000");
  EXPECT_EQ(check("0000000001"), "01097");
  EXPECT_EQ(check("0000000002"), "01494");
}

struct CapacityCase {
  const char* name;
  const char* max_weight;
  const char* max_volume;
  const char* max_area;
  const char* stored;    // quantity of the stored item (unit measures 1, 1, 1)
  const char* reserved;  // quantity reserved (unit measures as below)
  const char* unit_volume;
  const char* code;
};

TEST_P(ReservationCheck, CapacityComparesOrderPlusStoredWithEachMaximum) {
  const CapacityCase cases[] = {
      {"weight equal passes", "100.000", "0", "0", "40.000", "60.000", "1", "00000"},
      {"weight one thousandth above", "100.000", "0", "0", "40.001", "60.000", "1", "01494"},
      {"volume limited, weight not", "0", "10.000", "0", "5.000", "6.000", "1", "01495"},
      {"area above", "1000.000", "1000.000", "5.000", "2.000", "4.000", "1", "01496"},
      {"weight before area", "5.000", "0", "5.000", "2.000", "4.000", "1", "01494"},
      {"no maximum at all", "0", "0", "0", "99999.000", "99999.000", "1", "00000"},
      {"order adds nothing measurable", "1.000", "1.000", "1.000", "5.000", "5.000", "", "00000"},
  };
  int n = 0;
  OrderFixture f(database());
  for (const CapacityCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string suffix = std::to_string(++n);
    std::string stored_item = "S" + suffix, new_item = "N" + suffix, at = "L" + suffix;
    f.item(stored_item, "1", "1", "1");
    bool measurable = *c.unit_volume != '\0';
    f.item(new_item, measurable ? "1" : "", measurable ? "1" : "", measurable ? "1" : "");
    f.available(new_item, "1000000.000");
    f.location(at,
               LocationRules{
                   .max_weight = c.max_weight, .max_volume = c.max_volume, .max_area = c.max_area});
    f.stock(stored_item, at, "LS", c.stored);
    std::string order = "00000000" + std::string(suffix.size() < 2 ? "0" : "") + suffix;
    f.reserve(order, new_item, "LN", at, c.reserved);
    EXPECT_EQ(check(order), c.code);
  }
}

TEST_P(ReservationCheck, ItemLimitsCountOnlyNewItems) {
  OrderFixture f(database());
  for (const char* item : {"A", "B", "C"}) {
    f.item(item, "", "", "");
    f.available(item, "100.000");
  }
  f.location("R1", LocationRules{.max_items = "2"});
  f.stock("A", "R1", "L1", "1.000");
  f.reserve("0000000001", "A", "L2", "R1", "1.000");  // a new lot of a stored item
  f.reserve("0000000001", "B", "L1", "R1", "1.000");  // the second item: fits
  f.reserve("0000000002", "B", "L1", "R1", "1.000");
  f.reserve("0000000002", "C", "L1", "R1", "1.000");  // two new items: three in all
  EXPECT_EQ(check("0000000001"), "00000");
  EXPECT_EQ(check("0000000002"), "01498");
}

TEST_P(ReservationCheck, SingleUseLocationTakesOneNewLotOfOneItem) {
  OrderFixture f(database());
  for (const char* item : {"A", "B"}) {
    f.item(item, "", "", "");
    f.available(item, "100.000");
  }
  LocationRules single{.unique = "S", .mixed_items = "N", .mixed_lots = "N"};
  f.location("U1", single);
  f.location("U2", single);
  f.stock("A", "U2", "L1", "1.000");
  f.reserve("0000000001", "A", "L1", "U1", "1.000");  // one new lot: fits the empty U1
  f.reserve("0000000002", "A", "L1", "U1", "1.000");
  f.reserve("0000000002", "A", "L2", "U1", "1.000");  // two new lots: 01501
  f.reserve("0000000003", "A", "L2", "U2", "1.000");  // a new lot of the item it holds
  f.reserve("0000000004", "B", "L1", "U2", "1.000");  // a new item where A is stored
  EXPECT_EQ(check("0000000001"), "00000");
  EXPECT_EQ(check("0000000002"), "01501");
  EXPECT_EQ(check("0000000003"), "00000");
  EXPECT_EQ(check("0000000004"), "00339");
}

TEST_P(ReservationCheck, LotLimitsAreCheckedItemByItem) {
  OrderFixture f(database());
  for (const char* item : {"A", "B"}) {
    f.item(item, "", "", "");
    f.available(item, "100.000");
  }
  f.location("R1", LocationRules{.max_lots = "2"});
  f.stock("A", "R1", "L1", "1.000");
  f.reserve("0000000001", "A", "L2", "R1", "1.000");  // A: two lots in all
  f.reserve("0000000001", "B", "L1", "R1", "1.000");
  f.reserve("0000000001", "B", "L2", "R1", "1.000");  // B: two lots
  f.reserve("0000000002", "A", "L2", "R1", "1.000");
  f.reserve("0000000002", "A", "L3", "R1", "1.000");  // A: three lots
  EXPECT_EQ(check("0000000001"), "00000");
  EXPECT_EQ(check("0000000002"), "01500");
}

TEST_P(ReservationCheck, OnlyTheCallersCompanyAndUnitCount) {
  OrderFixture f(database());
  f.item("A", "", "", "");
  f.available("A", "10.000");
  f.location("R1", LocationRules{.status = "D"});
  database().insert("VNDAOERE", {{"01", "SUL", "0000000001", "A", "L1", "R1", "50.000"},
                                 {"02", "NORTE", "0000000001", "A", "L1", "R1", "50.000"}});
  EXPECT_EQ(check("0000000001"), "00000");  // no reservation of 01/NORTE
  f.reserve("0000000001", "A", "L1", "R1", "10.000");
  EXPECT_EQ(check("0000000001"), "01097");
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(ReservationCheck);

}  // namespace
}  // namespace stockloc::testing
