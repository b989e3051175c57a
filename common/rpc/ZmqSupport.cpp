#include "ZmqSupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace rpcsupport {

bool Receive(zmq::socket_t& socket, zmq::message_t& frame)
{
    for (;;) {
        if (zmq_msg_recv(frame.handle(), socket.handle(), 0) >= 0)
            return true;
        const int error = zmq_errno();
        if (error == EAGAIN)
            return false;
        if (error != EINTR)
            throw zmq::error_t();
    }
}

int WaitMs(std::chrono::microseconds timeout)
{
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    return static_cast<int>(std::min<long long>(std::max<long long>(ms, 0), INT_MAX));
}

}  // namespace rpcsupport
