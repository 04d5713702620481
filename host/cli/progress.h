// A progress bar on standard error while a long list of orders is checked, drawn only when
// standard error is a terminal: done and total, the rate, and the time left. For a list whose
// length is not known (standard input) it shows what is done and the rate. Result lines that
// go to the same terminal go through before_result() first, which takes the bar away so it
// never mixes with them; while the results go to a file or a pipe the bar stays in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace stockloc::host {

class Progress {
 public:
  // Shown when standard error is a terminal, `enabled`, and the list is long (or of unknown
  // length).
  Progress(std::optional<std::size_t> total, bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void advance();  // one step done; redraws the bar (at most a few times a second)
  void clear();    // removes the bar from the terminal until the next advance()
  // Before a result line on standard output: clear() when that is a terminal too.
  void before_result();

 private:
  void draw();

  std::optional<std::size_t> total_;
  std::size_t done_ = 0;
  bool shown_;
  bool drawn_ = false;
  bool results_on_terminal_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace stockloc::host
