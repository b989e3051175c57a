// The timeline's shared types, its ruler and its control bar, with real widgets and
// the program's skin: record kinds and groups, the string connections of the three
// signal types, the ruler's rows, labels, clicks and pixels, and the control bar's
// zoom, speed, steps, rows and time label.

#include "TimelineTestSupport.h"
#include "../app/MissingTargetGuard.h"

#include "TimelineControl.h"
#include "TimelineControlForm.h"
#include "TimelineScale.h"
#include "TimelineScaleButton.h"

#include "SkinPaths.h"

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <boost/uuid/uuid_io.hpp>

using namespace timelinetest;

namespace {

// Loads the program's skin (style sheets and pictures) once.
class SkinEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this once before the first test, so the skin is in place before a test
    // builds its widgets. It also takes ownership of the registered environment and deletes it.
    void SetUp() override { initSkinPaths(programFolder()); }
};
::testing::Environment* const g_skin = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

// ---------------------------------------------------------------- shared types

TEST(TimelineTypes, RecordKindsAndGroups)
{
    for (int kind : {2, 8, 16, 32, 64, 256, 512, 29296}) {
        EXPECT_TRUE(Timeline::isAlarmRecord(kind)) << kind;
    }
    // 3 contains the bit of 2, which is an alarm kind by itself, and still is no alarm: kinds are
    // matched as whole values, not bit by bit. The same holds for motion below, where 4 and 128
    // match but their sum 132 does not.
    for (int kind : {0, 1, 3, 4, 128, 4096, 8192, 16384}) {
        EXPECT_FALSE(Timeline::isAlarmRecord(kind)) << kind;
    }
    EXPECT_TRUE(Timeline::isMotionRecord(4));
    EXPECT_TRUE(Timeline::isMotionRecord(128));
    EXPECT_FALSE(Timeline::isMotionRecord(132));
    // Kind 3 has no group of its own: shown only with all records.
    EXPECT_TRUE(Timeline::isRecordInGroup(3, Timeline::RECORDS_GROUP_ALL));
    for (int group = 1; group <= 3; ++group) {
        EXPECT_FALSE(Timeline::isRecordInGroup(3, group));
    }
    const TimelineState state;
    EXPECT_EQ(state.playbackSpeed, 1.0);
    EXPECT_FALSE(state.selectionEnabled);
    EXPECT_EQ(state.recordsGroup, 0);
}

// The receiving end of the three string connections.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // The slots only count, so the test sees that a call arrived, not what it carried.
    int groups = 0;
    int zooms = 0;
    int lines = 0;
public slots:
    void showRecordsGroup(Timeline::RecordsGroup) { ++groups; }
    void setZoom(qreal, Timeline::ZoomChangeType, bool) { ++zooms; }
    void updateChannels(const QList<Timeline::LineUpdateInfo>&) { ++lines; }
};

class Sender : public QObject
{
    Q_OBJECT
signals:
    // moc stores parameter types as the text written here, so the namespace has to be spelled out
    // for the string connections to match.
    void recordsGroupChanged(Timeline::RecordsGroup group);
    void zoomExpected(qreal zoom, Timeline::ZoomChangeType changeType, bool updateOnly);
    void updateLinesExpected(const QList<Timeline::LineUpdateInfo>& info);
};

