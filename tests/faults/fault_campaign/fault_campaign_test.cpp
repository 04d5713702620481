// The fault campaign (tests/faults/fault_campaign/campaign.h) on the fake driver: every function of
// every entry on answers that make its whole flow run (whole_flow.h).
//
// RSVCHECK calls STKAVAIL and LOCOCCUP in the same process, so their calls are in the
// campaign of RSVCHECK too. The number of injection points (runs in which the injected
// result took effect) is printed per entry and recorded as test properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fake_odbc/fake_odbc.h"
#include "tests/faults/fault_campaign/campaign.h"
#include "tests/faults/fault_campaign/entry_call.h"
#include "tests/faults/fault_campaign/whole_flow.h"

namespace stockloc::fault_campaign {
namespace {

using entry_calls::EntryCall;

class FakeDriver final : public CampaignDriver {
 public:
  RunRecord run(const EntryCall& call, const std::vector<interposer::Fault>& faults) override {
    fake::reset();
    fake::respond(whole_flow::rows);
    for (const interposer::Fault& f : faults) {
      if (f.persistent)
        fake::fail_from_call_number(static_cast<int>(f.call), f.result);
      else
        fake::fail_call_number(static_cast<int>(f.call), f.result);
    }
    EntryCall c = call;
    SQLHENV env = fake::env_handle();
    SQLHDBC conn = fake::conn_handle();
    c.run(entry_calls::fake_root_entries(), &env, &conn);
    return {c.code(), fake::events(), fake::reports(), fake::open_statements(), env, conn};
  }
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
