// Threads that each own a connection call the three entries at once: every answer equals
// the answer of the same call made alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <vector>
#include "stockloc_statement_cache.h"

#include "tests/concurrency/sample_calls.h"
#include "tests/support/engine_test.h"

namespace stockloc::concurrency_test {
namespace {

int from_environment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

class ConcurrentCalls : public testsupport::EngineTest {};

TEST_P(ConcurrentCalls, EveryAnswerEqualsTheSameCallMadeAlone) {
  const int threads = from_environment("STOCKLOC_CONCURRENT_THREADS", 8);
  const int rounds = from_environment("STOCKLOC_CONCURRENT_ROUNDS", 3);
  database().load_sample();
  const std::vector<SampleCall> calls = sample_calls(database());
  ASSERT_GT(calls.size(), 100u);
  const std::vector<std::string> alone = answers(calls, database().env(), database().dbc());
  // The calls are worth comparing: they give different answers and different codes.
  EXPECT_GT(std::set<std::string>(alone.begin(), alone.end()).size(), calls.size() / 4);

  // One connection per thread, opened and closed here: psqlODBC's connect calls setlocale(),
  // which no two threads may do at once (a host opens its connections; the entries never
  // do). All threads start together; each walks the calls from its own starting point, so
  // different calls overlap.
  std::vector<std::unique_ptr<testsupport::Connection>> connections;
  for (int t = 0; t < threads; ++t) {
    connections.push_back(
        std::make_unique<testsupport::Connection>(database().connection_string()));
    db::configure_session(connections.back()->dbc(), database().engine());
    // With the statement cache each thread's connection keeps its own statements.
    if (GetParam().cached) {
      ASSERT_EQ(stockloc_statement_cache_begin(connections.back()->dbc()), 0);
    }
  }
  std::atomic<long> made{0};
  std::atomic<int> ready{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  auto worker = [&](std::size_t index) {
    const testsupport::Connection& connection = *connections[index];
    ++ready;
    while (ready.load() < threads) std::this_thread::yield();
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < calls.size(); ++k) {
        const std::size_t i = (k + index * calls.size() / connections.size()) % calls.size();
        const std::string answer = calls[i].run(connection.env(), connection.dbc());
        ++made;
        if (answer != alone[i]) {
          std::lock_guard lock(mutex);
          problems.push_back(calls[i].name + ": \"" + answer + "\", alone \"" + alone[i] + "\"");
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < connections.size(); ++t) pool.emplace_back(worker, t);
  for (std::thread& t : pool) t.join();
  if (GetParam().cached) {
    for (const auto& connection : connections) {
      EXPECT_EQ(stockloc_statement_cache_end(connection->dbc()), 0);
    }
  }
  connections.clear();

  EXPECT_EQ(made.load(), static_cast<long>(threads) * rounds * static_cast<long>(calls.size()));
  EXPECT_TRUE(problems.empty()) << problems.size()
                                << " answers differ, the first: " << problems.front();
  std::cout << "[ figures  ] " << testsupport::test_engine_name(GetParam()) << ": " << threads
            << " threads, " << made.load() << " calls (" << calls.size()
            << " different), every answer as alone\n";
}

STOCKLOC_INSTANTIATE_FOR_ENGINES(ConcurrentCalls);

}  // namespace
}  // namespace stockloc::concurrency_test