// String connections are compared as text at run time, so a wrong type name still compiles and
// only makes connect() fail. This test pins the spelling that works, the one that doesn't, and the
// same signatures on the real widgets.
TEST(TimelineTypes, StringConnectionsNeedTheNamespacedTypes)
{
    Sender sender;
    Receiver receiver;
    // The leading 2 and 1 are the marks that the SIGNAL and SLOT macros put before a signature. Qt
    // normalises spaces and const references before it compares, but it doesn't resolve
    // namespaces.
    EXPECT_TRUE(QObject::connect(&sender, "2recordsGroupChanged(Timeline::RecordsGroup)", &receiver,
                                 "1showRecordsGroup(Timeline::RecordsGroup)"));
    EXPECT_TRUE(QObject::connect(&sender, "2zoomExpected(qreal, Timeline::ZoomChangeType, bool)", &receiver,
                                 "1setZoom(qreal, Timeline::ZoomChangeType, bool)"));
    EXPECT_TRUE(QObject::connect(&sender, "2updateLinesExpected(const QList<Timeline::LineUpdateInfo>&)",
                                 &receiver, "1updateChannels(const QList<Timeline::LineUpdateInfo>&)"));
    emit sender.recordsGroupChanged(Timeline::RECORDS_GROUP_ALARM);
    emit sender.zoomExpected(3, Timeline::ZOOM_CHANGE_POSITION, false);
    emit sender.updateLinesExpected({});
    // Sender and receiver live in the same thread, so each emit has run its slot by the time it
    // returns and no event loop is needed.
    EXPECT_EQ(receiver.groups + receiver.zooms + receiver.lines, 3);
    {
        // Without the namespace the names miss, which is what is shown here.
        const ExpectedMissingTargets misses;
        // A failed connect() returns an empty connection, which converts to false. The guard
        // object lives only in this block, so it doesn't cover the connections made after it.
        EXPECT_FALSE(QObject::connect(&sender, "2recordsGroupChanged(RecordsGroup)", &receiver,
                                      "1showRecordsGroup(RecordsGroup)"));
        EXPECT_FALSE(QObject::connect(&sender, "2zoomExpected(qreal, ZoomChangeType, bool)", &receiver,
                                      "1setZoom(qreal, ZoomChangeType, bool)"));
        EXPECT_FALSE(QObject::connect(&sender, "2updateLinesExpected(const QList<LineUpdateInfo>&)", &receiver,
                                      "1updateChannels(const QList<LineUpdateInfo>&)"));
    }
    // The real control bar and scene carry the same signatures.
    TimelineControl control;
    TimelineScene scene;
    EXPECT_TRUE(QObject::connect(&control, SIGNAL(recordsGroupChanged(Timeline::RecordsGroup)), &scene,
                                 SLOT(showRecordsGroup(Timeline::RecordsGroup))));
    EXPECT_TRUE(QObject::connect(&scene, SIGNAL(updateLinesExpected(const QList<Timeline::LineUpdateInfo>&)),
                                 &control, SLOT(updateChannels(const QList<Timeline::LineUpdateInfo>&))));
    EXPECT_TRUE(QObject::connect(&sender, SIGNAL(zoomExpected(qreal, Timeline::ZoomChangeType, bool)), &control,
                                 SLOT(setZoom(qreal, Timeline::ZoomChangeType, bool))));
    // type() returns 0 for an unknown name, and ids of registered custom types start at
    // QMetaType::User, so this tells a registered type from a missing one.
    EXPECT_GE(QMetaType::type("Timeline::RecordsGroup"), int(QMetaType::User));
}

// ---------------------------------------------------------------- ruler

class TimelineScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests rely on this size: 800 pixels set the time span on show, and the pixel test
        // counts its rows from the height of 72.
        scale.resize(800, 72);
        scale.show();
    }
    // grab() renders the widget at once, without the event loop. Call it between update() and
    // reading the buttons, so that they belong to the new range.
    void paint() { (void)scale.grab(); }
    QList<TimelineScaleButton*> shown(const QList<TimelineScaleButton*>& buttons) const
    {
        QList<TimelineScaleButton*> visible;
        for (TimelineScaleButton* b : buttons) {
            // isHidden() tells whether the button itself was hidden, whatever the state of its
            // window, and the order of the pool is kept.
            if (!b->isHidden()) {
                visible.append(b);
            }
        }
        return visible;
    }

    // Must stay declared before the ruler: members are initialised in this order, and the ruler's
    // initialiser uses the clock.
    TestClock clock{utc(2024, 3, 5, 12, 0, 0)};
    TimelineScale scale{nullptr, clock.clock()};
};

