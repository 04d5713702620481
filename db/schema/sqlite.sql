-- Tables read by the stock-location components, SQLite.
--
-- Codes are fixed-width CHAR columns declared COLLATE RTRIM, so that "=" and the keys ignore
-- trailing spaces; the loader stores every code padded to the full width, so LIKE (which does
-- not follow the collation) sees the padding too. Measures are DECIMAL(11,3), unit measures
-- DECIMAL(15,5), counts INTEGER, dates CHAR(8) holding YYYYMMDD. Any measure may be NULL.
--
-- Every table has a primary key, so that a replicated copy of it can tell its rows apart. A
-- table without a natural key has a surrogate, <prefix>_ROW_ID, last: an alias of the rowid that
-- the database numbers itself (AUTOINCREMENT, so a key is never given twice). No statement of
-- the components names it, and the loader leaves it out of the rows it is given.
--
-- A table with a natural key is stored WITHOUT ROWID, as the B-tree of its key: a search by the
-- key reads one tree, not the key's index and then the table (the joins of stock rows to their
-- locations and items; docs/performance.md). ADMAESTQ and VNDAOERE stay tables of their
-- numbered surrogate (a key WITHOUT ROWID would have to be given by every writer); their
-- indexes lead with the columns the statements search by, and ADMAESTQ's cover the sums.

-- Stock reservations of sales orders.
CREATE TABLE VNDAOERE (
    AOERE_EMPRESA      CHAR(2)  COLLATE RTRIM NOT NULL,
    AOERE_UNIDADE      CHAR(8)  COLLATE RTRIM NOT NULL,
    AOERE_NUMERO_OE    CHAR(10) COLLATE RTRIM NOT NULL,
    AOERE_COD_ITEM     CHAR(16) COLLATE RTRIM NOT NULL,
    AOERE_LOTE         CHAR(15) COLLATE RTRIM NOT NULL,
    AOERE_LOCALIZACAO  CHAR(10) COLLATE RTRIM NOT NULL,
    AOERE_QTD_RESERVA  DECIMAL(11,3),
    AOERE_ROW_ID       INTEGER PRIMARY KEY AUTOINCREMENT
);
-- An order's reservations by item, then location.
CREATE INDEX VNDAOERE_ORDER ON VNDAOERE
    (AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, AOERE_COD_ITEM, AOERE_LOCALIZACAO, AOERE_LOTE);
-- An order's reservations at one location.
CREATE INDEX VNDAOERE_ORDER_LOCATION ON VNDAOERE
    (AOERE_EMPRESA, AOERE_UNIDADE, AOERE_NUMERO_OE, AOERE_LOCALIZACAO, AOERE_COD_ITEM, AOERE_LOTE);

-- Stock records: one row per item, lot and location (several rows may share a key).
CREATE TABLE ADMAESTQ (
    AESTQ_EMPRESA      CHAR(2)  COLLATE RTRIM NOT NULL,
    AESTQ_UNIDADE      CHAR(8)  COLLATE RTRIM NOT NULL,
    AESTQ_COD_ITEM     CHAR(16) COLLATE RTRIM NOT NULL,
    AESTQ_LOCALIZACAO  CHAR(10) COLLATE RTRIM NOT NULL,
    AESTQ_LOTE         CHAR(15) COLLATE RTRIM NOT NULL,
    AESTQ_QTD_ESTOQUE  DECIMAL(11,3),
    AESTQ_DATA_ENTRADA CHAR(8)  COLLATE RTRIM,
    AESTQ_ROW_ID       INTEGER PRIMARY KEY AUTOINCREMENT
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
    AITCD_COD_ITEM     CHAR(16) COLLATE RTRIM NOT NULL,
    AITCD_VOLUME       DECIMAL(15,5),
    AITCD_PESO         DECIMAL(15,5),
    AITCD_AREA         DECIMAL(15,5),
    AITCD_COMMC_CODE   CHAR(10) COLLATE RTRIM,
    PRIMARY KEY (AITCD_COD_ITEM)
) WITHOUT ROWID;
CREATE INDEX ENGAITCD_COMMODITY ON ENGAITCD (AITCD_COMMC_CODE, AITCD_COD_ITEM);

-- Storage locations and their rules. The key leads with the location, for the reason given at
-- the indexes of ADMAESTQ.
CREATE TABLE GRLALOCA (
    ALOCA_EMPRESA      CHAR(2)  COLLATE RTRIM NOT NULL,
    ALOCA_UNIDADE      CHAR(8)  COLLATE RTRIM NOT NULL,
    ALOCA_LOCALIZACAO  CHAR(10) COLLATE RTRIM NOT NULL,
    ALOCA_GENERICO     CHAR(1)  COLLATE RTRIM,
    ALOCA_UNICO        CHAR(1)  COLLATE RTRIM,
    ALOCA_PERM_ITENS   CHAR(1)  COLLATE RTRIM,
    ALOCA_MAX_ITENS    INTEGER,
    ALOCA_PERM_LOTES   CHAR(1)  COLLATE RTRIM,
    ALOCA_MAX_LOTES    INTEGER,
    ALOCA_MAX_PESO     DECIMAL(11,3),
    ALOCA_MAX_VOLUME   DECIMAL(11,3),
    ALOCA_MAX_AREA     DECIMAL(11,3),
    ALOCA_STATUS       CHAR(1)  COLLATE RTRIM,
    ALOCA_BLOQUEADO    CHAR(1)  COLLATE RTRIM,
    ALOCA_BLOQUEIO_MRP CHAR(1)  COLLATE RTRIM,
    PRIMARY KEY (ALOCA_LOCALIZACAO, ALOCA_EMPRESA, ALOCA_UNIDADE)
) WITHOUT ROWID;

-- Departments that may use a location.
CREATE TABLE GRLALOOR (
    EMPRESA            CHAR(2)  COLLATE RTRIM NOT NULL,
    UNIDADE            CHAR(8)  COLLATE RTRIM NOT NULL,
    LOCAL_ESTOQUE      CHAR(10) COLLATE RTRIM NOT NULL,
    ORGAO              CHAR(10) COLLATE RTRIM NOT NULL,
    PRIMARY KEY (EMPRESA, UNIDADE, LOCAL_ESTOQUE, ORGAO)
) WITHOUT ROWID;

-- Departments of an employee.
CREATE TABLE GRLAMATR (
    AMATR_MATRICULA    CHAR(15) COLLATE RTRIM NOT NULL,
    AMATR_ORGAO        CHAR(10) COLLATE RTRIM NOT NULL,
    PRIMARY KEY (AMATR_MATRICULA, AMATR_ORGAO)
) WITHOUT ROWID;

-- Items of a sales family.
CREATE TABLE VNDADFIT (
    ADFIT_FAM_VENDA    CHAR(10) COLLATE RTRIM NOT NULL,
    ADFIT_COD_ITEM     CHAR(16) COLLATE RTRIM NOT NULL,
    PRIMARY KEY (ADFIT_FAM_VENDA, ADFIT_COD_ITEM)
) WITHOUT ROWID;
