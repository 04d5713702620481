-- Tables read by the stock-location components, PostgreSQL.
--
-- Codes are fixed-width CHAR columns: stored and returned padded to the full width, compared
-- ignoring trailing spaces, case-sensitive, and sorted bytewise (COLLATE "C", whatever the
-- locale of the database: in an ICU or en_US database "ZOa" sorts before "ZOB", and an order
-- whose items fail different checks would answer another code than on SQLite and MariaDB,
-- which compare bytes). Measures are DECIMAL(11,3), unit measures
-- DECIMAL(15,5), counts INTEGER, dates CHAR(8) holding YYYYMMDD. Any measure may be NULL.
--
-- Every table has a primary key, so that clusters that replicate by rows accept it. A table
-- without a natural key has a surrogate, <prefix>_ROW_ID, last: an identity column that the
-- database numbers itself (an INSERT that gives only the other columns' values fills it). No
-- statement of the components names it, and the loader leaves it out of the rows it is given.

-- Stock reservations of sales orders.
CREATE TABLE VNDAOERE (
    AOERE_EMPRESA      CHAR(2)  COLLATE "C" NOT NULL,
    AOERE_UNIDADE      CHAR(8)  COLLATE "C" NOT NULL,
    AOERE_NUMERO_OE    CHAR(10) COLLATE "C" NOT NULL,
    AOERE_COD_ITEM     CHAR(16) COLLATE "C" NOT NULL,
    AOERE_LOTE         CHAR(15) COLLATE "C" NOT NULL,
    AOERE_LOCALIZACAO  CHAR(10) COLLATE "C" NOT NULL,
    AOERE_QTD_RESERVA  DECIMAL(11,3),
    AOERE_ROW_ID       BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);
-- An order's reservations by item, then location.
CREATE INDEX VNDAOERE_ORDER ON VNDAOERE
    (AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, AOERE_COD_ITEM, AOERE_LOCALIZACAO, AOERE_LOTE);
-- An order's reservations at one location.
CREATE INDEX VNDAOERE_ORDER_LOCATION ON VNDAOERE
    (AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, AOERE_LOCALIZACAO, AOERE_COD_ITEM, AOERE_LOTE);

-- Stock records: one row per item, lot and location (several rows may share a key).
CREATE TABLE ADMAESTQ (
    AESTQ_EMPRESA      CHAR(2)  COLLATE "C" NOT NULL,
    AESTQ_UNIDADE      CHAR(8)  COLLATE "C" NOT NULL,
    AESTQ_COD_ITEM     CHAR(16) COLLATE "C" NOT NULL,
    AESTQ_LOCALIZACAO  CHAR(10) COLLATE "C" NOT NULL,
    AESTQ_LOTE         CHAR(15) COLLATE "C" NOT NULL,
    AESTQ_QTD_ESTOQUE  DECIMAL(11,3),
    AESTQ_DATA_ENTRADA CHAR(8)  COLLATE "C",
    AESTQ_ROW_ID       BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);
-- What a location holds, and where an item is stored. Each leads with the location or the
-- item: company and unit select nearly every row, and an index that begins with them lets a
-- planner without statistics "search" ADMAESTQ by them alone, which reads the whole table.
-- The quantity at the end covers the sums and tests on it without reading the table.
CREATE INDEX ADMAESTQ_LOCATION ON ADMAESTQ
    (AESTQ_LOCALIZACAO, AESTQ_EMPRESA, AESTQ_UNIDADE, AESTQ_COD_ITEM, AESTQ_LOTE, AESTQ_QTD_ESTOQUE);
CREATE INDEX ADMAESTQ_ITEM ON ADMAESTQ
    (AESTQ_COD_ITEM, AESTQ_EMPRESA, AESTQ_UNIDADE, AESTQ_LOCALIZACAO, AESTQ_LOTE, AESTQ_QTD_ESTOQUE);

-- Item register: unit measures and commodity code.
CREATE TABLE ENGAITCD (
    AITCD_COD_ITEM     CHAR(16) COLLATE "C" NOT NULL,
    AITCD_VOLUME       DECIMAL(15,5),
    AITCD_PESO         DECIMAL(15,5),
    AITCD_AREA         DECIMAL(15,5),
    AITCD_COMMC_CODE   CHAR(10) COLLATE "C",
    PRIMARY KEY (AITCD_COD_ITEM)
);
CREATE INDEX ENGAITCD_COMMODITY ON ENGAITCD (AITCD_COMMC_CODE, AITCD_COD_ITEM);

-- Storage locations and their rules. The key leads with the location, for the reason given at
-- the indexes of ADMAESTQ.
CREATE TABLE GRLALOCA (
    ALOCA_EMPRESA      CHAR(2)  COLLATE "C" NOT NULL,
    ALOCA_UNIDADE      CHAR(8)  COLLATE "C" NOT NULL,
    ALOCA_LOCALIZACAO  CHAR(10) COLLATE "C" NOT NULL,
    ALOCA_GENERICO     CHAR(1)  COLLATE "C",
    ALOCA_UNICO        CHAR(1)  COLLATE "C",
    ALOCA_PERM_ITENS   CHAR(1)  COLLATE "C",
    ALOCA_MAX_ITENS    INTEGER,
    ALOCA_PERM_LOTES   CHAR(1)  COLLATE "C",
    ALOCA_MAX_LOTES    INTEGER,
    ALOCA_MAX_PESO     DECIMAL(11,3),
    ALOCA_MAX_VOLUME   DECIMAL(11,3),
    ALOCA_MAX_AREA     DECIMAL(11,3),
    ALOCA_STATUS       CHAR(1)  COLLATE "C",
    ALOCA_BLOQUEADO    CHAR(1)  COLLATE "C",
    ALOCA_BLOQUEIO_MRP CHAR(1)  COLLATE "C",
    PRIMARY KEY (ALOCA_LOCALIZACAO, ALOCA_EMPRESA, ALOCA_UNIDADE)
);

-- Departments that may use a location.
CREATE TABLE GRLALOOR (
    EMPRESA            CHAR(2)  COLLATE "C" NOT NULL,
    UNIDADE            CHAR(8)  COLLATE "C" NOT NULL,
    LOCAL_ESTOQUE      CHAR(10) COLLATE "C" NOT NULL,
    ORGAO              CHAR(10) COLLATE "C" NOT NULL,
    PRIMARY KEY (EMPRESA, UNIDADE, LOCAL_ESTOQUE, ORGAO)
);

-- Departments of an employee.
CREATE TABLE GRLAMATR (
    AMATR_MATRICULA    CHAR(15) COLLATE "C" NOT NULL,
    AMATR_ORGAO        CHAR(10) COLLATE "C" NOT NULL,
    PRIMARY KEY (AMATR_MATRICULA, AMATR_ORGAO)
);

-- Items of a sales family.
CREATE TABLE VNDADFIT (
    ADFIT_FAM_VENDA    CHAR(10) COLLATE "C" NOT NULL,
    ADFIT_COD_ITEM     CHAR(16) COLLATE "C" NOT NULL,
    PRIMARY KEY (ADFIT_FAM_VENDA, ADFIT_COD_ITEM)
);

-- Planner statistics. The join columns (item, location, lot) keep short lists of their most
-- common values: estimating a join compares the lists of both sides, and with the default 100
-- entries planning took a third of each statement's time (half on a skewed warehouse), while
-- ten entries give the same plans (every statement still an index search; tests/plans).
ALTER TABLE ADMAESTQ ALTER COLUMN AESTQ_COD_ITEM SET STATISTICS 10;
ALTER TABLE ADMAESTQ ALTER COLUMN AESTQ_LOCALIZACAO SET STATISTICS 10;
ALTER TABLE ADMAESTQ ALTER COLUMN AESTQ_LOTE SET STATISTICS 10;
ALTER TABLE VNDAOERE ALTER COLUMN AOERE_COD_ITEM SET STATISTICS 10;
ALTER TABLE VNDAOERE ALTER COLUMN AOERE_LOCALIZACAO SET STATISTICS 10;
ALTER TABLE VNDAOERE ALTER COLUMN AOERE_LOTE SET STATISTICS 10;
ALTER TABLE ENGAITCD ALTER COLUMN AITCD_COD_ITEM SET STATISTICS 10;
ALTER TABLE GRLALOCA ALTER COLUMN ALOCA_LOCALIZACAO SET STATISTICS 10;
ALTER TABLE GRLALOOR ALTER COLUMN LOCAL_ESTOQUE SET STATISTICS 10;
ALTER TABLE VNDADFIT ALTER COLUMN ADFIT_COD_ITEM SET STATISTICS 10;
