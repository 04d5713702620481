// stockloc: the command-line host of the three entries.
//
//   stockloc check-order ORDER | --orders FILE|- | --sample    RSVCHECK
//   stockloc occupancy FUNCTION --location LOCATION ...         LOCOCCUP
//   stockloc stock FUNCTION ...                                 STKAVAIL
//   stockloc db init [--sample]                                 schema and sample data
//
// Every command checks its options against the fields before it calls anything; exit statuses
// are those of failure.h.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/embedded_database.h"
#include "host/failure.h"
#include "host/session.h"

namespace {

using namespace stockloc::host;

void print_usage(std::ostream& out) {
  out << "usage: stockloc COMMAND [options]\n"
         "  check-order ORDER         validate the reservations of an order (RSVCHECK)\n"
         "  check-order --orders FILE|-   ... of every order number of a list\n"
         "  check-order --sample      ... of every order of the sample data set\n"
         "  occupancy FUNCTION --location LOCATION   measure or check a location (LOCOCCUP)\n"
         "  stock FUNCTION            a question about an item's stock (STKAVAIL)\n"
         "  db init [--sample]        create the schema (and the sample data)\n"
         "stockloc COMMAND --help shows the options of a command.\n"
         "Exit status: 0 return code 00000, 1 another code, 2 bad usage, 3 the database or\n"
         "the suite cannot be reached.\n";
  try {
    out << "Embedded sample database (without --connect or --dsn): "
        << embedded_database_path().string() << "\n";
  } catch (const Failure&) {
  }
}

// The first word that is neither an option nor an option's value: the command.
std::size_t command_position(const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return i + 1 < words.size() ? i + 1 : words.size();
    if (word.rfind("--", 0) != 0) return i;
    if (word.find('=') != std::string::npos) continue;
    for (const OptionSpec& option : kCommonOptions)
      if (word.substr(2) == option.name && !option.argument.empty()) ++i;
  }
  return words.size();
}

int run(std::vector<std::string> words) {
  const std::size_t at = command_position(words);
  if (at == words.size()) {
    for (const std::string& word : words)
      if (word == "--help") {
        print_usage(std::cout);
        return kExitOk;
      }
    print_usage(std::cerr);
    return kExitUsage;
  }
  const std::string command = words[at];
  words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
  if (command == "check-order") return run_check_order(words);
  if (command == "occupancy") return run_occupancy(words);
  if (command == "stock") return run_stock(words);
  if (command == "db") return run_db(words);
  if (command == "help") {
    print_usage(std::cout);
    return kExitOk;
  }
  usage_error("unknown command \"" + command + "\" (check-order, occupancy, stock, db)");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& failure) {
    std::cerr << "stockloc: " << failure.what() << "\n";
    if (failure.status() == kExitUsage) std::cerr << "(stockloc --help shows the usage)\n";
    return failure.status();
  } catch (const std::exception& e) {
    std::cerr << "stockloc: " << e.what() << "\n";
    return kExitUnreachable;
  }
}
