#pragma once
// One TCP connection to a ZeroMQ peer, framed by the client itself: the ZMTP 3.0 greeting
// with the NULL mechanism, a READY command naming the client's socket type, then frames
// and messages. The management server's sockets (ROUTER for requests, PUB for
// notifications) see an ordinary DEALER or SUB.
//
// ZeroMQ's own sockets hold the frames of an unfinished message in their I/O thread,
// unread and uncounted, until the last frame comes: a server that never ends a message
// fills the client's memory at the speed of the wire. Here every frame's declared size is
// counted against the bounds as its header arrives, before its bytes: a frame or a message
// that would pass its bound ends the connection at once, and a message in flight never
// holds more than its bound. Each frame also counts a fixed cost, so that a message of
// many tiny frames is bounded as well. Besides that only a fixed read buffer is held.
//
// The peer's heartbeats are answered as a ZeroMQ socket answers them: each ping gets a
// pong with the ping's context, sent without waiting, behind nothing but the client's own
// message in flight. A peer that pings and does not read gets one pong, not a queue of them.
//
// Not thread-safe: one thread uses a connection. Every wait is bounded by a deadline.

#include <boost/noncopyable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZmtpConnection : private boost::noncopyable
{
public:
    typedef std::chrono::steady_clock::time_point TimePoint;

    enum class Status
    {
        Ok,
        Timeout,        // the deadline passed; a message in flight stays, the connection open
        Closed,         // not connected, or the peer closed the connection or reset it
        Refused,        // the peer broke the protocol (greeting, handshake, frame flags)
        FrameTooLarge,  // a frame was declared beyond its bound
        MessageTooLarge,  // the frames of one message passed its bound
        TooManyFrames,    // a message had more frames than allowed
    };

    struct Bounds
    {
        std::uint64_t frameBytes;    // the largest frame
        std::uint64_t messageBytes;  // the most one message holds: its frames' bytes and costs
        std::size_t frames;          // the most frames of one message
    };

    // What a frame costs beyond its bytes: about what holding it takes.
    static constexpr std::uint64_t FRAME_COST = 64;
    // Largest command (the peer's READY with its properties, or a heartbeat).
    static constexpr std::uint64_t MAX_COMMAND_SIZE = 64 * 1024;

    // endpoint: "tcp://" host ":" port; socketType: "DEALER" or "SUB". Throws
    // std::invalid_argument for an endpoint of another form. Connects nothing yet.
    ZmtpConnection(const std::string& endpoint, const std::string& socketType, const Bounds& bounds);
    ~ZmtpConnection();

    // Between two slices of a wait, each no longer than step, check runs: a thread that
    // must stay interruptible throws from it. A step of 0 waits in one piece.
    void SetWaitStep(std::chrono::milliseconds step, std::function<void()> check);

    // Connects and shakes hands before the deadline (a connection already open is closed
    // first). Closed: no peer listens or the connection failed; the reason is in Error().
    Status Open(TimePoint deadline);
    bool IsOpen() const { return m_fd >= 0; }
    // Whether the open connection is still up, without waiting or reading. A connection the
    // peer has closed is closed here too.
    bool IsUp();
    void Close();

    // Sends one message of these frames, whole, before the deadline. A failure closes the
    // connection (even a timeout: part of the message may have gone).
    Status Send(const std::vector<std::string>& frames, TimePoint deadline);
    // Waits until the deadline for the next whole message and moves its frames into
    // frames, whose former frames go first. With a deadline already passed it takes only
    // what has arrived. Any status but Ok and Timeout closes the connection.
    Status Receive(std::vector<std::string>& frames, TimePoint deadline);

    // Answers the commands at the head of the connection (a ping gets its pong) as they
    // come, until the time given, and leaves the first message for Receive: for a
    // connection that nothing receives from for a while. It returns early once the
    // descriptor wake (if not -1) becomes readable, which is not read here: so another
    // thread tells the caller that it has something else to do. A time already passed
    // answers only what has arrived. Any status but Ok closes the connection.
    Status Upkeep(TimePoint until = TimePoint(), int wake = -1);
    // Asks the peer for a pong, unless a command of ours is still on its way.
    void Ping();
    // When the peer last completed a message or a command (a pong, say); the handshake counts.
    TimePoint LastHeard() const { return m_lastHeard; }

    // Why the last operation failed, for the log.
    const std::string& Error() const { return m_error; }
    static const char* StatusText(Status status);

private:
    // Reads what the socket has, waiting until the deadline for the first byte.
    Status Fill(TimePoint deadline);
    // Parses buffered bytes; Ok when a whole message or command is complete.
    Status Parse(bool& complete);
    Status ReadCommandOrMessage(TimePoint deadline, bool& command);
    Status Handshake(TimePoint deadline);
    // Writes the bytes whole before the deadline; a failure, a timeout too, closes.
    Status SendBytes(const std::string& out, TimePoint deadline);
    Status Fail(Status status, const std::string& error);
    // Waits for the events on the socket, slice by slice; false when the deadline passed.
    bool Wait(short events, TimePoint deadline, short& revents);
    void ResetMessage();
    enum class Ahead
    {
        Nothing,  // nothing of the next frame has arrived
        Command,
        Message,
    };
    Ahead WhatIsAhead() const;
    // Answers what has arrived, up to a number of commands; more: that number was reached.
    Status UpkeepPass(bool& more);
    // A command after the handshake: a ping is answered, an ERROR ends the connection.
    Status HandleCommand();
    // A command of ours goes out behind what of ours is on its way, without waiting; while
    // one is still on its way, the next is dropped.
    Status Queue(const std::string& body);
    // Sends what of ours waits, without waiting; Closed when the connection failed.
    Status Flush();

    const std::string m_endpoint;
    std::string m_host;
    std::string m_port;
    const std::string m_socketType;
    const Bounds m_bounds;
    std::chrono::milliseconds m_step{0};
    std::function<void()> m_check;
    int m_fd = -1;
    std::string m_error;
    std::string m_out;  // the message being sent, kept for its buffer
    std::string m_pending;  // the part of a command of ours not yet sent: it goes first
    TimePoint m_lastHeard;

    // The read buffer: bytes [m_begin, m_end) are unparsed.
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;

    // The frame being read.
    unsigned char m_header[9] = {};
    std::size_t m_headerHave = 0;
    bool m_inBody = false;
    unsigned char m_flags = 0;
    std::uint64_t m_bodySize = 0;
    std::string* m_body = nullptr;

    // The message in flight, or the last command.
    std::vector<std::string> m_frames;
    std::uint64_t m_held = 0;
    std::string m_command;
};
