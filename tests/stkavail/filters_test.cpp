// The filter pieces of the stock totals, and the whole statements they go into: the text
// (with the bound values written back in as literals) and the values bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/call_context.h"
#include "common/fields.h"
#include "stkavail/filters.h"
#include "stkavail/steps.h"

namespace stockloc::stkavail {
namespace {

// Checks the SQL that the filter and total builders produce, as text and bound values, without
// running any of it. Each test fills fixed-width fields, hands references to them to a builder,
// and compares the returned Sql either through display(), where the values appear as literals, or
// through str() and values(), where the text holds "?" and the values stand apart. The first tests
// take one condition at a time; the last ones take whole statements, where the spaces and "AND" at
// the edges of each condition must fit the text around it.
template <std::size_t N>
struct Field {
  explicit Field(std::string_view v) : value(v) {}
  Text<N> value;
  // Only a pointer is passed, with no length beside it, so the width has to travel in the type.
  TextRef<N> ref() { return TextRef<N>(value.data()); }
};

// One input and the exact text it must give, edge spaces included. The lot cases leave
// location_class empty, because the lot builder takes no class.
struct PatternCase {
  std::string location_class;
  std::string pattern;
  std::string condition;  // as displayed
};

class LocationCondition : public ::testing::TestWithParam<PatternCase> {};

TEST_P(LocationCondition, ReadsAsGiven) {
  const PatternCase& c = GetParam();
  Field<STOCKLOC_LOCATION_CLASS_LEN> location_class(c.location_class);
  Field<STOCKLOC_LOCATION_LEN> location(c.pattern);
  // The leading space counts here: the LIKE and "=" forms open with one, the "<>" form of class
  // "5" does not.
  EXPECT_EQ(build_location_condition(location_class.ref(), location.ref()).display(), c.condition);
}

// Outside class "5", a blank field or a lone "%" gives no condition, a pattern with "%" becomes
// LIKE without its trailing spaces, one with only "_" becomes LIKE at full width, and the rest is
// compared with "=". "A_B" keeps its seven pad spaces so that it can match a stored code padded to
// ten. "!" is doubled only under LIKE, where it is the escape character: "A!%" gives 'A!!%', while
// "A\!" stays as it is. Class "5" takes any content literally, even a blank or "%".
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationCondition,
    ::testing::Values(
        PatternCase{"0", "", ""}, PatternCase{"0", "%", ""},
        PatternCase{"0", "A%", " AESTQ_LOCALIZACAO LIKE 'A%' ESCAPE '!' AND "},
        PatternCase{"0", "A%B C", " AESTQ_LOCALIZACAO LIKE 'A%B C' ESCAPE '!' AND "},
        PatternCase{"0", "%%", " AESTQ_LOCALIZACAO LIKE '%%' ESCAPE '!' AND "},
        PatternCase{"0", "A_B", " AESTQ_LOCALIZACAO LIKE 'A_B       ' ESCAPE '!' AND "},
        PatternCase{"0", "R01", " AESTQ_LOCALIZACAO  =   'R01       ' AND "},
        PatternCase{"0", "ABCDEFGHI%", " AESTQ_LOCALIZACAO LIKE 'ABCDEFGHI%' ESCAPE '!' AND "},
        PatternCase{"0", " A%", " AESTQ_LOCALIZACAO LIKE ' A%' ESCAPE '!' AND "},
        PatternCase{"0", "A_%", " AESTQ_LOCALIZACAO LIKE 'A_%' ESCAPE '!' AND "},
        PatternCase{"0", "EXP\\-0%", " AESTQ_LOCALIZACAO LIKE 'EXP\\-0%' ESCAPE '!' AND "},
        PatternCase{"0", "A!%", " AESTQ_LOCALIZACAO LIKE 'A!!%' ESCAPE '!' AND "},
        PatternCase{"0", "A\\!", " AESTQ_LOCALIZACAO  =   'A\\!       ' AND "},
        PatternCase{"6", "R01", " AESTQ_LOCALIZACAO  =   'R01       ' AND "},
        PatternCase{"9", "A%", " AESTQ_LOCALIZACAO LIKE 'A%' ESCAPE '!' AND "},
        PatternCase{"5", "R01", "AESTQ_LOCALIZACAO <> 'R01       ' AND "},
        PatternCase{"5", "%", "AESTQ_LOCALIZACAO <> '%         ' AND "},
        PatternCase{"5", "", "AESTQ_LOCALIZACAO <> '          ' AND "},
        PatternCase{"5", "A%", "AESTQ_LOCALIZACAO <> 'A%        ' AND "}));

class LotCondition : public ::testing::TestWithParam<PatternCase> {};

TEST_P(LotCondition, ReadsAsGiven) {
  const PatternCase& c = GetParam();
  Field<STOCKLOC_LOT_LEN> lot(c.pattern);
  EXPECT_EQ(build_lot_condition(lot.ref()).display(), c.condition);
}

// The same rules at a width of fifteen and with no class. "LOT 45%" keeps its inner space, since
// only trailing ones are dropped; "L_T" is padded with twelve spaces; "ABCDEFGHIJKLMNO" fills the
// field and needs none. "%%" is not the lone "%" and so still makes a condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, LotCondition,
    ::testing::Values(PatternCase{"", "", ""}, PatternCase{"", "%", ""},
                      PatternCase{"", "LOT 45%", " AESTQ_LOTE LIKE 'LOT 45%' ESCAPE '!' AND "},
                      PatternCase{"", "L_T", " AESTQ_LOTE LIKE 'L_T            ' ESCAPE '!' AND "},
                      PatternCase{"", "ABCDEFGHIJKLMNO", " AESTQ_LOTE  =   'ABCDEFGHIJKLMNO' AND "},
                      PatternCase{"", "L1", " AESTQ_LOTE  =   'L1             ' AND "},
                      PatternCase{"", "%%", " AESTQ_LOTE LIKE '%%' ESCAPE '!' AND "}));

