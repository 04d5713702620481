/*
 * Tells which answers call for a look at the connection, and opens the replacement, trying again
 * after growing pauses until a connection holds, the caller gives up or the time budget would be
 * overrun.
 */
#include "host/session/reconnect.h"

#include <algorithm>

#include "host/calls/failure.h"
#include "stockloc.h"

namespace stockloc::host {

bool read_failed(const CallReport& report) { return report.return_code == STOCKLOC_RC_READ_FAILED; }

Reopened Reconnector::open(const Wait& wait, std::optional<ReconnectClock::time_point> lost_since) {
  const ReconnectClock::time_point since = lost_since.value_or(ReconnectClock::now());
  Reopened reopened;
  std::chrono::milliseconds pause = settings_.first_pause;
  for (bool first = true;; first = false) {
    // The coming pause counts too: with a budget of 1000 ms and 900 ms gone, a pause of 200 ms
    // ends the attempts. The first attempt skips this test, so a zero budget still gets one.
    if (!first && ReconnectClock::now() + pause - since > settings_.budget) return reopened;
    if (wait && !wait(pause)) {
      reopened.abandoned = true;
      return reopened;
    }
    pause = std::min(pause * 2, settings_.longest_pause);
    try {
      auto connection = std::make_unique<Connection>(options_, attempts_.fetch_add(1) + 1);
      if (!connection->lost()) {
        reopened.connection = std::move(connection);
        return reopened;
      }
      reopened.error = "the new connection is lost at once";
    } catch (const Failure& e) {
      reopened.error = e.what();
    }
  }
}

}  // namespace stockloc::host
