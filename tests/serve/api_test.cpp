// stockloc serve on SQLite and PostgreSQL, run as an operator runs it: every route, every kind
// of bad input, answers equal to the CLI's --json, the token, and a stop with requests in
// flight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "db/connection_string.h"
#include "db/loader.h"
#include "tests/host/host_fixture.h"
#include "tests/serve/service_process.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_serve {
namespace {

using json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_host::RunResult;

// A default Answer, with status 0 and empty texts, stands for a request that got no HTTP response
// at all, so a test can tell a closed port from a refusal.
struct Answer {
  int status = 0;
  std::string content_type;
  std::string body;
  // Throws when the body is not JSON, which fails the test that asked. The parsed type is
  // ordered_json, whose objects compare member by member in order, so an EXPECT_EQ of two
  // documents also holds the service to the member order of the CLI's report.
  json document() const { return json::parse(body); }
};

// httplib's Result is false when no response came (connection refused, read timed out), and
// reading through it then would dereference nothing. That case becomes the default Answer with
// status 0.
Answer answer_of(const httplib::Result& result) {
  if (!result) return {};
  return {result->status, result->get_header_value("Content-Type"), result->body};
}

class Client {
 public:
  // With an empty token no Authorization header is sent, which differs from sending a wrong one;
  // the token test uses both. The long read timeout leaves room for list requests that wait their
  // turn for a pooled connection.
  explicit Client(int port, std::string token = {}) : client_("127.0.0.1", port) {
    client_.set_read_timeout(60, 0);
    if (!token.empty()) client_.set_bearer_token_auth(token.c_str());
  }
  Answer get(const std::string& path) { return answer_of(client_.Get(path.c_str())); }
  // Sends the text exactly as given, so that a body which is not valid JSON can reach the service.
  // The overload for json serializes first and then comes here.
  Answer post(const std::string& path, const std::string& body) {
    return answer_of(client_.Post(path.c_str(), body, "application/json"));
  }
  Answer post(const std::string& path, const json& body) { return post(path, body.dump()); }

 private:
  httplib::Client client_;
};

// The value of one sample of /metrics ("name{labels}"), 0 when it is not there.
double metric(const std::string& metrics, const std::string& sample) {
  std::istringstream lines(metrics);
  // The sample has to start the line and be followed by a space, so a name that is merely the
  // beginning of a longer one does not match. For "stockloc_pool_reconnects_total 1" the text
  // after name and space is "1", and 1.0 is returned.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(sample + " ", 0) == 0) return std::stod(line.substr(sample.size() + 1));
  return 0;
}

// The request fields of a sample order, as a check-order body and as CLI options.
json sample_body(const db::SampleOrder& order) {
  // An empty location_filter is left out instead of being sent as "", just as sample_options
  // leaves out its option. The two functions must stay in step, since the reports they lead to are
  // compared whole.
  json body = {{"order_number", order.order_number}};
  if (!order.location_filter.empty()) body["location_filter"] = order.location_filter;
  body["access_flag"] = order.access_flag;
  body["employee_registration"] = order.employee_registration;
  return body;
}
std::vector<std::string> sample_options(const db::SampleOrder& order) {
  std::vector<std::string> options = {"check-order",
                                      order.order_number,
                                      "--json",
                                      "--access-flag",
                                      order.access_flag,
                                      "--employee-registration",
                                      order.employee_registration};
  if (!order.location_filter.empty()) {
    options.push_back("--location-filter");
    options.push_back(order.location_filter);
  }
  return options;
}

// Each test gets a freshly loaded sample database, and both the service from start() and the CLI
// from cli() are pointed at it, so their answers can be compared. The service is a separate
// process: a test reaches it by HTTP through its port and by signals through its pid.
class ServeTest : public testing_host::HostTest, public ::testing::WithParamInterface<db::Engine> {
 protected:
  // The check of the selected engines comes first, so that no database is made for an engine this
  // run leaves out.
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    HostTest::SetUp();
    database_.emplace(GetParam());
    database_->load_sample();
  }
  // gtest calls this even when SetUp skipped or failed, so database_ may still be empty; reset()
  // on an empty optional does nothing. The steps undo SetUp in reverse order.
  void TearDown() override {
    database_.reset();
    HostTest::TearDown();
  }

  const std::string& connect() const { return database_->connection_string(); }

  // An empty connection means the test's own database. emplace leaves an existing key alone, so a
  // STOCKLOC_HOME passed by the test wins over the fixture's home. The arguments are taken by
  // value because the options are extended here.
  std::unique_ptr<ServiceProcess> start(std::vector<std::string> options = {},
                                        std::map<std::string, std::string> environment = {},
                                        std::string connection = {}) {
    options.push_back("--connect");
    options.push_back(connection.empty() ? connect() : connection);
    environment.emplace("STOCKLOC_HOME", home().string());
    return std::make_unique<ServiceProcess>(options, environment);
  }

  // Appends the same connection string that start() uses by default; comparing the two outputs
  // makes sense only while both read one database.
  RunResult cli(std::vector<std::string> options) {
    options.push_back("--connect");
    options.push_back(connect());
    return stockloc(options);
  }

 private:
  // Optional because it can be built only in SetUp, once the engine is known to be selected.
  std::optional<testsupport::TestDatabase> database_;
};

