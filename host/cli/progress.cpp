/*
 * Keeps a single status line on standard error up to date while steps are counted. Whether it
 * appears is settled once in the constructor; advance counts either way. drawn_ records whether a
 * line is on the screen, so clear can be called at any time and does nothing without one.
 */
#include "host/cli/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace stockloc::host {

namespace {
constexpr std::size_t kLongList = 20;  // shorter lists finish before a bar is worth seeing
constexpr std::size_t kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::optional<std::size_t> total, bool enabled)
    : total_(total),
      shown_(enabled && (!total || *total >= kLongList) && isatty(STDERR_FILENO)),
      results_on_terminal_(isatty(STDOUT_FILENO) != 0),
      start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { clear(); }

void Progress::advance() {
  ++done_;
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws closer than 100 ms are skipped, except at the last step, so that the bar ends on the
  // full count.
  if (now - last_draw_ < kRedraw && !(total_ && done_ == *total_)) return;
  last_draw_ = now;
  draw();
}

void Progress::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void Progress::before_result() {
  if (results_on_terminal_) clear();
}

void Progress::draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
  if (total_ && *total_ > 0) {
    // Multiplied before dividing: 50 of 200 gives 50 * 30 / 200 = 7 cells. The min keeps the bar
    // within its width if more steps come than announced.
    const std::size_t filled = std::min(done_, *total_) * kBarWidth / *total_;
    std::string bar(filled, '#');
    bar.resize(kBarWidth, '.');
    const double left =
        rate > 0 ? static_cast<double>(*total_ - std::min(done_, *total_)) / rate : 0;
    std::fprintf(stderr, "\r[%s] %zu/%zu  %.0f/s  %.0f s left\033[K", bar.c_str(), done_, *total_,
                 rate, left);
  } else {
    std::fprintf(stderr, "\r%zu checked  %.0f/s\033[K", done_, rate);
  }
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace stockloc::host
