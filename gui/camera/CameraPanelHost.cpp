/*
 * Keeps the process-wide client as a plain pointer in an atomic, without owning it; the stream
 * service is looked up through that pointer on each call.
 */
#include "CameraPanelHost.h"

#include "Logging.h"
#include "RsClient.h"
#include "RsClientStreamService.h"

#include <atomic>

namespace {

std::atomic<RsClient*> s_client{nullptr};

}  // namespace

RsClient* CameraPanelHost::client()
{
    return s_client.load();
}

void CameraPanelHost::setClient(RsClient* client)
{
    s_client.store(client);
}

RsClientStreamService* CameraPanelHost::streamService()
{
    RsClient* c = client();
    LOG_ASSERT(c);
    RsClientStreamService* s = c->GetStreamService().get();
    LOG_ASSERT(s);
    return s;
}
