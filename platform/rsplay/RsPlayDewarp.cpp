/*
 * Remaps a fisheye picture into flat views through a table holding one source pixel index per
 * output pixel. SetMode picks a mount and a starting layout of views, Control steers single views,
 * and both raise a generation count under the mutex. ApplyInto compares that count and the picture
 * size with those of its table, has BuildTable redo what changed, then copies pixels by index. The
 * table and its bookkeeping are written outside the mutex, so calls to ApplyInto on one object
 * must not overlap, while steering may come from another thread.
 */
#include "RsPlayDewarp.h"

#include <algorithm>
#include <cmath>

namespace rsplay {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The arrangements, in the order of the fisheye panel's buttons.
enum Arrangement {
    EYE, VR, CYLINDER, PTZ2, PTZ4, PANO180, PANO360, PANO360_1, PANO360_3, PANO360_6, PANO360_8,
    EYE_3, EYE_8, PANO, PANO_3, PANO_8
};

struct ModeEntry {
    FishMount mount;
    Arrangement arrangement;
};

// The position in this table is the mode number, so inserting or moving an entry renumbers the
// modes after it: 0 to 12 are ceiling, 13 to 24 desktop, 25 to 32 wall and 33 to 40 tilt.
// RSPLAY_FISH_MODE_NONE (41) is one past the last entry.
const ModeEntry kModes[RsPlayDewarp::kModeCount] = {
    // Ceiling
    {FishMount::Ceiling, EYE}, {FishMount::Ceiling, VR}, {FishMount::Ceiling, CYLINDER},
    {FishMount::Ceiling, PANO360}, {FishMount::Ceiling, PANO180}, {FishMount::Ceiling, PTZ2},
    {FishMount::Ceiling, PTZ4}, {FishMount::Ceiling, PANO360_1}, {FishMount::Ceiling, PANO360_3},
    {FishMount::Ceiling, PANO360_6}, {FishMount::Ceiling, PANO360_8}, {FishMount::Ceiling, EYE_3},
    {FishMount::Ceiling, EYE_8},
    // Desktop
    {FishMount::Desktop, EYE}, {FishMount::Desktop, VR}, {FishMount::Desktop, CYLINDER},
    {FishMount::Desktop, PANO360}, {FishMount::Desktop, PANO180}, {FishMount::Desktop, PTZ4},
    {FishMount::Desktop, PANO360_1}, {FishMount::Desktop, PANO360_3}, {FishMount::Desktop, PANO360_6},
    {FishMount::Desktop, PANO360_8}, {FishMount::Desktop, EYE_3}, {FishMount::Desktop, EYE_8},
    // Wall
    {FishMount::Wall, EYE}, {FishMount::Wall, VR}, {FishMount::Wall, PANO}, {FishMount::Wall, PTZ4},
    {FishMount::Wall, PANO_3}, {FishMount::Wall, PANO_8}, {FishMount::Wall, EYE_3}, {FishMount::Wall, EYE_8},
    // Tilt
    {FishMount::Tilt, EYE}, {FishMount::Tilt, VR}, {FishMount::Tilt, PANO}, {FishMount::Tilt, PTZ4},
    {FishMount::Tilt, PANO_3}, {FishMount::Tilt, PANO_8}, {FishMount::Tilt, EYE_3}, {FishMount::Tilt, EYE_8},
};

// True for the mounts whose lens axis is vertical: they see the horizon all the way round, so
// their views can be spread over a full turn.
bool Overhead(FishMount mount)
{
    return mount == FishMount::Ceiling || mount == FishMount::Desktop;
}

// Where a mount's views look at first: the elevation of its perspective views
// and of VR, and its panoramas' elevations.
double PtzTilt(FishMount mount)
{
    switch (mount) {
    case FishMount::Ceiling: return -45;
    case FishMount::Desktop: return 45;
    case FishMount::Wall: return 0;
    case FishMount::Tilt: return -45;
    }
    return 0;
}

// The azimuths run linearly across the view and the elevations down it, in degrees. Each range
// starts or ends where the lens still sees: a ceiling camera has nothing above elevation 0, a
// desktop one nothing below it. The overhead ranges stop at 80 because a row at 90 would show one
// single point across its whole width.
FishView Panorama(FishMount mount, const QRectF& place, double left, double right)
{
    FishView v;
    v.kind = FishViewKind::Panorama;
    v.place = place;
    v.azimuthLeft = left;
    v.azimuthRight = right;
    switch (mount) {
    case FishMount::Ceiling: v.elevationTop = 0; v.elevationBottom = -80; break;
    case FishMount::Desktop: v.elevationTop = 80; v.elevationBottom = 0; break;
    case FishMount::Wall: v.elevationTop = 60; v.elevationBottom = -60; break;
    case FishMount::Tilt: v.elevationTop = 20; v.elevationBottom = -80; break;
    }
    return v;
}

// The field of view is the horizontal one, in degrees; the vertical one follows from the shape of
// the view's pixel rectangle in BuildTable.
FishView Perspective(const QRectF& place, double pan, double tilt, double fov)
{
    FishView v;
    v.kind = FishViewKind::Perspective;
    v.place = place;
    v.pan = pan;
    v.tilt = tilt;
    v.fov = fov;
    return v;
}

FishView Circle(const QRectF& place)
{
    FishView v;
    v.kind = FishViewKind::Fisheye;
    v.place = place;
    return v;
}

// The cells of a grid over `area`, row by row.
std::vector<QRectF> Grid(const QRectF& area, int rows, int columns)
{
    // Cell r * columns + c is row r, column c; the EYE arrangements below pick the circle's cell
    // by this index.
    std::vector<QRectF> cells;
    const double w = area.width() / columns;
    const double h = area.height() / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            cells.emplace_back(area.left() + c * w, area.top() + r * h, w, h);
        }
    }
    return cells;
}

