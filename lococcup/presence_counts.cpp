/*
 * Answers whether a location holds stock, and how much, in rows and items. Shared builders supply
 * the company, unit and location conditions, and the public functions add their own filter or
 * grouping. Small runners then execute the text: one turns a delivered row into a return code, one
 * counts delivered groups into item_count, and one takes a single COUNT(*) into lot_count. The
 * search for the largest count runs its own loop.
 */
#include "lococcup/presence_counts.h"

#include "common/statement.h"
#include "common/statement_builder.h"

namespace stockloc::lococcup {

namespace {

// "<select> FROM ADMAESTQ WHERE" the company, unit and location of the call.
Sql location_rows(std::string_view select, const CallContext& ctx, const Params& p) {
  Sql sql;
  sql.text(select)
      .text(" FROM ADMAESTQ WHERE AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location);
  // The text ends inside the WHERE clause, so a caller can append more AND conditions, and GROUP
  // BY only after them.
  return sql;
}

Sql location_items(const CallContext& ctx, const Params& p) {
  return location_rows("SELECT AESTQ_COD_ITEM", ctx, p);
}

Sql other_items(const CallContext& ctx, const Params& p) {
  Sql sql = location_items(ctx, p);
  sql.text(" AND AESTQ_COD_ITEM <> ").value(p.item_code);
  return sql;
}

// A count as the whole number of stock rows: decimals and sign dropped.
Decimal row_count(Decimal v) { return v.abs().truncated(0); }

// Sets `code` when the statement delivers a row.
void fail_on_row(CallContext& ctx, const Sql& sql, std::string_view code) {
  Text<STOCKLOC_ITEM_LEN> fetched_item;
  Statement st(ctx, sql, {Column::text(fetched_item)});
  // One row settles the question, so nothing is counted; without a row the return code stays as
  // the read left it.
  if (st.fetch()) ctx.set_code(code);
}

// item_count: one for every group the statement delivers.
void count_groups(CallContext& ctx, const Sql& sql, WorkingRecord& w) {
  Text<STOCKLOC_ITEM_LEN> fetched_item;
  Statement st(ctx, sql, {Column::text(fetched_item)});
  // This adds to item_count instead of replacing it, so the total is right only when the record
  // starts at zero and one item count runs per call.
  st.for_each_row([&] { w.item_count = w.item_count + Decimal::whole(1); });
}

// lot_count: the single COUNT(*) that the statement delivers.
void single_count(CallContext& ctx, const Sql& sql, WorkingRecord& w) {
  NumberText count_text;
  Statement st(ctx, sql, {Column::number(count_text, scale::count)});
  if (st.fetch()) w.lot_count = row_count(st.number(count_text));
}

}  // namespace

void check_location_empty(CallContext& ctx, const Params& p) {
  fail_on_row(ctx, location_items(ctx, p), STOCKLOC_RC_LOCATION_HOLDS_STOCK);
}

void check_no_other_item(CallContext& ctx, const Params& p) {
  fail_on_row(ctx, other_items(ctx, p), STOCKLOC_RC_OTHER_ITEM);
}

void check_no_other_lot(CallContext& ctx, const Params& p) {
  Sql sql = location_items(ctx, p);
  sql.text(" AND AESTQ_COD_ITEM = ").value(p.item_code).text(" AND AESTQ_LOTE <> ").value(p.lot);
  fail_on_row(ctx, sql, STOCKLOC_RC_OTHER_LOT);
}

// The item being placed is left out even when it is already there, and items_checks adds one for
// it: with 3 others, a maximum of 4 holds (3 + 1) and a maximum of 3 fails.
void count_other_items(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql = other_items(ctx, p);
  sql.text(" GROUP BY AESTQ_COD_ITEM");
  count_groups(ctx, sql, w);
}

void count_items(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql = location_items(ctx, p);
  sql.text(" GROUP BY AESTQ_COD_ITEM");
  count_groups(ctx, sql, w);
}

// Two rows of the same other lot count as 2, not as one lot, and lots_checks then compares 2 + 1
// with the maximum.
void count_other_lots(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql = location_rows("SELECT COUNT(*)", ctx, p);
  sql.text(" AND AESTQ_COD_ITEM = ").value(p.item_code).text(" AND AESTQ_LOTE <> ").value(p.lot);
  single_count(ctx, sql, w);
}

void count_item_lots(CallContext& ctx, const Params& p, WorkingRecord& w) {
  // The item comes before the location here, unlike in the other statements.
  Sql sql;
  sql.text("SELECT COUNT(*) FROM ADMAESTQ WHERE AESTQ_EMPRESA = ")
      .value(ctx.company)
      .text(" AND AESTQ_UNIDADE = ")
      .value(ctx.unit)
      .text(" AND AESTQ_COD_ITEM = ")
      .value(p.item_code)
      .text(" AND AESTQ_LOCALIZACAO = ")
      .value(p.location);
  single_count(ctx, sql, w);
}

void max_lots_per_item(CallContext& ctx, const Params& p, WorkingRecord& w) {
  Sql sql = location_rows("SELECT AESTQ_COD_ITEM,COUNT(*)", ctx, p);
  sql.text(" GROUP BY AESTQ_COD_ITEM");
  Text<STOCKLOC_ITEM_LEN> fetched_item;  // the group's item; not used
  NumberText count_text;
  Statement st(ctx, sql, {Column::text(fetched_item), Column::number(count_text, scale::count)});
  st.for_each_row([&] {
    Decimal rows = st.number(count_text);
    // Keeps a running maximum: groups of 2, 5 and 3 rows leave 5, and no group at all leaves the
    // starting zero.
    if (rows > w.lot_count) w.lot_count = row_count(rows);
  });
}

}  // namespace stockloc::lococcup
