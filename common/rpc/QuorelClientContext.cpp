#include "QuorelClientContext.h"

#include "Logging.h"
#include "MessageLogText.h"
#include "RpcClientSession.h"

#include <google/protobuf/message.h>

QuorelClientContext::~QuorelClientContext() = default;

void QuorelClientContext::ProcessReply(const boost::shared_ptr<RpcClientSession>& session,
                                       const boost::shared_ptr<google::protobuf::Message>& reply)
{
    if (reply)
        Logger::Log(LOG_DEBUG, LOG_CLASS, "%s: %s", session->GetAddress(), rpc::MessageLogText(*reply));
}
