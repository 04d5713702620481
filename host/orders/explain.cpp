#include "host/orders/explain.h"

#include "host/calls/entries.h"
#include "host/orders/explain/gather.h"
#include "host/orders/explain/mark.h"
#include "host/orders/explain/recording.h"
#include "host/orders/explain/render.h"
#include "host/orders/order_check.h"

namespace stockloc::host {

CallReport explain_order(Session& session, Connection& connection, const FieldRecord& record) {
  FieldRecord call = record;
  explain::Recording recording;
  CallReport report;
  {
    explain::Recorder recorder;
    report = call_entry(session, connection, kRsvcheckEntry, call);
    recording = recorder.take();
  }
  add_order_notes(connection, call, report);
  explain::Facts facts = explain::gather(std::move(recording), report.return_code);
  explain::read_stock_by_location(connection, facts);
  const explain::Mark mark = explain::mark(facts);
  report.explain = explain::render_json(facts, mark);
  report.explain_text = explain::render_text(facts, mark);
  return report;
}

}  // namespace stockloc::host
