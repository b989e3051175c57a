#include "FisheyeScene.h"

#include <algorithm>
#include <cmath>

namespace recsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Grid lines this many degrees wide.
constexpr double kLineWidth = 0.5;

struct Unit {
    double x, y, z;  // picture right, picture down, lens axis
};

Unit FromAngles(double fromAxis, double around)
{
    const double t = fromAxis * kDeg;
    const double p = around * kDeg;
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

}  // namespace

const std::vector<FisheyeMarker>& FisheyeMarkers()
{
    static const std::vector<FisheyeMarker> markers = {
        {60, -90, 0xE61E1E},  // red, up the picture
        {60, 0, 0x1EDC1E},    // green, to the right
        {60, 90, 0x2828FF},   // blue, down the picture
        {60, 180, 0xF0DC14},  // yellow, to the left
        {30, -45, 0xE61EE6},  // magenta
        {30, 135, 0x14DCE6},  // cyan
        {80, 45, 0xFF8C00},   // orange, near the rim
    };
    return markers;
}

QRect PaintFisheyeScene(QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = std::min(width, height) / 2.0;
    std::vector<Unit> markers;
    for (const FisheyeMarker& m : FisheyeMarkers()) {
        markers.push_back(FromAngles(m.fromAxis, m.around));
    }
    const double markerCos = std::cos(kMarkerRadius * kDeg);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double r = std::sqrt(dx * dx + dy * dy) / radius;
            if (r > 1) {
                line[x] = qRgb(0, 0, 0);
                continue;
            }
            const double fromAxis = r * 90;
            const double around = std::atan2(dy, dx) / kDeg;
            const Unit d = FromAngles(fromAxis, around);
            QRgb colour = 0;
            bool marked = false;
            for (size_t k = 0; k < markers.size() && !marked; ++k) {
                if (d.x * markers[k].x + d.y * markers[k].y + d.z * markers[k].z >= markerCos) {
                    colour = 0xFF000000u | FisheyeMarkers()[k].rgb;
                    marked = true;
                }
            }
            if (!marked) {
                // Grid lines: circles about the axis every 15 degrees, spokes every 30.
                double ring = std::fmod(fromAxis, 15.0);
                ring = std::min(ring, 15.0 - ring);
                double spoke = std::fmod(around + 360.0, 30.0);
                spoke = std::min(spoke, 30.0 - spoke) * std::sin(fromAxis * kDeg);
                const bool onLine = (ring < kLineWidth / 2 && fromAxis > 1) || (spoke < kLineWidth / 2 && fromAxis > 5);
                const int shade = int(24 + 40 * fromAxis / 90);
                colour = onLine ? qRgb(96, 104, 116) : qRgb(shade / 2, shade, shade + 24);
            }
            line[x] = colour;
        }
    }
    // A band 15 degrees high across the middle: no marker comes so close to the axis's row.
    const int band = int(radius * 15 / 90);
    return QRect(int(cx - radius * 0.8), int(cy - band / 2), int(radius * 1.6), band);
}

}  // namespace recsim