TEST_P(ServeTest, EveryRouteAnswers) {
  auto service = start();
  Client client(service->port());

  EXPECT_EQ(client.get("/healthz").document()["status"], "alive");
  const Answer ready = client.get("/readyz");
  EXPECT_EQ(ready.status, 200);
  EXPECT_EQ(ready.document()["status"], "ready");

  const Answer page = client.get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_THAT(page.content_type, HasSubstr("text/html"));
  EXPECT_THAT(page.body, HasSubstr("Check an order"));

  // Order 2 does not pass, yet the HTTP status is 200: the check was made, and its outcome is the
  // return_code in the body. Error statuses are for requests that could not be answered.
  const Answer order = client.post("/v1/check-order", json{{"order_number", "2"}});
  ASSERT_EQ(order.status, 200) << order.body;
  EXPECT_EQ(order.document()["return_code"], "00490");

  // Order numbers may come as strings or as numbers, hence the bare 3. The results keep the order
  // of the request, so index 2 below is order 3.
  const Answer list = client.post("/v1/check-orders", json{{"order_numbers", {"1", "2", 3}}});
  ASSERT_EQ(list.status, 200) << list.body;
  const json orders = list.document();
  ASSERT_EQ(orders["results"].size(), 3u);
  EXPECT_EQ(orders["results"][2]["return_code"], "01097");
  EXPECT_EQ(orders["summary"]["orders"], 3);
  EXPECT_EQ(orders["summary"]["codes"]["00490"], 1);

  const Answer occupancy =
      client.post("/v1/occupancy", json{{"function_code", "1"}, {"location", "R06"}});
  ASSERT_EQ(occupancy.status, 200) << occupancy.body;
  EXPECT_EQ(occupancy.document()["outputs"]["weight"], 30.0);

  const Answer stock = client.post(
      "/v1/stock", json{{"function_code", "3"}, {"item_code", "PECA-A"}, {"location_class", "4"}});
  ASSERT_EQ(stock.status, 200) << stock.body;
  EXPECT_EQ(stock.document()["outputs"]["quantity"], 1540.0);

  // Every path the API description names is served, and nothing else is.
  const Answer description = client.get("/openapi.json");
  ASSERT_EQ(description.status, 200);
  const json openapi = description.document();
  EXPECT_EQ(openapi["openapi"].get<std::string>().substr(0, 2), "3.");
  std::vector<std::string> described;
  for (const auto& [path, item] : openapi["paths"].items()) described.push_back(path);
  // The match is exact in both directions, so a route added to or dropped from the description has
  // to be changed here as well.
  EXPECT_THAT(described, ::testing::UnorderedElementsAre("/v1/check-order", "/v1/check-orders",
                                                         "/v1/check-draft", "/v1/occupancy",
                                                         "/v1/stock", "/healthz", "/readyz",
                                                         "/metrics", "/openapi.json", "/"));

  // The counts below are the sum of the calls made above in this test, so another request added
  // before this point may change them.
  const Answer metrics = client.get("/metrics");
  ASSERT_EQ(metrics.status, 200);
  EXPECT_EQ(metric(metrics.body,
                   "stockloc_http_requests_total{route=\"/v1/check-order\",status=\"200\"}"),
            1);
  // Order 2 was checked twice, once alone and once inside the list, and each check counts as an
  // answer: 1 + 1 = 2.
  EXPECT_EQ(
      metric(metrics.body, "stockloc_answers_total{entry=\"RSVCHECK\",return_code=\"00490\"}"), 2);
  // The one call of /v1/occupancy. The order checks made before it add nothing under this entry.
  EXPECT_EQ(
      metric(metrics.body, "stockloc_answers_total{entry=\"LOCOCCUP\",return_code=\"00000\"}"), 1);
  // Durations are counted per request, not per order: the list of three orders counts once.
  EXPECT_EQ(metric(metrics.body,
                   "stockloc_http_request_duration_seconds_count{route=\"/v1/check-"
                   "orders\"}"),
            1);
  // The service was started without --connections, so 4 is its own default.
  EXPECT_EQ(metric(metrics.body, "stockloc_pool_connections{state=\"configured\"}"), 4);
  EXPECT_EQ(metric(metrics.body, "stockloc_pool_connections{state=\"in_use\"}"), 0);
  // The text itself is looked for here, because metric() would give 0 for a missing sample too.
  EXPECT_THAT(metrics.body, HasSubstr("stockloc_pool_reconnects_total 0"));

  // stop() gives the exit status of the process; what the service wrote as errors is shown if it
  // is not 0.
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

// The server holds every write of a token taken on it (a primary, a server of its own) at
// once: the check answers as without one. The wait on a replica: ServeOnReplicaTest below and
// tests/host/read_after_test.
TEST_P(ServeTest, ATokenOfTheServersOwnWritesIsAnsweredAtOnce) {
  if (GetParam() == db::Engine::mariadb)
    GTEST_SKIP() << "the test's MariaDB server keeps no binary log, so it gives no GTID";
  // A token in the form of a PostgreSQL log position, two hexadecimal numbers around a slash.
  // SQLite is asked with this one; on PostgreSQL it is replaced by a real position.
  std::string token = "0/0";
  if (GetParam() == db::Engine::postgresql) {
    testsupport::Connection own(connect());
    // SetUp has already loaded the sample, so the current position lies at or beyond the writes
    // the check needs. A value may be NULL and is held as an optional, hence the dereference; this
    // function gives one row with one value.
    token = *db::query(own.dbc(), "SELECT pg_current_wal_lsn()").at(0).at(0);
  }
  auto service = start();
  Client client(service->port());
  const Answer one = client.post("/v1/check-order", json{{"order_number", "2"}, {"after", token}});
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_EQ(one.document()["return_code"], "00490") << one.body;
  const Answer list =
      client.post("/v1/check-orders", json{{"order_numbers", {"2", "1"}}, {"after", token}});
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.document()["results"][0]["return_code"], "00490") << list.body;
}

