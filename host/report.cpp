/*
 * Decodes output values into two forms, one to read and one that is a JSON literal, and prints a
 * finished call report in either. The number builders give both forms the same digits, while a
 * date is quoted for JSON and becomes null when it is not set. print_report then chooses between
 * aligned lines and a single JSON object, and both take the code's meaning from
 * return_code_meaning.
 */
#include "host/report.h"

#include <algorithm>

#include "host/json.h"
#include "host/return_codes.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

std::string padded(std::string text, std::size_t width) {
  // Text longer than the width is kept whole, so a long label pushes its value to the right
  // instead of being cut.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string label(std::string_view field) {
  std::string text(field);
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

}  // namespace

bool CallReport::ok() const { return return_code == STOCKLOC_RC_OK; }

std::string decimal_text(Decimal value, int decimals) {
  int128 units = value.units();
  const bool negative = units < 0;
  // With the sign set aside, each remainder taken below is a digit from 0 to 9.
  if (negative) units = -units;
  // Integer division cuts the surplus decimals off without rounding: 1.29 with one decimal becomes
  // 1.2.
  for (int i = decimals; i < Decimal::kScale; ++i) units /= 10;
  std::string digits;
  // The body runs at least once, so that zero yields the digit 0 and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
    units /= 10;
  } while (units > 0);
  if (decimals > 0) {
    // Leading zeros guarantee a digit before the point: 5 units with two decimals become 005, then
    // 0.05.
    if (digits.size() <= static_cast<std::size_t>(decimals))
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  }
  return negative ? "-" + digits : digits;
}

ReportValue measure_value(std::string name, Decimal value, int decimals) {
  const std::string text = decimal_text(value, decimals);
  return {std::move(name), text, text};
}

ReportValue count_value(std::string name, Decimal value) {
  const std::string text = decimal_text(value, 0);
  return {std::move(name), text, text};
}

ReportValue date_value(std::string name, std::string_view ddmmyyyy) {
  if (ddmmyyyy.find_first_not_of('0') == std::string_view::npos)
    return {std::move(name), "(not set)", "null"};
  // Only eight digits are rearranged, as 01032024 into 2024-03-01; other text is kept as it came.
  // The substr calls depend on this length check.
  const bool digits =
      ddmmyyyy.size() == 8 &&
      std::all_of(ddmmyyyy.begin(), ddmmyyyy.end(), [](char c) { return c >= '0' && c <= '9'; });
  const std::string text = digits ? std::string(ddmmyyyy.substr(4, 4)) + "-" +
                                        std::string(ddmmyyyy.substr(2, 2)) + "-" +
                                        std::string(ddmmyyyy.substr(0, 2))
                                  : std::string(ddmmyyyy);
  return {std::move(name), text, json_string(text)};
}

namespace {

void print_text(std::ostream& out, const CallReport& report) {
  constexpr std::size_t kLabel = 14;
  out << report.entry;
  if (!report.function.empty()) out << " function " << report.function;
  for (const auto& [field, value] : report.inputs)
    if (field == "order_number") out << " order " << value;
  out << "\n";
  out << "  " << padded("return code", kLabel) << report.return_code << "  "
      << return_code_meaning(report.return_code) << "\n";
  for (const ReportValue& value : report.outputs)
    out << "  " << padded(label(value.name), kLabel) << value.text << "\n";
  out << "  " << padded("result", kLabel) << report.result << "\n";
}

void print_json(std::ostream& out, const CallReport& report) {
  JsonObject outputs;
  // The value is a JSON literal already, so it goes in raw; quoting it would turn numbers and null
  // into strings.
  for (const ReportValue& value : report.outputs) outputs.raw(value.name, value.json);
  JsonObject inputs;
  for (const auto& [field, value] : report.inputs) inputs.string(field, value);
  JsonObject object;
  object.string("entry", report.entry);
  if (!report.function.empty()) object.string("function", report.function);
  object.string("return_code", report.return_code)
      .string("meaning", return_code_meaning(report.return_code))
      .boolean("ok", report.ok())
      .integer("result", report.result)
      .raw("outputs", outputs.str())
      .raw("inputs", inputs.str());
  out << object.str() << "\n";
}

}  // namespace

void print_report(std::ostream& out, const CallReport& report, bool json) {
  if (json)
    print_json(out, report);
  else
    print_text(out, report);
}

}  // namespace stockloc::host
