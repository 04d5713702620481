// The engine limit beside the floor: the statements of recorded calls run through the engine's
// own C API (sqlite3, libpq), each text prepared once per connection and executed again with
// the recorded values, fetching the same rows, by the code of stockloc_engine_limit
// (bench/engine_limit/) on a connection of its own in this process, so that it alternates with
// the real calls and their replays.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "bench/harness/engine_recording.h"
#include "engines.h"
#include "interposer/statement_recorder.h"

namespace stockloc::bench {

class EngineLimit {
 public:
  // Connects to the target and runs its session statements; throws std::runtime_error.
  explicit EngineLimit(const EngineTarget& target);
  EngineLimit(const EngineLimit&) = delete;
  EngineLimit& operator=(const EngineLimit&) = delete;
  ~EngineLimit();

  // The calls of one kind (each its statements), in place of the ones before; each runs once
  // now and every row it fetches is compared with the recorded ones (std::runtime_error names
  // a difference).
  void load(const std::vector<std::vector<interposer::RecordedStatement>>& calls);
  // Runs call `n` of the kind loaded; throws std::runtime_error when a call fails.
  void run(std::size_t n);

 private:
  void run_call(std::size_t n, bool check);
  std::size_t text_number(const std::string& text);

  const el_engine* engine_ = nullptr;
  void* connection_ = nullptr;
  // Every text once, numbered for the connection's prepared statements, across kinds.
  std::deque<std::string> texts_;
  std::vector<char*> text_pointers_;
  std::map<std::string, std::size_t> numbers_;
  el_recording recording_{};
  // The kind loaded: its strings (values and cells), statements and calls.
  std::deque<std::string> strings_;
  std::vector<std::vector<el_string>> values_, cells_;
  std::vector<std::vector<el_statement>> statements_;
  std::vector<el_call> calls_;
};

}  // namespace stockloc::bench
