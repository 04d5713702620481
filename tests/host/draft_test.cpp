// Draft orders (check-order --rows) on every engine of the run: the draft answers what storing
// its rows and checking the order answers (the sample's orders, and random orders of a
// generated data set with rows for unknown items and locations among them); a draft counts
// alone where its order number has stored rows; a draft of no rows; the statements the entries
// run read the session's own table; a standby and a role without TEMPORARY refuse the draft.
// The shared reservation table is the same after every case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "bench/generator/dataset.h"
#include "bench/generator/fill.h"
#include "db/loader.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"
#include "tests/support/engines.h"
#include "tests/support/test_database.h"

namespace stockloc::testing_host {
namespace {

using ::testing::HasSubstr;
using testsupport::Reader;
using testsupport::TestEngine;

struct Row {
  std::string item, lot, location, quantity;
};

std::string trimmed(const db::Value& value) {
  if (!value) return {};
  return value->substr(0, value->find_last_not_of(' ') + 1);
}

// The quantity as a draft row gives it: three decimals, whatever the engine printed.
std::string quantity_text(const db::Value& value) {
  std::string text = value.value_or("0");
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text + ".000";
  text.resize(std::min(text.size(), point + 4));
  while (text.size() < point + 4) text += '0';
  return text;
}

std::string csv(const std::vector<Row>& rows) {
  std::string text = "item,lot,location,quantity\n";
  for (const Row& r : rows)
    text += r.item + "," + r.lot + "," + r.location + "," + r.quantity + "\n";
  return text;
}

class DraftTest : public HostTest, public ::testing::WithParamInterface<TestEngine> {
 protected:
  void SetUp() override {
    STOCKLOC_SKIP_UNLESS_SELECTED(GetParam());
    HostTest::SetUp();
    database_.emplace(GetParam());
  }
  void TearDown() override {
    database_.reset();
    HostTest::TearDown();
  }

  testsupport::TestDatabase& database() { return *database_; }

  // Every stored reservation, as the owner reads it.
  db::Rows reservations() {
    return database().query(
        "SELECT AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, AOERE_COD_ITEM, AOERE_LOTE, "
        "AOERE_LOCALIZACAO, AOERE_QTD_RESERVA FROM VNDAOERE ORDER BY AOERE_ROW_ID");
  }

  // The stored rows of one order of company 01, unit NORTE.
  std::vector<Row> stored_rows(const std::string& order) {
    std::vector<Row> rows;
    for (const db::Row& row :
         database().query("SELECT AOERE_COD_ITEM, AOERE_LOTE, AOERE_LOCALIZACAO, "
                          "AOERE_QTD_RESERVA FROM VNDAOERE WHERE AOERE_EMPRESA = '01' AND "
                          "AOERE_UNIDADE = 'NORTE' AND AOERE_NUMERO_OE = '" +
                          order + "' ORDER BY AOERE_ROW_ID"))
      rows.push_back({trimmed(row[0]), trimmed(row[1]), trimmed(row[2]), quantity_text(row[3])});
    return rows;
  }

  void store(const std::string& order, const std::vector<Row>& rows) {
    db::Rows values;
    for (const Row& r : rows)
      values.push_back({"01", "NORTE", order, r.item, r.lot, r.location, r.quantity});
    database().insert("VNDAOERE",
                      {"AOERE_EMPRESA", "AOERE_UNIDADE", "AOERE_NUMERO_OE", "AOERE_COD_ITEM",
                       "AOERE_LOTE", "AOERE_LOCALIZACAO", "AOERE_QTD_RESERVA"},
                      values);
  }

  RunResult check(std::vector<std::string> args) {
    args.insert(args.begin(), "check-order");
    args.insert(args.end(), {"--json", "--connect", database().connection_string()});
    return stockloc(std::move(args));
  }

  // The draft's answer; the shared table is checked to be as it was.
  RunResult draft(std::vector<std::string> args, const std::vector<Row>& rows) {
    const db::Rows before = reservations();
    const std::filesystem::path file = home() / "draft.csv";
    std::ofstream(file) << csv(rows);
    args.insert(args.end(), {"--rows", file.string()});
    RunResult result = check(std::move(args));
    EXPECT_EQ(reservations(), before) << "the shared reservation table changed";
    return result;
  }

