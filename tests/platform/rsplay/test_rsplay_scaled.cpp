// Pictures drawn smaller than they are: decoded at 1/2, 1/4 or 1/8 of their size,
// never smaller than a window draws them, never while a part is enlarged; the
// player's state, the draw callback, the text boxes and captures keep the
// picture's own size.

#include "RsPlayerFixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace rstest;

namespace {

class ScaledDecoding : public PlayerContract {
protected:
    void ShowBig(RSPlayHandle p, uint32_t seq)
    {
        static const QByteArray big = MakeJpeg(704, 576);
        auto frame = PictureFrame(big, 704, 576, seq, kT0 + (seq - 1) * kStep);
        ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
        ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
        Advance(p, std::chrono::microseconds(kStep));
    }
};

}  // namespace

TEST_F(ScaledDecoding, PicturesAreDecodedNoLargerThanTheirLargestWindowNeeds)
{
    const struct {
        QSize window1, window2;  // invalid: no size given
        bool keep;
        QSize decoded;
    } cases[] = {
        {{88, 72}, {}, true, {88, 72}},            // an eighth exactly
        {{89, 72}, {}, false, {176, 144}},         // one pixel more: a quarter
        {{300, 200}, {}, true, {352, 288}},        // 244x200 kept: a half
        {{400, 300}, {}, true, {704, 576}},        // 366x300: the whole picture
        {{88, 72}, {700, 500}, true, {704, 576}},  // the larger window decides
        {{88, 72}, QSize(), true, {704, 576}},     // a window of unknown size: the whole picture
        {{0, 0}, {}, true, {704, 576}},            // nothing drawn: the whole picture
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.window1.width()) + "x" + std::to_string(c.window1.height()) +
                                 (c.window2.isValid() ? " + " + std::to_string(c.window2.width()) : std::string());
        RSPlayHandle p = Create();
        ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
        rsplay::SetWindowSize(kW1, c.window1.width(), c.window1.height());
        rsplay::SetWindowSize(kW2, 0, 0);
        rsplay::ForgetWindow(kW2);
        if (c.window2.isValid() || &c == &cases[5]) {
            ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW2));
            if (c.window2.isValid()) {
                rsplay::SetWindowSize(kW2, c.window2.width(), c.window2.height());
            }
        }
        ASSERT_EQ(RSPLAY_OK, RSPlayRenderActualProportion(p, c.keep ? 1 : 0));
        ShowBig(p, 1);
        rsplay::Surface surface;
        ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface)) << what;
        EXPECT_EQ(c.decoded, surface.picture.size()) << what;
        EXPECT_EQ(QSize(704, 576), surface.shownSize) << what;
        rsplay::PlayerState s;
        ASSERT_TRUE(rsplay::GetPlayerState(p, s));
        EXPECT_EQ(704, s.pictureWidth) << what;
        EXPECT_EQ(576, s.pictureHeight) << what;
        // The decoded picture is the picture: red left, blue right.
        const QImage& shown = surface.picture;
        EXPECT_GT(shown.pixelColor(shown.width() / 4, shown.height() / 2).red(), 200) << what;
        EXPECT_GT(shown.pixelColor(3 * shown.width() / 4, shown.height() / 2).blue(), 200) << what;
        ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
    }
    rsplay::SetWindowSize(kW1, 0, 0);
    rsplay::SetWindowSize(kW2, 0, 0);
}

TEST_F(ScaledDecoding, AnEnlargedPartCallbackSizesAndCapturesUseTheWholePicture)
{
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    rsplay::SetWindowSize(kW1, 88, 72);
    struct Seen {
        int drawnWidth = 0, pictureWidth = 0, pictureHeight = 0;
    } seen;
    auto draw = [](RsDrawContext*, int width, int, void* user, int pictureWidth, int pictureHeight) {
        auto* s = static_cast<Seen*>(user);
        s->drawnWidth = width;
        s->pictureWidth = pictureWidth;
        s->pictureHeight = pictureHeight;
        return 0;
    };
    ASSERT_EQ(RSPLAY_OK, RSPlayRegisterDrawFun_s(p, draw, &seen, kW1));
    ASSERT_EQ(RSPLAY_OK, RSPlayRenderActualProportion(p, 1));
    ShowBig(p, 1);
    rsplay::Surface surface;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    EXPECT_EQ(QSize(88, 72), surface.picture.size());
    EXPECT_EQ(88, seen.drawnWidth);
    EXPECT_EQ(704, seen.pictureWidth) << "the callback hears of the picture's own size";
    EXPECT_EQ(576, seen.pictureHeight);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.bmp"));
    ASSERT_EQ(RSPLAY_OK, RSPlayCapturePicture(p, path.toLocal8Bit().constData()));
    EXPECT_EQ(QSize(704, 576), QImage(path).size()) << "a capture is of the whole picture";

    // A zoomed part is enlarged: every pixel of it is decoded.
    ASSERT_EQ(RSPLAY_OK, RSPlayAdjustViewArea(p, 352, 0, 288, 0));
    ShowBig(p, 2);
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    EXPECT_EQ(QSize(352, 288), surface.picture.size());
    EXPECT_EQ(QSize(352, 288), surface.shownSize);
    EXPECT_EQ(352, seen.pictureWidth);
    ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
    rsplay::SetWindowSize(kW1, 0, 0);
}
