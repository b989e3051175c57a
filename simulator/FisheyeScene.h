#pragma once
// The picture of a simulated fisheye camera: a 180-degree equidistant fisheye
// circle, centred, with the diameter of the picture's shorter side. Inside it a
// ground shaded by the angle from the lens axis, a grid every 15 degrees from
// the axis and every 30 degrees around it, and coloured markers at known
// directions, so that a dewarped view can be checked for where each one lands.
// Outside the circle the picture is black.

#include <QImage>

#include <cstdint>
#include <vector>

namespace recsim {

struct FisheyeMarker {
    double fromAxis;  // degrees from the lens axis, 0..90
    double around;    // degrees around the axis from the picture's right, growing downwards
    uint32_t rgb;     // 0xRRGGBB
};

// The markers, each a round patch of kMarkerRadius degrees about its direction.
const std::vector<FisheyeMarker>& FisheyeMarkers();
constexpr double kMarkerRadius = 4.0;

// Paints the circle, its grid and markers over the whole of `image` (RGB32).
// Returns the circle's middle band, where a caller may write text that covers
// no marker.
QRect PaintFisheyeScene(QImage& image);

}  // namespace recsim
