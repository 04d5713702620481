// stockloc check-order ORDER | --orders FILE|- | --sample | [ORDER] --rows FILE|-
//
// One order: the call's report, exit status 0 for "00000", 1 for another code, 4 for "09999"
// (the check could not be made); a draft (--rows, draft_check.h) likewise, and 2 when its rows
// do not fit or the session cannot hold them. A list: one line per order and a summary, 0 when
// every order answered "00000", 4 when one answered "09999" or a line is not an order number,
// 1 otherwise. The sample: every order of the sample data set with the request it is made for,
// 0 when each answered the code it is made to show. With --require-reservations an order
// without reservations fails (1) as a failed check does.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

#include "db/loader.h"
#include "host/calls/failure.h"
#include "host/calls/text.h"
#include "host/cli/draft_input.h"
#include "host/cli/entry_command.h"
#include "host/cli/field_options.h"
#include "host/cli/order_table.h"
#include "host/cli/session_options.h"
#include "host/orders/batch.h"
#include "host/orders/draft_check.h"
#include "host/orders/explain.h"
#include "host/orders/order_check.h"
#include "host/orders/suggest.h"
#include "host/session/read_after.h"
#include "host/session/session.h"

namespace stockloc::host {

namespace {

int run_check_order(std::span<const std::string> words);

const std::vector<OptionSpec> kListOptions = {
    {"orders", "FILE|-", "check every order number of FILE (one a line; - = standard input)"},
    {"sample", "", "check every order of the sample data set with the request it is made for"},
    {"fail-list", "FILE", "write the orders of the list that did not answer 00000 to FILE"},
    {"explain", "",
     "with ORDER: after the answer, the order's items and locations with the figures that "
     "decided it, the failed check marked"},
    {"require-reservations", "",
     "an order without reservations fails (exit status 1, and on the fail list) instead of "
     "answering 00000 with a note"},
    {"jobs", "N",
     "check the list on N connections at once (default: the number of cores, at most 8 on SQLite "
     "without the statement cache, at most what the server accepts); the results keep the "
     "order of the list. With --suggest: try the locations on N connections at once, each "
     "with the draft in a table of its own session (default: as for a list, at most 4); the "
     "suggestions are the same"},
    {"rows", "FILE|-",
     "check a draft order: the reservations of FILE (- = standard input), one a line as CSV "
     "item,lot,location,quantity or as a JSON object with those members, in place of the "
     "stored ones; nothing is stored (ORDER, when given, is the draft's order number)"},
    {"max-rows", "N", "with --rows: the most rows a draft may hold (default 10000)"},
    {"after", "TOKEN",
     "read what a write on the primary committed before the check: TOKEN is the primary's "
     "pg_current_wal_lsn() (PostgreSQL) or @@gtid_binlog_pos (MariaDB) after the commit; a "
     "replica waits until it holds it (a Galera node reads with wsrep_sync_wait), at most "
     "--timeout or 30 s, else the check answers 09999"},
    {"reconnect-for", "SECONDS",
     "with a list: how long a connection that was lost, or whose server cannot serve, is tried "
     "again, to the next host of the connection string first (default 60); then the batch "
     "stops with exit status 3, the orders not checked listed"},
    {"suggest", "[N]",
     "with ORDER or --rows: for the first row the failed check names, up to N locations "
     "(default 5) where the order with that row moved there answers 00000, each as RSVCHECK "
     "answers it, the roomiest first; --timeout bounds the whole search"},
    {"suggest-for", "ITEM,LOT",
     "with --suggest: the row to move, by its item and lot (the lot may be blank: ITEM,)"},
};

// Reads the next order of `in`, skipping blank lines and comments; nothing at the end.
std::optional<BatchItem> next_order(std::istream& in, std::size_t& line,
                                    const FieldRecord& request) {
  std::string text;
  while (std::getline(in, text)) {
    ++line;
    const std::optional<std::string_view> entry = list_line(text);
    if (!entry) continue;
    BatchItem item;
    item.line = line;
    item.text = std::string(*entry);
    try {
      FieldRecord record = request;
      record.set("order_number", item.text, "order");
      item.record = std::move(record);
    } catch (const Failure& e) {
      item.error = e.what();
    }
    return item;
  }
  return std::nullopt;
}

// The stream of an input option: standard input for "-", else the file (a usage error with
// the reason when it cannot be read).
std::istream& open_input(const std::string& option, const std::string& name, std::ifstream& file,
                         const std::string& what = "a list of orders") {
  if (name == "-") return std::cin;
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec))
    usage_error(option + ": " + name + " is a folder, not " + what);
  file.open(name);
  if (!file) usage_error(option + ": cannot read " + name + ": " + std::strerror(errno));
  return file;
}

