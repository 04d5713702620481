/*
 * Replays recorded statements on a connection of its own, through a table of engine functions.
 * load() turns the recordings into C structs whose pointers lead into containers this object
 * keeps, and runs each call once with the check flag set; run() then repeats a call without it.
 * Statement texts and their numbers stay across loads, while values, cells and calls are rebuilt.
 */
#include "bench/harness/engine_limit.h"

#include <stdexcept>

namespace stockloc::bench {

namespace {

constexpr std::size_t kErrorSize = 2048;

}  // namespace

EngineLimit::EngineLimit(const EngineTarget& target) {
  engine_ = el_engine_named(std::string(db::engine_name(target.engine)).c_str());
  if (!engine_) throw std::runtime_error("the engine limit runs on SQLite and PostgreSQL only");
  char error[kErrorSize] = {};
  connection_ = engine_->open(target.connect.c_str(), error, sizeof error);
  if (!connection_) throw std::runtime_error(std::string("engine limit: ") + error);
  // Session statements run in order before any call. The destructor does not run when a
  // constructor throws, so a failure closes the connection here.
  for (const std::string& sql : target.session) {
    if (engine_->execute(connection_, sql.c_str(), error, sizeof error) != 0) {
      engine_->close(connection_);
      throw std::runtime_error(std::string("engine limit: ") + error);
    }
  }
}

EngineLimit::~EngineLimit() { engine_->close(connection_); }

// Equal texts share a number: A, B, A give 0, 1, 0. The pointer table is handed to recording_
// again after each addition, since growth may move it; the strings in texts_ must themselves stay
// in place.
std::size_t EngineLimit::text_number(const std::string& text) {
  auto [at, added] = numbers_.emplace(text, texts_.size());
  if (added) {
    texts_.push_back(text);
    text_pointers_.push_back(texts_.back().data());
    recording_.texts = text_pointers_.data();
    recording_.text_count = text_pointers_.size();
  }
  return at->second;
}

void EngineLimit::load(const std::vector<std::vector<interposer::RecordedStatement>>& calls) {
  strings_.clear();
  values_.clear();
  cells_.clear();
  statements_.assign(calls.size(), {});
  calls_.assign(calls.size(), {});
  auto string_of = [&](const std::optional<std::string>& s) {
    // A null pointer marks NULL, distinct from an empty string, which has a pointer and length 0.
    // Later additions must not move the elements of strings_.
    if (!s) return el_string{nullptr, 0};
    strings_.push_back(*s);
    return el_string{strings_.back().data(), s->size()};
  };
  for (std::size_t c = 0; c < calls.size(); ++c) {
    for (const interposer::RecordedStatement& s : calls[c]) {
      if (s.text.empty()) continue;
      el_statement e{};
      e.text = text_number(s.text);
      e.fetches = fetches(s);
      std::vector<el_string>& values = values_.emplace_back();
      for (const interposer::BoundValue& v : s.values) values.push_back(string_of(v.value));
      std::vector<el_string>& cells = cells_.emplace_back();
      e.column_count = s.rows.empty() ? 0 : s.rows.front().size();
      for (const interposer::FetchedRow& row : s.rows) {
        // Cells lie row after row in one flat array, so equal widths are required: with 3 columns,
        // row 2 column 1 is cell 7.
        if (row.size() != e.column_count)
          throw std::runtime_error("a statement's rows have different numbers of columns");
        for (const auto& cell : row) cells.push_back(string_of(cell));
      }
      e.parameters = el_markers(s.text.c_str());
      if (values.size() < e.parameters)
        throw std::runtime_error("a recorded statement has fewer values than markers");
      e.value_count = values.size();
      e.values = values.data();
      e.row_count = s.rows.size();
      e.cells = cells.data();
      statements_[c].push_back(e);
    }
    // Taken once the call's list is complete, as push_back could move its elements.
    calls_[c] = el_call{statements_[c].size(), statements_[c].data()};
  }
  for (std::size_t n = 0; n < calls_.size(); ++n) run_call(n, true);
}

// Needs a load of at least one call, since n wraps at the call count.
void EngineLimit::run(std::size_t n) { run_call(n % calls_.size(), false); }

void EngineLimit::run_call(std::size_t n, bool check) {
  char error[kErrorSize] = {};
  if (el_run_call(engine_, connection_, &recording_, &calls_[n], check ? 1 : 0, error,
                  sizeof error) != 0)
    throw std::runtime_error(std::string("engine limit, call ") + std::to_string(n + 1) + ": " +
                             error);
}

}  // namespace stockloc::bench
