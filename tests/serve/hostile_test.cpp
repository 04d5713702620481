// stockloc serve under hostile and careless clients, at the socket level, on loopback: crowds
// of slow and idle connections beside the probes, thousands of keep-alive clients, bodies
// above the limit in every encoding, framing that could smuggle a request, pipelining and
// half-closed clients, every method on every route, the media-type and Host checks, a second
// service on the port, and SIGTERM under load. Every crowd is bounded in count, and every
// wait in time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "tests/host/host_fixture.h"
#include "tests/serve/raw_client.h"
#include "tests/serve/service_process.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_serve {
namespace {

using json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr auto kWait = 30s;
const std::string kHost = "Host: 127.0.0.1";
const std::string kJson = "Content-Type: application/json";

std::string check_order(const std::string& order) {
  return request("POST", "/v1/check-order", {kHost, kJson}, json{{"order_number", order}}.dump());
}

// One request on a connection of its own; its answer (status 0 when none came).
RawAnswer ask(int port, const std::string& bytes, const std::string& source = "127.0.0.1",
              std::chrono::seconds wait = kWait) {
  const int socket = connect_to(port, source);
  if (socket < 0) return {};
  RawAnswer answer;
  if (send_all(socket, bytes))
    answer = read_answer(socket, wait, bytes.rfind("HEAD ", 0) == 0).value_or(RawAnswer{});
  close(socket);
  return answer;
}

// The value of one sample ("name{labels}") in the text of /metrics, 0 when it is not there.
double sample_of(const std::string& metrics, const std::string& sample) {
  std::istringstream lines(metrics);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(sample + " ", 0) == 0) return std::stod(line.substr(sample.size() + 1));
  return 0;
}

double metric(int port, const std::string& sample) {
  return sample_of(ask(port, request("GET", "/metrics", {kHost})).body, sample);
}

// Polls /metrics until `sample` reaches `least`, for at most kWait; its last value.
double metric_reaching(int port, const std::string& sample, double least) {
  double value = 0;
  for (auto until = std::chrono::steady_clock::now() + kWait;
       (value = metric(port, sample)) < least && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(100ms);
  return value;
}

// `count` connections, spread over the addresses 127.0.SUBNET.1, .2, ... `per_address` each.
std::vector<int> crowd(int port, int subnet, std::size_t count, std::size_t per_address) {
  std::vector<int> sockets;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string source =
        "127.0." + std::to_string(subnet) + "." + std::to_string(i / per_address + 1);
    sockets.push_back(connect_to(port, source));
  }
  return sockets;
}

void close_all(std::vector<int>& sockets) {
  for (int socket : sockets)
    if (socket >= 0) close(socket);
  sockets.clear();
}

class HostileTest : public testing_host::HostTest {
 protected:
  void SetUp() override { SetUp(db::Engine::sqlite); }
  void SetUp(db::Engine engine) {
    STOCKLOC_SKIP_UNLESS_SELECTED(engine);
    HostTest::SetUp();
    descriptors_ = raise_descriptor_limit();
    database_.emplace(engine);
    database_->load_sample();
  }
  void TearDown() override {
    database_.reset();
    HostTest::TearDown();
  }
  const std::string& connect() const { return database_->connection_string(); }

  std::unique_ptr<ServiceProcess> start(std::vector<std::string> options = {},
                                        std::map<std::string, std::string> environment = {}) {
    options.push_back("--connect");
    options.push_back(connect());
    environment.emplace("STOCKLOC_HOME", home().string());
    return std::make_unique<ServiceProcess>(options, environment);
  }

  // The crowd of a test and the service's side of it need twice its count of descriptors.
  bool descriptors_for(std::size_t connections) const {
    return descriptors_ >= 2 * connections + 256;
  }

 private:
  std::optional<testsupport::TestDatabase> database_;
  std::size_t descriptors_ = 0;
};

#define STOCKLOC_SKIP_UNLESS_DESCRIPTORS(count) \
  if (!descriptors_for(count))                  \
  GTEST_SKIP() << "the hard limit of open files is too low for " << (count) << " connections"

// The same on both engines: the tests whose load reaches the entries.
class HostileEngineTest : public HostileTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  void SetUp() override { HostileTest::SetUp(GetParam()); }
};

