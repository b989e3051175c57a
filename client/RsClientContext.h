#pragma once
// One per server: its record, its proxy and, only while the client is logged in,
// the session context with the recorder's device information, the user's rights,
// the channels and the devices. Every field is reached under the context mutex;
// take it only after the client's own mutex has been released.

#include "ServerInfo.h"
#include "Types.h"

#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/lock_guard.hpp>

#include <QMetaType>

#include <cstdint>
#include <map>
#include <string>

class RsServerProxy;
class RsClientStreamSource;

// A channel's address for one kind of stream, built by the stream service when
// the first viewer registers, and its stream sources, one slot per stream type
// (STREAM_MAIN, STREAM_SUB, STREAM_MOBILE).
struct StreamInfo {
    static constexpr int SLOT_COUNT = 3;

    std::string streamAddress;
    boost::shared_ptr<RsClientStreamSource> sources[SLOT_COUNT];
};

struct ChannelContext {
    ChannelInfo info;
    StreamInfo live;
    StreamInfo playback;
    int32_t viewers = 0;
    // Capabilities reported by the recorder; all true until its channel information arrives.
    bool hasAudio = true;
    bool liveSub = true;
    bool liveMobile = true;
    bool spareFlag = true;
    bool playbackSub = true;
    bool playbackMobile = true;
    int32_t liveStreamType = STREAM_AUTO;
    int32_t playbackStreamType = STREAM_AUTO;
    bool audioOn = false;

    // Takes every slot's player stream out of its source and destroys it, live
    // before playback for each stream type; empty slots are skipped. Records are
    // copied by value, so this is no destructor: whoever removes a channel for
    // good calls it.
    void ReleaseStreams();
};

class RsClientContext
{
public:
    static constexpr std::size_t kDeviceInfoSize = 1232;

    class SessionContext
    {
    public:
        SessionContext();
        ~SessionContext();
        SessionContext(const SessionContext&) = delete;
        SessionContext& operator=(const SessionContext&) = delete;

        uint8_t deviceInfo[kDeviceInfoSize];
        uint32_t flags;
        DeviceUserRights rights;
        // The rights above are the recorder's answer, not the nothing a session
        // holds from its login until that answer comes.
        bool rightsKnown = false;
        // The channels' status or their report has come since the login: their active
        // flags are the recorder's, not the placeholders the login wrote.
        bool statusKnown = false;
        // The recorder's clock as read at the login: seconds from the UTC time to it.
        bool clockKnown = false;
        int clockBias = 0;
        std::map<boost::uuids::uuid, ChannelContext> channels;
        std::map<boost::uuids::uuid, DeviceInfo> devices;
    };

    typedef boost::shared_ptr<SessionContext> SessionContextPtr;

    // lockDeadline: how long LockContext waits before it declares the mutex stuck.
    explicit RsClientContext(boost::posix_time::time_duration lockDeadline = boost::posix_time::seconds(10));
    RsClientContext(const RsClientContext&) = delete;
    RsClientContext& operator=(const RsClientContext&) = delete;

    // Takes the mutex with the deadline and releases it at once; a mutex still
    // held after the deadline is a stuck server and ends the process.
    void LockContext(const std::string& endpoint);
    // Drops the reference to the session context; the caller holds the mutex or
    // is the context's last user.
    void ResetSessionContext();

    // Runs step(context) under the mutex.
    template <typename Step>
    void RunLocked(Step&& step)
    {
        boost::lock_guard<boost::timed_mutex> lock(mutex);
        step(*this);
    }

    // Runs step(sessionContext) under the mutex while the server is logged in;
    // answers whether it ran. The step holds its own reference to the session context.
    template <typename Step>
    bool RunInSession(Step&& step)
    {
        boost::lock_guard<boost::timed_mutex> lock(mutex);
        if (!sessionContext) {
            return false;
        }
        const SessionContextPtr current = sessionContext;
        step(current);
        return true;
    }

    boost::timed_mutex mutex;
    boost::shared_ptr<RsServerProxy> proxy;
    ServerInfo serverInfo;
    SessionContextPtr sessionContext;

private:
    const boost::posix_time::time_duration m_lockDeadline;
};

Q_DECLARE_METATYPE(StreamInfo)
