// A library of the suite that is missing from the suite tree: one line on standard error
// naming its path, "09999" from every call that needs it, no crash. RSVCHECK comes from a
// root without PGMS/STK/LOCOCCUP.so, STKAVAIL from one without PGMS/NUMPARSE.so.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "stockloc.h"
#include "tests/rsvcheck/order_check.h"
#include "tests/stkavail/stkavail_call.h"
#include "tests/support/suite_root.h"
#include "tests/support/test_database.h"

namespace stockloc::faults_test {
namespace {

using testsupport::load_entry;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

class MissingLibrary : public ::testing::Test {
 protected:
  void SetUp() override { database.load_sample(); }
  testsupport::TestDatabase database{db::Engine::sqlite};
};

TEST_F(MissingLibrary, RsvcheckWithoutLococcupAnswers09999AndSaysSoOnce) {
  auto rsvcheck = load_entry<stockloc_rsvcheck_fn>(STOCKLOC_NO_LOCOCCUP_ROOT,
                                                   "PGMS/STK/RSVCHECK.so", "RSVCHECK");
  ::testing::internal::CaptureStderr();
  std::vector<std::string> codes;
  // Order 1 needs LOCOCCUP in its capacity phase; order 2 stops in the item phase (00490)
  // before it would.
  for (const char* order : {"0000000001", "0000000001", "0000000002"})
    codes.push_back(stockloc::testing::OrderCheck(order).run(rsvcheck, database));
  const std::vector<std::string> said = lines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(codes, (std::vector<std::string>{"09999", "09999", "00490"}));
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
  EXPECT_NE(said[0].find(std::string(STOCKLOC_NO_LOCOCCUP_ROOT) + "/PGMS/STK/LOCOCCUP.so"),
            std::string::npos)
      << said[0];
}

TEST_F(MissingLibrary, StkavailWithoutNumparseAnswers09999AndSaysSoOnce) {
  auto stkavail = load_entry<stockloc_stkavail_fn>(STOCKLOC_NO_NUMPARSE_ROOT,
                                                   "PGMS/STK/STKAVAIL.so", "STKAVAIL");
  ::testing::internal::CaptureStderr();
  std::vector<std::string> codes;
  for (int i = 0; i < 3; ++i) {
    stkavail_test::StkavailCall call;  // function 3: a total, read through NUMPARSE
    call.item_code.set("PECA-A");
    call.run(stkavail, database.env_handle(), database.conn_handle());
    codes.push_back(call.code());
  }
  const std::vector<std::string> said = lines(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(codes, (std::vector<std::string>(3, "09999")));
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
  EXPECT_NE(said[0].find(std::string(STOCKLOC_NO_NUMPARSE_ROOT) + "/PGMS/NUMPARSE.so"),
            std::string::npos)
      << said[0];
}

}  // namespace
}  // namespace stockloc::faults_test