// n PTZ views in the cells given: around the camera for an overhead mount,
// spread over the front for the others.
void AddPtz(FishLayout& layout, const std::vector<QRectF>& cells)
{
    const int n = int(cells.size());
    for (int k = 0; k < n; ++k) {
        double pan = 0;
        if (Overhead(layout.mount)) {
            // Four views look at 0, 90, 180 and 270 degrees, the last folded to -90 to stay within
            // the half turn either way that dragging also keeps.
            pan = 360.0 * k / n;
            pan = pan > 180 ? pan - 360 : pan;
        } else if (n > 1) {
            // Both ends are included: four views look at -60, -20, 20 and 60. A single view skips
            // this, which would divide by zero, and looks straight ahead.
            pan = -60 + 120.0 * k / (n - 1);
        }
        layout.views.push_back(Perspective(cells[size_t(k)], pan, PtzTilt(layout.mount), 60));
    }
}

// Places are fractions of the output picture, not pixels, so one layout serves every picture size;
// PixelRect converts them.
const QRectF kWhole(0, 0, 1, 1);
const QRectF kTopHalf(0, 0, 1, 0.5);
const QRectF kBottomHalf(0, 0.5, 1, 0.5);

}  // namespace

// Leaves `out` untouched and returns false for a mode outside the table. The order in which views
// are added matters: it is the index used by ViewAt, by dragging and by the reset in Control.
bool RsPlayDewarp::DefaultLayout(int mode, FishLayout& out)
{
    if (mode < 0 || mode >= kModeCount) {
        return false;
    }
    out = FishLayout();
    const FishMount mount = kModes[mode].mount;
    out.mount = mount;
    switch (kModes[mode].arrangement) {
    case EYE:
        out.views.push_back(Circle(kWhole));
        break;
    case VR: {
        // Overhead mounts start five degrees steeper here than in their PTZ views; the other two
        // share the PTZ tilt.
        const double tilt = mount == FishMount::Ceiling ? -50 : mount == FishMount::Desktop ? 50 : PtzTilt(mount);
        out.views.push_back(Perspective(kWhole, 0, tilt, 90));
        break;
    }
    case CYLINDER:
        out.views.push_back(Panorama(mount, kTopHalf, -90, 90));
        // An azimuth past 180 is fine, as it only goes through sine and cosine; writing 270
        // instead of -90 keeps the range increasing from left to right.
        out.views.push_back(Panorama(mount, kBottomHalf, 90, 270));
        break;
    case PANO360:
        out.views.push_back(Panorama(mount, kWhole, -180, 180));
        break;
    case PANO180:
    case PANO:
        out.views.push_back(Panorama(mount, kWhole, -90, 90));
        break;
    case PTZ2:
        AddPtz(out, Grid(kWhole, 1, 2));
        break;
    case PTZ4:
        AddPtz(out, Grid(kWhole, 2, 2));
        break;
    case PANO360_1:
    case PANO360_3:
    case PANO360_6:
    case PANO360_8: {
        out.views.push_back(Panorama(mount, kTopHalf, -180, 180));
        const Arrangement a = kModes[mode].arrangement;
        AddPtz(out, a == PANO360_1   ? Grid(kBottomHalf, 1, 1)
                    : a == PANO360_3 ? Grid(kBottomHalf, 1, 3)
                    : a == PANO360_6 ? Grid(kBottomHalf, 2, 3)
                                     : Grid(kBottomHalf, 2, 4));
        break;
    }
    case PANO_3:
        out.views.push_back(Panorama(mount, kTopHalf, -90, 90));
        AddPtz(out, Grid(kBottomHalf, 1, 3));
        break;
    case PANO_8:
        out.views.push_back(Panorama(mount, kTopHalf, -90, 90));
        AddPtz(out, Grid(kBottomHalf, 2, 4));
        break;
    case EYE_3: {
        // The circle top left, the three PTZ views in the other quarters.
        std::vector<QRectF> cells = Grid(kWhole, 2, 2);
        out.views.push_back(Circle(cells[0]));
        cells.erase(cells.begin());
        AddPtz(out, cells);
        break;
    }
    case EYE_8: {
        // The circle in the middle of a 3 x 3 grid, the eight PTZ views around it.
        std::vector<QRectF> cells = Grid(kWhole, 3, 3);
        out.views.push_back(Circle(cells[4]));
        cells.erase(cells.begin() + 4);
        AddPtz(out, cells);
        break;
    }
    }
    return true;
}

