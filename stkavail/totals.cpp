// The stock totals: one aggregate statement over the stock records in qualifying locations.
#include <string_view>

#include "common/outside_calls.h"
#include "common/statement.h"
#include "common/statement_builder.h"
#include "stkavail/filters.h"
#include "stkavail/steps.h"

namespace stockloc::stkavail {

namespace {

constexpr std::string_view kSelectTotal = "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ";

// The conditions after the location and lot filters: records above zero in a location of
// the register.
constexpr std::string_view kStockInLocation =
    "AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = AESTQ_EMPRESA AND ALOCA_UNIDADE = AESTQ_UNIDADE "
    "AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO ";

// location, lot, the stock and location joins, class.
void append_filters(Sql& sql, const Params& p) {
  sql.append(build_location_condition(p.location_class, p.location))
      .append(build_lot_condition(p.lot))
      .text(kStockInLocation)
      .append(build_class_condition(p.location_class));
}

// Runs the total and moves it into quantity; a NULL total (nothing qualifies) is zero. A
// read that failed writes nothing.
void fetch_total(CallContext& ctx, const Sql& sql, Params& p, WorkingRecord& w) {
  Statement st(ctx, sql, {Column::number(w.fetched_quantity_text, scale::measure)});
  if (!st.fetch()) {
    if (!st.failed()) ctx.set_code(STOCKLOC_RC_NO_TOTAL);
    return;
  }
  st.convert(w.fetched_quantity_text, w.total_quantity);
  if (!st.failed()) p.quantity.set(w.total_quantity.value());
}

}  // namespace

Sql item_stock_statement(const CallContext& ctx, const Params& p) {
  Sql sql(kSelectTotal);
  sql.text("ADMAESTQ,GRLALOCA WHERE AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_COD_ITEM = ")
      .value(p.item_code)
      .text(" AND ");
  append_filters(sql, p);
  sql.append(build_access_condition(p.access_flag, p.employee_registration));
  return sql;
}

Sql family_stock_statement(const CallContext& ctx, const Params& p) {
  Sql sql(kSelectTotal);
  sql.text("VNDADFIT,ADMAESTQ,GRLALOCA WHERE ADFIT_FAM_VENDA = ")
      .value(p.group_code)
      .text(" AND AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_COD_ITEM = ADFIT_COD_ITEM AND ");
  append_filters(sql, p);
  return sql;
}

Sql commodity_stock_statement(const CallContext& ctx, const Params& p) {
  Sql sql(kSelectTotal);
  sql.text("ENGAITCD,ADMAESTQ,GRLALOCA WHERE AITCD_COMMC_CODE = ")
      .value(p.group_code)
      .text(" AND AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_COD_ITEM = AITCD_COD_ITEM AND ");
  append_filters(sql, p);
  return sql;
}

void sum_item_stock(CallContext& ctx, Params& p, WorkingRecord& w) {
  fetch_total(ctx, item_stock_statement(ctx, p), p, w);
}

void sum_family_stock(CallContext& ctx, Params& p, WorkingRecord& w) {
  fetch_total(ctx, family_stock_statement(ctx, p), p, w);
}

void sum_commodity_stock(CallContext& ctx, Params& p, WorkingRecord& w) {
  fetch_total(ctx, commodity_stock_statement(ctx, p), p, w);
}

}  // namespace stockloc::stkavail
