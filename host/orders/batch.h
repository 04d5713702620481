// Checking a list of orders on several connections at once, the results in input order.
//
// A reader takes the orders as they arrive (a line of standard input is checked as soon as it
// is read) and hands them to `jobs` workers, each with a connection of its own; the results
// go to the caller's sink in the order of the input, each order once.
//
// A lost server is not a stream of "09999": when a check answers "09999" and the connection
// is gone, the worker reconnects and checks the order again under the rule of reconnect.h,
// with growing pauses before the attempts to reconnect; the "09999" of the lost connection
// is never reported. When it cannot reconnect the
// batch stops: the orders answered so far are reported, every other order of the list is
// listed as not checked, and the caller ends with exit status 3.
//
// A call that never returns is not a hung batch either: with --timeout the server ends a
// statement past it, but a statement can also wait where no server timeout reaches it (a
// connection pool such as pgpool-II that waits for ever on a backend after a failover;
// psqlODBC's query timeout is the server's statement_timeout). A check whose call has run
// for twice the timeout is given up on as a lost connection: its order goes to a worker on a
// new connection and is checked again there, and the worker left waiting never reports it;
// an order whose check still stalls after the reconnect budget stops the batch as a lost
// server does.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/calls/fields.h"
#include "host/calls/report.h"
#include "host/session/session.h"

namespace stockloc::host {

// One line of a list: an order to check (with what it is expected to answer, for the sample),
// or a line that is not an order number.
struct BatchItem {
  std::size_t line = 0;
  std::string text;                   // the line as read
  std::optional<FieldRecord> record;  // an RSVCHECK record; nothing for an invalid line
  std::string error;                  // why the line is not an order number
  std::string note;                   // what a sample order is made to show
  std::string expected;               // the code a sample order must answer
};

struct BatchOutcome {
  std::vector<std::string> unchecked;  // order numbers (or lines) not checked
  std::string reason;                  // why the batch stopped; empty when it did not
};

struct BatchSettings {
  std::size_t jobs = 1;
  // --reconnect-for: how long a lost connection is tried again (reconnect.h), with pauses
  // of 0.25, 0.5, 1, 2 s and then 4 s between the attempts; and how long an order whose
  // check stalls again each time is given new connections.
  std::chrono::seconds reconnect_for{60};
  std::optional<std::string> after = {};  // the token of a write every check must see
  // How long a call may run before it is given up on; none: calls are waited for. Without
  // one, run_batch takes twice the session's --timeout, if it has one.
  std::optional<std::chrono::milliseconds> call_limit = {};
  // When set, an order a worker takes after it is not checked (listed as unchecked).
  std::optional<std::chrono::steady_clock::time_point> deadline = {};
};

// Takes each result in the order of the list, on the caller's thread: the item and the report
// of its check, or no report (nullptr) for a line that is not an order number. An order left
// unchecked when the batch stops is not handed on (BatchOutcome::unchecked).
using BatchSink = std::function<void(const BatchItem& item, const CallReport* report)>;

// Runs the batch; `next` gives the items of the list in order, nothing at its end (it is
// called from one thread only, not the caller's).
BatchOutcome run_batch(Session& session, const BatchSettings& settings,
                       const std::function<std::optional<BatchItem>()>& next,
                       const BatchSink& sink);
// The same with a job on each of `connections` (the service's: its pool's) instead of
// settings.jobs new ones; at the end `connections` holds the jobs' connections as they are
// then (one opened anew in place of one lost; none for a job given up on).
BatchOutcome run_batch(Session& session, const BatchSettings& settings,
                       std::vector<std::unique_ptr<Connection>>& connections,
                       const std::function<std::optional<BatchItem>()>& next,
                       const BatchSink& sink);

// The default of --jobs: the number of cores (at most 8 on SQLite without the statement
// cache), at most what the server of `connection` accepts besides the connections it serves
// already.
std::size_t default_jobs(const Connection& connection);

}  // namespace stockloc::host
