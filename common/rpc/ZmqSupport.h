#pragma once
// What the messenger and the notificator share of ZeroMQ.

#include <zmq.hpp>

#include <chrono>
#include <cstdint>

namespace rpcsupport {

// Linger of every socket: queued messages of a closed socket are given up after this.
constexpr int SOCKET_LINGER_MS = 50;

// Largest reply frame the request socket accepts; a larger one drops the connection.
constexpr std::int64_t MAX_REPLY_SIZE = 64 * 1024 * 1024;

// Replies the request socket queues before the connection stops reading: one request is in
// flight at a time, so one is all a server owes. Whatever a server sends beyond that waits
// in its own queue, not in the client's memory. ZeroMQ counts whole messages only: the
// frames of a message that never ends are neither counted nor readable, and go only with
// the connection (the request in flight times out and the owner replaces the messenger).
// The bound has a price: with a queue of one, ZeroMQ tells its I/O thread after every reply
// read that there is room again, one more wake-up of that thread per round trip (on loopback
// a single session's round trips ran about a fifth faster with ZeroMQ's default queue).
constexpr int MAX_QUEUED_REPLIES = 1;

// Largest notification: the code takes four bytes, a few more are tolerated.
constexpr std::int64_t MAX_NOTIFICATION_SIZE = 1024;

// Receives one frame, waiting no longer than the socket's receive timeout: false when that
// ran out. A signal that interrupts the wait starts it over; other failures throw
// zmq::error_t. One blocking receive costs less than a poll followed by a receive.
bool Receive(zmq::socket_t& socket, zmq::message_t& frame);

// A wait in whole milliseconds for a receive timeout or a poll, truncated: below one
// millisecond it is 0 (take what is there, do not wait); never negative, which would
// mean for ever.
int WaitMs(std::chrono::microseconds timeout);

}  // namespace rpcsupport
