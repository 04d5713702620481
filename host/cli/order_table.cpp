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

bool has_note(const CallReport& report, const std::string& note) {
  for (const std::string& n : report.notes)
    if (n == note) return true;
  return false;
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
  ++checked_;
  ++by_code_[report.return_code];
  const std::string order = report.order_number();
  if (!report.ok()) not_ok_.push_back(order);
  if (has_note(report, kNoReservations)) ++without_reservations_;
  const bool as_expected = expected.empty() || expected == report.return_code;
  if (!as_expected) ++unexpected_;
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
  ++invalid_;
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
  const double rate = seconds > 0 ? static_cast<double>(checked_) / seconds : 0;
  if (fail_list) {
    std::ofstream file(*fail_list, std::ios::trunc);
    for (const std::string& order : not_ok_) file << order << "\n";
    file.close();
    if (!file) unreachable("--fail-list: cannot write " + *fail_list);
  }
  if (quiet_) return;
  if (format_ == OutputFormat::json) {
    Json codes = Json::object();
    for (const auto& [code, count] : by_code_) codes[code] = count;
    Json summary{{"orders", checked_},
                 {"invalid", invalid_},
                 {"codes", codes},
                 {"unexpected", unexpected_},
                 {"without_reservations", without_reservations_},
                 {"seconds", std::round(seconds * 1000) / 1000},
                 {"orders_per_second", static_cast<long long>(std::round(rate))}};
    if (!fail_list) summary["not_ok"] = not_ok_;
    out_ << json_line(Json{{"summary", summary}}) << "\n";
    return;
  }
  std::ostream& out = format_ == OutputFormat::csv ? std::cerr : out_;
  if (format_ == OutputFormat::text) out << "\n";
  out << plural(checked_, "order") << " checked";
  if (invalid_ > 0) out << ", " << plural(invalid_, "invalid line");
  char timing[64];
  std::snprintf(timing, sizeof timing, " in %.2f s (%.0f orders/s)", seconds, rate);
  out << timing << "\n";
  for (const auto& [code, count] : by_code_)
    out << "  " << padded(code, 5) << padded(std::to_string(count), 5) << return_code_meaning(code)
        << "\n";
  if (without_reservations_ > 0)
    out << plural(without_reservations_, "order") << " without reservations\n";
  if (unexpected_ > 0) out << unexpected_ << " answered another code than expected\n";
  if (!not_ok_.empty()) {
    if (fail_list) {
      out << "not 00000: " << plural(not_ok_.size(), "order") << ", listed in " << *fail_list
          << "\n";
    } else {
      out << "not 00000:";
      for (const std::string& order : not_ok_) out << " " << order;
      out << "\n";
    }
  }
}

}  // namespace stockloc::host
