// The statement protocol: every database read of every component runs through it.
//
//   1. statement_handle = 0, SQLAllocStmt on the caller's connection;
//   2. SQLSetStmtOption(SQL_CURSOR_TYPE, SQL_CURSOR_STATIC) exactly when db_kind is
//      "SQLSERVER" followed by six spaces; SQLSetStmtOption(SQL_MAX_ROWS, 0) always, so
//      that no row limit of the host's connection cuts a read;
//   3. SQLBindParameter for each value of the text, SQLExecDirect of the text (no prepare);
//   4. SQLBindCol for each result column, as character data, each into its own buffer;
//   5. the component's fetch step (one fetch, or one of the row loops below);
//   6. SQLFreeStmt(SQL_DROP), statement_handle = 0.
//
// On a connection whose host declared a statement cache (include/stockloc_statement_cache.h,
// common/statement_cache.h) the same steps run on a statement kept between uses:
//   1. a statement prepared before for the same text is taken from the cache, and
//      SQLSetStmtOption(SQL_QUERY_TIMEOUT) gives it the connection's SQL_ATTR_QUERY_TIMEOUT
//      again; when the cache has none free for the text (first use, or the text is in use by
//      an outer statement), SQLAllocStmt, step 2 and SQLPrepare of the text;
//   3. SQLBindParameter for each value, SQLExecute;
//   6. SQLFreeStmt with SQL_CLOSE, SQL_UNBIND and SQL_RESET_PARAMS, and the statement given
//      back to the cache; a statement on which any call failed (or whose read failed), or
//      that the cache no longer takes, is dropped (SQLFreeStmt(SQL_DROP)) instead.
//
// Success is 0 for every call, 0 or 1 for SQLExecDirect, 0 or 100 (no more rows) for
// SQLFetch. Every other result is reported once through SQLNOTE, whose result replaces it
// in call_status, and nothing is skipped because of it.
//
// A failed read: a failed allocation, row-limit option, parameter, execution, column binding
// or fetch, or a column whose text is not a number (count, date) of its kind, which is
// reported on standard error as one line naming the column and its text. The return code
// becomes "09999" at once (a code set before stays), and when the statement is dropped, a
// code set after the failure (from rows that cannot be trusted) becomes "09999" too. So a
// step may read "no row" as "nothing found" only when failed() is false.
//
// Fetched values: a row is present exactly when the fetch returned 0. After every fetch
// each target holds its reset value (text spaces, digits zeros) unless the row gave it one:
// text arrives padded with
// spaces at full width (a value longer than its field, other than by trailing spaces, is a
// failed fetch), a NULL leaves the reset value, a count arrives right-aligned
// ("3" -> "00003"), a number as the text NUMPARSE takes (rounded at the column's scale when
// the driver gives more decimals, as an engine that keeps DECIMAL as REAL does), a date as
// YYYYMMDD (also from the YYYY-MM-DD of DATE columns). A column whose binding failed, or
// for which the driver wrote nothing, keeps its reset value: a buffer never delivers bytes
// that the driver did not write for this row.
#pragma once

#include <sql.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/call_context.h"
#include "common/fields.h"
#include "common/statement_builder.h"

namespace stockloc {

// Decimals of the numeric columns that the statements read, as the schemas declare them.
namespace scale {
inline constexpr int count = 0;                            // INTEGER, COUNT(*)
inline constexpr int measure = STOCKLOC_MEASURE_DECIMALS;  // DECIMAL(11,3)
inline constexpr int unit_measure = 5;                     // DECIMAL(15,5)
inline constexpr int product = measure + unit_measure;     // a measure times a unit measure
}  // namespace scale

class Column {
 public:
  enum class Kind : std::uint8_t { text, count, number, date };

