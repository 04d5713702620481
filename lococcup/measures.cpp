#include "lococcup/measures.h"

#include "common/statement.h"
#include "common/statement_builder.h"

namespace stockloc::lococcup {

void read_item_measures(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql;
  sql.text("SELECT AITCD_VOLUME,AITCD_PESO,AITCD_AREA FROM ENGAITCD WHERE AITCD_COD_ITEM = ")
      .value(p.item_code);
  NumberText unit_volume_text;
  NumberText unit_weight_text;
  NumberText unit_area_text;
  Statement st(ctx, sql,
               {Column::number(unit_volume_text, scale::unit_measure),
                Column::number(unit_weight_text, scale::unit_measure),
                Column::number(unit_area_text, scale::unit_measure)});
  if (st.fetch()) {
    const int decimals = STOCKLOC_MEASURE_DECIMALS;
    w.unit_volume = st.number(unit_volume_text).moved_unsigned(decimals);
    w.unit_weight = st.number(unit_weight_text).moved_unsigned(decimals);
    w.unit_area = st.number(unit_area_text).moved_unsigned(decimals);
  }
}

void sum_location_load(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql;
  sql.text(
         "SELECT SUM(AITCD_PESO * AESTQ_QTD_ESTOQUE),SUM(AITCD_VOLUME * AESTQ_QTD_ESTOQUE),"
         "SUM(AITCD_AREA * AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,ENGAITCD WHERE AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location)
      .text(" AND AITCD_COD_ITEM = AESTQ_COD_ITEM");
  NumberText weight_sum_text;
  NumberText volume_sum_text;
  NumberText area_sum_text;
  Statement st(ctx, sql,
               {Column::number(weight_sum_text, scale::product),
                Column::number(volume_sum_text, scale::product),
                Column::number(area_sum_text, scale::product)});
  if (st.fetch()) {
    const int decimals = STOCKLOC_MEASURE_DECIMALS;
    w.weight_sum = st.number(weight_sum_text).moved_unsigned(decimals);
    w.volume_sum = st.number(volume_sum_text).moved_unsigned(decimals);
    w.area_sum = st.number(area_sum_text).moved_unsigned(decimals);
  }
}

}  // namespace stockloc::lococcup
