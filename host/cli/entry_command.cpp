/*
 * Runs a command that makes one call to an entry, driven by the entry's table of fields and
 * functions. with_entry_options builds the command's options and completion words from that table.
 * run_entry_command parses the words, fills and checks a record, makes the call and turns the
 * report into an exit status. The session is opened only after the record and the session options
 * have been read, so bad usage there is found first.
 */
#include "host/cli/entry_command.h"

#include <iostream>

#include "host/calls/failure.h"
#include "host/cli/field_options.h"
#include "host/cli/session_options.h"
#include "host/session/session.h"
#include "stockloc.h"

namespace stockloc::host {

CommandSpec with_entry_options(CommandSpec command, const EntryTable& entry) {
  std::vector<OptionSpec> options = field_options(entry.fields);
  options.insert(options.end(), command.options.begin(), command.options.end());
  options.insert(options.end(), session_options().begin(), session_options().end());
  command.options = std::move(options);
  // One word per function character: "AB" gives A and B.
  for (char function : entry.functions) command.words.emplace_back(1, function);
  return command;
}

ExitStatus exit_status(const CallReport& report) {
  if (report.ok()) return kExitOk;
  // A failed read means the check was not made, so it gets its own status and does not pass for a
  // failed check.
  return report.return_code == STOCKLOC_RC_READ_FAILED ? kExitNotChecked : kExitCodeSet;
}

int run_entry_command(std::span<const std::string> words, const CommandSpec& command,
                      const EntryTable& entry) {
  const std::optional<Arguments> arguments = parse_command(words, command);
  if (!arguments) return kExitOk;
  if (arguments->positional().empty())
    usage_error(command.name + " takes a function code (" + std::string(entry.functions) + ")");
  FieldRecord record(entry.fields);
  read_fields(record, *arguments);
  const std::string function(record_function(entry, record));
  require_fields(record, command.name, function);
  const SessionOptions options = read_session_options(*arguments);

  Session session(options, entry.program);
  const CallReport report = call_entry(session, session.connection(), entry, record);
  if (!session.quiet()) print_report(std::cout, report, session.format());
  return exit_status(report);
}

}  // namespace stockloc::host
