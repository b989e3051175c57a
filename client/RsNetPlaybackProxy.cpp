/*
 * Carries the network library's record-play callbacks to a playback source that may be cut off at
 * any moment. Both callbacks get the proxy as their user pointer, lock its mutex and look at the
 * source pointer before using it; ClearSource takes the same mutex. Frames go on to the source's
 * player, while status codes become changes of the source's state flags. A process-wide flag
 * silences status messages once the client is ending.
 */
#include "RsNetPlaybackProxy.h"

#include "Logging.h"
#include "RSNet.h"
#include "RsNetPlaybackStreamSource.h"

#include <atomic>
#include <sstream>

namespace {

const char* const kClass = "RsNetPlay";

// A local static is built on first use and safely between threads, so the order in which global
// objects are set up does not matter.
std::atomic<bool>& Closing()
{
    static std::atomic<bool> closing{false};
    return closing;
}

std::string AddressText(const void* p)
{
    std::ostringstream text;
    text << p;
    return text.str();
}

}  // namespace

RsNetPlaybackProxy::RsNetPlaybackProxy(RsNetPlaybackStreamSource* source)
    : m_source(source)
{
}

void RsNetPlaybackProxy::ClearSource()
{
    // Waits for a callback that is still inside the source. The mutex is not recursive, so code
    // run by a callback must not call this: it would wait for itself.
    boost::mutex::scoped_lock lock(m_mutex);
    m_source = nullptr;
}

bool RsNetPlaybackProxy::HasSource()
{
    boost::mutex::scoped_lock lock(m_mutex);
    return m_source != nullptr;
}

int32_t RsNetPlaybackProxy::DataCallback(const uint8_t* frame, uint32_t length, void* user)
{
    if (frame == nullptr) {
        Logger::Log(LOG_ERROR, "RsNetPlaybackProxy::DataCallback", "NULL DATA RECEIVED");
        return 0;
    }
    auto* proxy = static_cast<RsNetPlaybackProxy*>(user);
    if (proxy == nullptr) {
        return 0;
    }
    // Held until the frame has been handed over, so the source cannot be cut off halfway through.
    boost::mutex::scoped_lock lock(proxy->m_mutex);
    if (proxy->m_source == nullptr) {
        return 0;
    }
    RsNetPlaybackStreamSource* const source = proxy->m_source;
    const bool taken = source->OnPacketReceived(frame, length);
    // A picture after "no data" shows the recorder had more to send after all (it
    // says so early at times, at the start of a record play): the record play has
    // not run out.
    if (source->HasRunOut()) {
        source->SetRanOut(false, "PROXY::DataCallback: data after RSNetMsgRecordPlayNoData");
    }
    return taken ? 1 : 0;
}

void RsNetPlaybackProxy::StatusCallback(uint32_t code, void* user)
{
    // Tested before the user pointer is looked at, so after Shutdown a message touches no proxy.
    if (Closing()) {
        return;
    }
    auto* proxy = static_cast<RsNetPlaybackProxy*>(user);
    if (proxy == nullptr) {
        return;
    }
    boost::mutex::scoped_lock lock(proxy->m_mutex);
    RsNetPlaybackStreamSource* const source = proxy->m_source;
    // A proxy already cut from its source still logs its messages, under its own address.
    const std::string name = source != nullptr ? source->GetName() : AddressText(proxy);
    switch (code) {
    case RSNetMsgRecordPlayClosed:
        if (source != nullptr) {
            source->Stop(true, true);
        }
        Logger::Log(LOG_INFO, kClass, "%s: RSNetMsgRecordPlayClosed", name);
        break;
    case RSNetMsgRecordPlayNoData:
        Logger::Log(LOG_INFO, kClass, "%s: RSNetMsgRecordPlayNoData", name);
        if (source != nullptr) {
            // Sets only the flag; GetPlaybackState reports the end once the player's queue is
            // empty too.
            source->SetRanOut(true, "PROXY::StatusCallback: MSG RSNetMsgRecordPlayNoData");
        }
        break;
    case RSNetMsgRecordPlayWaitLogin:
        Logger::Log(LOG_WARN, kClass, "%s: RSNetMsgRecordPlayWaitLogin", name);
        if (source != nullptr) {
            source->SetNotReady(true, "PROXY::StatusCallback: MSG RSNetMsgRecordPlayWaitLogin");
        }
        break;
    case RSNetMsgRecordPlayOpenStream:
        Logger::Log(LOG_INFO, kClass, "%s: RSNetMsgRecordPlayOpenStream", name);
        break;
    case RSNetMsgRecordPlayOpenStreamSuccess:
        Logger::Log(LOG_INFO, kClass, "%s: RSNetMsgRecordPlayOpenStreamSuccess", name);
        if (source != nullptr) {
            source->SetSuccessState("RSNETPROXY: OPEN STREAM SUCCESS");
        }
        break;
    // Failure finishes the seek just as success does, but leaves the source marked not ready.
    case RSNetMsgRecordPlayOpenStreamFail:
        Logger::Log(LOG_ERROR, kClass, "%s: RSNetMsgRecordPlayOpenStreamFail", name);
        if (source != nullptr) {
            source->SetFailState("RSNETPROXY: OPEN STREAM FAILED");
        }
        break;
    case RSNetMsgRecordPlayDevicePlayback:
        if (source != nullptr) {
            source->SetDeviceBusy(true, "RSNETPROXY: ON RSNetMsgRecordPlayDevicePlayback");
        }
        Logger::Log(LOG_WARN, kClass, "%s: RSNetMsgRecordPlayDevicePlayback", name);
        break;
    case RSNetMsgRecordPlayHDDFormat:
        Logger::Log(LOG_WARN, kClass, "%s: RSNetMsgRecordPlayHDDFormat", name);
        break;
    case RSNetMsgNoBandWidth:
        if (source != nullptr) {
            // The busy mark stays until a later open succeeds or a repositioning starts, as those
            // states clear it.
            source->SetDeviceBusy(true, "RSNETPROXY: ON RSNetMsgNoBandWidth");
        }
        Logger::Log(LOG_WARN, kClass, "%s: RSNetMsgNoBandWidth", name);
        break;
    default:
        Logger::Log(LOG_WARN, kClass, "%s: Unknown message: %s", name, code);
        break;
    }
}

void RsNetPlaybackProxy::Shutdown()
{
    // Nothing here sets the flag back. DataCallback does not read it, so frames still reach
    // sources that are not cut off.
    Closing() = true;
}

bool RsNetPlaybackProxy::IsShuttingDown()
{
    return Closing();
}
