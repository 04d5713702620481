// stockloc: the command-line host of the three entries (commands.h lists the commands).
//
// Every command checks its options against the fields before it calls anything; exit statuses
// are those of failure.h. A usage error names the help of the command it came from.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/calls/failure.h"
#include "host/cli/commands.h"
#include "host/cli/session_options.h"
#include "host/session/node_refusal.h"
#include "host/session/session.h"
#include "host/session/trace.h"

namespace {

using namespace stockloc::host;

// The first word that is neither an option nor an option's value: the command. Options of
// the session (--connect, --trace, ...) may come before it, as they do after it.
std::size_t command_position(const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.rfind("-", 0) != 0 || word == "-") return i;
    if (word.find('=') != std::string::npos) continue;
    for (const OptionSpec& option : session_options())
      if (word.substr(2) == option.name && !option.argument.empty()) ++i;
  }
  return words.size();
}

int run(std::vector<std::string> words, std::string& help_hint) {
  const std::size_t at = command_position(words);
  if (at > 0 && at < words.size()) {
    // The command first, then every option in the order given.
    std::rotate(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at),
                words.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  }
  if (words.empty()) {
    print_usage(std::cerr);
    return kExitUsage;
  }
  const std::string& first = words.front();
  if (first == "--help" || first == "-h" || first == "help") {
    print_usage(std::cout);
    return kExitOk;
  }
  if (first == "--version") {
    std::cout << version_line() << "\n";
    return kExitOk;
  }
  const CommandSpec* command = find_command(first);
  if (!command) {
    std::string names;
    for (const CommandSpec& c : commands()) names += (names.empty() ? "" : ", ") + c.name;
    usage_error("unknown command \"" + first + "\" (the commands: " + names +
                "; the command comes first, then its options)");
  }
  help_hint = "stockloc " + command->name + " --help";
  return command->run(std::span<const std::string>(words).subspan(1));
}

}  // namespace

int main(int argc, char** argv) {
  std::string help_hint = "stockloc --help";
  watch_node_refusals();  // before any trace or connection
  try {
    const int status = run(std::vector<std::string>(argv + 1, argv + argc), help_hint);
    // The answers stand, but the trace asked for is incomplete.
    return trace_write_failed() ? std::max(status, static_cast<int>(kExitUnreachable)) : status;
  } catch (const Failure& failure) {
    std::cerr << "stockloc: " << failure.what() << "\n";
    if (failure.status() == kExitUsage) std::cerr << "(" << help_hint << " shows the usage)\n";
    return failure.status();
  } catch (const std::exception& e) {
    std::cerr << "stockloc: " << e.what() << "\n";
    return kExitUnreachable;
  }
}
