/*
 * Prints each result as it arrives and keeps the counts that the summary and the all_ok and
 * all_expected questions are answered from. add and add_invalid each write one line and advance
 * the progress display by one; finish comes last, once. Output first clears the progress display,
 * so the two do not mix on a terminal.
 */
#include "host/order_table.h"

#include "host/json.h"
#include "host/return_codes.h"

namespace stockloc::host {

namespace {

// Pads but never cuts: a text longer than its column pushes the rest of the line to the right,
// still two spaces apart.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text + "  ";
}

// Gives an empty string when the report has no such input.
std::string input(const CallReport& report, const std::string& field) {
  for (const auto& [name, value] : report.inputs)
    if (name == field) return value;
  return {};
}

}  // namespace

OrderTable::OrderTable(std::ostream& out, bool json, std::size_t total)
    : out_(out), json_(json), progress_(total) {}

// Flushed per line, so a reader of a pipe sees each result while later orders are still being
// checked.
void OrderTable::line(const std::string& text) {
  progress_.clear();
  out_ << text << "\n";
  out_.flush();
}

// Two separate tallies: an order that answers the failing code it was expected to answer counts in
// not_ok_ but not in unexpected_. An empty `expected` matches any code.
void OrderTable::add(const CallReport& report, const std::string& note,
                     const std::string& expected) {
  ++checked_;
  ++by_code_[report.return_code];
  if (!report.ok()) ++not_ok_;
  const bool as_expected = expected.empty() || expected == report.return_code;
  if (!as_expected) ++unexpected_;
  if (json_) {
    JsonObject object;
    object.string("order_number", input(report, "order_number"))
        .string("return_code", report.return_code)
        .string("meaning", return_code_meaning(report.return_code))
        .boolean("ok", report.ok())
        .integer("result", report.result);
    if (!expected.empty()) object.string("expected", expected).boolean("as_expected", as_expected);
    if (!note.empty()) object.string("note", note);
    line(object.str());
  } else {
    // Printed with the first checked order, so a list of invalid lines alone gets no header.
    if (!header_printed_) {
      line(padded("order", 10) + padded("code", 5) + "meaning");
      header_printed_ = true;
    }
    std::string text = padded(input(report, "order_number"), 10) + padded(report.return_code, 5) +
                       std::string(return_code_meaning(report.return_code));
    if (!note.empty()) text += " -- " + note;
    if (!as_expected) text += "  << expected " + expected;
    line(text);
  }
  progress_.advance();
}

// Leaves checked_ and by_code_ alone, as there is no answer to count, but a single call makes both
// all_ok and all_expected false.
void OrderTable::add_invalid(std::size_t number, const std::string& text,
                             const std::string& reason) {
  ++invalid_;
  if (json_) {
    line(JsonObject()
             .integer("line", static_cast<long long>(number))
             .string("input", text)
             .string("error", reason)
             .str());
  } else {
    line(padded(text, 10) + padded("-----", 5) + "not checked: line " + std::to_string(number) +
         ": " + reason);
  }
  progress_.advance();
}

void OrderTable::finish() {
  progress_.clear();
  if (json_) {
    JsonObject codes;
    // The map is sorted by code, so the summary order does not depend on the order of the results.
    for (const auto& [code, count] : by_code_) codes.integer(code, static_cast<long long>(count));
    JsonObject summary;
    summary.integer("orders", static_cast<long long>(checked_))
        .integer("invalid", static_cast<long long>(invalid_))
        .raw("codes", codes.str())
        .integer("unexpected", static_cast<long long>(unexpected_));
    // Wrapped in a "summary" member so that a reader of the lines can tell it from an order's
    // object.
    out_ << JsonObject().raw("summary", summary.str()).str() << "\n";
    return;
  }
  out_ << "\n" << checked_ << " order" << (checked_ == 1 ? "" : "s") << " checked";
  if (invalid_ > 0) out_ << ", " << invalid_ << " invalid line" << (invalid_ == 1 ? "" : "s");
  out_ << "\n";
  for (const auto& [code, count] : by_code_)
    out_ << "  " << padded(code, 5) << padded(std::to_string(count), 5) << return_code_meaning(code)
         << "\n";
  if (unexpected_ > 0) out_ << unexpected_ << " answered another code than expected\n";
}

}  // namespace stockloc::host
