// Failures of the database loader: the driver's SQLSTATE and its messages.
#pragma once

#include <stdexcept>
#include <string>

namespace stockloc::db {

// Thrown by every function of the loader when a call fails. what() names the operation and
// holds every diagnostic record of the failed call; sqlstate() is that of the first record
// ("HY000" when the driver gave none).
class Error : public std::runtime_error {
 public:
  Error(std::string sqlstate, const std::string& message)
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}

  const std::string& sqlstate() const noexcept { return sqlstate_; }

 private:
  std::string sqlstate_;
};

}  // namespace stockloc::db
