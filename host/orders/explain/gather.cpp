/*
 * Folds the recording of one RSVCHECK call into facts per item and per location. The call's own
 * first two statements, known by their position, create the items and locations; the new-lot reads
 * and the calls to other programs are then attached to the entries found by code, so the passes
 * cannot be reordered. The facts keep pointers into the recording they hold. A separate step, run
 * on the connection after the call, repeats an item's stock total per location to show which
 * locations it counted.
 */
#include "host/orders/explain/gather.h"

#include <algorithm>

#include "common/fields.h"
#include "common/numeric_text.h"
#include "common/statement.h"
#include "db/error.h"
#include "db/loader.h"
#include "host/calls/text.h"
#include "stockloc.h"

namespace stockloc::host::explain {

namespace {

std::string column(const interposer::FetchedRow& row, std::size_t i) {
  return i < row.size() ? unpadded(row[i].value_or("")) : std::string();
}

// A number column as RSVCHECK's statements read it: the driver's text fitted to NUMPARSE's 18
// characters at the column's scale, then read (a NULL is zero).
Decimal number(const interposer::FetchedRow& row, std::size_t i, int scale) {
  // A column the row does not have, a NULL and a text that does not parse as a number all give
  // zero.
  if (i >= row.size() || !row[i]) return Decimal{};
  return parse_number(fit_number_text(*row[i], scale).view()).value_or(Decimal{});
}
// The same, as a measure of the working record keeps it (three decimals, no sign).
Decimal measure(const interposer::FetchedRow& row, std::size_t i, int scale) {
  return number(row, i, scale).moved_unsigned(STOCKLOC_MEASURE_DECIMALS);
}
// The same, moved into a measure field (the move rule: saturating at its largest value).
Decimal measure_field(const interposer::FetchedRow& row, std::size_t i) {
  Measure field;
  field.set(number(row, i, scale::measure));
  return field.value();
}
// A count column, bound straight into five digits.
Decimal count(const interposer::FetchedRow& row, std::size_t i) {
  return parse_number(column(row, i)).value_or(Decimal{}).moved_unsigned(0);
}

// RSVCHECK's statements, in the order it runs them: the item read, the location read, then
// a new-lot read for each location it checks (bound last: the location).
constexpr std::size_t kItemRead = 0, kLocationRead = 1, kFirstNewLotRead = 2;
// The select list of STKAVAIL's stock totals, which read_stock_by_location() reads per
// location.
constexpr std::string_view kStockTotal = "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ";

}  // namespace

// The field's length is its width and the point is implied: "00000012500" with three decimals is
// 12.5.
Decimal digits_value(std::string_view field, int decimals) {
  return field_rules::read_digits(field.data(), field.size(), decimals, false);
}

Facts gather(Recording recording, std::string code) {
  Facts f;
  f.code = std::move(code);
  // Moved in before anything is read from it: the pointers to calls and statements stored below
  // refer to elements of f.recording, so its lists must not change afterwards.
  f.recording = std::move(recording);
  const std::vector<interposer::RecordedStatement>& own = f.recording.statements;

  const auto item_at = [&](const std::string& item) -> ItemFacts* {
    for (ItemFacts& i : f.items)
      if (i.item == item) return &i;
    return nullptr;
  };
  const auto location_at = [&](const std::string& location) -> LocationFacts* {
    for (LocationFacts& l : f.locations)
      if (l.location == location) return &l;
    return nullptr;
  };
  // The index is the distance from the start of the list, so the pointer must come from
  // f.locations as it stands, after its last insertion.
  const auto index_of = [&](const LocationFacts* l) {
    return Subject{Subject::Kind::location, static_cast<std::size_t>(l - f.locations.data())};
  };

  // A call that ended early may have recorded fewer statements; the size checks then leave the
  // items or locations empty.
  if (own.size() > kItemRead)
    for (const interposer::FetchedRow& row : own[kItemRead].rows) {
      ItemFacts& item = f.items.emplace_back();
      item.item = column(row, 0);
      item.reserved_text = column(row, 1);
      item.reserved = measure(row, 1, scale::measure);
    }

  if (own.size() > kLocationRead)
    for (const interposer::FetchedRow& row : own[kLocationRead].rows) {
      const std::string location = column(row, 1);
      LocationFacts* l = location_at(location);
      // The first row of a location sets its limits and flags; every row, that one included, adds
      // its own figures. Two rows of weight 2.500 and 1.250 at one location give 3.750 reserved.
      if (!l) {
        LocationFacts& met = f.locations.emplace_back();
        met.location = location;
        met.kind = column(row, 5);
        met.unique = column(row, 6);
        met.mixed_items = column(row, 7);
        met.max_items = count(row, 8);
        met.mixed_lots = column(row, 9);
        met.max_lots = count(row, 10);
        met.weight.maximum = measure_field(row, 11);
        met.volume.maximum = measure_field(row, 12);
        met.area.maximum = measure_field(row, 13);
        met.status = column(row, 14);
        l = &met;
      }
      RowFacts& r = l->rows.emplace_back();
      r.item = column(row, 0);
      r.volume = measure(row, 2, scale::product);
      r.weight = measure(row, 3, scale::product);
      r.area = measure(row, 4, scale::product);
      l->volume.reserved = l->volume.reserved + r.volume;
      l->weight.reserved = l->weight.reserved + r.weight;
      l->area.reserved = l->area.reserved + r.area;
    }

  for (std::size_t i = kFirstNewLotRead; i < own.size(); ++i) {
    const interposer::RecordedStatement& read = own[i];
    // The location is the last bound value, so a read without values or with a NULL there cannot
    // be assigned and is skipped. A read that found no rows still marks its location as checked.
    if (read.values.empty() || !read.values.back().value) continue;
    if (LocationFacts* l = location_at(unpadded(*read.values.back().value))) {
      l->checked = true;
      for (const interposer::FetchedRow& row : read.rows)
        l->new_lots.emplace_back(column(row, 0), column(row, 1));
    }
  }

  for (const ProgramCall& call : f.recording.calls) {
    Subject subject;
    if (call.program == "AUXPROGA") {
      const std::string key = unpadded(call.in("record_key"));
      // The same program serves both kinds of key: with this table name the key is a location,
      // with any other it is looked up as an item.
      if (unpadded(call.in("table_name")) == "GRLALOCA") {
        if (LocationFacts* l = location_at(key)) {
          l->auxproga = &call;
          subject = index_of(l);
        }
      } else if (ItemFacts* i = item_at(key)) {
        i->auxproga = &call;
        subject = {Subject::Kind::item, static_cast<std::size_t>(i - f.items.data())};
      }
    } else if (call.program == "STKAVAIL" && call.in("function_code") == "3") {
      // This case must come before the general STKAVAIL one below, which looks the call up by
      // location instead of by item.
      if (ItemFacts* i = item_at(unpadded(call.in("item_code")))) {
        i->stkavail = &call;
        subject = {Subject::Kind::item, static_cast<std::size_t>(i - f.items.data())};
      }
    } else if (call.program == "STKAVAIL" || call.program == "LOCOCCUP") {
      if (LocationFacts* l = location_at(unpadded(call.in("location")))) {
        l->checked = true;
        (call.program == "STKAVAIL" ? l->stkavail : l->lococcup).push_back(&call);
        if (call.program == "LOCOCCUP" && call.in("function_code") == "1") {
          l->weight.stored = digits_value(call.out("weight"), STOCKLOC_MEASURE_DECIMALS);
          l->volume.stored = digits_value(call.out("volume"), STOCKLOC_MEASURE_DECIMALS);
          l->area.stored = digits_value(call.out("area"), STOCKLOC_MEASURE_DECIMALS);
        }
        subject = index_of(l);
      }
    } else if (call.program == "AUXPROGB" || call.program == "AUXPROGC") {
      if (LocationFacts* l = location_at(unpadded(call.in("location")))) {
        if (call.program == "AUXPROGC") {
          l->auxprogc = &call;
        } else {
          const std::string item = unpadded(call.in("item"));
          // A location can hold several rows of one item, so each call goes to the first such row
          // still without one. With rows A, B, A, the calls for A, B, A land on the first, second
          // and third row.
          for (RowFacts& r : l->rows)
            if (r.item == item && !r.auxprogb) {
              r.auxprogb = &call;
              break;
            }
        }
        subject = index_of(l);
      }
    }
    // Pushed for each call, even one that matched nothing and keeps the default subject, so
    // call_subjects[i] belongs to calls[i].
    f.call_subjects.push_back(subject);
  }

  for (const interposer::RecordedStatement& s : own)
    if (s.failed()) f.failed_reads.push_back(&s);
  for (const ProgramCall& call : f.recording.calls)
    for (const interposer::RecordedStatement& s : call.statements)
      if (s.failed()) f.failed_reads.push_back(&s);
  return f;
}

void read_stock_by_location(Connection& connection, Facts& facts) {
  for (ItemFacts& item : facts.items) {
    if (!item.stkavail || item.stkavail->statements.empty()) continue;
    const interposer::RecordedStatement& total = item.stkavail->statements.front();
    // The text is spliced below, so only a total with exactly this select list is used; for any
    // other statement, or a failed one, the item's stock stays unread.
    if (!total.text.starts_with(kStockTotal) || total.failed()) continue;
    std::vector<std::string> values;
    for (const interposer::BoundValue& v : total.values) values.push_back(v.value.value_or(""));
    const ProgramCall& call = *item.stkavail;
    try {
      // The recorded total runs again with its own conditions and bound values, with the location
      // put in front of the sum and a grouping added at the end. Its rows are therefore the
      // locations that total counts.
      const db::Rows counted = db::query(
          connection.dbc(),
          "SELECT AESTQ_LOCALIZACAO," + total.text.substr(std::string_view("SELECT ").size()) +
              " GROUP BY AESTQ_LOCALIZACAO ORDER BY AESTQ_LOCALIZACAO",
          values);
      // The same item without the total's further conditions: every location with a stock row,
      // counted or not.
      const db::Rows held = db::query(
          connection.dbc(),
          "SELECT AESTQ_LOCALIZACAO,SUM(AESTQ_QTD_ESTOQUE) FROM ADMAESTQ WHERE AESTQ_EMPRESA = ? "
          "AND AESTQ_UNIDADE = ? AND AESTQ_COD_ITEM = ? GROUP BY AESTQ_LOCALIZACAO "
          "ORDER BY AESTQ_LOCALIZACAO",
          {std::string(call.in("company")), std::string(call.in("unit")),
           std::string(call.in("item_code"))});
      const auto quantity = [](const db::Row& row) {
        return row.size() > 1 && row[1]
                   ? parse_number(fit_number_text(*row[1], scale::measure).view())
                         .value_or(Decimal{})
                   : Decimal{};
      };
      for (const db::Row& row : held) {
        // A location starts with no counted quantity and gets one only if the first query returned
        // it. If A holds 10 and B holds 5 but only A was counted, B is listed with 5 held and
        // nothing counted, which is how a left-out location shows.
        StockAt at{unpadded(row[0].value_or("")), quantity(row), std::nullopt};
        for (const db::Row& c : counted)
          if (unpadded(c[0].value_or("")) == at.location) at.counted = quantity(c);
        item.stock.push_back(at);
      }
      // Set only once both queries have succeeded, so an empty list that was read differs from one
      // that was not.
      item.stock_read = true;
    } catch (const db::Error&) {
      // A failure drops this item's partial list and the loop goes on with the next item.
      item.stock.clear();
    }
  }
}

}  // namespace stockloc::host::explain
