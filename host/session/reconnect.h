// The one rule for a connection that may have gone away under a call, for the batches
// (batch.h) and the service's pool (serve/connection_pool.h) alike: when the answer of a call
// says a read failed and the connection is gone (Connection::lost: the driver says it is
// dead, the server refused the statement as a node that cannot serve (node_refusal.h), or the
// probe of what a read needs fails), a new connection is opened, to the next host of the
// connection string first, and the call made again; for as long as the caller's budget of
// time allows, counted from when the loss was found. What it means when that does not help is
// the caller's: the batch stops (exit status 3, the orders not checked listed), the service
// answers that the database cannot be reached.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "host/calls/report.h"
#include "host/session/connection.h"
#include "host/session/node_refusal.h"

namespace stockloc::host {

// The answer that asks whether the connection is gone: a read failed ("09999").
bool read_failed(const CallReport& report);

using ReconnectClock = std::chrono::steady_clock;

struct ReconnectSettings {
  // How long after the loss was found new connections are tried and the call made again; at
  // least one attempt, and one call made again, whatever the budget.
  std::chrono::milliseconds budget{0};
  // The pause before the first attempt, doubled before each further one up to the longest.
  std::chrono::milliseconds first_pause{0};
  std::chrono::milliseconds longest_pause{0};
};

// What an attempt to open a new connection gave.
struct Reopened {
  std::unique_ptr<Connection> connection;  // nothing when none could be made
  std::string error;                       // why the last attempt failed
  bool abandoned = false;                  // the caller gave up while waiting
};

// The answer of a call made under the rule.
template <class Answer>
struct Reconnected {
  std::optional<Answer> answer;  // nothing when no connection could be had for it
  bool lost_each_time = false;   // the connection was gone after each call, the last too
};

class Reconnector {
 public:
  // `wait(pause)` waits before an attempt; false gives up (the batch was stopped).
  using Wait = std::function<bool(std::chrono::milliseconds)>;

  Reconnector(ConnectionOptions options, ReconnectSettings settings)
      : options_(std::move(options)), settings_(settings) {}

  const ReconnectSettings& settings() const { return settings_; }

  // A new connection: attempts, each after its pause, each to the host after the one the
  // attempt before it tried first (one that is gone at once does not count), until one
  // succeeds or the next would start past the budget counted from `lost_since` (from now
  // when not given).
  Reopened open(const Wait& wait = {}, std::optional<ReconnectClock::time_point> lost_since = {});

  // Makes `call(connection)`; while its answer says a read failed (`failed(answer)`) and the
  // connection is gone, makes it again on the connection `reopen(lost_since)` gives (it drops
  // the one that is gone; null when it cannot give another, or it throws), until the budget
  // counted from the first loss has passed. A null `connection` is reopened first (with no
  // loss time). `Link` is a Connection, or any type whose lost() says whether it is gone.
  template <class Link, class Call, class Failed, class Reopen>
  auto call(Link* connection, Call&& call, Failed&& failed, Reopen&& reopen)
      -> Reconnected<std::invoke_result_t<Call&, Link&>> {
    std::optional<ReconnectClock::time_point> lost_since;
    for (;;) {
      if (!connection && !(connection = reopen(lost_since))) return {};
      forget_node_refusal();  // what this call's statements meet, only
      auto answer = call(*connection);
      if (!failed(answer) || !connection->lost()) return {std::move(answer), false};
      const ReconnectClock::time_point now = ReconnectClock::now();
      if (!lost_since)
        lost_since = now;
      else if (now - *lost_since >= settings_.budget)
        return {std::nullopt, true};
      connection = nullptr;
    }
  }

 private:
  ConnectionOptions options_;
  ReconnectSettings settings_;
  std::atomic<std::size_t> attempts_{0};  // so far, for the rotation of the hosts
};

}  // namespace stockloc::host
