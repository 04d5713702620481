// The explanation of a gathered and marked call (gather.h, mark.h), for a person (lines
// after the report) and for a script (the "explain" object of the JSON report). `failed`
// is the check marked on an item or a location, or null, on both.
#pragma once

#include <string>

#include "host/calls/report.h"
#include "host/orders/explain/gather.h"
#include "host/orders/explain/mark.h"

namespace stockloc::host::explain {

std::string render_text(const Facts& facts, const Mark& mark);
Json render_json(const Facts& facts, const Mark& mark);

}  // namespace stockloc::host::explain