// The list's stream (open_input), and its number of orders when that is known beforehand.
std::istream& open_list(const std::string& name, std::ifstream& file,
                        std::optional<std::size_t>& lines) {
  if (name == "-") return std::cin;
  open_input("--orders", name, file);
  std::error_code ec;
  if (std::filesystem::is_regular_file(name, ec)) {
    std::size_t count = 0;
    std::string text;
    while (std::getline(file, text)) {
      if (list_line(text)) ++count;
    }
    lines = count;
    file.clear();
    file.seekg(0);
  }
  return file;
}

// The items of the sample: each order with the request it is made for.
std::vector<BatchItem> sample_items(const FieldRecord& request) {
  std::vector<BatchItem> items;
  for (const db::SampleOrder& order : db::sample_orders()) {
    FieldRecord record = request;
    record.set("order_number", order.order_number, "sample order");
    if (!order.location_filter.empty())
      record.set("location_filter", order.location_filter, "sample location filter");
    record.set("access_flag", order.access_flag, "sample access flag");
    if (!order.employee_registration.empty())
      record.set("employee_registration", order.employee_registration, "sample employee");
    BatchItem item;
    item.text = order.order_number;
    item.record = std::move(record);
    item.note = order.description;
    item.expected = order.expected_code;
    items.push_back(std::move(item));
  }
  return items;
}

// A report with the list's columns (for the CSV header).
CallReport list_columns(const FieldRecord& request) {
  CallReport columns;
  columns.entry = std::string(kRsvcheckEntry.program.entry);
  report_fields(request, "", columns);
  return columns;
}

// Checks the items `next` gives on `jobs` connections (`settings` holds the rest); the exit
// status.
int run_list(Session& session, std::optional<std::size_t> jobs, BatchSettings settings,
             const OrderTableOptions& options, const CallReport& columns,
             const std::function<std::optional<BatchItem>()>& next) {
  settings.jobs = jobs ? *jobs : default_jobs(session.connection());
  if (options.total)
    settings.jobs = std::max<std::size_t>(1, std::min(settings.jobs, *options.total));
  // An explicit --jobs is held to what the server accepts, as the default is: more
  // connections than it takes would stop the whole batch ("too many clients"). Asked on a
  // connection of its own, closed before the batch opens its own.
  if (jobs && settings.jobs > 1)
    if (const auto free = session.connect()->free_connections();
        free && std::max<std::size_t>(1, *free) < settings.jobs) {
      settings.jobs = std::max<std::size_t>(1, *free);
      std::cerr << "stockloc: --jobs " << *jobs << ": the server accepts " << *free
                << " more connection" << (*free == 1 ? "" : "s") << "; the list is checked on "
                << settings.jobs << "\n";
    }
  OrderTable table(std::cout, options, columns);
  const BatchOutcome outcome =
      run_batch(session, settings, next, [&](const BatchItem& item, const CallReport* report) {
        if (report)
          table.add(*report, item.note, item.expected);
        else
          table.add_invalid(item.line, item.text, item.error);
      });
  table.finish();
  if (!outcome.reason.empty()) {
    std::string orders;
    for (const std::string& order : outcome.unchecked) orders += " " + order;
    unreachable(outcome.reason + "\n" + std::to_string(outcome.unchecked.size()) + " order" +
                (outcome.unchecked.size() == 1 ? "" : "s") + " not checked:" + orders);
  }
  return table.status();
}

