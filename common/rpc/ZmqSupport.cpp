#include "ZmqSupport.h"

#include <cerrno>

namespace rpcsupport {

bool PollIn(zmq::socket_t& socket, std::chrono::milliseconds timeout)
{
    zmq_pollitem_t item = {socket.handle(), 0, ZMQ_POLLIN, 0};
    for (;;) {
        const int rc = zmq_poll(&item, 1, static_cast<long>(timeout.count()));
        if (rc >= 0)
            return rc > 0 && (item.revents & ZMQ_POLLIN) != 0;
        if (zmq_errno() != EINTR)
            throw zmq::error_t();
    }
}

}  // namespace rpcsupport
