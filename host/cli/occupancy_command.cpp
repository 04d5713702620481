// stockloc occupancy FUNCTION --location LOCATION [options]: one call of LOCOCCUP.
//
// Defaults: blank item and lot, quantity 0, unique_flag "N", mixed_items_flag and
// mixed_lots_flag "S", items and lots 0 (no maximum), weight, volume and area 0 (no maximum):
// a location without rules until the options give it some.
#include "host/cli/entry_command.h"

namespace stockloc::host {

namespace {

int run_occupancy(std::span<const std::string> words) {
  return run_entry_command(words, *find_command("occupancy"), kLococcupEntry);
}

}  // namespace

CommandSpec occupancy_command() {
  return with_entry_options(
      {.name = "occupancy",
       .usage = {"FUNCTION --location LOCATION [options]"},
       .summary = "measures a location or checks a placement against its rules (LOCOCCUP)",
       .details = "FUNCTION (function_code):\n"
                  "  1 total weight, volume and area      3 distinct items      5 lots of the "
                  "item\n"
                  "  6 most lots of one item   2, 4 nothing\n"
                  "  A items and lots checks   B capacity for quantity   C items checks\n"
                  "  D lots checks   E lots to add   F location empty   G no other item\n"
                  "  H no other lot   I items to add\n",
       .run = &run_occupancy},
      kLococcupEntry);
}

}  // namespace stockloc::host
