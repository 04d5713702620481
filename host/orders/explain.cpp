#include "host/orders/explain.h"

#include <algorithm>
#include <sstream>

#include "common/numeric_text.h"
#include "db/loader.h"
#include "host/calls/entries.h"
#include "host/orders/order_rows.h"
#include "stockloc.h"
#include "stockloc_suite.h"

namespace stockloc::host {

namespace {

std::string trimmed(const db::Value& value) {
  if (!value) return {};
  return value->substr(0, value->find_last_not_of(' ') + 1);
}

Decimal number(const db::Value& value) {
  if (!value) return Decimal();
  return parse_number(*value).value_or(Decimal());
}

std::string measure(Decimal value) { return decimal_text(value, STOCKLOC_MEASURE_DECIMALS); }
Json measure_json(Decimal value) { return json_number(measure(value)); }

struct ItemLine {
  std::string item;
  Decimal reserved;
  Decimal available;
  std::string code;      // STKAVAIL's answer
  std::string auxproga;  // AUXPROGA's answer about the item's stock records
  std::string failed;    // the check marked ("auxproga", "stock"), or empty
};

struct Measures {
  Decimal stored, reserved, maximum;
  Decimal total() const { return stored + reserved; }
  bool over() const { return !maximum.is_zero() && total() > maximum; }
};

// An item of the order's new lots at a location: reserved there in lots that have no stock
// record there.
struct NewLots {
  std::string item;
  std::size_t lots = 0;         // its new lots
  bool new_item = false;        // STKAVAIL "6": no stock above zero at the location
  std::size_t stored_lots = 0;  // LOCOCCUP "5": its stock rows at the location
};

// A question to LOCOCCUP about a placement, as RSVCHECK asks it, and the answer.
struct OccupancyCheck {
  std::string function;  // "F", "I" or "E"
  std::string item;      // empty for "I"
  std::size_t quantity = 0;
  std::string code;
};

struct LocationLine {
  std::string location, kind, status, unique, mixed_items, max_items, mixed_lots, max_lots;
  Measures weight, volume, area;
  std::string code;      // LOCOCCUP's answer
  std::string auxproga;  // AUXPROGA's answer about the location
  std::string auxprogc;  // AUXPROGC's, when the order submits its locations
  // AUXPROGB's answer about each row of the location (item, answer), in the order met.
  std::vector<std::pair<std::string, std::string>> auxprogb;
  std::size_t stored_items = 0;  // LOCOCCUP "3"
  std::vector<NewLots> new_lots;
  std::vector<OccupancyCheck> checks;
  std::string failed;  // the check marked, or empty

