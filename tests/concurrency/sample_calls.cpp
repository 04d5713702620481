/*
 * Turns the sample data into a list of calls and runs them. sample_calls reads the keys and hands
 * each to rsvcheck, stkavail or lococcup, which return a name and a lambda. The lambdas capture
 * their keys by value and build fresh fields on every run, so a call can be repeated, or made on
 * another connection. answers then runs the list in order, and callers match its strings to the
 * calls by index.
 */
#include "tests/concurrency/sample_calls.h"

#include <set>

#include "stockloc.h"
#include "tests/lococcup/occupancy_call.h"
#include "tests/rsvcheck/order_check.h"
#include "tests/stkavail/stkavail_call.h"

namespace stockloc::concurrency_test {

namespace {

using stkavail_test::StkavailCall;
using testing_lococcup::OccupancyCall;

// A NULL column becomes an empty string, so a row that holds one still gives a key.
std::string value(const db::Value& v) { return v.value_or(""); }

std::string answer_of(const StkavailCall& c, int result) {
  return c.all_fields() + std::string(c.return_code.view()) + "|" + std::to_string(result);
}

SampleCall stkavail(const std::string& function, const std::string& group, const std::string& item,
                    const std::string& location, const std::string& lot,
                    const std::string& location_class) {
  return {"STKAVAIL " + function + " " + group + item + " " + location + " " + lot,
          [=](SQLHENV env, SQLHDBC dbc) {
            StkavailCall c;
            c.function_code.set(function);
            c.group_code.set(group);
            c.item_code.set(item);
            c.location.set(location);
            c.lot.set(lot);
            c.location_class.set(location_class);
            // The entry takes pointers to the handles. These point at the lambda's own parameters,
            // so the caller's handles cannot be changed through them.
            const int result = c.run(STKAVAIL, &env, &dbc);
            return answer_of(c, result);
          }};
}

SampleCall lococcup(const std::string& function, const std::string& item,
                    const std::string& location, const std::string& lot) {
  return {"LOCOCCUP " + function + " " + item + " " + location + " " + lot,
          [=](SQLHENV env, SQLHDBC dbc) {
            OccupancyCall c;
            c.function_code.set(function);
            c.item_code.set(item);
            c.location.set(location);
            c.lot.set(lot);
            // The same amounts go into every call, so answers differ only by function, keys and
            // stored data.
            c.quantity.set(testing_lococcup::number("2.5"));
            c.weight.set(testing_lococcup::number("1"));
            c.volume.set(testing_lococcup::number("1"));
            c.area.set(testing_lococcup::number("1"));
            c.env = env;
            c.dbc = dbc;
            const int result = c.run(LOCOCCUP);
            std::string a;
            // The "|" after each field keeps the boundaries visible: without it, text moving from
            // one field to the next could give the same string.
            for (std::string_view f : {c.items.view(), c.lots.view(), c.weight.view(),
                                       c.volume.view(), c.area.view(), c.return_code.view()})
              a.append(f).push_back('|');
            return a + std::to_string(result);
          }};
}

SampleCall rsvcheck(const db::SampleOrder& o) {
  // The capture copies the whole order, so the call does not depend on the caller's loop variable.
  return {"RSVCHECK " + o.order_number + " " + o.location_filter + " " + o.access_flag,
          [=](SQLHENV env, SQLHDBC dbc) {
            testing::OrderCheck c(o.order_number);
            c.location_filter.set(o.location_filter);
            c.access_flag.set(o.access_flag);
            c.employee_registration.set(o.employee_registration);
            // The entry is called directly so that its integer result can join the return code in
            // the answer.
            const int result =
                RSVCHECK(c.order_number.data(), c.location_filter.data(), c.access_flag.data(),
                         c.location_submit_flag.data(), c.user_context.data(),
                         c.employee_registration.data(), c.return_code.data(), c.company.data(),
                         c.unit.data(), c.db_kind.data(), &env, &dbc);
            return std::string(c.return_code.view()) + "|" + std::to_string(result);
          }};
}

}  // namespace

std::vector<SampleCall> sample_calls(testsupport::TestDatabase& database) {
  std::vector<SampleCall> calls;
  for (const db::SampleOrder& o : db::sample_orders()) calls.push_back(rsvcheck(o));
  // Each row of this query gives 12 calls: four of STKAVAIL and eight of LOCOCCUP.
  const db::Rows stock = database.query(
      "SELECT AESTQ_COD_ITEM, AESTQ_LOCALIZACAO, AESTQ_LOTE FROM ADMAESTQ WHERE AESTQ_EMPRESA = "
      "'01' AND AESTQ_UNIDADE = 'NORTE' ORDER BY 1, 2, 3");
  for (const db::Row& r : stock) {
    const std::string item = value(r[0]), location = value(r[1]), lot = value(r[2]);
    for (const char* function : {"1", "2", "6"})
      calls.push_back(stkavail(function, "", item, location, lot, "6"));
    // The location becomes a pattern of its first character: "R01" gives "R%", and an empty
    // location gives "%". Rows that share item and first character repeat the same call.
    calls.push_back(stkavail("3", "", item, location.substr(0, 1) + "%", "", "6"));
    for (const char* function : {"1", "3", "5", "6", "B", "F", "G", "H"})
      calls.push_back(lococcup(function, item, location, lot));
  }
  // The query may return an item code more than once. The set keeps each code once, in byte order,
  // and three calls follow for each.
  std::set<std::string> items;
  for (const db::Row& r : database.query("SELECT AITCD_COD_ITEM FROM ENGAITCD ORDER BY 1"))
    items.insert(value(r[0]));
  for (const std::string& item : items)
    for (const char* location_class : {"1", "5", "6"})
      calls.push_back(stkavail("3", "", item, "", "", location_class));
  // NULL is not filtered out here, unlike in the next query, so a NULL family would give one call
  // with an empty group.
  for (const db::Row& r :
       database.query("SELECT DISTINCT ADFIT_FAM_VENDA FROM VNDADFIT ORDER BY 1"))
    calls.push_back(stkavail("4", value(r[0]), "", "", "", "6"));
  for (const db::Row& r : database.query(
           "SELECT DISTINCT AITCD_COMMC_CODE FROM ENGAITCD WHERE AITCD_COMMC_CODE IS NOT NULL "
           "ORDER BY 1"))
    calls.push_back(stkavail("5", value(r[0]), "", "", "", "6"));
  return calls;
}

std::vector<std::string> answers(const std::vector<SampleCall>& calls, SQLHENV env, SQLHDBC dbc) {
  std::vector<std::string> out;
  out.reserve(calls.size());
  for (const SampleCall& call : calls) out.push_back(call.run(env, dbc));
  return out;
}

}  // namespace stockloc::concurrency_test
