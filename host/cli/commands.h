// The commands of stockloc, each described once: its usage lines, what it does, its options
// (an entry's fields, its own, and the session's), and how it runs. The help of a command,
// the man page and the bash completion are all made from these descriptions.
//
// A command takes the words of the command line without its own name, and returns the exit
// status (failure.h); a Failure it throws carries its own.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/options.h"

namespace stockloc::host {

struct CommandSpec {
  std::string name = {};                // "check-order"
  std::vector<std::string> usage = {};  // what follows "stockloc NAME": "ORDER [options]"
  std::string summary = {};             // one line
  std::string details = {};             // more text for the help (functions, modes), or empty
  std::vector<OptionSpec> options = {};
  std::vector<std::string> words = {};  // the words it takes first ("init"), for completion
  int (*run)(std::span<const std::string> words) = nullptr;
};

CommandSpec check_order_command();  // RSVCHECK
CommandSpec occupancy_command();    // LOCOCCUP
CommandSpec stock_command();        // STKAVAIL
CommandSpec db_command();           // db init
CommandSpec serve_command();        // the HTTP service and the web console
CommandSpec completion_command();   // the bash completion script
CommandSpec manual_command();       // the man page

// Every command, in the order the help shows them.
const std::vector<CommandSpec>& commands();
const CommandSpec* find_command(std::string_view name);

// The version line: "stockloc 0.1.0".
std::string version_line();

void print_command_help(std::ostream& out, const CommandSpec& command);
void print_usage(std::ostream& out);  // stockloc --help

// Parses `words` against the command's options; nothing when --help (-h) or --version was
// given, after printing what they ask for.
std::optional<Arguments> parse_command(std::span<const std::string> words,
                                       const CommandSpec& command);

}  // namespace stockloc::host
