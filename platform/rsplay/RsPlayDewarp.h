#pragma once
// Fisheye dewarping of a player: from the fisheye circle of a decoded picture
// it renders the views of a display mode (0 to 40) into a picture of the same
// size. A mode names the camera's mount and the arrangement of views:
//
//   mount:   Ceiling 0..12 (axis straight down), Desktop 13..24 (straight up),
//            Wall 25..32 (level), Tilt 33..40 (45 degrees down)
//   views:   the fisheye circle itself; perspective views (VR, PTZ) looking
//            along a pan and a tilt with a horizontal field of view; panoramas
//            over a range of azimuths and elevations (cylinder: two strips of
//            180 degrees; panorama 360: one strip; panorama 180 and the wall's
//            panorama: the half in front)
//
// The lens is taken as an equidistant 180-degree fisheye whose circle is
// centred in the picture with the diameter of the picture's shorter side.
// Directions are in a world frame: azimuth 0 ahead (the top of a ceiling or
// desktop camera's picture, the axis of a wall camera), growing to the right;
// elevation 0 level, positive up.
//
// A remap table (one source pixel per output pixel) is built once per mode,
// picture size and view setting; a picture then costs one lookup per pixel.
// Mode 41 (or any number outside 0..40) leaves pictures as they are.
//
// Threads: SetMode and Control may come from any thread; Apply runs on the
// render thread alone.

#include <QImage>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <mutex>
#include <vector>

namespace rsplay {

enum class FishMount { Ceiling, Desktop, Wall, Tilt };
enum class FishViewKind { Fisheye, Perspective, Panorama };

struct FishView {
    FishViewKind kind = FishViewKind::Fisheye;
    QRectF place;  // fractions of the picture's width and height
    // Perspective: where it looks and its horizontal field of view, degrees.
    double pan = 0;
    double tilt = 0;
    double fov = 60;
    // Panorama: azimuths at its left and right edge, elevations at its top and bottom, degrees.
    double azimuthLeft = -90;
    double azimuthRight = 90;
    double elevationTop = 0;
    double elevationBottom = -80;

    bool operator==(const FishView& o) const
    {
        return kind == o.kind && place == o.place && pan == o.pan && tilt == o.tilt && fov == o.fov &&
               azimuthLeft == o.azimuthLeft && azimuthRight == o.azimuthRight && elevationTop == o.elevationTop &&
               elevationBottom == o.elevationBottom;
    }
    bool operator!=(const FishView& o) const { return !(*this == o); }
};

struct FishLayout {
    FishMount mount = FishMount::Ceiling;
    std::vector<FishView> views;
};

// Control commands: what the tile reports of the mouse, with the position as
// fractions of the tile's width and height.
enum FishCommand {
    FISH_DRAG = 0,         // moved with the left button down
    FISH_WHEEL = 1,        // third value: the wheel's angle delta (120 a notch)
    FISH_PRESS = 2,
    FISH_RELEASE = 3,
    FISH_DOUBLE_CLICK = 4, // sets the view under the pointer back to its start
};

class RsPlayDewarp {
public:
    static constexpr int kModeNone = 41;
    static constexpr int kModeCount = 41;  // 0..40
    static constexpr double kMinFov = 15;
    static constexpr double kMaxFov = 120;

    // The views of a mode as they start; false for a number outside 0..40.
    static bool DefaultLayout(int mode, FishLayout& out);
    // A place in pixels of a picture of the size given.
    static QRect PixelRect(const QRectF& place, int width, int height);
    // The unit direction of an azimuth and elevation (degrees) in the world frame.
    static void Direction(double azimuth, double elevation, double out[3]);
    // The camera's axes in the world frame: its picture's right, its picture's
    // down and its optical axis.
    static void MountAxes(FishMount mount, double right[3], double down[3], double axis[3]);

    // A new mode starts its views afresh.
    void SetMode(int mode);
    int Mode() const;
    bool Active() const;
    void Control(int command, float x, float y, float value);
    // The views as they are now (empty when not active).
    FishLayout Layout() const;

    // Render thread: the dewarped picture of `source`, of its size; `source`
    // itself when not active (or when it is empty).
    QImage Apply(const QImage& source);
    // Render thread: the dewarped picture of `source` into `out`, into the
    // buffer `out` already has when it is of the size and format and held by
    // nobody else (a picture per frame otherwise costs a fresh allocation and
    // its page faults). False, with `out` as it was, when not active or
    // `source` is empty.
    bool ApplyInto(const QImage& source, QImage& out);
    // Remap tables built so far.
    uint64_t TableBuilds() const;

private:
    // Fills the table for the views of `layout`; views that equal those the
    // table was last built for at this size are left as they are (a drag
    // step redraws only the view it steers).
    void BuildTable(const FishLayout& layout, int width, int height);
    int ViewAt(float x, float y) const;  // with the lock held; -1 when none

    mutable std::mutex m_mutex;
    int m_mode = kModeNone;
    FishLayout m_layout;       // as steered
    FishLayout m_start;        // as the mode starts
    uint64_t m_generation = 0; // moves with every change of mode or view
    int m_dragView = -1;
    float m_lastX = 0;
    float m_lastY = 0;
    uint64_t m_builds = 0;

    // Render thread only.
    std::vector<int32_t> m_table;  // source pixel index per output pixel; -1: black
    FishLayout m_built;            // the views the table holds
    uint64_t m_tableGeneration = ~uint64_t(0);
    int m_tableWidth = 0;
    int m_tableHeight = 0;
};

}  // namespace rsplay
