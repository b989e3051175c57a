#include "QuorelClientContext.h"

#include "Logging.h"
#include "MessageLogText.h"
#include "RpcClientSession.h"

#include <google/protobuf/message.h>

QuorelClientContext::~QuorelClientContext() = default;

void QuorelClientContext::ProcessReply(const boost::shared_ptr<RpcClientSession>& session,
                                       const boost::shared_ptr<google::protobuf::Message>& reply)
{
    // The text of a whole message is costly: built only for a log that takes DEBUG lines.
    if (reply && Logger::IsEnabled(LOG_DEBUG))
        Logger::Log(LOG_DEBUG, LOG_CLASS, "%s: %s", session->GetAddress(), rpc::MessageLogText(*reply));
}
