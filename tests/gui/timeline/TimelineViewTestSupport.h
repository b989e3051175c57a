/*
 * Puts a visible timeline view in front of each test, along with the means to drive it and see
 * what it does. SetUp joins the view, its control bar, its scene, a command recorder and a fake
 * service. load() then takes a day through that chain: the scene asks, the service answers line by
 * line, and the helper waits until records have arrived. From there a test sends mouse and wheel
 * events at viewport pixels, converts between pixels and UTC times, and reads the commands the
 * view sent from the recorder.
 */
#pragma once
// What the timeline view's tests share: a playback-command recorder, and a shown
// view of 1920 pixels wired to a real control bar as the panel wires them, whose
// scene is fed by the stand-in of the timeline service.

#include "TimelineTestSupport.h"

#include "TestChannels.h"
#include "TimelineControl.h"
#include "TimelinePlaybackCommands.h"
#include "TimelineScene.h"
#include "TimelineView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace timelinetest {

// The types that cross the timeline's queued connections.
inline void registerTimelineMetaTypes()
{
    // A queued connection copies its arguments and finds their types by name, so each name must
    // match the spelling in the signal. Every SetUp repeats these calls; registering a name again
    // just returns the same id.
    qRegisterMetaType<ChannelFullId>("ChannelFullId");
    qRegisterMetaType<std::vector<ChannelFullId>>("std::vector<ChannelFullId>");
    qRegisterMetaType<RecordsList>("RecordsList");
    qRegisterMetaType<CalendarInfo>("CalendarInfo");
    qRegisterMetaType<Timeline::ZoomChangeType>("Timeline::ZoomChangeType");
    qRegisterMetaType<Timeline::RecordsGroup>("Timeline::RecordsGroup");
    qRegisterMetaType<QList<Timeline::LineUpdateInfo>>("QList<Timeline::LineUpdateInfo>");
}

// Every command with its arguments, in the order sent.
class RecordingCommands : public TimelinePlaybackCommands
{
public:
    struct Call {
        std::string name;
        qint64 position = 0;
        float speed = 0;
        bool pause = false;
        bool seek = false;
    };
    // Only ever appended to, so a test that cares about one step clears it first or compares from
    // an index. Arguments a command doesn't have are stored as zero or false, and the string
    // argument is dropped.
    std::vector<Call> calls;
    // The answer isUpdatePending() gives; a test sets it to make the view believe that a position
    // update is still on its way.
    bool pending = false;

    void play(qint64 position, float speed, bool pause, bool seek, const QString&) override
    {
        calls.push_back({"Play", position, speed, pause, seek});
    }
    void reload(qint64 position, float speed, bool pause, const QString&) override
    {
        calls.push_back({"Reload", position, speed, pause, false});
    }
    void seek(qint64 position, const QString&) override { calls.push_back({"Seek", position, 0, false, false}); }
    void seekEnter(qint64 position, const QString&) override
    {
        calls.push_back({"SeekEnter", position, 0, false, false});
    }
    void seekExit(qint64 position, float speed, bool pause, const QString&) override
    {
        calls.push_back({"SeekExit", position, speed, pause, false});
    }
    void updatePosition(qint64 position, const QString&) override
    {
        calls.push_back({"UpdatePosition", position, 0, false, false});
    }
    void nextFrame() override { calls.push_back({"NextFrame", 0, 0, false, false}); }
    bool isUpdatePending() override { return pending; }
    void forgetPosition(const QString&) override { calls.push_back({"ForgetPosition", 0, 0, false, false}); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const Call& c : calls) {
            n.push_back(c.name);
        }
        return n;
    }
};

// The view and the control bar's zoom slider, connected as the timeline panel does.
inline void connectZoom(TimelineView* view, TimelineControl* control)
{
    view->setControl(control);
    // A zoom makes a round trip: the view asks, the slider takes the value and emits zoomChanged,
    // and only then does the view's setZoom() run. Without the last of these connections the
    // slider would move and the view would not follow.
    QObject::connect(view, &TimelineView::zoomExpected, control, &TimelineControl::setZoom);
    QObject::connect(view, &TimelineView::newZoomRangeExpected, control, &TimelineControl::setZoomRange);
    QObject::connect(control, &TimelineControl::zoomChanged, view, &TimelineView::setZoom);
}

class ViewFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 1920;
    const std::string kEndpoint = "tcp://127.0.0.1:7002";

    // Virtual so that a derived fixture can change single delays. It is called from SetUp and not
    // from a constructor, so the override is the one that runs.
    virtual TimelineViewTiming timing() const
    {
        TimelineViewTiming t;
        t.smoothZoomMs = 5;
        t.autoScrollAccelMs = 5;
        t.autoScrollDecelMs = 5;
        t.restoreMs = 60000;  // cases that want the timer set their own
        // A full minute, like restoreMs, so that this timer doesn't fire in the middle of a short
        // case.
        t.syncMs = 60000;
        t.quickWaitMs = 5;
        t.scrollRepeatMs = 10;
        t.messageCloseMs = 50;
        return t;
    }

    void SetUp() override
    {
        registerTimelineMetaTypes();
        view = new TimelineView(nullptr, timing());
        commands = std::make_shared<RecordingCommands>();
        view->setPlaybackCommands(commands);
        // The lambda reads the member at each call, so a test can flip exportView after SetUp.
        view->setExportViewQuery([this] { return exportView; });
        control = new TimelineControl();
        connectZoom(view, control);
        scene = view->timelineScene();
        scene->setTimeBiasQuery([](const std::string&, int& bias) {
            bias = 0;
            return true;
        });
        connectService(scene, &service);
        for (int i = 0; i < 4; ++i) {
            channels.append(makeChannel(kEndpoint, "Camera " + std::to_string(i + 1)));
        }
        view->resize(kWidth, 250);
        view->show();
    }
    void TearDown() override
    {
        // Both were created without a parent, so the fixture has to delete them. TearDown runs
        // before the members are destroyed, so the service and the flag read through the captured
        // this outlive the view.
        delete view;
        delete control;
    }

    // The channels shown on a day, each line answered with its records.
    void load(const QDateTime& dayStart, const std::vector<RecordsList>& perLine)
    {
        day = dayStart;
        // Takes one channel for each list in perLine, from the first on; SetUp makes four, so
        // perLine may hold at most four lists.
        scene->setChannels(channels.mid(0, int(perLine.size())), "test");
        scene->setCurrentDay(day.date(), true, "test");
        // After an earlier load() the request list may already be filled, so the day is compared
        // as well. A failed ASSERT leaves only load(), not the test that called it.
        ASSERT_TRUE(waitFor([&] { return !service.requests.empty() && service.currentDay == day; }));
        for (size_t i = 0; i < perLine.size(); ++i) {
            service.answer(channels[int(i)].GetFullId(), day, perLine[i]);
        }
        // An empty perLine passes at once; on a fresh scene any other needs at least one record in
        // its lists.
        ASSERT_TRUE(waitFor([&] { return scene->recordsCount() > 0 || perLine.empty(); }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // 02:00-06:00 and 09:00-17:00 on one line.
    void loadWorkingDay(const QDateTime& dayStart)
    {
        load(dayStart, {{record(dayStart.addSecs(2 * 3600), dayStart.addSecs(6 * 3600), 1, 1000),
                         record(dayStart.addSecs(9 * 3600), dayStart.addSecs(17 * 3600), 2, 500)}});
    }

    double xOf(const QDateTime& t) const { return view->sceneXToViewportX(Conversions::toSecs(t)); }
    QDateTime timeAt(int vx) const
    {
        // Scene x is seconds since the epoch, so undoing the viewport transform turns a pixel back
        // into a time, the reverse of xOf().
        return Conversions::fromSecs(view->viewportTransform().inverted().map(QPointF(vx, 0)).x(), Qt::UTC);
    }
    void mouse(QEvent::Type type, int vx, Qt::MouseButton button, Qt::MouseButtons buttons, int vy = 40)
    {
        const QPoint local(vx, vy);
        QMouseEvent event(type, local, view->viewport()->mapToGlobal(local), button, buttons, Qt::NoModifier);
        // Goes to the viewport, which is where a scroll area gets its mouse input. sendEvent()
        // returns after the handlers have run, so the event can live on the stack and the result
        // can be checked right away.
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    void press(int vx, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, vx, b, b); }
    void move(int vx, Qt::MouseButtons b = Qt::LeftButton, int vy = 40)
    {
        mouse(QEvent::MouseMove, vx, Qt::NoButton, b, vy);
    }
    // The buttons argument is the state after the event, so a release passes none, while a press
    // passes its own button twice.
    void release(int vx, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonRelease, vx, b, Qt::NoButton); }
    void wheel(int vx, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local(vx, 40);
        // The delta is the vertical angle in eighths of a degree, so 120 is one notch of a common
        // wheel; the pixel delta stays empty.
        QWheelEvent event(local, view->viewport()->mapToGlobal(local.toPoint()), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }

    bool exportView = false;
    FakeTimelineService service;
    TimelineView* view = nullptr;
    TimelineControl* control = nullptr;
    TimelineScene* scene = nullptr;
    std::shared_ptr<RecordingCommands> commands;
    QList<ChannelInfo> channels;
    QDateTime day;
};

}  // namespace timelinetest
