// Capacity phase, one location at a time: which reserved lots and items would be new there,
// the single-use rule, the item and lot limits (through LOCOCCUP), then weight, volume and
// area against the location's maxima.
#include "common/outside_calls.h"
#include "common/statement.h"
#include "rsvcheck/callees.h"
#include "rsvcheck/new_lots.h"
#include "rsvcheck/phases.h"

namespace stockloc::rsvcheck {

namespace {

const Decimal kOne = Decimal::whole(1);

// The location has a rule that new items or lots could break.
bool limits_items(const LocationEntry& at) {
  return is_no(at.mixed_items) || (is_yes(at.mixed_items) && !at.max_items.is_zero());
}
bool limits_lots(const LocationEntry& at) {
  return is_no(at.mixed_lots) || (is_yes(at.mixed_lots) && !at.max_lots.is_zero());
}

// The reserved (item, lot) pairs without a stock record at the location, grouped by item;
// an item whose group STKAVAIL finds no stock of at the location is a new item.
void scan_new_lots(WorkingRecord& w) {
  CallContext& ctx = w.ctx;
  Text<STOCKLOC_ITEM_LEN> row_item;
  Text<STOCKLOC_LOT_LEN> row_lot;
  const Sql sql = new_lots_query(w.ctx.company.view(), w.ctx.unit.view(), w.order_number.view(),
                                 w.current.location.view());
  Statement st(ctx, sql, {Column::text(row_item), Column::text(row_lot)});
  bool row = st.fetch();
  while (row && ctx.ok()) {
    ask_stkavail(w, "6", row_item.data(), w.current.location.data());
    if (ctx.return_code == STOCKLOC_RC_NO_STOCK) {
      ctx.set_code(STOCKLOC_RC_OK);
      w.new_item_count = w.new_item_count + kOne;
    }
    w.check_item = row_item;
    NewLotEntry& group = w.new_lots.emplace_back(NewLotEntry{row_item, Decimal{}});
    // Whether a row is present is this statement's own answer, never a callee's result.
    while (row && row_item == w.check_item) {
      w.new_lot_count = w.new_lot_count + kOne;
      group.lots = group.lots + kOne;
      row = st.fetch();
    }
  }
}

void check_limits(WorkingRecord& w) {
  CallContext& ctx = w.ctx;
  const LocationEntry& at = w.current;
  if (is_yes(at.unique)) {
    if (ctx.ok() && (w.new_lot_count > kOne || w.new_item_count > kOne)) {
      ctx.set_code(STOCKLOC_RC_SINGLE_USE);
    }
    if (ctx.ok() && w.new_item_count == kOne) {
      w.check_quantity.set(kOne);  // check_item holds the one item scanned
      ask_lococcup(w, "F");
    }
    return;
  }
  if (!is_no(at.unique)) return;
  if (ctx.ok() && w.new_item_count > Decimal{} && limits_items(at)) {
    w.check_quantity.set(w.new_item_count);
    w.check_item.reset();
    ask_lococcup(w, "I");
  }
  if (ctx.ok() && w.new_lot_count > Decimal{} && limits_lots(at)) {
    for (const NewLotEntry& item : w.new_lots) {
      if (!ctx.ok()) break;
      w.check_quantity.set(item.lots);
      w.check_item = item.item;
      ask_lococcup(w, "E");
    }
  }
}

// The order's exact total and what LOCOCCUP reports stored (a field that saturates: at least
// what it shows) above a maximum; a zero maximum holds anything.
bool exceeds(Decimal ordered, const Measure& stored, const Measure& maximum) {
  return !maximum.is_zero() && ordered + stored.value() > maximum.value();
}

void check_capacity(WorkingRecord& w) {
  CallContext& ctx = w.ctx;
  const LocationEntry& at = w.current;
  if (!ctx.ok()) return;
  if (at.max_weight.is_zero() && at.max_volume.is_zero() && at.max_area.is_zero()) return;
  if (at.weight.is_zero() && at.volume.is_zero() && at.area.is_zero()) return;
  w.check_quantity.set(kOne);
  ask_lococcup(w, "1");
  // LOCOCCUP "1" sets no code of its own: a code here is its failed read, and the stored
  // load it leaves is then no figure to compare.
  if (!ctx.ok()) return;
  if (exceeds(at.weight, w.stored_weight, at.max_weight)) {
    ctx.set_code(STOCKLOC_RC_WEIGHT);
  } else if (exceeds(at.volume, w.stored_volume, at.max_volume)) {
    ctx.set_code(STOCKLOC_RC_VOLUME);
  } else if (exceeds(at.area, w.stored_area, at.max_area)) {
    ctx.set_code(STOCKLOC_RC_AREA);
  }
}

}  // namespace

void check_location_capacity(WorkingRecord& w, const LocationEntry& entry) {
  w.new_lots.clear();
  w.new_lot_count = Decimal{};
  w.new_item_count = Decimal{};
  w.current = entry;

  const LocationEntry& at = w.current;
  bool may_break_a_rule =
      is_yes(at.unique) || (is_no(at.unique) && (limits_items(at) || limits_lots(at)));
  if (w.ctx.ok() && may_break_a_rule) scan_new_lots(w);
  check_limits(w);
  check_capacity(w);
}

}  // namespace stockloc::rsvcheck
