// RSVCHECK with spies in place of AUXPROGA, AUXPROGB, AUXPROGC, STKAVAIL and LOCOCCUP: what
// each program receives, when it is called, and what happens to the codes it sets. The
// spies pass STKAVAIL and LOCOCCUP on to the real programs unless a test says otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/rsvcheck/order_check.h"
#include "tests/rsvcheck/order_fixture.h"
#include "tests/support/engine_test.h"
#include "tests/support/suite_root.h"

namespace stockloc::testing {
namespace {

// What remains of a call once it is over: fields are copies and can be read by the tests later,
// while addresses serve just to compare which pointers were handed over.
struct SpyCall {
  std::string program;
  std::vector<std::string> fields;  // the text arguments as they arrived
  void** args;                      // valid during the call only
  std::vector<void*> addresses;
};

// Widths of the text arguments of each program; the last two arguments are the handles.
const std::map<std::string, std::vector<int>> kWidths = {
    {"AUXPROGA", {1, 1, 15, 8, 8, 80, 5, 2, 8, 15}},
    {"AUXPROGB", {1, 10, 16, 10, 5, 2, 8, 15}},
    {"AUXPROGC", {1, 10, 8, 15, 5, 2, 8, 15}},
    {"STKAVAIL", {1, 10, 16, 10, 15, 8, 11, 1, 1, 15, 5, 2, 8, 15}},
    {"LOCOCCUP", {1, 16, 10, 15, 11, 1, 1, 5, 1, 5, 11, 11, 11, 5, 2, 8, 15}},
};
// Position of return_code among the arguments.
const std::map<std::string, int> kReturnCode = {
    {"AUXPROGA", 6}, {"AUXPROGB", 4}, {"AUXPROGC", 4}, {"STKAVAIL", 10}, {"LOCOCCUP", 13}};

using Behaviour = std::function<int(SpyCall&)>;

// Filled in the order in which the calls finish. A test that runs several checks clears it between
// them, or the counts would add up.
std::vector<SpyCall> g_calls;
// A program without an entry here goes to pass_on.
std::map<std::string, Behaviour> g_behaviour;

// Loads from the suite root, not from the spy root that RSVCHECK itself is loaded from, so a call
// passed on does not come back to a spy.
template <class Fn>
Fn real_entry(const char* name) {
  return testsupport::load_entry<Fn>(STOCKLOC_SUITE_ROOT, std::string("PGMS/STK/") + name + ".so",
                                     name);
}

// The handles follow the text arguments, so their positions are the number of widths and the one
// after: 14 and 15 for STKAVAIL, 17 and 18 for LOCOCCUP. Each real entry is loaded at its first
// use and kept for the whole run.
int pass_on(SpyCall& call) {
  char** a = reinterpret_cast<char**>(call.args);
  if (call.program == "STKAVAIL") {
    static auto real = real_entry<stockloc_stkavail_fn>("STKAVAIL");
    return real(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                a[13], reinterpret_cast<SQLHENV*>(a[14]), reinterpret_cast<SQLHDBC*>(a[15]));
  }
  if (call.program == "LOCOCCUP") {
    static auto real = real_entry<stockloc_lococcup_fn>("LOCOCCUP");
    return real(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                a[13], a[14], a[15], a[16], reinterpret_cast<SQLHENV*>(a[17]),
                reinterpret_cast<SQLHDBC*>(a[18]));
  }
  return 0;  // the outside checks accept
}

// Copies exactly five characters and no terminator, since the fields have fixed widths. The code
// must have at least five characters, and the program must be listed in kReturnCode.
void set_code(SpyCall& call, const char* code) {
  std::memcpy(call.args[kReturnCode.at(call.program)], code, 5);
}

// Sets `code` on the n-th call (1-based) of the spy's program, passes the others on.
Behaviour code_on_call(int n, const char* code) {
  // The count sits behind a shared pointer because std::function copies its target: copies of one
  // behaviour go on counting together. A new call of this function starts at zero again.
  auto count = std::make_shared<int>(0);
  return [=](SpyCall& call) {
    if (++*count == n) {
      set_code(call, code);
      return 0;
    }
    return pass_on(call);
  };
}

}  // namespace
}  // namespace stockloc::testing

