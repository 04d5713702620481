/*
 * Turns the raw result of a call into printable values and writes the finished report as text,
 * JSON or CSV. number_value and date_value decode one output field each into a pair of text and
 * JSON, which the three formats then pick from. The CSV header and row are built separately but
 * walk the same inputs and output columns in the same order, so a change to one needs the same
 * change in the other.
 */
#include "host/calls/report.h"

#include <algorithm>
#include <charconv>

#include "host/calls/return_codes.h"
#include "stockloc.h"

namespace stockloc::host {

namespace {

// Only lengthens: a text already at the width or beyond comes back as it is, with no space added.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string label(std::string_view field) {
  std::string text(field);
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

}  // namespace

// The return code alone decides; the integer result plays no part.
bool CallReport::ok() const { return return_code == STOCKLOC_RC_OK; }

std::string CallReport::input(std::string_view field) const {
  for (const auto& [name, value] : inputs)
    if (name == field) return value;
  return {};
}

std::string CallReport::order_number() const {
  std::string order = input("order_number");
  // A longer number is left as it is, and a missing one becomes all zeros. That is why print_text
  // looks at the input itself before it prints an order.
  if (order.size() < STOCKLOC_ORDER_NUMBER_LEN)
    order.insert(0, STOCKLOC_ORDER_NUMBER_LEN - order.size(), '0');
  return order;
}

std::string decimal_text(Decimal value, int decimals) {
  int128 units = value.units();
  const bool negative = units < 0;
  if (negative) units = -units;
  // Drops the digits beyond `decimals` without rounding. The sign is already off, so the cut goes
  // towards zero.
  for (int i = decimals; i < Decimal::kScale; ++i) units /= 10;
  std::string digits;
  // A do loop, so that zero still yields one digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
    units /= 10;
  } while (units > 0);
  if (decimals > 0) {
    // Makes sure a digit stands before the point: 5 units with 3 decimals become "0005" and then
    // "0.005".
    if (digits.size() <= static_cast<std::size_t>(decimals))
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  }
  return negative ? "-" + digits : digits;
}

