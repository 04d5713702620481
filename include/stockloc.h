/*
 * stockloc: stock-location checks of the business suite, as three callable entries.
 *
 *   LOCOCCUP  measures one storage location and judges whether a placement fits its rules.
 *   STKAVAIL  answers one question about an item's stock per call.
 *   RSVCHECK  validates every stock reservation of one order.
 *
 * Rules of the interface, the same for every entry:
 *
 *  - Every parameter is passed by address. Text and digit parameters are fixed-width
 *    character fields, NOT terminated by a NUL byte: text is left-aligned and padded with
 *    spaces, digits are ASCII "0" to "9" with the decimals implied (digits 11.3 holds
 *    "00001250500" for 1250.5). A signed digits field carries its sign in the last
 *    character: a negative value has 0x40 added to its last digit ("p" to "y").
 *    Flags are "S" (yes) or "N" (no), capital letters only. The widths are the
 *    STOCKLOC_*_LEN constants below.
 *  - The caller owns every field. An entry reads its inputs and writes its outputs in
 *    place and keeps no pointer to any of them after it returns.
 *  - The host opens the ODBC environment and connection (unixODBC) and passes both handles
 *    by address; an entry never connects, disconnects or ends a transaction, and only reads.
 *  - The host's connection. The entries' statements run on it and inherit what the host set:
 *      Leave at their defaults whatever changes what a statement returns: the statement
 *      attributes a connection hands to its statements (SQL_ATTR_MAX_LENGTH,
 *      SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_RETRIEVE_DATA, SQL_ATTR_ASYNC_ENABLE, the cursor
 *      attributes) and row limits. A row limit is not supported: the entries clear
 *      SQL_ATTR_MAX_ROWS on every statement they run, so one set on the connection does not
 *      cut their reads, but a session's own limit (MariaDB's sql_select_limit) would end a
 *      row loop early without a word. The session must reach the suite's tables (database,
 *      PostgreSQL search_path).
 *      A host may set a query timeout (SQL_ATTR_QUERY_TIMEOUT, PostgreSQL's
 *      statement_timeout, MariaDB's max_statement_time): a statement that runs too long is
 *      a failed read ("09999"). Tracing, autocommit and read-only access change no answer.
 *      Each engine needs, in the session, before the first call:
 *        SQLite      PRAGMA case_sensitive_like = ON (the location and lot patterns compare
 *                    ASCII case as "=" does, as on the other engines), and
 *                    PRAGMA automatic_index = OFF (SQLite 3.40 joins a padded code to an
 *                    unpadded one of a COLLATE RTRIM column wrongly through an automatic
 *                    index; the schema's own indexes serve every statement);
 *        MariaDB     PAD_CHAR_TO_FULL_LENGTH in sql_mode (CHAR values at full width, so a
 *                    "_" pattern sees the padding);
 *        PostgreSQL  nothing in the session; the code columns sort bytewise (COLLATE "C",
 *                    as db/schema/postgresql.sql declares them), whatever the database's
 *                    locale: the checks meet the items and locations in ascending code
 *                    order, and a locale's order (ICU, en_US) would make another check fail
 *                    first than on the other engines.
 *      `stockloc db check` tells whether a database and a session hold all of this.
 *      The patterns name their escape character, so a backslash is a plain character on
 *      every engine whatever the session's string settings (NO_BACKSLASH_ESCAPES,
 *      standard_conforming_strings).
 *  - The answer is the five-digit return code (STOCKLOC_RC_*): "00000" when no check failed,
 *    otherwise the code of the first failed check. "09999" says that a database read failed
 *    (or a library of the suite could not be loaded) so the check could not be made; a
 *    failed read never answers a business code: "no stock record" ("00340") and "no total"
 *    ("00532") mean that the statement ran and delivered no row. A numeric or count column
 *    whose text is no number (NaN, "100,000", a blob, an infinity) is a failed read too.
 *    Each database failure is also reported by SQLNOTE, one line per diagnostic record on
 *    standard error; an unreadable number by one line naming the column and its text.
 *  - Numbers are exact. A figure too large for its field saturates at the largest value the
 *    field holds; a saturated figure counts as at least that large, so it can make a check
 *    fail but never pass. Where an engine keeps DECIMAL as binary floating point (SQLite),
 *    a figure is rounded at the decimals its columns carry, so it reads as on an exact engine.
 *  - The int result is the status of the entry's last outside call (an ODBC function or a
 *    program of the suite); the answer is in return_code, not in this value.
 *  - Each call works on a record of its own: two threads that each use their own
 *    connection may call the entries at the same time. Calls on one connection must not
 *    overlap.
 *
 * The libraries lie in a suite tree: ROOT/PGMS/SQLNOTE.so, ROOT/PGMS/NUMPARSE.so and
 * ROOT/PGMS/STK/{RSVCHECK,STKAVAIL,LOCOCCUP,AUXPROGA,AUXPROGB,AUXPROGC}.so; each exports
 * exactly its entry. Called libraries are found relative to the tree of the caller. The
 * contracts of the programs that the entries call (SQLNOTE, NUMPARSE, AUXPROGA, AUXPROGB,
 * AUXPROGC) are in stockloc_suite.h.
 */
