// How the stockloc command ends, and the failure that ends it early.
//
//   0  the call answered "00000" (every order of a list did, or every sample order gave the
//      code it is made for)
//   1  a check failed: the call answered another code (with --require-reservations, an order
//      without reservations too)
//   2  bad usage: an unknown command or option, or a value that does not fit its field; no
//      entry was called
//   3  the database or the suite tree cannot be reached (the driver's or loader's message), or
//      a file the command writes (--trace, --fail-list) cannot be written
//   4  a check could not be made: the call answered "09999" (a failed read), or a line of a
//      list is not an order number
// When several hold for a list, the highest is the status.
#pragma once

#include <stdexcept>
#include <string>

namespace stockloc::host {

enum ExitStatus : int {
  kExitOk = 0,
  kExitCodeSet = 1,
  kExitUsage = 2,
  kExitUnreachable = 3,
  kExitNotChecked = 4,
};

// Thrown to end the command with `status`; what() is the message for standard error.
class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const noexcept { return status_; }

 private:
  ExitStatus status_;
};

[[noreturn]] inline void usage_error(const std::string& message) {
  throw Failure(kExitUsage, message);
}
[[noreturn]] inline void unreachable(const std::string& message) {
  throw Failure(kExitUnreachable, message);
}

}  // namespace stockloc::host
