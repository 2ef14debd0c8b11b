// Headless Chromium for the tests, driven over its DevTools pipe: commands and their answers
// and events are JSON messages, each ended by a NUL, on the browser's descriptors 3 (in) and 4
// (out), here one socket pair. Every wait has a bound; the browser ends with its object.
//
// Decisions:
// - The browser runs with a fresh profile and home folder of the caller's, no sandbox (the
//   tests run as root), no GPU and none of its own traffic (no QUIC, background networking,
//   component updates or sync); its output is dropped.
// - Pages are attached in flat mode: a command for a page carries the page's session id, and
//   so does every event of that page.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

namespace vix::testing {

class HeadlessBrowser {
 public:
  struct Event {
    std::string session;  // empty for the browser's own events
    std::string method;   // e.g. "Network.requestWillBeSent"
    QJsonObject params;
  };

  static constexpr auto kBound = std::chrono::seconds(30);

  // The installed browser's program; empty when there is none.
  static std::string program();

  // Starts the browser with its profile, home and caches below pFolder (made when missing);
  // raises std::runtime_error when it cannot be started.
  explicit HeadlessBrowser(const std::string& pFolder);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // Sends the command (to the page of pSession, or to the browser when empty) and waits for
  // its answer: its "result", or none with error() saying why.
  std::optional<QJsonObject> call(const std::string& pMethod, const QJsonObject& pParams = {},
                                  const std::string& pSession = {},
                                  std::chrono::milliseconds pBound = kBound);
  // A new blank page, attached; its session id, empty when it could not be had.
  std::string openPage();
  // The value of a script expression in the page (promises awaited); none when it threw.
  std::optional<QJsonValue> evaluate(const std::string& pSession, const std::string& pExpression);

  // Reads events until pDone holds or the bound passes; returns pDone().
  bool waitUntil(const std::function<bool()>& pDone, std::chrono::milliseconds pBound = kBound);
  // The events that came so far, in order.
  const std::vector<Event>& events() const { return events_; }
  // Those of one page and method.
  std::vector<const Event*> events(const std::string& pSession, const std::string& pMethod) const;
  const std::string& error() const { return error_; }

 private:
  // Reads what has come until pDeadline, at most until one whole message is there; false when
  // the browser has gone.
  bool readUntil(std::chrono::steady_clock::time_point pDeadline);
  void take(const std::string& pMessage);

  int socket_ = -1;
  std::unique_ptr<ChildProcess> child_;
  std::string received_;
  int nextId_ = 0;
  std::map<int, QJsonObject> answers_;
  std::vector<Event> events_;
  std::string error_;
};

}  // namespace vix::testing
