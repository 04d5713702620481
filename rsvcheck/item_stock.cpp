// Item phase: every reserved item, in ascending item code, is submitted to AUXPROGA and its
// reserved total compared with the stock STKAVAIL reports available.
#include "common/statement.h"
#include "rsvcheck/callees.h"
#include "rsvcheck/phases.h"

namespace stockloc::rsvcheck {

namespace {

Sql item_query(const WorkingRecord& w) {
  Sql sql("SELECT AOERE_COD_ITEM,SUM(AOERE_QTD_RESERVA) FROM VNDAOERE WHERE AOERE_EMPRESA = ");
  sql.value(w.ctx.company).text(" AND AOERE_UNIDADE = ").value(w.ctx.unit);
  sql.text(" AND AOERE_NUMERO_OE = ").value(w.order_number);
  sql.text(" GROUP BY AOERE_COD_ITEM ORDER BY 1");
  return sql;
}

}  // namespace

void check_item_stock(WorkingRecord& w) {
  CallContext& ctx = w.ctx;
  Text<STOCKLOC_ITEM_LEN> row_item;
  NumberText reserved_text;
  const Sql sql = item_query(w);
  Statement st(ctx, sql, {Column::text(row_item), Column::number(reserved_text, scale::measure)});
  st.for_each_row_while_ok([&] {
    // Exact: an order may reserve more than a measure field holds. The available quantity
    // comes through STKAVAIL's field, which saturates: it is at least what it shows, so the
    // comparison can fail on saturation but never pass on it.
    const Decimal reserved_quantity = st.measure(reserved_text);

    if (ctx.ok()) ask_auxproga(w, "ADMAESTQ", row_item.view());

    if (ctx.ok()) {
      w.location_class.set("4");
      w.lot_filter.set("%");
      w.available_quantity.reset();
      ask_stkavail(w, "3", row_item.data(), w.params.location_filter.data());
    }

    if (ctx.ok() && reserved_quantity > w.available_quantity.value()) {
      ctx.set_code(STOCKLOC_RC_NOT_ENOUGH_STOCK);
    }
  });
}

}  // namespace stockloc::rsvcheck
