#include "host/session/reconnect.h"

#include <algorithm>

#include "host/calls/failure.h"
#include "stockloc.h"

namespace stockloc::host {

bool read_failed(const CallReport& report) { return report.return_code == STOCKLOC_RC_READ_FAILED; }

Reopened Reconnector::open(const Wait& wait) {
  Reopened reopened;
  std::chrono::milliseconds pause = settings_.first_pause;
  for (std::size_t attempt = 0; attempt < settings_.tries; ++attempt) {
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
  return reopened;
}

}  // namespace stockloc::host