TEST(PatternCondition, BindsTheTrimmedPatternAtTheFieldWidth) {
  Field<STOCKLOC_LOCATION_CLASS_LEN> location_class("0");
  Field<STOCKLOC_LOCATION_LEN> percent("A%");
  Field<STOCKLOC_LOCATION_LEN> underscore("A_B");
  Field<STOCKLOC_LOT_LEN> lot("LOT 45%");

  Sql like = build_location_condition(location_class.ref(), percent.ref());
  // The escape character is part of the fixed text; only the pattern is left to a parameter.
  EXPECT_EQ(like.str(), " AESTQ_LOCALIZACAO LIKE ? ESCAPE '!' AND ");
  // ASSERT ends the test on a wrong count, so that values()[0] is never read from an empty list.
  ASSERT_EQ(like.values().size(), 1u);
  EXPECT_EQ(like.values()[0].value, "A%");
  // The size is the field's width, not the two characters of "A%", so short patterns of different
  // lengths are bound alike.
  EXPECT_EQ(like.values()[0].column_size, 10u);

  Sql padded = build_location_condition(location_class.ref(), underscore.ref());
  ASSERT_EQ(padded.values().size(), 1u);
  // With "_" and no "%" the padding belongs to the pattern and is bound with it.
  EXPECT_EQ(padded.values()[0].value, "A_B       ");

  Sql lot_like = build_lot_condition(lot.ref());
  ASSERT_EQ(lot_like.values().size(), 1u);
  EXPECT_EQ(lot_like.values()[0].value, "LOT 45%");
  EXPECT_EQ(lot_like.values()[0].column_size, 15u);

  // Every "!" doubled: a pattern of ten may bind twenty characters.
  Field<STOCKLOC_LOCATION_LEN> escapes("!!!!!!!!!%");
  Sql doubled = build_location_condition(location_class.ref(), escapes.ref());
  ASSERT_EQ(doubled.values().size(), 1u);
  // Nine "!" become eighteen, and the "%" makes nineteen.
  EXPECT_EQ(doubled.values()[0].value, "!!!!!!!!!!!!!!!!!!%");
  // The size follows the value once escaping makes it longer than the field; the usual 10 would be
  // too small for these nineteen characters.
  EXPECT_EQ(doubled.values()[0].column_size, 19u);
}

