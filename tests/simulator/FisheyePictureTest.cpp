// The simulated fisheye camera's picture: a circle of the picture's height in the
// middle, black outside, each marker where an equidistant 180-degree lens puts
// its direction, and the plain test pattern kept apart for other channels.

#include "FisheyeScene.h"
#include "RecorderPictureSource.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

// Checks the simulated fisheye pictures by decoding the JPEGs and looking at pixels. One test
// works out where each marker should fall and compares that with the centroid of the pixels in its
// colour. The other compares encoded pictures and the render count to show that the fisheye and
// plain pictures are cached separately.
QImage Decode(const recsim::Jpeg& jpeg)
{
    return QImage::fromData(jpeg->data(), int(jpeg->size()), "JPG").convertToFormat(QImage::Format_RGB32);
}

// Compares channel by channel, with rgb packed as 0xRRGGBB. The int casts keep the differences
// signed, so a darker pixel gives a small distance.
bool Near(QRgb c, uint32_t rgb, int tolerance)
{
    return std::abs(qRed(c) - int((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(qGreen(c) - int((rgb >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(c) - int(rgb & 0xFF)) <= tolerance;
}

TEST(FisheyePicture, MarkersLieWhereTheLensPutsTheirDirectionsInsideABlackFramedCircle)
{
    recsim::RecorderPictureSource pictures;
    const struct {
        int width, height;
    } sizes[] = {{704, 576}, {352, 288}, {576, 704}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        const QImage picture = Decode(pictures.Picture(1, "Fisheye", uint16_t(s.width), uint16_t(s.height), 1700000000, true));
        ASSERT_EQ(picture.size(), QSize(s.width, s.height));
        for (const QPoint corner : {QPoint(2, 2), QPoint(s.width - 3, 2), QPoint(2, s.height - 3), QPoint(s.width - 3, s.height - 3)}) {
            EXPECT_TRUE(Near(picture.pixel(corner), 0x000000, 12)) << "corner " << corner.x() << "," << corner.y();
        }
        // The shorter side sets the circle, so 704x576 and 576x704 both give radius 288.
        const double radius = std::min(s.width, s.height) / 2.0;
        for (const recsim::FisheyeMarker& m : recsim::FisheyeMarkers()) {
            // Equidistant means distance grows linearly with angle: at radius 288, a marker 45
            // degrees off the axis lies 144 pixels from the centre.
            const double r = radius * m.fromAxis / 90;
            const double a = m.around * 3.14159265358979323846 / 180;
            const double x = s.width / 2.0 + r * std::cos(a);
            // Picture y grows downwards, so a positive angle turns clockwise on screen.
            const double y = s.height / 2.0 + r * std::sin(a);
            double sx = 0;
            double sy = 0;
            int n = 0;
            // At radius 288 the search reaches 48 pixels each way.
            const int reach = int(radius / 6);
            for (int py = int(y) - reach; py <= int(y) + reach; ++py) {
                for (int px = int(x) - reach; px <= int(x) + reach; ++px) {
                    // The wide tolerance allows for JPEG loss.
                    if (picture.rect().contains(px, py) && Near(picture.pixel(px, py), m.rgb, 40)) {
                        // Half a pixel is added to average pixel centres, not their corners.
                        sx += px + 0.5;
                        sy += py + 0.5;
                        ++n;
                    }
                }
            }
            // Stops the test before the divisions by n below.
            ASSERT_GT(n, 10) << "marker " << std::hex << m.rgb;
            EXPECT_NEAR(sx / n, x, 2.0) << "marker " << std::hex << m.rgb;
            EXPECT_NEAR(sy / n, y, 2.0) << "marker " << std::hex << m.rgb;
        }
    }
}

TEST(FisheyePicture, IsRenderedApartFromTheTestPatternOfTheSameChannelAndSecond)
{
    recsim::RecorderPictureSource pictures;
    const recsim::Jpeg fisheye = pictures.Picture(0, "Cam", 704, 576, 1700000000, true);
    const recsim::Jpeg plain = pictures.Picture(0, "Cam", 704, 576, 1700000000, false);
    EXPECT_NE(*fisheye, *plain);
    EXPECT_EQ(pictures.RenderCount(), 2u);
    // Compares the handles, not the bytes, so an identical picture encoded anew would not pass.
    EXPECT_EQ(pictures.Picture(0, "Cam", 704, 576, 1700000000, true), fisheye) << "kept, not rendered again";
    EXPECT_EQ(pictures.RenderCount(), 2u);
    // The plain pattern's corner is a colour bar, never black.
    EXPECT_FALSE(Near(Decode(plain).pixel(20, 500), 0x000000, 12));
}

}  // namespace
