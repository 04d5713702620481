/*
 * A small host of the stock-location suite in C: it opens an ODBC connection, calls RSVCHECK
 * for one order through include/stockloc.h, and prints the return code.
 *
 *   check_order CONNECTION_STRING ORDER [COMPANY UNIT]
 *
 * COMPANY and UNIT default to "01" and "NORTE" (those of the sample data set); the fields are
 * filled with the helpers of include/stockloc_fields.h. Exit status 0 when the order passes
 * ("00000"), 1 for any other code, 2 for bad usage, 3 when the database cannot be reached.
 */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <string.h>

#include "stockloc.h"
#include "stockloc_fields.h"

static void print_diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1];
  SQLCHAR text[SQL_MAX_MESSAGE_LENGTH];
  SQLINTEGER native;
  SQLSMALLINT length;
  SQLSMALLINT record;
  for (record = 1; SQLGetDiagRec(type, handle, record, state, &native, text, sizeof text,
                                 &length) == SQL_SUCCESS;
       ++record)
    fprintf(stderr, "check_order: [%s] %s\n", (const char*)state, (const char*)text);
}

int main(int argc, char** argv) {
  char order_number[STOCKLOC_ORDER_NUMBER_LEN];
  char location_filter[STOCKLOC_LOCATION_LEN];
  char access_flag[STOCKLOC_FLAG_LEN] = {'N'};
  char location_submit_flag[STOCKLOC_FLAG_LEN] = {'N'};
  char user_context[STOCKLOC_USER_CONTEXT_LEN];
  char employee_registration[STOCKLOC_EMPLOYEE_LEN];
  char return_code[STOCKLOC_RETURN_CODE_LEN];
  char company[STOCKLOC_COMPANY_LEN];
  char unit[STOCKLOC_UNIT_LEN];
  char db_kind[STOCKLOC_DB_KIND_LEN];
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLRETURN rc;
  int result;

  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: check_order CONNECTION_STRING ORDER [COMPANY UNIT]\n");
    return 2;
  }
  if (!stockloc_put_digits(order_number, sizeof order_number, 0, argv[2]) ||
      !stockloc_put_text(company, sizeof company, argc == 5 ? argv[3] : "01") ||
      !stockloc_put_text(unit, sizeof unit, argc == 5 ? argv[4] : "NORTE")) {
    fprintf(stderr, "check_order: ORDER is up to %d digits, COMPANY text %d, UNIT text %d\n",
            STOCKLOC_ORDER_NUMBER_LEN, STOCKLOC_COMPANY_LEN, STOCKLOC_UNIT_LEN);
    return 2;
  }
  stockloc_put_text(location_filter, sizeof location_filter, "");
  stockloc_put_text(user_context, sizeof user_context, "");
  stockloc_put_text(employee_registration, sizeof employee_registration, "");
  stockloc_put_text(db_kind, sizeof db_kind, "");

  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    print_diagnostics(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 3;
  }

  result = RSVCHECK(order_number, location_filter, access_flag, location_submit_flag, user_context,
                    employee_registration, return_code, company, unit, db_kind, &env, &dbc);
  printf("order %.*s: %.*s (result %d)\n", STOCKLOC_ORDER_NUMBER_LEN, order_number,
         STOCKLOC_RETURN_CODE_LEN, return_code, result);

  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return memcmp(return_code, STOCKLOC_RC_OK, STOCKLOC_RETURN_CODE_LEN) == 0 ? 0 : 1;
}
