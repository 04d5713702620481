// The fault campaign: every function of every entry, run once cleanly on answers that make
// its whole flow run, then once per ODBC call of that clean run with that call failing
// (SQL_ERROR), and once more with it answering SQL_SUCCESS_WITH_INFO where that is not a
// success (every call but SQLExecDirect). After each run:
//
//   - no statement is left open (a drop that itself failed leaves exactly its statement);
//   - every failed call was reported once, in order, and a failed drop with a statement
//     handle of 0;
//   - when an allocation, a parameter, an execution, a column binding or a fetch failed, the
//     answer is not "00000";
//   - the return code is five digits.
//
// RSVCHECK calls STKAVAIL and LOCOCCUP in the same process, so their calls are in the
// campaign of RSVCHECK too. The number of injection points (runs in which the injected
// result took effect) is printed per entry and recorded as a test property.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/fake_odbc/fake_odbc.h"
#include "tests/fake_odbc/fake_root.h"
#include "tests/fault_campaign/entry_call.h"
#include "tests/fault_campaign/whole_flow.h"

namespace stockloc::fault_campaign {
namespace {

using entry_calls::Entry;
using entry_calls::EntryCall;
using fake::Call;

// What the statement protocol counts as success for each call.
bool succeeded(Call c, SQLRETURN r) {
  switch (c) {
    case Call::exec_direct:
      return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
    case Call::fetch:
      return r == SQL_SUCCESS || r == SQL_NO_DATA;
    default:
      return r == SQL_SUCCESS;
  }
}

// A failure of these calls makes the read a failed one: the answer cannot be "00000".
bool fails_the_read(Call c) {
  return c == Call::alloc_stmt || c == Call::bind_parameter || c == Call::exec_direct ||
         c == Call::bind_col || c == Call::fetch;
}

// The text of the statement that each event of a run belongs to.
std::vector<std::string> statement_texts() {
  const std::vector<fake::Event>& events = fake::events();
  std::vector<std::string> texts(events.size());
  std::size_t executed = 0;
  std::map<SQLHSTMT, std::string> current;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].call == Call::exec_direct)
      current[events[i].handle] = fake::executed().at(executed++).text;
    if (events[i].handle && current.count(events[i].handle)) texts[i] = current[events[i].handle];
  }
  std::map<SQLHSTMT, std::string> next;  // the next execution of each handle
  for (std::size_t i = events.size(); i-- > 0;) {
    if (events[i].call == Call::exec_direct) next[events[i].handle] = texts[i];
    if (events[i].call == Call::alloc_stmt || events[i].call == Call::set_stmt_option ||
        events[i].call == Call::bind_parameter) {
      if (events[i].handle && next.count(events[i].handle)) texts[i] = next[events[i].handle];
    }
  }
  return texts;
}

// Inside RSVCHECK, STKAVAIL "6" answers "00340" both for "no stock of the item here" and
// for a read that failed; RSVCHECK then takes the item for a new one, which only makes the
// rules on new items stricter. Such a run may still pass.
bool counted_as_new_item(Entry entry, const std::string& statement) {
  return entry == Entry::rsvcheck &&
         statement.rfind("SELECT AESTQ_COD_ITEM FROM ADMAESTQ", 0) == 0 &&
         whole_flow::has(statement, "AESTQ_QTD_ESTOQUE > 0");
}

struct Outcome {
  int points = 0;  // runs in which the injected result took effect
  int runs = 0;
};

class Campaign {
 public:
  Campaign(Entry entry, std::string label, EntryCall call)
      : entry_(entry), label_(std::move(label)), call_(std::move(call)) {}

  Outcome run() {
    Outcome out;
    EntryCall clean = call_;
    start();
    clean.run(entry_calls::fake_root_entries(), &env_, &conn_);
    const int calls = fake::total_calls();
    const std::vector<fake::Event> clean_events = fake::events();
    const std::vector<std::string> texts = statement_texts();
    EXPECT_EQ(clean.code(), "00000") << label_ << ": the clean run must pass";
    EXPECT_TRUE(fake::reports().empty()) << label_;
    EXPECT_EQ(fake::open_statements(), 0) << label_;
    EXPECT_GT(calls, 0) << label_;

    for (int k = 1; k <= calls; ++k) {
      const Call call = clean_events[k - 1].call;
      for (SQLRETURN injected : {SQLRETURN(SQL_ERROR), SQLRETURN(SQL_SUCCESS_WITH_INFO)}) {
        if (injected == SQL_SUCCESS_WITH_INFO && call == Call::exec_direct) continue;
        ++out.runs;
        if (inject(k, injected, texts[k - 1])) ++out.points;
      }
    }
    return out;
  }