  std::size_t new_lot_count() const {
    std::size_t count = 0;
    for (const NewLots& n : new_lots) count += n.lots;
    return count;
  }
  std::size_t new_item_count() const {
    return static_cast<std::size_t>(std::count_if(new_lots.begin(), new_lots.end(),
                                                  [](const NewLots& n) { return n.new_item; }));
  }
  const OccupancyCheck* answered(const std::string& code_of_check) const {
    for (const OccupancyCheck& check : checks)
      if (check.code == code_of_check) return &check;
    return nullptr;
  }
};

// A field's value at its width, for an outside program's argument.
std::string at_width(std::string_view value, std::size_t width) {
  std::string field(value.substr(0, width));
  field.resize(width, ' ');
  return field;
}

// A count as its five digits (a larger one at the largest, as the entries take it).
std::string five_digits(const std::string& count) {
  auto whole = number(count).whole_part();
  whole = whole < 0 ? 0 : whole > 99999 ? 99999 : whole;
  const std::string digits = std::to_string(static_cast<long long>(whole));
  return std::string(STOCKLOC_COUNT_LEN - digits.size(), '0') + digits;
}

std::size_t count_of(const FieldRecord& record, std::string_view field) {
  return static_cast<std::size_t>(number(std::string(record.value(field))).whole_part());
}

// The context fields an outside program takes last: the order's, and a return code of its
// own, "00000" on the way in.
struct ProgramContext {
  std::string code = STOCKLOC_RC_OK, company, unit, db_kind;
  explicit ProgramContext(const FieldRecord& order)
      : company(at_width(order.value("company"), STOCKLOC_COMPANY_LEN)),
        unit(at_width(order.value("unit"), STOCKLOC_UNIT_LEN)),
        db_kind(at_width(order.value("db_kind"), STOCKLOC_DB_KIND_LEN)) {}
};

// AUXPROGA asked about a record of `table`, as RSVCHECK asks it: its answer.
std::string ask_auxproga(Session& session, Connection& connection, const FieldRecord& order,
                         std::string_view table, std::string_view key) {
  std::string request = "1", mode = "M";
  std::string employee = at_width(order.value("employee_registration"), STOCKLOC_EMPLOYEE_LEN);
  std::string context = at_width(order.value("user_context"), STOCKLOC_USER_CONTEXT_LEN);
  std::string table_name = at_width(table, STOCKLOC_TABLE_NAME_LEN);
  std::string record_key = at_width(key, STOCKLOC_RECORD_KEY_LEN);
  ProgramContext c(order);
  const auto entry = reinterpret_cast<stockloc_auxproga_fn>(session.entry(kAuxproga));
  entry(request.data(), mode.data(), employee.data(), context.data(), table_name.data(),
        record_key.data(), c.code.data(), c.company.data(), c.unit.data(), c.db_kind.data(),
        connection.env_handle(), connection.conn_handle());
  return c.code;
}

// AUXPROGB asked about a row of the location query (an item at a location): its answer.
std::string ask_auxprogb(Session& session, Connection& connection, const FieldRecord& order,
                         std::string_view location, std::string_view item) {
  std::string function = "I";
  std::string at = at_width(location, STOCKLOC_LOCATION_LEN);
  std::string what = at_width(item, STOCKLOC_ITEM_LEN);
  std::string group = at_width("", STOCKLOC_GROUP_LEN);
  ProgramContext c(order);
  const auto entry = reinterpret_cast<stockloc_auxprogb_fn>(session.entry(kAuxprogb));
  entry(function.data(), at.data(), what.data(), group.data(), c.code.data(), c.company.data(),
        c.unit.data(), c.db_kind.data(), connection.env_handle(), connection.conn_handle());
  return c.code;
}

// AUXPROGC asked about a location the order submits: its answer.
std::string ask_auxprogc(Session& session, Connection& connection, const FieldRecord& order,
                         std::string_view location) {
  std::string function = "2";
  std::string at = at_width(location, STOCKLOC_LOCATION_LEN);
  std::string submit = at_width("", STOCKLOC_SUBMIT_TEXT_LEN);
  std::string employee = at_width(order.value("employee_registration"), STOCKLOC_EMPLOYEE_LEN);
  ProgramContext c(order);
  const auto entry = reinterpret_cast<stockloc_auxprogc_fn>(session.entry(kAuxprogc));
  entry(function.data(), at.data(), submit.data(), employee.data(), c.code.data(), c.company.data(),
        c.unit.data(), c.db_kind.data(), connection.env_handle(), connection.conn_handle());
  return c.code;
}

// STKAVAIL `function` for `item` with the order's request, as RSVCHECK asks it.
FieldRecord ask_stkavail(Session& session, Connection& connection, const FieldRecord& order,
                         const char* function, const std::string& item, std::string_view location,
                         std::string& code) {
  FieldRecord stock(kStkavailEntry.fields);
  stock.set("function_code", function, "explain");
  stock.put("item_code", item);
  stock.put("location", location);
  stock.put("lot", "%");
  stock.put("location_class", "4");
  for (const char* field : {"access_flag", "employee_registration", "company", "unit", "db_kind"})
    stock.put(field, order.value(field));
  code = call_entry(session, connection, kStkavailEntry, stock).return_code;
  return stock;
}

ItemLine item_line(Session& session, Connection& connection, const FieldRecord& order,
                   const std::string& item, Decimal reserved) {
  ItemLine line{item, reserved, Decimal(), "", "", ""};
  line.auxproga = ask_auxproga(session, connection, order, "ADMAESTQ", item);
  const FieldRecord stock = ask_stkavail(session, connection, order, "3", item,
                                         order.value("location_filter"), line.code);
  line.available = field_rules::read_digits(stock.value("quantity").data(), STOCKLOC_MEASURE_LEN,
                                            STOCKLOC_MEASURE_DECIMALS, false);
  return line;
}

// LOCOCCUP `function` at the location, with its rules and the order's context.
FieldRecord ask_lococcup(Session& session, Connection& connection, const FieldRecord& order,
                         const LocationLine& line, const char* function, const std::string& item,
                         std::size_t quantity, std::string& code) {
  FieldRecord occupancy(kLococcupEntry.fields);
  occupancy.set("function_code", function, "explain");
  occupancy.put("item_code", item);
  occupancy.put("location", line.location);
  occupancy.put("lot", "%");
  occupancy.set("quantity", std::to_string(quantity), "explain");
  occupancy.put("unique_flag", line.unique);
  occupancy.put("mixed_items_flag", line.mixed_items);
  occupancy.put("items", five_digits(line.max_items));
  occupancy.put("mixed_lots_flag", line.mixed_lots);
  occupancy.put("lots", five_digits(line.max_lots));
  for (const char* field : {"company", "unit", "db_kind"}) occupancy.put(field, order.value(field));
  code = call_entry(session, connection, kLococcupEntry, occupancy).return_code;
  return occupancy;
}

// LOCOCCUP "1" for the stored weight, volume and area, "3" for the items stored.
void stored_load(Session& session, Connection& connection, const FieldRecord& order,
                 LocationLine& line) {
  const FieldRecord load = ask_lococcup(session, connection, order, line, "1", "", 0, line.code);
  const auto read = [&](const char* field) {
    return field_rules::read_digits(load.value(field).data(), STOCKLOC_MEASURE_LEN,
                                    STOCKLOC_MEASURE_DECIMALS, false);
  };
  line.weight.stored = read("weight");
  line.volume.stored = read("volume");
  line.area.stored = read("area");
  std::string code;
  line.stored_items =
      count_of(ask_lococcup(session, connection, order, line, "3", "", 0, code), "items");
}

// What the order would bring to the location new (its rows against the stock there), each
// new item as STKAVAIL "6" finds it, each item's stock rows there (LOCOCCUP "5"), and the
// placement checks of LOCOCCUP as RSVCHECK asks them: "F" at a single-use location that
// would receive one new item, "I" with the new items and "E" with each item's new lots at
// any other.
void new_placements(Session& session, Connection& connection, const FieldRecord& order,
                    LocationLine& line) {
  for (const Reservation& lot : new_lots_at(connection, order, line.location)) {
    if (line.new_lots.empty() || line.new_lots.back().item != lot.item) {
      NewLots item{lot.item};
      std::string code;
      ask_stkavail(session, connection, order, "6", lot.item, line.location, code);
      item.new_item = code != STOCKLOC_RC_OK;
      item.stored_lots =
          count_of(ask_lococcup(session, connection, order, line, "5", lot.item, 0, code), "lots");
      line.new_lots.push_back(item);
    }
    ++line.new_lots.back().lots;
  }
  const auto check = [&](const char* function, const std::string& item, std::size_t quantity) {
    OccupancyCheck asked{function, item, quantity, ""};
    ask_lococcup(session, connection, order, line, function, item, quantity, asked.code);
    line.checks.push_back(asked);
  };
  const std::size_t new_items = line.new_item_count();
  if (line.unique == "S") {
    if (new_items == 1 && line.new_lot_count() == 1)
      for (const NewLots& item : line.new_lots)
        if (item.new_item) check("F", item.item, 1);
    return;
  }
  if (new_items > 0) check("I", "", new_items);
  for (const NewLots& item : line.new_lots) check("E", item.item, item.lots);
}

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

void explain_order(Session& session, Connection& connection, const FieldRecord& record,
                   CallReport& report) {
  const std::string code = report.return_code;
  std::ostringstream text;
  Json explain;
  db::Rows item_rows;
  db::Rows location_rows;
  try {
    item_rows = db::query(connection.dbc(),
                          "SELECT AOERE_COD_ITEM, SUM(AOERE_QTD_RESERVA), COUNT(*) FROM VNDAOERE "
                          "WHERE AOERE_EMPRESA = ? AND AOERE_UNIDADE = ? AND AOERE_NUMERO_OE = ? "
                          "GROUP BY AOERE_COD_ITEM ORDER BY AOERE_COD_ITEM",
                          order_key(record));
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
        order_key(record));
  } catch (const db::Error& e) {
    report.explain = {{"error", e.what()}};
    report.explain_text =
        "  explain: the order's reservations cannot be read: " + std::string(e.what()) + "\n";
    return;
  }