TEST_F(TimelineScaleTest, ChoosesTheRowByZoom)
{
    // A row fits when its label step spans at least 60 pixels. At 60/900 px/s a step of 900 s
    // gives exactly 60 and is taken; at 60/2419200.5 px/s the 28-day step falls just short of 60,
    // so the year row takes over.
    const struct {
        double pps;
        int row;  // from 1
        const char* timeFormat;
        int subTicks;
    } cases[] = {
        {1.0, 5, "hh:mm", 4},
        {0.01, 10, "hh", 3},
        {60.0 / 900, 7, "hh:mm", 3},          // step x pps exactly 60: that row
        {60.0 / 2419200.5, 16, "yyyy", 4},    // past 28 days: year labels
        {1e-7, 16, "yyyy", 4},
        {100.0, 1, "hh:mm:ss", 4},
    };
    for (const auto& c : cases) {
        scale.update(utc(2024, 3, 5, 10), c.pps);
        // update() and stepForZoom() have to come to the same row for the same zoom.
        EXPECT_EQ(scale.currentStep().level, scale.stepForZoom(c.pps).level);
        EXPECT_EQ(scale.currentStep().timeFormat, c.timeFormat) << c.pps;
        EXPECT_EQ(scale.currentStep().subTicks, c.subTicks) << c.pps;
        EXPECT_EQ(scale.currentStep().timeSpec, Qt::UTC);
    }
    EXPECT_EQ(scale.stepForZoom(0).level, 0);
    // A zoom of 0 or less changes nothing.
    scale.update(utc(2024, 3, 5, 10), 0.01);
    // The whole call is refused, not just the zoom: the start time passed with it is dropped too,
    // and both values of the call before remain.
    scale.update(utc(2024, 1, 1), -1);
    EXPECT_EQ(scale.pixelsPerSecond(), 0.01);
    EXPECT_EQ(scale.startTime(), utc(2024, 3, 5, 10));
}

TEST_F(TimelineScaleTest, LabelsOfDaysWeeksAndDecades)
{
    // 0.01 px/s: an hour label every 3 h, one date label per day.
    scale.update(utc(2024, 3, 5, 0), 0.01);
    paint();
    QList<TimelineScaleButton*> times = shown(scale.timeButtons());
    ASSERT_GE(times.size(), 2);
    for (TimelineScaleButton* b : times) {
        // 10800 s is three hours. Labels sit on multiples of the step counted from the epoch and
        // not from the left edge, which gives 00, 03, 06 and so on in UTC.
        EXPECT_EQ(b->associatedTime().toSecsSinceEpoch() % 10800, 0);
        EXPECT_EQ(b->text(), b->associatedTime().toString("hh"));
    }
    // Week labels fall on Thursdays at midnight UTC.
    scale.update(utc(2024, 3, 5), 60.0 / 400000);
    // At 60/400000 px/s a week of 604800 s spans about 91 pixels and a day only 13. Weeks are
    // counted from the epoch, and 1 January 1970 was a Thursday, hence day 4 below.
    ASSERT_EQ(scale.currentStep().step, 604800);
    paint();
    times = shown(scale.timeButtons());
    ASSERT_FALSE(times.isEmpty());
    for (TimelineScaleButton* b : times) {
        EXPECT_EQ(b->associatedTime().date().dayOfWeek(), 4);
        EXPECT_EQ(b->associatedTime().time(), QTime(0, 0));
    }
    // Ten-year date labels start at the left edge's year.
    scale.update(utc(2017, 6, 1), 2e-5);
    paint();
    const QList<TimelineScaleButton*> dates = shown(scale.dateButtons());
    ASSERT_FALSE(dates.isEmpty());
    // The label starts at 1 January 2017, not at a round decade. At 2e-5 px/s the 800 pixels cover
    // about 463 days, so this one ten-year label reaches past both edges and both limits below
    // apply.
    EXPECT_EQ(dates[0]->associatedTime().toString(Qt::ISODate), "2017-01-01T00:00:00Z");
    EXPECT_EQ(dates[0]->text(), "2017-2027");
    // Date labels are clamped to 119 on the left and to the width + 6 on the right.
    EXPECT_EQ(dates[0]->geometry().left(), 119);
    // QRect::right() is left + width - 1, so the label runs from 119 to 806 and is 688 pixels
    // wide.
    EXPECT_EQ(dates[0]->geometry().right(), scale.width() + 6);
    // Buttons are pooled: a spare one per row, and the unused ones hidden.
    for (const QList<TimelineScaleButton*>& pool : {scale.dateButtons(), scale.timeButtons()}) {
        // The used buttons come first in the pool and the hidden ones follow, so the count of
        // shown buttons is also the index of the first spare.
        const int used = shown(pool).size();
        EXPECT_LT(used, pool.size());
        for (int j = 0; j < pool.size(); ++j) {
            EXPECT_EQ(pool[j]->isHidden(), j >= used) << j;
        }
    }
}

