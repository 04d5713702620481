// Calls of the three entries on the sample data set, each a host's whole call: every field
// owned by the call, the answer being every field after it plus the entry's result. Used to
// compare calls made at the same time, or many times over, with the same calls made alone.
#pragma once

#include <sql.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_database.h"

namespace stockloc::concurrency_test {

struct SampleCall {
  std::string name;                                  // entry, function and keys
  std::function<std::string(SQLHENV, SQLHDBC)> run;  // the answer
};

// RSVCHECK on every sample order; STKAVAIL functions 1, 2, 3 and 6 and LOCOCCUP functions 1,
// 3, 5, 6, B, F, G and H on every stock record of 01/NORTE; STKAVAIL 3, 4 and 5 on every item,
// family and commodity code. The rows are read from the database, which holds the sample.
std::vector<SampleCall> sample_calls(testsupport::TestDatabase& database);

// The same calls' answers, made one after the other on one connection.
std::vector<std::string> answers(const std::vector<SampleCall>& calls, SQLHENV env, SQLHDBC dbc);

}  // namespace stockloc::concurrency_test
