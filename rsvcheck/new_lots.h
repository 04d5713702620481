// The read of the (item, lot) pairs an order reserves at one location that have no stock
// record there: what makes a lot, and maybe an item, new at the location, for the capacity
// checks. Each value is bound with the width of its field.
#pragma once

#include <string_view>

#include "common/statement_builder.h"

namespace stockloc::rsvcheck {

Sql new_lots_query(std::string_view company, std::string_view unit, std::string_view order_number,
                   std::string_view location);

}  // namespace stockloc::rsvcheck
