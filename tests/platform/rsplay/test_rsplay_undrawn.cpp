// Pictures nobody will see are not decoded: a player without a window reads
// only their size (its time, size and captures go on as before), and a live
// player that fell behind, with a cushion or without, skips a picture whose
// successor is due already.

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

TEST_F(PlayerContract, ALivePlayerBehindSkipsPicturesWhoseSuccessorIsDue)
{
    const struct {
        int type;
        int cushionMs;
        uint64_t shown;  // after the first, four more fall due at once
    } cases[] = {
        {RSPLAY_TYPE_LIVE, 300, 2},      // only the newest of them
        {RSPLAY_TYPE_LIVE, 0, 2},        // without a cushion too
        {RSPLAY_TYPE_PLAYBACK, 300, 5},  // a recording at x1 shows every one
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.cushionMs);
        RSPlayHandle p = Create(c.type);
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
        ASSERT_EQ(RSPLAY_OK, RSPlaySetCushionRange(p, c.cushionMs > 0 ? 1 : 0, c.cushionMs));
        Feed(p, 5);
        ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
        rsplay::PlayerState s = Settled(p);
        ASSERT_EQ(1u, s.shownPictures) << what;
        s = Advance(p, std::chrono::microseconds(5 * kStep));
        EXPECT_EQ(c.shown, s.shownPictures) << what;
        EXPECT_EQ(c.shown, s.decodedPictures) << what;
        EXPECT_EQ(c.shown, s.drawCounts[kW1]) << what;
        EXPECT_EQ(kT0 + 4 * kStep, s.shownTimeUs) << what;
        EXPECT_EQ(0, s.queued) << what;
        ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
        rsplay::ForgetWindow(kW1);
    }
}

TEST_F(PlayerContract, ALivePictureALittleEarlyIsShownAtOnceAndPacingGoesOnFromIt)
{
    const struct {
        int type;
        uint64_t ahead;  // of the second picture, after the first
        uint64_t shown;  // at once
    } cases[] = {
        {RSPLAY_TYPE_LIVE, 5000, 2},       // a wait of 5 ms would smooth nothing
        {RSPLAY_TYPE_LIVE, 30000, 1},      // paced
        {RSPLAY_TYPE_PLAYBACK, 5000, 1},   // a recording keeps its pace
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.ahead);
        RSPlayHandle p = Create(c.type);
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
        Feed(p, 1);
        Feed(p, 1, kT0 + c.ahead, 2);
        Feed(p, 1, kT0 + c.ahead + kStep, 3);
        ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
        rsplay::PlayerState s = Settled(p);
        EXPECT_EQ(c.shown, s.shownPictures) << what;
        if (c.shown == 2) {
            // The third is due a picture's time after the second was shown, not
            // after it was due, and shown as soon as it is no more than 10 ms ahead.
            s = Advance(p, std::chrono::microseconds(kStep - 11000));
            EXPECT_EQ(2u, s.shownPictures) << what;
            s = Advance(p, std::chrono::microseconds(1000));
            EXPECT_EQ(3u, s.shownPictures) << what;
        }
        ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
        rsplay::ForgetWindow(kW1);
    }
}
