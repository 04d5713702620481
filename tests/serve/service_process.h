// A `stockloc serve` process for a test: started with the given options on a port the system
// chooses (--listen 127.0.0.1:0), its port read from the line it prints when it listens, and
// stopped with SIGTERM when the test is done with it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace stockloc::testing_serve {

class ServiceProcess {
 public:
  // Starts the service and waits until it listens; throws std::runtime_error with what it
  // printed when it ends before.
  ServiceProcess(std::vector<std::string> options, std::map<std::string, std::string> environment);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Sends SIGTERM and waits for the process; its exit status (128 + signal when one ended it).
  int stop();
  // What the process wrote on standard error so far.
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = -1;
  std::string error_path_;
};

}  // namespace stockloc::testing_serve
