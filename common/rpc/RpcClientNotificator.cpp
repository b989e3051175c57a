#include "RpcClientNotificator.h"

#include "Logging.h"
#include "System.h"
#include "ZmqSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

constexpr std::chrono::milliseconds FIRST_RETRY_PAUSE{100};
constexpr std::chrono::milliseconds LONGEST_RETRY_PAUSE{1000};
// A connection that lasted this long was no part of a run of failures.
constexpr std::chrono::seconds SETTLED{10};
// The most codes handed over at once.
constexpr std::size_t MAX_BATCH = 256;

// Stops watching the subscription's connection before the socket closes.
struct MonitorGuard
{
    void* socket;
    ~MonitorGuard() { zmq_socket_monitor(socket, nullptr, 0); }
};

}  // namespace

constexpr std::chrono::microseconds RpcClientNotificator::DEFAULT_POLL_PERIOD;
constexpr std::chrono::microseconds RpcClientNotificator::DEFAULT_SILENCE;

RpcClientNotificator::RpcClientNotificator(const std::string& endpoint, RpcClientNotificatorListener* listener,
                                           zmq::context_t* context, std::chrono::microseconds pollPeriod,
                                           std::chrono::microseconds silence)
    : m_endpoint(endpoint), m_pollPeriod(pollPeriod), m_silence(silence), m_listener(listener), m_context(context)
{
    m_thread = boost::thread(&RpcClientNotificator::Run, this, endpoint);
}

RpcClientNotificator::~RpcClientNotificator()
{
    m_thread.interrupt();
    m_thread.join();
    Logger::Log(LOG_INFO, LOG_CLASS, "%s: destroyed.", m_endpoint);
}

void RpcClientNotificator::Run(std::string endpoint)
{
    System::SetThreadName("RpcClient event");
    std::chrono::milliseconds pause{0};
    for (;;) {
        boost::this_thread::interruption_point();
        const auto start = std::chrono::steady_clock::now();
        try {
            const End end = Listen(endpoint);
            if (end == End::Silent || end == End::Broken) {
                // Nothing went wrong that a pause would spare: the new subscription is made
                // at once, to miss as little as can be. A broken message goes with the old
                // socket, and with it whatever else the publisher had sent.
                if (end == End::Silent)
                    Logger::Log(LOG_DEBUG, LOG_CLASS, "%s: no notification for a while, subscribing anew", endpoint);
                else
                    Logger::Log(LOG_WARN, LOG_CLASS, "%s: notification of several frames, subscribing anew",
                                endpoint);
                pause = std::chrono::milliseconds(0);
                continue;
            }
            Logger::Log(LOG_WARN, LOG_CLASS, "%s: connection closed, connecting again", endpoint);
        } catch (const zmq::error_t& e) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: ZMQ error: %s.", endpoint, e.what());
        }
        // An endpoint that ZeroMQ rejects fails at once every time, and a publisher can
        // close the connection as often as it likes: no spinning, and the pause is where
        // the destructor's interruption is seen.
        if (std::chrono::steady_clock::now() - start >= SETTLED)
            pause = std::chrono::milliseconds(0);
        pause = pause.count() == 0 ? FIRST_RETRY_PAUSE : std::min(pause * 2, LONGEST_RETRY_PAUSE);
        boost::this_thread::sleep(boost::posix_time::milliseconds(pause.count()));
    }
}

// Returns when the connection to the publisher is closed, for the socket to be rebuilt;
// throws zmq::error_t after a socket error, for the same; ends the thread on interruption.
//
// A message over the size limit is a protocol error to ZeroMQ: it closes that connection
// and, unlike after a network failure, never connects it again, so a socket left alone
// would stay deaf for good. The socket's monitor reports every closed connection; it is
// read when a wait brings nothing, so a closed connection is rebuilt within a poll period.
RpcClientNotificator::End RpcClientNotificator::Listen(const std::string& endpoint)
{
    static std::atomic<unsigned long> monitors{0};
    const std::string monitorAddress = "inproc://rpc-notificator-monitor-" + std::to_string(++monitors);
    zmq::socket_t socket(*m_context, zmq::socket_type::sub);
    socket.set(zmq::sockopt::linger, rpcsupport::SOCKET_LINGER_MS);
    socket.set(zmq::sockopt::maxmsgsize, rpcsupport::MAX_NOTIFICATION_SIZE);
    socket.set(zmq::sockopt::subscribe, "");
    zmq::socket_t monitor(*m_context, zmq::socket_type::pair);
    monitor.set(zmq::sockopt::linger, 0);
    if (zmq_socket_monitor(socket.handle(), monitorAddress.c_str(), ZMQ_EVENT_DISCONNECTED) != 0)
        throw zmq::error_t();
    MonitorGuard guard{socket.handle()};
    monitor.connect(monitorAddress);
    socket.connect(endpoint);
    // Each wait ends after one period at most, for the destructor's interruption to be seen;
    // a zero wait would spin.
    const int waitMs = std::max(1, rpcsupport::WaitMs(m_pollPeriod));
    socket.set(zmq::sockopt::rcvtimeo, waitMs);
    std::uint32_t codes[MAX_BATCH];
    zmq::message_t message;
    auto lastWhole = std::chrono::steady_clock::now();
    for (;;) {
        // A wait on the subscription alone, as any reader waits: a poll of the monitor too
        // would cost several more system calls at every wake-up. A closed connection brings
        // nothing more, so the monitor is read once a wait has brought nothing.
        const bool received = rpcsupport::Receive(socket, message);
        boost::this_thread::interruption_point();
        if (!received) {
            zmq::message_t event;
            if (monitor.recv(event, zmq::recv_flags::dontwait))
                return End::Closed;
            if (m_silence.count() > 0 && std::chrono::steady_clock::now() - lastWhole >= m_silence)
                return End::Silent;
            continue;
        }
        lastWhole = std::chrono::steady_clock::now();
        // Whatever else has arrived is taken without another wait, and handed over in
        // batches: a hand-over to the listener's thread per code would cost more than the code.
        std::size_t count = 0;
        bool more = true;
        while (more) {
            if (message.more()) {
                // A notification is one frame with its code; the codes before this message
                // were whole and still count.
                if (count != 0)
                    m_listener->OnNotificationsReceived(codes, count);
                return End::Broken;
            }
            if (ReadCode(endpoint, message, codes[count]) && ++count == MAX_BATCH) {
                m_listener->OnNotificationsReceived(codes, count);
                count = 0;
            }
            more = socket.recv(message, zmq::recv_flags::dontwait).has_value();
        }
        if (count != 0)
            m_listener->OnNotificationsReceived(codes, count);
    }
}

bool RpcClientNotificator::ReadCode(const std::string& endpoint, const zmq::message_t& message,
                                    std::uint32_t& code) const
{
    if (message.size() < 4) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: notification of %d bytes ignored", endpoint,
                    static_cast<int>(message.size()));
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(message.data());
    code = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}