 private:
  std::optional<testsupport::TestDatabase> database_;
};

// The request of a sample order, as options.
std::vector<std::string> request_options(const db::SampleOrder& order) {
  std::vector<std::string> options = {"--access-flag", order.access_flag};
  if (!order.location_filter.empty())
    options.insert(options.end(), {"--location-filter", order.location_filter});
  if (!order.employee_registration.empty())
    options.insert(options.end(), {"--employee-registration", order.employee_registration});
  return options;
}

// A standby (reached directly or through HAProxy's replica port of Patroni), a pool that
// balances reads over standbys (it reads where the session's table is not) and a role without
// TEMPORARY cannot hold a draft.
bool on_standby(TestEngine target) {
  return target.reader == Reader::standby || target.reader == Reader::patroni;
}
bool writable(TestEngine target) {
  return !on_standby(target) && target.reader != Reader::read_only && target.reader != Reader::pool;
}

TEST_P(DraftTest, SampleOrdersAnswerAsStored) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  database().load_sample();
  for (const db::SampleOrder& order : db::sample_orders()) {
    SCOPED_TRACE(order.order_number + " " + order.description);
    std::vector<std::string> request = request_options(order);
    request.push_back("--explain");
    std::vector<std::string> stored_args = request;
    stored_args.insert(stored_args.begin(), order.order_number);
    const RunResult stored = check(stored_args);
    // Under its own number (the stored rows give way to the draft's) and under a number that
    // has none stored.
    for (const std::string& number : {order.order_number, std::string("7777777777")}) {
      std::vector<std::string> args = request;
      args.insert(args.begin(), number);
      const RunResult drafted = draft(args, stored_rows(order.order_number));
      ASSERT_EQ(drafted.status, stored.status) << drafted.out << drafted.err;
      const Json a = parse_json(stored.out);
      const Json b = parse_json(drafted.out);
      EXPECT_EQ(b["return_code"], order.expected_code);
      EXPECT_EQ(b["return_code"], a["return_code"]);
      EXPECT_EQ(b["explain"], a["explain"]);
    }
  }
}

TEST_P(DraftTest, GeneratedOrdersAnswerAsStored) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  const bench::Dataset data(20261230, 3000, bench::Shape::skewed);
  bench::fill_tables(database().owner_dbc(), GetParam().engine, data);
  database().wait_for_reader();
  std::mt19937_64 random(27);
  const auto pick = [&](std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random);
  };
  const auto code = [](std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); };
  std::map<std::string, int> answers;
  for (int n = 0; n < 30; ++n) {
    // A background order as generated, or rows of stock that exists with other quantities,
    // now and then at another location, of an unknown item or at an unknown location.
    std::vector<Row> rows;
    if (n % 3 == 0) {
      for (const bench::Reservation& r : data.background_order(1 + pick(data.background_orders())))
        rows.push_back(
            {code(bench::Dataset::item_code(r.item)), code(bench::Dataset::lot_code(r.lot)),
             code(bench::Dataset::location_code(r.location)), std::to_string(r.quantity) + ".000"});
    } else {
      const std::uint64_t count = 1 + pick(6);
      for (std::uint64_t i = 0; i < count; ++i) {
        const bench::StockKey key = data.stock_key(pick(data.stock_rows()));
        Row row{code(bench::Dataset::item_code(key.item)), code(bench::Dataset::lot_code(key.lot)),
                code(bench::Dataset::location_code(key.location)),
                std::to_string(pick(40)) + "." + std::to_string(pick(1000))};
        const std::uint64_t twist = pick(8);
        if (twist == 0) row.location = code(bench::Dataset::location_code(pick(data.locations())));
        if (twist == 1) row.item = "NO-SUCH-ITEM";
        if (twist == 2) row.location = "NOWHERE";
        rows.push_back(row);
      }
    }
    const std::string number = std::to_string(6000000000 + n);
    store(number, rows);
    const std::vector<Row> as_stored = stored_rows(number);
    const RunResult stored = check({number});
    const RunResult drafted = draft({"5999999999"}, as_stored);
    SCOPED_TRACE(csv(as_stored));
    ASSERT_EQ(drafted.status, stored.status) << drafted.err;
    const std::string answer = parse_json(stored.out)["return_code"];
    EXPECT_EQ(parse_json(drafted.out)["return_code"], answer);
    ++answers[answer];
  }
  // The orders met more than one answer, so that the equality says something.
  EXPECT_GT(answers.size(), 1u);
}

