// What the player does with values nobody should send: extreme coordinates,
// margins and sizes from the caller, and pictures from a recorder that
// declare far more than they carry or than their frame header says.

#include "Logging.h"
#include "RSPlay.h"
#include "RsPlayHooks.h"
#include "RsPlayerFixture.h"
#include "RsTestFrames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace {

using rstest::kT0;
using rstest::kStep;
using rstest::kW1;
using rstest::kW2;
using rstest::PlayerContract;

constexpr int kMax = rsplay::kMaxCoordinate;

int64_t Clamped(int value)
{
    return value < -kMax ? -kMax : value > kMax ? kMax : value;
}

class HostileInput : public PlayerContract {
protected:
    // One picture into a new started player with one window; the state once it is handled.
    rsplay::PlayerState ShowOne(RSPlayHandle p, const std::vector<uint8_t>& frame)
    {
        EXPECT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
        EXPECT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
        return Settled(p);
    }
};

TEST_F(HostileInput, ViewAreaMarginsOfAnySizeLeaveAPicture)
{
    const struct {
        int left, right, top, bottom;
        uint32_t result;
        QSize shown;  // of the 32x24 picture in the primary window
    } cases[] = {
        {INT_MIN, 0, 0, 0, RSPLAY_E_INVALIDARG, {32, 24}},
        {0, 0, 0, INT_MIN, RSPLAY_E_INVALIDARG, {32, 24}},
        {INT_MAX, 0, 0, 0, RSPLAY_OK, {32, 24}},
        {0, INT_MAX, 0, INT_MAX, RSPLAY_OK, {32, 24}},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, RSPLAY_OK, {32, 24}},
        {INT_MAX - 1, 1, INT_MAX - 1, 1, RSPLAY_OK, {32, 24}},
        {16, 16, 12, 12, RSPLAY_OK, {32, 24}},  // nothing left: the whole picture
        {31, 0, 23, 0, RSPLAY_OK, {1, 1}},
        {8, 8, 0, 0, RSPLAY_OK, {16, 24}},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.left) + "," + std::to_string(c.right) + "," +
                                 std::to_string(c.top) + "," + std::to_string(c.bottom);
        RSPlayHandle p = Create();
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
        EXPECT_EQ(c.result, RSPlayAdjustViewArea(p, c.left, c.right, c.top, c.bottom)) << what;
        const auto s = ShowOne(p, rstest::Picture(1, kT0));
        EXPECT_EQ(1u, s.shownPictures) << what;
        for (int margin : s.viewArea) {
            EXPECT_LE(margin, kMax) << what;
        }
        rsplay::Surface surface;
        ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface)) << what;
        EXPECT_EQ(c.shown, surface.picture.size()) << what;
        ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
    }
}

