/*
 * Gathers what the exported hook is passed into one shared state, which tests read, clear and take
 * the hook's answer from.
 */
#include "tests/faults/fake_odbc/sqlnote_reports.h"

namespace stockloc::fake {

namespace {

struct Reports {
  std::vector<Report> kept;
  int result = 1;
};

Reports& state() {
  static Reports r;
  return r;
}

}  // namespace

const std::vector<Report>& reports() { return state().kept; }

// References got from reports() stay valid and then show an empty list.
void clear_reports() { state() = Reports{}; }

void set_report_result(int r) { state().result = r; }

}  // namespace stockloc::fake

// Called by the SQLNOTE double of the fake suite root.
extern "C" __attribute__((visibility("default"))) int stockloc_fake_sqlnote(
    SQLHSTMT* statement_handle, SQLHENV* env, SQLHDBC* conn) {
  // Copies the handles themselves, so all three pointers must be non-null.
  stockloc::fake::state().kept.push_back({*statement_handle, *env, *conn});
  return stockloc::fake::state().result;
}
