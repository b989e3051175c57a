// The timeline view, shown 1920 pixels wide with a real control bar, its scene fed
// by the stand-in of the timeline service and its commands recorded: the zoom
// ladder and the zoom by interval, wheel and smooth steps; the cursor's commands for
// presses, drags and releases and for another day's first records; speed, sync and
// quick playback; the selection and the saved state; the scrolling and the scroll
// bar.

#include "TimelineViewTestSupport.h"

#include "MessageDialog.h"
#include "TimelineScale.h"
#include "TimelineScaleButton.h"
#include "TimelineScrollbar.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <set>

using namespace timelinetest;

namespace {

const QDateTime kDay = utc(2031, 5, 6);  // past 2030: nothing stops at a year

class TimelineViewTest : public ViewFixture
{
};

// ---------------------------------------------------------------- zoom

TEST_F(TimelineViewTest, LadderOfElevenValuesFromTheDaysWidthAndZoomedFullyOut)
{
    loadWorkingDay(kDay);
    EXPECT_DOUBLE_EQ(view->maxOutZoom(), 1620.0 / 86400);
    EXPECT_DOUBLE_EQ(view->maxOutZoom(), 0.01875);
    const QList<double> ladder = view->zoomValues();
    ASSERT_EQ(ladder.size(), 11);
    EXPECT_DOUBLE_EQ(ladder[0], 0.01875);
    EXPECT_DOUBLE_EQ(ladder[1], 0.028125);
    EXPECT_NEAR(ladder[9], 0.7208, 0.0001);
    EXPECT_DOUBLE_EQ(ladder[10], 1.0);
    // The first data zooms fully out: the whole day is in the picture.
    EXPECT_EQ(view->zoomIndex(), 0);
    EXPECT_DOUBLE_EQ(view->zoom(), 0.01875);
    EXPECT_DOUBLE_EQ(view->transform().m11(), 0.01875);
    EXPECT_EQ(control->zoomValue(), 0);
}

TEST_F(TimelineViewTest, MinimumZoomFollowsTheWidthAndKeepsALeftoverZoomAsAnExtraEntry)
{
    loadWorkingDay(kDay);
    control->setZoom(1, Timeline::ZOOM_CHANGE_POSITION, false);
    ASSERT_DOUBLE_EQ(view->zoom(), 0.028125);

    // Narrower: 1000 pixels, the current zoom is no 1.5-step of the new minimum.
    view->resize(1000, 250);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->maxOutZoom(), 700.0 / 86400);
    QList<double> ladder = view->zoomValues();
    // Twelve 1.5-steps of 700 / 86400 below 1.0, and the leftover 0.028125.
    EXPECT_EQ(ladder.size(), 14);
    EXPECT_DOUBLE_EQ(ladder[view->zoomIndex()], 0.028125);
    EXPECT_DOUBLE_EQ(view->zoom(), 0.028125);

    // Under 600 pixels in a window under 600: 600 counts, 300 / 86400.
    view->resize(400, 250);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->maxOutZoom(), 300.0 / 86400);

    // Wider than the zoom allows: fully out at the new minimum, picture included.
    view->resize(3000, 250);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->maxOutZoom(), 2700.0 / 86400);
    EXPECT_EQ(view->zoomIndex(), 0);
    EXPECT_DOUBLE_EQ(view->zoom(), view->maxOutZoom());
    EXPECT_DOUBLE_EQ(view->transform().m11(), view->maxOutZoom());
    EXPECT_DOUBLE_EQ(view->zoomValues().first(), view->maxOutZoom());
}

TEST_F(TimelineViewTest, AnIntervalTakesTheLargestLadderValueStrictlyBelowTheOneThatFits)
{
    loadWorkingDay(kDay);
    const QList<double> ladder = view->zoomValues();
    struct Case {
        double span;
        int expected;
    };
    const double avail = kWidth - TimelineView::DATA_BAND;
    const Case cases[] = {
        {avail / ladder[5], 4},          // exactly a ladder value's width: the next smaller one
        {avail / ladder[5] - 100, 5},    // a little narrower: that value fits
        {avail / ladder[5] + 100, 4},
        {80000, 0},                      // nearly the whole day
    };
    for (const Case& c : cases) {
        const QDateTime start = kDay.addSecs(3000);
        view->zoomToInterval(start, start.addSecs(qint64(std::round(c.span))), false);
        EXPECT_EQ(view->zoomIndex(), c.expected) << c.span;
        // The interval lies in the data part, right of the line names.
        EXPECT_GE(xOf(start), TimelineView::DATA_BAND - 2) << c.span;
    }
}

TEST_F(TimelineViewTest, SmoothZoomStepsTwentyPositionsPerTickAndEndsOnTheAnchor)
{
    loadWorkingDay(kDay);
    QSignalSpy spy(view, SIGNAL(zoomExpected(double, Timeline::ZoomChangeType, bool)));
    const QDateTime start = kDay.addSecs(10 * 3600);
    view->zoomTo(start, start.addSecs(20000));
    ASSERT_TRUE(waitFor([&] { return view->zoomIndex() > 0 && spy.count() >= 1; }));
    spy.clear();
    spy.wait(100);
    // Past the smooth zoom: the anchor, the interval's middle less half the band, is centred.
    const double centre = Conversions::toSecs(start.addSecs(10000)) - view->pixelsToSeconds(125) / 2;
    EXPECT_NEAR(view->mapToScene(view->viewport()->rect().center()).x(), centre, 2 / view->zoom());
    // 1795 / 20000 pixels per second lie between 0.01875 * 1.5^3 and 1.5^4. The ladder
    // is shorter than one step: one tick reached the target, clamped.
    EXPECT_EQ(view->zoomIndex(), 3);

    // Back out to the whole day: a negative step.
    spy.clear();
    view->zoomTo(kDay, kDay.addSecs(86400));
    ASSERT_TRUE(waitFor([&] { return view->zoomIndex() == 0; }));
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.first().at(0).toDouble(), 0.0);
}