Json json_number(const std::string& text) {
  // A whole number stays an integer. A field holds at most 11 significant digits, so the
  // double nearest to a decimal's text gives that text back (without trailing zeros).
  if (text.find('.') == std::string::npos) {
    long long whole = 0;
    std::from_chars(text.data(), text.data() + text.size(), whole);
    return whole;
  }
  double number = 0;
  // from_chars ignores the locale, so the point is the decimal separator on every system. It takes
  // a leading minus but no plus, which matches what decimal_text writes.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

ReportValue number_value(std::string name, Decimal value, int decimals) {
  // The JSON number is made from the printed text and not from the value, so both show the same
  // digits.
  const std::string text = decimal_text(value, decimals);
  return {std::move(name), text, json_number(text)};
}

ReportValue date_value(std::string name, std::string_view ddmmyyyy) {
  // An empty field counts as not set as well, since the search finds nothing there either.
  if (ddmmyyyy.find_first_not_of('0') == std::string_view::npos)
    return {std::move(name), "(not set)", nullptr};
  // Anything but eight digits is reported unchanged, so odd content stays visible. Only the form
  // is tested, not whether the date exists in the calendar.
  const bool digits =
      ddmmyyyy.size() == 8 &&
      std::all_of(ddmmyyyy.begin(), ddmmyyyy.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Day, month and year are reordered: "01032024" becomes "2024-03-01".
  const std::string text = digits ? std::string(ddmmyyyy.substr(4, 4)) + "-" +
                                        std::string(ddmmyyyy.substr(2, 2)) + "-" +
                                        std::string(ddmmyyyy.substr(0, 2))
                                  : std::string(ddmmyyyy);
  return {std::move(name), text, text};
}

Json report_json(const CallReport& report) {
  // The ordered JSON type keeps the order of insertion, so the order of these assignments is the
  // order of the keys in the output.
  Json object;
  object["entry"] = report.entry;
  if (!report.function.empty()) object["function"] = report.function;
  // Starts as an explicit object so that a call without inputs prints {} and not null. The outputs
  // do the same.
  Json inputs = Json::object();
  for (const auto& [field, value] : report.inputs) inputs[field] = value;
  object["inputs"] = std::move(inputs);
  Json outputs = Json::object();
  for (const ReportValue& value : report.outputs) outputs[value.name] = value.json;
  object["outputs"] = std::move(outputs);
  object["return_code"] = report.return_code;
  object["meaning"] = std::string(return_code_meaning(report.return_code));
  object["ok"] = report.ok();
  object["result"] = report.result;
  // Notes, explanation and suggestions appear only when there are some, so a reader of the JSON
  // has to allow for missing keys.
  if (!report.notes.empty()) object["notes"] = report.notes;
  if (!report.explain.is_null()) object["explain"] = report.explain;
  if (!report.suggestions.is_null()) object["suggestions"] = report.suggestions;
  return object;
}

std::string json_line(const Json& value) {
  // An indent of -1 keeps everything on one line. The replace handler matters because the default
  // one throws on invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string csv_field(std::string_view text) {
  // Quotes are added only where a comma, a quote or a line break requires them. Inside them a
  // quote is doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

namespace {

std::vector<std::string> output_columns(const CallReport& report) {
  // The declared columns win, because outputs holds just what the called function wrote and would
  // give a different header for each function.
  if (!report.output_columns.empty()) return report.output_columns;
  std::vector<std::string> names;
  for (const ReportValue& value : report.outputs) names.push_back(value.name);
  return names;
}

}  // namespace

std::string csv_header(const CallReport& report) {
  std::string line = "entry,function";
  for (const auto& input : report.inputs) line += "," + csv_field(input.first);
  for (const std::string& name : output_columns(report)) {
    // Compares with the inputs of this report, so the prefix depends on the input list being the
    // same for each row under one header.
    const bool also_input = std::any_of(report.inputs.begin(), report.inputs.end(),
                                        [&](const auto& input) { return input.first == name; });
    line += "," + csv_field(also_input ? "stored_" + name : name);
  }
  return line + ",return_code,meaning,result,notes";
}

std::string csv_row(const CallReport& report) {
  std::string line = csv_field(report.entry) + "," + csv_field(report.function);
  for (const auto& input : report.inputs) line += "," + csv_field(input.second);
  for (const std::string& name : output_columns(report)) {
    // Looks the value up by name, since outputs may lack some of the columns. A column without a
    // value gives an empty cell and keeps the later ones in place; so does a null such as an unset
    // date, whose "(not set)" is meant for the text form.
    const auto value = std::find_if(report.outputs.begin(), report.outputs.end(),
                                    [&](const ReportValue& v) { return v.name == name; });
    line += "," + (value == report.outputs.end() || value->json.is_null() ? std::string()
                                                                          : csv_field(value->text));
  }
  std::string notes;
  // All notes share the last column, joined with "; ".
  for (const std::string& note : report.notes) notes += (notes.empty() ? "" : "; ") + note;
  return line + "," + report.return_code + "," +
         csv_field(return_code_meaning(report.return_code)) + "," + std::to_string(report.result) +
         "," + csv_field(notes);
}

namespace {

void print_text(std::ostream& out, const CallReport& report) {
  constexpr std::size_t kLabel = 14;
  out << report.entry;
  if (!report.function.empty()) out << " function " << report.function;
  if (!report.input("order_number").empty()) out << " order " << report.order_number();
  out << "\n";
  out << "  " << padded("return code", kLabel) << report.return_code << "  "
      << return_code_meaning(report.return_code) << "\n";
  for (const ReportValue& value : report.outputs)
    out << "  " << padded(label(value.name), kLabel) << value.text << "\n";
  out << "  " << padded("result", kLabel) << report.result << "\n";
  for (const std::string& note : report.notes) out << "  note: " << note << "\n";
  // Both texts are written as they stand, with no indent or line break added, so they have to
  // bring their own line ends.
  if (!report.explain_text.empty()) out << report.explain_text;
  if (!report.suggestions_text.empty()) out << report.suggestions_text;
}

}  // namespace

void print_report(std::ostream& out, const CallReport& report, OutputFormat format) {
  switch (format) {
    case OutputFormat::text:
      print_text(out, report);
      break;
    case OutputFormat::json:
      out << json_line(report_json(report)) << "\n";
      break;
    case OutputFormat::csv:
      // Writes a header with each report. For several rows under one header, csv_header and
      // csv_row can be called on their own.
      out << csv_header(report) << "\n" << csv_row(report) << "\n";
      break;
  }
}

}  // namespace stockloc::host
