// The fault campaign (tests/faults/fault_campaign/campaign.h) on the real driver manager and the
// SQLite ODBC driver, over the sample data set: each run on a connection of its own, the
// faults injected by the interposer between the components and the driver manager, and the
// statements the driver still holds counted below the faults. The calls are chosen so that
// each answers "00000" and runs its whole flow; `db_kind` "SQLSERVER" puts the cursor option
// call in the campaign.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/loader.h"
#include "interposer/call_counter.h"
#include "stockloc_statement_cache.h"
#include "tests/faults/fault_campaign/campaign.h"
#include "tests/faults/fault_campaign/entry_call.h"
#include "tests/support/test_database.h"

namespace stockloc::fault_campaign {
namespace {

using entry_calls::EntryCall;

// `cached`: the connection's statement cache is declared; `warm`: the call ran once before
// on the connection (no fault), so that its statements are taken prepared from the cache.
class SqliteDriver final : public CampaignDriver {
 public:
  explicit SqliteDriver(bool cached = false, bool warm = false)
      : database_(db::Engine::sqlite), cached_(cached), warm_(warm) {
    database_.load_sample();
  }

  RunRecord run(const EntryCall& call, const std::vector<interposer::Fault>& faults) override {
    db::Connection connection(database_.connection_string());
    db::configure_session(connection.dbc(), db::Engine::sqlite);
    interposer::CallCounter at_driver(interposer::driver_manager());
    interposer::FaultInjector injector(at_driver);
    fake::EventLog log(injector);
    if (cached_) {
      EXPECT_EQ(stockloc_statement_cache_begin(connection.dbc()), 0);
    }
    if (warm_) {
      interposer::ScopedLayer counted(at_driver);
      EntryCall before = call;
      before.run(entry_calls::fake_root_entries(), connection.env_handle(),
                 connection.conn_handle());
    }
    for (const interposer::Fault& f : faults) injector.add(f);
    fake::clear_reports();
    EntryCall c = call;
    std::size_t call_events = 0;
    std::vector<fake::Report> reports;
    {
      interposer::ScopedLayer installed(log);
      c.run(entry_calls::fake_root_entries(), connection.env_handle(), connection.conn_handle());
      call_events = log.events.size();
      reports = fake::reports();
      if (cached_) stockloc_statement_cache_end(connection.dbc());
    }
    return {c.code(),         log.events,
            reports,          static_cast<long>(at_driver.open_statements()),
            connection.env(), connection.dbc(),
            call_events};
  }

 private:
  testsupport::TestDatabase database_;
  bool cached_, warm_;
};

SqliteDriver& driver() {
  static SqliteDriver d;
  return d;
}

// The sample's stock of PECA-A at R01, lot L1, every location kind, no access check.
EntryCall stkavail_call(std::string_view function) {
  EntryCall c = entry_calls::stkavail_call(function);
  c.set("group_code", "")
      .set("location", "R01")
      .set("lot", "L1")
      .set("location_class", "")
      .set("access_flag", "N");
  return c;
}

// Totals over the locations that pass the filters: a location pattern and the employee's
// access.
EntryCall stkavail_total(std::string_view function, std::string_view group) {
  EntryCall c = stkavail_call(function);
  c.set("group_code", group).set("location", "EXP%").set("lot", "").set("access_flag", "S");
  return c;
}

EntryCall lococcup_call(std::string_view function, std::string_view location = "R01") {
  return entry_calls::lococcup_call(function, "PECA-A", location, "L1");
}

// Order 1 runs every phase (a new lot at R01 within its limits, a reservation at R02);
// order 14 with the location filter "EXP%" sums its item over filtered locations.
EntryCall rsvcheck_call(std::string_view order, std::string_view filter) {
  EntryCall c = entry_calls::rsvcheck_call();
  c.set("order_number", order)
      .set("location_filter", filter)
      .set("access_flag", "N")
      .set("user_context", "");
  return c;
}

TEST(RealDriverFaultCampaign, Stkavail) {
  std::vector<std::pair<std::string, Outcome>> done;
  for (const char* f : {"1", "2", "6"}) {
    done.emplace_back(
        f, run_campaign(driver(), std::string("STKAVAIL ") + f, with_option(stkavail_call(f))));
  }
  for (const auto& [f, group] : std::vector<std::pair<std::string, std::string>>{
           {"3", ""}, {"4", "FAM-A"}, {"5", "CM-100"}}) {
    done.emplace_back(
        f, run_campaign(driver(), "STKAVAIL " + f, with_option(stkavail_total(f, group))));
  }
  report("STKAVAIL on SQLite", done);
}

TEST(RealDriverFaultCampaign, Lococcup) {
  std::vector<std::pair<std::string, Outcome>> done;
  for (const char* f : {"1", "3", "5", "6", "A", "B", "C", "D", "E", "G", "H", "I"}) {
    done.emplace_back(
        f, run_campaign(driver(), std::string("LOCOCCUP ") + f, with_option(lococcup_call(f))));
  }
  // "F" asks whether the location holds any stock: R09 holds none.
  done.emplace_back("F",
                    run_campaign(driver(), "LOCOCCUP F", with_option(lococcup_call("F", "R09"))));
  report("LOCOCCUP on SQLite", done);
}

TEST(RealDriverFaultCampaign, Rsvcheck) {
  report("RSVCHECK on SQLite",
         {{"order 1",
           run_campaign(driver(), "RSVCHECK 1", with_option(rsvcheck_call("0000000001", "")))},
          {"order 14 EXP%", run_campaign(driver(), "RSVCHECK 14 EXP%",
                                         with_option(rsvcheck_call("0000000014", "EXP%")))}});
}

// The cached path on the real driver: each entry's calls with their statements prepared in
// the call (cold), then taken prepared from an earlier call on the connection (warm).
TEST(RealDriverFaultCampaign, EveryEntryOnTheCachedPath) {
  for (const bool warm : {false, true}) {
    SqliteDriver cached(true, warm);
    const std::string path = warm ? " (cached, warm)" : " (cached)";
    report(
        "the cached path on SQLite" + path,
        {{"STKAVAIL 3",
          run_campaign(cached, "STKAVAIL 3" + path, with_option(stkavail_total("3", "")))},
         {"LOCOCCUP 1", run_campaign(cached, "LOCOCCUP 1" + path, with_option(lococcup_call("1")))},
         {"RSVCHECK 1", run_campaign(cached, "RSVCHECK 1" + path,
                                     with_option(rsvcheck_call("0000000001", "")))}});
  }
}

// RSVCHECK's own queries (item, location, new lots), each column's binding failing in turn:
// a failed read each time, so that AUXPROGB never receives the item of an earlier statement's
// last row, nor AUXPROGA a quantity as a location.
TEST(RealDriverFaultCampaign, AFailedBindingOfAnyColumnOfRsvchecksQueriesIsAFailedRead) {
  const int bindings =
      check_failed_bindings(driver(), "RSVCHECK", rsvcheck_call("0000000001", ""), "SELECT AOERE_");
  EXPECT_EQ(bindings, 2 + 15 + 2);  // new lots are looked for at R01 only
  RecordProperty("bindings", bindings);
}

}  // namespace
}  // namespace stockloc::fault_campaign
