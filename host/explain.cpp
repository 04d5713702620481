/*
 * Adds to the report of an order check the figures behind its answer. explain_order reads the
 * order's reservations with two grouped queries, asks STKAVAIL for the stock of each item and
 * LOCOCCUP for the stored load of each location, and marks the first item or location whose
 * figures account for the return code. The same lines are then written twice, as JSON and as text,
 * into the report, whose return code stays as it was.
 */
#include "host/explain.h"

#include <algorithm>
#include <sstream>

#include "common/numeric_text.h"
#include "db/loader.h"
#include "host/entries.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// For a value of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
// is empty. "AB  " finds index 1 and keeps 2 characters. NULL also becomes empty.
std::string trimmed(const db::Value& value) {
  if (!value) return {};
  return value->substr(0, value->find_last_not_of(' ') + 1);
}

// NULL and text that is not a number both become the default Decimal, so a missing maximum does
// not stop the explanation.
Decimal number(const db::Value& value) {
  if (!value) return Decimal();
  return parse_number(*value).value_or(Decimal());
}

// The text output and, through measure_json, the JSON share this format, so both show the same
// digits.
std::string measure(Decimal value) { return decimal_text(value, STOCKLOC_MEASURE_DECIMALS); }
Json measure_json(Decimal value) { return json_number(measure(value)); }

// The order of the three values matters: they bind to the company, unit and order number
// placeholders of both queries in explain_order.
std::vector<std::string> key_of(const FieldRecord& record) {
  return {std::string(record.value("company")), std::string(record.value("unit")),
          std::string(record.value("order_number"))};
}

// One item of the order, with the reserved quantity summed over all its reservation rows. At most
// one item of an order gets `failed`.
struct ItemLine {
  std::string item;
  Decimal reserved;
  Decimal available;
  std::string code;  // STKAVAIL's answer
  bool failed = false;
};

struct Measures {
  Decimal stored, reserved, maximum;
  Decimal total() const { return stored + reserved; }
  // A maximum of zero means no limit, and a total equal to the maximum still fits: stored 80 plus
  // reserved 20 is not over 100, but is over 99.
  bool over() const { return !maximum.is_zero() && total() > maximum; }
};

// One location of the order. Its attributes and maximums come from the query, the reserved figures
// are added up over the items, and the stored figures are filled in last by stored_load.
struct LocationLine {
  std::string location, kind, status, unique, mixed_items, max_items, mixed_lots, max_lots;
  Measures weight, volume, area;
  std::string code;    // LOCOCCUP's answer
  std::string failed;  // the check marked, or empty
};

// STKAVAIL "3" for `item` with the order's request, as RSVCHECK asks it.
ItemLine item_line(Session& session, Connection& connection, const FieldRecord& order,
                   const std::string& item, Decimal reserved) {
  FieldRecord stock(kStkavailEntry.fields);
  // Function 3 asks for the item's total stock, and location class 4 below narrows it to locations
  // of kind E.
  stock.set("function_code", "3", "explain");
  stock.put("item_code", item);
  stock.put("location", order.value("location_filter"));
  stock.put("lot", "%");
  stock.put("location_class", "4");
  // These come from the order's own record, so the stock is asked under the same access settings
  // and for the same company and unit.
  for (const char* field : {"access_flag", "employee_registration", "company", "unit", "db_kind"})
    stock.put(field, order.value(field));
  const CallReport answer = call_entry(session, connection, kStkavailEntry, stock);
  ItemLine line{item, reserved, Decimal(), answer.return_code};
  // The quantity is read whatever STKAVAIL answered; the return code is kept beside it so that the
  // text can show an answer that was not OK.
  line.available = field_rules::read_digits(stock.value("quantity").data(), STOCKLOC_MEASURE_LEN,
                                            STOCKLOC_MEASURE_DECIMALS, false);
  return line;
}

// LOCOCCUP "1" for the stored weight, volume and area.
void stored_load(Session& session, Connection& connection, const FieldRecord& order,
                 LocationLine& line) {
  FieldRecord occupancy(kLococcupEntry.fields);
  occupancy.set("function_code", "1", "explain");
  occupancy.put("location", line.location);
  for (const char* field : {"company", "unit", "db_kind"}) occupancy.put(field, order.value(field));
  const CallReport answer = call_entry(session, connection, kLococcupEntry, occupancy);
  line.code = answer.return_code;
  // Reads from the record that call_entry was given, so it must run after the call.
  const auto read = [&](const char* field) {
    return field_rules::read_digits(occupancy.value(field).data(), STOCKLOC_MEASURE_LEN,
                                    STOCKLOC_MEASURE_DECIMALS, false);
  };
  // Only the stored part is set here; reserved and maximum already hold the figures of the query.
  line.weight.stored = read("weight");
  line.volume.stored = read("volume");
  line.area.stored = read("area");
}

// A maximum of zero stays a number in the JSON, while measures_text prints it as "none".
Json measures_json(const Measures& m) {
  return {{"stored", measure_json(m.stored)},
          {"reserved", measure_json(m.reserved)},
          {"total", measure_json(m.total())},
          {"maximum", measure_json(m.maximum)}};
}