TEST_F(TimelineViewTest, AWheelNotchMovesOnePositionAndKeepsTheTimeUnderTheMouse)
{
    loadWorkingDay(kDay);
    control->setZoom(3, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOnTime(kDay.addSecs(12 * 3600));
    QCoreApplication::processEvents();
    const int x = 1300;
    const QDateTime before = timeAt(x);
    wheel(x, 120);
    EXPECT_EQ(view->zoomIndex(), 4);
    EXPECT_NEAR(double(timeAt(x).secsTo(before)), 0, 2 / view->zoom() + 1);
    wheel(x, -120);
    EXPECT_EQ(view->zoomIndex(), 3);
    EXPECT_NEAR(double(timeAt(x).secsTo(before)), 0, 2 / view->zoom() + 1);
}

// ---------------------------------------------------------------- cursor and commands

TEST_F(TimelineViewTest, ADragSendsSeekEnterPlayAndSeekPerMoveAndSeekExit)
{
    loadWorkingDay(kDay);
    commands->calls.clear();
    QSignalSpy preview(view, SIGNAL(previewStarted(bool)));
    const int x1 = int(xOf(kDay.addSecs(10 * 3600)));
    const int x2 = x1 + 100;
    press(x1);
    EXPECT_TRUE(view->isSeeking());
    move(x1 + 50);
    move(x2);
    release(x2);
    const std::vector<std::string> expected = {"Play", "SeekEnter", "Play", "Seek", "Play", "Seek", "SeekExit"};
    ASSERT_EQ(commands->names(), expected);
    EXPECT_FALSE(view->isSeeking());
    const auto& c = commands->calls;
    EXPECT_EQ(c[0].position, timeAt(x1).toMSecsSinceEpoch());
    EXPECT_EQ(c[1].position, c[0].position);
    EXPECT_TRUE(c[0].seek);
    EXPECT_TRUE(c[0].pause);
    EXPECT_EQ(c[4].position, timeAt(x2).toMSecsSinceEpoch());
    EXPECT_EQ(c[5].position, c[4].position);
    EXPECT_EQ(c[6].position, c[4].position);
    EXPECT_EQ(view->playbackPosition().toMSecsSinceEpoch(), c[6].position);
    ASSERT_EQ(preview.count(), 2);
    EXPECT_TRUE(preview[0][0].toBool());
    EXPECT_FALSE(preview[1][0].toBool());
    EXPECT_EQ(view->cursorWidget()->x(), int(std::lround(xOf(view->playbackPosition()))));
}

TEST_F(TimelineViewTest, PressesBeyondTheDataStopAtTheDataOrTheVisibleEnd)
{
    loadWorkingDay(kDay);
    const QDateTime lastData = scene->maxDataTime(ChannelFullId());
    struct Case {
        int x;
        QDateTime expected;
    };
    const int afterData = int(xOf(lastData)) + 200;
    const Case cases[] = {
        {afterData, lastData},
        {int(xOf(kDay.addSecs(3600))), kDay.addSecs(2 * 3600)},  // before the first record
    };
    for (const Case& c : cases) {
        commands->calls.clear();
        press(c.x);
        release(c.x);
        EXPECT_EQ(view->playbackPosition(), c.expected) << c.x;
        ASSERT_FALSE(commands->calls.empty());
        EXPECT_EQ(commands->calls.back().name, "SeekExit");
        EXPECT_EQ(commands->calls.back().position, c.expected.toMSecsSinceEpoch());
    }
    // Zoomed in so that the data's end lies beyond the view: the visible end.
    control->setZoom(10, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOnTime(kDay.addSecs(16 * 3600 + 30 * 60));
    QCoreApplication::processEvents();
    const QDateTime visibleEnd = view->visibleEndTime(false);
    ASSERT_LT(visibleEnd, lastData);
    // A cursor drag from inside to far past the right edge, beyond the data's end.
    const int inside = view->viewport()->width() / 2;
    press(inside);
    move(view->viewport()->width() + 2500);
    EXPECT_NEAR(double(view->playbackPosition().secsTo(view->visibleEndTime(false))), 0, 1);
    release(inside);
}

TEST_F(TimelineViewTest, DefaultPositionIsFiveMinutesBeforeTheLatestRecordEnd)
{
    loadWorkingDay(kDay);
    const qint64 expected = kDay.addSecs(17 * 3600 - 300).toMSecsSinceEpoch();
    // Paused, the play command alone would leave the stream's picture where it was: a
    // seek to the same place follows. Playing, the play command moves it.
    ASSERT_TRUE(view->isPaused());
    commands->calls.clear();
    view->setPlaybackPosition("test", true);
    EXPECT_EQ(view->playbackPosition(), kDay.addSecs(17 * 3600 - 300));
    ASSERT_EQ(commands->names(), (std::vector<std::string>{"Play", "Seek"}));
    EXPECT_EQ(commands->calls[0].position, expected);
    EXPECT_EQ(commands->calls[1].position, expected);
    view->startPlayback();
    view->setPlaybackPosition("test", false, kDay.addSecs(3 * 3600));
    commands->calls.clear();
    view->setPlaybackPosition("test", true);
    ASSERT_EQ(commands->names(), std::vector<std::string>{"Play"});
    EXPECT_EQ(commands->calls[0].position, expected);
    // A position update from the played stream moves the cursor and sends nothing.
    commands->calls.clear();
    view->setPlaybackPosition("test", false, kDay.addSecs(3 * 3600), true, false);
    EXPECT_EQ(view->playbackPosition(), kDay.addSecs(3 * 3600));
    EXPECT_TRUE(commands->calls.empty());
}

// The lines answer one by one, each recorder at its own pace. A cursor placed by default
// at the first answer (five minutes before its latest record) goes on to the default of
// the records in as each later line's first answer comes, the paused pictures with it;
// once the operator has placed it, or PLAY has run, it stands where it is, and a line's
// records asked again move it no more.
TEST_F(TimelineViewTest, ADefaultCursorFollowsTheLatestRecordOfTheLinesAsTheyAnswerUntilMovedOrPlayed)
{
    enum class Before { Nothing, AClick, Play };
    const struct {
        const char* what;
        Before before;  // what happens between the first answer and the others
    } cases[] = {
        {"the cursor left alone", Before::Nothing},
        {"a click on the timeline", Before::AClick},
        {"PLAY", Before::Play},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime shown = kDay.addDays(-2 * ++round);
        day = shown;
        scene->setChannels(channels.mid(0, 3), "test");
        scene->setCurrentDay(shown.date(), true, "test");
        ASSERT_TRUE(waitFor([&] { return service.currentDay == shown; }));
        ASSERT_TRUE(view->isPaused());
        service.answer(channels[0].GetFullId(), shown, {record(shown.addSecs(2 * 3600), shown.addSecs(6 * 3600), 1)});
        ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }));
        ASSERT_EQ(view->playbackPosition(), shown.addSecs(6 * 3600 - 300));
        QDateTime placed = view->playbackPosition();
        if (c.before == Before::AClick) {
            const int x = int(xOf(shown.addSecs(3 * 3600)));
            press(x);
            release(x);
            placed = view->playbackPosition();
            ASSERT_NE(placed, shown.addSecs(6 * 3600 - 300));
        } else if (c.before == Before::Play) {
            view->startPlayback();
            ASSERT_FALSE(view->isPaused());
        }
        commands->calls.clear();
        // A later line ends later; the last one ends earlier than both.
        service.answer(channels[1].GetFullId(), shown, {record(shown.addSecs(9 * 3600), shown.addSecs(23 * 3600), 2)});
        ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(1); }));
        service.answer(channels[2].GetFullId(), shown, {record(shown.addSecs(3600), shown.addSecs(4 * 3600), 3)});
        ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(2) && !scene->isLoading(ChannelFullId()); }));
        QCoreApplication::processEvents();
        if (c.before == Before::Nothing) {
            const QDateTime expected = shown.addSecs(23 * 3600 - 300);
            EXPECT_EQ(view->playbackPosition(), expected);
            // Paused: the pictures go with it, once; the earlier last line moves nothing.
            EXPECT_EQ(commands->names(), (std::vector<std::string>{"Play", "Seek"}));
            for (const auto& call : commands->calls) {
                EXPECT_EQ(call.position, expected.toMSecsSinceEpoch()) << call.name;
            }
            // A line's records asked again, now ending later: the tiles were sent where
            // the cursor stands, and it stays.
            commands->calls.clear();
            scene->requestDayRecords(channels[1].GetFullId(), false);
            service.answer(channels[1].GetFullId(), shown,
                           {record(shown.addSecs(9 * 3600), shown.addSecs(23 * 3600 + 1800), 2)});
            ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(view->playbackPosition(), expected);
            EXPECT_TRUE(commands->calls.empty()) << commands->calls.front().name;
        } else {
            EXPECT_EQ(view->playbackPosition(), placed);
            EXPECT_TRUE(commands->calls.empty()) << commands->calls.front().name << " at "
                                                 << commands->calls.front().position;
        }
        view->stopPlayback();
    }
}

// In a day's first five minutes the default lies before the day's first record, and the
// placement puts the cursor on that record: further lines answering with records of those
// minutes leave it there and send the tiles nothing more.
TEST_F(TimelineViewTest, ADefaultCursorOnTheDaysFirstRecordSendsNothingMoreAsFurtherLinesAnswer)
{
    const QDateTime shown = kDay.addDays(-1);
    day = shown;
    scene->setChannels(channels.mid(0, 3), "test");
    scene->setCurrentDay(shown.date(), true, "test");
    ASSERT_TRUE(waitFor([&] { return service.currentDay == shown; }));
    service.answer(channels[0].GetFullId(), shown, {record(shown, shown.addSecs(120), 1)});
    ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }));
    ASSERT_EQ(view->playbackPosition(), shown);
    commands->calls.clear();
    service.answer(channels[1].GetFullId(), shown, {record(shown, shown.addSecs(200), 2)});
    ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(1); }));
    service.answer(channels[2].GetFullId(), shown, {record(shown.addSecs(30), shown.addSecs(240), 3)});
    ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(2) && !scene->isLoading(ChannelFullId()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->playbackPosition(), shown);
    EXPECT_TRUE(commands->calls.empty()) << commands->calls.size() << " commands, the first "
                                         << commands->calls.front().name;
}

