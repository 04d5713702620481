// The facts of one RSVCHECK call, gathered from its recording (recording.h): per item and
// per location, in the order RSVCHECK met them, what it read and what the programs it
// consulted answered. Nothing is judged here: the figures are RSVCHECK's own readings of
// its rows (through the same conversions its statements use) and the fields its callees
// returned.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "host/orders/explain/recording.h"
#include "host/session/connection.h"

namespace stockloc::host::explain {

// A location holding the item, for the available quantity: its stock and what STKAVAIL's
// own total counted of it (none: its location or access filter, or its other conditions,
// left the location out).
struct StockAt {
  std::string location;
  Decimal stock;
  std::optional<Decimal> counted;
};

struct ItemFacts {
  std::string item;
  std::string reserved_text;  // the driver's text of the item's summed reservation
  Decimal reserved;           // as RSVCHECK compares it: a measure (three decimals, no sign)
  const ProgramCall* auxproga = nullptr;  // AUXPROGA about the item's stock records
  const ProgramCall* stkavail = nullptr;  // STKAVAIL "3", with the available quantity
  std::vector<StockAt> stock;             // read_stock_by_location()
  bool stock_read = false;
};

// One row of RSVCHECK's location read: an item reserved at the location.
struct RowFacts {
  std::string item;
  Decimal volume, weight, area;  // as RSVCHECK reads them: measures
  const ProgramCall* auxprogb = nullptr;
};

struct Measures {
  Decimal reserved;               // the location's rows added up
  std::optional<Decimal> stored;  // LOCOCCUP "1", when RSVCHECK asked it
  Decimal maximum;                // zero: none
};

struct LocationFacts {
  std::string location, kind, status, unique, mixed_items, mixed_lots;
  Decimal max_items, max_lots;  // zero: none
  Measures volume, weight, area;
  std::vector<RowFacts> rows;
  const ProgramCall* auxproga = nullptr;  // about the location
  const ProgramCall* auxprogc = nullptr;
  bool checked = false;                                       // its capacity check ran
  std::vector<std::pair<std::string, std::string>> new_lots;  // (item, lot) without stock there
  std::vector<const ProgramCall*> stkavail;                   // "6" for each item of those
  std::vector<const ProgramCall*> lococcup;                   // "F", "I", "E", "1"
};

// What a call of RSVCHECK was about: an item or a location (index into Facts).
struct Subject {
  enum class Kind { none, item, location } kind = Kind::none;
  std::size_t index = 0;
};

struct Facts {
  std::string code;  // RSVCHECK's answer
  Recording recording;
  std::vector<ItemFacts> items;
  std::vector<LocationFacts> locations;
  std::vector<Subject> call_subjects;  // one per call of the recording
  // The statements whose read failed: RSVCHECK's and its callees', in order.
  std::vector<const interposer::RecordedStatement*> failed_reads;
};

// The facts of the recorded call that answered `code`.
Facts gather(Recording recording, std::string code);

// For each item, the locations that hold it and what STKAVAIL's total counted there: its
// own statement, as the recording holds it, read per location. The host's own reads, on
// `connection` after the call; an item whose statements cannot be read keeps none.
void read_stock_by_location(Connection& connection, Facts& facts);

// A digits field as a number (a measure, a count).
Decimal digits_value(std::string_view field, int decimals);

}  // namespace stockloc::host::explain
