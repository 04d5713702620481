// No statement of the components writes: every string literal in the sources of common/,
// the three components and the stand-ins is read, and none holds a word that inserts,
// changes, removes, creates or grants. (Run as the engine "pg-readonly", the end-to-end cases
// show the same on a role that may only read.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/readonly/statement_literals.h"

namespace stockloc::readonly_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> words(std::string_view source) {
  std::vector<std::string> found;
  for (const Literal& literal : string_literals(source))
    for (const std::string& word : writing_words(literal.text)) found.push_back(word);
  return found;
}

// The scanner itself: literals found where the compiler sees them, and only there.
TEST(StatementLiterals, WritingWordsAreFoundInLiteralsOnly) {
  const struct {
    const char* source;
    std::vector<std::string> expected;
  } cases[] = {
      {R"(Sql sql("SELECT A FROM T");)", {}},
      {R"(sql.text(" DELETE FROM T");)", {"DELETE"}},
      {R"(Sql s("INS" "ERT INTO T");)", {"INSERT", "INTO"}},  // adjacent literals are one
      {"Sql s(\"SELECT A\"\n       \" FOR UPDATE\");", {"UPDATE"}},
      {R"(auto t = R"x(UPDATE T SET A = 1)x";)", {"UPDATE"}},
      {R"(// DROP TABLE T in a comment)", {}},
      {"/* \"DROP TABLE T\" */ Sql s(\"SELECT 1\");", {}},
      {R"(char q = '"'; Sql s("SELECT 1"); int d = 1'000; Sql t("DROP"))", {"DROP"}},
      {R"(Sql s("SELECT \"DROP\" FROM T");)", {"DROP"}},
      {R"(Sql s("SELECT AESTQ_UPDATE_DATE, UPDATED FROM T");)", {}},
      {R"(log("cannot create the record");)", {}},
      {R"(Sql s("SELECT * INTO T2 FROM T");)", {"INTO"}},
      {R"(Sql s("SELECT 1; TRUNCATE T");)", {"TRUNCATE"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.source), c.expected) << c.source;
}

TEST(StatementLiterals, NoStatementOfTheComponentsWrites) {
  const fs::path root = STOCKLOC_SOURCE_DIR;
  int files = 0;
  int selects = 0;
  for (const char* folder : {"common", "stkavail", "lococcup", "rsvcheck", "suite"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      ++files;
      for (const Literal& literal : string_literals(text.str())) {
        if (literal.text.find("SELECT") != std::string::npos) ++selects;
        for (const std::string& word : writing_words(literal.text))
          ADD_FAILURE() << fs::relative(entry.path(), root).string() << ":" << literal.line
                        << ": \"" << literal.text << "\" holds " << word;
      }
    }
  }
  // The sources were there to read: the statements of the three components were seen.
  EXPECT_GT(files, 20);
  EXPECT_GE(selects, 15) << "statement texts seen";
}

}  // namespace
}  // namespace stockloc::readonly_test
