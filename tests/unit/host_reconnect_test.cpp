// The rule for a connection that may have gone under a call: the call is made again on a new
// connection only when its answer says a read failed and the connection is gone, for as long
// as the budget allows and at least once; opening a new connection pauses before each
// attempt, doubling up to the longest pause. The budgets here are none or an hour, so that
// no answer depends on how fast the machine is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "host/calls/report.h"
#include "host/session/reconnect.h"
#include "stockloc.h"

namespace stockloc::host {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kHour = std::chrono::hours(1);
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A connection as the rule sees it: whether it is gone, and what a call on it answers.
struct Link {
  bool gone = false;
  const char* answer = STOCKLOC_RC_OK;
  bool lost() const { return gone; }
};

CallReport report(const char* code) {
  CallReport r;
  r.return_code = code;
  return r;
}

struct Outcome {
  Reconnected<CallReport> result;
  int calls = 0;
  int reopened = 0;
};

// Calls on `first`, then on the links of `next` in turn as the rule reopens.
Outcome under_the_rule(milliseconds budget, Link* first, std::vector<Link>& next) {
  Reconnector reconnector({}, {.budget = budget});
  Outcome r;
  std::size_t at = 0;
  r.result = reconnector.call(
      first,
      [&](Link& on) {
        ++r.calls;
        return report(on.answer);
      },
      read_failed,
      [&](std::optional<ReconnectClock::time_point>) -> Link* {
        ++r.reopened;
        return at < next.size() ? &next[at++] : nullptr;
      });
  return r;
}

TEST(Reconnect, OnlyAFailedReadOnAConnectionThatIsGoneIsMadeAgain) {
  const struct {
    Link first;
    int calls;
  } alone[] = {
      {{false, STOCKLOC_RC_OK}, 1},
      {{true, STOCKLOC_RC_WEIGHT}, 1},        // gone, but the call answered: its answer stands
      {{false, STOCKLOC_RC_READ_FAILED}, 1},  // a failed read on a live connection stands
  };
  for (auto c : alone) {
    std::vector<Link> next{{false, STOCKLOC_RC_OK}};
    const Outcome r = under_the_rule(kHour, &c.first, next);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.reopened, 0);
    ASSERT_TRUE(r.result.answer);
    EXPECT_EQ(r.result.answer->return_code, c.first.answer);
    EXPECT_FALSE(r.result.lost_each_time);
  }

  Link gone{true, STOCKLOC_RC_READ_FAILED};
  std::vector<Link> next{{false, STOCKLOC_RC_WEIGHT}};
  const Outcome r = under_the_rule(kHour, &gone, next);
  EXPECT_EQ(r.calls, 2);
  EXPECT_EQ(r.reopened, 1);
  ASSERT_TRUE(r.result.answer);
  EXPECT_EQ(r.result.answer->return_code, STOCKLOC_RC_WEIGHT);
}

TEST(Reconnect, TheCallIsMadeAgainWhileTheBudgetLastsAndAtLeastOnce) {
  Link gone{true, STOCKLOC_RC_READ_FAILED};
  // No budget: made again once.
  std::vector<Link> next(5, gone);
  const Outcome once = under_the_rule(milliseconds(0), &gone, next);
  EXPECT_EQ(once.calls, 2);
  EXPECT_EQ(once.reopened, 1);
  EXPECT_FALSE(once.result.answer);
  EXPECT_TRUE(once.result.lost_each_time);

  // An hour: made again on every connection there is, until none can be had; then no answer,
  // and not "lost each time" (no connection was had for the last try).
  const Outcome all = under_the_rule(kHour, &gone, next);
  EXPECT_EQ(all.calls, 6);
  EXPECT_EQ(all.reopened, 6);
  EXPECT_FALSE(all.result.answer);
  EXPECT_FALSE(all.result.lost_each_time);

  // Without a connection the rule opens one first.
  std::vector<Link> fresh{{false, STOCKLOC_RC_OK}};
  const Outcome opened = under_the_rule(milliseconds(0), nullptr, fresh);
  EXPECT_EQ(opened.reopened, 1);
  ASSERT_TRUE(opened.result.answer);
  EXPECT_EQ(opened.result.answer->return_code, STOCKLOC_RC_OK);
}

// A connection string the driver manager cannot connect with (no such driver): every attempt
// fails, after its pause; the last attempt's message is kept. With no budget one attempt is
// made; with an hour, attempts until the caller's wait gives up.
TEST(Reconnect, OpeningPausesBeforeEachAttemptDoublingUpToTheLongest) {
  const ConnectionOptions nowhere{.connect = "Driver=stockloc-no-such-driver"};
  Reconnector once(nowhere, {.budget = milliseconds(0),
                             .first_pause = milliseconds(250),
                             .longest_pause = milliseconds(1000)});
  std::vector<milliseconds> pauses;
  const auto record = [&](milliseconds pause) {
    pauses.push_back(pause);
    return pauses.size() < 5;
  };
  const Reopened tried = once.open(record);
  EXPECT_THAT(pauses, ElementsAre(milliseconds(250)));
  EXPECT_FALSE(tried.connection);
  EXPECT_FALSE(tried.abandoned);
  EXPECT_THAT(tried.error, HasSubstr("stockloc-no-such-driver"));

  pauses.clear();
  Reconnector hour(
      nowhere,
      {.budget = kHour, .first_pause = milliseconds(250), .longest_pause = milliseconds(1000)});
  const Reopened abandoned = hour.open(record);
  EXPECT_THAT(pauses, ElementsAre(milliseconds(250), milliseconds(500), milliseconds(1000),
                                  milliseconds(1000), milliseconds(1000)));
  EXPECT_TRUE(abandoned.abandoned);
  EXPECT_FALSE(abandoned.connection);
}

}  // namespace
}  // namespace stockloc::host
