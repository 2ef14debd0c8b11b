// The local (Unix-domain) stream sockets by which the programs of one user reach a service of
// their session: the client's connection and its bounded writes, and for the service whether
// somebody answers on a socket file and the removal of one that nobody answers on any more.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os/SafeFile.h"

namespace vix::os {

// The longest path a socket's address holds.
size_t maxLocalSocketPath();

// A non-blocking connection to the socket at `pPath`; empty when nothing accepts it now. A
// local socket connects at once or not at all: a service whose queue is full counts as none.
UniqueFd connectLocalSocket(const std::string& pPath);

// Something accepts connections on the socket: one is made, or the queue is full.
bool localSocketAnswers(const std::string& pPath);

// Writes all of `pBytes` to the connection without ever blocking, waiting for room at most
// `pBound` altogether; false when not everything went out (the peer has gone, the bound has
// passed). A closed peer raises no SIGPIPE.
bool sendWithin(int pFd, std::string_view pBytes, std::chrono::milliseconds pBound);

// Removes the socket file `pPath` (the name itself, not a link's target). False, with the
// name left alone, when it names something other than a socket; true otherwise.
bool removeSocketFile(const std::string& pPath);

}  // namespace vix::os
