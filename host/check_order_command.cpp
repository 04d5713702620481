// stockloc check-order ORDER | --orders FILE|- | --sample
//
// One order: the call's report, exit status 0 for "00000" and 1 for another code. A list:
// one line per order and a summary, 0 when every order answered "00000", 1 otherwise (an
// invalid line counts as not "00000"). The sample: every order of the sample data set with the
// request it is made for, 0 when each answered the code it is made to show.
#include <fstream>
#include <iostream>
#include <optional>

#include "db/loader.h"
#include "host/commands.h"
#include "host/failure.h"
#include "host/field_input.h"
#include "host/order_check.h"
#include "host/order_table.h"

namespace stockloc::host {

namespace {

// Built on the first call and shared by the parser and print_help, so the help lists the same
// options that are accepted.
const std::vector<OptionSpec>& options() {
  static const std::vector<OptionSpec> option_table = [] {
    // A copy, since the shared request options must stay without "orders" and "sample": the
    // --sample branch walks them to refuse each one.
    std::vector<OptionSpec> own = kOrderRequestOptions;
    own.push_back(
        {"orders", "FILE|-", "check every order number of FILE (one a line; - = standard input)"});
    own.push_back(
        {"sample", "", "check every order of the sample data set with the request it is made for"});
    return with_common_options(std::move(own));
  }();
  return option_table;
}

void print_help() {
  std::cout << "usage: stockloc check-order ORDER [options]\n"
               "       stockloc check-order --orders FILE|- [options]\n"
               "       stockloc check-order --sample [options]\n"
               "Validates every reservation of an order (RSVCHECK). ORDER: order_number, "
               "digits 10.\n\n"
            << describe_options(options());
}

// A line of the list, valid or not. When number is empty, error says why, and line and text let
// the table point at the entry.
struct ListedOrder {
  std::size_t line;
  std::string text;
  std::optional<OrderNumber> number;
  std::string error;
};

// Reads the stream to its end and keeps the list's order. A line that is not an order number
// becomes an entry with its error, so one bad line does not stop the others from being checked.
std::vector<ListedOrder> read_order_list(std::istream& in) {
  std::vector<ListedOrder> orders;
  std::string text;
  for (std::size_t line = 1; std::getline(in, text); ++line) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos || text[begin] == '#') continue;
    // getline leaves the \r of a CRLF file in place. For "  42 \r" begin is 2 and the last kept
    // character is at 3, so 3 + 1 - 2 = 2 characters remain.
    text = text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
    ListedOrder order{line, text, std::nullopt, {}};
    try {
      order.number = read_order_number("order", text);
    } catch (const Failure& e) {
      order.error = e.what();
    }
    orders.push_back(std::move(order));
  }
  return orders;
}

std::vector<ListedOrder> read_order_file(const std::string& name) {
  if (name == "-") return read_order_list(std::cin);
  std::ifstream file(name);
  if (!file) usage_error("--orders: cannot read " + name);
  return read_order_list(file);
}

// A sample order ready to check: expected is the code it should answer, which the table compares
// with the real one.
struct SampleCheck {
  OrderNumber number;
  OrderRequest request;
  std::string expected;
  std::string note;
};

std::vector<SampleCheck> sample_checks() {
  std::vector<SampleCheck> checks;
  for (const db::SampleOrder& order : db::sample_orders()) {
    // The request starts empty and is filled field by field below; the other values follow the
    // member order of SampleCheck.
    SampleCheck check{read_order_number("sample order", order.order_number),
                      {},
                      order.expected_code,
                      order.description};
    check.request.location_filter = text_field<STOCKLOC_LOCATION_LEN>(
        {"sample location filter", "location_filter"}, order.location_filter);
    check.request.access_flag =
        flag_field({"sample access flag", "access_flag"}, order.access_flag);
    check.request.employee_registration = text_field<STOCKLOC_EMPLOYEE_LEN>(
        {"sample employee", "employee_registration"}, order.employee_registration);
    checks.push_back(std::move(check));
  }
  return checks;
}

}  // namespace

// Settles the mode and reads the input of that mode before opening the session, so a usage error
// or an unreadable list ends the command first. Each mode then checks its orders one after another
// on a single session.
int run_check_order(std::span<const std::string> words) {
  const std::optional<CommandLine> command = read_command_line(words, options(), print_help);
  if (!command) return kExitOk;
  const Arguments& arguments = command->arguments;
  const SessionOptions& session_options = command->session;
  const OrderRequest request = read_order_request(arguments);
  const auto& positional = arguments.positional();
  // Counts the modes asked for: ORDER with --sample gives 2 and no argument gives 0, both refused
  // below. Several order numbers still count as 1, which is why their number is tested separately.
  const int modes = (positional.empty() ? 0 : 1) + (arguments.given("orders") ? 1 : 0) +
                    (arguments.given("sample") ? 1 : 0);
  if (positional.size() > 1) usage_error("check-order takes one order number");
  if (modes != 1)
    usage_error(
        "check-order needs exactly one of: an order number, --orders FILE|-, "
        "--sample");

  if (arguments.given("sample")) {
    for (const OptionSpec& option : kOrderRequestOptions)
      if (arguments.given(option.name))
        usage_error("--sample checks each order with its own request; --" +
                    std::string(option.name) + " does not go with it");
    // Collected before the table is made, because the table is given the number of rows at the
    // start.
    const std::vector<SampleCheck> checks = sample_checks();
    Session session(session_options, kRsvcheck);
    OrderTable table(std::cout, session.json(), checks.size());
    for (const SampleCheck& check : checks)
      table.add(check_order(session, check.number, check.request), check.note, check.expected);
    table.finish();
    // Success here means that each order gave its expected code, which may be an error code; the
    // list below asks for all_ok instead.
    return table.all_expected() ? kExitOk : kExitCodeSet;
  }

  if (auto file = arguments.value("orders")) {
    const std::vector<ListedOrder> orders = read_order_file(*file);
    Session session(session_options, kRsvcheck);
    OrderTable table(std::cout, session.json(), orders.size());
    // The request from the command line applies to every order of the list. Invalid lines are
    // reported in their place without a call.
    for (const ListedOrder& order : orders) {
      if (order.number)
        table.add(check_order(session, *order.number, request), {}, {});
      else
        table.add_invalid(order.line, order.text, order.error);
    }
    table.finish();
    return table.all_ok() ? kExitOk : kExitCodeSet;
  }

  // The mode count leaves exactly one positional argument here, so front() exists. Unlike in a
  // list, a Failure from a bad number is not caught and ends the command.
  const OrderNumber number = read_order_number("ORDER", positional.front());
  Session session(session_options, kRsvcheck);
  const CallReport report = check_order(session, number, request);
  print_report(std::cout, report, session.json());
  return report.ok() ? kExitOk : kExitCodeSet;
}

}  // namespace stockloc::host