TEST_F(TimelineViewTest, TheFirstRecordsOfAnotherDayBringCursorAndPicturesFiveMinutesBeforeTheirEnd)
{
    // Another day chosen while playing; the played stream's position report may come
    // while that day holds no record yet, which leaves the cursor without a place.
    for (const bool reportBetween : {false, true}) {
        SCOPED_TRACE(reportBetween ? "a position report before the records" : "the records first");
        loadWorkingDay(kDay);
        view->setPlaybackPosition("test", false, kDay.addSecs(10 * 3600));
        view->startPlayback();
        const QDateTime other = kDay.addDays(-1);
        scene->setCurrentDay(other.date(), true, "test");
        ASSERT_TRUE(waitFor([&] { return service.currentDay == other; }));
        EXPECT_TRUE(view->isPaused());
        if (reportBetween) {
            view->setPlaybackPosition("test", false, kDay.addSecs(10 * 3600 + 1), true, false);
        }
        commands->calls.clear();
        service.answer(channels[0].GetFullId(), other, {record(other.addSecs(3600), other.addSecs(20 * 3600), 1)});
        ASSERT_TRUE(waitFor([&] { return scene->recordsCount() > 0; }));
        const QDateTime expected = other.addSecs(20 * 3600 - 300);
        EXPECT_EQ(view->playbackPosition(), expected);
        // Paused: the seek makes the pictures stand there, not where the other day left them.
        ASSERT_EQ(commands->names(), (std::vector<std::string>{"Play", "Seek"}));
        EXPECT_EQ(commands->calls[0].position, expected.toMSecsSinceEpoch());
        EXPECT_TRUE(commands->calls[0].pause);
        EXPECT_EQ(commands->calls[1].position, expected.toMSecsSinceEpoch());
    }
}

TEST_F(TimelineViewTest, PlayPauseSpeedAndFrameSteps)
{
    loadWorkingDay(kDay);
    view->setPlaybackPosition("test", false, kDay.addSecs(10 * 3600));
    commands->calls.clear();
    QSignalSpy speed(view, SIGNAL(playbackSpeedChanged(double)));
    QSignalSpy state(view, &TimelineView::playbackStateChanged);

    view->setPlaybackSpeed(1.0);  // unchanged
    EXPECT_TRUE(commands->calls.empty());
    EXPECT_EQ(speed.count(), 0);
    view->setPlaybackSpeed(2.0);  // paused: only the signal
    EXPECT_TRUE(commands->calls.empty());
    EXPECT_EQ(speed.count(), 1);
    view->setPlaybackSpeed(-1.0);  // nonsense: ignored
    EXPECT_EQ(view->playbackSpeed(), 2.0);

    view->startPlayback();
    ASSERT_EQ(commands->names(), std::vector<std::string>{"Play"});
    EXPECT_FALSE(commands->calls[0].pause);
    EXPECT_FLOAT_EQ(commands->calls[0].speed, 2.0f);
    EXPECT_EQ(state.count(), 1);
    view->startPlayback();  // already playing
    EXPECT_EQ(commands->calls.size(), 1u);

    view->setPlaybackSpeed(4.0);
    ASSERT_EQ(commands->calls.size(), 2u);
    EXPECT_FLOAT_EQ(commands->calls[1].speed, 4.0f);
    EXPECT_FALSE(commands->calls[1].seek);

    view->setPlaybackStep();
    EXPECT_EQ(commands->calls.back().name, "NextFrame");
    view->stopPlayback();
    EXPECT_TRUE(commands->calls.back().pause);
    EXPECT_TRUE(view->isPaused());
    const size_t n = commands->calls.size();
    view->stopPlayback();
    EXPECT_EQ(commands->calls.size(), n);
}

// The pictures' position at the end of the shown day, or at the end of the last
// record of a day that is over, pauses playback: there are no more pictures, and
// the play button is not to say otherwise. So do pictures that stand still just
// short of it (at fast speeds the last one shown can fall short). Before it, or on
// a day still going on before its end, playback goes on.
TEST_F(TimelineViewTest, PlaybackPausesWhereTheDaysRecordsEndForGood)
{
    const QDateTime pastDay = utc(2025, 5, 6);
    const int standing = TimelineView::END_STANDING_REPORTS;
    const struct {
        const char* what;
        QDateTime day;
        int lastRecordEnd;  // seconds into the day
        double reported;    // seconds into the day
        int reports;        // of that position, in a row
        bool pauses;
    } cases[] = {
        {"records to the day's end, the pictures at its last second", kDay, 86399, 86399.5, 1, true},
        {"records to the day's end, the pictures a second before", kDay, 86399, 86398.0, 1, false},
        {"records to the day's end, the pictures standing a second before", kDay, 86399, 86398.0, standing + 1, true},
        {"records to the day's end, the pictures standing a minute before", kDay, 86399, 86339.0, standing + 1, false},
        {"a day still to come, the pictures at its last record's end", kDay, 17 * 3600, 17 * 3600, 1, false},
        {"a day that is over, the pictures at its last record's end", pastDay, 17 * 3600, 17 * 3600 + 0.4, 1, true},
        {"a day that is over, the pictures before its last record's end", pastDay, 17 * 3600, 17 * 3600 - 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.day, {{record(c.day.addSecs(9 * 3600), c.day.addSecs(c.lastRecordEnd), 1, 1000)}});
        view->setPlaybackPosition("test", false, c.day.addSecs(c.lastRecordEnd - 60));
        view->startPlayback();
        ASSERT_FALSE(view->isPaused());
        commands->calls.clear();
        QSignalSpy state(view, &TimelineView::playbackStateChanged);
        const QDateTime played = c.day.addMSecs(qint64(c.reported * 1000));
        for (int report = 0; report < c.reports; ++report) {
            view->setPlaybackPosition("test", false, played, true);
            view->processPlayedPosition(played);
        }
        EXPECT_EQ(view->isPaused(), c.pauses);
        if (c.pauses) {
            // The service's position first follows the pictures: the pause shows the last one.
            ASSERT_EQ(commands->names(), (std::vector<std::string>{"UpdatePosition", "Play"}));
            EXPECT_EQ(commands->calls[0].position, view->playbackPosition().toMSecsSinceEpoch());
            EXPECT_TRUE(commands->calls[1].pause);
            ASSERT_EQ(state.count(), 1);
            EXPECT_FALSE(state.at(0).at(0).toBool()) << "the play button shows paused";
            // Later reports of the same place change nothing more.
            view->processPlayedPosition(played);
            EXPECT_EQ(commands->calls.size(), 2u);
        } else {
            EXPECT_TRUE(commands->calls.empty());
            EXPECT_EQ(state.count(), 0);
        }
        view->stopPlayback();
    }
}

