#include "stkavail/filters.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace stockloc::stkavail {

namespace {

constexpr std::string_view kLikeOperator = "LIKE";
constexpr std::string_view kEqualsOperator = " =  ";
constexpr char kAnyText = '%';
constexpr char kAnyCharacter = '_';
// LIKE names its escape character, so that no engine's default applies (PostgreSQL and
// MariaDB take a backslash, SQLite none): a backslash is a plain character everywhere, and
// the escape character itself is doubled in the bound pattern.
constexpr char kEscapeCharacter = '!';
constexpr std::string_view kEscapeClause = " ESCAPE '!'";

// The condition on one code column of the stock record: none for a blank pattern or "%"
// alone, else " COLUMN OPERATOR ? AND " with the pattern bound.
template <class Field>
Sql pattern_condition(std::string_view column, const Field& pattern) {
  Sql sql;
  const std::string_view v = pattern.view();
  if (pattern.blank() || pattern.trimmed() == std::string_view(&kAnyText, 1)) return sql;

  const auto percent_count = std::count(v.begin(), v.end(), kAnyText);
  const auto underscore_count = std::count(v.begin(), v.end(), kAnyCharacter);
  const std::string_view comparison_operator =
      (percent_count != 0 || underscore_count != 0) ? kLikeOperator : kEqualsOperator;

  sql.text(" ").text(column).text(" ").text(comparison_operator).text(" ");
  if (comparison_operator == kEqualsOperator) {
    sql.value(pattern).text(" AND ");
    return sql;
  }
  // Trailing spaces of a pattern with "%" would have to match literally; they are cut.
  // Spaces inside the pattern stay, and a "_" pattern keeps its padding.
  const std::string_view like = percent_count != 0 ? pattern.trimmed() : v;
  char escaped[2 * Field::width];
  std::size_t n = 0;
  for (char c : like) {
    if (c == kEscapeCharacter) escaped[n++] = kEscapeCharacter;
    escaped[n++] = c;
  }
  sql.value(std::string_view(escaped, n), std::max(n, Field::width)).text(kEscapeClause);
  sql.text(" AND ");
  return sql;
}

struct ClassText {
  char location_class;
  std::string_view condition;
};

constexpr std::array<ClassText, 8> kClassTexts{{
    {'0', " AND ALOCA_BLOQUEADO = 'N' "},
    {'1', " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'S' "},
    {'2', " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO <> 'E' "},
    {'3', " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO <> 'P' "},
    {'4', " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'E' "},
    {'5', " AND ALOCA_GENERICO <> 'E' "},
    {'6', ""},
    {'7', " AND ALOCA_BLOQUEIO_MRP = 'N' "},
}};

// What an unknown class leaves: the blank text of its condition field.
constexpr std::size_t kClassConditionWidth = 58;

}  // namespace

Sql build_location_condition(const TextRef<STOCKLOC_LOCATION_CLASS_LEN>& location_class,
                             const TextRef<STOCKLOC_LOCATION_LEN>& location) {
  if (location_class == "5") {
    // Every location but the one given, whatever it holds.
    Sql sql("AESTQ_LOCALIZACAO <> ");
    sql.value(location).text(" AND ");
    return sql;
  }
  return pattern_condition("AESTQ_LOCALIZACAO", location);
}

Sql build_lot_condition(const TextRef<STOCKLOC_LOT_LEN>& lot) {
  return pattern_condition("AESTQ_LOTE", lot);
}

Sql build_class_condition(const TextRef<STOCKLOC_LOCATION_CLASS_LEN>& location_class) {
  const char c = location_class.view().front();
  for (const ClassText& t : kClassTexts)
    if (t.location_class == c) return Sql(t.condition);
  return Sql(std::string(kClassConditionWidth, ' '));
}

Sql build_access_condition(const TextRef<STOCKLOC_FLAG_LEN>& access_flag,
                           const TextRef<STOCKLOC_EMPLOYEE_LEN>& employee_registration) {
  Sql sql;
  if (is_no(access_flag)) return sql;
  sql.text(
         " AND EXISTS (SELECT * FROM GRLALOOR,GRLAMATR WHERE EMPRESA = ALOCA_EMPRESA AND "
         "UNIDADE = ALOCA_UNIDADE AND LOCAL_ESTOQUE = ALOCA_LOCALIZACAO AND ORGAO = "
         "AMATR_ORGAO AND AMATR_MATRICULA = ")
      .value(employee_registration)
      .text(") ");
  return sql;
}

}  // namespace stockloc::stkavail