std::string measures_text(const char* name, const Measures& m) {
  std::ostringstream out;
  out << "      " << name << ": stored " << measure(m.stored) << " + reserved "
      << measure(m.reserved) << " = " << measure(m.total()) << ", maximum "
      << (m.maximum.is_zero() ? "none" : measure(m.maximum)) << "\n";
  return out.str();
}

}  // namespace

// Expects the report to carry the return code of the finished check already, since that code
// decides which line is marked.
void explain_order(Session& session, Connection& connection, const FieldRecord& record,
                   CallReport& report) {
  const std::string code = report.return_code;
  std::ostringstream text;
  Json explain;
  db::Rows item_rows;
  db::Rows location_rows;
  try {
    // One row per item: code, reserved quantity and number of reservation rows. The sort order
    // decides which item counts as the first to fail.
    item_rows = db::query(connection.dbc(),
                          "SELECT AOERE_COD_ITEM, SUM(AOERE_QTD_RESERVA), COUNT(*) FROM VNDAOERE "
                          "WHERE AOERE_EMPRESA = ? AND AOERE_UNIDADE = ? AND AOERE_NUMERO_OE = ? "
                          "GROUP BY AOERE_COD_ITEM ORDER BY AOERE_COD_ITEM",
                          key_of(record));
    // One row per item and location, with the reserved quantity multiplied by the item's weight,
    // volume and area. The joins drop a reservation whose item or location has no master row,
    // though the first query still counts it. The columns are read by position below, so the
    // select list and the row indexes must change together.
    location_rows = db::query(
        connection.dbc(),
        "SELECT AOERE_COD_ITEM, AOERE_LOCALIZACAO, SUM(AOERE_QTD_RESERVA * AITCD_PESO), "
        "SUM(AOERE_QTD_RESERVA * AITCD_VOLUME), SUM(AOERE_QTD_RESERVA * AITCD_AREA), "
        "ALOCA_GENERICO, ALOCA_STATUS, ALOCA_UNICO, ALOCA_PERM_ITENS, ALOCA_MAX_ITENS, "
        "ALOCA_PERM_LOTES, ALOCA_MAX_LOTES, ALOCA_MAX_PESO, ALOCA_MAX_VOLUME, ALOCA_MAX_AREA "
        "FROM VNDAOERE, ENGAITCD, GRLALOCA WHERE AOERE_EMPRESA = ? AND AOERE_UNIDADE = ? "
        "AND AOERE_NUMERO_OE = ? AND AITCD_COD_ITEM = AOERE_COD_ITEM "
        "AND ALOCA_EMPRESA = AOERE_EMPRESA AND ALOCA_UNIDADE = AOERE_UNIDADE "
        "AND ALOCA_LOCALIZACAO = AOERE_LOCALIZACAO "
        "GROUP BY AOERE_COD_ITEM, AOERE_LOCALIZACAO, ALOCA_GENERICO, ALOCA_STATUS, ALOCA_UNICO, "
        "ALOCA_PERM_ITENS, ALOCA_MAX_ITENS, ALOCA_PERM_LOTES, ALOCA_MAX_LOTES, ALOCA_MAX_PESO, "
        "ALOCA_MAX_VOLUME, ALOCA_MAX_AREA ORDER BY 1, 2",
        key_of(record));
  } catch (const db::Error& e) {
    // A failed query leaves the return code alone and replaces the whole explanation with the
    // error, so no partial lists are shown.
    report.explain = {{"error", e.what()}};
    report.explain_text =
        "  explain: the order's reservations cannot be read: " + std::string(e.what()) + "\n";
    return;
  }

  std::size_t reservations = 0;
  std::vector<ItemLine> items;
  for (const db::Row& row : item_rows) {
    // Adds up the row counts of the items: two items with 2 and 3 rows give 5 reservations.
    reservations += static_cast<std::size_t>(number(row[2]).whole_part());
    items.push_back(item_line(session, connection, record, trimmed(row[0]), number(row[1])));
  }
  // Only the first short item is marked. Reserved 10 against available 10 is enough; against 9 it
  // is marked.
  if (code == STOCKLOC_RC_NOT_ENOUGH_STOCK)
    for (ItemLine& item : items)
      if (item.reserved > item.available) {
        item.failed = true;
        break;
      }

  // The locations in the order RSVCHECK meets them: by item, then location.
  std::vector<LocationLine> locations;
  // Rows for the same location are merged into one line: items A and B reserving weights 30 and 20
  // at one location give a single line with 50. New locations go to the end, which keeps the order
  // that the marking below relies on.
  for (const db::Row& row : location_rows) {
    const std::string name = trimmed(row[1]);
    auto found = std::find_if(locations.begin(), locations.end(),
                              [&](const LocationLine& l) { return l.location == name; });
    if (found == locations.end()) {
      LocationLine line;
      line.location = name;
      line.kind = trimmed(row[5]);
      line.status = trimmed(row[6]);
      line.unique = trimmed(row[7]);
      line.mixed_items = trimmed(row[8]);
      line.max_items = trimmed(row[9]);
      line.mixed_lots = trimmed(row[10]);
      line.max_lots = trimmed(row[11]);
      line.weight.maximum = number(row[12]);
      line.volume.maximum = number(row[13]);
      line.area.maximum = number(row[14]);
      locations.push_back(line);
      // push_back may move the elements and invalidate `found`, so it is pointed at the new last
      // line.
      found = locations.end() - 1;
    }
    found->weight.reserved = found->weight.reserved + number(row[2]);
    found->volume.reserved = found->volume.reserved + number(row[3]);
    found->area.reserved = found->area.reserved + number(row[4]);
  }
  // Runs after the merge, so each location is asked once, and before the marking, because over()
  // needs the stored figures.
  for (LocationLine& line : locations) stored_load(session, connection, record, line);

  // The mark: the first location whose figures show the failed check.
  const auto mark = [&](const std::string& check, auto matches) {
    // Stops at the first match, so at most one location is marked; without a match none is.
    for (LocationLine& line : locations)
      if (matches(line)) {
        line.failed = check;
        return;
      }
  };
  // Kind and status are compared with the location's own columns, while weight, volume and area
  // use over(). A code not listed here marks no location.
  if (code == STOCKLOC_RC_LOCATION_KIND_E)
    mark("kind", [](const LocationLine& l) { return l.kind == "E"; });
  else if (code == STOCKLOC_RC_LOCATION_KIND_P)
    mark("kind", [](const LocationLine& l) { return l.kind == "P"; });
  else if (code == STOCKLOC_RC_LOCATION_DISABLED)
    mark("status", [](const LocationLine& l) { return l.status == "D"; });
  else if (code == STOCKLOC_RC_WEIGHT)
    mark("weight", [](const LocationLine& l) { return l.weight.over(); });
  else if (code == STOCKLOC_RC_VOLUME)
    mark("volume", [](const LocationLine& l) { return l.volume.over(); });
  else if (code == STOCKLOC_RC_AREA)
    mark("area", [](const LocationLine& l) { return l.area.over(); });

  explain["reservations"] = reservations;
  Json item_list = Json::array();
  text << "  explain: " << reservations << " reservation row" << (reservations == 1 ? "" : "s")
       << (reservations == 0 ? ": the order has no reservations" : "") << "\n";
  for (const ItemLine& item : items) {
    item_list.push_back({{"item", item.item},
                         {"reserved", measure_json(item.reserved)},
                         {"available", measure_json(item.available)},
                         {"stkavail_return_code", item.code},
                         {"failed", item.failed}});
    text << "    item " << item.item << ": reserved " << measure(item.reserved) << ", available "
         << measure(item.available);
    if (item.code != STOCKLOC_RC_OK) text << " (STKAVAIL " << item.code << ")";
    if (item.failed) text << "   <<< " << code << " reserved above available";
    text << "\n";
  }
  explain["items"] = item_list;
  Json location_list = Json::array();
  for (const LocationLine& line : locations) {
    // Here `failed` is the name of the check or null, unlike the true or false of an item.
    location_list.push_back({{"location", line.location},
                             {"kind", line.kind},
                             {"status", line.status},
                             {"unique", line.unique},
                             {"mixed_items", line.mixed_items},
                             {"max_items", line.max_items},
                             {"mixed_lots", line.mixed_lots},
                             {"max_lots", line.max_lots},
                             {"weight", measures_json(line.weight)},
                             {"volume", measures_json(line.volume)},
                             {"area", measures_json(line.area)},
                             {"lococcup_return_code", line.code},
                             {"failed", line.failed.empty() ? Json(nullptr) : Json(line.failed)}});
    // An empty kind or status is shown as "-" in the text; the JSON keeps the empty string.
    text << "    location " << line.location << ": kind " << (line.kind.empty() ? "-" : line.kind)
         << ", status " << (line.status.empty() ? "-" : line.status) << ", single-use "
         << line.unique << ", items " << line.mixed_items << " max " << line.max_items << ", lots "
         << line.mixed_lots << " max " << line.max_lots;
    if (!line.failed.empty()) text << "   <<< " << code << " " << line.failed;
    text << "\n"
         << measures_text("weight", line.weight) << measures_text("volume", line.volume)
         << measures_text("area", line.area);
  }
  explain["locations"] = location_list;
  if (!report.ok()) {
    // Looks at items and locations alike. When neither holds a mark, both outputs say so, and the
    // reader does not search the figures for a cause they do not show. An OK report gets no such
    // field.
    const bool marked =
        std::any_of(items.begin(), items.end(), [](const ItemLine& i) { return i.failed; }) ||
        std::any_of(locations.begin(), locations.end(),
                    [](const LocationLine& l) { return !l.failed.empty(); });
    explain["failed_check_marked"] = marked;
    if (!marked)
      text << "    (" << code << " comes from a check whose figures are not shown here)\n";
  }
  report.explain = std::move(explain);
  report.explain_text = text.str();
}

}  // namespace stockloc::host
