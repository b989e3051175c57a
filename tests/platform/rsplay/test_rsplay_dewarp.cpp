// Fisheye dewarping on the simulated recorder's fisheye picture: for each kind
// of display mode and each mount, the number and places of the views, and
// where each coloured marker lands in each view (by the view's projection,
// from the marker's direction worked out by hand for the mount); mode 41
// leaves the picture alone; the remap table is built once per mode, size and
// view setting; a picture rendered into a kept buffer is the one a fresh
// image gets, and a buffer someone still holds is never written; the tile's
// mouse reports steer a PTZ view; and the player shows dewarped pictures.

#include "FisheyeScene.h"
#include "RecorderPictureSource.h"
#include "RsJpegDecoder.h"
#include "RsPlayDewarp.h"
#include "RsPlayerFixture.h"

#include <QImage>

#include <cmath>

using namespace rstest;
using rsplay::FishLayout;
using rsplay::FishMount;
using rsplay::FishView;
using rsplay::FishViewKind;
using rsplay::RsPlayDewarp;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int kWidth = 704;  // the simulator's main picture
constexpr int kHeight = 576;

QImage Scene(int width = kWidth, int height = kHeight)
{
    QImage image(width, height, QImage::Format_RGB32);
    recsim::PaintFisheyeScene(image);
    return image;
}

// Where a marker lies in the world, worked out by hand for each mount from its
// angle from the lens axis (t) and around it from the picture's right (p):
// Ceiling: azimuth p + 90, elevation t - 90. Desktop: azimuth 90 - p,
// elevation 90 - t. Wall: elevation asin(-sin t sin p), azimuth
// atan2(sin t cos p, cos t). Tilt: the wall's direction turned 45 degrees down.
void World(FishMount mount, const recsim::FisheyeMarker& m, double d[3])
{
    const double t = m.fromAxis * kDeg;
    const double p = m.around * kDeg;
    double azimuth = 0;
    double elevation = 0;
    switch (mount) {
    case FishMount::Ceiling: azimuth = m.around + 90; elevation = m.fromAxis - 90; break;
    case FishMount::Desktop: azimuth = 90 - m.around; elevation = 90 - m.fromAxis; break;
    case FishMount::Wall:
    case FishMount::Tilt:
        elevation = std::asin(-std::sin(t) * std::sin(p)) / kDeg;
        azimuth = std::atan2(std::sin(t) * std::cos(p), std::cos(t)) / kDeg;
        break;
    }
    RsPlayDewarp::Direction(azimuth, elevation, d);
    if (mount == FishMount::Tilt) {
        // Turned about the right-hand (y) axis, the level axis going 45 degrees down.
        const double c = std::sqrt(0.5);
        const double x = d[0] * c + d[2] * c;
        const double z = -d[0] * c + d[2] * c;
        d[0] = x;
        d[2] = z;
    }
}

void AzimuthElevation(const double d[3], double& azimuth, double& elevation)
{
    elevation = std::asin(std::max(-1.0, std::min(1.0, d[2]))) / kDeg;
    azimuth = std::atan2(-d[1], d[0]) / kDeg;
}

