// What one call of an entry did, for a person (aligned lines), a script (one JSON object on one
// line) or a spreadsheet (CSV): the inputs as they were entered, the output fields decoded
// into numbers and dates, the return code with its meaning, the entry's integer result, and
// notes (an order without reservations) or the explanation of an order check.
//
// JSON is written by nlohmann::json and is always valid UTF-8: the values a user enters are
// refused at input when they are not UTF-8 (field_input.h), and any byte that still is not
// (a database's own text) is replaced by U+FFFD.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/decimal.h"

namespace stockloc::host {

using Json = nlohmann::ordered_json;

enum class OutputFormat { text, json, csv };

// One decoded output field.
struct ReportValue {
  std::string name;  // the field's name: "quantity", "entry_date"
  std::string text;  // for a person: "1540.000", "2024-03-01", "(not set)"
  Json json;         // 1540.000 (a number), "2024-03-01", null
};

struct CallReport {
  std::string entry;                                        // "RSVCHECK", "STKAVAIL", "LOCOCCUP"
  std::string function;                                     // the function code; empty for RSVCHECK
  std::vector<std::pair<std::string, std::string>> inputs;  // field, value as entered
  std::string return_code;
  int result = 0;
  std::vector<ReportValue> outputs;
  // Every output field of the entry, whichever function wrote: the CSV columns, so that every
  // call of a command has one header. Empty: the outputs' own names.
  std::vector<std::string> output_columns;
  std::vector<std::string> notes;  // what else the operator should know
  Json explain;                    // the explanation (host/explain.h), or null
  std::string explain_text;        // the same for a person
  Json suggestions;                // where a row would fit (host/orders/suggest.h), or null
  std::string suggestions_text;    // the same for a person

  bool ok() const;
  std::string input(std::string_view field) const;  // empty when there is none
  // An RSVCHECK report's order number at its field's width ("1" was checked as 0000000001).
  std::string order_number() const;
};

// Decoding of the output fields: a number with exactly `decimals` decimals; a digits 8.0
// date DDMMYYYY (all zeros, never written: null).
ReportValue number_value(std::string name, Decimal value, int decimals);
ReportValue date_value(std::string name, std::string_view ddmmyyyy);

// The number with exactly `decimals` decimals: "1540.000".
std::string decimal_text(Decimal value, int decimals);
// A number's text as a JSON number: an integer, or the double that prints as the same decimal.
Json json_number(const std::string& text);

// The report as one JSON object.
Json report_json(const CallReport& report);
// One line of JSON (valid UTF-8 whatever the bytes of its strings).
std::string json_line(const Json& value);

// CSV (RFC 4180): the header of a report's columns, and its row. Every column has a name of
// its own: an output that is also an input (LOCOCCUP's in/out fields: the maximum given, the
// figure stored) is "stored_" and its name.
std::string csv_header(const CallReport& report);
std::string csv_row(const CallReport& report);
std::string csv_field(std::string_view text);

// The report as aligned lines, one JSON object, or a CSV header and row.
void print_report(std::ostream& out, const CallReport& report, OutputFormat format);

}  // namespace stockloc::host