// Whether the day is over is the recorder's word: its clock, not this computer's,
// says so. Pictures standing on a day that is over, with all sent, pause playback;
// the same on a day still going on by the recorder's clock go on.
TEST_F(TimelineViewTest, TheDayIsOverByTheRecordersClock)
{
    const struct {
        const char* what;
        int localSecs;  // this computer's clock, seconds from the day's start
        int bias;       // the recorder's clock ahead of it
        bool pauses;
    } cases[] = {
        {"over here, not on the recorder", 86400 + 1800, -3600, false},
        {"over on the recorder, not here", 86400 - 1800, 3600, true},
        {"over on both", 86400 + 7200, 0, true},
        {"over on neither", 86400 - 7200, 0, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestClock clock(kDay.addSecs(c.localSecs));
        scene->setClock(clock.clock());
        // A recorder of its own per case: its clock is asked once and kept.
        channels[0] = makeChannel("tcp://127.0.0.1:" + std::to_string(7100 + round++), "Camera 1");
        const int bias = c.bias;
        scene->setTimeBiasQuery([bias](const std::string&, int& out) {
            out = bias;
            return true;
        });
        load(kDay, {{record(kDay.addSecs(9 * 3600), kDay.addSecs(17 * 3600), 1, 1000)}});
        const QDateTime standing = kDay.addSecs(15 * 3600);
        view->setPlaybackPosition("test", false, standing.addSecs(-60));
        view->startPlayback();
        ASSERT_FALSE(view->isPaused());
        for (int report = 0; report <= TimelineView::END_STANDING_REPORTS; ++report) {
            view->setPlaybackPosition("test", false, standing, true);
            view->processPlayedPosition(standing, true);
        }
        EXPECT_EQ(view->isPaused(), c.pauses);
        view->stopPlayback();
    }
}

// Today playing across midnight: the records loaded before it lack the day's last
// minutes. Playback goes on to them, the cursor where the pictures are, while the
// day's records are asked for again; with them the day ends at their end.
TEST_F(TimelineViewTest, MidnightWithTodayPlayingGoesOnIntoTheDaysLastMinutes)
{
    TestClock clock(kDay.addSecs(23 * 3600 + 50 * 60));
    scene->setClock(clock.clock());
    const QDateTime loadedEnd = kDay.addSecs(23 * 3600 + 49 * 60 + 50);
    load(kDay, {{record(kDay.addSecs(9 * 3600), loadedEnd, 1, 1000)}});
    const ChannelFullId all;
    ASSERT_GE(scene->maxDataTime(all), loadedEnd);
    view->setPlaybackPosition("test", false, kDay.addSecs(23 * 3600 + 49 * 60));
    view->startPlayback();
    ASSERT_FALSE(view->isPaused());
    const size_t asked = service.requests.size();
    const QDateTime before = scene->maxDataTime(all);

    // Midnight passes; the zones follow the recorder's clock at their next turn.
    clock.set(kDay.addDays(1).addSecs(30));
    ASSERT_TRUE(waitFor([&] { return scene->maxDataTime(all) != before; }))
        << scene->maxDataTime(all).toString(Qt::ISODate).toStdString();
    const QDateTime played = kDay.addSecs(23 * 3600 + 55 * 60);
    for (int report = 0; report <= TimelineView::END_STANDING_REPORTS; ++report) {
        view->setPlaybackPosition("test", false, played.addMSecs(report * 200), true);
        view->processPlayedPosition(played.addMSecs(report * 200));
    }
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(played.addMSecs(TimelineView::END_STANDING_REPORTS * 200), view->playbackPosition());
    ASSERT_TRUE(waitFor([&] { return service.requests.size() > asked; }));
    EXPECT_EQ(kDay, service.requests.back().day);

    // The day's records, now whole: playback pauses at their end.
    const QDateTime lastEnd = kDay.addSecs(23 * 3600 + 59 * 60 + 40);
    service.answer(channels[0].GetFullId(), kDay, {record(kDay.addSecs(9 * 3600), lastEnd, 1, 1000)});
    ASSERT_TRUE(waitFor([&] { return scene->maxDataTime(all) == lastEnd; }))
        << scene->maxDataTime(all).toString(Qt::ISODate).toStdString();
    view->setPlaybackPosition("test", false, lastEnd.addMSecs(-1500), true);
    view->processPlayedPosition(lastEnd.addMSecs(-1500));
    EXPECT_FALSE(view->isPaused());
    view->setPlaybackPosition("test", false, lastEnd, true);
    view->processPlayedPosition(lastEnd);
    EXPECT_TRUE(view->isPaused());
}

// Pictures standing while paused are no sign of the end: play pressed a few seconds
// before it, at a slow speed whose pictures move little between two reports, goes on.
TEST_F(TimelineViewTest, PlayPressedShortOfTheEndAfterAPauseGoesOnAtSlowSpeeds)
{
    for (const double speed : {0.25, 0.5}) {
        SCOPED_TRACE(speed);
        load(kDay, {{record(kDay.addSecs(9 * 3600), kDay.addSecs(86399), 1, 1000)}});
        const QDateTime shortOfEnd = kDay.addSecs(86399 - 4);
        view->setPlaybackPosition("test", false, shortOfEnd);
        ASSERT_TRUE(view->isPaused());
        for (int report = 0; report < 4 * TimelineView::END_STANDING_REPORTS; ++report) {
            view->setPlaybackPosition("test", false, shortOfEnd, true);
            view->processPlayedPosition(shortOfEnd);
        }
        view->setPlaybackSpeed(speed, true);
        view->startPlayback();
        // The first reports after play find the picture where it stood, then it moves.
        for (int report = 0; report < 2; ++report) {
            view->setPlaybackPosition("test", false, shortOfEnd, true);
            view->processPlayedPosition(shortOfEnd);
        }
        for (int report = 1; report <= 4; ++report) {
            const QDateTime moved = shortOfEnd.addMSecs(qint64(report * 200 * speed));
            view->setPlaybackPosition("test", false, moved, true);
            view->processPlayedPosition(moved);
        }
        EXPECT_FALSE(view->isPaused());
        view->stopPlayback();
        view->setPlaybackSpeed(1.0, false);
    }
}

// The fixture with one timer period set, by default shortened to 10 ms.
template <int TimelineViewTiming::*Period, int Ms = 10>
class PeriodFixture : public ViewFixture
{
protected:
    TimelineViewTiming timing() const override
    {
        TimelineViewTiming t = ViewFixture::timing();
        t.*Period = Ms;
        return t;
    }
};
using TimelineViewSyncTest = PeriodFixture<&TimelineViewTiming::syncMs>;
using TimelineViewRestoreTimerTest = PeriodFixture<&TimelineViewTiming::restoreMs>;
// A scroll bar repeat slower than the slider's own first repeat after 500 ms, as a busy
// GUI thread makes it: the slider's repeat comes first.
using TimelineViewSlowScrollRepeatTest = PeriodFixture<&TimelineViewTiming::scrollRepeatMs, 700>;

TEST_F(TimelineViewSyncTest, PositionIsSyncedWhilePlayingOnly)
{
    loadWorkingDay(kDay);
    view->setPlaybackPosition("test", false, kDay.addSecs(10 * 3600));
    spin(60);
    for (const auto& c : commands->calls) {
        EXPECT_NE(c.name, "UpdatePosition");
    }
    view->startPlayback();
    auto count = [&] {
        return std::count_if(commands->calls.begin(), commands->calls.end(),
                             [](const RecordingCommands::Call& c) { return c.name == "UpdatePosition"; });
    };
    ASSERT_TRUE(waitFor([&] { return count() >= 2; }));
    EXPECT_EQ(commands->calls.back().position, kDay.addSecs(10 * 3600).toMSecsSinceEpoch());
    view->stopPlayback();
}

TEST_F(TimelineViewTest, QuickPlaybackStartsGuardsEndsAndCountsMissingData)
{
    loadWorkingDay(kDay);
    QSignalSpy started(view, SIGNAL(quickPlaybackStarted()));
    QSignalSpy finished(view, SIGNAL(quickPlaybackFinished()));
    const QDateTime start = kDay.addSecs(10 * 3600);
    view->startQuickPlayback(qMakePair(start, start.addSecs(120)), nullptr);
    ASSERT_TRUE(view->isQuickPlaybackStarted());
    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->playbackPosition(), start);

    // The stream reports 1.5 s before the range: it is sent back to the start.
    commands->calls.clear();
    view->setPlaybackPosition("test", false, start.addMSecs(-1500), true, false);
    ASSERT_EQ(commands->names(), std::vector<std::string>{"Play"});
    EXPECT_EQ(commands->calls[0].position, start.toMSecsSinceEpoch());
    EXPECT_EQ(view->playbackPosition(), start);
    // 0.5 s before: the cursor moves.
    commands->calls.clear();
    view->setPlaybackPosition("test", false, start.addMSecs(-500), true, false);
    EXPECT_TRUE(commands->calls.empty());
    EXPECT_EQ(view->playbackPosition(), start.addMSecs(-500));
    // The sync sends nothing during a quick playback.
    view->syncPlaybackPosition();
    EXPECT_TRUE(commands->calls.empty());

    // 49 ticks without data, one with, 49 more: still on; the 50th in a row ends it.
    for (int i = 0; i < 49; ++i) {
        view->processQuickPlaybackNoData(true);
    }
    view->processQuickPlaybackNoData(false);
    for (int i = 0; i < 49; ++i) {
        view->processQuickPlaybackNoData(true);
    }
    EXPECT_TRUE(view->isQuickPlaybackMode());
    view->processQuickPlaybackNoData(true);
    EXPECT_FALSE(view->isQuickPlaybackMode());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(view->isPaused());

    // Reaching the range's end ends it too.
    view->startQuickPlayback(qMakePair(start, start.addSecs(120)), nullptr);
    ASSERT_TRUE(view->isQuickPlaybackMode());
    view->setPlaybackPosition("test", false, start.addSecs(120), true, false);
    EXPECT_FALSE(view->isQuickPlaybackMode());
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(TimelineViewTest, QuickPlaybackWithoutRecordsSaysSoInASmallInfoBox)
{
    loadWorkingDay(kDay);
    QString title, text;
    QSize size;
    QTimer::singleShot(20, [&] {
        if (auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget())) {
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text() == "No events for this time interval.") {
                    text = label->text();
                }
                if (label->text() == "Info") {
                    title = label->text();
                }
            }
            size = dialog->size();
        }
    });
    const QDateTime start = kDay.addSecs(7 * 3600);  // between the two records
    view->startQuickPlayback(qMakePair(start, start.addSecs(600)), nullptr);
    EXPECT_FALSE(view->isQuickPlaybackMode());
    EXPECT_TRUE(view->isPaused());
    EXPECT_EQ(text, "No events for this time interval.");
    EXPECT_EQ(title, "Info");
    EXPECT_EQ(size, QSize(150, 150));
}