TEST_P(DraftTest, OnlyTheDraftCounts) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  database().load_sample();
  // Order 2's stored rows answer 00490 (PECA-D at R-INAT has no stock); a draft of order 2
  // with a row that fits answers 00000: the entries read the draft, not the stored rows.
  EXPECT_EQ(parse_json(check({"2"}).out)["return_code"], "00490");
  const RunResult fits = draft({"2"}, {{"PECA-A", "L1", "R01", "1"}});
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(parse_json(fits.out)["return_code"], "00000");
  // Too heavy for R06: the draft's own failure.
  const RunResult heavy = draft({"1", "--explain"}, {{"PECA-A", "L1", "R06", "1000"}});
  EXPECT_EQ(heavy.status, 1);
  const Json report = parse_json(heavy.out);
  EXPECT_EQ(report["return_code"], "01494");
  EXPECT_EQ(report["explain"]["locations"][0]["location"], "R06");

  // No rows at all: nothing to check, as an order without reservations, though order 2 has
  // stored ones.
  const RunResult none = draft({"2"}, {});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(parse_json(none.out)["notes"][0], "the order has no reservations");
}

TEST_P(DraftTest, TheEntriesStatementsReadTheSessionTable) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  database().load_sample();
  const std::filesystem::path trace = home() / "trace.txt";
  const RunResult result = draft({"2", "--trace", trace.string()}, {{"PECA-A", "L1", "R01", "1"}});
  ASSERT_EQ(result.status, 0) << result.err;
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The table made on the command's one connection, RSVCHECK's read of the order's rows by
  // location, the table dropped: in that order, and the rows that read fetched are the draft's
  // (R01), not order 2's stored ones (R09 and R-INAT).
  const std::size_t made = text.find("CREATE TEMPORARY TABLE VNDAOERE");
  const std::size_t read = text.find("FROM VNDAOERE,ENGAITCD,GRLALOCA", made);
  const std::size_t dropped = text.find("DROP ", read);
  ASSERT_NE(made, std::string::npos) << text;
  ASSERT_NE(read, std::string::npos) << text;
  ASSERT_NE(dropped, std::string::npos) << text;
  const std::string fetched = text.substr(read, text.find("-- statement", read) - read);
  EXPECT_THAT(fetched, HasSubstr("row 1: 'PECA-A"));
  EXPECT_THAT(fetched, HasSubstr("'R01"));
  EXPECT_EQ(fetched.find("row 2:"), std::string::npos) << fetched;
  EXPECT_EQ(text.find("R-INAT"), std::string::npos) << "a stored row was read";
  EXPECT_EQ(text.find("CREATE TEMPORARY TABLE", made + 1), std::string::npos);
}

TEST_P(DraftTest, ASessionWithoutItsOwnTablesRefuses) {
  if (writable(GetParam())) GTEST_SKIP() << "the session can hold a draft here";
  database().load_sample();
  const RunResult refused = draft({"2"}, {{"PECA-A", "L1", "R01", "1"}});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_THAT(refused.err, HasSubstr("the draft is not checked"));
  const char* reason = on_standby(GetParam()) ? "read-only server (a standby)"
                       : GetParam().reader == Reader::pool
                           ? "does not see the session's own table (a pool"
                           : "lacks the TEMPORARY privilege";
  EXPECT_THAT(refused.err, HasSubstr(reason));
  // The stored order still answers from its stored rows.
  EXPECT_EQ(parse_json(check({"2"}).out)["return_code"], "00490");
}

TEST_P(DraftTest, RowsThatDoNotFitAreRefusedBeforeAnyCall) {
  database().load_sample();
  const std::filesystem::path trace = home() / "trace.txt";
  const RunResult wide =
      draft({"1", "--trace", trace.string()},
            {{"PECA-A", "L1", "R01", "1"}, {"PECA-A", "L1", "R0123456789", "1"}});
  EXPECT_EQ(wide.status, 2);
  EXPECT_THAT(wide.err, HasSubstr("--rows line 3, column 3 (location)"));
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("VNDAOERE"), std::string::npos) << "nothing ran: " << text;
}

