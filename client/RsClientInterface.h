#pragma once
// What the media services and the server proxies ask of the client. Every
// operation may be called from any thread; those that reach a recorder block
// their caller for as long as the network call lasts.

#include "CalendarInfo.h"
#include "RecordsList.h"
#include "RsClientContext.h"
#include "Types.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <QDateTime>

#include <cstdint>
#include <string>

class RsClientSession;

enum StreamMode
{
    STREAM_MODE_PLAY = 0,
    STREAM_MODE_PAUSE = 1,
    STREAM_MODE_FRAME = 2,
};

class RsClientInterface
{
public:
    typedef boost::shared_ptr<RsClientContext::SessionContext> SessionContextPtr;
    typedef boost::shared_ptr<RsClientSession> SessionPtr;
    typedef boost::function<void(SessionContextPtr)> ContextJob;
    typedef boost::function<void(SessionPtr)> SessionJob;
    // Whether a round of record plays asked again goes on to its next record play.
    typedef boost::function<bool()> RoundGoesOn;

    virtual void RequestStreamUpdate() = 0;
    virtual void NotifyPlaybackResync() = 0;
    virtual void DisableStreamUpdates() = 0;
    virtual void EnableStreamUpdates() = 0;
    // True when the request is complete, false when it is to be sent again.
    virtual bool RequestPlayback(int nextFramesCount, uint64_t requestId, int previousStreamMode, int streamMode,
                                 int64_t positionMs, float speed, bool seek, bool reload) = 0;
    // Between requests, while playback runs: the record plays whose start the recorder
    // left unanswered begin again where playback stands (the cursor's positionMs while
    // no tile plays), at a bounded pace, each only while goesOn holds and playback is
    // still asked for.
    virtual void PlayGivenUpAgain(uint64_t requestId, int64_t positionMs, float speed,
                                  const RoundGoesOn& goesOn) = 0;
    virtual bool IsRemoteConnection() = 0;
    // Runs the job at once, under the server's context mutex, only while logged in.
    virtual void ExecuteInContext(const std::string& endpoint, const ContextJob& job) = 0;
    virtual SessionPtr GetSession(const std::string& endpoint) = 0;
    virtual bool QueryDayRecords(const ChannelFullId& channel, const QDateTime& day, RecordsList& out) = 0;
    virtual bool QueryCalendar(const std::string& endpoint, int channel, CalendarInfo& out) = 0;
    virtual void QueryCalendarMonth(const std::string& endpoint, int channelMask, int year, int month,
                                    CalendarInfo& out) = 0;
    // Every server in endpoint order, outside every lock.
    virtual void ForEachSession(const SessionJob& job) = 0;
    // Every logged-in server in endpoint order, under that server's context mutex.
    virtual void ForEachContext(const ContextJob& job) = 0;
    virtual bool GetChannel(const ChannelFullId& id, ChannelInfo& out) = 0;
    // True when the download started; its progress goes to the export service.
    virtual bool StartDownloadRecord(const ChannelFullId& channel, const RecordItem* record,
                                     const std::string& filePath) = 0;
    virtual void StopDownloadRecord() = 0;
    // Seconds from the current UTC time to the recorder's clock; -1 on failure,
    // which a recorder one second behind also gives: prefer the form below.
    virtual int GetServerTimeBias(const std::string& endpoint) = 0;
    // Whether the recorder told its clock; bias then holds the seconds from the
    // current UTC time to it.
    virtual bool GetServerTimeBias(const std::string& endpoint, int& bias) = 0;
    virtual bool QueryUserRights(const std::string& endpoint) = 0;
    virtual bool QueryDeviceConfig(const std::string& endpoint) = 0;
    virtual bool SetDeviceConfig(const ChannelFullId& id) = 0;

protected:
    // Nobody deletes the implementation through this interface.
    ~RsClientInterface() = default;
};
