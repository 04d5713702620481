// Failures of the database loader: the driver's SQLSTATE, native error code and messages.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace stockloc::db {

// Thrown by every function of the loader when a call fails. what() names the operation and
// holds every diagnostic record of the failed call, each as "[SQLSTATE] native N: message";
// sqlstate() and native_code() are those of the first record, as the driver gave them
// ("HY000" and 0 when the driver gave none, or the loader itself refused).
class Error : public std::runtime_error {
 public:
  Error(std::string sqlstate, const std::string& message)
      : Error(std::move(sqlstate), 0, message) {}
  Error(std::string sqlstate, long native_code, const std::string& message)
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)), native_code_(native_code) {}

  const std::string& sqlstate() const noexcept { return sqlstate_; }
  long native_code() const noexcept { return native_code_; }

 private:
  std::string sqlstate_;
  long native_code_;
};

}  // namespace stockloc::db
