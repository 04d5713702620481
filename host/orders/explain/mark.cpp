/*
 * Reduces the last recorded call and the answer code to the name of one check, through two
 * lookups: one keyed by the consulted program and its function code, the other by the answer code
 * alone. Either gives an empty name for what it does not list, and an empty name marks nothing.
 */
#include "host/orders/explain/mark.h"

#include <string_view>

#include "stockloc.h"

namespace stockloc::host::explain {

namespace {

// The check of a consulted program's own answer.
std::string answered_check(const ProgramCall& call) {
  const std::string_view function = call.in("function_code");
  if (call.program == "STKAVAIL") return "stock";
  if (call.program == "LOCOCCUP") {
    if (function == "F") return "holds_stock";
    if (function == "I") return "items";
    if (function == "E") return "lots";
    return {};
  }
  if (call.program == "AUXPROGA") return "auxproga";
  if (call.program == "AUXPROGB") return "auxprogb";
  if (call.program == "AUXPROGC") return "auxprogc";
  return {};
}

// The check a code of RSVCHECK's own names.
std::string own_check(std::string_view code) {
  struct Named {
    std::string_view code, check;
  };
  static constexpr Named kChecks[] = {
      {STOCKLOC_RC_NOT_ENOUGH_STOCK, "stock"},
      {STOCKLOC_RC_LOCATION_DISABLED, "status"},
      {STOCKLOC_RC_LOCATION_KIND_P, "kind"},
      {STOCKLOC_RC_LOCATION_KIND_E, "kind"},
      {STOCKLOC_RC_LOCATION_REJECTED, "auxproga"},
      {STOCKLOC_RC_SINGLE_USE, "single_use"},
      {STOCKLOC_RC_WEIGHT, "weight"},
      {STOCKLOC_RC_VOLUME, "volume"},
      {STOCKLOC_RC_AREA, "area"},
  };
  for (const Named& n : kChecks)
    if (n.code == code) return std::string(n.check);
  return {};
}

}  // namespace

Mark mark(const Facts& facts) {
  if (facts.code == STOCKLOC_RC_OK || facts.code == STOCKLOC_RC_READ_FAILED) return {};
  if (facts.recording.calls.empty()) return {};
  const ProgramCall& last = facts.recording.calls.back();
  // call_subjects runs parallel to the recorded calls, so its last entry belongs to `last`; the
  // test for no calls above keeps both back() calls valid.
  const Subject subject = facts.call_subjects.back();
  const std::string check =
      last.code_after() == facts.code ? answered_check(last) : own_check(facts.code);
  // The name is also empty when LOCOCCUP left the answer code under a function other than "F", "I"
  // or "E": own_check is not tried after answered_check.
  if (check.empty() || subject.kind == Subject::Kind::none) return {};
  return {subject, check};
}

}  // namespace stockloc::host::explain