// A left click on a label emits its interval and the ruler keeps the range shown before; a right
// click on the same label emits that range once. The leap year and the common year check that the
// end is the real start of March and not a fixed 28 days.
TEST_F(TimelineScaleTest, AMonthLabelZoomsToThatMonthAndARightClickGoesBack)
{
    QSignalSpy zoomed(&scale, SIGNAL(intervalZoomed(QDateTime, QDateTime)));
    const struct {
        int year;
        qint64 days;
    } cases[] = {{2024, 29}, {2023, 28}};
    for (const auto& c : cases) {
        // 60 / 2,419,200 px/s: month labels in the time row.
        scale.update(utc(c.year, 1, 1), 60.0 / 2419200);
        paint();
        TimelineScaleButton* february = nullptr;
        // Searched by time, since a button's place in the pool depends on the range. At this zoom
        // the 31 days of January take about 66 pixels, so February is well inside the ruler.
        for (TimelineScaleButton* b : shown(scale.timeButtons())) {
            if (b->associatedTime() == utc(c.year, 2, 1)) {
                february = b;
            }
        }
        ASSERT_NE(february, nullptr) << c.year;
        zoomed.clear();
        QTest::mouseClick(february, Qt::LeftButton);
        ASSERT_EQ(zoomed.count(), 1);
        // Compared as ISO text, which leaves out milliseconds but shows the Z of a UTC time.
        EXPECT_EQ(zoomed.at(0).at(0).toDateTime().toString(Qt::ISODate), utc(c.year, 2, 1).toString(Qt::ISODate));
        EXPECT_EQ(zoomed.at(0).at(1).toDateTime().toString(Qt::ISODate),
                  utc(c.year, 2, 1).addDays(c.days).toString(Qt::ISODate));
        EXPECT_EQ(zoomed.at(0).at(1).toDateTime().timeSpec(), Qt::UTC);
        // Another label's right click does nothing; this one's brings back what was shown.
        for (TimelineScaleButton* b : shown(scale.timeButtons())) {
            if (b != february) {
                QTest::mouseClick(b, Qt::RightButton);
                break;
            }
        }
        EXPECT_EQ(zoomed.count(), 1);
        QTest::mouseClick(february, Qt::RightButton);
        ASSERT_EQ(zoomed.count(), 2);
        EXPECT_EQ(zoomed.at(1).at(0).toDateTime().toString(Qt::ISODate), utc(c.year, 1, 1).toString(Qt::ISODate));
        // The end is the start plus the ruler's width in time: 800 x 2419200 / 60 = 32,256,000 s,
        // or 373 days and 8 hours. For 2024 that is 8 January 2025, 08:00.
        EXPECT_EQ(zoomed.at(1).at(1).toDateTime().toString(Qt::ISODate),
                  utc(c.year, 1, 1).addSecs(qint64(800) * 2419200 / 60).toString(Qt::ISODate));
        // The kept range was used up by the first right click, so a second one emits nothing.
        QTest::mouseClick(february, Qt::RightButton);
        EXPECT_EQ(zoomed.count(), 2);
    }
}

