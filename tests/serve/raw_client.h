// Clients of the service at the socket level, as a hostile or careless client behaves: bytes
// sent as they are (no library mends a bad request), from a chosen loopback address, answers
// read with a bound on the wait. Loopback only.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stockloc::testing_serve {

// The soft limit of open descriptors raised to the hard one; the new soft limit.
std::size_t raise_descriptor_limit();

// A connection to 127.0.0.1:port from `source` (any address of 127.0.0.0/8); -1 when the
// connection cannot be made.
int connect_to(int port, const std::string& source = "127.0.0.1");

bool send_all(int socket, const std::string& bytes);

struct RawAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// One answer read from `socket` (its body by Content-Length); nothing when the connection
// ends or `wait` passes first. `head_only`: the answer to a HEAD, without a body.
std::optional<RawAnswer> read_answer(int socket, std::chrono::milliseconds wait,
                                     bool head_only = false);
// Every answer until the connection ends or `wait` passes.
std::vector<RawAnswer> read_answers(int socket, std::chrono::milliseconds wait);
// Whether the service closed the connection (end of stream or reset) within `wait`, every
// byte it sent before read and dropped.
bool closed_by_peer(int socket, std::chrono::milliseconds wait);

// A request's bytes: `head_lines` ("Host: ...", ...) and the body with its Content-Length.
std::string request(const std::string& method, const std::string& target,
                    const std::vector<std::string>& head_lines, const std::string& body = {});

// The resident memory of a process, in bytes (VmRSS).
std::size_t resident_bytes(int pid);

}  // namespace stockloc::testing_serve