 private:
  void start() {
    fake::reset();
    fake::respond(whole_flow::rows);
  }

  // One run with call k answering `injected`; true when the injection took effect.
  bool inject(int k, SQLRETURN injected, const std::string& statement) {
    EntryCall c = call_;
    start();
    fake::fail_call_number(k, injected);
    c.run(entry_calls::fake_root_entries(), &env_, &conn_);

    const std::vector<fake::Event>& events = fake::events();
    const fake::Event& hit = events.at(k - 1);
    const std::string where = label_ + ", call " + std::to_string(k) + " " + fake::name(hit.call) +
                              " -> " + std::to_string(injected) + " [" + statement + "]";
    const bool effective = !succeeded(hit.call, hit.result);

    // Every statement released: only a drop that failed leaves its own statement.
    const bool drop_refused = hit.call == Call::free_stmt && injected == SQL_ERROR;
    EXPECT_EQ(fake::open_statements(), drop_refused ? 1 : 0) << where;

    // One report per failed call, in order; a failed drop is reported with handle 0.
    std::vector<Call> failed;
    for (const fake::Event& e : events)
      if (!succeeded(e.call, e.result)) failed.push_back(e.call);
    const std::vector<fake::Report>& reports = fake::reports();
    EXPECT_EQ(reports.size(), failed.size()) << where;
    for (std::size_t i = 0; i < std::min(reports.size(), failed.size()); ++i) {
      if (failed[i] == Call::free_stmt) {
        EXPECT_EQ(reports[i].statement, nullptr) << where;
      }
      EXPECT_EQ(reports[i].env, env_) << where;
      EXPECT_EQ(reports[i].conn, conn_) << where;
    }

    const std::string code = c.code();
    EXPECT_EQ(code.size(), 5u) << where;
    EXPECT_TRUE(
        std::all_of(code.begin(), code.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        << where << ": " << code;
    if (effective && fails_the_read(hit.call) && !counted_as_new_item(entry_, statement)) {
      EXPECT_NE(code, "00000") << where;
    }
    if (!effective) {
      EXPECT_EQ(code, "00000") << where;
    }
    return effective;
  }

  Entry entry_;
  std::string label_;
  EntryCall call_;
  SQLHENV env_ = fake::env_handle();
  SQLHDBC conn_ = fake::conn_handle();
};

// Every call with the static cursor option on, so that SQLSetStmtOption is in the campaign.
EntryCall with_option(EntryCall c) {
  c.set("db_kind", "SQLSERVER");
  return c;
}

void report(const char* entry, const std::vector<std::pair<std::string, Outcome>>& functions) {
  int points = 0, runs = 0;
  std::string detail;
  for (const auto& [function, o] : functions) {
    points += o.points;
    runs += o.runs;
    detail += " " + function + ":" + std::to_string(o.points);
  }
  std::printf("%s: %d injection points covered (%d runs);%s\n", entry, points, runs,
              detail.c_str());
  ::testing::Test::RecordProperty("injection_points", points);
  ::testing::Test::RecordProperty("runs", runs);
}

TEST(FaultCampaign, Stkavail) {
  std::vector<std::pair<std::string, Outcome>> done;
  for (const char* f : {"1", "2", "3", "4", "5", "6"}) {
    Campaign campaign(Entry::stkavail, std::string("STKAVAIL ") + f,
                      with_option(entry_calls::stkavail_call(f)));
    done.emplace_back(f, campaign.run());
  }
  report("STKAVAIL", done);
}

TEST(FaultCampaign, Lococcup) {
  std::vector<std::pair<std::string, Outcome>> done;
  for (const char* f : {"1", "3", "5", "6", "A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
    Campaign campaign(Entry::lococcup, std::string("LOCOCCUP ") + f,
                      with_option(entry_calls::lococcup_call(f)));
    done.emplace_back(f, campaign.run());
  }
  // "2", "4": no work, no call at all.
  for (const char* f : {"2", "4"}) {
    EntryCall c = entry_calls::lococcup_call(f);
    fake::reset();
    SQLHENV env = fake::env_handle();
    SQLHDBC conn = fake::conn_handle();
    c.run(entry_calls::fake_root_entries(), &env, &conn);
    EXPECT_EQ(fake::total_calls(), 0) << f;
    EXPECT_EQ(c.code(), "00000") << f;
  }
  report("LOCOCCUP", done);
}

TEST(FaultCampaign, Rsvcheck) {
  Campaign campaign(Entry::rsvcheck, "RSVCHECK", with_option(entry_calls::rsvcheck_call()));
  report("RSVCHECK", {{"order", campaign.run()}});
}

}  // namespace
}  // namespace stockloc::fault_campaign
