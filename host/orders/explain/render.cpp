/*
 * Writes the gathered facts and the mark out in two forms, indented lines of text and a JSON
 * object, without judging any figure. Both renderers walk the items and then the locations in the
 * order of the facts, and compare each index with the mark to find the one to flag. The helpers
 * ahead of them fix the number formats, so a measure has the same digits in both forms. An absent
 * figure is null in the JSON; the text leaves it out or says so in words.
 */
#include "host/orders/explain/render.h"

#include <algorithm>
#include <sstream>

#include "common/numeric_text.h"
#include "host/calls/text.h"
#include "stockloc.h"

namespace stockloc::host::explain {

namespace {

std::string measure(Decimal value) { return decimal_text(value, STOCKLOC_MEASURE_DECIMALS); }
Json measure_json(Decimal value) { return json_number(measure(value)); }
// Zero stands for "no maximum" in the facts, so it becomes null; a script would otherwise read it
// as a limit that nothing fits under.
Json maximum_json(Decimal value) { return value.is_zero() ? Json(nullptr) : measure_json(value); }
std::string whole(Decimal value) { return decimal_text(value, 0); }
// The same rule for limits that are counts: zero gives null, and 3 gives the number 3 without
// decimals.
Json count_json(Decimal value) {
  return value.is_zero() ? Json(nullptr) : json_number(whole(value));
}

// Null means that the program was not called, which differs from a call that answered "00000".
Json code_json(const ProgramCall* call) {
  return call ? Json(std::string(call->code_after())) : Json(nullptr);
}

// The kind has to match as well as the index, because items and locations are numbered separately
// and both start at 0. A default Mark has index 0 too, but its kind is none, so it matches
// nothing.
bool marked(const Mark& m, Subject::Kind kind, std::size_t index) {
  return m.subject.kind == kind && m.subject.index == index;
}

Json failed_json(const Mark& m, Subject::Kind kind, std::size_t index) {
  return marked(m, kind, index) ? Json(m.check) : Json(nullptr);
}

// For the text form, where "holds_stock" reads "holds-stock"; the JSON keeps the underscore, so
// the two spellings differ on purpose of this call alone.
std::string dashed(std::string check) {
  std::replace(check.begin(), check.end(), '_', '-');
  return check;
}

// A LOCOCCUP placement check as RSVCHECK asked it (function, item, quantity).
struct Asked {
  std::string function, item, quantity, code;
};
// Takes the fields as they were passed in and only the code from the return. The quantity is a
// digits field with implied decimals: with three of them, digits ending in 12000 are 12.000 and
// come out as "12". Its view carries a length and no terminator, so data and size go together.
Asked asked(const ProgramCall& call) {
  const Decimal quantity = field_rules::read_digits(
      call.in("quantity").data(), call.in("quantity").size(), STOCKLOC_MEASURE_DECIMALS, true);
  return {std::string(call.in("function_code")), unpadded(call.in("item_code")), whole(quantity),
          std::string(call.code_after())};
}

// The total needs the stored figure. When that was not asked, total is null too, so that the
// reservation alone is not taken for the whole load.
Json measures_json(const Measures& m) {
  Json j = {{"stored", m.stored ? measure_json(*m.stored) : Json(nullptr)},
            {"reserved", measure_json(m.reserved)},
            {"total", m.stored ? measure_json(*m.stored + m.reserved) : Json(nullptr)},
            {"maximum", maximum_json(m.maximum)}};
  return j;
}

// Stored 10 and reserved 2.5 under a maximum of 12 give "stored 10.000 + reserved 2.500 = 12.500,
// maximum 12.000". Without a stored figure only the reservation is printed, and the remark that it
// was not asked appears just where there is a maximum to hold it against.
std::string measures_text(const char* name, const Measures& m) {
  std::ostringstream out;
  out << "      " << name << ": ";
  if (m.stored)
    out << "stored " << measure(*m.stored) << " + reserved " << measure(m.reserved) << " = "
        << measure(*m.stored + m.reserved);
  else
    out << "reserved " << measure(m.reserved);
  out << ", " << (m.maximum.is_zero() ? "no maximum" : "maximum " + measure(m.maximum));
  if (!m.stored && !m.maximum.is_zero()) out << " (stored not asked)";
  out << "\n";
  return out.str();
}

std::string limit_text(const char* name, const std::string& flag, Decimal maximum) {
  return std::string(name) + " " + (flag.empty() ? "-" : flag) +
         (maximum.is_zero() ? " no maximum" : " max " + whole(maximum));
}

}  // namespace

std::string render_text(const Facts& facts, const Mark& mark) {
  std::ostringstream text;
  const std::string& code = facts.code;
  // An empty item list proves that there are no reservations only when no read failed, since a
  // failed read can leave the list empty as well.
  text << "  explain: RSVCHECK read " << facts.items.size() << " item"
       << (facts.items.size() == 1 ? "" : "s") << " and " << facts.locations.size() << " location"
       << (facts.locations.size() == 1 ? "" : "s") << ", and made " << facts.recording.calls.size()
       << " call" << (facts.recording.calls.size() == 1 ? "" : "s")
       << (facts.items.empty() && facts.failed_reads.empty() ? ": the order has no reservations"
                                                             : "")
       << "\n";
  for (std::size_t n = 0; n < facts.items.size(); ++n) {
    const ItemFacts& item = facts.items[n];
    text << "    item " << item.item << ": reserved " << measure(item.reserved);
    // Shows the driver's text when the figure RSVCHECK compares is not the same number, as when
    // "-2.5" is read as 2.500. A text that does not parse gives an empty optional, which also
    // differs from the figure, so it is shown too.
    if (parse_number(item.reserved_text) != std::optional<Decimal>(item.reserved))
      text << " (read from " << item.reserved_text << ")";
    if (item.stkavail) {
      text << ", available "
           << measure(digits_value(item.stkavail->out("quantity"), STOCKLOC_MEASURE_DECIMALS));
      if (item.stkavail->code_after() != STOCKLOC_RC_OK)
        text << " (STKAVAIL " << item.stkavail->code_after() << ")";
    }
    if (item.auxproga && item.auxproga->code_after() != STOCKLOC_RC_OK)
      text << ", AUXPROGA answers " << item.auxproga->code_after();
    // An item has two wordings: the "stock" check, and for any other check name the refusal by
    // AUXPROGA.
    if (marked(mark, Subject::Kind::item, n))
      text << "   <<< " << code << " "
           << (mark.check == "stock" ? "reserved above available" : "AUXPROGA refused the item");
    text << "\n";
    if (item.stock_read && !item.stock.empty()) {
      // The optional decides the list, not its amount, so a location counted as zero stays among
      // the counted. With A holding 5 of which 3 count, and B holding 4 without a count, the line
      // reads "stock counted: A 3.000; left out: B 4.000".
      std::string counted, left_out;
      for (const StockAt& at : item.stock) {
        std::string& list = at.counted ? counted : left_out;
        list += (list.empty() ? "" : ", ") + at.location + " " +
                measure(at.counted ? *at.counted : at.stock);
      }
      text << "      stock counted: " << (counted.empty() ? "none" : counted);
      if (!left_out.empty()) text << "; left out: " << left_out;
      text << "\n";
    }
  }
  for (std::size_t n = 0; n < facts.locations.size(); ++n) {
    const LocationFacts& l = facts.locations[n];
    text << "    location " << l.location << ": kind " << (l.kind.empty() ? "-" : l.kind)
         << ", status " << (l.status.empty() ? "-" : l.status) << ", single-use "
         << (l.unique.empty() ? "-" : l.unique) << ", "
         << limit_text("items", l.mixed_items, l.max_items) << ", "
         << limit_text("lots", l.mixed_lots, l.max_lots);
    if (l.auxproga && l.auxproga->code_after() != STOCKLOC_RC_OK)
      text << ", AUXPROGA answers " << l.auxproga->code_after();
    // Each row carries its own AUXPROGB call, so one location can show several refusals, each with
    // its item.
    for (const RowFacts& r : l.rows)
      if (r.auxprogb && r.auxprogb->code_after() != STOCKLOC_RC_OK)
        text << ", AUXPROGB answers " << r.auxprogb->code_after() << " for " << r.item;
    if (l.auxprogc && l.auxprogc->code_after() != STOCKLOC_RC_OK)
      text << ", AUXPROGC answers " << l.auxprogc->code_after();
    if (marked(mark, Subject::Kind::location, n))
      text << "   <<< " << code << " " << dashed(mark.check);
    text << "\n";
    // With a single row these figures would equal the reserved sums in the measure lines below, so
    // the breakdown is kept for two rows or more.
    if (l.rows.size() > 1) {
      text << "      reserved:";
      // The first row is recognised by its address, not its content, so two equal rows are still
      // separated by a comma.
      for (const RowFacts& r : l.rows)
        text << (&r == &l.rows.front() ? " " : ", ") << r.item << " weight " << measure(r.weight)
             << " volume " << measure(r.volume) << " area " << measure(r.area);
      text << "\n";
    }
    if (!l.checked) {
      text << "      no new-lot read, no LOCOCCUP call\n";
    } else {
      text << "      new lots: " << l.new_lots.size();
      // The binding must stay a reference: the opening parenthesis depends on `lot` being the very
      // string inside the first pair, and a copy would have another address.
      for (const auto& [item, lot] : l.new_lots)
        text << (&lot == &l.new_lots.front().second ? " (" : ", ") << item << " " << lot;
      if (!l.new_lots.empty()) text << ")";
      for (const ProgramCall* call : l.stkavail)
        text << "; STKAVAIL " << call->in("function_code") << " " << unpadded(call->in("item_code"))
             << ": " << call->code_after();
      text << "\n";
      for (const ProgramCall* call : l.lococcup) {
        const Asked a = asked(*call);
        // Function "1" asks for the stored measures and is no placement check; its result appears
        // in the measure lines.
        if (a.function == "1") continue;
        text << "      LOCOCCUP " << a.function << (a.item.empty() ? "" : " " + a.item)
             << " quantity " << a.quantity << ": " << a.code << "\n";
      }
    }
    text << measures_text("weight", l.weight) << measures_text("volume", l.volume)
         << measures_text("area", l.area);
  }
  for (const interposer::RecordedStatement* read : facts.failed_reads)
    text << "    a read failed: " << read->display() << "\n";
  if (code != STOCKLOC_RC_OK && mark.subject.kind == Subject::Kind::none)
    text << "    (" << code << " comes from a check whose figures are not shown here)\n";
  return text.str();
}

// Carries the facts of render_text with fewer omissions: return codes are given even when they are
// "00000", where the text mentions refusals alone, and empty location flags stay empty strings
// instead of a dash.
Json render_json(const Facts& facts, const Mark& mark) {
  Json items = Json::array();
  for (std::size_t n = 0; n < facts.items.size(); ++n) {
    const ItemFacts& item = facts.items[n];
    // Ends up as null when the stock was not read, and as an empty array when it was read and no
    // location holds the item.
    Json stock = Json::array();
    for (const StockAt& at : item.stock)
      stock.push_back({{"location", at.location},
                       {"stock", measure_json(at.stock)},
                       {"counted", at.counted ? measure_json(*at.counted) : Json(nullptr)}});
    items.push_back(
        {{"item", item.item},
         {"reserved", measure_json(item.reserved)},
         {"reserved_text", item.reserved_text},
         {"available", item.stkavail ? measure_json(digits_value(item.stkavail->out("quantity"),
                                                                 STOCKLOC_MEASURE_DECIMALS))
                                     : Json(nullptr)},
         {"stkavail_return_code", code_json(item.stkavail)},
         {"auxproga_return_code", code_json(item.auxproga)},
         {"stock", item.stock_read ? stock : Json(nullptr)},
         {"failed", failed_json(mark, Subject::Kind::item, n)}});
  }
  Json locations = Json::array();
  for (std::size_t n = 0; n < facts.locations.size(); ++n) {
    const LocationFacts& l = facts.locations[n];
    Json rows = Json::array();
    // Kept apart from the rows and named by item, because a row without an AUXPROGB call adds no
    // entry; positions in the two arrays need not correspond.
    Json auxprogb = Json::array();
    for (const RowFacts& r : l.rows) {
      rows.push_back({{"item", r.item},
                      {"weight", measure_json(r.weight)},
                      {"volume", measure_json(r.volume)},
                      {"area", measure_json(r.area)}});
      if (r.auxprogb)
        auxprogb.push_back({{"item", r.item}, {"return_code", code_json(r.auxprogb)}});
    }
    Json new_lots = Json::array();
    for (const auto& [item, lot] : l.new_lots) new_lots.push_back({{"item", item}, {"lot", lot}});
    Json stkavail = Json::array();
    for (const ProgramCall* call : l.stkavail)
      stkavail.push_back({{"function", std::string(call->in("function_code"))},
                          {"item", unpadded(call->in("item_code"))},
                          {"return_code", code_json(call)}});
    Json checks = Json::array();
    for (const ProgramCall* call : l.lococcup) {
      const Asked a = asked(*call);
      if (a.function == "1") continue;
      checks.push_back({{"function", a.function},
                        {"item", a.item},
                        {"quantity", json_number(a.quantity)},
                        {"return_code", a.code}});
    }
    locations.push_back({{"location", l.location},
                         {"kind", l.kind},
                         {"status", l.status},
                         {"unique", l.unique},
                         {"mixed_items", l.mixed_items},
                         {"max_items", count_json(l.max_items)},
                         {"mixed_lots", l.mixed_lots},
                         {"max_lots", count_json(l.max_lots)},
                         {"rows", rows},
                         {"auxproga_return_code", code_json(l.auxproga)},
                         {"auxprogb", auxprogb},
                         {"auxprogc_return_code", code_json(l.auxprogc)},
                         {"checked", l.checked},
                         {"new_lots", new_lots},
                         {"stkavail", stkavail},
                         {"lococcup_checks", checks},
                         {"weight", measures_json(l.weight)},
                         {"volume", measures_json(l.volume)},
                         {"area", measures_json(l.area)},
                         {"failed", failed_json(mark, Subject::Kind::location, n)}});
  }
  // The statement count covers those RSVCHECK ran itself; those of the consulted programs are held
  // with their calls and are not added in.
  Json explain = {{"statements", facts.recording.statements.size()},
                  {"calls", facts.recording.calls.size()},
                  {"items", items},
                  {"locations", locations}};
  // The key exists only when a read failed, so a script has to test for its presence.
  if (!facts.failed_reads.empty()) {
    Json reads = Json::array();
    for (const interposer::RecordedStatement* read : facts.failed_reads)
      reads.push_back(read->display());
    explain["failed_reads"] = reads;
  }
  // Absent when the answer is "00000". False means that a code was answered but no item or
  // location could be marked with it.
  if (facts.code != STOCKLOC_RC_OK)
    explain["failed_check_marked"] = mark.subject.kind != Subject::Kind::none;
  return explain;
}

}  // namespace stockloc::host::explain
