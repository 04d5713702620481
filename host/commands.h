// The commands of stockloc. Each takes the words of the command line without the command's
// own name, and returns the exit status (failure.h); a Failure it throws carries its own.
#pragma once

#include <span>
#include <string>

namespace stockloc::host {

int run_check_order(std::span<const std::string> words);  // RSVCHECK
int run_occupancy(std::span<const std::string> words);    // LOCOCCUP
int run_stock(std::span<const std::string> words);        // STKAVAIL
int run_db(std::span<const std::string> words);           // db init

}  // namespace stockloc::host
