// A command that makes one call of an entry (stock, occupancy): FUNCTION and the options of
// the entry's fields, the function's required options, the call and its report.
#pragma once

#include <span>
#include <string>

#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/cli/commands.h"

namespace stockloc::host {

// `command` with the options of the entry's fields and of the session added.
CommandSpec with_entry_options(CommandSpec command, const EntryTable& entry);

// The exit status of one call (failure.h): 0 for "00000", 4 for "09999" (the call could not
// be made), 1 for another code.
ExitStatus exit_status(const CallReport& report);

int run_entry_command(std::span<const std::string> words, const CommandSpec& command,
                      const EntryTable& entry);

}  // namespace stockloc::host
