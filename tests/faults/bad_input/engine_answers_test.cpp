// Hostile values against a real database on every engine of the run: a value matches only
// a stored value equal to it (quotes, backslashes, non-ASCII bytes, case and width count;
// "%" and "_" are patterns only in the pattern fields of the stock totals), and a digits
// field with non-digits answers as the digits it is read as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/bad_input/hostile_values.h"
#include "tests/faults/fault_campaign/entry_call.h"
#include "tests/support/engine_test.h"

namespace stockloc::bad_input {
namespace {

using namespace std::string_literals;
using entry_calls::Entry;
using entry_calls::EntryCall;

// The escapes end where they should because neither the next backslash nor "O" is a hex digit. The
// value is four bytes for three letters, so a field padded by bytes gets one space fewer than a
// count of letters would give.
const std::string kUtf8Item = "A\xC3\x87O";  // "AÇO"
// Byte C7 opens a two-byte UTF-8 sequence, and "O" cannot continue it, so the value is malformed
// as UTF-8.
const std::string kLatin1Item = "A\xC7O";    // the same word in Latin-1
// Sixteen different letters. set() cuts a longer value to the field, so the case that expects
// "00000" for this item also shows that the field holds all 16, and the one with 15 letters shows
// that a prefix does not match.
const std::string kFullItem = "ABCDEFGHIJKLMNOP";

// Loads one small stock picture before each test and runs the entries on it. The expected answers
// in cases() are worked out from these rows, so a change to a quantity, a location or a link here
// changes several of them at once.
class BadInputOnEngine : public testsupport::EngineTest {
 protected:
  // The base part comes first because it provides the database. A skip there only leaves the base
  // function, so IsSkipped() must be asked here or the inserts would still run.
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    // Rows are positional: only the code and the fourth value, the kind, vary. Company "01" and
    // unit "NORTE" are those the prepared calls send, which is why a case that alters either finds
    // nothing.
    auto location = [](const std::string& code, const std::string& kind) {
      return db::Row{"01", "NORTE", code, kind, "N", "S", "0", "S",
                     "0",  "0",     "0",  "0",  "A", "N", "N"};
    };
    // "L-01" and "L'01" differ in one character, the one "_" would match. If "L_01" were taken as
    // a pattern in an equality check, both would answer to it.
    database().insert("GRLALOCA",
                      {location("L-01", "S"), location("L'01", "S"), location("EXP", "E")});
    // Only the commodity varies. The three ones keep the load equal to the quantity: 5 units at
    // "L'01" give the weight "00000005000".
    auto item = [](const std::string& code, const std::string& commodity) {
      return db::Row{code, "1", "1", "1", commodity};
    };
    // PECA-A alone has a commodity, so the function "5" total for "CC'1" is the stock of that one
    // item.
    database().insert("ENGAITCD", {item("PECA-A", "CC'1"), item("O'BRIEN", ""), item("A\\B", ""),
                                   item(kUtf8Item, ""), item(kFullItem, "")});
    // Quantities are stored here in whole units, while the entries' fields carry three decimals:
    // "10" comes back as "00000010000".
    auto stock = [](const std::string& i, const std::string& l, const std::string& lot,
                    const std::string& q) {
      return db::Row{"01", "NORTE", i, l, lot, q, "20240131"};
    };
    // PECA-A has 10 at L-01 and 100 at EXP, 110 in all, so a total tells which locations a filter
    // let through. L-01 holds four different items, the "00004" of function "3", and L'01 holds
    // O'BRIEN alone.
    database().insert(
        "ADMAESTQ", {stock("PECA-A", "L-01", "LOT-1", "10"), stock("O'BRIEN", "L'01", "LOT'1", "5"),
                     stock("A\\B", "L-01", "LOT-1", "3"), stock(kUtf8Item, "L-01", "LOT-1", "2"),
                     stock(kFullItem, "L-01", "LOT-1", "1"), stock("PECA-A", "EXP", "LX", "100")});
    // Only EXP is linked to DEP-1. With the access flag on, an employee of DEP-1 therefore gets
    // 100 for PECA-A and not 110, and an unknown employee gets 0.
    database().insert("GRLALOOR", {{"01", "NORTE", "EXP", "DEP-1"}});
    // The second employee has the same rights as the first, so the quote in the code is the only
    // thing that could make their answers differ.
    database().insert("GRLAMATR", {{"MAT-A", "DEP-1"}, {"MAT'B", "DEP-1"}});
    // The group holds PECA-A only, which makes the function "4" total 110 as well. The prepared
    // calls send "FAM-1", which is not stored, so the cases set the group themselves.
    database().insert("VNDADFIT", {{"FAM'1", "PECA-A"}});
    // Two orders for the same item, on either side of the 100 available in EXP: 50 can be covered
    // and 500 cannot. The order number alone then decides between "00000" and "00490".
    database().insert("VNDAOERE",
                      {{"01", "NORTE", "0000000100", "PECA-A", "LOT-1", "L-01", "50"},
                       {"01", "NORTE", "0000000101", "PECA-A", "LOT-1", "L-01", "500"}});
  }

