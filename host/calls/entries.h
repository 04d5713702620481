// The three entries as tables of their parameters (the two handles apart), in the entry's
// own order, and the one way the host calls them: with a FieldRecord of that table.
//
//   RSVCHECK  ORDER and the request fields of an order check
//   STKAVAIL  FUNCTION 1-6 and what each function reads and writes
//   LOCOCCUP  FUNCTION 1-6, A-I and what each function reads and writes
//
// Every table ends with the context fields return_code, company (default 01), unit (default
// NORTE) and db_kind (default: the connection's engine in capitals; see session.h).
#pragma once

#include <sql.h>

#include <span>
#include <string_view>

#include "host/calls/fields.h"
#include "host/calls/report.h"
#include "host/calls/suite.h"

namespace stockloc::host {

struct EntryTable {
  SuiteProgram program;
  std::span<const FieldSpec> fields;
  std::string_view functions;  // the function codes; empty for RSVCHECK
};

extern const EntryTable kRsvcheckEntry;
extern const EntryTable kStkavailEntry;
extern const EntryTable kLococcupEntry;

// The function code a record holds ("" for RSVCHECK).
std::string_view record_function(const EntryTable& entry, const FieldRecord& record);

// Calls `function` (the entry of entry.program, loaded) with the fields of `record` and the
// handles, and reports what it wrote: inputs as entered, outputs of the function decoded,
// return code and result. `record` holds the entry's answer afterwards.
CallReport call_entry(const EntryTable& entry, void* function, FieldRecord& record, SQLHENV* env,
                      SQLHDBC* dbc);

}  // namespace stockloc::host
