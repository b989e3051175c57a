#pragma once
// Supplies the timeline with its channels' recordings: for a day and a list of
// channels the records of each channel, and for the calendar's month the days
// that hold records on any timeline channel. Both are slow recorder exchanges,
// so each runs on a thread of its own: the records thread works off a queue of
// day requests, the calendar thread recomputes the calendar when asked. The
// results reach the GUI as signals emitted on those threads.

#include "CalendarInfo.h"
#include "RecordsList.h"
#include "RsClientInterface.h"
#include "Types.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

class RsClientTimelineService : public QObject
{
    Q_OBJECT

public:
    struct TimelineRequest {
        QDateTime day;
        std::vector<ChannelFullId> channels;
    };
    struct CalendarQuery {
        std::string endpoint;
        uint32_t channelMask = 0;
    };

    explicit RsClientTimelineService(boost::shared_ptr<RsClientInterface> client);
    RsClientTimelineService();
    ~RsClientTimelineService() override;

    // Wakes the calendar thread when forced or when no computation is wanted yet.
    void RequestCalendarUpdate(bool forced);
    // Seconds from the current UTC time to the recorder's clock; -1 on failure.
    int GetServerTimeBias(std::string endpoint);
    // The same question, asked on the clock thread so that a slow or mute
    // recorder holds up no caller: serverTimeBiasAnswered brings the answer. A
    // question already waiting for the thread is not asked twice.
    void RequestServerTimeBias(std::string endpoint);
    // The recorder's clock as the login read it, without asking the recorder: false when
    // the server is not logged in or its clock could not be read then.
    bool GetLoginServerTimeBias(const std::string& endpoint, int& bias) const;

    // For tests and the timeline's status: whether the records thread is at work.
    bool IsBusy() const { return m_busy; }
    size_t QueuedRequests() const;
    QDateTime CurrentDay() const;

public slots:
    void SetChannels(std::vector<ChannelFullId> channels);
    // Channels whose records are asked for besides the timeline's own (the tiles that
    // play back without a line); they count for no calendar.
    void SetUnlinedChannels(std::vector<ChannelFullId> channels);
    void AddRecordsRequestToQueue(std::vector<ChannelFullId> channels, QDateTime day, QString dbgFrom);
    void OnLoggedChannels(ChannelFullIdList loggedChannels);
    void setCurrentCalendarMonth(int year, int month);

signals:
    void timelineDataAdded(ChannelFullId channel, QDateTime day, RecordsList records);
    void calendarUpdated(CalendarInfo calendar);
    // answered: whether the recorder told its clock; bias: its seconds from the current UTC time.
    void serverTimeBiasAnswered(QString endpoint, bool answered, int bias);

private:
    void Start();
    void RecordsThread();
    void CalendarThread();
    void ClockThread();
    void RecordsPass();
    void CalendarPass();
    void WakeCalendar();
    // The days it is now on each logged-in recorder's clock, as its login read it, and
    // on this computer's: a record day comes and the oldest goes when one of them turns.
    std::set<int64_t> RecordersDays() const;
    // Under the queue lock: a queued request of the day already holds every channel.
    bool IsQueuedLocked(const TimelineRequest& request) const;
    // Whether the channel has left the timeline's channels since the records pass
    // that read `generation` began.
    bool LeftTheTimeline(const ChannelFullId& channel, uint64_t generation);
    // Whether a logged-in recorder holds the channel: a query of it that failed
    // failed at the recorder (refused, or unanswered in time).
    bool RecorderHolds(const ChannelFullId& channel) const;
    // Under the queue lock: the channels whose query failed at the recorder are
    // asked again after a pause that doubles while they keep failing.
    void AskAgainLocked(const QDateTime& day, const std::vector<ChannelFullId>& failed);

    const boost::shared_ptr<RsClientInterface> m_client;

    mutable boost::mutex m_queueMutex;
    boost::condition_variable m_queueCondition;
    std::deque<TimelineRequest> m_queue;
    std::atomic<bool> m_busy{false};
    QDateTime m_currentDay;
    // A day asked for while the records thread was busy with another: loaded
    // when that pass ends.
    boost::optional<TimelineRequest> m_pending;
    // Channels of the current day whose query failed at the recorder: asked
    // again at m_againAt, unless the day changes first.
    boost::optional<TimelineRequest> m_again;
    boost::posix_time::ptime m_againAt;
    boost::posix_time::time_duration m_againPause;

    boost::recursive_mutex m_channelMutex;
    std::vector<ChannelFullId> m_channels;
    std::vector<ChannelFullId> m_unlinedChannels;
    // Counts the changes of m_channels.
    uint64_t m_channelsGeneration = 0;

    boost::mutex m_calendarMutex;
    boost::condition_variable m_calendarCondition;
    std::atomic<bool> m_calendarIdle{true};
    int m_calendarMonth = 0;
    int m_calendarYear = 0;
    // The days of the last computation (the calendar thread's own).
    std::set<int64_t> m_calendarDays;

    boost::mutex m_clockMutex;
    boost::condition_variable m_clockCondition;
    std::deque<std::string> m_clockQueue;

    boost::thread m_recordsThread;
    boost::thread m_calendarThread;
    boost::thread m_clockThread;
};
