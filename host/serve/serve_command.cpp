// stockloc serve [options]: the entries as an HTTP JSON service with a pool of connections,
// and the web console (http_service.h, api.h).
//
// The connection: --connect, --dsn, else the connection string in STOCKLOC_CONNECT (so that a
// password need not stand on a command line), else the embedded sample database. The token:
// --token-file or STOCKLOC_SERVE_TOKEN (bearer_token.h). SIGTERM or SIGINT: stop accepting,
// answer the requests in flight, close the connections, exit 0.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/cli/commands.h"
#include "host/cli/session_options.h"
#include "host/serve/api.h"
#include "host/serve/connection_pool.h"
#include "host/serve/http_service.h"
#include "host/session/session.h"

namespace stockloc::host {

namespace {

using serve::ServiceSettings;

const std::vector<OptionSpec>& own_options() {
  static const std::vector<OptionSpec> options = {
      {"listen", "ADDR:PORT", "where to listen (default 127.0.0.1:8080; port 0: a free one)"},
      {"connections", "N",
       "ODBC connections of the pool, each used by one request at a time "
       "(default 4)"},
      {"token-file", "FILE",
       "require \"Authorization: Bearer TOKEN\", TOKEN the first line of "
       "FILE (or set STOCKLOC_SERVE_TOKEN)"},
      {"max-body", "BYTES", "largest request body taken (default 1048576)"},
      {"max-orders", "N", "most order numbers of one /v1/check-orders request (default 1000)"},
      {"max-requests", "N", "requests worked on at once (default 64)"},
      {"request-time", "SECONDS", "time a request may take to be answered (default 30)"},
      {"max-connections", "N", "client connections open at once (default 4096)"},
      {"max-client-connections", "N",
       "client connections open at once from one address (default 1024)"},
      {"read-time", "SECONDS", "time to send a request, head and body (default 10)"},
      {"idle-time", "SECONDS", "time a connection may wait between requests (default 5)"},
      {"queue-time", "SECONDS", "time a request may wait for a worker before 503 (default 5)"},
      {"allowed-host", "NAMES",
       "Host names answered besides localhost, 127.0.0.1 and [::1] when listening on "
       "loopback (comma-separated)"},
  };
  return options;
}

// The session's options that a service takes: where to connect and the suite tree.
std::vector<OptionSpec> serve_options() {
  std::vector<OptionSpec> options = own_options();
  for (const OptionSpec& option : session_options())
    if (option.name != "json" && option.name != "csv" && option.name != "quiet")
      options.push_back(option);
  return options;
}

std::size_t count_option(const Arguments& arguments, std::string_view name, std::size_t fallback,
                         std::size_t least, std::size_t most) {
  const std::optional<std::string> value = arguments.value(name);
  if (!value) return fallback;
  return static_cast<std::size_t>(whole_number_option(name, *value, static_cast<long long>(least),
                                                      static_cast<long long>(most)));
}

// "127.0.0.1:8080", "[::1]:8080", "localhost:0".
void read_listen(const Arguments& arguments, ServiceSettings& settings) {
  const std::optional<std::string> value = arguments.value("listen");
  if (!value) return;
  const std::size_t colon = value->rfind(':');
  std::string address = colon == std::string::npos ? "" : value->substr(0, colon);
  if (address.size() > 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  if (address.empty() || colon == std::string::npos)
    usage_error("--listen: \"" + *value + "\" is not ADDR:PORT (such as 127.0.0.1:8080)");
  settings.address = address;
  settings.port =
      static_cast<int>(whole_number_option("listen", value->substr(colon + 1), 0, 65535));
}

bool loopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// Every connection is a descriptor: the soft limit raised to the hard one, and the cap on
// connections lowered to what fits beside the pool, the listener and the suite's files.
void fit_descriptors(serve::ServiceLimits& limits, std::size_t pool) {
  rlimit descriptors{};
  if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0) return;
  if (descriptors.rlim_cur < descriptors.rlim_max) {
    descriptors.rlim_cur = descriptors.rlim_max;
    setrlimit(RLIMIT_NOFILE, &descriptors);
    getrlimit(RLIMIT_NOFILE, &descriptors);
  }
  const std::size_t reserved = 64 + 2 * pool;
  const std::size_t available = descriptors.rlim_cur > reserved
                                    ? static_cast<std::size_t>(descriptors.rlim_cur) - reserved
                                    : 1;
  if (limits.connections > available) {
    std::cerr << "stockloc serve: " << descriptors.rlim_cur << " file descriptors allowed: at most "
              << available << " connections at once (--max-connections " << limits.connections
              << ")\n";
    limits.connections = available;
  }
}

// SIGTERM and SIGINT, blocked in every thread and taken by one thread that stops the service.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    signal(SIGPIPE, SIG_IGN);
  }
  // Waits in a thread of its own for a signal, then calls stop() until run() has returned.
  template <class Stop>
  void watch(Stop stop) {
    thread_ = std::thread([this, stop] {
      int signal_number = 0;
      sigwait(&signals_, &signal_number);
      while (!finished_) {
        stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  // After run(): ends the watching thread.
  void finish() {
    finished_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  sigset_t signals_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
};

int run_serve(std::span<const std::string> words);

}  // namespace

CommandSpec serve_command() {
  return {
      .name = "serve",
      .usage = {"[options]"},
      .summary = "answers the entries over HTTP (JSON), with a web console",
      .details =
          "POST /v1/check-order, /v1/check-orders, /v1/occupancy, /v1/stock: the "
          "fields of the\n  entry as JSON members, the report of --json as the "
          "answer.\nGET / (the console), /healthz, /readyz, /metrics, "
          "/openapi.json.\nThe connection: --connect, --dsn, else STOCKLOC_CONNECT, "
          "else the embedded\n  sample database. SIGTERM or SIGINT: /readyz answers \"stopping\", "
          "what came\n  before is answered, exit 0.\n",
      .options = serve_options(),
      .run = &run_serve};
}

namespace {

int run_serve(std::span<const std::string> words) {
  // Before any thread is started, so that every thread leaves the signals to the watcher.
  StopSignals stop_signals;
  const std::optional<Arguments> parsed = parse_command(words, *find_command("serve"));
  if (!parsed) return kExitOk;
  const Arguments& arguments = *parsed;
  if (!arguments.positional().empty()) usage_error("serve takes no words, only options");
  SessionOptions session_options = read_session_options(arguments);
  if (!session_options.connection.connect && !session_options.connection.dsn)
    if (const char* connect = std::getenv("STOCKLOC_CONNECT"); connect && *connect)
      session_options.connection.connect = connect;

  ServiceSettings settings;
  read_listen(arguments, settings);
  const std::size_t connections = count_option(arguments, "connections", 4, 1, 1024);
  settings.limits.body_bytes = count_option(arguments, "max-body", 1 << 20, 64, 1 << 30);
  settings.limits.concurrent_requests = count_option(arguments, "max-requests", 64, 1, 4096);
  settings.limits.request_time =
      std::chrono::seconds(count_option(arguments, "request-time", 30, 1, 3600));
  settings.limits.connections = count_option(arguments, "max-connections", 4096, 1, 1000000);
  settings.limits.client_connections =
      count_option(arguments, "max-client-connections", 1024, 1, 1000000);
  settings.limits.read_time =
      std::chrono::seconds(count_option(arguments, "read-time", 10, 1, 3600));
  settings.limits.idle_time =
      std::chrono::seconds(count_option(arguments, "idle-time", 5, 1, 3600));
  settings.limits.queue_time =
      std::chrono::seconds(count_option(arguments, "queue-time", 5, 1, 3600));
  settings.allowed_hosts = arguments.value("allowed-host").value_or("");
  settings.io_threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 1, 4);
  const std::size_t max_orders = count_option(arguments, "max-orders", 1000, 1, 1000000);
  settings.token = serve::BearerToken::load(arguments.value("token-file"));
  if (!loopback(settings.address) && !settings.token)
    std::cerr << "stockloc serve: listening on " << settings.address
              << " without a token: anyone who reaches it may ask\n";

  // Every entry loaded before the first request: the calls then only read the session.
  Session session(session_options, kRsvcheck);
  session.entry(kStkavail);
  session.entry(kLococcup);

  fit_descriptors(settings.limits, connections);
  serve::Metrics metrics;
  serve::ConnectionPool pool(session_options.connection, connections, metrics);
  serve::Api api(session, pool, metrics, max_orders);
  serve::HttpService service(settings, api, metrics);
  service.bind();
  std::cout << "stockloc serve: listening on http://" << settings.address << ":" << service.port()
            << " with " << connections << " connection" << (connections == 1 ? "" : "s") << " ("
            << pool.figures().open << " open)" << std::endl;

  stop_signals.watch([&service] { service.stop(); });
  service.run();
  stop_signals.finish();
  pool.close();
  std::cout << "stockloc serve: stopped" << std::endl;
  return kExitOk;
}

}  // namespace

}  // namespace stockloc::host
