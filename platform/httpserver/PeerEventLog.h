// The lines the HTTP server writes to standard error about what its peers cause (a request
// cut off by its client, a request its handler failed on): the first of an interval goes out as it comes,
// further ones within the interval are counted and written at its end as one summary line, so that a peer
// that opens connections as fast as it can writes at most one line an interval. With VIX_TRACE=httpserver
// every event gets its own line.
#pragma once

#include <QTimer>
#include <chrono>
#include <string>

namespace vix::httpserver {

class PeerEventLog {
 public:
  explicit PeerEventLog(std::chrono::milliseconds interval);
  // Writes what is held back, so that a server that stops loses no count.
  ~PeerEventLog();
  PeerEventLog(const PeerEventLog&) = delete;
  PeerEventLog& operator=(const PeerEventLog&) = delete;

  void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }
  void note(const std::string& line);

 private:
  void writeSummary();

  std::chrono::milliseconds interval_;
  QTimer due_;
  // When a line last went out; the events since then wait for the interval's end.
  std::chrono::steady_clock::time_point lastWritten_;
  bool written_ = false;
  long held_ = 0;
  std::string lastHeld_;
};

}  // namespace vix::httpserver
