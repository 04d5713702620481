/*
 * Drives one client socket as a chain of asynchronous steps: wait, read and check the head, read
 * the body, run the route, write the answer, then wait again or linger and shut. Each step's
 * handler holds a shared_ptr to the connection, which keeps it alive, as the service stores only a
 * weak one. Handlers run on the stream's executor, a strand, and a worker posts its result back
 * there, so the members need no lock. A request that begin_request() counted must reach
 * end_request() once; on_written() and shut() both call it, whichever comes first.
 */
#include "host/serve/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <iostream>
#include <limits>

#include "host/serve/head_checks.h"
#include "host/serve/http_service.h"

namespace stockloc::host::serve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

// How long, and how much, a closing connection reads what its client still sends.
constexpr auto kLinger = std::chrono::milliseconds(1000);
constexpr std::size_t kLingerBytes = 4 << 20;
constexpr std::size_t kReadSize = 8192;

Response problem_answer(const Problem& problem) {
  Response response;
  response.set("Cache-Control", "no-store");
  send(response, problem);
  return response;
}

}  // namespace

HttpConnection::HttpConnection(net::ip::tcp::socket socket, HttpService& service,
                               std::string client)
    : stream_(std::move(socket)), service_(service), client_(std::move(client)) {}

void HttpConnection::start() {
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
}

void HttpConnection::close() {
  net::post(stream_.get_executor(), [self = shared_from_this()] { self->shut(); });
}

void HttpConnection::wait_for_request() {
  if (buffer_.size() > 0) return read_head();  // pipelined: the next request is here
  stream_.expires_after(service_.limits().idle_time);
  stream_.async_read_some(buffer_.prepare(kReadSize),
                          [self = shared_from_this()](beast::error_code error, std::size_t read) {
                            self->buffer_.commit(read);
                            if (error) {
                              if (error == beast::error::timeout)
                                self->service_.metrics().timed_out("idle");
                              return self->shut();
                            }
                            self->read_head();
                          });
}

// start_ is the arrival of the first bytes, or for a pipelined request the end of the previous
// write; latency and the route's deadline both count from it.
void HttpConnection::read_head() {
  start_ = Clock::now();
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(service_.limits().header_bytes));
  // The declared length is checked with the head (head_checks.h); the limit holds for the
  // body as it is read.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  // read_body() does not renew this, so head, interim answer and body share one read_time: with 10
  // s, a head that took 7 s leaves 3 s for the body.
  stream_.expires_after(service_.limits().read_time);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_head(error); });
}

void HttpConnection::on_head(beast::error_code error) {
  // Reset first, so that a head that fails to parse is counted under "other" and not under the
  // previous request's route.
  route_ = nullptr;
  label_ = "other";
  if (error == beast::error::timeout) {
    service_.metrics().timed_out("reading");
    return shut();
  }
  if (error == http::error::end_of_stream || error == net::error::eof ||
      error == net::error::operation_aborted || error == net::error::connection_reset)
    return shut();
  if (error == http::error::header_limit)
    return refuse(Problem(431, problem_type::kHeadTooLarge, "The request's head is too large",
                          "the head is larger than the service takes (" +
                              std::to_string(service_.limits().header_bytes) + " bytes)"));
  if (error)
    return refuse(Problem(400, problem_type::kInvalidBody, "The request cannot be read as HTTP",
                          error.message()));

  const RequestHead& head = parser_->get().base();
  late_ = service_.begin_request();
  in_request_ = true;
  head_only_ = head.method() == http::verb::head;
  route_ = service_.routes().find(target_path(head.target()));
  if (route_) label_ = route_->path;
  // The parser is done after the head when no body was announced. A GET refused with 404 may thus
  // keep its connection, while a POST with Content-Length: 10 refused with 404 closes it.
  if (auto refused = refuse_head(head, route_, service_.head_rules(), service_.routes()))
    // A head that cannot be read as one request (400) leaves no boundary to trust either.
    return refuse(*refused, !parser_->is_done() || refused->status() == 400);

  if (parser_->is_done()) return dispatch();
  if (beast::iequals(head[http::field::expect], "100-continue")) {
    // Static, because the buffer must outlive the asynchronous write. The line is sent only after
    // the head passed its checks, so a refused client is not invited to send its body.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(stream_, net::buffer(kContinue),
                     [self = shared_from_this()](beast::error_code written, std::size_t) {
                       if (written) return self->shut();
                       self->read_body();
                     });
    return;
  }
  read_body();
}

void HttpConnection::read_body() {
  parser_->body_limit(service_.limits().body_bytes);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_body(error); });
}

void HttpConnection::on_body(beast::error_code error) {
  if (error == beast::error::timeout) {
    service_.metrics().timed_out("reading");
    return shut();
  }
  if (error == http::error::body_limit)
    return refuse(Problem(413, problem_type::kTooLarge, "The request body is too large",
                          "the body is larger than the service takes (" +
                              std::to_string(service_.limits().body_bytes) + " bytes)"));
  if (error == http::error::partial_message || error == net::error::eof ||
      error == net::error::operation_aborted || error == net::error::connection_reset)
    return shut();
  if (error)
    return refuse(Problem(400, problem_type::kInvalidBody, "The request cannot be read as HTTP",
                          error.message()));
  dispatch();
}

