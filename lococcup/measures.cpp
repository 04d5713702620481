#include "lococcup/measures.h"

#include "common/outside_calls.h"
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
               {Column::number(unit_volume_text), Column::number(unit_weight_text),
                Column::number(unit_area_text)});
  if (st.fetch()) {
    convert_number(ctx, unit_volume_text, w.unit_volume);
    convert_number(ctx, unit_weight_text, w.unit_weight);
    convert_number(ctx, unit_area_text, w.unit_area);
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
               {Column::number(weight_sum_text), Column::number(volume_sum_text),
                Column::number(area_sum_text)});
  if (st.fetch()) {
    convert_number(ctx, weight_sum_text, w.weight_sum);
    convert_number(ctx, volume_sum_text, w.volume_sum);
    convert_number(ctx, area_sum_text, w.area_sum);
  }
}

}  // namespace stockloc::lococcup