#ifndef STOCKLOC_H
#define STOCKLOC_H

#include <sql.h>

/* STOCKLOC_VERSION_STRING ("0.1.0"), STOCKLOC_VERSION_MAJOR, _MINOR, _PATCH. */
#include "stockloc_version.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(STOCKLOC_BUILDING)
#define STOCKLOC_EXPORT __attribute__((visibility("default")))
#else
#define STOCKLOC_EXPORT
#endif

/* Field widths, in characters. */
enum {
  STOCKLOC_FUNCTION_CODE_LEN = 1,
  STOCKLOC_FLAG_LEN = 1,
  STOCKLOC_RETURN_CODE_LEN = 5,
  STOCKLOC_COMPANY_LEN = 2,
  STOCKLOC_UNIT_LEN = 8,
  STOCKLOC_DB_KIND_LEN = 15,
  STOCKLOC_ITEM_LEN = 16,
  STOCKLOC_LOCATION_LEN = 10,
  STOCKLOC_LOT_LEN = 15,
  STOCKLOC_GROUP_LEN = 10,
  STOCKLOC_ENTRY_DATE_LEN = 8, /* digits 8.0, DDMMYYYY                 */
  STOCKLOC_MEASURE_LEN = 11,   /* digits 11.3: quantities and measures  */
  STOCKLOC_MEASURE_DECIMALS = 3,
  STOCKLOC_COUNT_LEN = 5, /* digits 5.0: numbers of items and lots */
  STOCKLOC_LOCATION_CLASS_LEN = 1,
  STOCKLOC_EMPLOYEE_LEN = 15,
  STOCKLOC_ORDER_NUMBER_LEN = 10, /* digits 10.0                          */
  STOCKLOC_USER_CONTEXT_LEN = 8
};

/* Return codes. */
#define STOCKLOC_RC_OK "00000"
#define STOCKLOC_RC_LOCATION_HOLDS_STOCK "00339"
#define STOCKLOC_RC_NO_STOCK "00340"
#define STOCKLOC_RC_NOT_ENOUGH_STOCK "00490"
#define STOCKLOC_RC_NO_TOTAL "00532"
#define STOCKLOC_RC_LOCATION_DISABLED "01097"
#define STOCKLOC_RC_LOCATION_KIND_P "01098"
#define STOCKLOC_RC_LOCATION_KIND_E "01099"
#define STOCKLOC_RC_LOCATION_REJECTED "01493"
#define STOCKLOC_RC_WEIGHT "01494"
#define STOCKLOC_RC_VOLUME "01495"
#define STOCKLOC_RC_AREA "01496"
#define STOCKLOC_RC_OTHER_ITEM "01497"
#define STOCKLOC_RC_TOO_MANY_ITEMS "01498"
#define STOCKLOC_RC_OTHER_LOT "01499"
#define STOCKLOC_RC_TOO_MANY_LOTS "01500"
#define STOCKLOC_RC_SINGLE_USE "01501"
#define STOCKLOC_RC_READ_FAILED "09999"

/* What each return code means: STOCKLOC_RETURN_CODES(X) expands X(code, meaning) once per
 * code above, in that order, for hosts that show or list them. Any other code was set by
 * AUXPROGA, AUXPROGB or AUXPROGC and reaches the host unchanged. */
