// Answers for the fake ODBC layer that make every statement of every entry deliver what
// keeps the flow going, and every check pass:
//
//   RSVCHECK  order 0000000001 reserves ITEM-A (5) and ITEM-B (3); ITEM-A at L-01 and L-02,
//             ITEM-B at L-01. L-01 is shared (at most 5 items, 5 lots, 1000 of each
//             measure), L-02 single-use. New there: lots LOT-1, LOT-2 of ITEM-A and LOT-9
//             of ITEM-B at L-01 (ITEM-B is a new item), LOT-3 of ITEM-A at L-02 (a new item
//             too). So the item phase, the location phase, the scan of new lots, STKAVAIL
//             "3" and "6", and LOCOCCUP "I", "E", "F" and "1" all run.
//   STKAVAIL  totals 12.5, a lot entry of 31 Dec 2023 with 4.25, no other item.
//   LOCOCCUP  two items (one other), one lot row, unit measures 1, a load of 10.5, 20.5 and
//             30.5; the presence checks find nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/faults/fake_odbc/fake_odbc.h"

namespace stockloc::whole_flow {

inline bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

inline std::string trimmed(const std::string& v) {
  return v.substr(0, v.find_last_not_of(' ') + 1);
}

inline std::vector<fake::Row> rows(const fake::Executed& e) {
  const std::string& t = e.text;
  auto value = [&](std::size_t i) { return i < e.values.size() ? trimmed(e.values[i]) : ""; };

  // RSVCHECK's own statements.
  if (has(t, "SELECT AOERE_COD_ITEM,SUM(AOERE_QTD_RESERVA)"))
    return {{"ITEM-A", "5"}, {"ITEM-B", "3"}};
  if (has(t, "SELECT AOERE_COD_ITEM,AOERE_LOCALIZACAO")) {
    const fake::Row shared_a{"ITEM-A", "L-01", "1.5", "2.5",  "0.5",  "S",    "N", "S",
                             "5",      "S",    "5",   "1000", "1000", "1000", "A"};
    const fake::Row single_a{"ITEM-A", "L-02", "1", "1",    "1",    "S",    "S", "S",
                             "0",      "S",    "0", "1000", "1000", "1000", "A"};
    const fake::Row shared_b{"ITEM-B", "L-01", "1", "1",    "1",    "S",    "N", "S",
                             "5",      "S",    "5", "1000", "1000", "1000", "A"};
    return {shared_a, single_a, shared_b};
  }
  if (has(t, "SELECT AOERE_COD_ITEM,AOERE_LOTE")) {
    if (value(3) == "L-02") return {{"ITEM-A", "LOT-3"}};
    return {{"ITEM-A", "LOT-1"}, {"ITEM-A", "LOT-2"}, {"ITEM-B", "LOT-9"}};
  }

  // STKAVAIL.
  if (has(t, "SELECT SUM(AESTQ_QTD_ESTOQUE)")) return {{"12.5"}};
  if (has(t, "SELECT AESTQ_DATA_ENTRADA")) return {{"20231231", "4.25"}};
  if (has(t, "AESTQ_COD_ITEM = ? AND AESTQ_LOCALIZACAO = ? AND AESTQ_QTD_ESTOQUE > 0")) {
    // "6": the item has stock there, except ITEM-B anywhere and anything at L-02.
    if (value(2) == "ITEM-B" || value(3) == "L-02") return {};
    return {{value(2)}};
  }

  // LOCOCCUP.
  if (has(t, "SELECT AESTQ_COD_ITEM,COUNT(*)")) return {{"ITEM-A", "2"}, {"ITEM-B", "1"}};
  if (has(t, "COUNT(*)")) return {{"1"}};
  if (has(t, "FROM ENGAITCD WHERE")) return {{"1.00000", "1.00000", "1.00000"}};
  if (has(t, "SUM(AITCD_PESO")) return {{"10.5", "20.5", "30.5"}};
  if (has(t, "GROUP BY")) return {{"ITEM-B"}, {"ITEM-C"}};
  return {};  // presence checks and STKAVAIL "1": nothing there
}

}  // namespace stockloc::whole_flow