TEST(ClassCondition, EachClassReadsAsGiven) {
  // Classes "0" to "4" all ask for an unblocked location, and "1" to "4" add a test of the kind.
  // "5" tests the kind alone, so blocked locations pass, and "7" looks only at the MRP block. "6"
  // adds no text at all, while an unknown class adds 58 spaces: both filter nothing, but the
  // statements differ in length.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"0", " AND ALOCA_BLOQUEADO = 'N' "},
      {"1", " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'S' "},
      {"2", " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO <> 'E' "},
      {"3", " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO <> 'P' "},
      {"4", " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'E' "},
      {"5", " AND ALOCA_GENERICO <> 'E' "},
      {"6", ""},
      {"7", " AND ALOCA_BLOQUEIO_MRP = 'N' "},
      {"9", std::string(58, ' ')},
      {" ", std::string(58, ' ')},
      {"'", std::string(58, ' ')},
  };
  for (const auto& [location_class, condition] : cases) {
    Field<STOCKLOC_LOCATION_CLASS_LEN> f(location_class);
    Sql sql = build_class_condition(f.ref());
    EXPECT_EQ(sql.display(), condition) << "class \"" << location_class << "\"";
    // The class only selects a fixed text, so there is nothing to bind, and even the class "'"
    // leaves no quote in the statement.
    EXPECT_TRUE(sql.values().empty()) << "class \"" << location_class << "\"";
  }
}

TEST(AccessCondition, FiltersUnlessTheFlagIsN) {
  const std::string filter =
      " AND EXISTS (SELECT * FROM GRLALOOR,GRLAMATR WHERE EMPRESA = ALOCA_EMPRESA AND "
      "UNIDADE = ALOCA_UNIDADE AND LOCAL_ESTOQUE = ALOCA_LOCALIZACAO AND ORGAO = AMATR_ORGAO "
      "AND AMATR_MATRICULA = 'MAT-A          ') ";
  // The comparison is exact: the lower-case "n" and the blank restrict just as "S" does.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"N", ""}, {"S", filter}, {"n", filter}, {" ", filter}, {"X", filter}};
  Field<STOCKLOC_EMPLOYEE_LEN> employee("MAT-A");
  for (const auto& [flag, condition] : cases) {
    Field<STOCKLOC_FLAG_LEN> f(flag);
    EXPECT_EQ(build_access_condition(f.ref(), employee.ref()).display(), condition)
        << "flag \"" << flag << "\"";
  }

  Field<STOCKLOC_FLAG_LEN> yes("S");
  Field<STOCKLOC_EMPLOYEE_LEN> blank("");
  // A blank employee does not drop the filter as a blank location drops its own. It is bound as
  // fifteen spaces, so the statement still restricts the locations.
  Sql sql = build_access_condition(yes.ref(), blank.ref());
  ASSERT_EQ(sql.values().size(), 1u);
  EXPECT_EQ(sql.values()[0].value, std::string(15, ' '));
}

