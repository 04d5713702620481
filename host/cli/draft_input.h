// The rows of a draft order read from a file or standard input (check-order --rows FILE|-):
// one row a line, as CSV (item,lot,location,quantity; RFC 4180 quoting; a first line naming
// those four columns is a header and may give them in another order) or as JSON lines (an
// object with the members "item", "lot", "location" and "quantity", each a string, the
// quantity also a number). Blank lines and lines starting with # are skipped; a line may be
// CSV or JSON whatever the others are.
//
// Every value of every row is checked (draft_rows.h) before anything is called: a value that
// does not fit, a line with another number of columns, a JSON line that is not such an object,
// or more rows than `max_rows` is a usage error (exit status 2) naming the line and the column.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "host/orders/draft_rows.h"

namespace stockloc::host {

// Reads every row of `in`; `name` is what the messages call the input ("--rows").
std::vector<DraftRow> read_draft_rows(std::istream& in, std::size_t max_rows,
                                      const std::string& name = "--rows");

}  // namespace stockloc::host
