#include "RpcClientNotificator.h"

#include "Logging.h"
#include "System.h"
#include "ZmqSupport.h"
#include "ZmtpConnection.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::chrono::milliseconds FIRST_RETRY_PAUSE{100};
constexpr std::chrono::milliseconds LONGEST_RETRY_PAUSE{1000};
// A connection that lasted this long was no part of a run of failures.
constexpr std::chrono::seconds SETTLED{10};
// The most codes handed over at once.
constexpr std::size_t MAX_BATCH = 256;

}  // namespace

constexpr std::chrono::microseconds RpcClientNotificator::DEFAULT_POLL_PERIOD;
constexpr std::chrono::microseconds RpcClientNotificator::DEFAULT_SILENCE;

RpcClientNotificator::RpcClientNotificator(const std::string& endpoint, RpcClientNotificatorListener* listener,
                                           zmq::context_t* /*context*/, std::chrono::microseconds pollPeriod,
                                           std::chrono::microseconds silence)
    : m_endpoint(endpoint), m_pollPeriod(pollPeriod), m_silence(silence), m_listener(listener)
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
            End end;
            try {
                end = Listen(endpoint);
            } catch (const boost::thread_interrupted&) {
                ReportIgnored(endpoint);
                throw;
            }
            ReportIgnored(endpoint);
            if (end == End::Silent) {
                // Nothing went wrong that a pause would spare: the new subscription is made
                // at once, to miss as little as can be.
                Logger::Log(LOG_DEBUG, LOG_CLASS, "%s: no notification for a while, subscribing anew", endpoint);
                pause = std::chrono::milliseconds(0);
                continue;
            }
            // A broken message goes with the old connection, and with it whatever else the
            // publisher had sent; a publisher that sends nothing else pauses the
            // subscription as any other failure does.
            if (end == End::Broken)
                Logger::Log(LOG_WARN, LOG_CLASS, "%s: notification of several frames, subscribing anew", endpoint);
            else if (end == End::Closed)
                Logger::Log(LOG_WARN, LOG_CLASS, "%s: connection closed, connecting again", endpoint);
            else if (end == End::Refused)
                Logger::Log(LOG_ERROR, LOG_CLASS, "%s: ZMQ error: %s.", endpoint, m_error);
            else if (end == End::Failed) {
                Logger::Log(LOG_ERROR, LOG_CLASS, "%s: receive error", endpoint);
                Logger::Log(LOG_WARN, LOG_CLASS, "%s: connection ended (%s), connecting again", endpoint, m_error);
            }
            // A publisher that is not there yet (End::Absent) is waited for without a word,
            // as a subscription waits for it.
        } catch (const std::invalid_argument& e) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: ZMQ error: %s.", endpoint, e.what());
        }
        // An endpoint that cannot be fails at once every time, and a publisher can
        // close the connection as often as it likes: no spinning, and the pause is where
        // the destructor's interruption is seen.
        if (std::chrono::steady_clock::now() - start >= SETTLED)
            pause = std::chrono::milliseconds(0);
        pause = pause.count() == 0 ? FIRST_RETRY_PAUSE : std::min(pause * 2, LONGEST_RETRY_PAUSE);
        boost::this_thread::sleep(boost::posix_time::milliseconds(pause.count()));
    }
}

// Returns when the connection to the publisher is closed, for it to be made anew; throws
// std::exception for an endpoint that cannot be, for the same; ends the thread on
// interruption. A frame over the size limit ends the connection as its header arrives.
RpcClientNotificator::End RpcClientNotificator::Listen(const std::string& endpoint)
{
    ZmtpConnection connection(endpoint, "SUB",
                              ZmtpConnection::Bounds{rpcsupport::MAX_NOTIFICATION_SIZE,
                                                     rpcsupport::MAX_NOTIFICATION_SIZE + ZmtpConnection::FRAME_COST, 1});
    // Each wait ends after one period at most, for the destructor's interruption to be seen;
    // a zero wait would spin.
    const std::chrono::milliseconds step{std::max(1, rpcsupport::WaitMs(m_pollPeriod))};
    connection.SetWaitStep(step, [] { boost::this_thread::interruption_point(); });
    // A publisher that takes the connection and never answers is given up like a silent one.
    const auto openDeadline =
        std::chrono::steady_clock::now() + (m_silence.count() > 0 ? m_silence : DEFAULT_SILENCE);
    ZmtpConnection::Status status = connection.Open(openDeadline);
    if (status == ZmtpConnection::Status::Ok)
        status = connection.Send(std::vector<std::string>{std::string(1, '\x01')}, openDeadline);  // everything
    if (status == ZmtpConnection::Status::Timeout)
        return End::Silent;
    if (status != ZmtpConnection::Status::Ok) {
        m_error = connection.Error();
        return status == ZmtpConnection::Status::Closed ? End::Absent : End::Refused;
    }
    std::uint32_t codes[MAX_BATCH];
    std::vector<std::string> message;
    ZmtpConnection::TimePoint pinged;
    for (;;) {
        status = connection.Receive(message, std::chrono::steady_clock::now() + step);
        boost::this_thread::interruption_point();
        if (status == ZmtpConnection::Status::Timeout) {
            if (m_silence.count() > 0) {
                // A quiet publisher is asked half-way through the silence whether it is still
                // there; its pong, as its heartbeats, counts as heard.
                const auto quiet = std::chrono::steady_clock::now() - connection.LastHeard();
                if (quiet >= m_silence)
                    return End::Silent;
                if (quiet >= m_silence / 2 && pinged < connection.LastHeard()) {
                    connection.Ping();
                    pinged = std::chrono::steady_clock::now();
                }
            }
            continue;
        }
        // Whatever else has arrived is taken without another wait, and handed over in
        // batches: a hand-over to the listener's thread per code would cost more than the code.
        std::size_t count = 0;
        std::size_t taken = 0;
        while (status == ZmtpConnection::Status::Ok) {
            if (ReadCode(endpoint, message.front(), codes[count]))
                ++count;
            if (++taken == MAX_BATCH) {
                if (count != 0)
                    m_listener->OnNotificationsReceived(codes, count);
                count = taken = 0;
                // A publisher at the speed of the wire does not keep the thread from being stopped.
                boost::this_thread::interruption_point();
            }
            status = connection.Receive(message, std::chrono::steady_clock::time_point());
        }
        // The codes before a broken message were whole and still count.
        if (count != 0)
            m_listener->OnNotificationsReceived(codes, count);
        if (status == ZmtpConnection::Status::Timeout)
            continue;
        m_error = connection.Error();
        // A notification is one frame with its code: the second frame's header ends it.
        if (status == ZmtpConnection::Status::TooManyFrames)
            return End::Broken;
        return status == ZmtpConnection::Status::Closed ? End::Closed : End::Failed;
    }
}

bool RpcClientNotificator::ReadCode(const std::string& endpoint, const std::string& message, std::uint32_t& code)
{
    if (message.size() < 4) {
        // A publisher that sends such messages sends them by the million: the first is told,
        // the rest are counted.
        if (m_ignored++ == 0)
            Logger::Log(LOG_WARN, LOG_CLASS, "%s: notification of %d bytes ignored", endpoint,
                        static_cast<int>(message.size()));
        return false;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(message.data());
    code = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

void RpcClientNotificator::ReportIgnored(const std::string& endpoint)
{
    if (m_ignored > 1)
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: %u notifications too short for a code ignored on one connection",
                    endpoint, m_ignored);
    m_ignored = 0;
}