// Whatever a caller puts in a filter field, the text of the statement stays the same: the
// value travels only as a bound parameter.
TEST(Filters, CallerValuesNeverEnterTheText) {
  using namespace std::string_literals;
  // Class "0" leads to the "=" form and class "5" to "<>", so both ways of comparing a location
  // are covered.
  Field<STOCKLOC_LOCATION_CLASS_LEN> any_class("0");
  Field<STOCKLOC_LOCATION_CLASS_LEN> class_five("5");
  Field<STOCKLOC_FLAG_LEN> yes("S");
  // None of these holds "%" or "_", so the location and lot conditions must all take the "=" form.
  // The s suffix keeps the NUL and the "B" after it, where a plain literal would end at the NUL.
  // The last value holds a parameter marker and ODBC's brace syntax, which would mean something to
  // a driver if they reached the text.
  const std::vector<std::string> hostile{"X' OR '1'='", "\\' OR 1=1", "A\\", "A\0B"s, "?{fn x}"};
  for (const std::string& v : hostile) {
    Field<STOCKLOC_LOCATION_LEN> location(v);
    Field<STOCKLOC_LOT_LEN> lot(v);
    Field<STOCKLOC_EMPLOYEE_LEN> employee(v);
    EXPECT_EQ(build_location_condition(any_class.ref(), location.ref()).str(),
              " AESTQ_LOCALIZACAO  =   ? AND ");
    EXPECT_EQ(build_location_condition(class_five.ref(), location.ref()).str(),
              "AESTQ_LOCALIZACAO <> ? AND ");
    EXPECT_EQ(build_lot_condition(lot.ref()).str(), " AESTQ_LOTE  =   ? AND ");
    Sql access = build_access_condition(yes.ref(), employee.ref());
    // The tail is enough here: it shows that the employee's place is taken by a marker and that
    // nothing follows the closing parenthesis but a space.
    EXPECT_EQ(access.str().substr(access.str().size() - 4), " ?) ");
    ASSERT_EQ(access.values().size(), 1u);
    // Compared with the field's own content rather than with v, because the field has a fixed
    // width and v does not.
    EXPECT_EQ(access.values()[0].value, employee.value.view());
  }
  // A pattern keeps what it holds, a NUL byte included, and loses only trailing spaces.
  Field<STOCKLOC_LOCATION_LEN> nul_pattern("A%\0B "s);
  // Of the ten characters in the field, four are bound: "A", "%", the NUL and "B".
  Sql sql = build_location_condition(any_class.ref(), nul_pattern.ref());
  ASSERT_EQ(sql.values().size(), 1u);
  EXPECT_EQ(sql.values()[0].value, "A%\0B"s);
}

// The statements of the totals, for the company "01", unit "NORTE" and item "PECA-A".
class TotalStatement : public ::testing::Test {
 protected:
  char return_code[5] = {'0', '0', '0', '0', '0'};
  Text<STOCKLOC_COMPANY_LEN> company{"01"};
  Text<STOCKLOC_UNIT_LEN> unit{"NORTE"};
  Text<STOCKLOC_DB_KIND_LEN> db_kind{"SQLITE"};
  // The handles can stay null, as these tests build statements and never execute them.
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  // Declared after the fields whose addresses it takes: members are initialised in declaration
  // order, so those already hold their values when this constructor runs.
  CallContext ctx{
      ContextParams{return_code, company.data(), unit.data(), db_kind.data(), &env, &dbc}};

  // Stays "3" in the family and commodity tests too, since each test calls its builder directly
  // instead of going through the function code.
  Text<1> function_code{"3"};
  Text<STOCKLOC_GROUP_LEN> group_code;
  Text<STOCKLOC_ITEM_LEN> item_code{"PECA-A"};
  Text<STOCKLOC_LOCATION_LEN> location;
  Text<STOCKLOC_LOT_LEN> lot;
  Digits<STOCKLOC_ENTRY_DATE_LEN> entry_date;
  Measure quantity;
  // Class "6" and flag "N" add no text, so a test sees only the filters it sets itself.
  Text<1> location_class{"6"};
  Text<1> access_flag{"N"};
  Text<STOCKLOC_EMPLOYEE_LEN> employee;

  // The order matters and the compiler checks little of it: the function code, class and flag are
  // all TextRef<1>, so swapping two of them would still build.
  Params params() {
    return Params{TextRef<1>(function_code.data()),
                  TextRef<STOCKLOC_GROUP_LEN>(group_code.data()),
                  TextRef<STOCKLOC_ITEM_LEN>(item_code.data()),
                  TextRef<STOCKLOC_LOCATION_LEN>(location.data()),
                  TextRef<STOCKLOC_LOT_LEN>(lot.data()),
                  DigitsRef<STOCKLOC_ENTRY_DATE_LEN>(entry_date.data()),
                  MeasureRef(quantity.data()),
                  TextRef<1>(location_class.data()),
                  TextRef<1>(access_flag.data()),
                  TextRef<STOCKLOC_EMPLOYEE_LEN>(employee.data())};
  }
};