// The text arguments are copied before the behaviour runs, so a recorded call shows what arrived
// and not what the behaviour wrote into the same memory. A program name that kWidths lacks throws.
int stockloc_spy_call(const char* program, void** args) {
  using namespace stockloc::testing;
  SpyCall call{program, {}, args, {}};
  const std::vector<int>& widths = kWidths.at(program);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The length comes from the table because the arguments need not end in a null character;
    // trailing blanks are kept, so expected values are built with pad.
    call.fields.emplace_back(static_cast<const char*>(args[i]), widths[i]);
  }
  // Two more than the widths: the environment and connection handles have an address but no text.
  for (std::size_t i = 0; i < widths.size() + 2; ++i) call.addresses.push_back(args[i]);
  auto b = g_behaviour.find(program);
  int result = b != g_behaviour.end() ? b->second(call) : pass_on(call);
  g_calls.push_back(call);
  return result;
}

namespace stockloc::testing {
namespace {

std::vector<SpyCall> calls_of(const std::string& program) {
  std::vector<SpyCall> out;
  for (const SpyCall& c : g_calls) {
    if (c.program == program) out.push_back(c);
  }
  return out;
}

// The text must not be longer than n, as the unsigned difference would wrap to a huge length.
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

class Programs : public testsupport::EngineTest {
 protected:
  // The base class may skip the test, and then nothing below may touch the database. Calls and
  // behaviours are global, so those of the previous test are dropped here.
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    g_calls.clear();
    g_behaviour.clear();
    static auto entry = testsupport::load_entry<stockloc_rsvcheck_fn>(
        STOCKLOC_SPY_ROOT, "PGMS/STK/RSVCHECK.so", "RSVCHECK");
    rsvcheck = entry;
    // One fixture object serves all three items because it remembers that it has created EXP-01; a
    // test that calls available on a fixture of its own would insert that location again.
    OrderFixture f(database());
    for (const char* item : {"A", "B", "C"}) {
      f.item(item, "", "", "");
      f.available(item, "100.000");
    }
    f.location("R1");
    f.location("R2");
  }

