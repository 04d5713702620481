// Location phase: the order's reservations per item and location, with the reserved volume,
// weight and area and the location's attributes. Every row is shown to AUXPROGB; every
// distinct location enters the location table, summed over its rows, and is validated when
// first met. The table grows with the order: every location is validated and checked.
#include <algorithm>

#include "common/statement.h"
#include "rsvcheck/callees.h"
#include "rsvcheck/phases.h"

namespace stockloc::rsvcheck {

namespace {

// One row of the location query.
struct LocationRow {
  Text<STOCKLOC_ITEM_LEN> item;
  Text<STOCKLOC_LOCATION_LEN> location;
  NumberText volume_text, weight_text, area_text;
  Text<STOCKLOC_FLAG_LEN> generic, unique, mixed_items, mixed_lots, status;
  Count max_items, max_lots;
  NumberText max_weight_text, max_volume_text, max_area_text;
};

Sql location_query(const WorkingRecord& w) {
  Sql sql(
      "SELECT AOERE_COD_ITEM,AOERE_LOCALIZACAO,SUM(AOERE_QTD_RESERVA * AITCD_VOLUME),"
      "SUM(AOERE_QTD_RESERVA * AITCD_PESO),SUM(AOERE_QTD_RESERVA * AITCD_AREA),"
      "ALOCA_GENERICO,ALOCA_UNICO,ALOCA_PERM_ITENS,ALOCA_MAX_ITENS,ALOCA_PERM_LOTES,"
      "ALOCA_MAX_LOTES,ALOCA_MAX_PESO,ALOCA_MAX_VOLUME,ALOCA_MAX_AREA,ALOCA_STATUS "
      "FROM VNDAOERE,ENGAITCD,GRLALOCA WHERE AOERE_EMPRESA = ");
  sql.value(w.ctx.company).text(" AND AOERE_UNIDADE = ").value(w.ctx.unit);
  sql.text(" AND AOERE_NUMERO_OE = ").value(w.order_number);
  sql.text(
      " AND AITCD_COD_ITEM = AOERE_COD_ITEM AND ALOCA_EMPRESA = AOERE_EMPRESA"
      " AND ALOCA_UNIDADE = AOERE_UNIDADE AND ALOCA_LOCALIZACAO = AOERE_LOCALIZACAO"
      " GROUP BY AOERE_COD_ITEM,AOERE_LOCALIZACAO,ALOCA_GENERICO,ALOCA_UNICO,ALOCA_PERM_ITENS,"
      "ALOCA_MAX_ITENS,ALOCA_PERM_LOTES,ALOCA_MAX_LOTES,ALOCA_MAX_PESO,ALOCA_MAX_VOLUME,"
      "ALOCA_MAX_AREA,ALOCA_STATUS ORDER BY 1,2");
  return sql;
}

// Kind, status and the outside programs, on the row that first brought the location.
void validate_new_location(WorkingRecord& w, LocationRow& row) {
  CallContext& ctx = w.ctx;
  if (ctx.ok() && row.generic == "E") {
    ctx.set_code(STOCKLOC_RC_LOCATION_KIND_E);
  } else if (ctx.ok() && row.generic == "P") {
    ctx.set_code(STOCKLOC_RC_LOCATION_KIND_P);
  } else if (ctx.ok() && row.status == "D") {
    ctx.set_code(STOCKLOC_RC_LOCATION_DISABLED);
  }
  if (ctx.ok()) {
    // Whatever code AUXPROGA gives for a location, the caller sees its own.
    if (ask_auxproga(w, "GRLALOCA", row.location.view()) && !ctx.ok()) {
      ctx.set_code(STOCKLOC_RC_LOCATION_REJECTED);
    }
  }
  if (ctx.ok() && is_yes(w.params.location_submit_flag)) ask_auxprogc(w, row.location);
}

void place_row(WorkingRecord& w, LocationRow& row, const LocationEntry& reserved) {
  auto known = std::find_if(w.locations.begin(), w.locations.end(),
                            [&](const LocationEntry& e) { return e.location == row.location; });
  if (known != w.locations.end()) {
    known->volume = known->volume + reserved.volume;
    known->weight = known->weight + reserved.weight;
    known->area = known->area + reserved.area;
    return;
  }
  w.locations.push_back(reserved);
  validate_new_location(w, row);
}

}  // namespace

void collect_locations(WorkingRecord& w) {
  CallContext& ctx = w.ctx;
  LocationRow row;
  const Sql sql = location_query(w);
  Statement st(ctx, sql,
               {Column::text(row.item), Column::text(row.location),
                Column::number(row.volume_text, scale::product),
                Column::number(row.weight_text, scale::product),
                Column::number(row.area_text, scale::product), Column::text(row.generic),
                Column::text(row.unique), Column::text(row.mixed_items),
                Column::count(row.max_items), Column::text(row.mixed_lots),
                Column::count(row.max_lots), Column::number(row.max_weight_text, scale::measure),
                Column::number(row.max_volume_text, scale::measure),
                Column::number(row.max_area_text, scale::measure), Column::text(row.status)});
  st.for_each_row_while_ok([&] {
    LocationEntry reserved;
    reserved.location = row.location;
    reserved.volume = st.measure(row.volume_text);
    reserved.weight = st.measure(row.weight_text);
    reserved.area = st.measure(row.area_text);
    st.convert(row.max_weight_text, reserved.max_weight);
    st.convert(row.max_volume_text, reserved.max_volume);
    st.convert(row.max_area_text, reserved.max_area);
    reserved.unique = row.unique;
    reserved.mixed_items = row.mixed_items;
    reserved.max_items = row.max_items;
    reserved.mixed_lots = row.mixed_lots;
    reserved.max_lots = row.max_lots;

    if (ctx.ok()) ask_auxprogb(w, row.location, row.item);
    if (ctx.ok()) place_row(w, row, reserved);
  });
}

}  // namespace stockloc::rsvcheck
