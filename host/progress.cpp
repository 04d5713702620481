/*
 * Redraws one line on standard error after each step and erases it on request or on destruction,
 * with drawn_ recording whether there is a bar to erase.
 */
#include "host/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace stockloc::host {

namespace {
constexpr std::size_t kLongList = 20;  // shorter lists finish before a bar is worth seeing
constexpr std::size_t kBarWidth = 40;
}  // namespace

Progress::Progress(std::size_t total)
    : total_(total), shown_(total >= kLongList && isatty(STDERR_FILENO)) {}

Progress::~Progress() { clear(); }

void Progress::advance() {
  ++done_;
  draw();
}

void Progress::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void Progress::draw() {
  if (!shown_ || total_ == 0) return;
  // Integer division rounds down: 25 of 100 steps fill 10 of the 40 cells. The resize below then
  // pads with dots to the fixed width.
  const std::size_t filled = done_ * kBarWidth / total_;
  std::string bar(filled, '#');
  bar.resize(kBarWidth, '.');
  std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done_, total_);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace stockloc::host