  stockloc_rsvcheck_fn rsvcheck = nullptr;
};

TEST_P(Programs, AnOrderWithoutReservationsCallsNothing) {
  OrderCheck c("0000000099");
  EXPECT_EQ(c.run(rsvcheck, database()), "00000");
  EXPECT_TRUE(g_calls.empty());
}

TEST_P(Programs, EachProgramReceivesItsArgumentsAndTheCallersSixFields) {
  OrderFixture f(database());
  f.reserve("0000000001", "A", "L1", "R1", "5.000");
  f.reserve("0000000001", "B", "L1", "R1", "5.000");
  OrderCheck c("0000000001");
  c.location_filter.set("R%");
  c.access_flag.set("S");
  c.location_submit_flag.set("S");
  c.user_context.set("CTX-1");
  c.employee_registration.set("MAT-Q");
  c.db_kind.set("ANY-DB");
  // MAT-Q may use no location, so no stock is available with access flag "S": let STKAVAIL
  // answer without the real program.
  g_behaviour["STKAVAIL"] = [](SpyCall& call) {
    // Only function "3" gets a quantity, written in place over the zeros that arrived. The return
    // code is left as RSVCHECK passed it.
    if (call.fields[0] == "3") std::memcpy(call.args[6], "00000100000", 11);
    return 0;
  };
  ASSERT_EQ(c.run(rsvcheck, database()), "00000");

  std::vector<void*> six = {c.return_code.data(),    c.company.data(),
                            c.unit.data(),           c.db_kind.data(),
                            database().env_handle(), database().conn_handle()};
  for (const SpyCall& call : g_calls) {
    SCOPED_TRACE(call.program);
    // Pointers are compared, not contents: each program must work on the caller's own return code
    // and handles, not on copies. The last six arguments have the same meaning in all five
    // programs.
    std::vector<void*> last_six(call.addresses.end() - 6, call.addresses.end());
    EXPECT_EQ(last_six, six);
  }

  auto a = calls_of("AUXPROGA");
  ASSERT_EQ(a.size(), 3u);  // two items, one location
  EXPECT_EQ(a[0].fields[0] + a[0].fields[1], "1M");
  EXPECT_EQ(a[0].fields[2], pad("MAT-Q", 15));
  EXPECT_EQ(a[0].fields[3], pad("CTX-1", 8));
  EXPECT_EQ(a[0].fields[4], "ADMAESTQ");
  EXPECT_EQ(a[0].fields[5], pad("A", 80));
  EXPECT_EQ(a[1].fields[5], pad("B", 80));
  EXPECT_EQ(a[2].fields[4], "GRLALOCA");
  EXPECT_EQ(a[2].fields[5], pad("R1", 80));

  auto s = calls_of("STKAVAIL");
  ASSERT_EQ(s.size(), 2u);
  // The ten fields before the return code. The quantity is still all zeros here, although the
  // behaviour above has set it, because the fields were copied first.
  const std::vector<std::string> expected = {
      "3",        pad("", 10),   pad("A", 16), pad("R%", 10), pad("%", 15),
      "00000000", "00000000000", "4",          "S",           pad("MAT-Q", 15)};
  EXPECT_EQ(std::vector<std::string>(s[0].fields.begin(), s[0].fields.begin() + 10), expected);

  auto b = calls_of("AUXPROGB");
  ASSERT_EQ(b.size(), 2u);  // once per row
  EXPECT_EQ(b[0].fields[0] + b[0].fields[1] + b[0].fields[2] + b[0].fields[3],
            "I" + pad("R1", 10) + pad("A", 16) + pad("", 10));
  EXPECT_EQ(b[1].fields[2], pad("B", 16));

  auto cc = calls_of("AUXPROGC");
  ASSERT_EQ(cc.size(), 1u);  // once per new location
  EXPECT_EQ(cc[0].fields[0] + cc[0].fields[1] + cc[0].fields[2] + cc[0].fields[3],
            "2" + pad("R1", 10) + pad("", 8) + pad("MAT-Q", 15));
}

// The reservation is stored once and checked four times; only the flag differs. A small "s" counts
// as no.
TEST_P(Programs, AuxprogcIsCalledOnlyForSubmitFlagS) {
  OrderFixture(database()).reserve("0000000001", "A", "L1", "R1", "5.000");
  for (const char* flag : {"S", "s", "N", " "}) {
    g_calls.clear();
    OrderCheck c("0000000001");
    c.location_submit_flag.set(flag);
    EXPECT_EQ(c.run(rsvcheck, database()), "00000");
    EXPECT_EQ(calls_of("AUXPROGC").size(), std::string(flag) == "S" ? 1u : 0u) << flag;
  }
}

TEST_P(Programs, CodesOfTheOutsideChecksReachTheCaller) {
  OrderFixture f(database());
  // The item limit is what makes RSVCHECK ask LOCOCCUP, which the last case needs.
  f.location("R4", LocationRules{.max_items = "9"});
  f.reserve("0000000001", "A", "L1", "R1", "5.000");
  f.reserve("0000000001", "B", "L1", "R4", "5.000");
  struct Case {
    const char* program;
    int call;
    const char* code;
    const char* answer;
  } cases[] = {
      {"AUXPROGA", 1, "12345", "12345"},  // about the first item
      {"AUXPROGA", 2, "12346", "12346"},  // about the second item
      {"AUXPROGA", 3, "12347", "01493"},  // about a location: always 01493
      {"AUXPROGB", 2, "22222", "22222"}, {"AUXPROGC", 1, "33333", "33333"},
      {"STKAVAIL", 1, "44444", "44444"}, {"LOCOCCUP", 1, "55555", "55555"},  // the item limit of R4
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.program) + " call " + std::to_string(k.call));
    // Both are reset for each case: a leftover behaviour would still act for its program, and its
    // count would already be used up.
    g_calls.clear();
    g_behaviour.clear();
    g_behaviour[k.program] = code_on_call(k.call, k.code);
    OrderCheck c("0000000001");
    c.location_submit_flag.set("S");
    EXPECT_EQ(c.run(rsvcheck, database()), k.answer);
  }
}

TEST_P(Programs, TheItemPhaseStopsAtTheFirstRejectedItem) {
  OrderFixture f(database());
  f.reserve("0000000001", "A", "L1", "R1", "5.000");
  f.reserve("0000000001", "B", "L1", "R1", "5.000");
  f.reserve("0000000001", "C", "L1", "R1", "5.000");
  // The second call is about item B. Item A has passed both AUXPROGA and STKAVAIL by then, B is
  // refused before its stock is asked for, and C is not reached.
  g_behaviour["AUXPROGA"] = code_on_call(2, "12345");
  OrderCheck c("0000000001");
  EXPECT_EQ(c.run(rsvcheck, database()), "12345");
  EXPECT_EQ(calls_of("AUXPROGA").size(), 2u);
  auto s = calls_of("STKAVAIL");
  ASSERT_EQ(s.size(), 1u);  // for the first item only
  EXPECT_EQ(s[0].fields[2], pad("A", 16));
  EXPECT_TRUE(calls_of("AUXPROGB").empty());
}