  // The order's context as the entries get it (db_kind from the engine when not given).
  FieldRecord order = record;
  session.complete(order, connection);

  std::size_t reservations = 0;
  std::vector<ItemLine> items;
  for (const db::Row& row : item_rows) {
    reservations += static_cast<std::size_t>(number(row[2]).whole_part());
    items.push_back(item_line(session, connection, order, trimmed(row[0]), number(row[1])));
  }
  // The first item that fails decides: AUXPROGA's answer about it, then its stock.
  for (ItemLine& item : items) {
    if (item.auxproga != STOCKLOC_RC_OK) {
      if (item.auxproga == code) item.failed = "auxproga";
      break;
    }
    if (item.reserved > item.available) {
      if (code == STOCKLOC_RC_NOT_ENOUGH_STOCK) item.failed = "stock";
      break;
    }
  }

  const bool item_marked =
      std::any_of(items.begin(), items.end(), [](const ItemLine& i) { return !i.failed.empty(); });

  // The locations in the order RSVCHECK meets them: by item, then location.
  std::vector<LocationLine> locations;
  bool refused_row = item_marked;  // a row refused after the item phase failed decides nothing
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
      found = locations.end() - 1;
    }
    found->weight.reserved = found->weight.reserved + number(row[2]);
    found->volume.reserved = found->volume.reserved + number(row[3]);
    found->area.reserved = found->area.reserved + number(row[4]);
    const std::string item = trimmed(row[0]);
    const std::string answer = ask_auxprogb(session, connection, order, name, item);
    found->auxprogb.emplace_back(item, answer);
    // The first row AUXPROGB refuses decides, when its code is the answer.
    if (answer != STOCKLOC_RC_OK && !refused_row) {
      refused_row = true;
      if (answer == code) found->failed = "auxprogb";
    }
  }
  try {
    for (LocationLine& line : locations) {
      line.auxproga = ask_auxproga(session, connection, order, "GRLALOCA", line.location);
      if (order.value("location_submit_flag") == "S")
        line.auxprogc = ask_auxprogc(session, connection, order, line.location);
      stored_load(session, connection, order, line);
      new_placements(session, connection, order, line);
    }
  } catch (const db::Error& e) {
    report.explain = {{"error", e.what()}};
    report.explain_text =
        "  explain: the order's new lots cannot be read: " + std::string(e.what()) + "\n";
    return;
  }

  // The mark: the first location whose figures show the failed check.
  const auto mark = [&](const std::string& check, auto matches) {
    for (LocationLine& line : locations)
      if (matches(line)) {
        line.failed = check;
        return;
      }
  };
  const bool row_marked = std::any_of(locations.begin(), locations.end(),
                                      [](const LocationLine& l) { return !l.failed.empty(); });
  if (item_marked || row_marked) {
    // decided by an item, or by AUXPROGB's refusal of a row
  } else if (code == STOCKLOC_RC_LOCATION_KIND_E)
    mark("kind", [](const LocationLine& l) { return l.kind == "E"; });
  else if (code == STOCKLOC_RC_LOCATION_KIND_P)
    mark("kind", [](const LocationLine& l) { return l.kind == "P"; });
  else if (code == STOCKLOC_RC_LOCATION_DISABLED)
    mark("status", [](const LocationLine& l) { return l.status == "D"; });
  else if (code == STOCKLOC_RC_LOCATION_REJECTED)
    mark("auxproga", [](const LocationLine& l) { return l.auxproga != STOCKLOC_RC_OK; });
  else if (code == STOCKLOC_RC_SINGLE_USE)
    mark("single_use", [](const LocationLine& l) {
      return l.unique == "S" && (l.new_lot_count() > 1 || l.new_item_count() > 1);
    });
  else if (code == STOCKLOC_RC_LOCATION_HOLDS_STOCK)
    mark("holds_stock", [&](const LocationLine& l) { return l.answered(code) != nullptr; });
  else if (code == STOCKLOC_RC_TOO_MANY_ITEMS)
    mark("items", [&](const LocationLine& l) { return l.answered(code) != nullptr; });
  else if (code == STOCKLOC_RC_TOO_MANY_LOTS)
    mark("lots", [&](const LocationLine& l) { return l.answered(code) != nullptr; });
  else if (code == STOCKLOC_RC_WEIGHT)
    mark("weight", [](const LocationLine& l) { return l.weight.over(); });
  else if (code == STOCKLOC_RC_VOLUME)
    mark("volume", [](const LocationLine& l) { return l.volume.over(); });
  else if (code == STOCKLOC_RC_AREA)
    mark("area", [](const LocationLine& l) { return l.area.over(); });
  else if (code != STOCKLOC_RC_OK)
    mark("auxprogc", [&](const LocationLine& l) { return l.auxprogc == code; });

  explain["reservations"] = reservations;
  Json item_list = Json::array();
  text << "  explain: " << reservations << " reservation row" << (reservations == 1 ? "" : "s")
       << (reservations == 0 ? ": the order has no reservations" : "") << "\n";
  for (const ItemLine& item : items) {
    item_list.push_back(
        {{"item", item.item},
         {"reserved", measure_json(item.reserved)},
         {"available", measure_json(item.available)},
         {"stkavail_return_code", item.code},
         {"auxproga_return_code", item.auxproga},
         {"failed", !item.failed.empty()},
         {"failed_check", item.failed.empty() ? Json(nullptr) : Json(item.failed)}});
    text << "    item " << item.item << ": reserved " << measure(item.reserved) << ", available "
         << measure(item.available);
    if (item.code != STOCKLOC_RC_OK) text << " (STKAVAIL " << item.code << ")";
    if (item.auxproga != STOCKLOC_RC_OK) text << ", AUXPROGA answers " << item.auxproga;
    if (item.failed == "stock") text << "   <<< " << code << " reserved above available";
    if (item.failed == "auxproga") text << "   <<< " << code << " AUXPROGA refused the item";
    text << "\n";
  }
  explain["items"] = item_list;
  Json location_list = Json::array();
  for (const LocationLine& line : locations) {
    Json new_lots = Json::array();
    for (const NewLots& item : line.new_lots)
      new_lots.push_back({{"item", item.item},
                          {"lots", item.lots},
                          {"new_item", item.new_item},
                          {"stored_lots", item.stored_lots}});
    Json auxprogb = Json::array();
    for (const auto& [item, answer] : line.auxprogb)
      auxprogb.push_back({{"item", item}, {"return_code", answer}});
    Json checks = Json::array();
    for (const OccupancyCheck& check : line.checks)
      checks.push_back({{"function", check.function},
                        {"item", check.item},
                        {"quantity", check.quantity},
                        {"return_code", check.code}});
    location_list.push_back(
        {{"location", line.location},
         {"kind", line.kind},
         {"status", line.status},
         {"unique", line.unique},
         {"mixed_items", line.mixed_items},
         {"max_items", line.max_items},
         {"mixed_lots", line.mixed_lots},
         {"max_lots", line.max_lots},
         {"auxproga_return_code", line.auxproga},
         {"auxprogb", auxprogb},
         {"auxprogc_return_code", line.auxprogc.empty() ? Json(nullptr) : Json(line.auxprogc)},
         {"stored_items", line.stored_items},
         {"new_lots", new_lots},
         {"new_lot_count", line.new_lot_count()},
         {"new_item_count", line.new_item_count()},
         {"lococcup_checks", checks},
         {"weight", measures_json(line.weight)},
         {"volume", measures_json(line.volume)},
         {"area", measures_json(line.area)},
         {"lococcup_return_code", line.code},
         {"failed", line.failed.empty() ? Json(nullptr) : Json(line.failed)}});
    text << "    location " << line.location << ": kind " << (line.kind.empty() ? "-" : line.kind)
         << ", status " << (line.status.empty() ? "-" : line.status) << ", single-use "
         << line.unique << ", items " << line.mixed_items << " max " << line.max_items << ", lots "
         << line.mixed_lots << " max " << line.max_lots;
    if (line.auxproga != STOCKLOC_RC_OK) text << ", AUXPROGA answers " << line.auxproga;
    for (const auto& [item, answer] : line.auxprogb)
      if (answer != STOCKLOC_RC_OK) text << ", AUXPROGB answers " << answer << " for " << item;
    if (!line.auxprogc.empty() && line.auxprogc != STOCKLOC_RC_OK)
      text << ", AUXPROGC answers " << line.auxprogc;
    if (!line.failed.empty()) {
      std::string check = line.failed;
      std::replace(check.begin(), check.end(), '_', '-');
      text << "   <<< " << code << " " << check;
    }
    text << "\n      stored items " << line.stored_items << "; new: " << line.new_lot_count()
         << " lot" << (line.new_lot_count() == 1 ? "" : "s") << ", " << line.new_item_count()
         << " item" << (line.new_item_count() == 1 ? "" : "s");
    for (const NewLots& item : line.new_lots)
      text << (&item == &line.new_lots.front() ? " (" : ", ") << item.item << ": " << item.lots
           << " new lot" << (item.lots == 1 ? "" : "s") << ", " << item.stored_lots << " stored"
           << (item.new_item ? ", new item" : "") << (&item == &line.new_lots.back() ? ")" : "");
    text << "\n";
    for (const OccupancyCheck& check : line.checks) {
      text << "      LOCOCCUP " << check.function;
      if (!check.item.empty()) text << " " << check.item;
      text << " quantity " << check.quantity << ": " << check.code << "\n";
    }
    text << measures_text("weight", line.weight) << measures_text("volume", line.volume)
         << measures_text("area", line.area);
  }
  explain["locations"] = location_list;
  if (!report.ok()) {
    const bool marked = std::any_of(items.begin(), items.end(),
                                    [](const ItemLine& i) { return !i.failed.empty(); }) ||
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
