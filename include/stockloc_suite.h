/*
 * stockloc_suite: the contracts of the suite's outside programs that the entries of
 * stockloc.h call, for sites that write their own. Stand-ins of every one are built with
 * stockloc (they accept every request); a site may put its own in the suite tree instead.
 *
 *   SQLNOTE   ROOT/PGMS/SQLNOTE.so       reports a failed ODBC call
 *   NUMPARSE  ROOT/PGMS/NUMPARSE.so      reads the driver's text of a number
 *   AUXPROGA  ROOT/PGMS/STK/AUXPROGA.so  outside check of a record (an item, a location)
 *   AUXPROGB  ROOT/PGMS/STK/AUXPROGB.so  outside check of one reserved row
 *   AUXPROGC  ROOT/PGMS/STK/AUXPROGC.so  outside check of a new location
 *
 * Each library exports exactly its entry, named like the file. The rules of stockloc.h hold
 * for every parameter: fixed-width fields passed by address, not NUL-terminated, owned by the
 * caller and kept by no program after it returns. The last six parameters of AUXPROGA, B and
 * C are the calling entry's own context fields (return_code, company, unit, db_kind and the
 * two handles): a code a program writes into return_code is at once the entry's answer, and
 * reaches the host unchanged. A program that cannot be loaded makes the call answer "09999".
 */
#ifndef STOCKLOC_SUITE_H
#define STOCKLOC_SUITE_H

#include "stockloc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Field widths of the outside programs' own parameters, in characters. */
enum {
  STOCKLOC_NUMPARSE_TEXT_LEN = 18,
  STOCKLOC_NUMPARSE_VALUE_LEN = 18, /* signed digits 18.8 */
  STOCKLOC_NUMPARSE_DECIMALS = 8,
  STOCKLOC_TABLE_NAME_LEN = 8,
  STOCKLOC_RECORD_KEY_LEN = 80,
  STOCKLOC_SUBMIT_TEXT_LEN = 8
};

/* The outside programs' parameter fields in order, as stockloc.h lists the entries':
 * X(name, kind, width, decimals, direction) once per field of the program's own; the
 * STOCKLOC_CONTEXT_PARAMS follow them, then the two handles. */
#define STOCKLOC_AUXPROGA_PARAMS(X)                            \
  X(request_code, TEXT, STOCKLOC_FLAG_LEN, 0, IN)              \
  X(request_mode, TEXT, STOCKLOC_FLAG_LEN, 0, IN)              \
  X(employee_registration, TEXT, STOCKLOC_EMPLOYEE_LEN, 0, IN) \
  X(user_context, TEXT, STOCKLOC_USER_CONTEXT_LEN, 0, IN)      \
  X(table_name, TEXT, STOCKLOC_TABLE_NAME_LEN, 0, IN)          \
  X(record_key, TEXT, STOCKLOC_RECORD_KEY_LEN, 0, IN)
#define STOCKLOC_AUXPROGB_PARAMS(X)                \
  X(call_function, TEXT, STOCKLOC_FLAG_LEN, 0, IN) \
  X(location, TEXT, STOCKLOC_LOCATION_LEN, 0, IN)  \
  X(item, TEXT, STOCKLOC_ITEM_LEN, 0, IN)          \
  X(group, TEXT, STOCKLOC_GROUP_LEN, 0, IN)
#define STOCKLOC_AUXPROGC_PARAMS(X)                     \
  X(call_function, TEXT, STOCKLOC_FLAG_LEN, 0, IN)      \
  X(location, TEXT, STOCKLOC_LOCATION_LEN, 0, IN)       \
  X(submit_text, TEXT, STOCKLOC_SUBMIT_TEXT_LEN, 0, IN) \
  X(employee_registration, TEXT, STOCKLOC_EMPLOYEE_LEN, 0, IN)

/* Reports every diagnostic record of a failed ODBC call (statement, then connection, then
 * environment), one line each on standard error; returns non-zero. */
STOCKLOC_EXPORT int SQLNOTE(SQLHSTMT* statement_handle, /* in, the failed call's statement */
                            SQLHENV* env_handle,        /* in                              */
                            SQLHDBC* conn_handle);      /* in                              */

/* Converts the driver's text of a number (sign, digits, point, fraction, exponent; blank is
 * zero) into signed digits 18.8; returns non-zero when the text is not a number (the value
 * is then zero). */
STOCKLOC_EXPORT int NUMPARSE(char* numparse_text,   /* in,  text 18             */
                             char* numparse_value); /* out, signed digits 18.8 */

/* Outside checks; each answers only through return_code ("00000" = accepted). */
STOCKLOC_EXPORT int AUXPROGA(char* request_code,          /* in,  text 1                   */
                             char* request_mode,          /* in,  text 1                   */
                             char* employee_registration, /* in,  text 15                  */
                             char* user_context,          /* in,  text 8                   */
                             char* table_name,            /* in,  text 8: "ADMAESTQ", ...  */
                             char* record_key,            /* in,  text 80                  */
                             char* return_code,           /* in/out, digits 5.0            */
                             char* company,               /* in,  text 2                   */
                             char* unit,                  /* in,  text 8                   */
                             char* db_kind,               /* in,  text 15                  */
                             SQLHENV* env_handle,         /* in                            */
                             SQLHDBC* conn_handle);       /* in                            */
STOCKLOC_EXPORT int AUXPROGB(char* call_function,         /* in,  text 1         */
                             char* location,              /* in,  text 10        */
                             char* item,                  /* in,  text 16        */
                             char* group,                 /* in,  text 10        */
                             char* return_code,           /* in/out, digits 5.0  */
                             char* company,               /* in,  text 2         */
                             char* unit,                  /* in,  text 8         */
                             char* db_kind,               /* in,  text 15        */
                             SQLHENV* env_handle,         /* in                  */
                             SQLHDBC* conn_handle);       /* in                  */
STOCKLOC_EXPORT int AUXPROGC(char* call_function,         /* in,  text 1         */
                             char* location,              /* in,  text 10        */
                             char* submit_text,           /* in,  text 8         */
                             char* employee_registration, /* in,  text 15        */
                             char* return_code,           /* in/out, digits 5.0  */
                             char* company,               /* in,  text 2         */
                             char* unit,                  /* in,  text 8         */
                             char* db_kind,               /* in,  text 15        */
                             SQLHENV* env_handle,         /* in                  */
                             SQLHDBC* conn_handle);       /* in                  */

/* Pointer types of the programs, for callers that load the libraries themselves. */
typedef int (*stockloc_sqlnote_fn)(SQLHSTMT*, SQLHENV*, SQLHDBC*);
typedef int (*stockloc_numparse_fn)(char*, char*);
typedef int (*stockloc_auxproga_fn)(char*, char*, char*, char*, char*, char*, char*, char*, char*,
                                    char*, SQLHENV*, SQLHDBC*);
typedef int (*stockloc_auxprogb_fn)(char*, char*, char*, char*, char*, char*, char*, char*,
                                    SQLHENV*, SQLHDBC*);
typedef int (*stockloc_auxprogc_fn)(char*, char*, char*, char*, char*, char*, char*, char*,
                                    SQLHENV*, SQLHDBC*);

#ifdef __cplusplus
}
#endif

#endif /* STOCKLOC_SUITE_H */
