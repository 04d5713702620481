// Functions "3", "4" and "5" on every engine: the filters as a table of cases, each with
// the total it must count (see stock_fixture.h for where each amount lies).
#include <string>
#include <vector>

#include "tests/stkavail/stock_fixture.h"

namespace stockloc::stkavail_test {
namespace {

// Runs whole calls against the fixture's stock and compares the total written back, on each
// engine. The main test turns every row of its table into a new call and checks the return code,
// the quantity and the entry date, which a total must leave alone. The other two tests cover what
// the table does not: a sum too large for the field, for which the test adds stock of its own, and
// a change of unit or company, made on one call that is run twice.
struct TotalCase {
  std::string function_code;
  std::string group_code;  // functions "4" and "5"
  std::string location;
  std::string lot;
  std::string location_class;
  std::string access_flag;
  std::string employee;
  // Eleven digits without a point, the last three being decimals: "00000630125" is 630.125.
  std::string quantity;  // digits 11.3
  std::string why;
};

// All rows fail on the same few source lines, so this text is what tells which row went wrong.
std::ostream& operator<<(std::ostream& os, const TotalCase& c) {
  return os << c.why << " (function " << c.function_code << " group \"" << c.group_code
            << "\" location \"" << c.location << "\" lot \"" << c.lot << "\" class \""
            << c.location_class << "\" access \"" << c.access_flag << "\" employee \"" << c.employee
            << "\")";
}

class Totals : public StockTest {};

TEST_P(Totals, CountsWhatTheFiltersLetThrough) {
  // The full total is 10.125 + 20 + 320 + 40 + 80 + 160 = 630.125. Z01's 5 is missing because the
  // join needs a registered location, and A01's 0 and -5 because only quantities above zero count.
  // The other rows follow by subtraction: without the blocked B02 it is 550.125, without B01 of
  // kind E 590.125. For MAT-A only A01, AXB and B01 remain, 370.125.
  const std::vector<TotalCase> cases{
      {"3", "", "", "", "6", "N", "", "00000630125", "every registered location, above zero"},
      {"3", "", "%", "%", "6", "N", "", "00000630125", "'%' filters nothing"},
      // location patterns
      {"3", "", "A%", "", "6", "N", "", "00000350125", "A01, A02, AXB"},
      {"3", "", "A_B", "", "6", "N", "", "00000320000", "the padded '_' pattern: AXB"},
      {"3", "", "A01", "", "6", "N", "", "00000010125", "one location, compared with '='"},
      {"3", "", "A%1", "", "6", "N", "", "00000000000", "the padding follows the 1"},
      {"3", "", "A01", "LOT2", "6", "N", "", "00000000000", "quantity 0 never counts"},
      {"3", "", "A01", "LOT3", "6", "N", "", "00000000000", "a negative quantity never counts"},
      {"3", "", "Z01", "", "6", "N", "", "00000000000", "a location not in the register"},
      // lot patterns
      {"3", "", "", "LOT1", "6", "N", "", "00000430125", "A01, A02, AXB, B02"},
      {"3", "", "", "LOT%", "6", "N", "", "00000630125", "every lot"},
      {"3", "", "", "L_T1", "6", "N", "", "00000430125", "the padded '_' lot pattern"},
      {"3", "", "A%", "LOT1", "0", "N", "", "00000350125", "both patterns, not blocked"},
      // kinds of location
      {"3", "", "", "", "0", "N", "", "00000550125", "not blocked"},
      {"3", "", "", "", "1", "N", "", "00000330125", "not blocked, kind S"},
      {"3", "", "", "", "2", "N", "", "00000510125", "not blocked, not kind E"},
      {"3", "", "", "", "3", "N", "", "00000530125", "not blocked, not kind P"},
      {"3", "", "", "", "4", "N", "", "00000040000", "not blocked, kind E"},
      {"3", "", "L01", "", "5", "N", "", "00000430125", "not kind E, not L01, blocked too"},
      {"3", "", "", "", "5", "N", "", "00000590125", "not kind E, not the blank location"},
      {"3", "", "A%", "", "5", "N", "", "00000590125", "class 5 takes the location literally"},
      {"3", "", "", "", "7", "N", "", "00000610125", "not MRP-blocked"},
      {"3", "", "", "", "9", "N", "", "00000630125", "an unknown class filters nothing"},
      {"3", "", "", "", " ", "N", "", "00000630125", "a blank class filters nothing"},
      // employee access
      {"3", "", "", "", "6", "S", "MAT-A", "00000370125", "A01, AXB, B01"},
      {"3", "", "", "", "6", "n", "MAT-A", "00000370125", "only 'N' lifts the restriction"},
      {"3", "", "", "", "6", " ", "MAT-A", "00000370125", "a blank flag restricts too"},
      {"3", "", "", "", "6", "S", "MAT-B", "00000160000", "L01"},
      {"3", "", "", "", "6", "S", "MAT-C", "00000000000", "an employee of no department"},
      {"3", "", "", "", "6", "S", "", "00000000000", "a blank employee"},
      {"3", "", "A%", "%", "0", "S", "MAT-A", "00000330125", "every filter: A01, AXB"},
      // families and commodity codes
      {"4", "FAM-A", "", "", "6", "N", "", "00001630125", "PECA-A and PECA-B"},
      {"4", "FAM-A", "L01", "", "5", "N", "", "00001430125", "family, class 5 outside L01"},
      {"4", "FAM-A", "", "", "6", "S", "MAT-C", "00001630125", "no access filter here"},
      {"4", "FAM-Z", "", "", "6", "N", "", "00000000000", "a family without items"},
      {"5", "NCM-1", "", "", "6", "N", "", "00002630125", "PECA-A and PECA-C"},
      {"5", "NCM-1", "A02", "", "6", "N", "", "00002020000", "commodity at A02"},
      {"5", "NCM-2", "", "", "0", "N", "", "00001000000", "PECA-B"},
      {"5", "NCM-9", "", "", "6", "N", "", "00000000000", "a commodity without items"},
  };
  for (const TotalCase& c : cases) {
    // A new call for each row puts the untouched marks back, so a result left by the row before
    // cannot pass for this one's.
    StkavailCall call;
    call.function_code.set(c.function_code);
    // The item stays "PECA-A" in all rows. Functions "4" and "5" go by the group instead, which is
    // how FAM-A also counts the 1000 of PECA-B.
    call.group_code.set(c.group_code);
    call.location.set(c.location);
    call.lot.set(c.lot);
    call.location_class.set(c.location_class);
    call.access_flag.set(c.access_flag);
    call.employee_registration.set(c.employee);
    run(call);
    // A total that finds nothing is still a success with quantity zero; it has no "not found" code
    // such as the "00340" of the single-record functions.
    EXPECT_EQ(call.code(), "00000") << c;
    EXPECT_EQ(call.quantity_digits(), c.quantity) << c;
    EXPECT_EQ(call.date_digits(), kUntouchedDate) << c;
  }
}

// A total beyond what quantity holds stays the largest value, never a small one.
TEST_P(Totals, ATotalTooLargeSaturates) {
  // Each quantity fits the field, whose limit is 99999999.999, but the sum of 120000000.5 needs a
  // twelfth digit. Dropping the leading one would show a believable 20000000.500. Both locations
  // are registered, so both records count.
  database().insert("ADMAESTQ",
                    {{"01", "NORTE", "PECA-S", "A01", "LOT1", "60000000", "20230101"},
                     {"01", "NORTE", "PECA-S", "AXB", "LOT1", "60000000.5", "20230101"}});
  StkavailCall call;
  call.item_code.set("PECA-S");
  run(call);
  EXPECT_EQ(call.code(), "00000");
  EXPECT_EQ(call.quantity_digits(), "99999999999");
}

TEST_P(Totals, OtherUnitsAndCompaniesDoNotCount) {
  StkavailCall call;
  call.unit.set("SUL");
  // Only the 5000 of 01/SUL may be counted, though 02/NORTE holds the same amount of the same
  // item.
  run(call);
  EXPECT_EQ(call.quantity_digits(), "00005000000");

  call.unit.set("NORTE");
  call.company.set("03");
  run(call);
  EXPECT_EQ(call.code(), "00000");
  // The call still held 5000 from the run before, so this also shows that an empty total is
  // written as zero and not left out.
  EXPECT_EQ(call.quantity_digits(), "00000000000");
}

// GoogleTest runs a TEST_P body only for the parameters its suite is instantiated with, so without
// this line none of the tests above would run.
STOCKLOC_INSTANTIATE_FOR_ENGINES(Totals);

}  // namespace
}  // namespace stockloc::stkavail_test
