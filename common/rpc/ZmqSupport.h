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

// Receives one frame, waiting no longer than the socket's receive timeout: false when that
// ran out. A signal that interrupts the wait starts it over; other failures throw
// zmq::error_t. One blocking receive costs less than a poll followed by a receive.
bool Receive(zmq::socket_t& socket, zmq::message_t& frame);

// A receive timeout for the socket option: at least one millisecond, as zero would make
// every receive return at once.
int ReceiveTimeoutMs(std::chrono::microseconds timeout);

}  // namespace rpcsupport
