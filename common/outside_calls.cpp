#include "common/outside_calls.h"

namespace stockloc {

void report_failure(CallContext& ctx, SQLHSTMT* statement_handle) {
  call_program(ctx, sqlnote_entry(), statement_handle, ctx.params.env_handle,
               ctx.params.conn_handle);
}

NumberValue numparse(CallContext& ctx, const NumberText& text) {
  NumberText argument = text;  // NUMPARSE takes its arguments by address
  NumberValue value;
  call_program(ctx, numparse_entry(), argument.data(), value.data());
  return value;
}

}  // namespace stockloc
