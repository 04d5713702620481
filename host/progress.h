// A progress bar on standard error while a long list of orders is checked, drawn only when
// standard error is a terminal. Lines printed meanwhile go through clear() first, so the bar
// never mixes with them.
#pragma once

#include <cstddef>

namespace stockloc::host {

class Progress {
 public:
  // Shown for `total` steps when standard error is a terminal and the list is long.
  explicit Progress(std::size_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void advance();  // one step done; redraws the bar
  void clear();    // removes the bar from the terminal until the next advance()

 private:
  void draw();

  std::size_t total_;
  std::size_t done_ = 0;
  bool shown_;
  bool drawn_ = false;
};

}  // namespace stockloc::host
