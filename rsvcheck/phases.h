// The phases of RSVCHECK, in the order the entry runs them: the stock of each item, the
// acceptability of each location, the room in each location. Each runs only while the
// return code is "00000".
#pragma once

#include "rsvcheck/working_record.h"

namespace stockloc::rsvcheck {

void check_item_stock(WorkingRecord& w);
void collect_locations(WorkingRecord& w);
void check_location_capacity(WorkingRecord& w, const LocationEntry& entry);

}  // namespace stockloc::rsvcheck
