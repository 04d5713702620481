// The single-record checks: one statement, one fetch, no counting.
#include <algorithm>

#include "common/outside_calls.h"
#include "common/statement.h"
#include "common/statement_builder.h"
#include "stkavail/steps.h"

namespace stockloc::stkavail {

namespace {

// The stored YYYYMMDD as DDMMYYYY, character by character, without checks.
void move_day_month_year(const Digits<STOCKLOC_ENTRY_DATE_LEN>& year_month_day,
                         DigitsRef<STOCKLOC_ENTRY_DATE_LEN>& day_month_year) {
  constexpr std::size_t kYear = 0, kMonth = 4, kDay = 6;  // positions in YYYYMMDD
  const char* from = year_month_day.data();
  char* to = day_month_year.data();
  std::copy_n(from + kDay, 2, to);
  std::copy_n(from + kMonth, 2, to + 2);
  std::copy_n(from + kYear, 4, to + 4);
}

}  // namespace

void check_other_item(CallContext& ctx, Params& p, WorkingRecord& w) {
  Sql sql("SELECT AESTQ_COD_ITEM FROM ADMAESTQ WHERE AESTQ_EMPRESA = ");
  sql.value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location)
      .text(" AND AESTQ_COD_ITEM <> ")
      .value(p.item_code);
  Statement st(ctx, sql, {Column::text(w.fetched_item)});
  // Any record of another item counts, whatever its quantity. When the read fails, the
  // answer is "09999", never "no other item".
  if (st.fetch()) ctx.set_code(STOCKLOC_RC_LOCATION_HOLDS_STOCK);
}

void read_lot_entry(CallContext& ctx, Params& p, WorkingRecord& w) {
  Sql sql("SELECT AESTQ_DATA_ENTRADA,AESTQ_QTD_ESTOQUE FROM ADMAESTQ WHERE AESTQ_EMPRESA = ");
  sql.value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_COD_ITEM = ")
      .value(p.item_code)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location)
      .text(" AND AESTQ_LOTE = ")
      .value(p.lot)
      .text(" AND AESTQ_QTD_ESTOQUE > 0");
  Statement st(ctx, sql,
               {Column::date(w.fetched_entry_date),
                Column::number(w.fetched_quantity_text, scale::measure)});
  if (!st.fetch()) {
    // Nothing found only when the statement ran and delivered no row.
    if (!st.failed()) ctx.set_code(STOCKLOC_RC_NO_STOCK);
    return;
  }
  const Decimal quantity = st.number(w.fetched_quantity_text);
  if (st.failed()) return;  // the outputs keep the caller's values
  move_day_month_year(w.fetched_entry_date, p.entry_date);
  p.quantity.set(quantity);
}

void check_item_stocked(CallContext& ctx, Params& p, WorkingRecord& w) {
  Sql sql("SELECT AESTQ_COD_ITEM FROM ADMAESTQ WHERE AESTQ_EMPRESA = ");
  sql.value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_COD_ITEM = ")
      .value(p.item_code)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location)
      .text(" AND AESTQ_QTD_ESTOQUE > 0");
  Statement st(ctx, sql, {Column::text(w.fetched_item)});
  if (!st.fetch() && !st.failed()) ctx.set_code(STOCKLOC_RC_NO_STOCK);
}

}  // namespace stockloc::stkavail