// Moves the message out of the parser; bytes read beyond it stay in buffer_ for the next request.
// route_ is used unchecked, which relies on refuse_head() having refused a null route.
void HttpConnection::dispatch() {
  request_.emplace(parser_->release());
  parser_.reset();
  if (late_ && route_->while_stopping)
    if (std::optional<Response> response = route_->while_stopping())
      return answer(std::move(*response), true);
  // Counted from the head, so reading and queueing use it up: with 30 s, 4 s of reading and 1 s in
  // the queue leave the route 25 s.
  const auto deadline = start_ + service_.limits().request_time;
  // May run on a worker thread. It touches only route_ and *request_, which the I/O side leaves
  // unchanged until answer() runs.
  auto work = [self = shared_from_this(), deadline] {
    Response response;
    try {
      self->route_->answer(*self->request_, response, deadline);
    } catch (const std::exception& e) {
      std::cerr << "stockloc serve: " << e.what() << "\n";
      response = problem_answer(Problem(500, problem_type::kInternal, "Internal error",
                                        "the service could not answer; its log says why"));
    }
    return response;
  };
  if (!route_->uses_pool) return answer(work(), false);
  auto self = shared_from_this();
  service_.workers().submit(
      [self, work] {
        // work() runs in the capture, on the worker; only the finished response crosses to the
        // connection's strand.
        net::post(self->stream_.get_executor(), [self, response = work()]() mutable {
          self->answer(std::move(response), false);
        });
      },
      [self] {
        net::post(self->stream_.get_executor(), [self] {
          self->answer(problem_answer(Problem(503, problem_type::kBusy, "The service is busy",
                                              "every worker was busy for the whole wait")
                                          .with_header("Retry-After", "1")),
                       false);
        });
      });
}

void HttpConnection::refuse(const Problem& problem, bool close) {
  answer(problem_answer(problem), close);
}

void HttpConnection::answer(Response response, bool close) {
  // Worked out before request_ and parser_ are reset below. A refusal has no request_ yet, so the
  // parser's head decides; without a complete head the connection closes.
  const bool keep_alive = request_
                              ? request_->keep_alive()
                              : parser_ && parser_->is_header_done() && parser_->get().keep_alive();
  close = close || late_ || !keep_alive;
  response.version(request_ ? request_->version() : 11);
  response.keep_alive(!close);
  response.prepare_payload();
  // A HEAD answer still announces the length of the body it leaves out: a 120-byte body is
  // cleared, but Content-Length stays 120.
  if (head_only_) {
    const std::size_t length = response.body().size();
    response.body().clear();
    response.content_length(length);
  }
  // Counted before it is sent, so that a client that has its answer finds it counted.
  service_.metrics().request(label_, static_cast<int>(response.result_int()),
                             in_request_ ? Clock::now() - start_ : Clock::duration{});
  written_ = std::make_shared<Response>(std::move(response));
  request_.reset();
  parser_.reset();
  stream_.expires_after(service_.limits().read_time);
  http::async_write(stream_, *written_,
                    [self = shared_from_this(), close](beast::error_code error, std::size_t) {
                      self->on_written(close, error);
                    });
}

void HttpConnection::on_written(bool close, beast::error_code error) {
  written_.reset();
  end_request();
  if (error) {
    if (error == beast::error::timeout) service_.metrics().timed_out("writing");
    return shut();
  }
  if (close) return linger();
  wait_for_request();
}

void HttpConnection::end_request() {
  if (!in_request_) return;
  in_request_ = false;
  // A late request was never added to working_, an unsigned count; taking it off would stop the
  // service early or wrap below zero.
  if (!late_) service_.end_request();
  late_ = false;
}

void HttpConnection::linger() {
  if (closing_ || shut_) return shut();
  closing_ = true;
  beast::error_code ignored;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLinger);
  struct Drop {
    std::shared_ptr<HttpConnection> self;
    void operator()(beast::error_code error, std::size_t read) {
      self->dropped_ += read;
      self->buffer_.clear();
      // The byte limit is 4194304; with full reads of 8192 the 512th reaches it exactly and the
      // 513th ends the drain.
      if (error || self->dropped_ > kLingerBytes) return self->shut();
      self->stream_.async_read_some(self->buffer_.prepare(kReadSize), std::move(*this));
    }
  };
  buffer_.clear();
  stream_.async_read_some(buffer_.prepare(kReadSize), Drop{shared_from_this()});
}

// Only the first call acts. Closing the stream makes pending operations end with an error, and
// their handlers call shut() again and return at once. closed() frees the connection's place under
// the caps.
void HttpConnection::shut() {
  if (shut_) return;
  shut_ = true;
  end_request();
  beast::error_code ignored;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  stream_.close();
  service_.closed(this, client_);
}

}  // namespace stockloc::host::serve
