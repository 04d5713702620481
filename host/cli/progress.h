// A progress bar on standard error while a long list of orders is checked, drawn only when
// standard error is a terminal: done and total, the rate, and the time left. For a list whose
// length is not known (standard input) it shows what is done and the rate. Lines printed
// meanwhile go through clear() first, so the bar never mixes with them.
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

 private:
  void draw();

  std::optional<std::size_t> total_;
  std::size_t done_ = 0;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace stockloc::host