TEST_F(TimelineViewTest, QuickPlaybackWaitsForLinesStillLoadingAndLaterRecordsLeaveItPlaying)
{
    const RecordsList early{record(kDay.addSecs(2 * 3600), kDay.addSecs(6 * 3600), 1, 1000)};
    const RecordsList working{record(kDay.addSecs(9 * 3600), kDay.addSecs(17 * 3600), 2, 500)};
    load(kDay, {early, working});
    QSignalSpy started(view, &TimelineView::quickPlaybackStarted);
    // The day asked again, as a tab shown again asks it: every line is empty until its
    // answer comes, and the answers come a line at a time.
    const size_t asked = service.requests.size();
    scene->setCurrentDay(kDay.date(), true, "test");
    ASSERT_TRUE(waitFor([&] { return service.requests.size() > asked; }));
    const QDateTime start = kDay.addSecs(10 * 3600);  // in the second line's record only
    view->startQuickPlayback(qMakePair(start, start.addSecs(120)), nullptr);
    ASSERT_TRUE(view->isQuickPlaybackMode());
    EXPECT_FALSE(view->isQuickPlaybackStarted());

    // The first line answers: the replay waits for the second rather than finding no
    // record (and saying so) while its records are on their way.
    service.answer(channels[0].GetFullId(), kDay, early);
    ASSERT_TRUE(waitFor([&] { return !scene->isLoading(channels[0].GetFullId()); }));
    ASSERT_TRUE(scene->isLoading(channels[1].GetFullId()));
    // Room for the queued data signal and the wait timer (5 ms) to have their turns.
    waitFor([&] { return !view->isQuickPlaybackMode() || started.count() > 0; }, 300);
    EXPECT_TRUE(view->isQuickPlaybackMode());
    EXPECT_EQ(started.count(), 0);

    service.answer(channels[1].GetFullId(), kDay, working);
    ASSERT_TRUE(waitFor([&] { return started.count() == 1; }));
    EXPECT_TRUE(view->isQuickPlaybackStarted());
    EXPECT_EQ(view->playbackPosition(), start);

    // Records that come in during the replay leave it where it has got to.
    view->setPlaybackPosition("test", false, start.addSecs(30), true, false);
    ASSERT_EQ(view->playbackPosition(), start.addSecs(30));
    QSignalSpy loaded(scene, &TimelineScene::dayDataLoaded);
    service.answer(channels[0].GetFullId(), kDay, early);
    ASSERT_TRUE(waitFor([&] { return loaded.count() == 1; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(view->isQuickPlaybackStarted());
    EXPECT_EQ(view->playbackPosition(), start.addSecs(30));
}

TEST_F(TimelineViewTest, APressInTheNewRecordsZoneReloadsAndTheForbiddenZoneIgnoresPresses)
{
    // The recorder's clock at about noon, whatever the hour of the run: its day holds a
    // record that ended twenty minutes ago, and hours after it.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const int bias = 12 * 3600 - utc.time().msecsSinceStartOfDay() / 1000;
    scene->setTimeBiasQuery([bias](const std::string&, int& value) {
        value = bias;
        return true;
    });
    const QDateTime now = utc.addSecs(bias);
    const QDateTime today(now.date(), QTime(0, 0), Qt::UTC);
    load(today, {{record(now.addSecs(-3 * 3600), now.addSecs(-20 * 60), 1)}});
    // The new-records zone grows from the time the line was loaded to the recorder's now.
    ASSERT_TRUE(waitFor([&] {
        const auto z = scene->newRecordsZoneRange();
        return z.first != 0 && z.second - z.first >= 4;
    }, 15000));
    const auto zone = scene->newRecordsZoneRange();
    const auto forbidden = scene->forbiddenForSeekZoneRange();
    // One pixel per second, so that both zones are wide enough to hit.
    control->setZoom(view->zoomValues().size() - 1, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOn((zone.first + zone.second) / 2, 44);
    QCoreApplication::processEvents();

    const size_t requestsBefore = service.requests.size();
    commands->calls.clear();
    QSignalSpy preview(view, SIGNAL(previewStarted(bool)));
    const int inZone = int(view->sceneXToViewportX((zone.first + zone.second) / 2));
    press(inZone);
    release(inZone);
    ASSERT_EQ(commands->names(), std::vector<std::string>{"Reload"});
    for (const auto& args : preview) {
        EXPECT_FALSE(args.at(0).toBool());  // no preview started, only the release's end
    }
    EXPECT_FALSE(view->isSeeking());
    ASSERT_TRUE(waitFor([&] { return service.requests.size() > requestsBefore; }));

    if (forbidden.first != 0 && forbidden.second > forbidden.first + 60) {
        commands->calls.clear();
        const int inForbidden = int(view->sceneXToViewportX(std::min(forbidden.first + 30, forbidden.second - 1)));
        if (inForbidden < view->viewport()->width()) {
            press(inForbidden);
            release(inForbidden);
            EXPECT_TRUE(commands->calls.empty());
        }
    }
}

// ---------------------------------------------------------------- selection and state

TEST_F(TimelineViewTest, DefaultSelectionAroundTheCursorOrTheMiddleOfTheDay)
{
    loadWorkingDay(kDay);
    QSignalSpy changed(view, SIGNAL(selectionChanged(QDateTime, QDateTime, qlonglong, bool)));
    view->setPlaybackPosition("test", false, kDay.addSecs(10 * 3600));
    view->showSelection(true);
    EXPECT_EQ(view->selectionLeft(), kDay.addSecs(10 * 3600 - 150));
    EXPECT_EQ(view->selectionRight(), kDay.addSecs(10 * 3600 + 150));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toDateTime(), view->selectionLeft());
    EXPECT_TRUE(changed.last().at(3).toBool());
    // Zoomed to it: both borders inside the data part of the picture.
    EXPECT_GT(view->zoomIndex(), 5);
    EXPECT_GE(xOf(view->selectionLeft()), TimelineView::DATA_BAND);
    EXPECT_LE(xOf(view->selectionRight()), view->viewport()->width());
    EXPECT_TRUE(view->selectionWidget(1)->isVisible());
    EXPECT_EQ(view->selectionWidget(1)->property("mode").toString(), "selection");

    // The cursor on another day: 08:00-16:00 and fully out.
    view->showSelection(false);
    EXPECT_FALSE(view->selectionLeft().isValid());
    EXPECT_FALSE(view->selectionWidget(1)->isVisible());
    view->clear(false, "test");
    load(kDay, {{record(kDay.addSecs(2 * 3600), kDay.addSecs(17 * 3600), 1)}});
    control->setZoom(5, Timeline::ZOOM_CHANGE_POSITION, false);
    view->setPlaybackPosition("test", false, kDay.addSecs(12 * 3600), true);
    ASSERT_EQ(view->playbackPosition().date(), kDay.date());
    view->setSelection(true, QDateTime(), QDateTime());
    EXPECT_EQ(view->selectionLeft(), kDay.addSecs(12 * 3600 - 150));
}

TEST_F(TimelineViewTest, SelectionIsClampedToTheDataAndNothingIsSentForEqualEnds)
{
    loadWorkingDay(kDay);
    view->showSelection(true);
    QSignalSpy changed(view, SIGNAL(selectionChanged(QDateTime, QDateTime, qlonglong, bool)));
    QSignalSpy size(view, SIGNAL(exportRecordsFilesSize(qulonglong)));
    exportView = true;
    // 23:00 of the day to 01:00 of the next: cut at the day's last data.
    view->setSelection(true, kDay.addSecs(16 * 3600), kDay.addSecs(25 * 3600));
    EXPECT_EQ(view->selectionLeft(), kDay.addSecs(16 * 3600));
    EXPECT_EQ(view->selectionRight(), scene->maxDataTime(ChannelFullId()));
    ASSERT_EQ(changed.count(), 1);
    ASSERT_GE(size.count(), 1);
    EXPECT_EQ(size.last().at(0).toULongLong(), 500u * 3601 / 28801);  // the last hour of 09:00-17:00

    // Both ends before the first record: clamped equal, nothing applied or sent.
    changed.clear();
    const QDateTime left = view->selectionLeft();
    view->setSelection(true, kDay.addSecs(600), kDay.addSecs(1200));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(view->selectionLeft(), left);
}

TEST_F(TimelineViewTest, MarkersStopThreePixelsApartAndShadesFollowTheBorders)
{
    loadWorkingDay(kDay);
    view->setPlaybackPosition("test", false, kDay.addSecs(12 * 3600));
    view->showSelection(true);
    QFrame* backLeft = view->selectionWidget(0);
    QFrame* markerLeft = view->selectionWidget(1);
    QFrame* backRight = view->selectionWidget(2);
    QFrame* markerRight = view->selectionWidget(3);
    EXPECT_EQ(backLeft->geometry().right(), int(std::lround(xOf(view->selectionLeft()))));
    EXPECT_EQ(backRight->geometry().left(), int(std::lround(xOf(view->selectionRight()))));
    EXPECT_EQ(markerLeft->x(), backLeft->geometry().right() - 3);
    EXPECT_EQ(markerRight->x(), backRight->geometry().left() - 3);

    // Drag the left marker far to the right, over the right one.
    const int grab = markerLeft->x() + markerLeft->width() / 2;
    const int y = markerLeft->y() + markerLeft->height() / 2 - view->viewport()->y();
    QSignalSpy changed(view, SIGNAL(selectionChanged(QDateTime, QDateTime, qlonglong, bool)));
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton, y);
    ASSERT_EQ(view->mouseMode(), 2);
    mouse(QEvent::MouseMove, grab + 1500, Qt::NoButton, Qt::LeftButton, y);
    EXPECT_EQ(backLeft->geometry().right(), backRight->geometry().left() - 3);
    ASSERT_GE(changed.count(), 1);
    EXPECT_FALSE(changed.last().at(3).toBool());
    mouse(QEvent::MouseButtonRelease, grab + 1500, Qt::LeftButton, Qt::NoButton, y);
    EXPECT_TRUE(changed.last().at(3).toBool());
    EXPECT_LT(view->selectionLeft(), view->selectionRight());
    EXPECT_FALSE(view->isSeeking());
}

TEST_F(TimelineViewTest, ShadeAndMarkerModesFollowWhereTheBordersLie)
{
    loadWorkingDay(kDay);
    view->showSelection(true);
    view->setSelection(true, kDay.addSecs(10 * 3600), kDay.addSecs(11 * 3600));
    control->setZoom(7, Timeline::ZOOM_CHANGE_POSITION, false);  // 6000 s in the picture
    struct Case {
        QDateTime centre;
        const char* leftMode;
        const char* rightMode;
    };
    const Case cases[] = {
        {kDay.addSecs(10 * 3600 + 1800), "selection", "selection"},
        {kDay.addSecs(14 * 3600), "away", "away"},   // both borders before the picture
        {kDay.addSecs(6 * 3600), "away", "away"},    // both after it
        {kDay.addSecs(10 * 3600 + 300), "selection", "away"},
        {kDay.addSecs(10 * 3600 + 3000), "away", "selection"},
    };
    for (const Case& c : cases) {
        view->centerOnTime(c.centre);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->selectionWidget(1)->property("mode").toString(), c.leftMode) << c.centre.toString().toStdString();
        EXPECT_EQ(view->selectionWidget(3)->property("mode").toString(), c.rightMode) << c.centre.toString().toStdString();
    }
    // Left border scrolled out to the left: its shade collapses at the band.
    ASSERT_GT(view->visibleStartTime(true), view->selectionLeft());
    EXPECT_EQ(view->selectionWidget(0)->geometry().right(), TimelineView::DATA_BAND);
    EXPECT_EQ(view->selectionWidget(0)->property("mode").toString(), "away");
    // A viewport of 599 pixels or less leaves the widgets where they were.
    const QRect before = view->selectionWidget(0)->geometry();
    view->resize(500, 250);
    QCoreApplication::processEvents();
    view->setSelection(true, kDay.addSecs(9 * 3600), kDay.addSecs(12 * 3600));
    EXPECT_EQ(view->selectionWidget(0)->geometry(), before);
}

TEST_F(TimelineViewTest, APressOnOverlappingMarkersReleasedWithoutAMoveEndsTheSeek)
{
    loadWorkingDay(kDay);
    view->showSelection(true);
    control->setZoom(0, Timeline::ZOOM_CHANGE_POSITION, false);
    view->setSelection(true, kDay.addSecs(10 * 3600), kDay.addSecs(10 * 3600 + 10));
    QFrame* markerLeft = view->selectionWidget(1);
    QFrame* markerRight = view->selectionWidget(3);
    ASSERT_TRUE(markerLeft->geometry().intersects(markerRight->geometry()));
    commands->calls.clear();
    const QPoint centre = markerLeft->geometry().center();
    const int x = centre.x() - view->viewport()->x();
    const int y = centre.y() - view->viewport()->y();
    mouse(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton, y);
    ASSERT_EQ(view->mouseMode(), 4);
    EXPECT_TRUE(view->isSeeking());
    mouse(QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton, y);
    EXPECT_FALSE(view->isSeeking());
    ASSERT_FALSE(commands->calls.empty());
    EXPECT_EQ(commands->calls.back().name, "SeekExit");
    EXPECT_EQ(view->mouseMode(), 0);
}

TEST_F(TimelineViewTest, SavedStateCarriesTheViewAndRestoresOnTheFirstDataWithoutSaveRequests)
{
    loadWorkingDay(kDay);
    exportView = true;
    view->setPlaybackPosition("test", false, kDay.addSecs(11 * 3600));
    view->setPlaybackSpeed(2.0);
    view->showSelection(true);
    view->setSelection(true, kDay.addSecs(10 * 3600), kDay.addSecs(12 * 3600));
    control->setZoom(4, Timeline::ZOOM_CHANGE_POSITION, false);
    view->setSelectionEnabled(false);
    TimelineState state;
    ASSERT_TRUE(view->saveState(&state, "test"));
    EXPECT_EQ(state.day, kDay.date());
    EXPECT_EQ(state.zoom, 4.0);
    EXPECT_EQ(state.visibleStart, timeAt(100));
    EXPECT_EQ(state.visibleEnd, timeAt(view->viewport()->rect().right() - 25));
    EXPECT_EQ(state.playbackSpeed, 2.0);
    EXPECT_EQ(state.playbackPosition, kDay.addSecs(11 * 3600));
    EXPECT_EQ(state.selectionStart, kDay.addSecs(10 * 3600));
    EXPECT_EQ(state.selectionEnd, kDay.addSecs(12 * 3600));
    EXPECT_FALSE(state.selectionEnabled);
    EXPECT_EQ(state.recordsGroup, 0);

    // Another day shown, then the state restored: pending until the day's first data.
    view->showSelection(false);
    view->setSelectionEnabled(true);
    const QDateTime other = kDay.addDays(-1);
    load(other, {{record(other.addSecs(3600), other.addSecs(7200), 1)}});
    QSignalSpy saves(view, SIGNAL(saveRequested()));
    view->restoreState(state);
    ASSERT_TRUE(view->isRestorePending());
    view->setChanged("test");
    wheel(900, 120);
    EXPECT_EQ(saves.count(), 0);
    // The first data of the other day shows the saved day...
    const size_t before = service.requests.size();
    view->restoreWhenFirstDataAdded();
    EXPECT_EQ(scene->currentDay(), kDay);
    ASSERT_TRUE(waitFor([&] { return service.requests.size() > before; }));
    // ...whose first data applies the rest.
    service.answer(channels[0].GetFullId(), kDay, {record(kDay.addSecs(2 * 3600), kDay.addSecs(6 * 3600), 1, 1000),
                                                   record(kDay.addSecs(9 * 3600), kDay.addSecs(17 * 3600), 2, 500)});
    ASSERT_TRUE(waitFor([&] { return !view->isRestorePending(); }));
    EXPECT_EQ(view->playbackPosition(), kDay.addSecs(11 * 3600));
    EXPECT_EQ(view->selectionLeft(), kDay.addSecs(10 * 3600));
    EXPECT_EQ(view->selectionRight(), kDay.addSecs(12 * 3600));
    EXPECT_FALSE(view->isSelectionEnabled());
    EXPECT_EQ(saves.count(), 0);
}

TEST_F(TimelineViewRestoreTimerTest, TheTimerShowsTheDayAndADayWithoutRecordsEndsTheRestore)
{
    loadWorkingDay(kDay);
    TimelineState state;
    state.day = kDay.date().addDays(-3);
    state.playbackPosition = QDateTime(state.day, QTime(5, 0), Qt::UTC);
    view->restoreState(state);
    ASSERT_TRUE(waitFor([&] { return scene->currentDay().date() == state.day; }));
    ASSERT_TRUE(view->isRestorePending());
    // The restored day has no record: its empty answer ends the restore.
    ASSERT_TRUE(waitFor([&] { return service.currentDay.date() == state.day; }));
    service.answer(channels[0].GetFullId(), QDateTime(state.day, QTime(0, 0), Qt::UTC), {});
    ASSERT_TRUE(waitFor([&] { return !view->isRestorePending(); }));
    // A new state is taken again.
    state.day = kDay.date();
    view->restoreState(state);
    EXPECT_TRUE(view->isRestorePending());
}

TEST_F(TimelineViewTest, ARestoreWaitsForEveryLineAndALineWithoutRecordsTakesNothingAway)
{
    // Two lines, each of which may be the one without records on the day.
    const RecordsList working = {record(kDay.addSecs(2 * 3600), kDay.addSecs(6 * 3600), 1, 1000),
                                 record(kDay.addSecs(9 * 3600), kDay.addSecs(17 * 3600), 2, 500)};
    for (const int emptyLine : {0, 1}) {
        SCOPED_TRACE(emptyLine == 0 ? "the first line answers empty first" : "the second line answers empty last");
        exportView = true;
        std::vector<RecordsList> perLine(2, working);
        perLine[size_t(emptyLine)].clear();
        load(kDay, perLine);
        view->setPlaybackPosition("test", false, kDay.addSecs(11 * 3600));
        view->showSelection(true);
        view->setSelection(true, kDay.addSecs(10 * 3600), kDay.addSecs(12 * 3600));
        control->setZoom(4, Timeline::ZOOM_CHANGE_POSITION, false);
        ASSERT_EQ(4, view->zoomIndex());
        TimelineState state;
        ASSERT_TRUE(view->saveState(&state, "test"));

        // Another day, then the state back: the saved day is asked for again.
        view->showSelection(false);
        const QDateTime other = kDay.addDays(-1);
        load(other, {{record(other.addSecs(3600), other.addSecs(7200), 1)}, {}});
        view->restoreState(state);
        const size_t before = service.requests.size();
        view->restoreWhenFirstDataAdded();
        ASSERT_TRUE(waitFor([&] { return service.requests.size() > before && service.currentDay == kDay; }));

        // The lines answer one by one; the restore waits for the last.
        for (int line = 0; line < 2; ++line) {
            service.answer(channels[line].GetFullId(), kDay, perLine[size_t(line)]);
            ASSERT_TRUE(waitFor([&] { return !scene->isLoading(channels[line].GetFullId()); }));
            // The queued word that the day's data came.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (line == 0 && emptyLine == 0) {
                EXPECT_TRUE(view->isRestorePending()) << "one line of two has answered, and empty";
            }
        }
        ASSERT_TRUE(waitFor([&] { return !view->isRestorePending(); }));
        ASSERT_TRUE(waitFor([&] { return view->zoomIndex() == 4; }));
        EXPECT_EQ(view->playbackPosition(), kDay.addSecs(11 * 3600));
        EXPECT_EQ(view->selectionLeft(), kDay.addSecs(10 * 3600));
        EXPECT_EQ(view->selectionRight(), kDay.addSecs(12 * 3600));
    }
}

