/*
 * Turns an entry's field table into options for the command line, and the parsed command line back
 * into a record. Both directions walk the same table, and a field without an option can only be
 * filled by a positional word. read_fields fills the record first; require_fields then asks
 * missing_fields what that record still lacks for the function. Errors leave through usage_error.
 */
#include "host/cli/field_options.h"

#include <string>

#include "host/calls/failure.h"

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
      // Five or more choices shrink to the first and last: "ABCDE" shows as "A-E", while "ABCD" is
      // printed whole. The short form reads correctly only if the table lists the choices in
      // order.
      return std::string(field.choices.size() > 4 ? std::string(1, field.choices.front()) + "-" +
                                                        std::string(1, field.choices.back())
                                                  : field.choices);
    case FieldKind::date:
    case FieldKind::code:
      break;
  }
  return "VALUE";
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::vector<OptionSpec> field_options(std::span<const FieldSpec> fields) {
  std::vector<OptionSpec> options;
  for (const FieldSpec& field : fields) {
    if (field.option.empty()) continue;
    std::string help = std::string(field.name) + ", " + field_kind_text(field);
    if (!field.help.empty()) help += ": " + std::string(field.help);
    if (field.required_for == "*") {
      help += " (required)";
    } else if (!field.required_for.empty()) {
      std::vector<std::string> functions;
      // Each character is a function of its own, so "AB" becomes "required by A and B". "*" has to
      // be tested before this, or it would be listed as a function.
      for (char function : field.required_for) functions.emplace_back(1, function);
      help += " (required by " + listed(functions) + ")";
    }
    if (!field.fallback.empty()) help += " (default " + std::string(field.fallback) + ")";
    options.push_back({std::string(field.option), option_argument(field), std::move(help)});
  }
  return options;
}

void read_fields(FieldRecord& record, const Arguments& arguments) {
  const std::vector<std::string>& words = arguments.positional();
  std::size_t next_word = 0;
  for (const FieldSpec& field : record.fields()) {
    if (!field.option.empty()) {
      if (const auto value = arguments.value(field.option))
        record.set(field.name, *value, "--" + std::string(field.option));
    } else if (!field.argument.empty() && next_word < words.size()) {
      // Words are handed out in table order, so reordering such fields changes the command line.
      // Once the words run out, later fields stay unset for require_fields to report.
      record.set(field.name, words[next_word++], field.argument);
    }
  }
  // next_word counts the words taken: with three words and two fields to fill, it is 2 and
  // words[2] is reported.
  if (next_word < words.size()) usage_error("unexpected word \"" + words[next_word] + "\"");
}

void require_fields(const FieldRecord& record, std::string_view command,
                    std::string_view function) {
  std::vector<std::string> missing;
  for (const FieldSpec* field : missing_fields(record, function))
    missing.push_back(field->option.empty() ? std::string(field->argument)
                                            : "--" + std::string(field->option));
  if (missing.empty()) return;
  std::string message = std::string(command);
  if (!function.empty()) message += " " + std::string(function);
  usage_error(message + " needs " + listed(missing));
}

}  // namespace stockloc::host