// The sample's request as its columns show it: each request field that every sample order
// sets alike at that value, so that the lines of one order checked with other options are
// marked with them.
FieldRecord common_request(FieldRecord request, const std::vector<BatchItem>& items) {
  const auto fields = request.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!request_field(fields[i].name) || items.empty()) continue;
    const std::string& first = items.front().record->entered(i);
    const bool alike = std::all_of(items.begin(), items.end(), [&](const BatchItem& item) {
      return item.record->entered(i) == first;
    });
    if (alike && !first.empty()) request.set(fields[i].name, first, "sample request");
  }
  return request;
}

int run_check_order(std::span<const std::string> words) {
  const CommandSpec& command = *find_command("check-order");
  const std::optional<Arguments> arguments = parse_command(words, command);
  if (!arguments) return kExitOk;
  const auto& positional = arguments->positional();
  const bool list = arguments->given("orders");
  const bool sample = arguments->given("sample");
  const bool draft = arguments->given("rows");
  if (positional.size() > 1) usage_error("check-order takes one order number");
  if (draft && (list || sample))
    usage_error("--rows checks one draft order; it does not go with --orders or --sample");
  if (!draft && (positional.empty() ? 0 : 1) + (list ? 1 : 0) + (sample ? 1 : 0) != 1)
    usage_error(
        "check-order needs exactly one of: an order number, --orders FILE|-, --sample, --rows "
        "FILE|-");
  if (arguments->given("max-rows") && !draft) usage_error("--max-rows goes with --rows");
  if (sample)
    for (const FieldSpec& field : kRsvcheckEntry.fields)
      if (request_field(field.name) && arguments->given(field.option))
        usage_error("--sample checks each order with its own request; --" +
                    std::string(field.option) + " does not go with it");
  const std::optional<std::string> fail_list = arguments->value("fail-list");
  const bool require_reservations = arguments->given("require-reservations");
  if (fail_list && positional.size() == 1)
    usage_error("--fail-list goes with a list of orders (--orders or --sample)");
  if (arguments->given("explain") && positional.size() != 1 && !draft)
    usage_error("--explain goes with one order number or a draft (--rows)");
  const bool suggest = arguments->given("suggest") || arguments->given("suggest-for");
  if (suggest && positional.size() != 1 && !draft)
    usage_error("--suggest goes with one order number or a draft (--rows)");
  SuggestRequest suggestion;
  if (const auto value = arguments->value("suggest"); value && !value->empty())
    suggestion.limit = static_cast<std::size_t>(whole_number_option("suggest", *value, 1, 1000));
  if (const auto value = arguments->value("suggest-for")) {
    const std::size_t comma = value->find(',');
    if (comma == std::string::npos)
      usage_error("--suggest-for: \"" + *value + "\" is not ITEM,LOT (the lot may be blank)");
    // Checked as a row's item and lot are.
    const DraftRow row =
        read_draft_row({std::string_view(*value).substr(0, comma),
                        std::string_view(*value).substr(comma + 1), "", "0"},
                       [](std::size_t column) {
                         return std::string("--suggest-for ") + (column == 0 ? "ITEM" : "LOT");
                       });
    suggestion.row = {row.item, row.lot};
  }
  std::optional<std::size_t> jobs;
  if (const auto value = arguments->value("jobs")) {
    if (positional.size() == 1 && !suggest)
      usage_error("--jobs goes with a list of orders (--orders or --sample) or --suggest");
    jobs = static_cast<std::size_t>(whole_number_option("jobs", *value, 1, 1000));
  }
  BatchSettings batch;
  if (const auto value = arguments->value("reconnect-for")) {
    if (positional.size() == 1)
      usage_error("--reconnect-for goes with a list of orders (--orders or --sample)");
    batch.reconnect_for =
        std::chrono::seconds(whole_number_option("reconnect-for", *value, 0, 86400));
  }
  const std::optional<std::string> after = arguments->value("after");
  if (after && !is_read_after_token(*after))
    usage_error("--after: \"" + *after +
                "\" is neither a PostgreSQL LSN (0/3000148) nor a MariaDB GTID list (0-1-42)");
  if (after && (arguments->given("explain") || draft))
    usage_error("--after goes with a stored order or a list, not with --explain or --rows");
  batch.after = after;

  FieldRecord request(kRsvcheckEntry.fields);
  read_fields(request, *arguments);
  const SessionOptions options = read_session_options(*arguments);
  if (arguments->given("explain") && options.format == OutputFormat::csv)
    usage_error(
        "--explain has no CSV form (its items and locations are not one row): use "
        "--json, or the text");
  // The list is opened before anything is loaded or connected: a list that cannot be read
  // is a usage error.
  std::ifstream file;
  std::optional<std::size_t> lines;
  std::istream* in = list ? &open_list(*arguments->value("orders"), file, lines) : nullptr;
  // A draft's rows are read and checked, every one, before anything is loaded or connected.
  std::vector<DraftRow> rows;
  if (draft) {
    const std::size_t max_rows =
        arguments->given("max-rows")
            ? static_cast<std::size_t>(
                  whole_number_option("max-rows", *arguments->value("max-rows"), 1, 100'000'000))
            : kDefaultMaxDraftRows;
    rows = read_draft_rows(
        open_input("--rows", *arguments->value("rows"), file, "a draft order's rows"), max_rows);
  }
  Session session(options, kRsvcheckEntry.program);
  OrderTableOptions table{.format = session.format(),
                          .quiet = session.quiet(),
                          .total = lines,
                          .fail_list = fail_list,
                          .require_reservations = require_reservations,
                          .sample = sample};
  if (sample) {
    std::vector<BatchItem> items = sample_items(request);
    table.total = items.size();
    const CallReport columns = list_columns(common_request(request, items));
    std::size_t at = 0;
    return run_list(session, jobs, batch, table, columns, [&]() -> std::optional<BatchItem> {
      if (at == items.size()) return std::nullopt;
      return std::move(items[at++]);
    });
  }
  if (list) {
    std::size_t line = 0;
    return run_list(session, jobs, batch, table, list_columns(request),
                    [&] { return next_order(*in, line, request); });
  }

  CallReport report;
  if (suggest) {
    if (options.connection.timeout)
      suggestion.deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(*options.connection.timeout);
    try {
      if (!draft) rows = stored_draft_rows(session.connection(), request);
      suggestion.jobs = jobs ? *jobs : default_suggest_jobs(session.connection());
      report = suggest_locations(session, session.connection(), request, rows, suggestion,
                                 arguments->given("explain"));
      if (draft) report.notes.push_back(draft_note(rows.size()));
    } catch (const DraftRefused& refused) {
      std::cerr << "stockloc: no location is suggested: " << refused.what() << "\n";
      return kExitUsage;
    }
  } else if (draft) {
    try {
      report =
          check_draft(session, session.connection(), request, rows, arguments->given("explain"));
    } catch (const DraftRefused& refused) {
      // Not a usage to mend: the reason alone, and nothing checked in the draft's place.
      std::cerr << "stockloc: the draft is not checked: " << refused.what() << "\n";
      return kExitUsage;
    }
  } else {
    report = arguments->given("explain")
                 ? explain_order(session, session.connection(), request)
                 : check_order(session, session.connection(), request, after);
  }
  if (!session.quiet()) print_report(std::cout, report, session.format());
  if (require_reservations && without_reservations(report)) return kExitCodeSet;
  return exit_status(report);
}

}  // namespace

CommandSpec check_order_command() {
  return with_entry_options(
      {.name = "check-order",
       .usage = {"ORDER [options]", "--orders FILE|- [options]", "--sample [options]",
                 "[ORDER] --rows FILE|- [options]"},
       .summary = "validates every reservation of an order (RSVCHECK)",
       .details = "ORDER: order_number, digits 10. A list: one order number a line (blank "
                  "lines and lines\nstarting with # are skipped), one result a line, then a "
                  "summary.\n",
       .options = kListOptions,
       .run = &run_check_order},
      kRsvcheckEntry);
}

}  // namespace stockloc::host
