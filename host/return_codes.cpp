/*
 * Turns a return code into a sentence for a person by searching a fixed table, with a general text
 * for codes that the table does not hold.
 */
#include "host/return_codes.h"

#include "stockloc.h"

namespace stockloc::host {

namespace {

struct CodeMeaning {
  std::string_view code;
  std::string_view meaning;
};

// The entries are views of constant text that lasts as long as the program, so a caller may keep
// the meaning it gets. The search runs from the top and stops at the first match, so a second
// entry for the same code would have no effect.
constexpr CodeMeaning kMeanings[] = {
    {STOCKLOC_RC_OK, "no check failed"},
    {STOCKLOC_RC_LOCATION_HOLDS_STOCK,
     "the location holds stock (of any item, or of another item)"},
    {STOCKLOC_RC_NO_STOCK,
     "no stock record with a quantity above zero for the item (and lot) at the location"},
    {STOCKLOC_RC_NOT_ENOUGH_STOCK, "an item's reserved quantity exceeds its available quantity"},
    {STOCKLOC_RC_NO_TOTAL, "the fetch of a stock total delivered no row"},
    {STOCKLOC_RC_LOCATION_DISABLED, "a reserved location has status \"D\""},
    {STOCKLOC_RC_LOCATION_KIND_P, "a reserved location is of kind \"P\""},
    {STOCKLOC_RC_LOCATION_KIND_E, "a reserved location is of kind \"E\""},
    {STOCKLOC_RC_LOCATION_REJECTED, "AUXPROGA rejected a reserved location"},
    {STOCKLOC_RC_WEIGHT, "weight above the location's maximum"},
    {STOCKLOC_RC_VOLUME, "volume above the location's maximum"},
    {STOCKLOC_RC_AREA, "area above the location's maximum"},
    {STOCKLOC_RC_OTHER_ITEM, "another item at a location that takes one item only"},
    {STOCKLOC_RC_TOO_MANY_ITEMS, "too many distinct items at the location"},
    {STOCKLOC_RC_OTHER_LOT, "another lot at a location that takes one lot only"},
    {STOCKLOC_RC_TOO_MANY_LOTS, "too many lots at the location"},
    {STOCKLOC_RC_SINGLE_USE, "more than one new lot or item at a single-use location"},
    {STOCKLOC_RC_READ_FAILED,
     "a database read failed (or a library of the suite could not be loaded): the check could not "
     "be made"},
};

}  // namespace

std::string_view return_code_meaning(std::string_view code) {
  for (const CodeMeaning& entry : kMeanings)
    if (entry.code == code) return entry.meaning;
  // This is the answer for every code without an entry, so the result is never empty. A new code
  // needs its own entry in the table, or it is reported as one set by those programs.
  return "a code set by a program of the suite (AUXPROGA, AUXPROGB or AUXPROGC)";
}

}  // namespace stockloc::host
