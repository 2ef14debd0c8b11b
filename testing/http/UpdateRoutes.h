// The answers of an update server for the tests of the updater: the files below a root folder
// (names matched without regard to case where the exact name is missing, as on the Windows
// server), a record of every request, and a control that makes given paths fail in given ways.
//
// The control is JSON, and the next request follows it:
//
//   {
//     "answer": "FILE",            body of every path ending in "/updater.php" (FILE relative to
//                                  the root or absolute); without it such a path is served as a file
//     "rules": {
//       "/update/APPS/X/Bin/x.exe": {       the URL path, without the query, exactly
//         "body": "FILE",          serve this file instead (relative to the root or absolute)
//         "status": 404,           answer with this status and a small page ("Error 404")
//         "short": 2,              the first 2 requests get a complete reply that is "shortBy"
//         "shortBy": 1,            bytes (default 1) shorter than the file
//         "cut": 2,                the first 2 requests announce the whole length, send half and
//                                  close the connection
//         "nolength": true,        no Content-Length: the body, then the connection closes
//         "zip": "stored",         reply "ZIP!" and a stored QuickLZ block of the body
//         "zip": "block",          reply "ZIP!" and the bytes of the file "block" (a ready block)
//         "block": "FILE",
//         "stall": true,           announce the length, send 10 bytes, then nothing more
//         "trickle": 100,          announce the length, then send one byte every 100 ms
//         "failFirst": 2,          the first 2 requests close the connection without an answer
//         "redirect": "URL"        answer "302 Found" with Location: URL
//       }
//     }
//   }
//
// The counters of "short", "cut" and "failFirst" count the requests of that path since the start.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/http/LoopbackHttpServer.h"

namespace vix::testing {

struct RecordedRequest {
  std::string line;     // "GET /update/updater.php?package=... HTTP/1.1"
  HttpHeaders headers;  // in the order and with the names as sent
};

class UpdateRoutes {
 public:
  // pRoot: the native folder whose files are served.
  explicit UpdateRoutes(const std::string& pRoot);
  ~UpdateRoutes();

  // Replaces the control; throws std::invalid_argument when pJson is no JSON object.
  void setControl(const std::string& pJson);
  // Every request received so far, in order.
  std::vector<RecordedRequest> requests() const;
  // The handler that answers with these routes; this object must outlive its server.
  HttpHandler handler();

 private:
  struct Control;
  void handle(HttpExchange& pExchange);
  std::string namedFile(const std::string& pName) const;
  std::string belowRoot(const std::string& pPath) const;

  std::string root_;
  mutable std::mutex mutex_;
  std::unique_ptr<Control> control_;
  std::map<std::string, int> counts_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace vix::testing