TEST_F(TimelineViewTest, ARightClickOnTheLabelClickedLastZoomsBackToTheFullDay)
{
    loadWorkingDay(kDay);
    ASSERT_EQ(0, view->zoomIndex());
    auto* ruler = view->findChild<TimelineScale*>(QStringLiteral("timelineScale"));
    ASSERT_NE(nullptr, ruler);
    // A label of the time row well inside the day.
    const auto labelAt = [&](const QDateTime& time) -> TimelineScaleButton* {
        for (TimelineScaleButton* b : ruler->findChildren<TimelineScaleButton*>()) {
            if (b->isVisible() && b->property("class").toString() == QLatin1String("TimeScaleTimeButton") &&
                (!time.isValid() ? b->associatedTime() >= kDay.addSecs(6 * 3600) : b->associatedTime() == time)) {
                return b;
            }
        }
        return nullptr;
    };
    TimelineScaleButton* label = labelAt(QDateTime());
    ASSERT_NE(nullptr, label);
    const QDateTime labelTime = label->associatedTime();
    label->click();
    ASSERT_TRUE(waitFor([&] { return view->zoomIndex() > 0 && labelAt(labelTime); }));

    // The full-day view reached past midnight on both sides; its part on the day comes back.
    QTest::mousePress(labelAt(labelTime), Qt::RightButton);
    ASSERT_TRUE(waitFor([&] { return view->zoomIndex() == 0; }));
    EXPECT_LE(timeAt(view->viewport()->rect().left() + 125), kDay);
    EXPECT_GE(timeAt(view->viewport()->rect().right()), kDay.addDays(1).addSecs(-1));
}

