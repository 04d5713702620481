/*
 * Makes one RSVCHECK call under a recorder and turns the recording into an explanation. Both entry
 * points share the recorded call and differ in whether the host reads the database afterwards and
 * whether a text is rendered beside the JSON.
 */
#include "host/orders/explain.h"

#include "host/calls/entries.h"
#include "host/orders/explain/gather.h"
#include "host/orders/explain/mark.h"
#include "host/orders/explain/recording.h"
#include "host/orders/explain/render.h"
#include "host/orders/order_check.h"

namespace stockloc::host {

namespace {

// RSVCHECK's call for `record`, recorded, and the facts gathered from it; the host's own
// reads after the call when `host_reads`.
explain::Facts recorded_call(Session& session, Connection& connection, const FieldRecord& record,
                             bool host_reads, CallReport& report) {
  FieldRecord call = record;
  explain::Recording recording;
  {
    // The recorder's scope ends before the host's own reads below, so the recording holds the
    // entry's statements and calls and not the host's.
    explain::Recorder recorder;
    report = call_entry(session, connection, kRsvcheckEntry, call);
    recording = recorder.take();
  }
  if (host_reads) add_order_notes(connection, call, report);
  explain::Facts facts = explain::gather(std::move(recording), report.return_code);
  if (host_reads) explain::read_stock_by_location(connection, facts);
  return facts;
}

}  // namespace

CallReport explain_order(Session& session, Connection& connection, const FieldRecord& record) {
  CallReport report;
  // The report is filled through the reference; the facts and the one mark then feed both
  // renderings, so JSON and text point at the same item or location.
  const explain::Facts facts = recorded_call(session, connection, record, true, report);
  const explain::Mark mark = explain::mark(facts);
  report.explain = explain::render_json(facts, mark);
  report.explain_text = explain::render_text(facts, mark);
  return report;
}

CallReport explain_call(Session& session, Connection& connection, const FieldRecord& record) {
  CallReport report;
  const explain::Facts facts = recorded_call(session, connection, record, false, report);
  report.explain = explain::render_json(facts, explain::mark(facts));
  return report;
}

}  // namespace stockloc::host