TEST_F(HostileInput, TextBoxesFramesAndWindowSizesAreClampedBeforeUse)
{
    const struct {
        int left, top, right, bottom, charWidth, charHeight;
    } cases[] = {
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, -1, 0},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, -1},
        {INT_MIN + 1, -1, 0, 1, 1, INT_MAX - 1},
        {10, 20, 110, 35, 5, 10},  // an ordinary line stays as it is
    };
    const struct {
        int width, height;
    } windows[] = {{INT_MAX, INT_MAX}, {INT_MAX, 1}, {1, INT_MAX}, {INT_MIN, INT_MAX}};
    int row = 0;
    for (const auto& c : cases) {
        const auto& window = windows[row % (sizeof windows / sizeof windows[0])];
        const std::string what = "case " + std::to_string(row++);
        RSPlayHandle p = Create();
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW2));
        rsplay::SetWindowSize(kW2, window.width, window.height);
        ASSERT_EQ(RSPLAY_OK, RSPlayRenderActualProportion(p, row % 2));
        auto draw = [](RsDrawContext* dc, int width, int height, void*, int, int) {
            RSPlayFrameRect(dc, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0xFFFFFFFFu);
            RSPlayFrameRect(dc, -width, -height, width, height, 0x00FF00u);
            return 0;
        };
        ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, draw, nullptr, kW2));
        RsPlayOsdString osd{};
        std::strcpy(osd.text, "text");
        osd.left = c.left;
        osd.top = c.top;
        osd.right = c.right;
        osd.bottom = c.bottom;
        osd.charWidth = c.charWidth;
        osd.charHeight = c.charHeight;
        ASSERT_EQ(RSPLAY_OK, RSPlaySetOsdString(p, INT_MAX, &osd)) << what;

        const auto s = ShowOne(p, rstest::Picture(1, kT0));
        ASSERT_EQ(1u, s.osd.size()) << what;
        const RsPlayOsdString& kept = s.osd.at(INT_MAX);
        EXPECT_EQ(Clamped(c.left), kept.left) << what;
        EXPECT_EQ(Clamped(c.bottom), kept.bottom) << what;
        EXPECT_GE(kept.charWidth, 0) << what;
        EXPECT_LE(kept.charHeight, rsplay::kMaxCharSize) << what;
        if (c.charWidth > 0 && c.charWidth <= rsplay::kMaxCharSize) {
            EXPECT_EQ(c.charWidth, kept.charWidth) << what;
        }

        rsplay::Surface surface;
        ASSERT_TRUE(rsplay::GetWindowSurface(kW2, surface)) << what;
        ASSERT_EQ(1u, surface.osd.size()) << what;
        const QRect box = surface.osd[0].box;
        EXPECT_EQ(QPoint(int(Clamped(c.left)), int(Clamped(c.top))), box.topLeft()) << what;
        EXPECT_EQ(Clamped(c.right) - Clamped(c.left), int64_t(box.width())) << what;
        EXPECT_EQ(Clamped(c.bottom) - Clamped(c.top), int64_t(box.height())) << what;

        EXPECT_GE(surface.drawn.left(), 0) << what;
        EXPECT_LE(surface.drawn.right(), kMax) << what;
        EXPECT_LE(surface.drawn.bottom(), kMax) << what;
        ASSERT_EQ(2u, surface.frames.size()) << what;
        const rsplay::FramedRect& wild = surface.frames[0];
        EXPECT_EQ(-kMax, wild.left) << what;
        EXPECT_EQ(kMax, wild.top) << what;
        EXPECT_EQ(kMax, wild.right) << what;
        EXPECT_EQ(-kMax, wild.bottom) << what;
        EXPECT_EQ(0xFFFFFFu, wild.rgb) << what;
        // Offsetting by the drawn area, as a widget does, stays in range.
        EXPECT_LE(int64_t(surface.frames[1].right) + surface.drawn.left(), 2 * int64_t(kMax)) << what;
        ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
    }
    rsplay::SetWindowSize(kW2, 0, 0);
}

// Hands the process-wide log to a file of the test's own while it lives.
class LogFile {
public:
    LogFile()
        : m_path(m_dir.filePath("player.log").toStdString())
    {
        SetLogger(std::make_unique<Logger>(m_path, LOG_ALL_LEVELS, false));
    }
    ~LogFile() { SetLogger(nullptr); }
    // Lines containing `text`; the log is closed (and flushed) first.
    int Count(const QByteArray& text)
    {
        SetLogger(nullptr);
        QFile file(QString::fromStdString(m_path));
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        int count = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            count += line.contains(text) ? 1 : 0;
        }
        return count;
    }

private:
    QTemporaryDir m_dir;
    std::string m_path;
};