// Item A in lots L1 and L2 and item B in lot L1 at one location with no stock record of
// those lots; A has stock there in another lot, B none: three new lots, one new item.
TEST_P(Programs, NewLotsAndItemsAreCountedPerLocation) {
  OrderFixture f(database());
  f.location("R3", LocationRules{.max_items = "9", .max_lots = "9"});
  f.stock("A", "R3", "L9", "1.000");
  f.reserve("0000000001", "A", "L1", "R3", "1.000");
  f.reserve("0000000001", "A", "L2", "R3", "1.000");
  f.reserve("0000000001", "B", "L1", "R3", "1.000");
  OrderCheck c("0000000001");
  ASSERT_EQ(c.run(rsvcheck, database()), "00000");

  std::vector<std::string> stock_questions;
  for (const SpyCall& s : calls_of("STKAVAIL"))
    stock_questions.push_back(s.fields[0] + s.fields[2]);
  // Function "3" is asked for each item first. Function "6" follows once per item, not once per
  // lot: A has two new lots but just one question.
  EXPECT_EQ(stock_questions, (std::vector<std::string>{"3" + pad("A", 16), "3" + pad("B", 16),
                                                       "6" + pad("A", 16), "6" + pad("B", 16)}));
  std::vector<std::string> occupancy;
  for (const SpyCall& l : calls_of("LOCOCCUP"))
    occupancy.push_back(l.fields[0] + "|" + l.fields[1] + "|" + l.fields[4]);
  // Counts travel as quantities with three decimals, so 00000001000 is one and 00000002000 is two.
  // "I" carries the new items of the location without an item code, here B alone; "E" carries the
  // new lots of one item.
  EXPECT_EQ(occupancy, (std::vector<std::string>{"I|" + pad("", 16) + "|00000001000",
                                                 "E|" + pad("A", 16) + "|00000002000",
                                                 "E|" + pad("B", 16) + "|00000001000"}));
}

TEST_P(Programs, OnlyNoStockFromFunction6CountsAsANewItem) {
  OrderFixture f(database());
  f.location("R3", LocationRules{.max_items = "9"});
  f.reserve("0000000001", "A", "L1", "R3", "1.000");
  // Function "3" still gets its real answer, so the order passes the item phase and the failure
  // arises in the count of new items.
  g_behaviour["STKAVAIL"] = [](SpyCall& call) {
    if (call.fields[0] == "6") {
      set_code(call, "09999");  // a failed read inside STKAVAIL
      return 0;
    }
    return pass_on(call);
  };
  OrderCheck c("0000000001");
  EXPECT_EQ(c.run(rsvcheck, database()), "09999");
  EXPECT_TRUE(calls_of("LOCOCCUP").empty());
}

TEST_P(Programs, ANonZeroResultOfStkavailDoesNotEndTheScan) {
  OrderFixture f(database());
  f.location("R3", LocationRules{.max_lots = "9"});
  f.reserve("0000000001", "A", "L1", "R3", "1.000");
  f.reserve("0000000001", "A", "L2", "R3", "1.000");
  g_behaviour["STKAVAIL"] = [](SpyCall& call) {
    int r = pass_on(call);
    // The real call has already set its outputs and return code; only the function result is
    // changed. RSVCHECK has to go by the code.
    return call.fields[0] == "6" ? -1 : r;  // say its statement release failed
  };
  OrderCheck c("0000000001");
  ASSERT_EQ(c.run(rsvcheck, database()), "00000");
  auto l = calls_of("LOCOCCUP");
  ASSERT_EQ(l.size(), 1u);
  // R3 limits lots and not items, so the single question is of kind "E".
  EXPECT_EQ(l[0].fields[0] + l[0].fields[4], "E00000002000");  // both lots counted
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(Programs);

}  // namespace
}  // namespace stockloc::testing
