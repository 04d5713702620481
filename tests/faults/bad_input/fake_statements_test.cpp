// Hostile values in every parameter of every entry, on the fake ODBC layer, where every
// statement that reaches the driver can be seen.
//
// Each text parameter of each function is filled with each hostile value, and the call is
// compared with the same call holding the harmless value of the same shape ("X" for every
// character but spaces, "%" and "_"): the same statement texts must reach the driver, with
// the same bound values except the field itself (the hostile value, at full width or as a
// pattern trims it), and the call must give the same answer. A value that holds a NUL byte
// is never sent: a statement that would bind it is not run and the answer is not "00000".
//
// Each digits field that an entry reads is filled with non-digits and compared with the
// same call holding what the field is read as (a character other than "0" to "9" counts as
// 0): the same statements, values and answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/faults/bad_input/hostile_values.h"
#include "tests/faults/fake_odbc/fake_odbc.h"
#include "tests/faults/fake_odbc/fake_root.h"
#include "tests/faults/fault_campaign/entry_call.h"
#include "tests/faults/fault_campaign/whole_flow.h"

namespace stockloc::bad_input {
namespace {

using entry_calls::Entry;
using entry_calls::EntryCall;
using entry_calls::Kind;

struct CallRun {
  EntryCall call;
  std::vector<fake::Executed> executed;
};

CallRun run(EntryCall call) {
  fake::reset();
  fake::respond(whole_flow::rows);
  SQLHENV env = fake::env_handle();
  SQLHDBC conn = fake::conn_handle();
  call.run(entry_calls::fake_root_entries(), &env, &conn);
  return {std::move(call), fake::executed()};
}

std::string trimmed(const std::string& v) { return v.substr(0, v.find_last_not_of(' ') + 1); }

std::string shown(const std::string& v) {
  std::string out;
  for (const char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Each bound value is the other run's, or the field under test in both (at full width, or
// trimmed in both).
bool same_statements(const CallRun& a, const CallRun& b, const std::string& field_a,
                     const std::string& field_b) {
  if (a.executed.size() != b.executed.size()) return false;
  for (std::size_t s = 0; s < a.executed.size(); ++s) {
    const fake::Executed& x = a.executed[s];
    const fake::Executed& y = b.executed[s];
    if (x.text != y.text || x.column_sizes != y.column_sizes || x.values.size() != y.values.size())
      return false;
    for (std::size_t i = 0; i < x.values.size(); ++i) {
      const std::string& u = x.values[i];
      const std::string& v = y.values[i];
      const bool same = u == v || (u == field_a && v == field_b) ||
                        (u == trimmed(field_a) && v == trimmed(field_b));
      if (!same) return false;
    }
  }
  return true;
}

// Every field but the one under test the same after both calls; that one too unless both
// kept what they were given.
void expect_same_answer(const CallRun& a, const CallRun& b, std::size_t field,
                        const std::string& where) {
  EXPECT_EQ(a.call.code(), b.call.code()) << where;
  for (std::size_t i = 0; i < a.call.size(); ++i) {
    if (i == field) continue;
    EXPECT_EQ(a.call.field_at(i), b.call.field_at(i))
        << where << ": " << entry_calls::params(a.call.entry())[i].name;
  }
}

struct FunctionCall {
  std::string label;
  EntryCall call;
};

std::vector<FunctionCall> every_function() {
  std::vector<FunctionCall> out;
  for (const char* f : {"1", "2", "3", "4", "5", "6"})
    out.push_back({std::string("STKAVAIL ") + f, entry_calls::stkavail_call(f)});
  for (const char* f : {"1", "3", "5", "6", "A", "B", "C", "D", "E", "F", "G", "H", "I"})
    out.push_back({std::string("LOCOCCUP ") + f, entry_calls::lococcup_call(f)});
  out.push_back({"RSVCHECK", entry_calls::rsvcheck_call()});
  return out;
}

bool is_function(Entry e, const std::string& code) {
  const std::string codes = e == Entry::lococcup ? "123456ABCDEFGHI" : "123456";
  return e != Entry::rsvcheck && codes.find(code) != std::string::npos;
}

TEST(BadInputOnFake, HostileTextChangesNoStatement) {
  int tried = 0;
  for (const FunctionCall& fc : every_function()) {
    const auto& params = entry_calls::params(fc.call.entry());
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].kind != Kind::text) continue;
      for (const std::string& value : hostile_texts()) {
        EntryCall hostile = fc.call;
        hostile.set_at(i, value);
        const std::string field = hostile.field_at(i);
        // A value that starts with a function code chooses that function, rightly.
        if (std::string(params[i].name) == "function_code" && is_function(fc.call.entry(), field))
          continue;
        EntryCall calm = fc.call;
        calm.set_raw(i, harmless(field));
        const std::string where = fc.label + " " + params[i].name + " = \"" + shown(field) + "\"";
        ++tried;

        const CallRun h = run(hostile);
        const CallRun c = run(calm);
        for (const fake::Executed& e : h.executed)
          for (const std::string& v : e.values)
            EXPECT_EQ(v.find('\0'), std::string::npos) << where << ": a NUL byte was sent";

        if (field.find('\0') != std::string::npos &&
            !same_statements(h, c, field, calm.field_at(i))) {
          // The field reached a statement: that one was not run, and the read failed.
          EXPECT_NE(h.call.code(), "00000") << where;
          EXPECT_LT(h.executed.size(), c.executed.size() + 1) << where;
          continue;
        }
        EXPECT_TRUE(same_statements(h, c, field, calm.field_at(i))) << where;
        expect_same_answer(h, c, i, where);
      }
    }
  }
  std::printf("hostile text values tried: %d\n", tried);
  ::testing::Test::RecordProperty("hostile_text_calls", tried);
}

TEST(BadInputOnFake, NonDigitsAreReadAsZeros) {
  int tried = 0;
  for (const FunctionCall& fc : every_function()) {
    const auto& params = entry_calls::params(fc.call.entry());
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].kind != Kind::digits) continue;
      const bool is_signed = std::string(params[i].name) == "quantity";
      for (const DigitsCase& d : hostile_digits(params[i].width, is_signed)) {
        EntryCall given = fc.call;
        given.set_raw(i, d.given);
        EntryCall read_as = fc.call;
        read_as.set_raw(i, d.read_as);
        const std::string where = fc.label + " " + params[i].name + " = \"" + shown(d.given) + "\"";
        ++tried;

        const CallRun g = run(given);
        const CallRun r = run(read_as);
        EXPECT_TRUE(same_statements(g, r, "", "")) << where;
        expect_same_answer(g, r, i, where);
        // A field the function writes holds the same result; one it only reads is left as
        // the caller gave it.
        if (g.call.field_at(i) != d.given) {
          EXPECT_EQ(g.call.field_at(i), r.call.field_at(i)) << where;
        }
      }
    }
  }
  std::printf("non-digit values tried: %d\n", tried);
  ::testing::Test::RecordProperty("non_digit_calls", tried);
}

// The order number is bound as the digits it is read as.
TEST(BadInputOnFake, TheOrderNumberIsBoundAsItIsRead) {
  EntryCall c = entry_calls::rsvcheck_call();
  c.set("order_number", "00000001x0");
  const CallRun r = run(c);
  ASSERT_FALSE(r.executed.empty());
  EXPECT_EQ(r.executed[0].values.at(2), "0000000100");
  c.set("order_number", "");
  EXPECT_EQ(run(c).executed.at(0).values.at(2), "0000000000");
}

}  // namespace
}  // namespace stockloc::bad_input
