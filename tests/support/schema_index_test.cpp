// Every statement that the components run finds its rows through an index: SQLite's plan for
// each reads no table from end to end.
#include <gtest/gtest.h>

#include <string>

#include "db/loader.h"
#include "tests/support/test_database.h"

namespace stockloc::testsupport {
namespace {

// The statements as the components build them, with values at full width.
const std::string company = "'01'";
// The single quotes belong to the value, so each constant drops into the SQL text as a finished
// literal. The trailing blanks fill the field's width, as they would when a program passes a
// fixed-width field.
const std::string unit = "'NORTE   '";
const std::string order = "'0000000001'";
const std::string location = "'R01       '";
const std::string item = "'PECA-A          '";
const std::string lot = "'L1             '";
// A complete statement by itself, and also the stem of several entries below. It ends without a
// blank, so whatever is appended has to start with one, as in " AND ..." or " GROUP BY ...".
const std::string stock_at_location =
    "SELECT AESTQ_COD_ITEM FROM ADMAESTQ WHERE AESTQ_EMPRESA = " + company +
    " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_LOCALIZACAO = " + location;
// Not a statement yet: the text ends in "AND ", so a condition must follow. That is either
// total_joins directly or a filter on the location which itself ends in "AND " before total_joins
// is added.
const std::string item_total_head =
    "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,GRLALOCA WHERE AESTQ_EMPRESA = " + company +
    " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_COD_ITEM = " + item + " AND ";
// Starts with a bare condition because the text before it already supplies the AND. The three
// ALOCA_ equalities tie the GRLALOCA row to the stock row's company, unit and location. Without
// them the comma join would pair each stock row with each location row, and there would be no key
// to look GRLALOCA up by.
const std::string total_joins =
    "AESTQ_QTD_ESTOQUE > 0 AND ALOCA_EMPRESA = AESTQ_EMPRESA AND ALOCA_UNIDADE = AESTQ_UNIDADE "
    "AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO ";
// The subquery is correlated: it takes ALOCA_EMPRESA, ALOCA_UNIDADE and ALOCA_LOCALIZACAO from the
// outer row, so it fits only statements with GRLALOCA in their FROM list. Its steps appear in the
// plan of the whole statement, so a scan of GRLALOOR or GRLAMATR fails the test just like one of
// an outer table.
const std::string access_filter =
    " AND EXISTS (SELECT * FROM GRLALOOR,GRLAMATR WHERE EMPRESA = ALOCA_EMPRESA AND UNIDADE = "
    "ALOCA_UNIDADE AND LOCAL_ESTOQUE = ALOCA_LOCALIZACAO AND ORGAO = AMATR_ORGAO AND "
    "AMATR_MATRICULA = 'MAT-A          ') ";

// These strings are joined when the executable starts, in order of definition within this source
// file, so the fragments they use must stay above the array. The test walks the whole array, so a
// new entry is checked without further change. Extra blanks outside the quotes are kept from the
// built text and mean nothing to SQLite.
const std::string statements[] = {
    // reservation check: items, locations, new lots
    "SELECT AOERE_COD_ITEM,SUM(AOERE_QTD_RESERVA) FROM VNDAOERE WHERE AOERE_EMPRESA = " + company +
        " AND AOERE_UNIDADE = " + unit + " AND AOERE_NUMERO_OE = " + order +
        " GROUP BY AOERE_COD_ITEM ORDER BY 1",
    "SELECT AOERE_COD_ITEM,AOERE_LOCALIZACAO,SUM(AOERE_QTD_RESERVA * AITCD_VOLUME),"
    "SUM(AOERE_QTD_RESERVA * AITCD_PESO),SUM(AOERE_QTD_RESERVA * AITCD_AREA),ALOCA_GENERICO,"
    "ALOCA_UNICO,ALOCA_PERM_ITENS,ALOCA_MAX_ITENS,ALOCA_PERM_LOTES,ALOCA_MAX_LOTES,ALOCA_MAX_PESO,"
    "ALOCA_MAX_VOLUME,ALOCA_MAX_AREA,ALOCA_STATUS FROM VNDAOERE,ENGAITCD,GRLALOCA WHERE "
    "AOERE_EMPRESA = " +
        company + " AND AOERE_UNIDADE = " + unit + " AND AOERE_NUMERO_OE = " + order +
        " AND AITCD_COD_ITEM = AOERE_COD_ITEM AND ALOCA_EMPRESA = AOERE_EMPRESA AND "
        "ALOCA_UNIDADE = AOERE_UNIDADE AND ALOCA_LOCALIZACAO = AOERE_LOCALIZACAO GROUP BY "
        "AOERE_COD_ITEM,AOERE_LOCALIZACAO,ALOCA_GENERICO,ALOCA_UNICO,ALOCA_PERM_ITENS,"
        "ALOCA_MAX_ITENS,ALOCA_PERM_LOTES,ALOCA_MAX_LOTES,ALOCA_MAX_PESO,ALOCA_MAX_VOLUME,"
        "ALOCA_MAX_AREA,ALOCA_STATUS ORDER BY 1,2",
    "SELECT AOERE_COD_ITEM,AOERE_LOTE FROM VNDAOERE WHERE AOERE_EMPRESA = " + company +
        " AND AOERE_UNIDADE = " + unit + " AND AOERE_NUMERO_OE = " + order +
        " AND AOERE_LOCALIZACAO = " + location +
        " AND NOT EXISTS (SELECT * FROM ADMAESTQ WHERE AESTQ_EMPRESA = AOERE_EMPRESA AND "
        "AESTQ_UNIDADE = AOERE_UNIDADE AND AESTQ_COD_ITEM = AOERE_COD_ITEM AND AESTQ_LOCALIZACAO "
        "= AOERE_LOCALIZACAO AND AESTQ_LOTE = AOERE_LOTE) GROUP BY AOERE_COD_ITEM,AOERE_LOTE "
        "ORDER BY AOERE_COD_ITEM,AOERE_LOTE",
    // occupancy: presence checks and counts
    stock_at_location,
    stock_at_location + " AND AESTQ_COD_ITEM <> " + item,
    stock_at_location + " AND AESTQ_COD_ITEM = " + item + " AND AESTQ_LOTE <> " + lot,
    stock_at_location + " AND AESTQ_COD_ITEM <> " + item + " GROUP BY AESTQ_COD_ITEM",
    stock_at_location + " GROUP BY AESTQ_COD_ITEM",
    "SELECT COUNT(*) FROM ADMAESTQ WHERE AESTQ_EMPRESA = " + company +
        " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_LOCALIZACAO = " + location +
        " AND AESTQ_COD_ITEM = " + item + " AND AESTQ_LOTE <> " + lot,
    "SELECT COUNT(*) FROM ADMAESTQ WHERE AESTQ_EMPRESA = " + company + " AND AESTQ_UNIDADE = " +
        unit + " AND AESTQ_COD_ITEM = " + item + " AND AESTQ_LOCALIZACAO = " + location,
    "SELECT AESTQ_COD_ITEM,COUNT(*) FROM ADMAESTQ WHERE AESTQ_EMPRESA = " + company +
        " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_LOCALIZACAO = " + location +
        " GROUP BY AESTQ_COD_ITEM",
    // occupancy: unit measures and location totals
    "SELECT AITCD_VOLUME,AITCD_PESO,AITCD_AREA FROM ENGAITCD WHERE AITCD_COD_ITEM = " + item,
    "SELECT SUM(AITCD_PESO * AESTQ_QTD_ESTOQUE),SUM(AITCD_VOLUME * AESTQ_QTD_ESTOQUE),"
    "SUM(AITCD_AREA * AESTQ_QTD_ESTOQUE) FROM ADMAESTQ,ENGAITCD WHERE AESTQ_EMPRESA = " +
        company + " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_LOCALIZACAO = " + location +
        " AND AITCD_COD_ITEM = AESTQ_COD_ITEM",
    // availability: single records
    stock_at_location + " AND AESTQ_COD_ITEM <> " + item,
    "SELECT AESTQ_DATA_ENTRADA,AESTQ_QTD_ESTOQUE FROM ADMAESTQ WHERE AESTQ_EMPRESA = " + company +
        " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_COD_ITEM = " + item +
        " AND AESTQ_LOCALIZACAO = " + location + " AND AESTQ_LOTE = " + lot +
        " AND AESTQ_QTD_ESTOQUE > 0",
    "SELECT AESTQ_COD_ITEM FROM ADMAESTQ WHERE AESTQ_EMPRESA = " + company +
        " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_COD_ITEM = " + item +
        " AND AESTQ_LOCALIZACAO = " + location + " AND AESTQ_QTD_ESTOQUE > 0",
    // availability: totals, with each kind of filter
    item_total_head + total_joins,
    item_total_head + " AESTQ_LOCALIZACAO LIKE 'A%' AND " + total_joins +
        " AND ALOCA_BLOQUEADO = 'N' " + access_filter,
    item_total_head + "AESTQ_LOCALIZACAO <> '          ' AND " + total_joins +
        " AND ALOCA_GENERICO <> 'E' ",
    item_total_head +
        " AESTQ_LOCALIZACAO  =   'R01       ' AND  AESTQ_LOTE LIKE 'L_T            "
        "' AND " +
        total_joins + " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'E' " + access_filter,
    "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM VNDADFIT,ADMAESTQ,GRLALOCA WHERE ADFIT_FAM_VENDA = "
    "'FAM-A     ' AND AESTQ_EMPRESA = " +
        company + " AND AESTQ_UNIDADE = " + unit + " AND AESTQ_COD_ITEM = ADFIT_COD_ITEM AND " +
        total_joins + " AND ALOCA_BLOQUEADO = 'N' AND ALOCA_GENERICO = 'S' ",
    "SELECT SUM(AESTQ_QTD_ESTOQUE) FROM ENGAITCD,ADMAESTQ,GRLALOCA WHERE AITCD_COMMC_CODE = "
    "'CM-100    ' AND AESTQ_EMPRESA = " +
        company + " AND AESTQ_UNIDADE = " + unit +
        " AND AESTQ_COD_ITEM = AITCD_COD_ITEM AND  AESTQ_LOCALIZACAO LIKE 'R%' AND " + total_joins +
        " AND ALOCA_BLOQUEIO_MRP = 'N' ",
};

// SQLite is asked only for its plan of each statement; the statement itself does not run, so its
// result plays no part.
TEST(SchemaIndexes, NoStatementScansATable) {
  // Fixed to SQLite because EXPLAIN QUERY PLAN and the wording of its steps belong to that engine.
  TestDatabase database(db::Engine::sqlite);
  database.load_sample();
  for (const std::string& statement : statements) {
    // Both start afresh for each statement, so a scan found in one does not mark the next.
    std::string plan;
    bool scans = false;
    // The answer has one row per step, including the steps of subqueries, so a join of three
    // tables gives at least three rows to look at.
    for (const db::Row& step : database.query("EXPLAIN QUERY PLAN " + statement)) {
      // The description is the last column; a null would read as an empty text and count as no
      // scan. Only the start of the text decides: "SCAN ADMAESTQ" sets the flag, while "SEARCH
      // ADMAESTQ USING INDEX ..." and "USE TEMP B-TREE FOR GROUP BY" do not. "SCAN CONSTANT ROW"
      // is let through because it reads no table.
      const std::string detail = step.back().value_or("");
      // The steps are collected even after a scan is found, so that a failure shows the entire
      // plan.
      plan += "  " + detail + "\n";
      // "SCAN T" and "SCAN T USING INDEX I" read every row; "SEARCH T USING ..." does not.
      if (detail.rfind("SCAN ", 0) == 0 && detail.find("CONSTANT ROW") == std::string::npos)
        scans = true;
    }
    // EXPECT instead of ASSERT lets the loop go on after a failure, so one run names each
    // statement that scans.
    EXPECT_FALSE(scans) << statement << "\n" << plan;
  }
}

}  // namespace
}  // namespace stockloc::testsupport
