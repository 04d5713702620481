// The one rule for a connection that may have gone away under a call, for the batches
// (batch.h) and the service's pool (serve/connection_pool.h) alike: when the answer of a call
// says a read failed and the connection is gone (Connection::lost: the driver says it is
// dead, or a probe on it fails), a new connection is opened, to the next host of the
// connection string first, and the call made again; a bounded number of times. What it means
// when that does not help is the caller's: the batch stops (exit status 3, the orders not
// checked listed), the service answers that the database cannot be reached.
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

namespace stockloc::host {

// The answer that asks whether the connection is gone: a read failed ("09999").
bool read_failed(const CallReport& report);

struct ReconnectSettings {
  std::size_t tries = 1;  // attempts to open a new connection, and calls made again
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

  // A new connection: up to `tries` attempts, each after its pause, each to the host after
  // the one the attempt before it tried first; one that is gone at once does not count.
  Reopened open(const Wait& wait = {});

  // Makes `call(connection)`; while its answer says a read failed (`failed(answer)`) and the
  // connection is gone, makes it again on the connection `reopen()` gives (it drops the one
  // that is gone; null when it cannot give another, or it throws), at most `tries` times. A
  // null `connection` is reopened first.
  template <class Call, class Failed, class Reopen>
  auto call(Connection* connection, Call&& call, Failed&& failed, Reopen&& reopen)
      -> Reconnected<std::invoke_result_t<Call&, Connection&>> {
    for (std::size_t again = 0;; ++again) {
      if (!connection && !(connection = reopen())) return {};
      auto answer = call(*connection);
      if (!failed(answer) || !connection->lost()) return {std::move(answer), false};
      if (again == settings_.tries) return {std::nullopt, true};
      connection = nullptr;
    }
  }

 private:
  ConnectionOptions options_;
  ReconnectSettings settings_;
  std::atomic<std::size_t> attempts_{0};  // so far, for the rotation of the hosts
};

}  // namespace stockloc::host