TEST_F(TotalStatement, ItemWithoutFilters) {
  // The blank location and lot leave no trace, not even a spare space. The literals show the
  // widths: two for the company, eight for the unit, sixteen for the item.
  EXPECT_EQ(item_stock_statement(ctx, params()).display(),
            "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,GRLALOCA WHERE AESTQ_EMPRESA = '01' "
            "AND AESTQ_UNIDADE = 'NORTE   ' AND AESTQ_COD_ITEM = 'PECA-A          ' AND "
            "AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = AESTQ_EMPRESA AND ALOCA_UNIDADE = "
            "AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO ");
}

TEST_F(TotalStatement, ItemWithEveryFilter) {
  location.set("A%");
  // A lone "%" drops out, which is why five values are bound below and not six.
  lot.set("%");
  location_class.set("0");
  access_flag.set("S");
  employee.set("MAT-A");
  Sql sql = item_stock_statement(ctx, params());
  EXPECT_EQ(sql.display(),
            "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,GRLALOCA WHERE AESTQ_EMPRESA = '01' "
            "AND AESTQ_UNIDADE = 'NORTE   ' AND AESTQ_COD_ITEM = 'PECA-A          ' AND  "
            "AESTQ_LOCALIZACAO LIKE 'A%' ESCAPE '!' AND AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = "
            "AESTQ_EMPRESA AND ALOCA_UNIDADE = AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = "
            "AESTQ_LOCALIZACAO  AND ALOCA_BLOQUEADO = 'N'  AND EXISTS (SELECT * FROM "
            "GRLALOOR,GRLAMATR WHERE EMPRESA = ALOCA_EMPRESA AND UNIDADE = ALOCA_UNIDADE AND "
            "LOCAL_ESTOQUE = ALOCA_LOCALIZACAO AND ORGAO = AMATR_ORGAO AND AMATR_MATRICULA = "
            "'MAT-A          ') ");
  // Company, unit, item, location pattern, employee: each bound at its field's width.
  std::vector<std::size_t> sizes;
  // ODBC parameters are matched by position, so the values must come in the order of their markers
  // in the text.
  for (const SqlValue& v : sql.values()) sizes.push_back(v.column_size);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 8, 16, 10, 15}));
}

TEST_F(TotalStatement, FamilyOutsideOneLocation) {
  group_code.set("FAM-A");
  location.set("L01");
  // Class "5" acts twice: it turns the location into "<>" and it replaces the block test with one
  // on the kind.
  location_class.set("5");
  // The fixture's item "PECA-A" does not appear: the items come from the join with VNDADFIT.
  EXPECT_EQ(family_stock_statement(ctx, params()).display(),
            "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM VNDADFIT,ADMAESTQ,GRLALOCA WHERE "
            "ADFIT_FAM_VENDA = 'FAM-A     ' AND AESTQ_EMPRESA = '01' AND AESTQ_UNIDADE = "
            "'NORTE   ' AND AESTQ_COD_ITEM = ADFIT_COD_ITEM AND AESTQ_LOCALIZACAO <> "
            "'L01       ' AND AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = AESTQ_EMPRESA AND "
            "ALOCA_UNIDADE = AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO  AND "
            "ALOCA_GENERICO <> 'E' ");
}

TEST_F(TotalStatement, CommodityWithUnknownClassEndsInItsSpaces) {
  group_code.set("NCM-1");
  lot.set("L_T");
  location_class.set("9");
  // The text before the class condition already ends in a space, so the whole statement closes
  // with 59 of them.
  EXPECT_EQ(commodity_stock_statement(ctx, params()).display(),
            "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ENGAITCD,ADMAESTQ,GRLALOCA WHERE "
            "AITCD_COMMC_CODE = 'NCM-1     ' AND AESTQ_EMPRESA = '01' AND AESTQ_UNIDADE = "
            "'NORTE   ' AND AESTQ_COD_ITEM = AITCD_COD_ITEM AND  AESTQ_LOTE LIKE "
            "'L_T            ' ESCAPE '!' AND AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = "
            "AESTQ_EMPRESA AND "
            "ALOCA_UNIDADE = AESTQ_UNIDADE AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO " +
                std::string(58, ' '));
}

}  // namespace
}  // namespace stockloc::stkavail
