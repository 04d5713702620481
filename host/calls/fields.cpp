#include "host/calls/fields.h"

#include <algorithm>
#include <stdexcept>

#include "common/fields.h"
#include "host/calls/failure.h"
#include "host/calls/field_input.h"

namespace stockloc::host {

namespace {

std::string option_argument(const FieldSpec& field) {
  switch (field.kind) {
    case FieldKind::text:
      return "TEXT";
    case FieldKind::digits:
      return "COUNT";
    case FieldKind::decimal:
    case FieldKind::signed_decimal:
      return "NUMBER";
    case FieldKind::flag:
      return "S|N";
    case FieldKind::choice:
      return std::string(field.choices.size() > 4 ? std::string(1, field.choices.front()) + "-" +
                                                        std::string(1, field.choices.back())
                                                  : field.choices);
    case FieldKind::date:
    case FieldKind::code:
      break;
  }
  return "VALUE";
}

std::string functions_text(std::string_view functions) {
  std::string text;
  for (std::size_t i = 0; i < functions.size(); ++i) {
    if (i > 0) text += i + 1 == functions.size() ? " and " : ", ";
    text += functions[i];
  }
  return text;
}

}  // namespace

bool for_function(std::string_view functions, std::string_view function) {
  if (functions == "*") return true;
  if (function.empty()) return !functions.empty();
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

std::vector<OptionSpec> field_options(std::span<const FieldSpec> fields) {
  std::vector<OptionSpec> options;
  for (const FieldSpec& field : fields) {
    if (field.option.empty()) continue;
    std::string help = std::string(field.name) + ", " + field_kind_text(field);
    if (!field.help.empty()) help += ": " + std::string(field.help);
    if (field.required_for == "*")
      help += " (required)";
    else if (!field.required_for.empty())
      help += " (required by " + functions_text(field.required_for) + ")";
    if (!field.fallback.empty()) help += " (default " + std::string(field.fallback) + ")";
    options.push_back({std::string(field.option), option_argument(field), std::move(help)});
  }
  return options;
}

FieldRecord::FieldRecord(std::span<const FieldSpec> fields)
    : fields_(fields), given_(fields.size(), false) {
  for (const FieldSpec& field : fields) {
    const bool text = field.kind == FieldKind::text || field.kind == FieldKind::flag ||
                      field.kind == FieldKind::choice;
    values_.emplace_back(field.width, text ? ' ' : '0');
    entered_.emplace_back(field.fallback);
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].fallback.empty()) {
      set(fields[i].name, fields[i].fallback, fields[i].name);
      given_[i] = false;
    }
}

std::size_t FieldRecord::index(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == name) return i;
  throw std::logic_error("no field " + std::string(name));
}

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
      std::copy(entered.begin(), entered.end(), out + (field.width - entered.size()));
      break;
    case FieldKind::decimal:
    case FieldKind::signed_decimal: {
      const bool is_signed = field.kind == FieldKind::signed_decimal;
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
  entered_[i] = std::string(entered);
  given_[i] = true;
}

void FieldRecord::put(std::string_view name, std::string_view value) {
  const std::size_t i = index(name);
  field_rules::put_text(values_[i].data(), fields_[i].width, value);
  entered_[i] = std::string(value.substr(0, fields_[i].width));
}

void read_fields(FieldRecord& record, const Arguments& arguments) {
  const std::vector<std::string>& words = arguments.positional();
  std::size_t next_word = 0;
  for (const FieldSpec& field : record.fields()) {
    if (!field.option.empty()) {
      if (const auto value = arguments.value(field.option))
        record.set(field.name, *value, "--" + std::string(field.option));
    } else if (!field.argument.empty() && next_word < words.size()) {
      record.set(field.name, words[next_word++], field.argument);
    }
  }
  if (next_word < words.size()) usage_error("unexpected word \"" + words[next_word] + "\"");
}

void require_fields(const FieldRecord& record, const Arguments& arguments, std::string_view command,
                    std::string_view function) {
  std::vector<std::string> missing;
  for (const FieldSpec& field : record.fields()) {
    if (field.option.empty() || !for_function(field.required_for, function)) continue;
    if (!arguments.given(field.option)) missing.push_back("--" + std::string(field.option));
  }
  if (missing.empty()) return;
  std::string message = std::string(command);
  if (!function.empty()) message += " " + std::string(function);
  message += " needs ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) message += i + 1 == missing.size() ? " and " : ", ";
    message += missing[i];
  }
  usage_error(message);
}

void report_fields(const FieldRecord& record, std::string_view function, CallReport& report) {
  const auto fields = record.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& field = fields[i];
    if (field.kind == FieldKind::code) {
      report.return_code = std::string(record.value(i));
      continue;
    }
    if (!field.option.empty() || !field.argument.empty())
      report.inputs.emplace_back(std::string(field.name), record.entered(i));
    if (!for_function(field.output_for, function)) continue;
    const std::string_view value = record.value(i);
    if (field.kind == FieldKind::date) {
      report.outputs.push_back(date_value(std::string(field.name), value));
    } else {
      const Decimal number = field_rules::read_digits(value.data(), field.width, field.decimals,
                                                      field.kind == FieldKind::signed_decimal);
      report.outputs.push_back(number_value(std::string(field.name), number, field.decimals));
    }
  }
}

}  // namespace stockloc::host
