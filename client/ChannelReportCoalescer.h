#pragma once
// Keeps the per-channel reports of the recorder client (a channel changed, a
// channel's alarm) from piling up for a thread that is slow to take them: a
// recorder can raise thousands of alarms a second, and a busy GUI thread would
// otherwise find millions of them queued. Of each channel and kind at most one
// report is on its way at a time. A report that comes while the last one of its
// channel and kind has not been taken yet is held, a newer one replacing it;
// the receivers read the channel's state when they take a report, so the
// latest is all they need and no change of state is lost. The held report goes
// out as soon as the last one has been taken.
//
// What a state cannot tell is carried in the report: how many times the alarm
// started among the reports it stands for. An alarm raised and ended within a
// few milliseconds has cleared the channel's motion before its first report is
// taken, and its start would otherwise be lost.
//
// A report goes out at once, on the thread that reports it. That it has been
// taken is learnt from a marker queued behind it to the home object's thread,
// where the receivers that queue live; the marker sends the held report, from
// that thread. When that thread has no event loop nothing can be queued there,
// and every report goes out as it comes.
//
// Hold it by a shared pointer: a marker that comes after its end finds nothing to do.

#include "RsClient.h"
#include "Types.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>

#include <QObject>

#include <map>
#include <mutex>
#include <tuple>

class ChannelReportCoalescer : public boost::enable_shared_from_this<ChannelReportCoalescer>
{
public:
    enum Kind
    {
        KIND_UPDATED,
        KIND_ALARM,
    };
    // raises: how many of the reports it stands for started the alarm (0 for the
    // other kind).
    typedef boost::function<void(const ChannelFullId& id, Kind kind, AlarmType alarm, int raises)> Emitter;

    // home: the object whose thread takes the reports (the client facade); send
    // emits one report and must be callable on any thread.
    ChannelReportCoalescer(QObject* home, Emitter send);
    ChannelReportCoalescer(const ChannelReportCoalescer&) = delete;
    ChannelReportCoalescer& operator=(const ChannelReportCoalescer&) = delete;

    // raised: the report starts the channel's alarm.
    void Report(const ChannelFullId& id, Kind kind, AlarmType alarm = ALARM_TYPE_NONE, bool raised = false);

    // Reports on their way or held: at most one of each channel and kind.
    std::size_t Outstanding() const;

private:
    typedef std::tuple<ChannelFullId, int, int> Key;  // channel, kind, alarm type
    struct State {
        bool held = false;  // a report came while the last one was on its way
        int raises = 0;     // of the held ones, those that started the alarm
    };

    bool HomeHasEventLoop() const;
    // Queues the marker of the key's report behind it.
    void QueueMarker(const Key& key);
    void Taken(const Key& key);
    void Send(const Key& key, int raises) const;

    QObject* const m_home;
    const Emitter m_send;
    mutable std::mutex m_mutex;
    std::map<Key, State> m_onTheWay;
};
