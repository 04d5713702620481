#include "tests/faults/fault_campaign/campaign.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

namespace stockloc::fault_campaign {

namespace {

using entry_calls::EntryCall;
using fake::Call;
using fake::Event;

// What the statement protocol counts as success for each call.
bool succeeded(Call c, SQLRETURN r) {
  switch (c) {
    case Call::exec_direct:
    case Call::prepare:
    case Call::execute:
      return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
    case Call::get_connect_attr:
      return true;  // a connection that keeps no query timeout has none to give the statement
    case Call::fetch:
      return r == SQL_SUCCESS || r == SQL_NO_DATA;
    default:
      return r == SQL_SUCCESS;
  }
}

// A failure of these calls makes the read a failed one. The statement option that clears the
// row limit is one of them; the static cursor option is not.
bool fails_the_read(const Event& e) {
  const Call c = e.call;
  return c == Call::alloc_stmt || c == Call::bind_parameter || c == Call::exec_direct ||
         c == Call::prepare || c == Call::execute || c == Call::bind_col || c == Call::fetch ||
         (c == Call::set_stmt_option && !e.args.empty() &&
          (e.args[0] == SQL_MAX_ROWS || e.args[0] == SQL_QUERY_TIMEOUT));
}

// What a call whose read failed answers: "09999", never "00000" and never a business code
// that the failure would look like ("no stock", "no total"); the clean run set no code
// before the fault.
bool answers_a_failed_read(const std::string& code) { return code == "09999"; }

// The text of the statement that each event of a run belongs to. A statement whose
// allocation failed goes on with the null handle: the calls on the null handle that follow
// belong to it.
std::vector<std::string> statement_texts(const std::vector<Event>& events) {
  std::vector<std::uintptr_t> keys(events.size());
  std::uintptr_t null_statement = 0;  // the key of the statement on the null handle
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].call == Call::alloc_stmt && !events[i].handle)
      null_statement = ~std::uintptr_t(i);
    keys[i] =
        events[i].handle ? reinterpret_cast<std::uintptr_t>(events[i].handle) : null_statement;
  }
  std::vector<std::string> texts(events.size());
  std::map<std::uintptr_t, std::string> current;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].call == Call::exec_direct || events[i].call == Call::prepare)
      current[keys[i]] = events[i].text;
    if (current.count(keys[i])) texts[i] = current[keys[i]];
  }
  std::map<std::uintptr_t, std::string> next;  // the next execution of each statement
  for (std::size_t i = events.size(); i-- > 0;) {
    if (events[i].call == Call::exec_direct || events[i].call == Call::prepare)
      next[keys[i]] = texts[i];
    if (events[i].call == Call::alloc_stmt || events[i].call == Call::set_stmt_option ||
        events[i].call == Call::bind_parameter) {
      if (next.count(keys[i])) texts[i] = next[keys[i]];
    }
  }
  return texts;
}

// The checks of one run in which call k (1-based) was the first to take a fault.
void check_run(const std::string& where, const RunRecord& clean, const RunRecord& r, std::size_t k,
               bool effective) {
  const std::vector<Event>& all_events = r.events;
  const std::vector<Event> events(
      all_events.begin(),
      all_events.begin() + static_cast<std::ptrdiff_t>(std::min(r.call_events, all_events.size())));

  // Statements: held at the end exactly when their drop was refused; none without a drop.
  std::map<SQLHSTMT, bool> allocated;  // handle -> a drop of it was refused
  long refused = 0;
  for (const Event& e : all_events) {
    if (e.call == Call::alloc_stmt && SQL_SUCCEEDED(e.result)) allocated[e.handle] = false;
    const bool drop = e.call == Call::free_stmt && !e.args.empty() && e.args[0] == SQL_DROP;
    if (drop && allocated.count(e.handle)) {
      if (SQL_SUCCEEDED(e.result))
        allocated.erase(e.handle);
      else
        allocated[e.handle] = true;
    } else if (drop && e.handle && !SQL_SUCCEEDED(e.result)) {
      ++refused;  // kept from before the run, and its drop refused
    }
  }
  for (const auto& [handle, drop_refused] : allocated) {
    EXPECT_TRUE(drop_refused) << where << ": a statement was never dropped";
    refused += drop_refused ? 1 : 0;
  }
  EXPECT_EQ(r.open_statements, refused) << where;

  // One report per failed call, in order; a failed drop is reported with handle 0.
  // (A kept statement's failed close, unbind or reset is reported with its handle, which it
  // still is.)
  std::vector<const Event*> failed;
  for (const Event& e : events)
    if (!succeeded(e.call, e.result)) failed.push_back(&e);
  EXPECT_EQ(r.reports.size(), failed.size()) << where;
  for (std::size_t i = 0; i < std::min(r.reports.size(), failed.size()); ++i) {
    if (failed[i]->call == Call::free_stmt && failed[i]->args == std::vector<long>{SQL_DROP}) {
      EXPECT_EQ(r.reports[i].statement, nullptr) << where;
    }
    EXPECT_EQ(r.reports[i].env, r.env) << where;
    EXPECT_EQ(r.reports[i].conn, r.conn) << where;
  }

  const std::string& code = r.code;
  EXPECT_EQ(code.size(), 5u) << where;
  EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      << where << ": " << code;
  if (!effective) {
    EXPECT_EQ(code, clean.code) << where;
    return;
  }
  bool read_failed = false;
  for (std::size_t i = k - 1; i < events.size(); ++i) {
    if (!succeeded(events[i].call, events[i].result) && fails_the_read(events[i]))
      read_failed = true;
  }
  if (read_failed) {
    EXPECT_TRUE(answers_a_failed_read(code)) << where << ": " << code;
  }
}

}  // namespace