// The sample's locations of company 01, unit NORTE, as the owner reads them.
std::vector<std::string> sample_locations(testsupport::TestDatabase& database) {
  std::vector<std::string> locations;
  for (const db::Row& row : database.query("SELECT ALOCA_LOCALIZACAO FROM GRLALOCA WHERE "
                                           "ALOCA_EMPRESA = '01' AND ALOCA_UNIDADE = 'NORTE'"))
    locations.push_back(trimmed(row[0]));
  return locations;
}

TEST_P(DraftTest, SuggestionsAreExactlyTheLocationsThatAnswer00000) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  database().load_sample();
  // Two rows; the heavy one does not fit R06 (01494). Every other location is checked with the
  // row moved there, as a draft of its own: the suggestions are exactly those that answer
  // 00000, ranked by the share of their tightest maximum.
  const std::vector<Row> rows = {{"PECA-B", "L1", "R02", "1"}, {"PECA-A", "L1", "R06", "100"}};
  const RunResult suggested = draft({"1", "--suggest", "100"}, rows);
  ASSERT_EQ(suggested.status, 1) << suggested.err;
  const Json report = parse_json(suggested.out);
  EXPECT_EQ(report["return_code"], "01494") << suggested.out;
  const Json& suggestions = report["suggestions"];
  EXPECT_EQ(suggestions["row"]["location"], "R06");
  EXPECT_TRUE(suggestions["complete"]);
  const std::vector<std::string> locations = sample_locations(database());
  EXPECT_EQ(suggestions["candidates"], locations.size() - 1);
  EXPECT_EQ(suggestions["tried"], locations.size() - 1);

  std::set<std::string> answering;
  std::set<std::string> refusing;
  for (const std::string& location : locations) {
    if (location == "R06") continue;
    const RunResult moved = draft({"1"}, {rows[0], {"PECA-A", "L1", location, "100"}});
    ASSERT_THAT(moved.status, ::testing::AnyOf(0, 1)) << moved.err;
    (parse_json(moved.out)["return_code"] == "00000" ? answering : refusing).insert(location);
  }
  std::set<std::string> found;
  double share = 0;
  for (const Json& location : suggestions["locations"]) {
    found.insert(location["location"].get<std::string>());
    const double next = location["share"].is_null() ? 0.0 : location["share"].get<double>();
    EXPECT_GE(next, share) << "ranked by the room left";
    share = next;
  }
  EXPECT_EQ(found, answering);
  EXPECT_FALSE(refusing.empty()) << "some location must refuse the row, or the test shows nothing";

  // At most N, the roomiest first; --suggest-for moves a chosen row, --location-filter bounds
  // the candidates.
  const RunResult two = draft({"1", "--suggest", "2"}, rows);
  EXPECT_EQ(parse_json(two.out)["suggestions"]["locations"].size(),
            std::min<std::size_t>(2, answering.size()));
  const RunResult chosen =
      draft({"1", "--suggest-for", "PECA-B,L1", "--location-filter", "R0%"}, rows);
  const Json chosen_report = parse_json(chosen.out);
  const Json& for_b = chosen_report["suggestions"];
  EXPECT_EQ(for_b["row"]["item"], "PECA-B");
  for (const Json& location : for_b["locations"])
    EXPECT_EQ(location["location"].get<std::string>().substr(0, 2), "R0");
  // Within "%1%" (which still counts the stock at EXP-01): fewer candidates, and locations
  // found, each within the filter.
  const RunResult within = draft({"1", "--suggest", "100", "--location-filter", "%1%"}, rows);
  const Json within_report = parse_json(within.out);
  const Json& filtered = within_report["suggestions"];
  EXPECT_EQ(within_report["return_code"], "01494") << within.out;
  EXPECT_LT(filtered["candidates"], suggestions["candidates"]);
  EXPECT_FALSE(filtered["locations"].empty()) << within.out;
  for (const Json& location : filtered["locations"]) {
    const std::string code = location["location"];
    EXPECT_NE(code.find('1'), std::string::npos) << code;
    EXPECT_TRUE(answering.contains(code)) << code;
  }
}

