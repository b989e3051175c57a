#pragma once
// What the messenger and the notificator share of ZeroMQ.

#include <zmq.hpp>

#include <chrono>
#include <cstdint>

namespace rpcsupport {

// Linger of every socket: queued messages of a closed socket are given up after this.
constexpr int SOCKET_LINGER_MS = 50;

// Largest reply the request socket accepts; a larger one drops the connection.
constexpr std::int64_t MAX_REPLY_SIZE = 64 * 1024 * 1024;

// Largest notification: the code takes four bytes, a few more are tolerated.
constexpr std::int64_t MAX_NOTIFICATION_SIZE = 1024;

// Waits up to timeout for input on the socket alone: true when there is some. A signal
// that interrupts the wait starts it over; other failures throw zmq::error_t.
bool PollIn(zmq::socket_t& socket, std::chrono::milliseconds timeout);

}  // namespace rpcsupport
