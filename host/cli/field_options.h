// An entry's fields on the command line: each field with an option becomes that option (its
// help from the field's kind, default and the functions that need it), and the parsed command
// line fills the record, words in table order.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "host/calls/fields.h"
#include "host/cli/options.h"

namespace stockloc::host {

// The options of the fields that have one, as help, man page and completion show them.
std::vector<OptionSpec> field_options(std::span<const FieldSpec> fields);

// Sets every field whose option was given. A field filled by a word takes the next
// positional word of `arguments`, in table order; more words than fields is a usage error.
void read_fields(FieldRecord& record, const Arguments& arguments);

// The fields `function` needs that were not given (missing_fields): a usage error
// "COMMAND F needs --a and --b".
void require_fields(const FieldRecord& record, std::string_view command, std::string_view function);

}  // namespace stockloc::host
