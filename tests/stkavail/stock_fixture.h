// The stock of one company's unit ("01"/"NORTE") on a fresh database of each engine, small
// enough to read: every quantity of PECA-A is a different amount, so each total shows which
// records it counted.
//
//   location  kind  blocked  MRP-blocked  PECA-A (lot: quantity)
//   A01       S     N        N            LOT1: 10.125  LOT2: 0  LOT3: -5
//   A02       P     N        S            LOT1: 20
//   AXB       S     N        N            LOT1: 320
//   B01       E     N        N            LOT2: 40
//   B02       S     S        N            LOT1: 80
//   L01       G     N        N            LOT3: 160
//   Z01       (not in the register)       LOT1: 5
//
// Other stock: PECA-B 1000 and PECA-N 1 (no entry date) at A01, PECA-C 2000 at A02, PECA-Z 0
// at Z01, O'RING 7 and PIPE\ 9 at A01; PECA-A 5000 at A01 of 01/SUL and of 02/NORTE.
// Family FAM-A: PECA-A and PECA-B. Commodity NCM-1: PECA-A and PECA-C; NCM-2: PECA-B.
// Access: MAT-A belongs to ORG1 (A01) and ORG2 (AXB, B01); MAT-B to ORG3 (L01). ORG1 also
// holds A02 of 01/SUL and B02 of 02/NORTE, which are other locations.
#pragma once

#include <gtest/gtest.h>

#include "stockloc.h"
#include "tests/stkavail/stkavail_call.h"
#include "tests/support/engine_test.h"

namespace stockloc::stkavail_test {

class StockTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    load_stock(database());
  }

  // Runs the call on this test's database; returns the entry's result.
  int run(StkavailCall& call) {
    return call.run(&STKAVAIL, database().env_handle(), database().conn_handle());
  }

  static void load_stock(testsupport::TestDatabase& db) {
    db.insert("GRLALOCA",
              {"ALOCA_EMPRESA", "ALOCA_UNIDADE", "ALOCA_LOCALIZACAO", "ALOCA_GENERICO",
               "ALOCA_BLOQUEADO", "ALOCA_BLOQUEIO_MRP"},
              {{"01", "NORTE", "A01", "S", "N", "N"},
               {"01", "NORTE", "A02", "P", "N", "S"},
               {"01", "NORTE", "AXB", "S", "N", "N"},
               {"01", "NORTE", "B01", "E", "N", "N"},
               {"01", "NORTE", "B02", "S", "S", "N"},
               {"01", "NORTE", "L01", "G", "N", "N"},
               {"01", "SUL", "A01", "S", "N", "N"},
               {"01", "SUL", "A02", "S", "N", "N"},
               {"02", "NORTE", "A01", "S", "N", "N"},
               {"02", "NORTE", "B02", "S", "N", "N"}});
    db.insert("ADMAESTQ", {{"01", "NORTE", "PECA-A", "A01", "LOT1", "10.125", "20231231"},
                           {"01", "NORTE", "PECA-A", "A01", "LOT2", "0", "20230101"},
                           {"01", "NORTE", "PECA-A", "A01", "LOT3", "-5", "20230101"},
                           {"01", "NORTE", "PECA-A", "A02", "LOT1", "20", "20230202"},
                           {"01", "NORTE", "PECA-A", "AXB", "LOT1", "320", "20230303"},
                           {"01", "NORTE", "PECA-A", "B01", "LOT2", "40", "20230404"},
                           {"01", "NORTE", "PECA-A", "B02", "LOT1", "80", "20230505"},
                           {"01", "NORTE", "PECA-A", "L01", "LOT3", "160", "20230606"},
                           {"01", "NORTE", "PECA-A", "Z01", "LOT1", "5", "20230707"},
                           {"01", "NORTE", "PECA-B", "A01", "LOT1", "1000", "20230808"},
                           {"01", "NORTE", "PECA-N", "A01", "LOT9", "1", std::nullopt},
                           {"01", "NORTE", "PECA-C", "A02", "LOT1", "2000", "20230909"},
                           {"01", "NORTE", "PECA-Z", "Z01", "LOT1", "0", "20231010"},
                           {"01", "NORTE", "O'RING", "A01", "LOT1", "7", "20231111"},
                           {"01", "NORTE", "PIPE\\", "A01", "LOT1", "9", "20231212"},
                           {"01", "SUL", "PECA-A", "A01", "LOT1", "5000", "20230101"},
                           {"02", "NORTE", "PECA-A", "A01", "LOT1", "5000", "20230101"}});
    db.insert("VNDADFIT", {{"FAM-A", "PECA-A"}, {"FAM-A", "PECA-B"}});
    db.insert("ENGAITCD", {"AITCD_COD_ITEM", "AITCD_COMMC_CODE"},
              {{"PECA-A", "NCM-1"}, {"PECA-B", "NCM-2"}, {"PECA-C", "NCM-1"}});
    db.insert("GRLALOOR", {{"01", "NORTE", "A01", "ORG1"},
                           {"01", "NORTE", "AXB", "ORG2"},
                           {"01", "NORTE", "B01", "ORG2"},
                           {"01", "NORTE", "L01", "ORG3"},
                           {"01", "SUL", "A02", "ORG1"},
                           {"02", "NORTE", "B02", "ORG1"}});
    db.insert("GRLAMATR", {{"MAT-A", "ORG1"}, {"MAT-A", "ORG2"}, {"MAT-B", "ORG3"}});
  }
};

}  // namespace stockloc::stkavail_test
