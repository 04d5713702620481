// The statement builder: literal pieces, bound values, the length limit.
#include <gtest/gtest.h>

#include <string>

#include "common/fields.h"
#include "common/statement_builder.h"

namespace stockloc {
namespace {

TEST(Sql, ValuesBecomeMarkersAndKeepTheirFullWidth) {
  Text<10> location("R0'1");
  Sql sql("SELECT X FROM T WHERE L = ");
  sql.value(location).text(" AND K = ").value("A%", 15);
  EXPECT_EQ(sql.str(), "SELECT X FROM T WHERE L = ? AND K = ?");
  ASSERT_EQ(sql.values().size(), 2u);
  // The text argument is padded to its full ten characters, and that width becomes the column
  // size. The quote stays single in the bound value and is doubled only where display() writes it
  // as a literal.
  EXPECT_EQ(sql.values()[0].value, "R0'1      ");
  EXPECT_EQ(sql.values()[0].column_size, 10u);
  EXPECT_EQ(sql.values()[1].value, "A%");
  EXPECT_EQ(sql.display(), "SELECT X FROM T WHERE L = 'R0''1      ' AND K = 'A%'");
}

TEST(Sql, AppendKeepsThePiecesInOrder) {
  Sql condition(" AND L LIKE ");
  condition.value("A_B", 10).text(" ");
  Sql sql("SELECT 1 WHERE C = ");
  sql.value("01", 2).append(condition).text("AND Z = ?Y").value("?", 1);
  // The ? inside the literal piece stays as it is, while the markers of bound values are replaced,
  // even when a value is itself a ?.
  EXPECT_EQ(sql.display(), "SELECT 1 WHERE C = '01' AND L LIKE 'A_B' AND Z = ?Y'?'");
  ASSERT_EQ(sql.values().size(), 3u);
  EXPECT_EQ(sql.values()[1].value, "A_B");
  EXPECT_EQ(sql.values()[2].value, "?");
}

TEST(Sql, ATextIsCutAtItsLimit) {
  Sql sql(std::string(Sql::kMaxText - 2, 'x'));
  // Two characters of room remain, so only "ab" is kept, and the value that follows adds neither a
  // marker nor a bound value.
  sql.text("abcdef").value("v", 1);
  EXPECT_EQ(sql.str().size(), Sql::kMaxText);
  EXPECT_EQ(sql.str().substr(Sql::kMaxText - 2), "ab");
  EXPECT_TRUE(sql.values().empty());
}

}  // namespace
}  // namespace stockloc
