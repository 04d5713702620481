// The fault campaign (tests/faults/fault_campaign/campaign.h) on the fake driver: every function of
// every entry on answers that make its whole flow run (whole_flow.h).
//
// RSVCHECK calls STKAVAIL and LOCOCCUP in the same process, so their calls are in the
// campaign of RSVCHECK too. The number of injection points (runs in which the injected
// result took effect) is printed per entry and recorded as test properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stockloc_statement_cache.h"
#include "tests/faults/fake_odbc/fake_odbc.h"
#include "tests/faults/fault_campaign/campaign.h"
#include "tests/faults/fault_campaign/entry_call.h"
#include "tests/faults/fault_campaign/whole_flow.h"

namespace stockloc::fault_campaign {
namespace {

using entry_calls::EntryCall;

// `cached`: the connection's statement cache is declared; `warm`: the call ran once before
// (no fault), so that its statements are taken prepared from the cache.
class FakeDriver final : public CampaignDriver {
 public:
  explicit FakeDriver(bool cached = false, bool warm = false) : cached_(cached), warm_(warm) {}

  RunRecord run(const EntryCall& call, const std::vector<interposer::Fault>& faults) override {
    fake::reset();
    fake::respond(whole_flow::rows);
    SQLHENV env = fake::env_handle();
    SQLHDBC conn = fake::conn_handle();
    if (cached_) {
      EXPECT_EQ(stockloc_statement_cache_begin(conn), 0);
    }
    if (warm_) {
      EntryCall before = call;
      before.run(entry_calls::fake_root_entries(), &env, &conn);
      fake::restart();
    }
    for (const interposer::Fault& f : faults) {
      if (f.persistent)
        fake::fail_from_call_number(static_cast<int>(f.call), f.result);
      else
        fake::fail_call_number(static_cast<int>(f.call), f.result);
    }
    EntryCall c = call;
    c.run(entry_calls::fake_root_entries(), &env, &conn);
    const std::size_t call_events = fake::events().size();
    const std::vector<fake::Report> reports = fake::reports();
    if (cached_) stockloc_statement_cache_end(conn);
    return {c.code(), fake::events(), reports, fake::open_statements(), env, conn, call_events};
  }

 private:
  bool cached_, warm_;
};

TEST(FaultCampaign, Stkavail) {
  FakeDriver driver;
  std::vector<std::pair<std::string, Outcome>> done;
  for (const char* f : {"1", "2", "3", "4", "5", "6"}) {
    done.emplace_back(f, run_campaign(driver, std::string("STKAVAIL ") + f,
                                      with_option(entry_calls::stkavail_call(f))));
  }
  report("STKAVAIL", done);
}

TEST(FaultCampaign, Lococcup) {
  FakeDriver driver;
  std::vector<std::pair<std::string, Outcome>> done;
  for (const char* f : {"1", "3", "5", "6", "A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
    done.emplace_back(f, run_campaign(driver, std::string("LOCOCCUP ") + f,
                                      with_option(entry_calls::lococcup_call(f))));
  }
  // "2", "4": no work, no call at all.
  for (const char* f : {"2", "4"}) {
    const RunRecord r = driver.run(entry_calls::lococcup_call(f), {});
    EXPECT_TRUE(r.events.empty()) << f;
    EXPECT_EQ(r.code, "00000") << f;
  }
  report("LOCOCCUP", done);
}

// The cached path: every entry's calls on a connection whose statements are kept, first with
// their statements prepared in the call (cold), then taken prepared from an earlier call (warm).
TEST(FaultCampaign, EveryEntryOnTheCachedPath) {
  for (const bool warm : {false, true}) {
    FakeDriver driver(true, warm);
    const std::string path = warm ? " (cached, warm)" : " (cached)";
    std::vector<std::pair<std::string, Outcome>> done;
    for (const char* f : {"1", "3", "6"})
      done.emplace_back(std::string("STKAVAIL ") + f,
                        run_campaign(driver, std::string("STKAVAIL ") + f + path,
                                     with_option(entry_calls::stkavail_call(f))));
    for (const char* f : {"1", "5", "E"})
      done.emplace_back(std::string("LOCOCCUP ") + f,
                        run_campaign(driver, std::string("LOCOCCUP ") + f + path,
                                     with_option(entry_calls::lococcup_call(f))));
    done.emplace_back("RSVCHECK", run_campaign(driver, "RSVCHECK" + path,
                                               with_option(entry_calls::rsvcheck_call())));
    report("the cached path" + path, done);
  }
}

TEST(FaultCampaign, Rsvcheck) {
  FakeDriver driver;
  report("RSVCHECK",
         {{"order", run_campaign(driver, "RSVCHECK", with_option(entry_calls::rsvcheck_call()))}});
}

// RSVCHECK's own queries (item, location, new lots), each column's binding failing in turn:
// a failed read each time, so that AUXPROGB never receives the item of an earlier statement's
// last row, nor AUXPROGA a quantity as a location.
TEST(FaultCampaign, AFailedBindingOfAnyColumnOfRsvchecksQueriesIsAFailedRead) {
  FakeDriver driver;
  const int bindings =
      check_failed_bindings(driver, "RSVCHECK", entry_calls::rsvcheck_call(), "SELECT AOERE_");
  EXPECT_EQ(bindings, 2 + 15 + 2 * 2);  // the new-lot query runs for both locations
  RecordProperty("bindings", bindings);
}

}  // namespace
}  // namespace stockloc::fault_campaign
