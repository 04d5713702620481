// The parameter list of an entry as one table: each field's name, kind and width, the option
// or word that fills it, its default, the functions that need it and the functions that write
// it. The table drives everything a command does with the field: its option and help line,
// the check of the value (field_input.h), the fixed-width record passed to the entry, which
// options a function requires, and the report of the call (inputs as entered, outputs
// decoded).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/calls/report.h"

namespace stockloc::host {

enum class FieldKind {
  text,            // text N: at most N bytes (valid UTF-8, no control characters)
  digits,          // digits N: a whole number of 1 to N digits
  decimal,         // digits N.M: a number without sign
  signed_decimal,  // signed digits N.M
  flag,            // "S" or "N"
  choice,          // one character of `choices`
  date,            // digits 8 DDMMYYYY, written by the entry
  code,            // the five-digit return code, written by the entry
};

struct FieldSpec {
  std::string_view name;  // the entry's parameter: "item_code"
  // The kind, width and decimals of the entry's parameter list (common/entry_params.h): an
  // entry table gives only a kind that refines the list's (entries.cpp).
  FieldKind kind = FieldKind::text;
  std::size_t width = 0;
  int decimals = 0;
  std::string_view option = {};    // the option that fills it ("item-code"), or empty
  std::string_view argument = {};  // the positional word that fills it ("ORDER"), or empty
  std::string_view fallback = {};  // the value when not given, as a user would enter it
  std::string_view help = {};
  std::string_view required_for = {};  // functions that need it ("*": every function)
  std::string_view output_for = {};    // functions that write it ("*": every function)
  std::string_view choices = {};       // a choice's characters
  std::string_view what = {};          // a choice's description: "a location class (0 to 7)"
};

// Whether `functions` ("*" for every one) holds `function` ("" for an entry without
// functions, which every non-empty list holds).
bool for_function(std::string_view functions, std::string_view function);

// How a field's values are described: "text 16", "digits 11.3", "a flag S|N".
std::string field_kind_text(const FieldSpec& field);

// The values of an entry's parameters, each at its field's width, and what was entered.
class FieldRecord {
 public:
  // Every field at its fallback (text blank, digits zero).
  explicit FieldRecord(std::span<const FieldSpec> fields);

  std::span<const FieldSpec> fields() const { return fields_; }
  std::size_t index(std::string_view name) const;  // a field of the table, or logic_error

  // Checks `entered` against the field and writes it; a usage error (exit status 2) naming
  // `shown` (the option or word as the user writes it) when it does not fit.
  void set(std::string_view name, std::string_view entered, std::string_view shown);
  // Writes a value the program itself chose (db_kind from the engine), unchecked but cut to
  // the field.
  void put(std::string_view name, std::string_view value);

  char* data(std::size_t i) { return values_[i].data(); }
  std::string_view value(std::string_view name) const { return values_[index(name)]; }
  std::string_view value(std::size_t i) const { return values_[i]; }
  const std::string& entered(std::size_t i) const { return entered_[i]; }
  bool given(std::string_view name) const { return given_[index(name)]; }

 private:
  std::span<const FieldSpec> fields_;
  std::vector<std::string> values_;
  std::vector<std::string> entered_;
  std::vector<bool> given_;
};

// The fields a call of `function` needs that `record` was not given, in table order: the
// entry's word (order number, function code) and the fields the function requires.
std::vector<const FieldSpec*> missing_fields(const FieldRecord& record, std::string_view function);

// The inputs of a call (every field filled by an option or a word) as entered, the outputs
// `function` writes, decoded, and the names of every output of the entry (the CSV columns).
void report_fields(const FieldRecord& record, std::string_view function, CallReport& report);

}  // namespace stockloc::host
