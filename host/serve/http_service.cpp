/*
 * Accepts connections under the caps, runs the I/O threads and decides when the service may end.
 * bind() comes before run(), whose accept() re-arms itself after each connection; the connections
 * report back through begin_request(), end_request() and closed(), whose counts and flags mutex_
 * guards. stop() only sets a flag: whichever comes last, stop() or the end_request() that brings
 * working_ to 0, calls finish(), which closes the listener and stops the io_context, and so lets
 * run() return.
 */
#include "host/serve/http_service.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <iostream>

#include "host/calls/failure.h"
#include "host/serve/http_connection.h"

namespace stockloc::host::serve {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The acceptor has its own strand, to which finish() posts its close, so the close never overlaps
// an accept handler.
struct HttpService::Listener {
  explicit Listener(net::io_context& io) : acceptor(net::make_strand(io)), pause(io) {}
  tcp::acceptor acceptor;
  net::steady_timer pause;  // after an accept failed for want of descriptors
  bool warned = false;
};

// The initialisers read settings_, not the parameter that was moved from, so settings_ must stay
// declared before the members built from it.
HttpService::HttpService(ServiceSettings settings, Api& api, Metrics& metrics)
    : settings_(std::move(settings)),
      metrics_(metrics),
      routes_(api, metrics),
      head_rules_{.body_bytes = settings_.limits.body_bytes,
                  .check_host = !loopback_hosts(settings_.address, "").empty(),
                  .allowed_hosts = loopback_hosts(settings_.address, settings_.allowed_hosts),
                  .token = settings_.token},
      io_(std::make_unique<net::io_context>(static_cast<int>(settings_.io_threads))),
      listener_(std::make_unique<Listener>(*io_)),
      workers_(settings_.limits.concurrent_requests, settings_.limits.queue_time, metrics) {}

// Defined here because unique_ptr can delete only complete types, and the header merely declares
// Listener and io_context.
HttpService::~HttpService() = default;

void HttpService::bind() {
  const std::string where = settings_.address + ":" + std::to_string(settings_.port);
  boost::system::error_code error;
  tcp::resolver resolver(*io_);
  const auto endpoints =
      resolver.resolve(settings_.address, std::to_string(settings_.port),
                       tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error || endpoints.empty())
    unreachable("cannot listen on " + where + ": " + (error ? error.message() : "no address"));
  const tcp::endpoint endpoint = endpoints.begin()->endpoint();
  tcp::acceptor& acceptor = listener_->acceptor;
  // SO_REUSEADDR lets a restarted service bind while old connections linger in TIME_WAIT; it
  // never lets two services listen on one port. SO_REUSEPORT, which would, is not set.
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) unreachable("cannot listen on " + where + ": " + error.message());
  port_ = acceptor.local_endpoint().port();
}

void HttpService::accept() {
  // Each connection gets a strand of its own: its handlers never run at the same time, though
  // several threads may run the io_context.
  listener_->acceptor.async_accept(net::make_strand(*io_), [this](boost::system::error_code error,
                                                                  tcp::socket socket) {
    if (error == net::error::operation_aborted || !listener_->acceptor.is_open()) return;
    if (error) {
      // Out of descriptors (or another passing failure): a pause, not a busy loop.
      if (!listener_->warned)
        std::cerr << "stockloc serve: accepting a connection failed: " << error.message() << "\n";
      listener_->warned = true;
      listener_->pause.expires_after(std::chrono::milliseconds(50));
      // The wait's error is ignored: if finish() cancelled it, accept() meets the closed acceptor
      // and its handler ends the chain.
      listener_->pause.async_wait([this](boost::system::error_code) { accept(); });
      return;
    }
    boost::system::error_code ignored;
    const std::string client = socket.remote_endpoint(ignored).address().to_string();
    socket.set_option(tcp::no_delay(true), ignored);  // an answer goes out whole at once
    const char* refused = nullptr;
    std::shared_ptr<HttpConnection> connection;
    {
      std::lock_guard lock(mutex_);
      // The total is tested first. With 4096 and 1024, a client's 1025th connection is refused as
      // "client", or as "connections" if 4096 are already open.
      if (open_.size() >= settings_.limits.connections)
        refused = "connections";
      else if (by_client_[client] >= settings_.limits.client_connections)
        refused = "client";
      if (!refused) {
        connection = std::make_shared<HttpConnection>(std::move(socket), *this, client);
        ++by_client_[client];
        open_.emplace(connection.get(), connection);
      }
    }
    if (refused) {
      metrics_.refused(refused);
      socket.close(ignored);
    } else {
      metrics_.connection(+1);
      connection->start();
    }
    accept();
  });
}

void HttpService::closed(HttpConnection* connection, const std::string& client) {
  std::lock_guard lock(mutex_);
  // A second report finds no entry and changes nothing. Dropping a client's count at 0 keeps
  // by_client_ to the addresses now connected.
  if (open_.erase(connection) == 0) return;
  metrics_.connection(-1);
  if (--by_client_[client] == 0) by_client_.erase(client);
}

bool HttpService::begin_request() {
  std::lock_guard lock(mutex_);
  // Flag and count are handled under one lock, so a request is either waited for by stop() or
  // marked late, never both.
  if (stopping_) return true;
  ++working_;
  return false;
}

void HttpService::end_request() {
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    last = --working_ == 0 && stopping_;
  }
  if (last) finish();
}

void HttpService::run() {
  accept();
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is one of them: io_threads = 2 adds one thread.
  for (std::size_t i = 1; i < settings_.io_threads; ++i)
    threads.emplace_back([this] { io_->run(); });
  io_->run();
  for (std::thread& thread : threads) thread.join();
  workers_.stop();
}

void HttpService::stop() {
  bool idle = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    idle = working_ == 0;
  }
  if (idle) finish();
}

// Every request taken before stop() is answered: the listener and the connections close.
void HttpService::finish() {
  net::post(listener_->acceptor.get_executor(), [this] {
    boost::system::error_code ignored;
    listener_->acceptor.close(ignored);
    listener_->pause.cancel();
    std::vector<std::shared_ptr<HttpConnection>> connections;
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      finished_ = true;
      for (auto& [pointer, connection] : open_)
        if (auto held = connection.lock()) connections.push_back(std::move(held));
    }
    // The held pointers keep the connections alive outside the lock, which closed() takes itself.
    for (auto& connection : connections) connection->close();
    io_->stop();
  });
}

}  // namespace stockloc::host::serve
