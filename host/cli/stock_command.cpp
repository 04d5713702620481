// stockloc stock FUNCTION [options]: one call of STKAVAIL.
//
// Defaults: blank codes and filters, no location class (blank: every kind of location),
// access_flag "N" (no access restriction), blank employee registration.
#include "host/cli/entry_command.h"

namespace stockloc::host {

namespace {

int run_stock(std::span<const std::string> words) {
  return run_entry_command(words, *find_command("stock"), kStkavailEntry);
}

}  // namespace

CommandSpec stock_command() {
  return with_entry_options(
      {.name = "stock",
       .usage = {"FUNCTION [options]"},
       .summary = "answers one question about an item's stock (STKAVAIL)",
       .details = "FUNCTION (function_code):\n"
                  "  1 another item at the location      2 entry date and quantity of a lot\n"
                  "  3 total stock of the item           4 total stock of a sales family\n"
                  "  5 total stock of a commodity code   6 the item has stock at the location\n"
                  "Location classes: 0 not blocked, 1 generic S, 2 not kind E, 3 not kind P,\n"
                  "  4 kind E, 5 not kind E (blocked too; the location itself excluded),\n"
                  "  6 every location, 7 not blocked for MRP.\n",
       .run = &run_stock},
      kStkavailEntry);
}

}  // namespace stockloc::host