// Where a view shows a marker, in picture pixels; false when it does not show it.
bool Expected(const FishView& v, FishMount mount, const recsim::FisheyeMarker& m, QPointF& at)
{
    const QRect r = RsPlayDewarp::PixelRect(v.place, kWidth, kHeight);
    double d[3];
    World(mount, m, d);
    switch (v.kind) {
    case FishViewKind::Fisheye: {
        const double side = std::min(r.width(), r.height());
        const double rho = m.fromAxis / 90 * side / 2;
        at = QPointF(r.left() + r.width() / 2.0 + rho * std::cos(m.around * kDeg),
                     r.top() + r.height() / 2.0 + rho * std::sin(m.around * kDeg));
        return true;
    }
    case FishViewKind::Panorama: {
        double azimuth = 0;
        double elevation = 0;
        AzimuthElevation(d, azimuth, elevation);
        const double span = v.azimuthRight - v.azimuthLeft;
        double offset = std::fmod(azimuth - v.azimuthLeft + 720, 360);
        const double fx = offset / span;
        const double fy = (v.elevationTop - elevation) / (v.elevationTop - v.elevationBottom);
        at = QPointF(r.left() + fx * r.width(), r.top() + fy * r.height());
        return fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1;
    }
    case FishViewKind::Perspective: {
        // A pinhole camera along the view's pan and tilt with the world's up kept up.
        double axis[3];
        RsPlayDewarp::Direction(v.pan, v.tilt, axis);
        double right[3];
        RsPlayDewarp::Direction(v.pan + 90, 0, right);
        const double up[3] = {right[1] * axis[2] - right[2] * axis[1], right[2] * axis[0] - right[0] * axis[2],
                              right[0] * axis[1] - right[1] * axis[0]};
        const double z = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        if (z <= 0.1) {
            return false;
        }
        const double x = (d[0] * right[0] + d[1] * right[1] + d[2] * right[2]) / z;
        const double y = (d[0] * up[0] + d[1] * up[1] + d[2] * up[2]) / z;
        const double half = std::tan(v.fov * kDeg / 2);
        at = QPointF(r.left() + r.width() / 2.0 * (1 + x / half),
                     r.top() + r.height() / 2.0 - r.width() / 2.0 * (y / half));
        return true;
    }
    }
    return false;
}

// The middle of the pixels of a marker's colour inside a rectangle; false
// when fewer than a few are there.
bool Find(const QImage& picture, const QRect& r, uint32_t rgb, int tolerance, QPointF& at)
{
    const int red = int(rgb >> 16) & 0xFF;
    const int green = int(rgb >> 8) & 0xFF;
    const int blue = int(rgb) & 0xFF;
    double sx = 0;
    double sy = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (std::abs(qRed(c) - red) <= tolerance && std::abs(qGreen(c) - green) <= tolerance &&
                std::abs(qBlue(c) - blue) <= tolerance) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    if (n < 6) {
        return false;
    }
    at = QPointF(sx / n, sy / n);
    return true;
}

struct Place {
    FishViewKind kind;
    QRectF place;
};

const FishViewKind E = FishViewKind::Fisheye;
const FishViewKind P = FishViewKind::Perspective;
const FishViewKind N = FishViewKind::Panorama;

std::vector<Place> Grid(FishViewKind kind, const QRectF& area, int rows, int columns)
{
    std::vector<Place> out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            out.push_back({kind, QRectF(area.left() + c * area.width() / columns, area.top() + r * area.height() / rows,
                                        area.width() / columns, area.height() / rows)});
        }
    }
    return out;
}