// Rounds the edges and takes the size from their difference; rounding the widths themselves would
// leave gaps or overlaps. Thirds of 100 pixels have edges at 0, 33, 67 and 100, so the cells are
// 33, 34 and 33 wide.
QRect RsPlayDewarp::PixelRect(const QRectF& place, int width, int height)
{
    // Neighbouring places share their edges exactly.
    const int left = int(std::lround(place.left() * width));
    const int top = int(std::lround(place.top() * height));
    const int right = int(std::lround((place.left() + place.width()) * width));
    const int bottom = int(std::lround((place.top() + place.height()) * height));
    return QRect(left, top, right - left, bottom - top);
}

// Unit vector in world axes: x ahead, y to the left, z up. Azimuth counts to the right, hence the
// minus sign: azimuth 90 at elevation 0 gives (0, -1, 0).
void RsPlayDewarp::Direction(double azimuth, double elevation, double out[3])
{
    const double a = azimuth * kDeg;
    const double e = elevation * kDeg;
    out[0] = std::cos(e) * std::cos(a);
    out[1] = -std::cos(e) * std::sin(a);
    out[2] = std::sin(e);
}

// Gives the fisheye picture's right, its down and the lens axis as world vectors. They must stay
// unit length and perpendicular, since Lens::Source takes plain dot products with them as
// coordinates. For each mount right x down equals the axis; a changed sign that breaks this
// mirrors the views. The tilted axis points 45 degrees below the horizon.
void RsPlayDewarp::MountAxes(FishMount mount, double right[3], double down[3], double axis[3])
{
    const double h = std::sqrt(0.5);
    // The picture's right is the world's right (azimuth 90) for every mount;
    // its top looks ahead for a ceiling camera, back for a desktop one (seen
    // from below), and up for the level and tilted mounts.
    const double r[3] = {0, -1, 0};
    double d[3] = {0, 0, -1};
    double f[3] = {1, 0, 0};
    switch (mount) {
    case FishMount::Ceiling: d[0] = -1; d[1] = 0; d[2] = 0; f[0] = 0; f[1] = 0; f[2] = -1; break;
    case FishMount::Desktop: d[0] = 1; d[1] = 0; d[2] = 0; f[0] = 0; f[1] = 0; f[2] = 1; break;
    case FishMount::Wall: break;
    case FishMount::Tilt: d[0] = -h; d[1] = 0; d[2] = -h; f[0] = h; f[1] = 0; f[2] = -h; break;
    }
    std::copy(r, r + 3, right);
    std::copy(d, d + 3, down);
    std::copy(f, f + 3, axis);
}