// Reads the ruler's drawing back pixel by pixel. Ticks are found by scanning one row near the
// bottom that both kinds cross, then told apart by how far up they reach.
TEST_F(TimelineScaleTest, BaselineAndTicksInPixels)
{
    scale.update(utc(2024, 3, 5, 9), 0.05);
    const QImage image = scale.grab().toImage();
    const QString path = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + "/timeline_scale.png";
    // The picture is only kept for viewing: the result isn't checked, so a folder that can't be
    // written doesn't fail this test.
    image.save(path);
    EXPECT_EQ(image.pixelColor(3, 28), QColor("#d3d3d3"));
    EXPECT_EQ(image.pixelColor(799, 28), QColor("#d3d3d3"));
    // A major tick: white from height - 17 on, its grey twin one pixel to the right.
    // At 0.05 px/s: a label every 30 minutes (90 px), six tick intervals of 15 px each.
    int major = 0;
    int minor = 0;
    // Stops one pixel early because each white pixel is compared with its right neighbour.
    for (int x = 0; x + 1 < image.width(); ++x) {
        if (image.pixelColor(x, 72 - 6) != QColor(Qt::white)) {
            continue;
        }
        EXPECT_EQ(image.pixelColor(x + 1, 72 - 6), QColor(170, 172, 171)) << x;
        // White at row 55 means a major tick, and row 54 must then be background again, like the
        // pixel three columns on. A minor tick isn't white at row 55 but has to be at row 60.
        if (image.pixelColor(x, 72 - 17) == QColor(Qt::white)) {
            EXPECT_EQ(image.pixelColor(x, 72 - 18), image.pixelColor(x + 3, 72 - 18)) << x;
            ++major;
        } else {
            EXPECT_EQ(image.pixelColor(x, 72 - 12), QColor(Qt::white)) << x;
            ++minor;
        }
    }
    EXPECT_GE(major, 7);
    // Each full gap between two major ticks holds five minor ones, and the cut-off gaps at the two
    // edges add at most five each. With nine major ticks that allows 40 to 50.
    EXPECT_GE(minor, (major - 1) * 5) << major;
    EXPECT_LE(minor, (major + 1) * 5) << major;
}

// ---------------------------------------------------------------- control bar

class TimelineControlTest : public ::testing::Test
{
protected:
    // Gives the tests the form's own widgets, so they can move sliders and click buttons as a user
    // would.
    Ui::TimelineControl* ui() { return control.form(); }
    TimelineControl control;
};

TEST_F(TimelineControlTest, SpeedSliderAndRequestedSpeeds)
{
    QSignalSpy speeds(&control, SIGNAL(playbackSpeedChanged(double)));
    // The speed is two to the power of the slider position: -2 gives 1/4, 0 gives 1 and 4 gives
    // 16.
    const struct {
        int position;
        const char* label;
        double speed;
    } slider[] = {{-2, "1/4x", 0.25}, {-1, "1/2x", 0.5}, {0, "1x", 1}, {1, "2x", 2}, {4, "16x", 16}};
    for (const auto& c : slider) {
        // A slider emits nothing when set to the value it already has, so it's first moved
        // elsewhere: to 1 for the case of position 0, otherwise to 0. The signal from that move is
        // cleared before the real one.
        ui()->speedSlider->setValue(c.position == 0 ? 1 : 0);
        speeds.clear();
        ui()->speedSlider->setValue(c.position);
        EXPECT_EQ(ui()->speedLabel->text(), c.label);
        ASSERT_EQ(speeds.count(), 1);
        EXPECT_EQ(speeds.at(0).at(0).toDouble(), c.speed);
    }
    // Requests go to a nearby power of two: 3 becomes 4 and 0.3 becomes 1/4. Negative speeds have
    // no place of their own on the slider; they sit at its left end with their own label, and -200
    // stops at -64.
    const struct {
        double requested;
        int position;
        const char* label;
        double speed;
    } requested[] = {{3, 2, "4x", 4}, {-1, -2, "-1x", -1}, {-200, -2, "-64x", -64}, {0.3, -2, "1/4x", 0.25}};
    for (const auto& c : requested) {
        speeds.clear();
        control.setPlaybackSpeed(c.requested);
        EXPECT_EQ(ui()->speedSlider->value(), c.position) << c.requested;
        EXPECT_EQ(ui()->speedLabel->text(), c.label);
        // The last three cases all leave the slider at -2 and still emit once each, so the signal
        // can't depend on the slider having moved.
        ASSERT_EQ(speeds.count(), 1);
        EXPECT_EQ(speeds.at(0).at(0).toDouble(), c.speed);
    }
}