  template <std::size_t N>
  static Column text(Text<N>& f) {
    static_assert(N < 64, "a text column is fetched into a 64-character buffer");
    return Column(Kind::text, f.data(), N, 0);
  }
  static Column count(Count& f) { return Column(Kind::count, f.data(), Count::width, 0); }
  // A number of at most `decimals` decimals (a scale:: value).
  static Column number(NumberText& f, int decimals) {
    return Column(Kind::number, f.data(), NumberText::width, decimals);
  }
  static Column date(Digits<8>& f) { return Column(Kind::date, f.data(), 8, 0); }

  Kind kind;
  char* field;
  std::size_t width;
  int decimals;

 private:
  friend class Statement;
  Column() = default;
  Column(Kind k, char* f, std::size_t w, int d) : kind(k), field(f), width(w), decimals(d) {}
};

class Statement {
 public:
  static constexpr std::size_t kMaxColumns = 16;

  // Steps 1 to 4: allocated, executed, columns bound. `sql` outlives the statement: a
  // report names a column by the statement's select list.
  Statement(CallContext& ctx, const Sql& sql, std::initializer_list<Column> columns);
  Statement(CallContext& ctx, Sql&& sql, std::initializer_list<Column> columns) = delete;
  // Step 6: dropped; a failed read settles the return code.
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The fetch step: true when a row is in the targets.
  bool fetch();

  // Counting loop: the fetch step repeated while call_status is 0, tested before each
  // fetch (so a failed binding fetches nothing), and while the read has not failed;
  // `per_row` for every row present.
  template <class PerRow>
  void for_each_row(PerRow&& per_row) {
    if (ctx_.call_status != 0) return;
    while (!failed_ && fetch()) per_row();
  }

  // Guarded loop: rows while the return code is "00000"; `per_row` for every row present.
  template <class PerRow>
  void for_each_row_while_ok(PerRow&& per_row) {
    while (ctx_.ok() && fetch()) per_row();
  }

  // NUMPARSE on the text of one of this statement's number columns, in the row just
  // fetched: its exact value (signed, eight decimals). A text that NUMPARSE does not accept
  // (or that it could only take cut to 18 characters) fails the read; the value is then
  // zero.
  Decimal number(const NumberText& column);
  // The same as a measure keeps it (three decimals, no sign) but without the field's integer
  // limit: the sums and totals that a call compares.
  Decimal measure(const NumberText& column) {
    return number(column).moved_unsigned(STOCKLOC_MEASURE_DECIMALS);
  }
  // The same, moved into a field under the move rule.
  template <class Target>
  void convert(const NumberText& column, Target& target) {
    target.set(number(column));
  }

  // The read failed: a row that did not come is not "nothing found".
  bool failed() const { return failed_; }

 private:
  struct Bound {
    Column column;
    std::array<char, 64> buffer;
    SQLLEN indicator;
    bool bound;       // SQLBindCol succeeded
    bool unreadable;  // a number text that no reduction to 18 characters keeps
  };

  void check(int result, bool succeeded, bool is_read);
  bool keep();  // the cached path after a use without failure: true when given back
  void fail_read();
  void report_unreadable(const Bound& b, const char* kind);
  void reset_target(Bound& b);  // its field to its reset value
  void reset_targets();
  bool deliver_row();  // false when a text value is longer than its field

  std::span<Bound> columns() { return {columns_, column_count_}; }

  CallContext& ctx_;
  const Sql& sql_;
  SQLHSTMT handle_ = nullptr;
  bool failed_ = false;
  bool cached_ = false;                             // on the connection's statement cache
  bool call_failed_ = false;                        // an ODBC call on it failed: never used again
  Text<STOCKLOC_RETURN_CODE_LEN> code_at_failure_;  // the return code once the read failed
  // Fixed storage: a statement runs on every call of every entry, without heap allocation.
  Bound columns_[kMaxColumns];
  std::size_t column_count_ = 0;
  SQLLEN value_lengths_[Sql::kMaxValues];
};

}  // namespace stockloc
