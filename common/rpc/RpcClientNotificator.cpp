#include "RpcClientNotificator.h"

#include "Logging.h"
#include "System.h"
#include "ZmqSupport.h"

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds FIRST_RETRY_PAUSE{100};
constexpr std::chrono::milliseconds LONGEST_RETRY_PAUSE{1000};

}  // namespace

constexpr std::chrono::microseconds RpcClientNotificator::DEFAULT_POLL_PERIOD;

RpcClientNotificator::RpcClientNotificator(const std::string& endpoint, RpcClientNotificatorListener* listener,
                                           zmq::context_t* context, std::chrono::microseconds pollPeriod)
    : m_endpoint(endpoint), m_pollPeriod(pollPeriod), m_listener(listener), m_context(context)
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
        try {
            Listen(endpoint);
        } catch (const zmq::error_t& e) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "%s: ZMQ error: %s.", endpoint, e.what());
            // An endpoint that ZeroMQ rejects fails at once every time: no spinning, and
            // the pause is where the destructor's interruption is seen.
            pause = pause.count() == 0 ? FIRST_RETRY_PAUSE : std::min(pause * 2, LONGEST_RETRY_PAUSE);
            boost::this_thread::sleep(boost::posix_time::milliseconds(pause.count()));
        }
    }
}

// Throws zmq::error_t after a socket error, for the socket to be rebuilt; ends the thread
// on interruption.
void RpcClientNotificator::Listen(const std::string& endpoint)
{
    zmq::socket_t socket(*m_context, zmq::socket_type::sub);
    socket.set(zmq::sockopt::linger, rpcsupport::SOCKET_LINGER_MS);
    socket.set(zmq::sockopt::maxmsgsize, rpcsupport::MAX_NOTIFICATION_SIZE);
    socket.set(zmq::sockopt::subscribe, "");
    // Each wait ends after one period at most, for the destructor's interruption to be seen.
    socket.set(zmq::sockopt::rcvtimeo, std::max(1, rpcsupport::WaitMs(m_pollPeriod)));
    socket.connect(endpoint);
    for (;;) {
        zmq::message_t message;
        const bool received = rpcsupport::Receive(socket, message);
        boost::this_thread::interruption_point();
        if (!received)
            continue;
        // Whatever else has arrived is taken without another wait.
        do {
            Deliver(endpoint, message);
        } while (socket.recv(message, zmq::recv_flags::dontwait));
    }
}

void RpcClientNotificator::Deliver(const std::string& endpoint, const zmq::message_t& message)
{
    if (message.size() < 4) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s: notification of %d bytes ignored", endpoint,
                    static_cast<int>(message.size()));
        return;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(message.data());
    const std::uint32_t code = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                               (static_cast<std::uint32_t>(bytes[2]) << 16) |
                               (static_cast<std::uint32_t>(bytes[3]) << 24);
    m_listener->OnNotificationReceived(code);
}