std::vector<Place> Join(std::vector<Place> a, const std::vector<Place>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const QRectF kAll(0, 0, 1, 1);
const QRectF kTop(0, 0, 1, 0.5);
const QRectF kBottom(0, 0.5, 1, 0.5);

TEST(Dewarp, ModesLayTheirViewsOutAndShowEachMarkerWhereItsProjectionPutsIt)
{
    const QImage scene = Scene();
    const std::vector<Place> eye3 = {{E, QRectF(0, 0, 0.5, 0.5)}, {P, QRectF(0.5, 0, 0.5, 0.5)},
                                     {P, QRectF(0, 0.5, 0.5, 0.5)}, {P, QRectF(0.5, 0.5, 0.5, 0.5)}};
    std::vector<Place> eye8 = Grid(P, kAll, 3, 3);
    eye8.erase(eye8.begin() + 4);
    eye8.insert(eye8.begin(), Place{E, QRectF(1 / 3.0, 1 / 3.0, 1 / 3.0, 1 / 3.0)});
    const struct {
        int mode;
        FishMount mount;
        std::vector<Place> views;
    } cases[] = {
        {0, FishMount::Ceiling, {{E, kAll}}},
        {1, FishMount::Ceiling, {{P, kAll}}},
        {2, FishMount::Ceiling, {{N, kTop}, {N, kBottom}}},
        {3, FishMount::Ceiling, {{N, kAll}}},
        {4, FishMount::Ceiling, {{N, kAll}}},
        {5, FishMount::Ceiling, Grid(P, kAll, 1, 2)},
        {6, FishMount::Ceiling, Grid(P, kAll, 2, 2)},
        {7, FishMount::Ceiling, Join({{N, kTop}}, Grid(P, kBottom, 1, 1))},
        {8, FishMount::Ceiling, Join({{N, kTop}}, Grid(P, kBottom, 1, 3))},
        {9, FishMount::Ceiling, Join({{N, kTop}}, Grid(P, kBottom, 2, 3))},
        {10, FishMount::Ceiling, Join({{N, kTop}}, Grid(P, kBottom, 2, 4))},
        {11, FishMount::Ceiling, eye3},
        {12, FishMount::Ceiling, eye8},
        {13, FishMount::Desktop, {{E, kAll}}},
        {14, FishMount::Desktop, {{P, kAll}}},
        {15, FishMount::Desktop, {{N, kTop}, {N, kBottom}}},
        {16, FishMount::Desktop, {{N, kAll}}},
        {18, FishMount::Desktop, Grid(P, kAll, 2, 2)},
        {20, FishMount::Desktop, Join({{N, kTop}}, Grid(P, kBottom, 1, 3))},
        {24, FishMount::Desktop, eye8},
        {25, FishMount::Wall, {{E, kAll}}},
        {26, FishMount::Wall, {{P, kAll}}},
        {27, FishMount::Wall, {{N, kAll}}},
        {28, FishMount::Wall, Grid(P, kAll, 2, 2)},
        {29, FishMount::Wall, Join({{N, kTop}}, Grid(P, kBottom, 1, 3))},
        {30, FishMount::Wall, Join({{N, kTop}}, Grid(P, kBottom, 2, 4))},
        {31, FishMount::Wall, eye3},
        {33, FishMount::Tilt, {{E, kAll}}},
        {34, FishMount::Tilt, {{P, kAll}}},
        {35, FishMount::Tilt, {{N, kAll}}},
        {36, FishMount::Tilt, Grid(P, kAll, 2, 2)},
        {38, FishMount::Tilt, Join({{N, kTop}}, Grid(P, kBottom, 2, 4))},
        {40, FishMount::Tilt, eye8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        RsPlayDewarp dewarp;
        dewarp.SetMode(c.mode);
        const FishLayout layout = dewarp.Layout();
        EXPECT_EQ(layout.mount, c.mount);
        ASSERT_EQ(layout.views.size(), c.views.size());
        const QImage out = dewarp.Apply(scene);
        ASSERT_EQ(out.size(), scene.size());
        int found = 0;
        for (size_t i = 0; i < c.views.size(); ++i) {
            const FishView& v = layout.views[i];
            SCOPED_TRACE(testing::Message() << "view " << i);
            EXPECT_EQ(v.kind, c.views[i].kind);
            const QRect rect = RsPlayDewarp::PixelRect(v.place, kWidth, kHeight);
            EXPECT_EQ(rect, RsPlayDewarp::PixelRect(c.views[i].place, kWidth, kHeight));
            for (const recsim::FisheyeMarker& m : recsim::FisheyeMarkers()) {
                QPointF want;
                // Markers near a view's edge may be cut; those well inside must be whole.
                if (!Expected(v, layout.mount, m, want) || !rect.adjusted(14, 14, -14, -14).contains(want.toPoint())) {
                    continue;
                }
                QPointF got;
                ASSERT_TRUE(Find(out, rect, m.rgb, 0, got)) << "marker " << std::hex << m.rgb << " not shown";
                EXPECT_NEAR(got.x(), want.x(), 3.0) << "marker " << std::hex << m.rgb;
                EXPECT_NEAR(got.y(), want.y(), 3.0) << "marker " << std::hex << m.rgb;
                ++found;
            }
        }
        EXPECT_GE(found, 1) << "every mode shows some marker";
    }
}

TEST(Dewarp, CeilingPanoramaAndPtzPutTheMarkersWhereTheMountSays)
{
    // Worked through by hand: the ceiling camera's red marker (60 degrees from
    // the axis, up the picture) lies straight ahead 30 degrees below level.
    const QImage scene = Scene();
    RsPlayDewarp dewarp;
    dewarp.SetMode(3);  // panorama 360: azimuth -180..180 across, elevation 0..-80 down
    QImage out = dewarp.Apply(scene);
    QPointF red;
    ASSERT_TRUE(Find(out, out.rect(), 0xE61E1E, 0, red));
    EXPECT_NEAR(red.x(), kWidth / 2.0, 3);
    EXPECT_NEAR(red.y(), kHeight * 30.0 / 80.0, 3);
    QPointF green;  // to the right of the picture: azimuth 90
    ASSERT_TRUE(Find(out, out.rect(), 0x1EDC1E, 0, green));
    EXPECT_NEAR(green.x(), kWidth * 0.75, 3);

    dewarp.SetMode(6);  // 4 PTZ looking ahead, right, back and left, 45 degrees down, 60 wide
    out = dewarp.Apply(scene);
    // The red marker 15 degrees above the first view's middle, on its middle line.
    const double above = std::tan(15 * kDeg) / std::tan(30 * kDeg) * (kWidth / 4.0);
    ASSERT_TRUE(Find(out, QRect(0, 0, kWidth / 2, kHeight / 2), 0xE61E1E, 0, red));
    EXPECT_NEAR(red.x(), kWidth / 4.0, 3);
    EXPECT_NEAR(red.y(), kHeight / 4.0 - above, 3);
    ASSERT_TRUE(Find(out, QRect(kWidth / 2, 0, kWidth / 2, kHeight / 2), 0x1EDC1E, 0, green));
    EXPECT_NEAR(green.x(), kWidth * 0.75, 3);
}

TEST(Dewarp, NoModeLeavesThePictureAndTheTableIsBuiltOncePerSetting)
{
    const QImage scene = Scene();
    RsPlayDewarp dewarp;
    EXPECT_FALSE(dewarp.Active());
    EXPECT_EQ(dewarp.Apply(scene).cacheKey(), scene.cacheKey());
    dewarp.SetMode(41);
    EXPECT_EQ(dewarp.Apply(scene).cacheKey(), scene.cacheKey());
    dewarp.SetMode(-3);
    EXPECT_EQ(dewarp.Apply(scene).cacheKey(), scene.cacheKey());
    EXPECT_EQ(dewarp.TableBuilds(), 0u);

    dewarp.SetMode(10);
    QImage first;
    for (int i = 0; i < 5; ++i) {
        first = dewarp.Apply(scene);
    }
    EXPECT_EQ(dewarp.TableBuilds(), 1u) << "one table for many pictures";
    dewarp.SetMode(10);
    dewarp.Apply(scene);
    EXPECT_EQ(dewarp.TableBuilds(), 1u) << "the same mode again keeps it";
    dewarp.Apply(Scene(352, 288));
    EXPECT_EQ(dewarp.TableBuilds(), 2u) << "another size";
    dewarp.Apply(Scene(352, 288));
    dewarp.SetMode(28);
    dewarp.Apply(scene);
    dewarp.Apply(scene);
    EXPECT_EQ(dewarp.TableBuilds(), 3u) << "another mode";
    dewarp.Control(rsplay::FISH_WHEEL, 0.25f, 0.25f, 120);
    dewarp.Apply(scene);
    dewarp.Apply(scene);
    EXPECT_EQ(dewarp.TableBuilds(), 4u) << "another view setting";
    dewarp.Control(rsplay::FISH_WHEEL, 0.25f, 0.25f, 0);  // no change
    dewarp.Apply(scene);
    EXPECT_EQ(dewarp.TableBuilds(), 4u);
}

TEST(Dewarp, AKeptBufferGetsThePictureAFreshOneGetsAndAHeldOneIsLeftAlone)
{
    const QImage scene = Scene();
    const QImage mirrored = scene.mirrored(true, false);
    for (int mode : {0, 2, 3, 6, 10, 12, 27, 37}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        RsPlayDewarp dewarp;
        QImage out;
        EXPECT_FALSE(dewarp.ApplyInto(scene, out)) << "no mode: nothing to render";
        EXPECT_TRUE(out.isNull());
        dewarp.SetMode(mode);
        EXPECT_FALSE(dewarp.ApplyInto(QImage(), out));
        ASSERT_TRUE(dewarp.ApplyInto(scene, out));
        const QImage first = dewarp.Apply(scene);
        const QImage second = dewarp.Apply(mirrored);
        ASSERT_FALSE(first == second) << "the two pictures must differ for the checks below";
        EXPECT_TRUE(out == first);

        // Nobody else holds it: the next picture goes into the same buffer.
        const uchar* buffer = out.constBits();
        ASSERT_TRUE(dewarp.ApplyInto(mirrored, out));
        EXPECT_EQ(out.constBits(), buffer);
        EXPECT_TRUE(out == second);

        // A picture still being painted keeps its pixels.
        const QImage held = out;
        ASSERT_TRUE(dewarp.ApplyInto(scene, out));
        EXPECT_TRUE(held == second);
        EXPECT_TRUE(out == first);

        // A buffer of another size or format is replaced.
        QImage small(352, 288, QImage::Format_RGB32);
        ASSERT_TRUE(dewarp.ApplyInto(scene, small));
        EXPECT_TRUE(small == first);
        QImage grey(kWidth, kHeight, QImage::Format_Grayscale8);
        ASSERT_TRUE(dewarp.ApplyInto(scene, grey));
        EXPECT_TRUE(grey == first);
    }
}

TEST(Dewarp, APictureDecodedForTheRemapIsThePictureAnyDecodeGives)
{
    const std::vector<uint8_t> jpeg = recsim::RecorderPictureSource::Render(0, "Fish", kWidth, kHeight, 1700000000, 90, true);
    rsplay::RsJpegDecoder decoder;
    QImage plain;
    ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 1, plain));
    QImage forRemap = plain;  // held elsewhere: not written into
    ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 1, forRemap, true));
    EXPECT_NE(forRemap.constBits(), plain.constBits());
    EXPECT_TRUE(forRemap == plain);
    EXPECT_EQ(forRemap.format(), QImage::Format_RGB32);
    EXPECT_EQ(forRemap.bytesPerLine(), kWidth * 4) << "the remap takes a pixel's index for its offset";
    const uchar* buffer = forRemap.constBits();
    ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 1, forRemap, true));
    EXPECT_EQ(forRemap.constBits(), buffer) << "kept from picture to picture";
    EXPECT_TRUE(forRemap == plain);
    ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 2, forRemap, true));
    EXPECT_EQ(forRemap.size(), QSize(kWidth / 2, kHeight / 2));
    EXPECT_EQ(forRemap.bytesPerLine(), kWidth / 2 * 4);

    RsPlayDewarp dewarp;
    dewarp.SetMode(10);
    ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 1, forRemap, true));
    EXPECT_TRUE(dewarp.Apply(forRemap) == dewarp.Apply(plain));
}