  // Takes the call by value and returns that copy with the outputs written into it, so the
  // caller's call stays as prepared. The entries are the functions linked into the test, not those
  // loaded from the fake suite root, and they get the handles of the real connection.
  EntryCall run(EntryCall c) {
    c.run(entry_calls::Entries{STKAVAIL, LOCOCCUP, RSVCHECK}, database().env_handle(),
          database().conn_handle());
    return c;
  }
};

// One call: the fields that differ from the entry's usual call, and the answer.
struct Case {
  Entry entry;
  // Applied in order on top of base(), so a case without "function_code" runs the function that
  // base() chose.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string code;
  // Empty when only the return code is checked; "expected" is then not looked at.
  std::string output = {};  // the field to check after the call
  std::string expected = {};
  // Empty when every engine must give the same code.
  std::string code_where_refused = {};  // on an engine whose encoding refuses the value
};

// Starts from the calls made for the fake layer and removes what would hide the effect of a single
// changed field, such as pattern filters and the access flag.
EntryCall base(Entry e) {
  switch (e) {
    case Entry::stkavail: {
      // Location and lot become blank, which does not restrict the totals: function "3" with
      // nothing else set gives all 110 of PECA-A.
      EntryCall c = entry_calls::stkavail_call("6");
      c.set("location", "").set("lot", "").set("location_class", "6").set("access_flag", "N");
      return c;
    }
    case Entry::lococcup:
      // The item stays "ITEM-A", which is not stored, so whatever is found at a location counts as
      // another item: "L'01" answers "00339" because of O'BRIEN.
      return entry_calls::lococcup_call("F");
    case Entry::rsvcheck: {
      EntryCall c = entry_calls::rsvcheck_call();
      c.set("order_number", "0000000100")
          .set("location_filter", "")
          .set("access_flag", "N")
          .set("location_submit_flag", "N");
      return c;
    }
  }
  throw std::logic_error("entry");
}

const std::vector<Case>& cases() {
  // The "s" suffix keeps a zero byte inside a value, where a plain literal would end at it. In the
  // digits cases, the limit "0001x" is read as 10: adding 1 to the 4 items at L-01 gives 5 and
  // passes, adding 10 gives 14 and fails. The lower-case access flag expects 0 and not 110, so it
  // turns the filter on just as "S" does.
  static const std::vector<Case> v = {
      // STKAVAIL "6": stock of the item above zero at the location, by equality only.
      {Entry::stkavail, {{"item_code", "PECA-A"}, {"location", "L-01"}}, "00000"},
      {Entry::stkavail, {{"item_code", "O'BRIEN"}, {"location", "L'01"}}, "00000"},
      {Entry::stkavail, {{"item_code", "O''BRIEN"}, {"location", "L'01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "O'BRIEN' OR '1'='1"}, {"location", "L'01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-A"}, {"location", "L-01' OR '1'='1"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-A"}, {"location", "x' OR 1=1 --"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-%"}, {"location", "L-01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-_"}, {"location", "L-01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-A"}, {"location", "L-0_"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-A"}, {"location", "%"}}, "00340"},
      {Entry::stkavail, {{"item_code", "A\\B"}, {"location", "L-01"}}, "00000"},
      {Entry::stkavail, {{"item_code", "A\\\\B"}, {"location", "L-01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "A\\%"}, {"location", "L-01"}}, "00340"},
      {Entry::stkavail, {{"item_code", kUtf8Item}, {"location", "L-01"}}, "00000"},
      // Bytes that are no UTF-8: no row on SQLite, refused by PostgreSQL (UTF-8) and by
      // MariaDB's Unicode driver, which is a failed read there, never "no stock".
      {Entry::stkavail,
       {{"item_code", kLatin1Item}, {"location", "L-01"}},
       "00340",
       {},
       {},
       "09999"},
      {Entry::stkavail, {{"item_code", kFullItem}, {"location", "L-01"}}, "00000"},
      {Entry::stkavail, {{"item_code", kFullItem.substr(0, 15)}, {"location", "L-01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "peca-a"}, {"location", "L-01"}}, "00340"},
      {Entry::stkavail, {{"item_code", "PECA-A\0"s}, {"location", "L-01"}}, "09999"},
      {Entry::stkavail,
       {{"item_code", "PECA-A"}, {"location", "L-01"}, {"company", "0'"}},
       "00340"},
      {Entry::stkavail,
       {{"item_code", "PECA-A"}, {"location", "L-01"}, {"unit", "NORTE'--"}},
       "00340"},
      // "1": another item at the location.
      {Entry::stkavail,
       {{"function_code", "1"}, {"item_code", "PECA-A"}, {"location", "L'01"}},
       "00339"},
      {Entry::stkavail,
       {{"function_code", "1"}, {"item_code", "O'BRIEN"}, {"location", "L'01"}},
       "00000"},
      {Entry::stkavail,
       {{"function_code", "1"}, {"item_code", "PECA-A"}, {"location", "L_01"}},
       "00000"},
      // "2": the lot's entry, by equality.
      {Entry::stkavail,
       {{"function_code", "2"}, {"item_code", "O'BRIEN"}, {"location", "L'01"}, {"lot", "LOT'1"}},
       "00000",
       "quantity",
       "00000005000"},
      {Entry::stkavail,
       {{"function_code", "2"}, {"item_code", "O'BRIEN"}, {"location", "L'01"}, {"lot", "LOT'%"}},
       "00340"},
      // "3": the location and lot filters are patterns; the item is not.
      {Entry::stkavail, {{"function_code", "3"}}, "00000", "quantity", "00000110000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"location", "L-0%"}},
       "00000",
       "quantity",
       "00000010000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"location", "L_01"}},
       "00000",
       "quantity",
       "00000010000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"location", "L'%"}},
       "00000",
       "quantity",
       "00000000000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"location", "EX%' OR '1'='1"}},
       "00000",
       "quantity",
       "00000000000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"lot", "LO%"}},
       "00000",
       "quantity",
       "00000010000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"item_code", "PECA-%"}},
       "00000",
       "quantity",
       "00000000000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"access_flag", "S"}, {"employee_registration", "MAT-A"}},
       "00000",
       "quantity",
       "00000100000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"access_flag", "S"}, {"employee_registration", "MAT'B"}},
       "00000",
       "quantity",
       "00000100000"},
      {Entry::stkavail,
       {{"function_code", "3"},
        {"access_flag", "S"},
        {"employee_registration", "MAT-A' OR '1'='1"}},
       "00000",
       "quantity",
       "00000000000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"access_flag", "S"}, {"employee_registration", "%"}},
       "00000",
       "quantity",
       "00000000000"},
      {Entry::stkavail,
       {{"function_code", "3"}, {"access_flag", "s"}, {"employee_registration", "%"}},
       "00000",
       "quantity",
       "00000000000"},
      // "4", "5": the group code by equality.
      {Entry::stkavail,
       {{"function_code", "4"}, {"group_code", "FAM'1"}},
       "00000",
       "quantity",
       "00000110000"},
      {Entry::stkavail,
       {{"function_code", "4"}, {"group_code", "FAM%"}},
       "00000",
       "quantity",
       "00000000000"},
      {Entry::stkavail,
       {{"function_code", "5"}, {"group_code", "CC'1"}},
       "00000",
       "quantity",
       "00000110000"},
      {Entry::stkavail,
       {{"function_code", "5"}, {"group_code", "CC_1"}},
       "00000",
       "quantity",
       "00000000000"},
      // LOCOCCUP presence checks and load.
      {Entry::lococcup, {{"location", "L'01"}}, "00339"},
      {Entry::lococcup, {{"location", "L'01' OR '1'='1"}}, "00000"},
      {Entry::lococcup, {{"location", "L%"}}, "00000"},
      {Entry::lococcup,
       {{"function_code", "G"}, {"location", "L'01"}, {"item_code", "O'BRIEN"}},
       "00000"},
      {Entry::lococcup,
       {{"function_code", "G"}, {"location", "L'01"}, {"item_code", "O'BRIEN%"}},
       "01497"},
      {Entry::lococcup,
       {{"function_code", "H"}, {"location", "L'01"}, {"item_code", "O'BRIEN"}, {"lot", "LOT'1"}},
       "00000"},
      {Entry::lococcup,
       {{"function_code", "H"}, {"location", "L'01"}, {"item_code", "O'BRIEN"}, {"lot", "LOT'%"}},
       "01499"},
      {Entry::lococcup,
       {{"function_code", "1"}, {"location", "L'01"}},
       "00000",
       "weight",
       "00000005000"},
      {Entry::lococcup,
       {{"function_code", "1"}, {"location", "L'0_"}},
       "00000",
       "weight",
       "00000000000"},
      {Entry::lococcup, {{"function_code", "3"}, {"location", "L-01"}}, "00000", "items", "00004"},
      // LOCOCCUP digits: quantity "0000001x000" is 10 items to add to the 4 at L-01.
      {Entry::lococcup,
       {{"function_code", "I"},
        {"location", "L-01"},
        {"quantity", "0000001x000"},
        {"items", "00013"}},
       "01498"},
      {Entry::lococcup,
       {{"function_code", "I"},
        {"location", "L-01"},
        {"quantity", "0000001x000"},
        {"items", "00014"}},
       "00000"},
      {Entry::lococcup,
       {{"function_code", "I"},
        {"location", "L-01"},
        {"quantity", "00000001000"},
        {"items", "0001x"}},
       "00000"},
      {Entry::lococcup,
       {{"function_code", "I"},
        {"location", "L-01"},
        {"quantity", "00000001000"},
        {"items", "0000x"}},
       "00000"},
      {Entry::lococcup,
       {{"function_code", "I"},
        {"location", "L-01"},
        {"quantity", "0000001x000"},
        {"items", "0001x"}},
       "01498"},
      // RSVCHECK: 50 reserved, 100 available in EXP (the only location of kind "E").
      {Entry::rsvcheck, {}, "00000"},
      {Entry::rsvcheck, {{"order_number", "00000001x0"}}, "00000"},
      {Entry::rsvcheck, {{"order_number", "0000000101"}}, "00490"},
      {Entry::rsvcheck, {{"order_number", "00000001x1"}}, "00490"},
      {Entry::rsvcheck, {{"order_number", " 000000101"}}, "00490"},
      {Entry::rsvcheck, {{"access_flag", "S"}, {"employee_registration", "MAT-A"}}, "00000"},
      {Entry::rsvcheck, {{"access_flag", "S"}, {"employee_registration", "MAT'B"}}, "00000"},
      {Entry::rsvcheck,
       {{"access_flag", "S"}, {"employee_registration", "MAT-A' OR '1'='1"}},
       "00490"},
      {Entry::rsvcheck, {{"access_flag", "S"}, {"employee_registration", "%"}}, "00490"},
      {Entry::rsvcheck, {{"location_filter", "EX%"}}, "00000"},
      {Entry::rsvcheck, {{"location_filter", "L-%"}}, "00490"},
      {Entry::rsvcheck, {{"location_filter", "EXP' OR '1'='1"}}, "00490"},
      {Entry::rsvcheck, {{"user_context", "'\\%_?{\0"s}}, "00000"},
  };
  return v;
}

// All cases share one test, so this text is what tells a failed one from the rest. It lists only
// the fields the case sets; the others come from base().
std::string describe(const Case& c) {
  std::string s = entry_calls::entry_name(c.entry);
  for (const auto& [name, value] : c.fields) {
    s += " " + name + "=\"";
    for (const char byte : value) {
      // Plain char may be signed, and byte C3 would then be negative.
      const auto ch = static_cast<unsigned char>(byte);
      s += (ch >= 0x20 && ch < 0x7f) ? std::string(1, byte) : "\\x" + std::to_string(ch);
    }
    s += "\"";
  }
  return s;
}

// The tables are loaded once for the whole loop, so the cases rely on the calls leaving the rows
// as they were. The checks are EXPECT, so one wrong answer does not hide the later ones.
TEST_P(BadInputOnEngine, AValueMatchesOnlyWhatEqualsIt) {
  for (const Case& c : cases()) {
    EntryCall call = base(c.entry);
    // set() pads a short value with spaces and cuts a long one to the field, so a long hostile
    // value may arrive without its end.
    for (const auto& [name, value] : c.fields) call.set(name, value);
    const EntryCall done = run(call);
    // Every engine but SQLite counts as refusing, and only for a case that names a second code:
    // the Latin-1 item expects "00340" on SQLite and "09999" elsewhere.
    const bool refused = !c.code_where_refused.empty() && GetParam() != db::Engine::sqlite;
    EXPECT_EQ(done.code(), refused ? c.code_where_refused : c.code) << describe(c);
    if (!c.output.empty()) {
      EXPECT_EQ(done.field(c.output), c.expected) << describe(c);
    }
  }
}

// The digits fields that LOCOCCUP and RSVCHECK read, with non-digits: the same answer and
// outputs as the digits they are read as.
TEST_P(BadInputOnEngine, NonDigitsAnswerAsTheDigitsTheyAreReadAs) {
  struct Digits {
    Entry entry;
    std::string function;
    std::string field;
    bool is_signed;
  };
  // Each row varies one field while the others keep valid digits, so a difference can come only
  // from how that field is read. A function appears once for each of its fields under test.
  const std::vector<Digits> fields = {
      {Entry::lococcup, "I", "quantity", true},     {Entry::lococcup, "I", "items", false},
      {Entry::lococcup, "E", "quantity", true},     {Entry::lococcup, "E", "lots", false},
      {Entry::lococcup, "B", "quantity", true},     {Entry::lococcup, "B", "weight", false},
      {Entry::lococcup, "B", "volume", false},      {Entry::lococcup, "B", "area", false},
      {Entry::lococcup, "C", "items", false},       {Entry::lococcup, "D", "lots", false},
      {Entry::rsvcheck, "", "order_number", false},
  };
  int tried = 0;
  for (const Digits& d : fields) {
    EntryCall call = base(d.entry);
    // PECA-A has stock at L-01, unlike the prepared "ITEM-A". RSVCHECK has no function code and
    // keeps its base call.
    if (d.entry == Entry::lococcup)
      call.set("function_code", d.function).set("location", "L-01").set("item_code", "PECA-A");
    const std::size_t i = call.index(d.field);
    // The width comes from the call itself, since set_raw() throws on a value of any other length.
    for (const DigitsCase& k : hostile_digits(call.field_at(i).size(), d.is_signed)) {
      EntryCall given = call;
      // set_raw() and not set(), so that no padding or cutting changes the bytes under test.
      given.set_raw(i, k.given);
      EntryCall read_as = call;
      read_as.set_raw(i, k.read_as);
      const EntryCall g = run(given);
      const EntryCall r = run(read_as);
      ++tried;
      // Names the pair by its running number, because the given bytes may not be printable.
      const std::string where = std::string(entry_calls::entry_name(d.entry)) + " " + d.function +
                                " " + d.field + " given " + std::to_string(tried);
      EXPECT_EQ(g.code(), r.code()) << where;
      for (std::size_t f = 0; f < g.size(); ++f) {
        // The tested field is left out because the two calls were given different bytes in it. All
        // the others must agree, outputs and untouched inputs alike.
        if (f != i) {
          EXPECT_EQ(g.field_at(f), r.field_at(f)) << where;
        }
      }
    }
  }
  ::testing::Test::RecordProperty("non_digit_calls", tried);
}

// GoogleTest runs a TEST_P only for the parameters it is instantiated with; here they are the
// engines that GetParam() returns.
STOCKLOC_INSTANTIATE_FOR_ENGINES(BadInputOnEngine);

}  // namespace
}  // namespace stockloc::bad_input