TEST_F(TimelineControlTest, ZoomSliderEmitsOncePerSetZoom)
{
    control.setZoomRange(0, 2000);
    QSignalSpy zooms(&control, SIGNAL(zoomChanged(double)));
    // A level is logarithmic, 25 positions per doubling around the middle at 1000: 0.5 gives 975,
    // and 1e9, about 29.9 doublings, gives 1747. A position is cut to a whole number. An offset
    // adds to the current position, so the -3 case needs the 5 left by the case before it. Results
    // are kept within 0 and 2000.
    const struct {
        double zoom;
        Timeline::ZoomChangeType type;
        int position;
    } cases[] = {
        {1, Timeline::ZOOM_CHANGE_LEVEL, 1000},
        {0.5, Timeline::ZOOM_CHANGE_LEVEL, 975},
        {1e9, Timeline::ZOOM_CHANGE_LEVEL, 1747},
        {1e-300, Timeline::ZOOM_CHANGE_LEVEL, 0},
        {5.9, Timeline::ZOOM_CHANGE_POSITION, 5},
        {5, Timeline::ZOOM_CHANGE_POSITION, 5},  // same position: still one signal
        {-3, Timeline::ZOOM_CHANGE_OFFSET, 2},
        {5000, Timeline::ZOOM_CHANGE_POSITION, 2000},
    };
    for (const auto& c : cases) {
        zooms.clear();
        control.setZoom(c.zoom, c.type, false);
        EXPECT_EQ(control.zoomValue(), c.position) << c.zoom;
        ASSERT_EQ(zooms.count(), 1) << c.zoom;
        // The signal carries the position the slider ended on, not the value asked for.
        EXPECT_EQ(zooms.at(0).at(0).toDouble(), c.position);
    }
    zooms.clear();
    // With updateOnly set the slider moves silently, so a view wired to zoomChanged isn't called
    // back.
    control.setZoom(7, Timeline::ZOOM_CHANGE_POSITION, true);
    EXPECT_EQ(control.zoomValue(), 7);
    EXPECT_EQ(zooms.count(), 0);
    // The range is reversed, so the earlier one stays as it was.
    control.setZoomRange(10, 5);  // ignored
    EXPECT_EQ(ui()->zoomSlider->maximum(), 2000);
}

TEST_F(TimelineControlTest, NextFrameDuringPlaybackStopsItFirst)
{
    control.setEnablePlayback(true, true);
    ui()->playButton->click();
    ASSERT_TRUE(control.isPlaybackButtonChecked());
    // All three signals write to one list, since the test is about their order relative to each
    // other, which separate spies wouldn't show.
    std::vector<QString> order;
    QObject::connect(&control, &TimelineControl::playbackStateChanged, [&](bool play, bool seek, bool update) {
        order.push_back(QStringLiteral("state %1%2%3").arg(play).arg(seek).arg(update));
    });
    QObject::connect(&control, &TimelineControl::playbackModeRequested, [&] { order.push_back("mode"); });
    QObject::connect(&control, &TimelineControl::playbackStep, [&](int offset) { order.push_back(QString::number(offset)); });
    ui()->shiftRightButton->click();
    // All three flags are false in the state signal, so playback stops first; then the mode is
    // requested, and only then comes the step of +1.
    EXPECT_EQ(order, (std::vector<QString>{"state 000", "mode", "1"}));
    // Its own buttons only.
    order.clear();
    control.playbackNextFrame();
    EXPECT_TRUE(order.empty());
}

