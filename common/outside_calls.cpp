/*
 * Hands SQLNOTE the statement, environment and connection handles through call_program, which
 * records its result.
 */
#include "common/outside_calls.h"

namespace stockloc {

void report_failure(CallContext& ctx, SQLHSTMT* statement_handle) {
  call_program(ctx, sqlnote_entry(), statement_handle, ctx.params.env_handle,
               ctx.params.conn_handle);
}

}  // namespace stockloc
