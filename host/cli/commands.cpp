/*
 * Holds the table of commands and the text and parsing built on it. Lookup by name, the general
 * help and a command's own help read the same entries, so a command added to the table appears in
 * them without further code. Command code hands its words to parse_command, which either prints
 * what --help or --version asks for and returns nothing, or passes on the parsed arguments.
 */
#include "host/cli/commands.h"

#include <iostream>

#include "host/calls/failure.h"
#include "host/session/embedded_database.h"
#include "stockloc.h"

namespace stockloc::host {

const std::vector<CommandSpec>& commands() {
  // Built on the first call and kept until the program ends, so the pointers find_command returns
  // stay valid. The functions listed must not call commands() themselves: that would re-enter this
  // initialization.
  static const std::vector<CommandSpec> all = {
      check_order_command(), occupancy_command(),  stock_command(),  db_command(),
      serve_command(),       completion_command(), manual_command(),
  };
  return all;
}

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command : commands())
    if (command.name == name) return &command;
  return nullptr;
}

std::string version_line() { return std::string("stockloc ") + STOCKLOC_VERSION_STRING; }

void print_command_help(std::ostream& out, const CommandSpec& command) {
  for (std::size_t i = 0; i < command.usage.size(); ++i)
    out << (i == 0 ? "usage: " : "       ") << "stockloc " << command.name << " "
        << command.usage[i] << "\n";
  out << command.summary << "\n";
  if (!command.details.empty()) out << command.details;
  out << "\n" << describe_options(command.options);
}

void print_usage(std::ostream& out) {
  out << "usage: stockloc COMMAND [options]\n";
  for (const CommandSpec& command : commands()) {
    std::string head = "  " + command.name;
    // Pads to 16 characters but does not cut a longer name: "  check-order" is 13 characters and
    // gets 3 spaces.
    if (head.size() < 16) head.resize(16, ' ');
    out << head << command.summary << "\n";
  }
  out << "stockloc COMMAND --help shows the options of a command; stockloc --version the "
         "version.\n"
         "Exit status: 0 every answer 00000, 1 a check failed (another code), 2 bad usage,\n"
         "3 the database, the suite or an output file cannot be reached, 4 a check could not\n"
         "be made (09999) or a line of a list is not an order number (the highest applies).\n";
  try {
    out << "Embedded sample database (without --connect or --dsn): "
        << embedded_database_path().string() << "\n";
  } catch (const Failure&) {
  }
}

std::optional<Arguments> parse_command(std::span<const std::string> words,
                                       const CommandSpec& command) {
  // --help and --version answer whatever else the line holds.
  for (const std::string& word : words) {
    // After -- the words are plain, so a --help there is left to parse_arguments.
    if (word == "--") break;
    if (word == "--help" || word == "-h") {
      print_command_help(std::cout, command);
      return std::nullopt;
    }
    if (word == "--version") {
      std::cout << version_line() << "\n";
      return std::nullopt;
    }
  }
  return parse_arguments(words, command.options);
}

}  // namespace stockloc::host
