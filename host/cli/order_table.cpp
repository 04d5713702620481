/*
 * Reports the checks of a list of orders as they come in, then sums them up. add and add_invalid
 * each print one line in the chosen format, update the shared summary and advance the progress
 * bar; finish prints the totals from that summary, and status derives the exit status from it.
 * Result lines pass through line(), which honours quiet and clears the bar first. Failing orders
 * also go to the fail list, if one was asked for, and a write error there is kept until finish.
 */
#include "host/cli/order_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/calls/return_codes.h"
#include "host/calls/text.h"
#include "host/orders/order_check.h"

namespace stockloc::host {

namespace {

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text + "  ";
}

std::string plural(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// How many failing orders the summary names; the fail list holds them all.
constexpr std::size_t kNamedFailures = 10;

const FieldSpec& rsvcheck_field(std::string_view name) {
  const auto fields = kRsvcheckEntry.fields;
  return *std::find_if(fields.begin(), fields.end(),
                       [&](const FieldSpec& described) { return described.name == name; });
}

}  // namespace

// The fail list is opened, and emptied, here so that a bad path ends the command before any order
// is added. Failing orders are named in the summary only when there is no such file to hold them.
OrderTable::OrderTable(std::ostream& out, const OrderTableOptions& options, CallReport columns)
    : out_(out),
      options_(options),
      progress_(options.total, !options.quiet),
      columns_(std::move(columns)),
      start_(std::chrono::steady_clock::now()) {
  summary_.require_reservations = options.require_reservations;
  if (options_.fail_list) {
    fail_file_.open(*options_.fail_list, std::ios::trunc);
    if (!fail_file_) usage_error("--fail-list: cannot write " + *options_.fail_list);
  } else {
    summary_.named = kNamedFailures;
  }
}

// The bar must go before the text is written, or the two would share a terminal line. The flush
// hands over each result at once, even when output goes to a pipe or file.
void OrderTable::line(const std::string& text) {
  if (options_.quiet) return;
  progress_.before_result();
  out_ << text << "\n";
  out_.flush();
}

// Called by add and add_invalid before each row, but it acts only once. A list without any line
// therefore prints no header, and JSON never has one.
void OrderTable::header() {
  if (header_printed_) return;
  header_printed_ = true;
  if (options_.format == OutputFormat::text)
    line(padded("order", 10) + padded("code", 5) + "meaning");
  else if (options_.format == OutputFormat::csv)
    line(csv_header(columns_) + ",expected,note");
}

// The first write error is reported at once and stops further writes, so the message appears once.
// The flag stays set for finish, which turns it into a failure.
void OrderTable::write_failed(const std::string& order) {
  if (!fail_file_.is_open() || fail_write_failed_) return;
  fail_file_ << order << "\n";
  fail_file_.flush();
  if (!fail_file_) {
    fail_write_failed_ = true;
    progress_.clear();
    std::cerr << "stockloc: --fail-list: cannot write " << *options_.fail_list << "\n";
  }
}

// Compares the report's inputs with those of columns_, the list's own request, and writes out the
// ones that differ. An empty result means the order was asked as the list asks it.
std::string OrderTable::marker(const CallReport& report) const {
  std::string options;
  for (const auto& [field, value] : report.inputs) {
    if (!request_field(field)) continue;
    // A value not entered is the field's default.
    const FieldSpec& described = rsvcheck_field(field);
    const std::string list = columns_.input(field);
    // Both sides are replaced by the fallback when empty, so with a fallback of "N" an empty value
    // and an explicit "N" count as equal and give no marker.
    if ((value.empty() ? described.fallback : value) == (list.empty() ? described.fallback : list))
      continue;
    options += (options.empty() ? "--" : " --") + std::string(described.option) + " " + value;
  }
  return options;
}

void OrderTable::add(const CallReport& report, const std::string& note,
                     const std::string& expected) {
  const std::string order = report.order_number();
  const bool as_expected = expected.empty() || expected == report.return_code;
  const std::string options = marker(report);
  const std::string shown = options.empty() ? order : order + " [" + options + "]";
  // The marker goes along into the summary and the fail list, as in "123 [--access-flag S]", so
  // that calls of one order with different options can be told apart. The result of summary_.add
  // alone decides whether the order is written to the fail list.
  if (summary_.add(report, as_expected, shown)) write_failed(shown);
  header();
  switch (options_.format) {
    case OutputFormat::json: {
      Json object = report_json(report);
      if (!expected.empty()) {
        object["expected"] = expected;
        object["as_expected"] = as_expected;
      }
      if (!note.empty()) object["note"] = note;
      line(json_line(object));
      break;
    }
    case OutputFormat::csv:
      // The two extra cells match the "expected" and "note" columns that header() appends, and are
      // written even when empty.
      line(csv_row(report) + "," + expected + "," + csv_field(note));
      break;
    case OutputFormat::text: {
      std::string text = padded(order, 10) + padded(report.return_code, 5) +
                         std::string(return_code_meaning(report.return_code));
      for (const std::string& n : report.notes) text += " (" + n + ")";
      if (!note.empty()) text += " -- " + note;
      if (!options.empty()) text += " [" + options + "]";
      if (!as_expected) text += "  << expected " + expected;
      line(text);
      break;
    }
  }
  progress_.advance();
}

void OrderTable::add_invalid(std::size_t number, const std::string& text,
                             const std::string& reason) {
  summary_.add_invalid();
  header();
  const std::string why = "not checked: line " + std::to_string(number) + ": " + reason;
  switch (options_.format) {
    case OutputFormat::json:
      line(json_line(Json{{"line", number}, {"input", text}, {"error", reason}}));
      break;
    case OutputFormat::csv: {
      // The order's column holds the line as it was; the meaning says why it was not checked.
      std::string row = csv_field(columns_.entry) + ",";
      // One cell per input and output, nearly all empty, keeps this row in step with csv_header.
      // The last two of the four closing commas below stand for "expected" and "note", so a column
      // added to the header needs one here too.
      for (const auto& input : columns_.inputs)
        row += "," + (input.first == "order_number" ? csv_field(text) : std::string());
      for (std::size_t i = 0; i < columns_.outputs.size(); ++i) row += ",";
      line(row + ",," + csv_field(why) + ",,,,");
      break;
    }
    case OutputFormat::text:
      // The text comes straight from the list and was not accepted as an order number, so it is
      // escaped before it is shown. The dashes fill the code column, which is five wide.
      line(padded(escaped(text), 10) + padded("-----", 5) + why);
      break;
  }
  progress_.advance();
}

// Checks that were not made outrank failed ones: a list with one failing order and one invalid
// line gives kExitNotChecked. For the sample an order may fail and still be right, so only
// unexpected codes count there.
ExitStatus OrderTable::status() const {
  if (summary_.not_made() > 0 || summary_.invalid > 0) return kExitNotChecked;
  if (options_.sample ? summary_.unexpected > 0 : summary_.failed > 0) return kExitCodeSet;
  return kExitOk;
}

// Call it once, after the last add: it takes the bar away, closes the fail list and measures the
// time since construction.
void OrderTable::finish() {
  progress_.clear();
  if (fail_file_.is_open()) fail_file_.close();
  const std::optional<std::string>& fail_list = options_.fail_list;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(summary_.orders) / seconds : 0;
  if (!options_.quiet) {
    if (options_.format == OutputFormat::json) {
      Json summary = summary_.json(seconds, !fail_list);
      if (fail_list) summary["fail_list"] = *fail_list;
      out_ << json_line(Json{{"summary", summary}}) << "\n";
    } else {
      // In CSV the totals go to standard error, so that standard output holds nothing but the
      // header and rows.
      std::ostream& out = options_.format == OutputFormat::csv ? std::cerr : out_;
      if (options_.format == OutputFormat::text) out << "\n";
      out << plural(summary_.orders, "order") << " checked";
      if (summary_.invalid > 0) out << ", " << plural(summary_.invalid, "invalid line");
      char timing[64];
      std::snprintf(timing, sizeof timing, " in %.2f s (%.0f orders/s)", seconds, rate);
      out << timing << "\n";
      for (const auto& [code, count] : summary_.codes)
        out << "  " << padded(code, 5) << padded(std::to_string(count), 5)
            << return_code_meaning(code) << "\n";
      if (summary_.without_reservations > 0)
        out << plural(summary_.without_reservations, "order") << " without reservations\n";
      if (summary_.unexpected > 0)
        out << summary_.unexpected << " answered another code than expected\n";
      if (summary_.failed > 0) {
        out << (options_.require_reservations ? "not 00000 or without reservations: "
                                              : "not 00000: ");
        if (fail_list) {
          out << plural(summary_.failed, "order") << ", listed in " << *fail_list << "\n";
        } else {
          for (std::size_t i = 0; i < summary_.not_ok.size(); ++i)
            out << (i ? " " : "") << summary_.not_ok[i];
          // With 25 failed orders and 10 of them named, the line ends in "and 15 more".
          if (summary_.failed > summary_.not_ok.size())
            out << " and " << summary_.failed - summary_.not_ok.size()
                << " more (--fail-list FILE writes them all)";
          out << "\n";
        }
      }
    }
  }
  // Raised last, so the summary is already out when the command fails. The flag can only be set
  // when a fail list was opened, which makes the dereference valid.
  if (fail_write_failed_) unreachable("--fail-list: " + *fail_list + " lacks orders");
}

}  // namespace stockloc::host
