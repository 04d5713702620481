#include "host/cli/order_table.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "host/calls/failure.h"
#include "host/calls/return_codes.h"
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

}  // namespace

OrderTable::OrderTable(std::ostream& out, OutputFormat format, bool quiet,
                       std::optional<std::size_t> total, CallReport columns)
    : out_(out),
      format_(format),
      quiet_(quiet),
      progress_(total, !quiet),
      columns_(std::move(columns)),
      start_(std::chrono::steady_clock::now()) {}

void OrderTable::line(const std::string& text) {
  if (quiet_) return;
  progress_.clear();
  out_ << text << "\n";
  out_.flush();
}

void OrderTable::header() {
  if (header_printed_) return;
  header_printed_ = true;
  if (format_ == OutputFormat::text)
    line(padded("order", 10) + padded("code", 5) + "meaning");
  else if (format_ == OutputFormat::csv)
    line(csv_header(columns_) + ",expected,note");
}

void OrderTable::add(const CallReport& report, const std::string& note,
                     const std::string& expected) {
  const std::string order = report.order_number();
  const bool as_expected = expected.empty() || expected == report.return_code;
  summary_.add(report, as_expected);
  header();
  switch (format_) {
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
      line(csv_row(report) + "," + expected + "," + csv_field(note));
      break;
    case OutputFormat::text: {
      std::string text = padded(order, 10) + padded(report.return_code, 5) +
                         std::string(return_code_meaning(report.return_code));
      for (const std::string& n : report.notes) text += " (" + n + ")";
      if (!note.empty()) text += " -- " + note;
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
  switch (format_) {
    case OutputFormat::json:
      line(json_line(Json{{"line", number}, {"input", text}, {"error", reason}}));
      break;
    case OutputFormat::csv: {
      // The order's column holds the line as it was; the meaning says why it was not checked.
      std::string row = csv_field(columns_.entry) + ",";
      for (const auto& input : columns_.inputs)
        row += "," + (input.first == "order_number" ? csv_field(text) : std::string());
      for (std::size_t i = 0; i < columns_.outputs.size(); ++i) row += ",";
      line(row + ",," + csv_field(why) + ",,,,");
      break;
    }
    case OutputFormat::text:
      line(padded(text, 10) + padded("-----", 5) + why);
      break;
  }
  progress_.advance();
}

void OrderTable::finish(const std::optional<std::string>& fail_list) {
  progress_.clear();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(summary_.orders) / seconds : 0;
  if (fail_list) {
    std::ofstream file(*fail_list, std::ios::trunc);
    for (const std::string& order : summary_.not_ok) file << order << "\n";
    file.close();
    if (!file) unreachable("--fail-list: cannot write " + *fail_list);
  }
  if (quiet_) return;
  if (format_ == OutputFormat::json) {
    out_ << json_line(Json{{"summary", summary_.json(seconds, !fail_list)}}) << "\n";
    return;
  }
  std::ostream& out = format_ == OutputFormat::csv ? std::cerr : out_;
  if (format_ == OutputFormat::text) out << "\n";
  out << plural(summary_.orders, "order") << " checked";
  if (summary_.invalid > 0) out << ", " << plural(summary_.invalid, "invalid line");
  char timing[64];
  std::snprintf(timing, sizeof timing, " in %.2f s (%.0f orders/s)", seconds, rate);
  out << timing << "\n";
  for (const auto& [code, count] : summary_.codes)
    out << "  " << padded(code, 5) << padded(std::to_string(count), 5) << return_code_meaning(code)
        << "\n";
  if (summary_.without_reservations > 0)
    out << plural(summary_.without_reservations, "order") << " without reservations\n";
  if (summary_.unexpected > 0)
    out << summary_.unexpected << " answered another code than expected\n";
  if (!summary_.not_ok.empty()) {
    if (fail_list) {
      out << "not 00000: " << plural(summary_.not_ok.size(), "order") << ", listed in "
          << *fail_list << "\n";
    } else {
      out << "not 00000:";
      for (const std::string& order : summary_.not_ok) out << " " << order;
      out << "\n";
    }
  }
}

}  // namespace stockloc::host
