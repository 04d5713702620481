#include "lococcup/checks.h"

#include "lococcup/measures.h"
#include "lococcup/presence_counts.h"

namespace stockloc::lococcup {

namespace {

const Decimal kOne = Decimal::whole(1);

// The item and lot rules apply: the location is not single-use ("N", not merely not "S").
bool shared(const Params& p) { return is_no(p.unique_flag); }

// A location whose own rules say "only one": `to_add` new ones fit when they are at most
// one and, for one, nothing is there yet.
bool only_one_exceeded(Decimal to_add, Decimal present) {
  return to_add > kOne || (to_add == kOne && !present.is_zero());
}

// `stored` + `added` above a maximum; an all-zero maximum holds anything.
template <class Maximum>
bool exceeds(Decimal stored, Decimal added, const Maximum& maximum) {
  return !maximum.is_zero() && stored + added > maximum.value();
}

}  // namespace

void items_checks(CallContext& ctx, const Params& p, WorkingRecord& w) {
  if (ctx.ok() && is_yes(p.unique_flag)) check_location_empty(ctx, p);
  if (ctx.ok() && shared(p) && is_no(p.mixed_items_flag)) check_no_other_item(ctx, p);
  if (ctx.ok() && shared(p) && is_yes(p.mixed_items_flag) && !p.items.is_zero()) {
    count_other_items(ctx, p, w);
    if (ctx.ok() && exceeds(w.item_count, kOne, p.items)) ctx.set_code(STOCKLOC_RC_TOO_MANY_ITEMS);
  }
}

void lots_checks(CallContext& ctx, const Params& p, WorkingRecord& w) {
  if (ctx.ok() && shared(p) && is_no(p.mixed_lots_flag)) check_no_other_lot(ctx, p);
  if (ctx.ok() && shared(p) && is_yes(p.mixed_lots_flag) && !p.lots.is_zero()) {
    count_other_lots(ctx, p, w);
    if (ctx.ok() && exceeds(w.lot_count, kOne, p.lots)) ctx.set_code(STOCKLOC_RC_TOO_MANY_LOTS);
  }
}

void items_to_add_check(CallContext& ctx, const Params& p, WorkingRecord& w) {
  w.items_to_add = p.quantity.value().moved_unsigned(0);
  const Decimal to_add = w.items_to_add;
  if (ctx.ok() && is_yes(p.unique_flag)) check_location_empty(ctx, p);
  if (ctx.ok()) count_items(ctx, p, w);
  if (ctx.ok() && shared(p) && is_no(p.mixed_items_flag) &&
      only_one_exceeded(to_add, w.item_count)) {
    ctx.set_code(STOCKLOC_RC_TOO_MANY_ITEMS);
  }
  if (ctx.ok() && shared(p) && is_yes(p.mixed_items_flag) &&
      exceeds(w.item_count, to_add, p.items)) {
    ctx.set_code(STOCKLOC_RC_TOO_MANY_ITEMS);
  }
}

void lots_to_add_check(CallContext& ctx, const Params& p, WorkingRecord& w) {
  w.lots_to_add = p.quantity.value().moved_unsigned(0);
  const Decimal to_add = w.lots_to_add;
  if (ctx.ok()) count_item_lots(ctx, p, w);
  if (ctx.ok() && shared(p) && is_no(p.mixed_lots_flag) && only_one_exceeded(to_add, w.lot_count)) {
    ctx.set_code(STOCKLOC_RC_TOO_MANY_LOTS);
  }
  if (ctx.ok() && shared(p) && is_yes(p.mixed_lots_flag) && exceeds(w.lot_count, to_add, p.lots)) {
    ctx.set_code(STOCKLOC_RC_TOO_MANY_LOTS);
  }
}

void capacity_check(CallContext& ctx, const Params& p, WorkingRecord& w) {
  w.work_quantity.set(p.quantity.value().abs());
  if (ctx.ok()) read_item_measures(ctx, p, w);
  if (!ctx.ok()) return;
  if (w.unit_weight.is_zero() && w.unit_volume.is_zero() && w.unit_area.is_zero()) return;
  sum_location_load(ctx, p, w);
  if (!ctx.ok()) return;

  // Exact: a product of two three-decimal measures has six decimals, well within Decimal.
  const Decimal quantity = w.work_quantity.value();
  if (exceeds(w.weight_sum, quantity * w.unit_weight, p.weight)) {
    ctx.set_code(STOCKLOC_RC_WEIGHT);
  } else if (exceeds(w.volume_sum, quantity * w.unit_volume, p.volume)) {
    ctx.set_code(STOCKLOC_RC_VOLUME);
  } else if (exceeds(w.area_sum, quantity * w.unit_area, p.area)) {
    ctx.set_code(STOCKLOC_RC_AREA);
  }
}

}  // namespace stockloc::lococcup