// 2,000 idle connections and 1,000 that trickle a head hold no worker: the probes are
// answered beside them, and each is closed once its deadline passes, and counted.
TEST_F(HostileTest, SlowAndIdleClientsLeaveTheProbesAnswered) {
  STOCKLOC_SKIP_UNLESS_DESCRIPTORS(3000);
  auto service = start({"--read-time", "3", "--idle-time", "4"});
  const int port = service->port();
  std::vector<int> idle = crowd(port, 2, 2000, 100);
  std::vector<int> slow = crowd(port, 3, 1000, 100);
  for (int socket : slow)
    ASSERT_TRUE(send_all(socket, "POST /v1/check-order HTTP/1.1\r\nHost: 127.0.0.1\r\nConte"));
  ASSERT_EQ(std::count(idle.begin(), idle.end(), -1) + std::count(slow.begin(), slow.end(), -1), 0);

  // Every one accepted (the kernel completes a connection before the service takes it).
  EXPECT_GE(metric_reaching(port, "stockloc_http_connections_open", 3000), 3000);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ask(port, request("GET", "/healthz", {kHost})).status, 200);
    const RawAnswer order = ask(port, check_order("2"));
    ASSERT_EQ(order.status, 200) << order.body;
    EXPECT_EQ(json::parse(order.body)["return_code"], "00490");
  }

  // Past their deadlines: every one closed by the service, and counted.
  EXPECT_GE(metric_reaching(port, "stockloc_http_timeouts_total{phase=\"reading\"}", 1000), 1000);
  EXPECT_GE(metric_reaching(port, "stockloc_http_timeouts_total{phase=\"idle\"}", 2000), 2000);
  std::size_t closed = 0;
  for (int socket : slow) closed += closed_by_peer(socket, 1s);
  for (int socket : idle) closed += closed_by_peer(socket, 1s);
  EXPECT_EQ(closed, 3000u);
  close_all(idle);
  close_all(slow);
  EXPECT_EQ(ask(port, check_order("3")).status, 200);
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

// Beyond the caps a connection is closed at once, and counted by cap.
TEST_F(HostileTest, ConnectionsBeyondTheCapsAreClosedAtOnce) {
  auto service = start({"--max-connections", "50", "--max-client-connections", "20"});
  const int port = service->port();
  std::vector<int> one_client = crowd(port, 4, 25, 25);
  std::size_t answered = 0;
  std::size_t refused = 0;
  for (int socket : one_client) {
    send_all(socket, request("GET", "/healthz", {kHost}));
    const auto answer = read_answer(socket, kWait);
    answered += answer && answer->status == 200;
    refused += !answer && closed_by_peer(socket, kWait);
  }
  EXPECT_EQ(answered, 20u);
  EXPECT_EQ(refused, 5u);
  // 20 more from each of two other addresses reach the total cap of 50.
  std::vector<int> others = crowd(port, 5, 40, 20);
  for (int socket : others) send_all(socket, request("GET", "/healthz", {kHost}));
  std::size_t beyond_total = 0;
  for (int socket : others) beyond_total += !read_answer(socket, kWait).has_value();
  EXPECT_EQ(beyond_total, 10u);
  close_all(one_client);
  close_all(others);
  EXPECT_EQ(metric_reaching(port, "stockloc_http_connections_refused_total{cap=\"client\"}", 5), 5);
  EXPECT_EQ(metric(port, "stockloc_http_connections_refused_total{cap=\"connections\"}"), 10);
}

