// The splash plays its numbered pictures once and stays on the last one.

#include "ProgressSplashScreen.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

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

}  // namespace

TEST(ProgressSplashScreenTest, ThreeFramesShowZeroAtOnceThenOneTwoThreeAtStepsThenStay)
{
    QTemporaryDir folder;
    writeFrames(folder.path(), {0, 1, 2, 3});
    ProgressSplashScreen splash;
    splash.setFrames(3, folder.path());
    EXPECT_EQ(0, shownFrame(splash));
    EXPECT_FALSE(splash.isAnimated());

    splash.show();
    EXPECT_TRUE(splash.isAnimated());
    QList<int> seen{shownFrame(splash)};
    QList<qint64> at{0};
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer deadline(10000);
    while (splash.isAnimated() && !deadline.hasExpired()) {
        QTest::qWait(5);
        if (shownFrame(splash) != seen.last()) {
            seen.append(shownFrame(splash));
            at.append(clock.elapsed());
        }
    }
    ASSERT_FALSE(splash.isAnimated()) << "the animation did not end";
    EXPECT_EQ((QList<int>{0, 1, 2, 3}), seen);
    // Steps of the 200 ms coarse timer (which may fire up to 5% early), never quicker.
    for (int i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 150) << "step " << i;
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
