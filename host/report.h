// What one call of an entry did, for a person (aligned lines) or a script (one JSON object):
// the return code with its meaning, the output fields decoded into numbers and dates, the
// entry's integer result, and (JSON only) the fields as they were passed.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/decimal.h"

namespace stockloc::host {

// One decoded output field.
struct ReportValue {
  std::string name;  // the field's name: "quantity", "entry_date"
  std::string text;  // for a person: "1540.000", "2024-03-01", "(not set)"
  std::string json;  // a JSON literal: 1540.000, "2024-03-01", null
};

struct CallReport {
  std::string entry;                                        // "RSVCHECK", "STKAVAIL", "LOCOCCUP"
  std::string function;                                     // the function code; empty for RSVCHECK
  std::vector<std::pair<std::string, std::string>> inputs;  // field, value as passed
  std::string return_code;
  int result = 0;
  std::vector<ReportValue> outputs;

  bool ok() const;
};

// Decoding of the output fields.
ReportValue measure_value(std::string name, Decimal value, int decimals);
ReportValue count_value(std::string name, Decimal value);
// A digits 8.0 date DDMMYYYY; all zeros (never written) is null.
ReportValue date_value(std::string name, std::string_view ddmmyyyy);

// The number with exactly `decimals` decimals: "1540.000".
std::string decimal_text(Decimal value, int decimals);

// The report as aligned lines, or with `json` as one JSON object on one line.
void print_report(std::ostream& out, const CallReport& report, bool json);

}  // namespace stockloc::host