TEST_P(ServeTest, EverySampleOrderAnswersAsTheCli) {
  auto service = start();
  Client client(service->port());
  // Collects the orders that can also be asked for in one list, while cli_reports keeps the
  // matching CLI reports at the same positions.
  json list_body = {{"order_numbers", json::array()}};
  std::vector<json> cli_reports;
  for (const db::SampleOrder& order : db::sample_orders()) {
    SCOPED_TRACE(order.order_number + " " + order.description);
    const RunResult printed = cli(sample_options(order));
    // The CLI prints its report with status 0 and with status 1, so both are accepted before the
    // output is parsed. Status 2, as for an unknown option, would leave no report to compare.
    ASSERT_THAT(printed.status, ::testing::AnyOf(0, 1)) << printed.err;
    const json expected = json::parse(printed.out);
    const Answer answer = client.post("/v1/check-order", sample_body(order));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.document(), expected);
    EXPECT_EQ(answer.document()["return_code"], order.expected_code);
    // A list has one set of request fields for all its orders, so an order that needs a filter or
    // another access flag cannot be part of it. The list also sends MAT-A for everyone, so a
    // sample order that gets in here has to carry that registration for the reports to agree.
    if (order.location_filter.empty() && order.access_flag == "N") {
      list_body["order_numbers"].push_back(order.order_number);
      cli_reports.push_back(expected);
    }
  }
  list_body["access_flag"] = "N";
  list_body["employee_registration"] = "MAT-A";
  const Answer list = client.post("/v1/check-orders", list_body);
  ASSERT_EQ(list.status, 200) << list.body;
  const json results = list.document()["results"];
  // Fatal on a mismatch, because the loop below indexes cli_reports with the positions of results.
  ASSERT_EQ(results.size(), cli_reports.size());
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cli_reports[i]);
}

