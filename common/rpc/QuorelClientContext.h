#pragma once
// What a management-server session knows of the client that uses it: the handler of the
// replies sent on the client's behalf.

#include <boost/shared_ptr.hpp>

namespace google {
namespace protobuf {
class Message;
}
}

class RpcClientSession;

class QuorelClientContext
{
public:
    virtual ~QuorelClientContext();

    // On the session's event thread. This client keeps nothing of the replies; it logs them.
    virtual void ProcessReply(const boost::shared_ptr<RpcClientSession>& session,
                              const boost::shared_ptr<google::protobuf::Message>& reply);
};