Outcome run_campaign(CampaignDriver& driver, const std::string& label, const EntryCall& call) {
  Outcome out;
  const RunRecord clean = driver.run(call, {});
  EXPECT_EQ(clean.code, "00000") << label << ": the clean run must pass";
  EXPECT_TRUE(clean.reports.empty()) << label;
  EXPECT_EQ(clean.open_statements, 0) << label;
  EXPECT_FALSE(clean.events.empty()) << label;
  const std::vector<std::string> texts = statement_texts(clean.events);

  auto one = [&](std::size_t k, SQLRETURN injected, bool persistent) {
    const RunRecord r = driver.run(call, {{std::nullopt, k, persistent, injected}});
    if (r.events.size() < k) {
      ADD_FAILURE() << label << ": run " << k << " made fewer calls than the clean run";
      return false;
    }
    const Event& hit = r.events[k - 1];
    const std::string where = label + ", call " + std::to_string(k) + " " + fake::name(hit.call) +
                              " -> " + std::to_string(injected) + (persistent ? " and on" : "") +
                              " [" + texts[k - 1] + "]";
    // In effect when a call failed from the hit on (a timeout the connection does not give is
    // no failure, but the calls after it are).
    bool effective = false;
    for (std::size_t i = k - 1; i < std::min(r.call_events, r.events.size()); ++i)
      if (!succeeded(r.events[i].call, r.events[i].result)) effective = true;
    check_run(where, clean, r, k, effective);
    return effective;
  };

  for (std::size_t k = 1; k <= clean.events.size(); ++k) {
    const Call c = clean.events[k - 1].call;
    for (SQLRETURN injected : {SQLRETURN(SQL_ERROR), SQLRETURN(SQL_SUCCESS_WITH_INFO)}) {
      if (injected == SQL_SUCCESS_WITH_INFO && (c == Call::exec_direct || c == Call::prepare ||
                                                c == Call::execute || c == Call::get_connect_attr))
        continue;
      ++out.once_runs;
      if (one(k, injected, false)) ++out.once_points;
    }
    ++out.persistent_runs;
    if (one(k, SQL_ERROR, true)) ++out.persistent_points;
  }
  return out;
}

int check_failed_bindings(CampaignDriver& driver, const std::string& label, const EntryCall& call,
                          std::string_view statements) {
  struct Binding {
    std::size_t call;      // its number among all calls of the clean run (1-based)
    std::size_t executed;  // statements executed up to it
    std::string where;
  };
  const RunRecord clean = driver.run(call, {});
  EXPECT_EQ(clean.code, "00000") << label << ": the clean run must pass";
  std::vector<Binding> bindings;
  std::map<SQLHSTMT, std::string> text_of;
  std::size_t executed = 0;
  for (std::size_t k = 0; k < clean.events.size(); ++k) {
    const Event& e = clean.events[k];
    if (e.call == Call::exec_direct) {
      text_of[e.handle] = e.text;
      ++executed;
    }
    if (e.call == Call::bind_col && text_of[e.handle].rfind(statements, 0) == 0)
      bindings.push_back(
          {k + 1, executed,
           label + ", column " + std::to_string(e.args.at(0)) + " of [" + text_of[e.handle] + "]"});
  }
  for (const Binding& b : bindings) {
    const RunRecord r = driver.run(call, {{std::nullopt, b.call, false, SQL_ERROR}});
    std::size_t ran = 0;
    for (const Event& e : r.events) ran += e.call == Call::exec_direct ? 1 : 0;
    EXPECT_EQ(r.code, "09999") << b.where;
    EXPECT_EQ(r.reports.size(), 1u) << b.where;
    EXPECT_EQ(ran, b.executed) << b.where << ": a statement ran after it";
    EXPECT_EQ(r.open_statements, 0) << b.where;
  }
  return static_cast<int>(bindings.size());
}

void report(const std::string& title,
            const std::vector<std::pair<std::string, Outcome>>& functions) {
  Outcome all;
  std::string detail;
  for (const auto& [function, o] : functions) {
    all.once_points += o.once_points;
    all.once_runs += o.once_runs;
    all.persistent_points += o.persistent_points;
    all.persistent_runs += o.persistent_runs;
    detail += " " + function + ":" + std::to_string(o.once_points) + "/" +
              std::to_string(o.persistent_points);
  }
  std::printf(
      "%s: %d injection points once (%d runs), %d persistent (%d runs); per function once/"
      "persistent:%s\n",
      title.c_str(), all.once_points, all.once_runs, all.persistent_points, all.persistent_runs,
      detail.c_str());
  ::testing::Test::RecordProperty("once_points", all.once_points);
  ::testing::Test::RecordProperty("persistent_points", all.persistent_points);
  ::testing::Test::RecordProperty("runs", all.once_runs + all.persistent_runs);
}

EntryCall with_option(EntryCall c) {
  c.set("db_kind", "SQLSERVER");
  return c;
}

}  // namespace stockloc::fault_campaign