// ---------------------------------------------------------------- scrolling

TEST_F(TimelineViewTest, RowsFromTheVerticalValueWithHalvesGoingUp)
{
    QScrollBar* bar = view->verticalScrollBar();
    bar->setRange(0, 200);
    const std::pair<int, int> cases[] = {{0, 0}, {10, 0}, {11, 1}, {32, 1}, {33, 2}, {44, 2}, {55, 3}};
    for (const auto& c : cases) {
        bar->setValue(c.first);
        EXPECT_EQ(view->currentRowIndex(), c.second) << c.first;
    }
    bar->setValue(50);
    view->setVerticalScrollPosition(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->sliderPosition(), 72);
}

TEST_F(TimelineViewTest, ControlWheelScrollsSixteenStepsAndTheHandDragMovesWholeRows)
{
    loadWorkingDay(kDay);
    control->setZoom(6, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOnTime(kDay.addSecs(12 * 3600));
    QScrollBar* bar = view->horizontalScrollBar();
    const int step = int(std::ceil((bar->maximum() - bar->minimum()) / 10000.0));
    ASSERT_EQ(view->scrollStep(), step);
    const int before = bar->value();
    wheel(900, -120, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), before - 16 * step);
    EXPECT_EQ(view->zoomIndex(), 6);

    // The hand: a right drag moves the picture with the mouse.
    const QDateTime under = timeAt(900);
    press(900, Qt::RightButton);
    move(1000, Qt::RightButton);
    EXPECT_NEAR(double(timeAt(1000).secsTo(under)), 0, 2 / view->zoom() + 1);
    release(1000, Qt::RightButton);
}