// 3,000 clients, each with a request at once on a connection of its own, all answered with the
// order's own answer; then each asks again on the same connection.
TEST_P(HostileEngineTest, ThreeThousandKeepAliveClientsAreAllAnswered) {
  STOCKLOC_SKIP_UNLESS_DESCRIPTORS(3000);
  auto service = start({"--idle-time", "120", "--queue-time", "120", "--request-time", "120"});
  const int port = service->port();
  std::map<std::string, std::string> expected;
  for (int order = 1; order <= 16; ++order) {
    const RawAnswer answer = ask(port, check_order(std::to_string(order)));
    ASSERT_EQ(answer.status, 200) << answer.body;
    expected[std::to_string(order)] = json::parse(answer.body)["return_code"];
  }
  constexpr std::size_t kClients = 3000;
  std::vector<int> clients = crowd(port, 6, kClients, 100);
  ASSERT_EQ(std::count(clients.begin(), clients.end(), -1), 0);
  for (std::size_t i = 0; i < kClients; ++i)
    ASSERT_TRUE(send_all(clients[i], check_order(std::to_string(i % 16 + 1))));

  std::atomic<std::size_t> right{0};
  std::atomic<std::size_t> again{0};
  std::vector<std::thread> readers;
  constexpr std::size_t kReaders = 16;
  for (std::size_t r = 0; r < kReaders; ++r)
    readers.emplace_back([&, r] {
      for (std::size_t i = r; i < kClients; i += kReaders) {
        const auto answer = read_answer(clients[i], kWait * 4);
        if (answer && answer->status == 200 &&
            json::parse(answer->body)["return_code"] == expected[std::to_string(i % 16 + 1)])
          ++right;
      }
      for (std::size_t i = r; i < kClients; i += kReaders) {
        if (!send_all(clients[i], request("GET", "/healthz", {kHost}))) continue;
        const auto answer = read_answer(clients[i], kWait);
        again += answer && answer->status == 200;
      }
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(right, kClients);
  EXPECT_EQ(again, kClients);
  close_all(clients);
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

// Bodies above --max-body: a declared length is refused from the head, a chunked body as it
// passes the limit, a body without the token before it is read; the process does not grow.
TEST_F(HostileTest, BodiesAboveTheLimitAreRefusedWithoutBeingKept) {
  const std::string token = "token-of-the-hostile-test";
  const std::filesystem::path file = home() / "token";
  std::ofstream(file) << token << "\n";
  auto service = start({"--max-body", "65536", "--token-file", file.string()});
  const int port = service->port();
  const std::string authorized = "Authorization: Bearer " + token;
  const std::size_t before = resident_bytes(service->pid());

  // Declared: 512 MiB, none of it sent, refused at once.
  for (const std::string& head : {authorized, std::string("X-Nothing: 0")}) {
    const int socket = connect_to(port);
    ASSERT_TRUE(send_all(socket, "POST /v1/check-order HTTP/1.1\r\n" + kHost + "\r\n" + kJson +
                                     "\r\n" + head + "\r\nContent-Length: 536870912\r\n\r\n"));
    const auto answer = read_answer(socket, kWait);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, head == authorized ? 413 : 401);
    EXPECT_TRUE(closed_by_peer(socket, kWait));
    close(socket);
  }

  // Chunked: 8 clients at once, each sending up to 64 MiB in 64 KiB chunks.
  std::vector<std::thread> senders;
  std::atomic<std::size_t> refused{0};
  for (int client = 0; client < 8; ++client)
    senders.emplace_back([&, client] {
      const bool with_token = client % 2 == 0;
      const int socket = connect_to(port);
      std::string head = "POST /v1/check-order HTTP/1.1\r\n" + kHost + "\r\n" + kJson +
                         "\r\nTransfer-Encoding: chunked\r\n";
      if (with_token) head += authorized + "\r\n";
      send_all(socket, head + "\r\n");
      const std::string chunk = "10000\r\n" + std::string(65536, ' ') + "\r\n";
      for (int i = 0; i < 1024 && send_all(socket, chunk); ++i) {
      }
      const auto answer = read_answer(socket, kWait);
      if (answer && answer->status == (with_token ? 413 : 401)) ++refused;
      close(socket);
    });
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(refused, 8u);
  // Kept, the bodies would hold 512 MiB; the bound leaves room for what a sanitizer's
  // quarantine keeps of the buffers freed meanwhile.
  EXPECT_LT(resident_bytes(service->pid()), before + (128u << 20));

  // A chunked body within the limit is taken.
  const std::string body = json{{"order_number", "2"}}.dump();
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  const RawAnswer small = ask(
      port, "POST /v1/check-order HTTP/1.1\r\n" + kHost + "\r\n" + kJson + "\r\n" + authorized +
                "\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n");
  EXPECT_EQ(small.status, 200) << small.body;

  // A head above its limit.
  const RawAnswer large_head =
      ask(port, request("GET", "/healthz", {kHost, "X-Filler: " + std::string(40000, 'a')}));
  EXPECT_EQ(large_head.status, 431);
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

// Framing that two readers could split differently: one 400, and nothing after it read as a
// request of its own.
TEST_F(HostileTest, FramingThatCouldSmuggleIsRefused) {
  auto service = start();
  const std::string body = json{{"order_number", "2"}}.dump();
  const std::string smuggled = "GET /healthz HTTP/1.1\r\n" + kHost + "\r\n\r\n";
  const std::string length = "Content-Length: " + std::to_string(body.size());
  const std::vector<std::vector<std::string>> heads = {
      {length, "Transfer-Encoding: chunked"},
      {"Transfer-Encoding: chunked", length},
      {length, length},
      {length, "Content-Length: 3"},
      {"Content-Length: " + std::to_string(body.size()) + ", " + std::to_string(body.size())},
      {"Transfer-Encoding: gzip"},
      {"Transfer-Encoding: gzip, chunked", length},
      {"Transfer-Encoding: chunked", "Transfer-Encoding: chunked"},
      {"Transfer-Encoding: identity"},
  };
  for (const auto& lines : heads) {
    std::string text = "POST /v1/check-order HTTP/1.1\r\n" + kHost + "\r\n" + kJson + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    SCOPED_TRACE(text);
    const int socket = connect_to(service->port());
    ASSERT_TRUE(send_all(socket, text + "\r\n" + body + smuggled));
    const std::vector<RawAnswer> answers = read_answers(socket, 5s);
    close(socket);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 400);
    EXPECT_EQ(answers[0].headers.at("connection"), "close");
  }
}

// Requests sent together are answered in their order; a client that closed its sending side
// after them still has every answer.
TEST_F(HostileTest, PipelinedAndHalfClosedRequestsAreAnswered) {
  auto service = start();
  for (const bool half_close : {false, true}) {
    SCOPED_TRACE(half_close ? "half-closed" : "open");
    const int socket = connect_to(service->port());
    ASSERT_TRUE(send_all(socket, check_order("2") + request("GET", "/healthz", {kHost}) +
                                     check_order("3") + check_order("1")));
    if (half_close) shutdown(socket, SHUT_WR);
    std::vector<RawAnswer> answers;
    while (answers.size() < 4)
      if (auto answer = read_answer(socket, kWait))
        answers.push_back(std::move(*answer));
      else
        break;
    close(socket);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(json::parse(answers[0].body)["return_code"], "00490");
    EXPECT_EQ(json::parse(answers[1].body)["status"], "alive");
    EXPECT_EQ(json::parse(answers[2].body)["return_code"], "01097");
    EXPECT_EQ(answers[3].status, 200);
    EXPECT_EQ(json::parse(answers[3].body)["inputs"]["order_number"], "1");
  }
}

// Every method on every route the API description names: the route's own, HEAD where GET is,
// 405 with Allow for the others; and every answer counted with the status it was answered with.
TEST_F(HostileTest, EveryMethodOnEveryRoute) {
  auto service = start();
  const int port = service->port();
  const json description = json::parse(ask(port, request("GET", "/openapi.json", {kHost})).body);
  std::map<std::pair<std::string, int>, int> sent = {{{"/openapi.json", 200}, 1}};
  for (const auto& [path, item] : description["paths"].items()) {
    const bool is_get = item.contains("get");
    ASSERT_NE(is_get, item.contains("post")) << path;
    for (const std::string method : {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
      SCOPED_TRACE(method + " " + path);
      const bool own = is_get ? method == "GET" || method == "HEAD" : method == "POST";
      const RawAnswer answer =
          ask(port, request(method, path, {kHost, kJson}, method == "POST" ? "{}" : ""));
      if (!own) {
        EXPECT_EQ(answer.status, 405);
        EXPECT_EQ(answer.headers.at("allow"), is_get ? "GET, HEAD" : "POST");
      } else if (is_get) {
        EXPECT_EQ(answer.status, 200);
        if (method == "HEAD") {
          EXPECT_EQ(answer.body, "");
          const RawAnswer get = ask(port, request("GET", path, {kHost}));
          ++sent[{path, get.status}];
          if (path != "/metrics") {
            EXPECT_EQ(answer.headers.at("content-length"), get.headers.at("content-length"));
          }
        }
      } else {
        EXPECT_EQ(answer.status, 400);  // a body without the route's fields
      }
      ++sent[{path, answer.status}];
    }
  }
  EXPECT_EQ(ask(port, request("GET", "/nothing", {kHost})).status, 404);
  EXPECT_EQ(ask(port, request("GET", "/healthz", {"Host: elsewhere.example"})).status, 421);
  EXPECT_EQ(ask(port, request("POST", "/v1/stock", {kHost}, "{}")).status, 415);
  EXPECT_EQ(ask(port, "GARBAGE\r\n\r\n").status, 400);
  sent[{"other", 404}] = 1;
  sent[{"/healthz", 421}] = 1;
  sent[{"/v1/stock", 415}] = 1;
  sent[{"other", 400}] = 1;
  const std::string metrics = ask(port, request("GET", "/metrics", {kHost})).body;
  for (const auto& [key, count] : sent)
    EXPECT_EQ(sample_of(metrics, "stockloc_http_requests_total{route=\"" + key.first +
                                     "\",status=\"" + std::to_string(key.second) + "\"}"),
              count)
        << key.first << " " << key.second;
}

// A POST whose body is not JSON by its type: 415. The Host of a service on loopback: a name
// of this machine or an allowed one; none in HTTP/1.1: 400.
TEST_F(HostileTest, MediaTypeAndHostAreChecked) {
  auto service = start({"--allowed-host", "stockloc.test, Other.Test"});
  const int port = service->port();
  const std::string body = json{{"order_number", "2"}}.dump();
  const std::string self = std::to_string(port);
  const struct {
    std::vector<std::string> head;
    int status;
  } cases[] = {
      {{kHost, kJson}, 200},
      {{kHost, "Content-Type: application/json; charset=utf-8"}, 200},
      {{kHost, "Content-Type: Application/JSON"}, 200},
      {{kHost, "Content-Type: text/plain"}, 415},
      {{kHost, "Content-Type: application/x-www-form-urlencoded"}, 415},
      {{kHost, "Content-Type: multipart/form-data; boundary=x"}, 415},
      {{kHost}, 415},
      {{"Host: 127.0.0.1:" + self, kJson}, 200},
      {{"Host: localhost:" + self, kJson}, 200},
      {{"Host: [::1]:" + self, kJson}, 200},
      {{"Host: stockloc.test", kJson}, 200},
      {{"Host: other.test:" + self, kJson}, 200},
      {{"Host: attacker.example", kJson}, 421},
      {{"Host: 127.0.0.1.attacker.example", kJson}, 421},
      {{"Host: localhost", "Host: attacker.example", kJson}, 400},
      {{kJson}, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.head));
    const RawAnswer answer = ask(port, request("POST", "/v1/check-order", c.head, body));
    EXPECT_EQ(answer.status, c.status) << answer.body;
    if (c.status != 200) {
      EXPECT_EQ(answer.headers.at("content-type"), "application/problem+json");
    }
  }
  // HTTP/1.0 has no Host to check.
  const RawAnswer old = ask(port, "GET /healthz HTTP/1.0\r\n\r\n");
  EXPECT_EQ(old.status, 200);
}

// A second service on the port in use does not start: exit 3, naming the address.
TEST_F(HostileTest, ASecondServiceOnThePortDoesNotStart) {
  auto service = start();
  const std::string where = "127.0.0.1:" + std::to_string(service->port());
  const testing_host::RunResult second =
      stockloc({"serve", "--listen", where, "--connect", connect()});
  EXPECT_EQ(second.status, 3);
  EXPECT_THAT(second.err, HasSubstr("cannot listen on " + where));
  EXPECT_EQ(ask(service->port(), request("GET", "/healthz", {kHost})).status, 200);
}

// A problem's detail shows every byte of what it quotes, a NUL and what follows it too.
TEST_F(HostileTest, AProblemShowsEveryByteOfTheField) {
  auto service = start();
  const int port = service->port();
  const RawAnswer field = ask(
      port, request("POST", "/v1/check-order", {kHost, kJson},
                    R"({"order_number": "2", "employee_registration": "a\u0000b\u0001c\u00e9"})"));
  ASSERT_EQ(field.status, 400);
  EXPECT_THAT(json::parse(field.body)["detail"].get<std::string>(),
              HasSubstr("\"a\\x00b\\x01c\xc3\xa9\""));
  const RawAnswer member =
      ask(port, request("POST", "/v1/check-order", {kHost, kJson}, R"({"x\u0000y\u007f": "2"})"));
  ASSERT_EQ(member.status, 400);
  EXPECT_THAT(json::parse(member.body)["detail"].get<std::string>(), HasSubstr("x\\x00y\\x7f"));
}

// SIGTERM with a long list in work and clients asking: /readyz answers "stopping" while the
// service drains, every request taken before the signal is answered in full, a request after
// it 503 or nothing at all; the service exits 0.
TEST_P(HostileEngineTest, StopUnderLoadLosesNothingInWork) {
  // The clients' requests wait for the list's connections as long as the list runs, however
  // slow the machine.
  auto service = start({"--connections", "2", "--max-orders", "4000", "--queue-time", "600",
                        "--request-time", "600"});
  const int port = service->port();
  json list = {{"order_numbers", json::array()}};
  for (int i = 0; i < 4000; ++i) list["order_numbers"].push_back(std::to_string(i % 16 + 1));
  RawAnswer long_answer;
  std::thread long_request([&] {
    long_answer = ask(port, request("POST", "/v1/check-orders", {kHost, kJson}, list.dump()),
                      "127.0.0.1", 600s);
  });
  // The list taken before any other request: the only one in flight.
  ASSERT_GE(metric_reaching(port, "stockloc_http_requests_in_flight", 1), 1);

  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> answered{0};
  std::atomic<std::size_t> wrong{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      int socket = -1;
      while (!stopped || socket >= 0) {
        if (socket < 0 && (socket = connect_to(port)) < 0) {
          if (stopped) break;
          continue;
        }
        const bool sent = send_all(socket, check_order("2"));
        const auto answer = sent ? read_answer(socket, kWait) : std::nullopt;
        if (!answer) {
          close(socket);
          socket = -1;
          continue;
        }
        ++answered;
        const bool right =
            (answer->status == 200 && json::parse(answer->body)["return_code"] == "00490") ||
            (answer->status == 503 &&
             json::parse(answer->body)["type"] == "urn:stockloc:problem:stopping");
        if (!right) ++wrong;
        if (answer->headers.contains("connection") && answer->headers.at("connection") == "close") {
          close(socket);
          socket = -1;
        }
      }
    });

  // The list in work: the pool's connections leased by it.
  ASSERT_GE(metric_reaching(port, "stockloc_pool_connections{state=\"in_use\"}", 2), 2);
  ASSERT_EQ(kill(service->pid(), SIGTERM), 0);
  // Until the signal is taken /readyz may also answer 503 "unavailable": the list holds every
  // connection of the pool.
  const auto status_of = [](const RawAnswer& answer) {
    return json::parse(answer.body.empty() ? "{}" : answer.body).value("status", "");
  };
  RawAnswer ready;
  for (int tries = 0; tries < 1000 && status_of(ready) != "stopping"; ++tries) {
    ready = ask(port, request("GET", "/readyz", {kHost}));
    if (status_of(ready) != "stopping") std::this_thread::sleep_for(10ms);
  }
  stopped = true;
  EXPECT_EQ(ready.status, 503);
  EXPECT_EQ(status_of(ready), "stopping");
  long_request.join();
  for (std::thread& client : clients) client.join();
  ASSERT_EQ(long_answer.status, 200) << long_answer.body;
  EXPECT_EQ(json::parse(long_answer.body)["results"].size(), 4000u);
  EXPECT_EQ(json::parse(long_answer.body)["summary"]["orders"], 4000);
  EXPECT_GT(answered, 0u);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

INSTANTIATE_TEST_SUITE_P(Engines, HostileEngineTest,
                         ::testing::Values(db::Engine::sqlite, db::Engine::postgresql),
                         [](const ::testing::TestParamInfo<db::Engine>& param_info) {
                           return testsupport::engine_param_name(param_info);
                         });

}  // namespace
}  // namespace stockloc::testing_serve
