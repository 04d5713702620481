// The fault campaign: one entry call run once cleanly, then once per ODBC call N of that
// clean run with call N failing (SQL_ERROR), once with call N answering
// SQL_SUCCESS_WITH_INFO where that is not a success (every call but SQLExecDirect), and
// once with every call from N on failing, the shape of a connection lost in the middle of a
// call. After each run (check_run):
//
//   - no statement is left open but those whose drop was refused, and every statement the
//     components allocated was given a drop;
//   - every failed call was reported once, in order, with the call's handles, and a failed
//     drop with a statement handle of 0;
//   - when an allocation, the row-limit option, a parameter, an execution, a column binding
//     or a fetch failed, the answer is "09999": never "00000", never a business code such as
//     "no stock" ("00340") or "no total" ("00532") that the failure would otherwise look like;
//   - a run in which the injected result took no effect answers what the clean run answered;
//   - the return code is five digits.
//
// The same campaign runs on the fake driver and on the real SQLite ODBC driver: a
// CampaignDriver makes one run of a call with a set of faults on its own stack of
// interposer layers. On a connection whose statement cache is declared (the cached path:
// SQLPrepare, SQLExecute, the timeout set again, SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS)
// the driver ends the cache after the call, so that every statement still gets its drop.
#pragma once

#include <sql.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interposer/fault_injector.h"
#include "tests/faults/fake_odbc/event_log.h"
#include "tests/faults/fake_odbc/sqlnote_reports.h"
#include "tests/faults/fault_campaign/entry_call.h"

namespace stockloc::fault_campaign {

// What one run left behind.
struct RunRecord {
  std::string code;
  std::vector<fake::Event> events;    // every call as the components saw it
  std::vector<fake::Report> reports;  // SQLNOTE's reports, in order
  long open_statements = 0;           // statements the driver still holds
  SQLHENV env = SQL_NULL_HENV;        // the handles the call was given
  SQLHDBC conn = SQL_NULL_HDBC;
  // The events the call made; those after it are the host's, ending the connection's
  // statement cache (its drops are the statements' last calls, and SQLNOTE reports none).
  std::size_t call_events = SIZE_MAX;
};

class CampaignDriver {
 public:
  virtual ~CampaignDriver() = default;
  virtual RunRecord run(const entry_calls::EntryCall& call,
                        const std::vector<interposer::Fault>& faults) = 0;
};

// Injection points: runs in which the injected result took effect.
struct Outcome {
  int once_points = 0;  // a single call failed or answered with info
  int once_runs = 0;
  int persistent_points = 0;  // every call from N on failed
  int persistent_runs = 0;
};

// The whole campaign of one call; `label` names it in failures.
Outcome run_campaign(CampaignDriver& driver, const std::string& label,
                     const entry_calls::EntryCall& call);

// The binding of each column of each statement whose text starts with `statements`, in the
// clean run of `call`, made to fail in turn: the answer is "09999", the binding is the one
// report, no statement runs after that statement, and none is left open, so nothing of its
// rows reaches a check or a called program. Returns the number of bindings failed.
int check_failed_bindings(CampaignDriver& driver, const std::string& label,
                          const entry_calls::EntryCall& call, std::string_view statements);

// Prints the points per function of one entry and records them as test properties
// (once_points, persistent_points, runs).
void report(const std::string& title,
            const std::vector<std::pair<std::string, Outcome>>& functions);

// Every call with the static cursor option on, so that SQLSetStmtOption is in the campaign.
entry_calls::EntryCall with_option(entry_calls::EntryCall c);

}  // namespace stockloc::fault_campaign