#define STOCKLOC_RETURN_CODES(X)                                                                \
  X(STOCKLOC_RC_OK, "no check failed")                                                          \
  X(STOCKLOC_RC_LOCATION_HOLDS_STOCK,                                                           \
    "the location holds stock (of any item, or of another item)")                               \
  X(STOCKLOC_RC_NO_STOCK,                                                                       \
    "no stock record with a quantity above zero for the item (and lot) at the location")        \
  X(STOCKLOC_RC_NOT_ENOUGH_STOCK, "an item's reserved quantity exceeds its available quantity") \
  X(STOCKLOC_RC_NO_TOTAL, "the fetch of a stock total delivered no row")                        \
  X(STOCKLOC_RC_LOCATION_DISABLED, "a reserved location has status \"D\"")                      \
  X(STOCKLOC_RC_LOCATION_KIND_P, "a reserved location is of kind \"P\"")                        \
  X(STOCKLOC_RC_LOCATION_KIND_E, "a reserved location is of kind \"E\"")                        \
  X(STOCKLOC_RC_LOCATION_REJECTED, "AUXPROGA rejected a reserved location")                     \
  X(STOCKLOC_RC_WEIGHT, "weight above the location's maximum")                                  \
  X(STOCKLOC_RC_VOLUME, "volume above the location's maximum")                                  \
  X(STOCKLOC_RC_AREA, "area above the location's maximum")                                      \
  X(STOCKLOC_RC_OTHER_ITEM, "another item at a location that takes one item only")              \
  X(STOCKLOC_RC_TOO_MANY_ITEMS, "too many distinct items at the location")                      \
  X(STOCKLOC_RC_OTHER_LOT, "another lot at a location that takes one lot only")                 \
  X(STOCKLOC_RC_TOO_MANY_LOTS, "too many lots at the location")                                 \
  X(STOCKLOC_RC_SINGLE_USE, "more than one new lot or item at a single-use location")           \
  X(STOCKLOC_RC_READ_FAILED,                                                                    \
    "a database read failed (or a library of the suite could not be loaded): the check could "  \
    "not be made")

/* Each entry's parameter fields in order, as one list: STOCKLOC_<ENTRY>_PARAMS(X) expands
 * X(name, kind, width, decimals, direction) once per field of the entry's own, and
 * STOCKLOC_CONTEXT_PARAMS(X) the four context fields that follow them in every entry (then
 * env_handle and conn_handle), for hosts and tests that build a call's fields from the list.
 * kind: TEXT, FLAG ("S" or "N"), DIGITS, SIGNED_DIGITS (digits N.M, the sign in the last
 * character) or RETURN_CODE (digits 5.0); direction: IN, OUT or INOUT (read and written). */
#define STOCKLOC_CONTEXT_PARAMS(X)                              \
  X(return_code, RETURN_CODE, STOCKLOC_RETURN_CODE_LEN, 0, OUT) \
  X(company, TEXT, STOCKLOC_COMPANY_LEN, 0, IN)                 \
  X(unit, TEXT, STOCKLOC_UNIT_LEN, 0, IN)                       \
  X(db_kind, TEXT, STOCKLOC_DB_KIND_LEN, 0, IN)

#define STOCKLOC_LOCOCCUP_PARAMS(X)                                               \
  X(function_code, TEXT, STOCKLOC_FUNCTION_CODE_LEN, 0, IN)                       \
  X(item_code, TEXT, STOCKLOC_ITEM_LEN, 0, IN)                                    \
  X(location, TEXT, STOCKLOC_LOCATION_LEN, 0, IN)                                 \
  X(lot, TEXT, STOCKLOC_LOT_LEN, 0, IN)                                           \
  X(quantity, SIGNED_DIGITS, STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, IN) \
  X(unique_flag, FLAG, STOCKLOC_FLAG_LEN, 0, IN)                                  \
  X(mixed_items_flag, FLAG, STOCKLOC_FLAG_LEN, 0, IN)                             \
  X(items, DIGITS, STOCKLOC_COUNT_LEN, 0, INOUT)                                  \
  X(mixed_lots_flag, FLAG, STOCKLOC_FLAG_LEN, 0, IN)                              \
  X(lots, DIGITS, STOCKLOC_COUNT_LEN, 0, INOUT)                                   \
  X(weight, DIGITS, STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, INOUT)       \
  X(volume, DIGITS, STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, INOUT)       \
  X(area, DIGITS, STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, INOUT)

#define STOCKLOC_STKAVAIL_PARAMS(X)                                         \
  X(function_code, TEXT, STOCKLOC_FUNCTION_CODE_LEN, 0, IN)                 \
  X(group_code, TEXT, STOCKLOC_GROUP_LEN, 0, IN)                            \
  X(item_code, TEXT, STOCKLOC_ITEM_LEN, 0, IN)                              \
  X(location, TEXT, STOCKLOC_LOCATION_LEN, 0, IN)                           \
  X(lot, TEXT, STOCKLOC_LOT_LEN, 0, IN)                                     \
  X(entry_date, DIGITS, STOCKLOC_ENTRY_DATE_LEN, 0, OUT)                    \
  X(quantity, DIGITS, STOCKLOC_MEASURE_LEN, STOCKLOC_MEASURE_DECIMALS, OUT) \
  X(location_class, TEXT, STOCKLOC_LOCATION_CLASS_LEN, 0, IN)               \
  X(access_flag, FLAG, STOCKLOC_FLAG_LEN, 0, IN)                            \
  X(employee_registration, TEXT, STOCKLOC_EMPLOYEE_LEN, 0, IN)

