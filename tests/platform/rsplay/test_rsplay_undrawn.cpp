// Pictures nobody will see are not decoded: a player without a window reads
// only their size; its time, size and captures go on as before.

#include "RsPlayerFixture.h"

#include <QImage>
#include <QTemporaryDir>

using namespace rstest;

TEST_F(PlayerContract, APictureWithoutAWindowIsNotDecodedYetKeepsTheStateAndCaptures)
{
    RSPlayHandle p = Create();
    Feed(p, 3);
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    Settled(p);
    Advance(p, std::chrono::microseconds(kStep));
    rsplay::PlayerState s = Advance(p, std::chrono::microseconds(kStep));
    EXPECT_EQ(3u, s.shownPictures);
    EXPECT_EQ(0u, s.decodedPictures);
    EXPECT_EQ(kT0 + 2 * kStep, s.shownTimeUs);
    EXPECT_EQ(32, s.pictureWidth);
    EXPECT_EQ(24, s.pictureHeight);
    EXPECT_EQ(0, s.spareWidth) << "no buffer kept for a window that may never come";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("capture.bmp");
    ASSERT_EQ(RSPLAY_OK, RSPlayCapturePicture(p, path.toLocal8Bit().constData()));
    const QImage capture(path);
    EXPECT_EQ(QSize(32, 24), capture.size());

    // A window added later is drawn from the next picture on.
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    Feed(p, 1, kT0 + 3 * kStep, 4);
    s = Advance(p, std::chrono::microseconds(kStep));
    EXPECT_EQ(4u, s.shownPictures);
    EXPECT_EQ(1u, s.decodedPictures);
    rsplay::Surface surface;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    EXPECT_EQ(QSize(32, 24), surface.picture.size());
    EXPECT_EQ(kT0 + 3 * kStep, surface.timeUs);
    rsplay::ForgetWindow(kW1);
}
