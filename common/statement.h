// The statement protocol: every database read of every component runs through it.
//
//   1. statement_handle = 0, SQLAllocStmt on the caller's connection;
//   2. SQLSetStmtOption(SQL_CURSOR_TYPE, SQL_CURSOR_STATIC) exactly when db_kind is
//      "SQLSERVER" followed by six spaces;
//   3. SQLBindParameter for each value of the text, SQLExecDirect of the text (no prepare);
//   4. SQLBindCol for each result column, as character data, each into its own buffer;
//   5. the component's fetch step (one fetch, or one of the row loops below);
//   6. SQLFreeStmt(SQL_DROP), statement_handle = 0.
//
// Success is 0 for every call, 0 or 1 for SQLExecDirect, 0 or 100 (no more rows) for
// SQLFetch. Every other result is reported once through SQLNOTE, whose result replaces it
// in call_status, and nothing is skipped because of it. A failed allocation, parameter,
// execution, column binding or fetch makes the read a failed one: when the statement is
// dropped, a return code still "00000" becomes "09999".
//
// Fetched values: a row is present exactly when the fetch returned 0. Before every fetch
// each target is reset (text to spaces, digits to zeros); after it, text arrives padded with
// spaces at full width (a value longer than its field, other than by trailing spaces, is a
// failed fetch), a NULL leaves the reset value, a count arrives right-aligned
// ("3" -> "00003"), a number as the text NUMPARSE takes, a date as YYYYMMDD (also from
// the YYYY-MM-DD of DATE columns).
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

class Column {
 public:
  enum class Kind : std::uint8_t { text, count, number, date };

  template <std::size_t N>
  static Column text(Text<N>& f) {
    static_assert(N < 64, "a text column is fetched into a 64-character buffer");
    return Column(Kind::text, f.data(), N);
  }
  static Column count(Count& f) { return Column(Kind::count, f.data(), Count::width); }
  static Column number(NumberText& f) { return Column(Kind::number, f.data(), NumberText::width); }
  static Column date(Digits<8>& f) { return Column(Kind::date, f.data(), 8); }

  Kind kind;
  char* field;
  std::size_t width;

 private:
  friend class Statement;
  Column() = default;
  Column(Kind k, char* f, std::size_t w) : kind(k), field(f), width(w) {}
};

class Statement {
 public:
  static constexpr std::size_t kMaxColumns = 16;

  // Steps 1 to 4: allocated, executed, columns bound.
  Statement(CallContext& ctx, const Sql& sql, std::initializer_list<Column> columns);
  // Step 6: dropped; a failed read settles the return code.
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The fetch step: true when a row is in the targets.
  bool fetch();

  // Counting loop: the fetch step repeated while call_status is 0, tested before each
  // fetch (so a failed binding fetches nothing); `per_row` for every row present.
  template <class PerRow>
  void for_each_row(PerRow&& per_row) {
    if (ctx_.call_status != 0) return;
    while (fetch()) per_row();
  }

  // Guarded loop: rows while the return code is "00000"; `per_row` for every row present.
  template <class PerRow>
  void for_each_row_while_ok(PerRow&& per_row) {
    while (ctx_.ok() && fetch()) per_row();
  }

  bool failed() const { return failed_; }

 private:
  struct Bound {
    Column column;
    std::array<char, 64> buffer;
    SQLLEN indicator;
  };

  void check(int result, bool succeeded, bool is_read);
  void reset_targets();
  bool deliver_row();  // false when a text value is longer than its field

  std::span<Bound> columns() { return {columns_, column_count_}; }

  CallContext& ctx_;
  SQLHSTMT handle_ = nullptr;
  bool failed_ = false;
  // Fixed storage: a statement runs on every call of every entry, without heap allocation.
  Bound columns_[kMaxColumns];
  std::size_t column_count_ = 0;
  SQLLEN value_lengths_[Sql::kMaxValues];
};

}  // namespace stockloc