void RsPlayDewarp::SetMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting the current mode again keeps the views as the user has steered them.
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    m_start = FishLayout();
    // A mode outside the table leaves a layout without views, which makes Active false and
    // ApplyInto decline, so this is how the remap is switched off.
    if (!DefaultLayout(mode, m_start)) {
        m_start = FishLayout();
    }
    m_layout = m_start;
    // The index belongs to the old layout and could lie past the end of the new one, so a drag
    // under way ends here.
    m_dragView = -1;
    ++m_generation;
}

int RsPlayDewarp::Mode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

bool RsPlayDewarp::Active() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_layout.views.empty();
}

FishLayout RsPlayDewarp::Layout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_layout;
}

// Counts full builds and partial ones alike.
uint64_t RsPlayDewarp::TableBuilds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_builds;
}

// The caller holds m_mutex. Right and bottom edges are exclusive, so a point on a shared edge
// belongs to one view only, and x or y of exactly 1 hits none.
int RsPlayDewarp::ViewAt(float x, float y) const
{
    for (size_t i = 0; i < m_layout.views.size(); ++i) {
        const QRectF& p = m_layout.views[i].place;
        if (x >= p.left() && x < p.left() + p.width() && y >= p.top() && y < p.top() + p.height()) {
            return int(i);
        }
    }
    return -1;
}

void RsPlayDewarp::Control(int command, float x, float y, float value)
{
    // A NaN passes through std::clamp and would stay in the view's angles, to be converted to a
    // pixel number later.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(value)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const int at = ViewAt(x, y);
    const bool steerable = at >= 0 && m_layout.views[size_t(at)].kind == FishViewKind::Perspective;
    switch (command) {
    case FISH_PRESS:
        // The drag keeps the view it began in, even when the pointer moves over another; a press
        // on a circle, a panorama or no view starts none.
        m_dragView = steerable ? at : -1;
        m_lastX = x;
        m_lastY = y;
        break;
    case FISH_RELEASE:
        m_dragView = -1;
        break;
    case FISH_DRAG:
        if (m_dragView >= 0) {
            // The scene follows the pointer: dragging right turns the view left.
            FishView& v = m_layout.views[size_t(m_dragView)];
            const double vfov = v.fov * (v.place.height() / v.place.width());
            // A drag across the full width of the view turns it by its field of view: with 60
            // degrees and a place 0.5 wide, moving right by 0.25 lowers the pan by 30. The step
            // therefore shrinks as the view is zoomed in.
            v.pan -= (x - m_lastX) / v.place.width() * v.fov;
            v.pan = std::remainder(v.pan, 360.0);
            // Stopping short of 90 keeps a drag from carrying the view over the pole, where it
            // would turn upside down.
            v.tilt = std::clamp(v.tilt + (y - m_lastY) / v.place.height() * vfov, -89.0, 89.0);
            m_lastX = x;
            m_lastY = y;
            ++m_generation;
        }
        break;
    case FISH_WHEEL:
        if (steerable && value != 0) {
            // A notch away from the user zooms in by a fifth.
            FishView& v = m_layout.views[size_t(at)];
            // One notch is a value of 120: 60 degrees become 48, and -120 makes them 75. The clamp
            // also catches the zero or infinity an extreme value gives.
            v.fov = std::clamp(v.fov * std::pow(0.8, double(value) / 120.0), kMinFov, kMaxFov);
            ++m_generation;
        }
        break;
    case FISH_DOUBLE_CLICK:
        if (steerable) {
            // The index fits both layouts, because m_layout starts as a copy of m_start and
            // steering neither adds nor removes views.
            m_layout.views[size_t(at)] = m_start.views[size_t(at)];
            ++m_generation;
        }
        break;
    default:
        break;
    }
}

