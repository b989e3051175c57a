/*
 * Ends a server's session and probes whether its context mutex can still be taken. Dropping the
 * last reference to a session context runs its destructor, which releases each channel's streams
 * before emptying the map. LockContext returns with the mutex free, so a caller must lock it again
 * before touching the fields.
 */
#include "RsClientContext.h"

#include "Logging.h"
#include "RsClientStreamSource.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread_time.hpp>

#include <cstring>

namespace {
const char* const kSessionContextClass = "RsClientContext::SessionContext";
}

RsClientContext::SessionContext::SessionContext()
    : flags(0)
{
    std::memset(deviceInfo, 0, sizeof deviceInfo);
}

RsClientContext::SessionContext::~SessionContext()
{
    Logger::Log(LOG_INFO, kSessionContextClass, "SessionContext::~SessionContext: Clearing %s channels...",
                channels.size());
    for (auto& channel : channels) {
        // Erasing a channel only drops its shared references; a source also held elsewhere would
        // otherwise keep its player stream.
        channel.second.ReleaseStreams();
    }
    channels.clear();
    Logger::Log(LOG_INFO, kSessionContextClass, "SessionContext::~SessionContext: Done");
}

void ChannelContext::ReleaseStreams()
{
    for (int type = 0; type < StreamInfo::SLOT_COUNT; ++type) {
        for (StreamInfo* record : {&live, &playback}) {
            if (record->sources[type]) {
                record->sources[type]->ReleaseStream();
            }
        }
    }
}

RsClientContext::RsClientContext(boost::posix_time::time_duration lockDeadline)
    : m_lockDeadline(lockDeadline)
{
}

void RsClientContext::LockContext(const std::string& endpoint)
{
    // timed_lock takes an absolute time, so the default deadline falls 10 seconds from now.
    const bool locked = mutex.timed_lock(boost::get_system_time() + m_lockDeadline);
    if (!locked) {
        const std::string detail = "locked, file RsClientContext, line 9: " + endpoint +
                                   ": context mutex locked for more than 4000 msec";
        FailAssertion(detail.c_str());
    }
    mutex.unlock();
}

void RsClientContext::ResetSessionContext()
{
    // Another holder of the pointer delays the teardown until it lets go.
    sessionContext.reset();
}
