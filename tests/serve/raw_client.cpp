/*
 * Drives an HTTP service over plain IPv4 loopback sockets and cuts the bytes that come back into
 * answers. A test connects, sends text it built with or without the request builder, then reads;
 * the readers alternate between taking a complete answer from the socket's buffer and waiting for
 * more bytes until one deadline. Bytes beyond an answer stay in a per-thread buffer keyed by
 * descriptor, so a socket must be read on one thread. The check for a closed connection bypasses
 * that buffer and discards what it receives, so answers have to be read before it.
 */
#include "tests/serve/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace stockloc::testing_serve {

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there within the time left; false at the end of the stream or the deadline.
bool read_more(int socket, std::string& into, Clock::time_point until) {
  // The time left is recomputed for each read, so a peer that trickles bytes cannot extend the
  // wait. Under one millisecond truncates to 0 and counts as expired.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  if (left.count() <= 0) return false;
  pollfd ready{socket, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[65536];
  const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// One answer from the front of `bytes`, removed from it; nothing while it is incomplete.
std::optional<RawAnswer> take_answer(std::string& bytes, bool head_only) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  RawAnswer answer;
  std::istringstream head(bytes.substr(0, end));
  std::string line;
  std::getline(head, line);
  if (line.size() < 12) return std::nullopt;
  // In "HTTP/1.1 200 OK" the code starts at index 9, after the eight characters of the version and
  // a space; hence the minimum of 12 above.
  answer.status = std::stoi(line.substr(9, 3));
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  std::size_t length = 0;
  if (!head_only && answer.headers.contains("content-length"))
    length = std::stoul(answer.headers["content-length"]);
  // The 4 is the blank line's "\r\n\r\n". With the head ending at 40 and a Content-Length of 5, 49
  // bytes must be there; until then the buffer is left untouched for the next try.
  if (bytes.size() < end + 4 + length) return std::nullopt;
  answer.body = bytes.substr(end + 4, length);
  bytes.erase(0, end + 4 + length);
  return answer;
}

// What was read from each socket and not yet taken as an answer.
thread_local std::map<int, std::string> pending;

}  // namespace

std::size_t raise_descriptor_limit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  // Read again so that the result is the limit in force, even if the raise was refused.
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<std::size_t>(limit.rlim_cur);
}

int connect_to(int port, const std::string& source) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // The source port stays 0, so the system picks a free one while the address is fixed.
  if (bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(socket);
    return -1;
  }
  // The system reuses descriptor numbers; without this, leftovers of an earlier connection would
  // be read as this one's answer.
  pending.erase(socket);
  return socket;
}

bool send_all(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process. A send may take only part of the bytes, hence the loop.
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<RawAnswer> read_answer(int socket, std::chrono::milliseconds wait, bool head_only) {
  const auto until = Clock::now() + wait;
  std::string& bytes = pending[socket];
  for (;;) {
    if (auto answer = take_answer(bytes, head_only)) return answer;
    if (!read_more(socket, bytes, until)) return take_answer(bytes, head_only);
  }
}

std::vector<RawAnswer> read_answers(int socket, std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  std::string& bytes = pending[socket];
  std::vector<RawAnswer> answers;
  for (;;) {
    while (auto answer = take_answer(bytes, false)) answers.push_back(std::move(*answer));
    if (!read_more(socket, bytes, until)) return answers;
  }
}

bool closed_by_peer(int socket, std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{socket, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    if (recv(socket, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

std::string request(const std::string& method, const std::string& target,
                    const std::vector<std::string>& head_lines, const std::string& body) {
  std::string text = method + " " + target + " HTTP/1.1\r\n";
  for (const std::string& line : head_lines) text += line + "\r\n";
  // A POST with an empty body still announces "Content-Length: 0"; other methods get the header
  // only with a body.
  if (!body.empty() || method == "POST")
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

std::size_t resident_bytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

}  // namespace stockloc::testing_serve