TEST_F(TimelineControlTest, ChannelRowsAndEventButtons)
{
    const boost::uuids::uuid uuid = makeChannel("x", "y").id;
    QList<Timeline::LineUpdateInfo> info;
    // Three kinds of row: 0 has records, 1 is valid but still loading and without records, and 2
    // and 3 are not valid although they carry a name.
    for (int i = 0; i < 4; ++i) {
        Timeline::LineUpdateInfo e;
        e.index = i;
        e.valid = i < 2;
        e.hasRecords = i == 0;
        e.name = QStringLiteral("Camera %1").arg(i + 1);
        e.loading = i == 1;
        e.endpoint = "tcp://127.0.0.1:7001";
        e.channelId = uuid;
        info.append(e);
    }
    control.updateChannels(info);
    EXPECT_EQ(ui()->cameraNames[0]->text(), "Camera 1");
    EXPECT_EQ(ui()->cameraNames[0]->toolTip(),
              "<nobr>Endpoint: <b>tcp://127.0.0.1:7001</b></nobr><br><nobr>Id: <b><i>" +
                  QString::fromStdString(uuidText(uuid)) + "</i></b></nobr>");
    EXPECT_TRUE(ui()->cameraLeftButtons[0]->isEnabled());
    // The row is valid, so its button stays in place, but there are no records to jump to. An
    // invalid row hides its button altogether.
    EXPECT_FALSE(ui()->cameraLeftButtons[1]->isEnabled());
    EXPECT_TRUE(ui()->cameraAnimIcons[1]->property("animation").toBool());
    EXPECT_TRUE(ui()->cameraLeftButtons[2]->isHidden());
    // The name passed for this row was Camera 3; the bar ignores it because the row isn't valid.
    EXPECT_TRUE(ui()->cameraNames[2]->text().isEmpty());
    // A row without a line shows no channel mark either.
    EXPECT_TRUE(ui()->cameraAnimIcons[2]->isHidden());
    EXPECT_FALSE(ui()->cameraAnimIcons[0]->isHidden());
    // The animation shows the skin's frames on the loading row.
    ASSERT_TRUE(waitFor([&] { return !ui()->cameraAnimIcons[1]->pixmap(Qt::ReturnByValue).isNull(); }));
    // Row 0 isn't loading, so its mark is shown without a frame. It's read after the wait, when
    // the animation has already drawn on row 1.
    EXPECT_TRUE(ui()->cameraAnimIcons[0]->pixmap(Qt::ReturnByValue).isNull());
    control.resize(362, 266);
    control.setZoomRange(0, 40);
    control.setZoom(20, Timeline::ZOOM_CHANGE_POSITION);
    EXPECT_TRUE(control.grab().save(QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + "/timeline_control.png"));

    // A single disabled event button survives the next rows update.
    control.setEnableEventButtons(0, false, true);
    control.updateChannels(info);
    // The same rows with records in row 0 enabled this button at first, so the update has to
    // remember the explicit setting and not go by hasRecords alone.
    EXPECT_FALSE(ui()->cameraLeftButtons[0]->isEnabled());
    EXPECT_TRUE(ui()->cameraRightButtons[0]->isEnabled());
    QSignalSpy events(&control, SIGNAL(nextEvent(int, bool)));
    ui()->cameraRightButtons[0]->click();
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).at(0).toInt(), 0);
    // The right button reports true with its row number.
    EXPECT_TRUE(events.at(0).at(1).toBool());
}

TEST_F(TimelineControlTest, TextsAndTheTimeLabel)
{
    // Compared exactly, including the two spaces in the first text; the order is that of the combo
    // box entries.
    const char* groups[] = {"All  Records", "Only Normal Records", "Only Motion Records", "Only Alarm Records"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ui()->recordsGroupCombo->itemText(i), groups[i]);
    }
    EXPECT_EQ(ui()->title->text(), "TIMELINE");
    QSignalSpy group(&control, SIGNAL(recordsGroupChanged(Timeline::RecordsGroup)));
    control.setRecordsGroup(Timeline::RECORDS_GROUP_ALARM);
    // Setting the group from code emits the signal too, just once.
    ASSERT_EQ(group.count(), 1);
    EXPECT_EQ(group.at(0).at(0).value<Timeline::RecordsGroup>(), Timeline::RECORDS_GROUP_ALARM);
    control.showTodayButton(true);
    // The button stays hidden even when true is passed.
    EXPECT_TRUE(ui()->todayButton->isHidden());

    // Tenths are cut and not rounded: 960 ms and 999 ms both show .9, so the label never runs
    // ahead into the next second, and 49 ms shows .0.
    const struct {
        QDateTime time;
        const char* text;
    } cases[] = {
        {utc(2024, 3, 5, 14, 7, 12).addMSecs(960), "05 MARCH 2024, 14:07:12.9"},
        {utc(2024, 3, 5, 14, 7, 12).addMSecs(999), "05 MARCH 2024, 14:07:12.9"},
        {utc(2024, 3, 5, 14, 7, 12).addMSecs(49), "05 MARCH 2024, 14:07:12.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimelineControl::formatPlaybackTime(c.time), c.text);
    }
    // The second argument is a bias in milliseconds that is taken off the time: one hour turns
    // 15:07:12 into 14:07:12 on the label.
    control.setPlaybackTime(utc(2024, 3, 5, 15, 7, 12), 3600 * 1000);
    EXPECT_EQ(ui()->playbackTimeLabel->text(), "05 MARCH 2024, 14:07:12.0");
}

}  // namespace

#include "TimelineWidgetsTest.moc"
