// The README's table of return codes is the list of include/stockloc.h: every code in its
// order, each with its meaning, and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "stockloc.h"

namespace {

using Codes = std::vector<std::pair<std::string, std::string>>;

TEST(Readme, TheReturnCodesTableIsTheHeadersList) {
  Codes header;
#define STOCKLOC_LISTED(code, meaning) header.emplace_back(code, meaning);
  STOCKLOC_RETURN_CODES(STOCKLOC_LISTED)
#undef STOCKLOC_LISTED

  std::ifstream readme(STOCKLOC_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme) << "no README.md in " STOCKLOC_SOURCE_DIR;
  const std::regex row(R"(^\| `(\d{5})` \| (.*) \|$)");
  Codes table;
  for (std::string line; std::getline(readme, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) table.emplace_back(m[1], m[2]);
  }
  EXPECT_EQ(table, header);
}

}  // namespace
