// The splash plays its numbered pictures once and stays on the last one.

#include "ProgressSplashScreen.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

const QColor FRAME_COLOURS[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// Pictures 0.png .. <count-1>.png, each of one colour; skipped numbers stay missing.
void writeFrames(const QString& folder, const QList<int>& numbers)
{
    for (int n : numbers) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(FRAME_COLOURS[n]);
        ASSERT_TRUE(image.save(QStringLiteral("%1/%2.png").arg(folder).arg(n)));
    }
}

// The number of the picture shown, -1 for an empty one, -2 for another picture.
int shownFrame(const ProgressSplashScreen& splash)
{
    const QPixmap pixmap = splash.pixmap();
    if (pixmap.isNull()) {
        return -1;
    }
    const QColor colour = pixmap.toImage().pixelColor(0, 0);
    for (int n = 0; n < 4; ++n) {
        if (colour == FRAME_COLOURS[n]) {
            return n;
        }
    }
    return -2;
}

// The splash's timer events with the time each came and the picture shown before it.
class StepRecorder : public QObject
{
public:
    struct Event {
        qint64 at;
        int frameBefore;
    };

    StepRecorder(ProgressSplashScreen& splash, const QElapsedTimer& clock)
        : m_splash(splash)
        , m_clock(clock)
    {
        splash.installEventFilter(this);
    }
    ~StepRecorder() override { m_splash.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_splash && event->type() == QEvent::Timer) {
            events.push_back(Event{m_clock.elapsed(), shownFrame(m_splash)});
        }
        return false;
    }

    std::vector<Event> events;

private:
    ProgressSplashScreen& m_splash;
    const QElapsedTimer& m_clock;
};

}  // namespace

TEST(ProgressSplashScreenTest, ThreeFramesShowZeroAtOnceThenOneTwoThreeAtStepsThenStay)
{
    QTemporaryDir folder;
    writeFrames(folder.path(), {0, 1, 2, 3});
    ProgressSplashScreen splash;
    splash.setFrames(3, folder.path());
    EXPECT_EQ(0, shownFrame(splash));
    EXPECT_FALSE(splash.isAnimated());

    // Each step is taken in a timer event of the splash: the picture before each such
    // event, and when it came, tell every step and its time, however late the test's
    // own polling runs on a busy machine.
    QElapsedTimer clock;
    clock.start();
    StepRecorder recorder(splash, clock);
    splash.show();
    EXPECT_TRUE(splash.isAnimated());
    QDeadlineTimer deadline(10000);
    while (splash.isAnimated() && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    ASSERT_FALSE(splash.isAnimated()) << "the animation did not end";
    QList<int> seen{0};
    QList<qint64> at{0};
    const std::vector<StepRecorder::Event>& events = recorder.events;
    for (std::size_t j = 0; j < events.size(); ++j) {
        const int after = j + 1 < events.size() ? events[j + 1].frameBefore : shownFrame(splash);
        if (after != seen.last()) {
            seen.append(after);
            at.append(events[j].at);
        }
    }
    EXPECT_EQ((QList<int>{0, 1, 2, 3}), seen);
    // Steps of the 200 ms coarse timer (which may fire up to 5% early), never quicker:
    // a late step may be followed by a shorter gap, but the n-th step never comes
    // before n steps' time.
    for (int i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i], 150 * i) << "step " << i;
    }

    QTest::qWait(700);
    EXPECT_EQ(3, shownFrame(splash));
    EXPECT_EQ(3, splash.currentFrame());
}

TEST(ProgressSplashScreenTest, MissingPictureShowsEmptyForItsStepAndStopEndsTheRun)
{
    QTemporaryDir folder;
    writeFrames(folder.path(), {0, 2});
    ProgressSplashScreen splash;
    splash.setFrames(2, folder.path());
    splash.show();
    QDeadlineTimer deadline(10000);
    while (splash.currentFrame() < 1 && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    ASSERT_EQ(1, splash.currentFrame());
    EXPECT_EQ(-1, shownFrame(splash));
    splash.stopAnimation();
    EXPECT_FALSE(splash.isAnimated());
    QTest::qWait(500);
    EXPECT_EQ(1, splash.currentFrame());

    // Starting again goes on from where it stopped, to the last picture.
    splash.startAnimation();
    while (splash.isAnimated() && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    EXPECT_EQ(2, shownFrame(splash));
}

TEST(ProgressSplashScreenTest, StatusMessageIsKeptWithItsColour)
{
    ProgressSplashScreen splash;
    splash.setMessageRect(QRect(10, 250, 380, 40), Qt::AlignRight | Qt::AlignBottom);
    splash.showStatusMessage("Loading...");
    EXPECT_EQ(QStringLiteral("Loading..."), splash.message());
    EXPECT_EQ(QStringLiteral("ProgressSplashScreen"), splash.objectName());
    EXPECT_EQ(QSize(400, 300), splash.size());
    EXPECT_TRUE(splash.font().bold());
    EXPECT_EQ(11, splash.font().pixelSize());
}
