#pragma once
// What the timeline's tests share: a settable clock, records made from times, a
// stand-in of the timeline service with its slots and signals (it answers only when
// the test says so and drops a new day while busy, as the real one does), and a view
// that hosts the scene.

#include "TimelineScene.h"
#include "TimelineSceneHost.h"

#include "CalendarInfo.h"
#include "Conversions.h"
#include "RecordsList.h"
#include "TestChannels.h"
#include "Types.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace timelinetest {

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

inline RecordItem record(const QDateTime& begin, const QDateTime& end, int kind, quint32 size = 0)
{
    RecordItem r;
    r.begin = Conversions::dateTimeToSdkTime(begin);
    r.end = Conversions::dateTimeToSdkTime(end);
    r.type = uint32_t(kind);
    r.reserved1 = size;
    return r;
}

// Runs the event loop until the condition holds, for at most timeoutMs.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while; used only where the test shows that nothing happens.
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class TestClock
{
public:
    explicit TestClock(const QDateTime& now) : m_now(std::make_shared<QDateTime>(now)) {}
    Timeline::Clock clock() const
    {
        auto now = m_now;
        return [now] { return *now; };
    }
    void set(const QDateTime& now) { *m_now = now; }
    void advance(int secs) { *m_now = m_now->addSecs(secs); }
    QDateTime now() const { return *m_now; }

private:
    std::shared_ptr<QDateTime> m_now;
};

// The timeline service's face towards the timeline: the same slots and signals. A
// request for another day than the previous one, arriving while a request is being
// carried out (busy), is dropped without an answer.
class FakeTimelineService : public QObject
{
    Q_OBJECT

public:
    struct Request {
        std::vector<ChannelFullId> channels;
        QDateTime day;
        QString dbgFrom;
    };

    std::vector<Request> requests;
    std::vector<std::vector<ChannelFullId>> channelLists;
    bool busy = false;
    QDateTime currentDay;
    int droppedRequests = 0;

    // Answers one channel of a day, as the records thread does.
    void answer(const ChannelFullId& channel, const QDateTime& day, const RecordsList& records)
    {
        emit timelineDataAdded(channel, day, records);
    }

public slots:
    void SetChannels(std::vector<ChannelFullId> channels) { channelLists.push_back(channels); }
    void AddRecordsRequestToQueue(std::vector<ChannelFullId> channels, QDateTime day, QString dbgFrom)
    {
        if (day != currentDay) {
            if (busy) {
                ++droppedRequests;
                return;
            }
            currentDay = day;
        }
        requests.push_back({channels, day, dbgFrom});
    }
    void setCurrentCalendarMonth(int, int) {}
    void RequestCalendarUpdate(bool, QString) {}

signals:
    void timelineDataAdded(ChannelFullId channel, QDateTime day, RecordsList records);
    void calendarUpdated(CalendarInfo calendar);
};

// A view that hosts the scene as the timeline view will.
class HostView : public QGraphicsView, public TimelineSceneHost
{
public:
    bool selectionEnabled = false;
    int rowIndex = 0;
    QDateTime position;
    std::vector<QString> positionSenders;
    int resets = 0;
    int follows = 0;
    int selectionsShown = 0;
    int clears = 0;

    bool isSelectionEnabled() const override { return selectionEnabled; }
    int currentRowIndex() const override { return rowIndex; }
    QDateTime playbackPosition() const override { return position; }
    void setPlaybackPosition(const QDateTime& time, const QString& sender) override
    {
        position = time;
        positionSenders.push_back(sender);
    }
    void resetPlaybackPosition(const QString&) override { ++resets; }
    void followLatestRecord(const QString&) override { ++follows; }
    void showSelection(bool) override { ++selectionsShown; }
    void clear(bool, const QString&) override { ++clears; }
    double maxOutZoom() const override { return 0.01; }
    double zoom() const override { return 0.01; }
};

// The scene wired to the fake service as the panel wires it to the real one.
inline void connectService(TimelineScene* scene, FakeTimelineService* service)
{
    QObject::connect(scene, SIGNAL(channelsListChanged(std::vector<ChannelFullId>)), service,
                     SLOT(SetChannels(std::vector<ChannelFullId>)), Qt::QueuedConnection);
    QObject::connect(scene, SIGNAL(dayRequested(std::vector<ChannelFullId>, QDateTime, QString)), service,
                     SLOT(AddRecordsRequestToQueue(std::vector<ChannelFullId>, QDateTime, QString)),
                     Qt::QueuedConnection);
    QObject::connect(service, SIGNAL(timelineDataAdded(ChannelFullId, QDateTime, RecordsList)), scene,
                     SLOT(channelDataAdd(ChannelFullId, QDateTime, RecordsList)), Qt::QueuedConnection);
}

}  // namespace timelinetest
