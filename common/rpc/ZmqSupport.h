#pragma once
// What the messenger and the notificator share: their bounds and their waits.

#include <chrono>
#include <cstdint>

namespace rpcsupport {

// Largest reply body the request connection accepts; a larger frame ends the connection.
// The answers that list a server's configuration (its devices and channels, its users and
// their rights, its schedules) have no size of their own in the protocol: the bound lies
// far beyond any real server's.
constexpr std::uint64_t MAX_REPLY_SIZE = 64 * 1024 * 1024;

// The most one reply holds with its route (the request id and the delimiter) and the cost
// of each frame: a message that would hold more, in however many frames, ends the
// connection as its frames arrive.
constexpr std::uint64_t MAX_REPLY_MESSAGE = MAX_REPLY_SIZE + 1024;

// Largest notification: the code takes four bytes, a few more are tolerated. A
// notification is one frame.
constexpr std::uint64_t MAX_NOTIFICATION_SIZE = 1024;

// A wait in whole milliseconds for a receive timeout or a poll, truncated: below one
// millisecond it is 0 (take what is there, do not wait); never negative, which would
// mean for ever.
int WaitMs(std::chrono::microseconds timeout);

}  // namespace rpcsupport