TEST_P(ServeTest, TheExplanationIsTheCliOne) {
  // The service runs with a time limit and the CLI without one; the explanation must come out the
  // same either way.
  auto service = start({"--timeout", "20"});
  Client client(service->port());
  for (const char* order : {"1", "2", "3", "10", "13"}) {
    SCOPED_TRACE(order);
    const RunResult printed =
        cli({"check-order", order, "--explain", "--json", "--employee-registration", "MAT-A"});
    ASSERT_THAT(printed.status, ::testing::AnyOf(0, 1)) << printed.err;
    const json expected = json::parse(printed.out);
    // Without this, two reports that both lack the explanation would compare equal and the test
    // would prove nothing.
    ASSERT_TRUE(expected.contains("explain"));
    const Answer answer = client.post(
        "/v1/check-order",
        json{{"order_number", order}, {"employee_registration", "MAT-A"}, {"explain", true}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.document(), expected);
  }
  const Answer plain =
      client.post("/v1/check-order", json{{"order_number", "2"}, {"explain", false}});
  EXPECT_FALSE(plain.document().contains("explain"));
  // "yes" is a JSON string, not a boolean, and is refused instead of being read as true.
  EXPECT_EQ(client.post("/v1/check-order", json{{"order_number", "2"}, {"explain", "yes"}}).status,
            400);
}

// The rows of a draft as the service takes them and as the CLI reads them.
json draft_rows(const std::vector<std::array<std::string, 4>>& rows) {
  // Starts as an array, not as the default null, so that a draft without rows is sent as [] and
  // still counts as having its "rows" member.
  json list = json::array();
  for (const auto& [item, lot, location, quantity] : rows)
    list.push_back({{"item", item}, {"lot", lot}, {"location", location}, {"quantity", quantity}});
  return list;
}

TEST_P(ServeTest, DraftsAnswerAsTheCliOnAConnectionOfTheirOwn) {
  // One connection: the stored orders checked after each draft are checked on the connection
  // that held it.
  auto service = start({"--connections", "1"});
  Client client(service->port());
  // One plain row, one large quantity, several rows with an unknown item and an empty lot, and a
  // draft with no rows at all. Each goes to the CLI and to the service under order number 2.
  const std::vector<std::vector<std::array<std::string, 4>>> drafts = {
      {{"PECA-A", "L1", "R01", "1"}},
      {{"PECA-A", "L1", "R06", "1000"}},
      {{"PECA-A", "L2", "R01", "10"}, {"PECA-B", "L1", "R02", "5"}, {"NO-SUCH", "", "R01", "1"}},
      {}};
  for (const auto& rows : drafts) {
    // The CLI reads the rows as CSV without a header. The third draft's last row becomes
    // "NO-SUCH,,R01,1". Nothing is quoted, so the values above must not contain commas, quotes or
    // line breaks.
    std::string csv;
    for (const auto& [item, lot, location, quantity] : rows)
      csv += item + "," + lot + "," + location + "," + quantity + "\n";
    // "--rows -" makes the CLI read the rows from its standard input. cli() cannot pass any input,
    // so the connection is written out here.
    const RunResult printed =
        stockloc({"check-order", "2", "--rows", "-", "--explain", "--json", "--connect", connect()},
                 testing_host::with_input(csv));
    ASSERT_THAT(printed.status, ::testing::AnyOf(0, 1)) << printed.err;
    const Answer answer =
        client.post("/v1/check-draft",
                    json{{"order_number", "2"}, {"rows", draft_rows(rows)}, {"explain", true}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.document(), json::parse(printed.out));
    // The session's table is gone: order 2 answers from its stored rows again.
    EXPECT_EQ(client.post("/v1/check-order", json{{"order_number", "2"}}).document()["return_code"],
              "00490");
  }

  // Suggestions as the CLI gives them.
  const RunResult suggested =
      stockloc({"check-order", "--rows", "-", "--suggest", "3", "--json", "--connect", connect()},
               testing_host::with_input("PECA-A,L1,R06,100\n"));
  // Exactly 1, not 0 or 1: the report must be one of a draft that does not pass, so that there is
  // a reason to suggest other locations.
  ASSERT_EQ(suggested.status, 1) << suggested.err;
  const Answer suggestions =
      client.post("/v1/check-draft",
                  json{{"rows", draft_rows({{"PECA-A", "L1", "R06", "100"}})}, {"suggest", 3}});
  ASSERT_EQ(suggestions.status, 200) << suggestions.body;
  EXPECT_EQ(suggestions.document(), json::parse(suggested.out));
  // Equality alone would also hold for two empty lists.
  EXPECT_FALSE(suggestions.document()["suggestions"]["locations"].empty());

  // Every row is checked before anything is called; the problem names the row and column.
  const Answer wide = client.post(
      "/v1/check-draft", json{{"rows", draft_rows({{"PECA-A", "L1", "R01", "1"},
                                                   {"PECA-A", "L1", "R0123456789", "1"}})}});
  // The first row is good, so the problem must point at the second, counted from zero as rows[1].
  // "R0123456789" has 11 characters for a field of 10.
  EXPECT_EQ(wide.status, 400);
  EXPECT_EQ(wide.document()["field"], "rows[1].location");
  EXPECT_EQ(wide.document()["width"], 10);
  const Answer decimals = client.post(
      "/v1/check-draft", json{{"rows", draft_rows({{"PECA-A", "L1", "R01", "1.2345"}})}});
  // "1.2345" is short enough for the field but has more decimals than a quantity takes; it is
  // refused, not rounded.
  EXPECT_EQ(decimals.status, 400);
  EXPECT_EQ(decimals.document()["field"], "rows[0].quantity");
  const Answer missing = client.post(
      "/v1/check-draft", json{{"rows", json::array({{{"item", "PECA-A"}, {"location", "R01"}}})}});
  // Lot and quantity are both absent, and the problem names the lot, which comes first. An absent
  // lot is an error while an empty one is accepted, as the NO-SUCH row above shows.
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.document()["field"], "rows[0].lot");
  // A draft request without "rows" is an error, unlike one with an empty list, which was answered
  // above.
  EXPECT_EQ(client.post("/v1/check-draft", json{{"order_number", "2"}}).status, 400);
  // The row has its four members, so the unknown "colour" is the one thing left to refuse it for:
  // unknown names are not ignored.
  EXPECT_EQ(client
                .post("/v1/check-draft", json{{"rows", json::array({{{"item", "A"},
                                                                     {"lot", ""},
                                                                     {"location", "R01"},
                                                                     {"quantity", "1"},
                                                                     {"colour", "red"}}})}})
                .status,
            400);
  // Five refusals in all: the wide location, the decimals, the absent lot, the absent rows and the
  // unknown member. A further bad draft above raises the count.
  const Answer metrics = client.get("/metrics");
  EXPECT_EQ(metric(metrics.body,
                   "stockloc_http_requests_total{route=\"/v1/check-draft\",status=\"400\"}"),
            5);
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

TEST_P(ServeTest, OccupancyAndStockAnswerAsTheCli) {
  auto service = start();
  Client client(service->port());
  // Body and options of a case have to describe the same call, since the two reports are compared
  // whole. The second case also mixes a number given as text ("12.5") with a JSON number (30);
  // both must end up as the CLI's text options do.
  const struct {
    std::string route;
    json body;
    std::vector<std::string> options;
  } cases[] = {
      {"/v1/occupancy",
       {{"function_code", "1"}, {"location", "R06"}},
       {"occupancy", "1", "--location", "R06"}},
      {"/v1/occupancy",
       {{"function_code", "B"},
        {"location", "R06"},
        {"item_code", "PECA-A"},
        {"quantity", "12.5"},
        {"weight", 30}},
       {"occupancy", "B", "--location", "R06", "--item-code", "PECA-A", "--quantity", "12.5",
        "--weight", "30"}},
      {"/v1/occupancy",
       {{"function_code", "3"}, {"location", "R04"}},
       {"occupancy", "3", "--location", "R04"}},
      {"/v1/stock",
       {{"function_code", "2"}, {"item_code", "PECA-A"}, {"location", "R01"}, {"lot", "L1"}},
       {"stock", "2", "--item-code", "PECA-A", "--location", "R01", "--lot", "L1"}},
      {"/v1/stock",
       {{"function_code", "3"}, {"item_code", "PECA-A"}, {"location", "R%"}},
       {"stock", "3", "--item-code", "PECA-A", "--location", "R%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    std::vector<std::string> options = c.options;
    options.push_back("--json");
    const RunResult printed = cli(options);
    ASSERT_THAT(printed.status, ::testing::AnyOf(0, 1)) << printed.err;
    const Answer answer = client.post(c.route, c.body);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.document(), json::parse(printed.out));
  }
}

// Bad input of every kind: 400 with a problem document naming the field and its width, and no
// call made (no answer counted).
TEST_P(ServeTest, BadInputIsRefusedBeforeAnyCall) {
  // The limits are set low for two cases of the table: a list of four orders goes over 3, and an
  // order number of 5000 digits goes over 4096 bytes and gets 413 instead of 400.
  auto service = start({"--max-orders", "3", "--max-body", "4096"});
  Client client(service->port());
  const struct {
    std::string route;
    std::string body;
    int status;
    std::string field;  // empty: the body as a whole
    // The width of the field, not the length of the value: "12a" is refused with 10 and the weight
    // "123456789" with 11, although both are shorter. It is compared only when a field is named,
    // so the 0 of the other cases is never looked at.
    int width;
  } cases[] = {
      {"/v1/check-order", R"({"order_number": "12345678901"})", 400, "order_number", 10},
      {"/v1/check-order", R"({"order_number": "12a"})", 400, "order_number", 10},
      {"/v1/check-order", R"({"order_number": -2})", 400, "order_number", 10},
      {"/v1/check-order", R"({})", 400, "order_number", 10},
      {"/v1/check-order", R"({"order_number": "2", "location_filter": "ABCDEFGHIJK"})", 400,
       "location_filter", 10},
      {"/v1/check-order", R"({"order_number": "2", "access_flag": "s"})", 400, "access_flag", 1},
      {"/v1/check-order", R"({"order_number": "2", "user_context": "123456789"})", 400,
       "user_context", 8},
      {"/v1/check-order", R"({"order_number": "2", "employee_registration": "a\u0000b"})", 400,
       "employee_registration", 15},
      {"/v1/check-order", R"({"order_number": "2", "location_fliter": "R%"})", 400, "", 0},
      {"/v1/check-order", R"({"order_number": ["2"]})", 400, "", 0},
      {"/v1/check-order", R"(order_number=2)", 400, "", 0},
      {"/v1/check-order", R"(["2"])", 400, "", 0},
      {"/v1/check-orders", R"({"order_numbers": ["1", "2", "3", "4"]})", 400, "", 0},
      {"/v1/check-orders", R"({"order_numbers": ["1", "x"]})", 400, "order_numbers[1]", 10},
      {"/v1/check-orders", R"({"order_numbers": "1"})", 400, "", 0},
      {"/v1/check-order", R"({"order_number": "2", "after": "0/1'"})", 400, "", 0},
      {"/v1/check-order", R"({"order_number": "2", "after": "0/1", "explain": true})", 400, "", 0},
      {"/v1/check-orders", R"({"order_numbers": ["1"], "after": 5})", 400, "", 0},
      {"/v1/occupancy", R"({"function_code": "1"})", 400, "location", 10},
      {"/v1/occupancy", R"({"function_code": "Z", "location": "R06"})", 400, "function_code", 1},
      {"/v1/occupancy", R"({"function_code": "B", "location": "R06", "weight": "123456789"})", 400,
       "weight", 11},
      {"/v1/occupancy", R"({"function_code": "B", "location": "R06", "quantity": "1.2345"})", 400,
       "quantity", 11},
      {"/v1/occupancy", R"({"function_code": "3", "location": "R06", "items": "100000"})", 400,
       "items", 5},
      {"/v1/stock", R"({"function_code": "3", "item_code": "ABCDEFGHIJKLMNOPQ"})", 400, "item_code",
       16},
      {"/v1/stock", R"({"function_code": "3", "location_class": "8"})", 400, "location_class", 1},
      {"/v1/check-order", "{\"order_number\": \"" + std::string(5000, '1') + "\"}", 413, "", 0},
      {"/v1/nothing", R"({})", 404, "", 0},
      {"/v2/check-order", R"({"order_number": "2"})", 404, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route + " " + c.body.substr(0, 120));
    // The body is a std::string, so the overload that sends it unchanged is used; cases such as
    // order_number=2 would not survive a round through json.
    const Answer answer = client.post(c.route, c.body);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    // Expected for the 404 and 413 cases too, so a client can read any of these refusals in the
    // same way.
    EXPECT_EQ(answer.content_type, "application/problem+json");
    const json problem = answer.document();
    EXPECT_EQ(problem["status"], c.status);
    EXPECT_TRUE(problem["title"].is_string());
    EXPECT_TRUE(problem["detail"].is_string());
    if (!c.field.empty()) {
      EXPECT_EQ(problem["field"], c.field);
      EXPECT_EQ(problem["width"], c.width);
      EXPECT_THAT(problem["detail"].get<std::string>(), HasSubstr(c.field));
    }
  }
  // The path exists but takes POST, so the answer is 405 and not the 404 of an unknown path.
  EXPECT_EQ(client.get("/v1/check-order").status, 405);
  const std::string metrics = client.get("/metrics").body;
  // The brace is part of the search because the metric's name alone may also stand in the
  // descriptive lines of the output; a name followed by labels is a counted answer.
  EXPECT_THAT(metrics, Not(HasSubstr("stockloc_answers_total{")));
  // /v1/nothing and /v2/check-order are counted together under "other", so paths invented by
  // callers do not each add a label value.
  EXPECT_EQ(metric(metrics, "stockloc_http_requests_total{route=\"other\",status=\"404\"}"), 2);
}

TEST_P(ServeTest, TheTokenGuardsTheCallsAndTheMetrics) {
  const std::string token = "s3cret-token-of-the-test";
  const std::filesystem::path file = home() / "token";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the service reads it. It ends in a newline, which must not count as part of the token.
  std::ofstream(file) << token << "\n";
  // The same checks run twice: with the token from a file, then with the token from the
  // environment.
  for (const auto& [options, environment] :
       std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>>{
           {{"--token-file", file.string()}, {}}, {{}, {{"STOCKLOC_SERVE_TOKEN", token}}}}) {
    auto service = start(options, environment);
    const json body = {{"order_number", "1"}};
    // No token at all, the beginning of the right one, and the right one with a character added: a
    // comparison that stops at the shorter text would let one of the last two through.
    for (const std::string& wrong : {std::string(), std::string("s3cret"), token + "x"}) {
      Client client(service->port(), wrong);
      const Answer refused = client.post("/v1/check-order", body);
      EXPECT_EQ(refused.status, 401) << wrong;
      EXPECT_EQ(refused.content_type, "application/problem+json");
      EXPECT_EQ(client.get("/metrics").status, 401);
      // Health and the page stay open without a token, even while the calls and the metrics are
      // refused.
      EXPECT_EQ(client.get("/healthz").status, 200);
      EXPECT_EQ(client.get("/").status, 200);
    }
    Client client(service->port(), token);
    const Answer accepted = client.post("/v1/check-order", body);
    EXPECT_EQ(accepted.status, 200) << accepted.body;
    EXPECT_EQ(client.get("/metrics").status, 200);
    EXPECT_EQ(service->stop(), 0);
  }
  // Never on the command line.
  const RunResult on_command_line = stockloc({"serve", "--token", token});
  // The option is rejected before anything is served, so this run ends by itself with the status
  // for wrong usage.
  EXPECT_EQ(on_command_line.status, 2);
  EXPECT_THAT(on_command_line.err, HasSubstr("unknown option --token"));
}

// SIGTERM while requests are being answered: every one of them is answered in full, the
// service exits 0.
TEST_P(ServeTest, StopAnswersTheRequestsInFlight) {
  // Eight list requests share two connections, so work is still under way when the signal comes.
  // The limit of 16 requests lies above the eight clients and the watcher, so none is turned away
  // for load.
  auto service = start({"--connections", "2", "--max-requests", "16"});
  json body = {{"order_numbers", json::array()}};
  // Runs through order numbers 1 to 16 again and again: i = 15 gives 16 and i = 16 gives 1. The
  // length of the list is what keeps each request busy.
  for (int i = 0; i < 300; ++i) body["order_numbers"].push_back(std::to_string(i % 16 + 1));
  constexpr std::size_t kRequests = 8;
  // Sized before the threads start, so each one writes its own element without a lock and the
  // vector never reallocates. The elements are read only after the joins.
  std::vector<Answer> answers(kRequests);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < kRequests; ++i)
    clients.emplace_back(
        [&, i] { answers[i] = Client(service->port()).post("/v1/check-orders", body); });

  // Once every request is being worked on, the signal.
  Client watcher(service->port());
  // At most 6000 looks with 5 ms between them, so about 30 seconds plus the time of the requests.
  // After that the signal is sent whatever the count is.
  for (int tries = 0; tries < 6000; ++tries) {
    const std::string metrics = watcher.get("/metrics").body;
    if (metric(metrics, "stockloc_http_requests_in_flight") >= kRequests) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const pid_t pid = service->pid();
  // A bare signal instead of stop(), so that the clients can be joined and their answers checked
  // first; stop() then collects the exit status of a process that has already been told to end.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  for (std::thread& t : clients) t.join();
  for (const Answer& answer : answers) {
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.document()["results"].size(), 300u);
  }
  EXPECT_EQ(service->stop(), 0) << service->errors();
  // Stopped: nothing listens there any more.
  EXPECT_EQ(Client(service->port()).get("/healthz").status, 0);
}

// A connection the server ends is opened anew and the call made again: the answer is the
// right one, and the reconnect is counted. Twice in a row, with the statement cache and
// without: no statement of an ended session is used on the next one.
TEST_P(ServeTest, ALostConnectionIsOpenedAnew) {
  if (GetParam() != db::Engine::postgresql) GTEST_SKIP() << "needs a server that can end a session";
  for (const char* cache : {"on", "off"}) {
    SCOPED_TRACE(std::string("--statement-cache ") + cache);
    // The service's sessions carry a name of their own, so that only they are ended.
    const std::string name = "stockloc_serve_test_" + std::to_string(getpid()) + "_" + cache;
    // The new setting is added to those the connection string already has, since replacing them
    // would drop what the test database relies on. The process id keeps test runs at the same time
    // apart, and the cache suffix keeps the second round from finding a session of the first.
    const std::string settings =
        db::attribute(connect(), "ConnSettings") + ";SET application_name TO '" + name + "'";
    // One connection, so that there is exactly one session to end and the next call is bound to
    // meet the lost one.
    auto service = start({"--connections", "1", "--statement-cache", cache}, {},
                         db::with_attribute(connect(), "ConnSettings", settings));
    Client client(service->port());
    // Both orders are checked before the session ends, so the service has already run its
    // statements there when the connection is lost.
    ASSERT_EQ(client.post("/v1/check-order", json{{"order_number", "2"}}).status, 200);
    ASSERT_EQ(client.post("/v1/check-order", json{{"order_number", "1"}}).status, 200);
    // A session of its own, without the application name set above, so the query that ends
    // sessions does not find itself.
    testsupport::Connection admin(std::getenv("STOCKLOC_TEST_PG"));
    // The number of sessions ended so far: the reconnect counter must read 1 after the first round
    // and 2 after the second.
    for (int ended_before = 0; ended_before < 2; ++ended_before) {
      const db::Rows ended = db::query(
          admin.dbc(),
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
              name + "'");
      // Exactly one row also shows, in the second round, that the reopened session got its name
      // again from the connection settings.
      ASSERT_EQ(ended.size(), 1u);
      const Answer again = client.post("/v1/check-order", json{{"order_number", "2"}});
      ASSERT_EQ(again.status, 200) << again.body;
      EXPECT_EQ(again.document()["return_code"], "00490");
      // A second call on the new session. The counter checked below must not have risen for it:
      // one lost connection is one reconnect.
      const Answer other = client.post("/v1/check-order", json{{"order_number", "1"}});
      ASSERT_EQ(other.status, 200) << other.body;
      EXPECT_EQ(other.document()["return_code"], "00000");
      EXPECT_EQ(metric(client.get("/metrics").body, "stockloc_pool_reconnects_total"),
                ended_before + 1);
    }
    EXPECT_EQ(client.get("/readyz").status, 200);
  }
}

// A database that cannot be reached: 503 for the calls and /readyz, without a word of where
// the database is; the process itself lives.
TEST(ServeUnreachable, AnswersServiceUnavailableWithoutDetail) {
  // No database is expected on port 1, so connecting fails. User, password and database have
  // telling names so that any trace of them in an answer can be searched for.
  const std::string connect =
      "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=1;Database=nowhere;Uid=secret_user;"
      "Pwd=secret_password";
  ServiceProcess service({"--connect", connect, "--connections", "2"}, {});
  Client client(service.port());
  EXPECT_EQ(client.get("/healthz").status, 200);
  // Alive but not ready: the two routes answer differently here, and the service has started
  // although it has no database.
  EXPECT_EQ(client.get("/readyz").status, 503);
  for (const auto& [route, body] : std::vector<std::pair<std::string, json>>{
           {"/v1/check-order", {{"order_number", "1"}}},
           {"/v1/check-orders", {{"order_numbers", {"1"}}}},
           {"/v1/occupancy", {{"function_code", "1"}, {"location", "R06"}}},
           {"/v1/stock", {{"function_code", "3"}, {"item_code", "PECA-A"}}}}) {
    const Answer answer = client.post(route, body);
    EXPECT_EQ(answer.status, 503) << route;
    EXPECT_EQ(answer.content_type, "application/problem+json");
    const std::string shown = answer.body + answer.content_type;
    // "secret" covers the user and the password at once; the others would give away the connection
    // string, the kind of database or a local path.
    for (const char* detail : {"secret", "nowhere", "Port=", "Driver", "PostgreSQL", "/tmp"})
      EXPECT_THAT(shown, Not(HasSubstr(detail))) << route;
  }
  // The log names the database for the operator, the password hidden.
  EXPECT_THAT(service.errors(), HasSubstr("nowhere"));
  EXPECT_THAT(service.errors(), Not(HasSubstr("secret_password")));
  EXPECT_EQ(service.stop(), 0);
}

// Without --connect the embedded sample database answers, as the README's first command shows.
TEST(ServeEmbedded, TheSampleDatabaseAnswersWithoutSettings) {
  // mkdtemp replaces the XXXXXX in place, so the string must be writable and end in exactly that;
  // afterwards it holds the real path.
  std::string home = (std::filesystem::temp_directory_path() / "stockloc-serve-XXXXXX").string();
  ASSERT_NE(mkdtemp(home.data()), nullptr);
  {
    // The service lives in a block of its own, so it is gone before its home directory is removed.
    ServiceProcess service({}, {{"STOCKLOC_HOME", home}});
    Client client(service.port());
    const Answer answer = client.post("/v1/check-order", json{{"order_number", 3}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.document()["return_code"], "01097");
    // The report itself says which kind of database answered, which shows that no outside one was
    // used.
    EXPECT_EQ(answer.document()["inputs"]["db_kind"], "SQLITE");
    // Ctrl-C stops it as SIGTERM does.
    ASSERT_EQ(kill(service.pid(), SIGINT), 0);
    // The signal has already been sent; stop() is called here for the exit status, which must be 0
    // as after SIGTERM.
    EXPECT_EQ(service.stop(), 0);
  }
  std::filesystem::remove_all(home);
}

// A service whose connections cannot make tables of their own (a role without TEMPORARY)
// refuses drafts with the reason, and still checks stored orders.
TEST(ServeDraftRefusal, ARoleWithoutTemporaryRefusesDrafts) {
  const testsupport::TestEngine read_only{db::Engine::postgresql, testsupport::Reader::read_only};
  STOCKLOC_SKIP_UNLESS_SELECTED(read_only);
  testsupport::TestDatabase database(read_only);
  database.load_sample();
  // The process id in the name keeps runs at the same time from sharing a home. This test has no
  // fixture, so it makes and removes the directory itself.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("stockloc-serve-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  {
    ServiceProcess service({"--connect", database.connection_string()},
                           {{"STOCKLOC_HOME", home.string()}});
    Client client(service.port());
    // This is the first draft that ServeTest sends and gets an answer to, so the refusal comes
    // from the role and not from the row.
    const Answer refused = client.post(
        "/v1/check-draft",
        json{{"order_number", "2"}, {"rows", draft_rows({{"PECA-A", "L1", "R01", "1"}})}});
    // 409 and not 400: nothing is wrong with the request, the database session cannot carry it
    // out.
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_THAT(refused.content_type, HasSubstr("application/problem+json"));
    EXPECT_EQ(refused.document()["type"], "urn:stockloc:problem:draft-refused");
    EXPECT_THAT(refused.document()["detail"].get<std::string>(),
                HasSubstr("lacks the TEMPORARY privilege"));
    // Checking a stored order needs no temporary table, so it works on the same service after the
    // refusal.
    EXPECT_EQ(client.post("/v1/check-order", json{{"order_number", "2"}}).document()["return_code"],
              "00490");
    EXPECT_EQ(service.stop(), 0) << service.errors();
  }
  std::filesystem::remove_all(home);
}

// A replica kept from applying what its primary writes, until destroyed: a PostgreSQL standby
// with its replay paused, a MariaDB replica whose applier waits for the lock a reader holds on
// the reservations.
class HeldBack {
 public:
  // The lock taken by LOCK TABLES belongs to the session, so holder_ has to stay connected for as
  // long as the replica is to be held. The replay pause applies to the whole standby instead and
  // would outlast the connection.
  explicit HeldBack(testsupport::TestDatabase& database)
      : database_(database), holder_(database.connection_string()) {
    if (database.engine() == db::Engine::postgresql)
      db::query(holder_.dbc(), "SELECT pg_wal_replay_pause()");
    else
      db::execute(holder_.dbc(), "LOCK TABLES VNDAOERE READ");
  }
  // Ends the hold on the same session that took it. On PostgreSQL this step is essential: the
  // standby would otherwise stay paused for whatever uses it next.
  ~HeldBack() {
    if (database_.engine() == db::Engine::postgresql)
      db::query(holder_.dbc(), "SELECT pg_wal_replay_resume()");
    else
      db::execute(holder_.dbc(), "UNLOCK TABLES");
  }
  // A copy would release the hold a second time, and too early for the object still meant to keep
  // it.
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;

 private:
  // A reference, so the database must outlive this object.
  testsupport::TestDatabase& database_;
  testsupport::Connection holder_;
};

// Makes no database in SetUp: the test builds its own, because it also writes through it and holds
// its replica back.
class ServeOnReplicaTest : public testing_host::HostTest,
                           public ::testing::WithParamInterface<testsupport::TestEngine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    HostTest::SetUp();
  }
};

// The "after" member on a replica that has not applied the write: the check cannot be made
// (09999) within the service's --timeout; once the replica has it, the same request answers
// from the order's rows. Without the member the replica answers from what it holds.
TEST_P(ServeOnReplicaTest, AfterWaitsForTheWriteOfItsToken) {
  // Declared before the service, so that the service process is gone before the database is taken
  // down.
  testsupport::TestDatabase database(GetParam());
  database.load_sample();
  // The timeout of one second bounds the wait for the token, so the refusal below comes quickly.
  auto service = std::make_unique<ServiceProcess>(
      std::vector<std::string>{"--connect", database.connection_string(), "--timeout", "1"},
      std::map<std::string, std::string>{{"STOCKLOC_HOME", home().string()}});
  Client client(service->port());
  const std::string order = "0000009200";
  const json body = {{"order_number", order}};
  std::string token;
  {
    // The hold has to be in place before the order is written; otherwise the replica could apply
    // the write first and there would be nothing to wait for.
    HeldBack held(database);
    database.copy_order("0000000002", order);
    // Taken after the copy, so that the token covers it.
    token = database.write_token();
    const Answer stale = client.post("/v1/check-order", body);
    ASSERT_EQ(stale.status, 200) << stale.body;
    // The replica has no rows of this order yet, and an order without reservations passes: the
    // stale answer is "00000" where the written rows give "00490".
    EXPECT_EQ(stale.document()["return_code"], "00000") << stale.body;
    json waiting = body;
    waiting["after"] = token;
    const Answer refused = client.post("/v1/check-order", waiting);
    // Still HTTP 200: a wait that ran out is reported as return code 09999 in the body, not as an
    // HTTP error.
    ASSERT_EQ(refused.status, 200) << refused.body;
    EXPECT_EQ(refused.document()["return_code"], "09999") << refused.body;
    EXPECT_THAT(refused.body, HasSubstr("did not hold the write of --after " + token));
  }
  // The block above has ended and with it the hold, so the replica catches up while this request
  // waits for the token.
  json waiting = body;
  waiting["after"] = token;
  const Answer one = client.post("/v1/check-order", waiting);
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_EQ(one.document()["return_code"], "00490") << one.body;
  const Answer list =
      client.post("/v1/check-orders", json{{"order_numbers", {order, "1"}}, {"after", token}});
  ASSERT_EQ(list.status, 200) << list.body;
  // The copied order stands first in the list, so index 0 is the one that depends on the token.
  EXPECT_EQ(list.document()["results"][0]["return_code"], "00490") << list.body;
  EXPECT_EQ(service->stop(), 0) << service->errors();
}

INSTANTIATE_TEST_SUITE_P(
    Replicas, ServeOnReplicaTest,
    ::testing::Values(testsupport::TestEngine{db::Engine::postgresql, testsupport::Reader::standby},
                      testsupport::TestEngine{db::Engine::mariadb, testsupport::Reader::replica}),
    [](const ::testing::TestParamInfo<testsupport::TestEngine>& param_info) {
      // gtest wants parameter names that are unique in the suite and made of letters, digits and
      // underscores.
      return testsupport::engine_param_name(param_info);
    });

INSTANTIATE_TEST_SUITE_P(Engines, ServeTest,
                         ::testing::Values(db::Engine::sqlite, db::Engine::postgresql),
                         [](const ::testing::TestParamInfo<db::Engine>& param_info) {
                           return testsupport::engine_param_name(param_info);
                         });

}  // namespace
}  // namespace stockloc::testing_serve