#define STOCKLOC_RSVCHECK_PARAMS(X)                         \
  X(order_number, DIGITS, STOCKLOC_ORDER_NUMBER_LEN, 0, IN) \
  X(location_filter, TEXT, STOCKLOC_LOCATION_LEN, 0, IN)    \
  X(access_flag, FLAG, STOCKLOC_FLAG_LEN, 0, IN)            \
  X(location_submit_flag, FLAG, STOCKLOC_FLAG_LEN, 0, IN)   \
  X(user_context, TEXT, STOCKLOC_USER_CONTEXT_LEN, 0, IN)   \
  X(employee_registration, TEXT, STOCKLOC_EMPLOYEE_LEN, 0, IN)

/* LOCOCCUP: function_code "1" to "6", "A" to "I".                       19 parameters */
STOCKLOC_EXPORT int LOCOCCUP(char* function_code, /* in,  text 1 */
                             char* item_code, /* in,  text 16                                     */
                             char* location,  /* in,  text 10                                     */
                             char* lot,       /* in,  text 15                                     */
                             char* quantity,  /* in,  signed digits 11.3                          */
                             char* unique_flag,      /* in,  flag      */
                             char* mixed_items_flag, /* in,  flag */
                             char* items, /* in/out, digits 5.0                               */
                             char* mixed_lots_flag, /* in,  flag */
                             char* lots,   /* in/out, digits 5.0                               */
                             char* weight, /* in/out, digits 11.3                              */
                             char* volume, /* in/out, digits 11.3                              */
                             char* area,   /* in/out, digits 11.3                              */
                             char* return_code, /* out, digits 5.0 */
                             char* company, /* in,  text 2                                      */
                             char* unit,    /* in,  text 8                                      */
                             char* db_kind, /* in,  text 15                                     */
                             SQLHENV* env_handle,   /* in   */
                             SQLHDBC* conn_handle); /* in */

/* STKAVAIL: function_code "1" to "6".                                    16 parameters */
STOCKLOC_EXPORT int STKAVAIL(char* function_code,  /* in,  text 1                                 */
                             char* group_code,     /* in,  text 10                                */
                             char* item_code,      /* in,  text 16                                */
                             char* location,       /* in,  text 10                                */
                             char* lot,            /* in,  text 15                                */
                             char* entry_date,     /* out, digits 8.0 (DDMMYYYY)                  */
                             char* quantity,       /* out, digits 11.3                            */
                             char* location_class, /* in,  text 1                                 */
                             char* access_flag,    /* in,  text 1                                 */
                             char* employee_registration, /* in,  text 15 */
                             char* return_code,   /* out, digits 5.0                             */
                             char* company,       /* in,  text 2                                 */
                             char* unit,          /* in,  text 8                                 */
                             char* db_kind,       /* in,  text 15                                */
                             SQLHENV* env_handle, /* in                                          */
                             SQLHDBC* conn_handle); /* in */

/* RSVCHECK: validates all reservations of one order.                     12 parameters */
STOCKLOC_EXPORT int RSVCHECK(char* order_number, /* in,  digits 10.0                            */
                             char* location_filter, /* in,  text 10 */
                             char* access_flag, /* in,  text 1                                 */
                             char* location_submit_flag, /* in,  text 1 */
                             char* user_context, /* in,  text 8                                 */
                             char* employee_registration, /* in,  text 15 */
                             char* return_code,   /* out, digits 5.0                             */
                             char* company,       /* in,  text 2                                 */
                             char* unit,          /* in,  text 8                                 */
                             char* db_kind,       /* in,  text 15                                */
                             SQLHENV* env_handle, /* in                                          */
                             SQLHDBC* conn_handle); /* in */

/* Pointer types of the entries, for hosts that load the libraries themselves. */
typedef int (*stockloc_lococcup_fn)(char*, char*, char*, char*, char*, char*, char*, char*, char*,
                                    char*, char*, char*, char*, char*, char*, char*, char*,
                                    SQLHENV*, SQLHDBC*);
typedef int (*stockloc_stkavail_fn)(char*, char*, char*, char*, char*, char*, char*, char*, char*,
                                    char*, char*, char*, char*, char*, SQLHENV*, SQLHDBC*);
typedef int (*stockloc_rsvcheck_fn)(char*, char*, char*, char*, char*, char*, char*, char*, char*,
                                    char*, SQLHENV*, SQLHDBC*);

#ifdef __cplusplus
}
#endif

#endif /* STOCKLOC_H */
