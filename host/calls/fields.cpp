/*
 * Holds the parameters of one entry call in three parallel vectors indexed like the field table:
 * the fixed-width buffers, the text as entered, and whether the caller gave the value. The
 * constructor fills in defaults, then set and put overwrite single fields. Before a call,
 * missing_fields names what is still needed; after it, report_fields decodes the buffers, in which
 * the entry's answer then stands. The table itself is only referenced, so it has to outlive the
 * record.
 */
#include "host/calls/fields.h"

#include <algorithm>
#include <stdexcept>

#include "common/fields.h"
#include "host/calls/failure.h"
#include "host/calls/field_input.h"

namespace stockloc::host {

bool for_function(std::string_view functions, std::string_view function) {
  if (functions == "*") return true;
  // Without a function code, any list that is not empty matches.
  if (function.empty()) return !functions.empty();
  // Only the first character of the function code is looked up. An empty list matches nothing.
  return functions.find(function.front()) != std::string_view::npos;
}

std::string field_kind_text(const FieldSpec& field) {
  const std::string width = std::to_string(field.width);
  switch (field.kind) {
    case FieldKind::text:
      return "text " + width;
    case FieldKind::digits:
      return "digits " + width;
    case FieldKind::decimal:
      return "digits " + width + "." + std::to_string(field.decimals);
    case FieldKind::signed_decimal:
      return "signed digits " + width + "." + std::to_string(field.decimals);
    case FieldKind::flag:
      return "flag S|N";
    case FieldKind::choice:
      return "one of " + std::string(field.choices);
    case FieldKind::date:
      return "date DDMMYYYY";
    case FieldKind::code:
      return "return code";
  }
  return {};
}

FieldRecord::FieldRecord(std::span<const FieldSpec> fields)
    : fields_(fields), given_(fields.size(), false) {
  for (const FieldSpec& field : fields) {
    const bool text = field.kind == FieldKind::text || field.kind == FieldKind::flag ||
                      field.kind == FieldKind::choice;
    // Kinds that are not text start as zeros, so a date the entry leaves alone is later reported
    // as not set.
    values_.emplace_back(field.width, text ? ' ' : '0');
    entered_.emplace_back(field.fallback);
  }
  // Runs after the first loop because set needs the buffers in place. A fallback passes the same
  // check as a user's value, so one that does not fit its field throws here.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].fallback.empty()) {
      set(fields[i].name, fields[i].fallback, fields[i].name);
      // set has just marked the field as given. A default must not count as given, or
      // missing_fields would no longer ask for a required field that has one.
      given_[i] = false;
    }
}

std::size_t FieldRecord::index(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == name) return i;
  // An unknown name is a mistake in the program and not in the user's input, hence logic_error and
  // not a usage error.
  throw std::logic_error("no field " + std::string(name));
}

// In each case the check runs before the write, so a refused value leaves the buffer, the entered
// text and the given mark as they were.
void FieldRecord::set(std::string_view name, std::string_view entered, std::string_view shown) {
  const std::size_t i = index(name);
  const FieldSpec& field = fields_[i];
  const FieldName what{shown, field.name};
  char* out = values_[i].data();
  switch (field.kind) {
    case FieldKind::text:
      field_input::check_text(what, entered, field.width);
      field_rules::put_text(out, field.width, entered);
      break;
    case FieldKind::digits:
      field_input::check_whole(what, entered, field.width);
      // Right-aligned with leading zeros: the characters as given.
      std::fill_n(out, field.width - entered.size(), '0');
      // check_whole has limited the size to the width; otherwise the subtraction would wrap
      // around. "42" in a width of 5 becomes 00042.
      std::copy(entered.begin(), entered.end(), out + (field.width - entered.size()));
      break;
    case FieldKind::decimal:
    case FieldKind::signed_decimal: {
      const bool is_signed = field.kind == FieldKind::signed_decimal;
      // parse_decimal is evaluated as an argument, so it has thrown on a bad value before
      // write_digits touches the buffer.
      field_rules::write_digits(
          out, field.width, field.decimals, is_signed,
          field_input::parse_decimal(what, entered, field.width, field.decimals, is_signed));
      break;
    }
    case FieldKind::flag:
      field_input::check_choice(what, entered, "SN", "a flag: \"S\" (yes) or \"N\" (no)");
      field_rules::put_text(out, field.width, entered);
      break;
    case FieldKind::choice:
      field_input::check_choice(what, entered, field.choices, field.what);
      field_rules::put_text(out, field.width, entered);
      break;
    case FieldKind::date:
    case FieldKind::code:
      throw std::logic_error(std::string(field.name) + " is written by the entry only");
  }
  // Keeps the user's own spelling for the report: "42" stays "42" although the buffer holds 00042.
  entered_[i] = std::string(entered);
  given_[i] = true;
}

// Leaves the given mark alone, so missing_fields still treats the field as not given. The value is
// written as text whatever the field's kind.
void FieldRecord::put(std::string_view name, std::string_view value) {
  const std::size_t i = index(name);
  field_rules::put_text(values_[i].data(), fields_[i].width, value);
  entered_[i] = std::string(value.substr(0, fields_[i].width));
}

std::vector<const FieldSpec*> missing_fields(const FieldRecord& record, std::string_view function) {
  std::vector<const FieldSpec*> missing;
  for (const FieldSpec& field : record.fields()) {
    // A field filled by a positional word is needed for every function; the others depend on
    // required_for.
    const bool needed = !field.argument.empty() ||
                        (!field.required_for.empty() && for_function(field.required_for, function));
    // The pointers lead into the field table and not into the record, so they stay valid as long
    // as the table does.
    if (needed && !record.given(field.name)) missing.push_back(&field);
  }
  return missing;
}

// Appends to the report's lists without clearing them, so it expects a report whose lists are
// still empty.
void report_fields(const FieldRecord& record, std::string_view function, CallReport& report) {
  const auto fields = record.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& field = fields[i];
    // The return code has a place of its own in the report and is listed neither as input nor as
    // output.
    if (field.kind == FieldKind::code) {
      report.return_code = std::string(record.value(i));
      continue;
    }
    if (!field.option.empty() || !field.argument.empty())
      report.inputs.emplace_back(std::string(field.name), record.entered(i));
    // Comes before the function filter, so the column list is the same whichever function was
    // called. A field can be both an input and an output.
    if (!field.output_for.empty()) report.output_columns.emplace_back(field.name);
    if (!for_function(field.output_for, function)) continue;
    const std::string_view value = record.value(i);
    if (field.kind == FieldKind::date) {
      report.outputs.push_back(date_value(std::string(field.name), value));
    } else {
      // Every output that is not a date is read as digits, so output_for belongs on fields that
      // hold digits. The width is passed along because a string_view marks no end of its own.
      const Decimal number = field_rules::read_digits(value.data(), field.width, field.decimals,
                                                      field.kind == FieldKind::signed_decimal);
      report.outputs.push_back(number_value(std::string(field.name), number, field.decimals));
    }
  }
}

}  // namespace stockloc::host
