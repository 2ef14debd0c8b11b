/*
 * Lines from peers go to standard error at most one per interval. The first goes out at once;
 * later ones within the interval are counted and summed up in one line by a one-shot timer at the
 * interval's end, or by the destructor. With httpserver tracing on, each line is written as it
 * comes.
 */
#include "platform/httpserver/PeerEventLog.h"

#include <iostream>

#include "platform/runtime/Trace.h"

namespace vix::httpserver {

namespace {

std::string spanText(std::chrono::milliseconds span) {
  if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + " s";
  return std::to_string(span.count()) + " ms";
}

}  // namespace

PeerEventLog::PeerEventLog(std::chrono::milliseconds interval) : interval_(interval) {
  due_.setSingleShot(true);
  QObject::connect(&due_, &QTimer::timeout, &due_, [this] { writeSummary(); });
}

PeerEventLog::~PeerEventLog() {
  writeSummary();
}

void PeerEventLog::note(const std::string& line) {
  if (trace::on("httpserver")) {
    std::cerr << line << '\n';
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A line goes out at once only when no summary is pending and either nothing was written yet or
  // a whole interval has passed; e.g. interval 60 s, last write at 0 s: a note at 61 s is written,
  // one at 30 s is held.
  if (!due_.isActive() && (!written_ || now - lastWritten_ >= interval_)) {
    std::cerr << line << '\n';
    written_ = true;
    lastWritten_ = now;
    return;
  }
  ++held_;
  lastHeld_ = line;
  if (!due_.isActive()) {
    // Rounded up so the summary never fires before the interval begun by the last write has ended.
    due_.start(std::chrono::ceil<std::chrono::milliseconds>(lastWritten_ + interval_ - now));
  }
}

void PeerEventLog::writeSummary() {
  if (held_ == 0) return;
  std::cerr << "HTTP server: " << held_ << (held_ == 1 ? " more line" : " more lines") << " held back in "
            << spanText(interval_) << ", the last: " << lastHeld_ << '\n';
  held_ = 0;
  lastHeld_.clear();
  written_ = true;
  // The summary counts as a write, so the next interval starts from here.
  lastWritten_ = std::chrono::steady_clock::now();
}

}  // namespace vix::httpserver