namespace {

// Source pixel of a world direction; -1 outside the fisheye's half sphere.
struct Lens {
    double right[3], down[3], axis[3];
    double cx, cy, radius;
    int width, height;

    // Treats the lens as equidistant: the distance from the picture's centre grows in proportion
    // to the angle off the axis and reaches the radius at 90 degrees. In a 1000 x 800 picture the
    // radius is 400, so a direction 45 degrees to the right lands at x = 500 + 200 = 700. The
    // direction need not be of unit length.
    int32_t Source(const double d[3]) const
    {
        const double x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
        const double y = d[0] * down[0] + d[1] * down[1] + d[2] * down[2];
        const double z = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        const double len = std::sqrt(x * x + y * y + z * z);
        if (len <= 0) {
            return -1;
        }
        // Rounding can push the ratio just past 1, for which acos gives NaN.
        const double theta = std::acos(std::clamp(z / len, -1.0, 1.0));
        if (theta > kPi / 2) {
            return -1;
        }
        const double side = std::sqrt(x * x + y * y);
        const double r = radius * theta / (kPi / 2);
        // On the axis itself there is no sideways direction to divide by, and the centre is the
        // answer.
        const double px = side > 0 ? cx + r * x / side : cx;
        const double py = side > 0 ? cy + r * y / side : cy;
        return Pixel(px, py);
    }

    int32_t Pixel(double px, double py) const
    {
        const int ix = int(std::floor(px));
        const int iy = int(std::floor(py));
        if (ix < 0 || iy < 0 || ix >= width || iy >= height) {
            return -1;
        }
        return int32_t(iy) * width + ix;
    }
};

}  // namespace

// Fills m_table for the layout. While size, mount and places match the last build, only the views
// that differ are computed again, so dragging one of eight views costs one view's pixels. The
// caller updates m_tableWidth and m_tableHeight afterwards: here they must still describe the old
// table.
void RsPlayDewarp::BuildTable(const FishLayout& layout, int width, int height)
{
    bool patch = width == m_tableWidth && height == m_tableHeight && layout.mount == m_built.mount &&
                 layout.views.size() == m_built.views.size() && !m_table.empty();
    for (size_t i = 0; patch && i < layout.views.size(); ++i) {
        patch = layout.views[i].place == m_built.views[i].place;
    }
    if (!patch) {
        // Pixels that no view covers keep the -1 and come out black. A patch can skip this because
        // a view rewrites every pixel of its rectangle, those without a source included.
        m_table.assign(size_t(width) * size_t(height), -1);
    }
    Lens lens;
    MountAxes(layout.mount, lens.right, lens.down, lens.axis);
    lens.cx = width / 2.0;
    lens.cy = height / 2.0;
    lens.radius = std::min(width, height) / 2.0;
    lens.width = width;
    lens.height = height;

    for (size_t i = 0; i < layout.views.size(); ++i) {
        const FishView& v = layout.views[i];
        if (patch && v == m_built.views[i]) {
            continue;
        }
        // The rows below are written through a bare pointer, so the rectangle must lie inside the
        // table.
        const QRect rect = PixelRect(v.place, width, height).intersected(QRect(0, 0, width, height));
        if (rect.isEmpty()) {
            continue;
        }
        const double w = rect.width();
        const double h = rect.height();
        // Perspective: the view's axis and its right and up in the world.
        double centre[3];
        Direction(v.pan, v.tilt, centre);
        const double a = v.pan * kDeg;
        const double e = v.tilt * kDeg;
        const double rightVec[3] = {-std::sin(a), -std::cos(a), 0};
        const double upVec[3] = {-std::sin(e) * std::cos(a), std::sin(e) * std::sin(a), std::cos(e)};
        // At this distance a half width of 1 spans half the field of view: 90 degrees give 1, and
        // 60 give about 1.73. The clamp keeps the tangent away from zero and from its pole.
        const double focal = 1.0 / std::tan(std::clamp(v.fov, 1.0, 179.0) * kDeg / 2);
        // Fisheye: the circle fitted into the view.
        const double side = std::min(w, h);
        for (int row = 0; row < rect.height(); ++row) {
            int32_t* out = m_table.data() + size_t(rect.top() + row) * size_t(width) + rect.left();
            // Pixel centres are sampled, hence the half; it keeps both edges of the view evenly
            // treated.
            const double fy = (row + 0.5) / h;
            for (int col = 0; col < rect.width(); ++col) {
                const double fx = (col + 0.5) / w;
                int32_t source = -1;
                switch (v.kind) {
                case FishViewKind::Fisheye: {
                    // Offsets in units of the circle's radius, so 1 is the rim. In a 400 x 300
                    // view the circle has a radius of 150 pixels, and the columns left of 50 and
                    // right of 349 stay black. The picture is only scaled here, without going
                    // through world directions.
                    const double u = ((col + 0.5) - w / 2) / (side / 2);
                    const double t = ((row + 0.5) - h / 2) / (side / 2);
                    if (u * u + t * t <= 1) {
                        source = lens.Pixel(lens.cx + u * lens.radius, lens.cy + t * lens.radius);
                    }
                    break;
                }
                case FishViewKind::Perspective: {
                    const double u = 2 * fx - 1;
                    // Scaled by the view's shape so that a step down covers as much as a step
                    // across and the scene is not stretched.
                    const double t = (2 * fy - 1) * (h / w);
                    double d[3];
                    for (int k = 0; k < 3; ++k) {
                        // Rows count downwards, so the up vector is subtracted.
                        d[k] = centre[k] * focal + rightVec[k] * u - upVec[k] * t;
                    }
                    source = lens.Source(d);
                    break;
                }
                case FishViewKind::Panorama: {
                    double d[3];
                    // A view from -180 to 180 that is 1000 pixels wide has its first column at
                    // -179.82. Directions behind the lens come out black, as in the tilted mount's
                    // upper corners: at azimuth 90 it sees nothing above the horizon.
                    Direction(v.azimuthLeft + fx * (v.azimuthRight - v.azimuthLeft),
                              v.elevationTop + fy * (v.elevationBottom - v.elevationTop), d);
                    source = lens.Source(d);
                    break;
                }
                }
                out[col] = source;
            }
        }
    }
    // Kept as the reference for the next call's patch test.
    m_built = layout;
}