TEST_P(DraftTest, SuggestionsAreTheSameOnOneConnectionAsOnSeveral) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  // A generated data set (its 120 or so locations are the candidates) and a draft of three
  // stock rows; the first row is moved. With --jobs the candidates are spread over several
  // connections, which answer in whatever order they get to: the suggestions (which, in which
  // order, with which figures, how many tried) are those of one connection.
  const bench::Dataset data(20261231, 3000, bench::Shape::uniform);
  bench::fill_tables(database().owner_dbc(), GetParam().engine, data);
  database().wait_for_reader();
  // Items in stock at locations that count for available stock, reserved at locations that
  // take reservations.
  const db::Rows stocked = database().query(
      "SELECT DISTINCT AESTQ_COD_ITEM, AESTQ_LOTE FROM ADMAESTQ, GRLALOCA WHERE ALOCA_EMPRESA "
      "= AESTQ_EMPRESA AND ALOCA_UNIDADE = AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = "
      "AESTQ_LOCALIZACAO AND ALOCA_GENERICO = 'E' AND ALOCA_BLOQUEADO = 'N' AND "
      "AESTQ_QTD_ESTOQUE > 1 ORDER BY AESTQ_COD_ITEM, AESTQ_LOTE");
  const db::Rows places = database().query(
      "SELECT ALOCA_LOCALIZACAO FROM GRLALOCA WHERE ALOCA_GENERICO = 'S' AND ALOCA_STATUS = 'A' "
      "AND ALOCA_BLOQUEADO = 'N' ORDER BY ALOCA_LOCALIZACAO");
  ASSERT_GE(stocked.size(), 3u);
  ASSERT_GE(places.size(), 3u);
  std::vector<Row> rows;
  for (std::size_t i = 0; i < 3; ++i)
    rows.push_back(
        {trimmed(stocked[i][0]), trimmed(stocked[i][1]), trimmed(places[i][0]), "0.001"});
  SCOPED_TRACE(csv(rows));
  const std::string first = rows[0].item + "," + rows[0].lot;
  const auto suggested = [&](const std::string& jobs) {
    const RunResult run =
        draft({"--suggest", "1000", "--suggest-for", first, "--jobs", jobs}, rows);
    EXPECT_THAT(run.status, ::testing::AnyOf(0, 1)) << run.err;
    return parse_json(run.out)["suggestions"];
  };
  const Json one = suggested("1");
  EXPECT_TRUE(one["complete"]);
  EXPECT_EQ(one["tried"], one["candidates"]);
  EXPECT_GT(one["candidates"].get<std::size_t>(), 50u);
  // Some candidates take the row and some do not, so that the comparison says something.
  EXPECT_FALSE(one["locations"].empty());
  EXPECT_LT(one["locations"].size(), one["candidates"].get<std::size_t>());
  for (const std::string jobs : {"2", "5", "16"}) EXPECT_EQ(suggested(jobs), one) << jobs;
}

TEST_P(DraftTest, NoSuggestionIsSaidAsSuch) {
  if (!writable(GetParam())) GTEST_SKIP() << "the session cannot hold a draft here";
  database().load_sample();
  // Order 2 fails on PECA-D's stock (00490): no location makes stock that is not there.
  const RunResult stored = check({"2", "--suggest"});
  EXPECT_EQ(stored.status, 1) << stored.err;
  const Json stored_report = parse_json(stored.out);
  const Json& suggestions = stored_report["suggestions"];
  EXPECT_EQ(suggestions["row"]["item"], "PECA-D");
  EXPECT_TRUE(suggestions["locations"].empty());
  EXPECT_EQ(suggestions["note"], "no location tried answers 00000 with the row there");
  EXPECT_GT(suggestions["tried"], 0);
  const RunResult text =
      stockloc({"check-order", "2", "--suggest", "--connect", database().connection_string()});
  EXPECT_THAT(text.out, HasSubstr("none: no location tried answers 00000"));
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(DraftTest);

}  // namespace
}  // namespace stockloc::testing_host