TEST_F(HostileInput, PicturesLargerThanDeclaredOrAllowedAreSkippedUndecoded)
{
    const QByteArray small = rstest::MakeJpeg(32, 24);
    const QByteArray huge = rstest::WithDeclaredSize(small, 16000, 16000);  // ~1 GB if decoded
    ASSERT_FALSE(huge.isEmpty());
    ASSERT_LT(huge.size(), 2000);
    const struct {
        const char* what;
        QByteArray jpeg;
        int headerWidth, headerHeight;
        bool shown;
    } cases[] = {
        {"as declared", small, 32, 24, true},
        {"smaller than declared", small, 704, 576, true},
        {"no size declared", small, 0, 0, true},
        {"huge, no size declared", huge, 0, 0, false},
        {"huge, declared as huge", huge, 16000, 16000, false},
        {"huge, declared small", huge, 32, 24, false},
        {"wider than declared", rstest::MakeJpeg(64, 24), 32, 24, false},
        {"taller than declared", rstest::MakeJpeg(32, 48), 32, 24, false},
        {"just over the limit", rstest::WithDeclaredSize(small, 4097, 24), 0, 0, false},
    };
    for (const auto& c : cases) {
        RSPlayHandle p = Create();
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
        const auto s = ShowOne(p, rstest::PictureFrame(c.jpeg, c.headerWidth, c.headerHeight, 1, kT0));
        EXPECT_EQ(c.shown ? 1u : 0u, s.shownPictures) << c.what;
        EXPECT_EQ(c.shown ? 0u : 1u, s.oversizedPictures) << c.what;
        EXPECT_LE(s.pictureWidth, 32) << c.what;
        EXPECT_LE(s.spareWidth, 32) << c.what;
        EXPECT_LE(s.spareHeight, 24) << c.what;
        ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
    }
}

TEST_F(HostileInput, OversizedPicturesAreWarnedOfOncePerPlayerAndNothingLargeIsKept)
{
    LogFile log;
    const QByteArray huge = rstest::WithDeclaredSize(rstest::MakeJpeg(32, 24), 16000, 16000);
    RSPlayHandle p = Create();
    RSPlayHandle other = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(other));
    // A larger picture first (within its header and the limit), then hostile
    // ones, then an ordinary one: no buffer of the larger stays behind.
    const QByteArray large = rstest::MakeJpeg(640, 480);
    auto frame = rstest::PictureFrame(large, 640, 480, 1, kT0);
    ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    auto s = Settled(p);
    ASSERT_EQ(1u, s.shownPictures);
    EXPECT_EQ(640, s.pictureWidth);
    for (uint32_t i = 0; i < 5; ++i) {
        frame = rstest::PictureFrame(huge, 0, 0, 2 + i, kT0 + (1 + i) * kStep);
        ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
        ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(other, frame.data(), uint32_t(frame.size())));
        s = Advance(p, 40ms);
        Settled(other);
    }
    EXPECT_EQ(1u, s.shownPictures);
    EXPECT_EQ(5u, s.oversizedPictures);
    EXPECT_EQ(640, s.pictureWidth) << "the picture shown before stays";
    EXPECT_LE(s.spareWidth, 640);

    frame = rstest::PictureFrame(rstest::MakeJpeg(32, 24), 32, 24, 7, kT0 + 6 * kStep);
    ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    s = Advance(p, 40ms);
    EXPECT_EQ(2u, s.shownPictures);
    EXPECT_EQ(32, s.pictureWidth);
    EXPECT_LE(s.spareWidth, 32) << "the larger picture's buffer is let go";
    EXPECT_LE(s.spareHeight, 24);
    rsplay::Surface surface;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    EXPECT_EQ(QSize(32, 24), surface.picture.size());

    EXPECT_EQ(2, log.Count("16000x16000 skipped")) << "once for each of the two players";
}

TEST_F(HostileInput, TheSizeLimitIsSettable)
{
    int width = 0;
    int height = 0;
    rsplay::GetMaxPictureSize(width, height);
    EXPECT_EQ(rsplay::kDefaultMaxPictureWidth, width);
    EXPECT_EQ(rsplay::kDefaultMaxPictureHeight, height);

    rsplay::SetMaxPictureSize(16, 100);
    RSPlayHandle p = Create();
    auto s = ShowOne(p, rstest::Picture(1, kT0));
    EXPECT_EQ(0u, s.shownPictures) << "32 wide is over a limit of 16";
    EXPECT_EQ(1u, s.oversizedPictures);

    rsplay::SetMaxPictureSize(0, 0);
    rsplay::GetMaxPictureSize(width, height);
    EXPECT_EQ(rsplay::kDefaultMaxPictureWidth, width);
    auto frame = rstest::Picture(2, kT0 + kStep);
    ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    s = Advance(p, 40ms);
    EXPECT_EQ(1u, s.shownPictures);
}

}  // namespace
