// One client connection of the service (http_service.h): its requests read one at a time on
// the I/O threads, each within its deadline and limits, answered in order.
//
//   idle      waiting for the first byte of a request (none buffered): `idle_time`
//   head      the head, at most `header_bytes`, then checked (head_checks.h)
//   body      at most `body_bytes`, within `read_time` of the head's first byte
//   answer    on the I/O thread, or by a worker for a route that waits for the pool
//   write     within `read_time`; then the next request, or the close
//
// A connection is closed gracefully: its sending side first, then what the client still
// sends is read and dropped for a moment, so that the answer is not lost to a reset.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/serve/http_message.h"
#include "host/serve/problem.h"
#include "host/serve/routes.h"

namespace stockloc::host::serve {

class HttpService;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket socket, HttpService& service, std::string client);

  void start();
  // Closes the connection at once (from any thread).
  void close();

 private:
  using Clock = std::chrono::steady_clock;

  void wait_for_request();
  void read_head();
  void on_head(boost::beast::error_code error);
  void read_body();
  void on_body(boost::beast::error_code error);
  void dispatch();
  // Writes the answer; `close`: the connection is closed after it.
  void answer(Response response, bool close);
  void on_written(bool close, boost::beast::error_code error);
  // A request refused before its body was read: `close` unless it has none (a body left
  // unread is never taken for the next request).
  void refuse(const Problem& problem, bool close = true);
  // The request is over (answered, or its connection lost).
  void end_request();
  void linger();
  void shut();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  HttpService& service_;
  std::string client_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<Request> request_;
  std::shared_ptr<Response> written_;  // the answer being written
  const Route* route_ = nullptr;
  std::string label_ = "other";  // the route's name in the metrics
  Clock::time_point start_;
  bool in_request_ = false;  // a head was read and its answer is not written yet
  bool late_ = false;        // the head came after the service began to stop
  bool head_only_ = false;   // HEAD: the answer without its body
  bool closing_ = false;
  bool shut_ = false;
  std::size_t dropped_ = 0;  // bytes read and dropped while lingering
};

}  // namespace stockloc::host::serve