QImage RsPlayDewarp::Apply(const QImage& source)
{
    QImage out;
    return ApplyInto(source, out) ? out : source;
}

// Returns false and leaves `out` alone when there is no layout or no picture. The mutex is held
// only to compare and copy the state, so steering does not wait while the table is built or the
// pixels are copied.
bool RsPlayDewarp::ApplyInto(const QImage& source, QImage& out)
{
    FishLayout layout;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_layout.views.empty() || source.isNull()) {
            return false;
        }
        generation = m_generation;
        if (generation != m_tableGeneration || source.width() != m_tableWidth || source.height() != m_tableHeight) {
            // The copy doubles as the signal to build: m_layout has views at this point, so a
            // layout still empty below means the table fits.
            layout = m_layout;
        }
    }
    const int width = source.width();
    const int height = source.height();
    if (!layout.views.empty()) {
        BuildTable(layout, width, height);
        // The generation read along with the layout, not the present one: a change made during the
        // build then still differs and is picked up by the next call.
        m_tableGeneration = generation;
        m_tableWidth = width;
        m_tableHeight = height;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_builds;
    }
    const QImage rgb = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
    // Writing into a buffer someone else holds would first copy it whole.
    if (out.size() != source.size() || out.format() != QImage::Format_RGB32 || !out.isDetached()) {
        out = QImage();  // freed before the new one is allocated
        out = QImage(width, height, QImage::Format_RGB32);
    }
    // Lines of 32-bit pixels are never padded: a source pixel's index is its offset.
    const int32_t* index = m_table.data();
    const uint32_t* src = reinterpret_cast<const uint32_t*>(rgb.constBits());
    uint32_t* dst = reinterpret_cast<uint32_t*>(out.bits());
    const size_t count = size_t(width) * size_t(height);
    for (size_t k = 0; k < count; ++k) {
        const int32_t i = index[k];
        // Opaque black where there is no source pixel.
        dst[k] = i < 0 ? 0xFF000000u : src[i];
    }
    return true;
}

}  // namespace rsplay
