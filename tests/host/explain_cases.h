// check-order ORDER --explain on the sample orders, one case per failed check: the answer's
// code and the item or location marked with the check that failed, read back from the JSON.
// Shared by the test on the embedded sample and the one on every engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/host/cli_runner.h"
#include "tests/host/json_lines.h"

namespace stockloc::testing_host {

struct ExplainCase {
  std::string order;
  std::string code;
  std::string item;      // the item marked, or empty
  std::string location;  // the location marked, or empty
  std::string check;     // the check marked
  // What the outside programs refuse: "AUXPROGB R02 PECA-B" -> its code (refusing_program.cpp).
  std::map<std::string, std::string> refused = {};
  std::vector<std::string> options = {};  // of check-order
};

// Orders 1 to 12 of the sample, and order 1 again with an outside program refusing: AUXPROGA
// an item and a location, AUXPROGB an item at a location, AUXPROGC a location the order
// submits (run from the suite root whose programs refuse what they are told).
inline const std::vector<ExplainCase>& explain_cases() {
  static const std::vector<ExplainCase> cases = {
      {"1", "00000", "", "", ""},
      {"2", "00490", "PECA-D", "", "stock"},
      {"3", "01097", "", "R-INAT", "status"},
      {"4", "01098", "", "PICK-01", "kind"},
      {"5", "01099", "", "EXP-OLD", "kind"},
      {"6", "01501", "", "U01", "single_use"},
      {"7", "00339", "", "U02", "holds_stock"},
      {"8", "01498", "", "R04", "items"},
      {"9", "01500", "", "R05", "lots"},
      {"10", "01494", "", "R06", "weight"},
      {"11", "01495", "", "R07", "volume"},
      {"12", "01496", "", "R08", "area"},
      {"1", "07001", "PECA-B", "", "auxproga", {{"AUXPROGA ADMAESTQ PECA-B", "07001"}}},
      {"1", "01493", "", "R02", "auxproga", {{"AUXPROGA GRLALOCA R02", "07002"}}},
      {"1", "07003", "", "R02", "auxprogb", {{"AUXPROGB R02 PECA-B", "07003"}}},
      {"1",
       "07004",
       "",
       "R02",
       "auxprogc",
       {{"AUXPROGC R02", "07004"}},
       {"--location-submit-flag", "S"}},
  };
  return cases;
}

// The options and environment that make the outside programs refuse what the case names.
inline void refuse_as_told(const ExplainCase& c, std::vector<std::string>& args,
                           RunOptions& options) {
  args.insert(args.end(), c.options.begin(), c.options.end());
  if (c.refused.empty()) return;
  std::string list;
  for (const auto& [record, code] : c.refused)
    list += (list.empty() ? "" : ";") + record + "=" + code;
  options.environment["STOCKLOC_TEST_REFUSES"] = list;
  args.push_back("--suite-root");
  args.push_back(STOCKLOC_REFUSING_ROOT);
}

// Runs every case through `stockloc` (args: check-order ORDER --explain --json and the
// case's own) and checks the answer and the one mark.
inline void expect_marks(
    const std::function<RunResult(std::vector<std::string>, RunOptions)>& stockloc) {
  for (const ExplainCase& c : explain_cases()) {
    std::vector<std::string> args = {"check-order", c.order, "--explain", "--json"};
    RunOptions options;
    refuse_as_told(c, args, options);
    const RunResult r = stockloc(args, options);
    const std::string name = c.order + " " + c.code;
    ASSERT_EQ(r.status, c.code == "00000" ? 0 : 1) << name << r.err;
    const Json report = parse_json(r.out);
    EXPECT_EQ(report["return_code"], c.code) << name;
    const Json& explain = report["explain"];
    EXPECT_EQ(explain.contains("failed_check_marked"), c.code != "00000") << name;
    if (c.code != "00000") {
      EXPECT_TRUE(explain["failed_check_marked"]) << name;
    }
    std::string marked_item, marked_location, marked_check;
    for (const Json& item : explain["items"]) {
      EXPECT_TRUE(item["reserved"].is_number());
      // STKAVAIL answered every item it was asked about; after an item AUXPROGA refused it
      // was not asked.
      EXPECT_TRUE(item["stkavail_return_code"].is_null() || item["stkavail_return_code"] == "00000")
          << name;
      EXPECT_TRUE(item["failed"].is_null() || item["failed"].is_string()) << name;
      if (item["failed"].is_string()) {
        marked_item = item["item"];
        marked_check = item["failed"];
      }
    }
    for (const Json& location : explain["locations"]) {
      for (const char* measure : {"weight", "volume", "area"}) {
        if (location[measure]["stored"].is_null()) continue;
        EXPECT_DOUBLE_EQ(location[measure]["total"].get<double>(),
                         location[measure]["stored"].get<double>() +
                             location[measure]["reserved"].get<double>());
      }
      EXPECT_TRUE(location["failed"].is_null() || location["failed"].is_string()) << name;
      if (location["failed"].is_string()) {
        marked_location = location["location"];
        marked_check = location["failed"];
      }
    }
    EXPECT_EQ(marked_item, c.item) << name;
    EXPECT_EQ(marked_location, c.location) << name;
    EXPECT_EQ(marked_check, c.check) << name;
  }
}

}  // namespace stockloc::testing_host