TEST_F(TimelineViewTest, AutoScrollStartsOnlyTowardTheEdgeGrowsToEightyStepsAndSlowsDown)
{
    loadWorkingDay(kDay);
    control->setZoom(8, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOnTime(kDay.addSecs(12 * 3600));
    QCoreApplication::processEvents();
    // Into the left zone while moving right: nothing.
    press(100);
    move(150);
    EXPECT_EQ(view->autoScrollDirection(), 0);
    release(150);
    // Moving left into it: scrolling left, growing by one step per tick up to 80.
    press(400);
    move(150);
    ASSERT_EQ(view->autoScrollDirection(), 1);
    const int step = view->scrollStep();
    ASSERT_GT(step, 0);
    std::set<int> speeds;
    ASSERT_TRUE(waitFor([&] {
        speeds.insert(view->autoScrollSpeed());
        return view->autoScrollSpeed() == 80 * step;
    }));
    for (int s : speeds) {
        EXPECT_EQ(s % step, 0);
        EXPECT_LE(s, 80 * step);
    }
    spin(30);
    EXPECT_EQ(view->autoScrollSpeed(), 80 * step);
    // Leaving the zone: five steps less per tick until it stops.
    move(600);
    std::set<int> slower;
    ASSERT_TRUE(waitFor([&] {
        slower.insert(view->autoScrollSpeed());
        return view->autoScrollDirection() == 0;
    }));
    for (int s : slower) {
        EXPECT_EQ((80 * step - s) % (5 * step), 0) << s;
    }
    release(600);
}

QRect handleOf(const QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

void leftButton(QScrollBar* bar, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &event);
}

// A left press on the page right of a narrow handle, held until three steps are made.
// The press lies halfway to the bar's end: once the slider's own page repeat starts
// (after 500 ms, early when the GUI thread is busy), the style stops it within two
// pages of the press point, which a press just beside the handle would reach.
void holdPageClickRightOfANarrowHandle(TimelineView* view, TimelineControl* control)
{
    control->setZoom(10, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOnTime(kDay.addSecs(6 * 3600));
    QCoreApplication::processEvents();
    TimelineScrollbar* bar = view->timelineScrollbar();
    const QRect handle = handleOf(bar);
    ASSERT_LE(handle.width(), 100);
    const int before = bar->value();
    const QPoint at((handle.right() + bar->width()) / 2, bar->height() / 2);
    leftButton(bar, QEvent::MouseButtonPress, at);
    EXPECT_EQ(bar->value(), before + 1000);
    EXPECT_EQ(bar->repeatStep(), 1000);
    ASSERT_TRUE(waitFor([&] { return bar->value() >= before + 3000; }));
    leftButton(bar, QEvent::MouseButtonRelease, at);
    const int after = bar->value();
    spin(50);
    EXPECT_EQ(bar->value(), after);
    EXPECT_EQ((after - before) % 1000, 0);
}

TEST_F(TimelineViewTest, APageClickOnANarrowHandleMovesAThousandAndRepeatsWhileHeld)
{
    loadWorkingDay(kDay);
    holdPageClickRightOfANarrowHandle(view, control);
    // A later press held on the handle itself repeats nothing of the earlier click.
    TimelineScrollbar* bar = view->timelineScrollbar();
    const QPoint centre = handleOf(bar).center();
    const int held = bar->value();
    leftButton(bar, QEvent::MouseButtonPress, centre);
    spin(100);
    EXPECT_EQ(bar->value(), held);
    leftButton(bar, QEvent::MouseButtonRelease, centre);
}

TEST_F(TimelineViewSlowScrollRepeatTest, APageClickHeldPastTheSlidersOwnRepeatDelayMovesInWholeThousands)
{
    loadWorkingDay(kDay);
    holdPageClickRightOfANarrowHandle(view, control);
}

// ---------------------------------------------------------------- a scene that outgrows the viewport

// The ruler's date labels name the shown day, and the days beside it in the margins only.
void expectLabelsNameTheDay(TimelineView* view, const QDate& day)
{
    bool named = false;
    for (TimelineScaleButton* label : view->timeScale()->dateButtons()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        const QDate date = label->associatedTime().date();
        EXPECT_LE(std::abs(date.daysTo(day)), 1) << "a label reads \"" << label->text().toStdString() << "\"";
        named = named || date == day;
    }
    EXPECT_TRUE(named) << "no label names " << day.toString(Qt::ISODate).toStdString();
}

// A day whose lines hold no record is the bare day, narrower than the viewport and laid
// from its left edge. Its rectangle widened past the viewport (as margins widen it) makes
// Qt move the scroll bar before it drops the indent of the narrower scene: read then, the
// view's left edge counts the day's start twice. Whether the scroll value moves or not,
// the ruler is laid from the view once it has taken the new width in, and names the day.
TEST_F(TimelineViewTest, ADayWidenedPastTheViewportKeepsTheRulerOnTheDay)
{
    // As the timeline panel sets it: the bars always there, so that no resize follows.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved ? "the scroll value moves" : "the scroll value stays");
        const QDateTime shown = kDay.addDays(moved ? -3 : -6);
        day = shown;
        scene->setChannels(channels.mid(0, 1), "test");
        scene->setCurrentDay(shown.date(), true, "test");
        ASSERT_TRUE(waitFor([&] { return service.currentDay == shown; }));
        service.answer(channels[0].GetFullId(), shown, {});
        ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()); }));
        QCoreApplication::processEvents();
        const QRectF bare = scene->sceneRect();
        const int port = view->viewport()->width();
        ASSERT_LT(bare.width() * view->zoom(), port) << "the bare day is not narrower than the viewport";
        // Wider than the viewport by 40 pixels, on the left (the scroll bar's minimum,
        // and so its value, moves with the left edge) or on the right only.
        const double wider = (port + 40) / view->zoom() - bare.width();
        scene->setSceneRect(moved ? bare.adjusted(-wider, 0, 0, 0) : bare.adjusted(0, 0, wider, 0));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        SCOPED_TRACE("the view's left edge is at " + view->visibleStartTime(false).toString(Qt::ISODate).toStdString());
        expectLabelsNameTheDay(view, shown.date());
    }
}

// ---------------------------------------------------------------- a day of one second

// A recorder just past its midnight holds records of its first second only: every record
// of the day begins and ends in one second, so the records have no width on the
// timeline. Whether PLAYBACK (which sends the cursor it has) comes before the records or
// after them, the cursor shown is the position sent, the day's latest record time is its
// last record, and the labels name the day shown; with no record at all, no cursor is
// shown and nothing is sent.
TEST_F(TimelineViewTest, ADayWhoseRecordsSpanOneSecondOrNoneShowsItsDayAndACursorThatWasSent)
{
    const struct {
        const char* what;
        int firstSecs;   // the day's records, seconds from its start; -1: none
        int lastSecs;
        int clockSecs;   // the recorder's and this computer's clock, from the day's start
        bool clockKnown;  // the recorder's clock already asked
    } cases[] = {
        {"the recorder's first second after its midnight, its clock not asked yet", 0, 0, 0, false},
        {"the recorder's first second after its midnight, its clock known", 0, 0, 0, true},
        {"one second at noon of a day that is over, the clock not asked yet", 12 * 3600, 12 * 3600, 3 * 86400, false},
        {"two seconds after midnight, the clock not asked yet", 0, 1, 1, false},
        {"no record, the clock known", -1, -1, 3 * 86400, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        for (const bool playbackFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (playbackFirst ? ", PLAYBACK first" : ", the records first"));
            // A day and a recorder of its own per round: a cursor on the day before, or a
            // recorder's clock asked before, would stand in for what the round must do itself.
            const QDateTime shown = kDay.addDays(3 * round);
            TestClock clock(shown.addSecs(c.clockSecs).addMSecs(400));
            scene->setClock(clock.clock());
            channels[0] = makeChannel("tcp://127.0.0.1:" + std::to_string(7200 + round++), "Camera 1");
            const bool known = c.clockKnown;
            scene->setTimeBiasQuery([known](const std::string&, int& out) {
                out = 0;
                return known;
            });
            RecordsList records;
            if (c.firstSecs >= 0) {
                records.push_back(record(shown.addSecs(c.firstSecs), shown.addSecs(c.lastSecs), 1, 1000));
            }
            day = shown;
            scene->setChannels(channels.mid(0, 1), "test");
            scene->setCurrentDay(shown.date(), true, "test");
            ASSERT_TRUE(waitFor([&] { return !service.requests.empty() && service.currentDay == shown; }));
            if (playbackFirst) {
                view->syncPlaybackPosition();
            }
            commands->calls.clear();
            service.answer(channels[0].GetFullId(), shown, records);
            ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()); }));
            // The turns of the event loop that follow the records, placements included.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (!playbackFirst) {
                view->syncPlaybackPosition();
            }

            const auto* cursor = view->findChild<QFrame*>(QStringLiteral("playbackCursor"));
            ASSERT_NE(cursor, nullptr);
            if (records.empty()) {
                EXPECT_FALSE(cursor->isVisible());
                EXPECT_FALSE(view->playbackPosition().isValid());
                EXPECT_TRUE(commands->calls.empty()) << commands->calls.front().name;
                EXPECT_FALSE(Conversions::isValidUtc(scene->maxDataTime(ChannelFullId())))
                    << "the latest record time of a day without records reads "
                    << scene->maxDataTime(ChannelFullId()).toString(Qt::ISODate).toStdString();
            } else {
                const QDateTime last = shown.addSecs(c.lastSecs);
                EXPECT_EQ(scene->maxRecordTime(ChannelFullId()), last);
                const QDateTime latest = scene->maxDataTime(ChannelFullId());
                EXPECT_TRUE(latest >= last && latest.date() == shown.date())
                    << "the latest record time reads " << latest.toString(Qt::ISODate).toStdString();
                ASSERT_TRUE(cursor->isVisible());
                const QDateTime position = view->playbackPosition();
                ASSERT_TRUE(position.isValid());
                EXPECT_EQ(position.date(), shown.date());
                EXPECT_NEAR(view->sceneXToViewportX(Conversions::toSecs(position)), cursor->x(), 1.0);
                // Paused: the records' play command and a seek to the same place, as for
                // any first records, before any later PLAYBACK sends the cursor again.
                const auto names = commands->names();
                EXPECT_TRUE(names.size() >= 2 && names[0] == "Play" && names[1] == "Seek")
                    << "the cursor stands at " << position.toString(Qt::ISODate).toStdString() << ", "
                    << names.size() << " commands sent";
                for (const auto& call : commands->calls) {
                    EXPECT_EQ(call.position, position.toMSecsSinceEpoch()) << call.name;
                }
            }
            expectLabelsNameTheDay(view, shown.date());
        }
    }
}

}  // namespace