TEST(Dewarp, MouseReportsSteerThePtzViewUnderThePointer)
{
    const QImage scene = Scene();
    RsPlayDewarp dewarp;
    dewarp.SetMode(6);
    const FishLayout start = dewarp.Layout();
    const QRect first(0, 0, kWidth / 2, kHeight / 2);
    QPointF before;
    ASSERT_TRUE(Find(dewarp.Apply(scene), first, 0xE61E1E, 0, before));

    // A drag to the right turns the first view left by the part of its width
    // times its field of view: the marker follows the pointer.
    dewarp.Control(rsplay::FISH_PRESS, 0.25f, 0.25f, 0);
    dewarp.Control(rsplay::FISH_DRAG, 0.30f, 0.25f, 0);
    FishLayout now = dewarp.Layout();
    EXPECT_NEAR(now.views[0].pan, start.views[0].pan - 0.05 / 0.5 * 60, 1e-4);
    EXPECT_EQ(now.views[1].pan, start.views[1].pan) << "only the view under the pointer";
    QPointF after;
    const QImage dragged = dewarp.Apply(scene);
    ASSERT_TRUE(Find(dragged, first, 0xE61E1E, 0, after));
    {
        // Only the steered view's part of the table was made anew: the picture is
        // the one a table made whole gives.
        RsPlayDewarp whole;
        whole.SetMode(6);
        whole.Control(rsplay::FISH_PRESS, 0.25f, 0.25f, 0);
        whole.Control(rsplay::FISH_DRAG, 0.30f, 0.25f, 0);
        EXPECT_TRUE(whole.Apply(scene) == dragged);
    }
    EXPECT_GT(after.x(), before.x() + 20);
    QPointF want;
    ASSERT_TRUE(Expected(now.views[0], now.mount, recsim::FisheyeMarkers()[0], want));
    EXPECT_NEAR(after.x(), want.x(), 3);
    EXPECT_NEAR(after.y(), want.y(), 3);
    // A drag down turns it up.
    dewarp.Control(rsplay::FISH_DRAG, 0.30f, 0.30f, 0);
    EXPECT_GT(dewarp.Layout().views[0].tilt, start.views[0].tilt);
    // After the release moves steer nothing.
    dewarp.Control(rsplay::FISH_RELEASE, 0.30f, 0.30f, 0);
    const FishLayout released = dewarp.Layout();
    dewarp.Control(rsplay::FISH_DRAG, 0.45f, 0.45f, 0);
    EXPECT_EQ(dewarp.Layout().views[0].pan, released.views[0].pan);

    // The wheel zooms the view under the pointer, within bounds.
    dewarp.Control(rsplay::FISH_WHEEL, 0.75f, 0.75f, 120);
    EXPECT_NEAR(dewarp.Layout().views[3].fov, 60 * 0.8, 1e-6);
    for (int i = 0; i < 30; ++i) {
        dewarp.Control(rsplay::FISH_WHEEL, 0.75f, 0.75f, 120);
    }
    EXPECT_EQ(dewarp.Layout().views[3].fov, RsPlayDewarp::kMinFov);
    for (int i = 0; i < 30; ++i) {
        dewarp.Control(rsplay::FISH_WHEEL, 0.75f, 0.75f, -120);
    }
    EXPECT_EQ(dewarp.Layout().views[3].fov, RsPlayDewarp::kMaxFov);
    // A double click sets it back; a report off the picture or not a number does nothing.
    dewarp.Control(rsplay::FISH_DOUBLE_CLICK, 0.75f, 0.75f, 0);
    EXPECT_EQ(dewarp.Layout().views[3].fov, start.views[3].fov);
    dewarp.Control(rsplay::FISH_PRESS, 1.5f, -2.0f, 0);
    dewarp.Control(rsplay::FISH_DRAG, 0.5f, 0.5f, 0);
    dewarp.Control(rsplay::FISH_WHEEL, NAN, 0.5f, 120);
    EXPECT_EQ(dewarp.Layout().views[3].fov, start.views[3].fov);

    // Panoramas and the fisheye view are not steered.
    dewarp.SetMode(11);
    const FishLayout eye = dewarp.Layout();
    dewarp.Control(rsplay::FISH_PRESS, 0.25f, 0.25f, 0);
    dewarp.Control(rsplay::FISH_DRAG, 0.45f, 0.45f, 0);
    dewarp.Control(rsplay::FISH_WHEEL, 0.25f, 0.25f, 120);
    EXPECT_EQ(dewarp.Layout().views[0].place, eye.views[0].place);
    EXPECT_EQ(dewarp.Layout().views[1].pan, eye.views[1].pan);
}

class DewarpingPlayer : public PlayerContract {};

TEST_F(DewarpingPlayer, ShowsTheDewarpedPictureAndSteersItByItsControlRecord)
{
    RSPlayHandle p = Create();
    ASSERT_EQ(RSPLAY_OK, RSPlaySetPlayWnd(p, kW1));
    rsplay::SetWindowSize(kW1, 200, 160);  // small: a plain picture would be decoded at a quarter
    ASSERT_EQ(RSPLAY_OK, RSPlayFishSetMode(p, 3));
    const std::vector<uint8_t> jpeg = recsim::RecorderPictureSource::Render(0, "Fish", kWidth, kHeight, 1700000000, 90, true);
    const QByteArray payload(reinterpret_cast<const char*>(jpeg.data()), int(jpeg.size()));
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    for (uint32_t seq = 1; seq <= 3; ++seq) {
        auto frame = PictureFrame(payload, kWidth, kHeight, seq, kT0 + (seq - 1) * kStep);
        ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
        Advance(p, std::chrono::microseconds(kStep));
    }
    rsplay::Surface surface;
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    ASSERT_EQ(surface.picture.size(), QSize(kWidth, kHeight)) << "dewarped views need the whole picture";
    QPointF red;
    ASSERT_TRUE(Find(surface.picture, surface.picture.rect(), 0xE61E1E, 48, red));
    EXPECT_NEAR(red.x(), kWidth / 2.0, 4);
    EXPECT_NEAR(red.y(), kHeight * 30.0 / 80.0, 4);
    rsplay::PlayerState state = Settled(p);
    EXPECT_EQ(state.shownPictures, 3u);
    EXPECT_EQ(state.fishTableBuilds, 1u);
    {
        // Pixel for pixel the remap of the decoded picture, picture after picture,
        // while the buffers are reused; a picture the widget still holds keeps its pixels.
        rsplay::RsJpegDecoder decoder;
        QImage decoded;
        ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 1, decoded));
        RsPlayDewarp alone;
        alone.SetMode(3);
        const QImage expected = alone.Apply(decoded);
        EXPECT_TRUE(surface.picture == expected);
        const QImage held = surface.picture;
        const std::vector<uint8_t> later =
            recsim::RecorderPictureSource::Render(0, "Other", kWidth, kHeight, 1700003723, 90, true);
        ASSERT_TRUE(decoder.Decode(later.data(), later.size(), 1, decoded));
        const QImage expectedLater = alone.Apply(decoded);
        ASSERT_FALSE(expectedLater == expected);
        const QByteArray laterPayload(reinterpret_cast<const char*>(later.data()), int(later.size()));
        for (uint32_t seq = 4; seq <= 6; ++seq) {
            auto frame = PictureFrame(laterPayload, kWidth, kHeight, seq, kT0 + (seq - 1) * kStep);
            ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
            Advance(p, std::chrono::microseconds(kStep));
            ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
            EXPECT_TRUE(surface.picture == expectedLater) << "picture " << seq;
        }
        EXPECT_TRUE(held == expected);
        EXPECT_EQ(Settled(p).fishTableBuilds, 1u);
    }

    // VR steered by the control record as the network stream fills it in.
    ASSERT_EQ(RSPLAY_OK, RSPlayFishSetMode(p, 1));
    RsPlayFishControl control{};
    control.valid = 1;
    control.command = rsplay::FISH_WHEEL;
    control.values[0] = 0.5f;
    control.values[1] = 0.5f;
    control.values[2] = 120.0f;
    ASSERT_EQ(RSPLAY_OK, RSPlayFishControl(p, &control));
    auto frame = PictureFrame(payload, kWidth, kHeight, 7, kT0 + 6 * kStep);
    ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    state = Advance(p, std::chrono::microseconds(kStep));
    EXPECT_EQ(state.fishTableBuilds, 2u);
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    RsPlayDewarp expected;
    expected.SetMode(1);
    expected.Control(rsplay::FISH_WHEEL, 0.5f, 0.5f, 120.0f);
    const FishView vr = expected.Layout().views[0];
    EXPECT_NEAR(vr.fov, 90 * 0.8, 1e-6);
    QPointF want;
    ASSERT_TRUE(Expected(vr, FishMount::Ceiling, recsim::FisheyeMarkers()[0], want));
    ASSERT_TRUE(Find(surface.picture, surface.picture.rect(), 0xE61E1E, 48, red));
    EXPECT_NEAR(red.x(), want.x(), 4);
    EXPECT_NEAR(red.y(), want.y(), 4);

    // Back to no mode: the picture as it is, decoded no larger than the window needs.
    ASSERT_EQ(RSPLAY_OK, RSPlayFishSetMode(p, 41));
    frame = PictureFrame(payload, kWidth, kHeight, 8, kT0 + 7 * kStep);
    ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
    Advance(p, std::chrono::microseconds(kStep));
    ASSERT_TRUE(rsplay::GetWindowSurface(kW1, surface));
    EXPECT_EQ(surface.picture.size(), QSize(kWidth / 2, kHeight / 2));
    rsplay::SetWindowSize(kW1, 0, 0);
    ASSERT_EQ(RSPLAY_OK, RSPlayDestroyPlayInstance(p));
}

}  // namespace
