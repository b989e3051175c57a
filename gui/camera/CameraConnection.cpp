/*
 * Ties one camera tile to its video sink: commands go down to the sink and the stream service, and
 * the sink's callbacks come back as signals. The zoom is a rectangle in fractions of the picture,
 * and mouse positions are mapped through the sink's destination rectangle before they change the
 * zoom or the grid. Zoom changes all pass through setZoom, which keeps the sink, the service and
 * the listeners in step. Stream addresses must be set with setStreamUris before play can start
 * anything.
 */
#include "CameraConnection.h"

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "Conversions.h"
#include "Logging.h"
#include "RsClientStreamService.h"

#include <algorithm>
#include <cmath>

namespace {

const VideoRect kWholePicture;

// The motion grid's colour words: red, green, blue and alpha in bits 31-24, 23-16, 15-8, 7-0.
constexpr uint32_t kGridOutline = (0u << 24) | (255u << 16) | (255u << 8) | 255u;
// The same colour as the outline at alpha 96 of 255, about 38 percent, so the picture shows
// through marked cells.
constexpr uint32_t kGridFill = (0u << 24) | (255u << 16) | (255u << 8) | 96u;

// VideoRect takes its edges as left, right, top, bottom, unlike QRect's position and size.
VideoRect fromGeometry(const QRect& geometry)
{
    return VideoRect(geometry.left(), geometry.right(), geometry.top(), geometry.bottom());
}

}  // namespace

CameraConnection::CameraConnection(CameraPanel* camera, const QRect& geometry,
                                   const boost::shared_ptr<RsVideoOutput>& output,
                                   const boost::shared_ptr<CameraDrawHandle>& handle, const ChannelInfo& channel)
    : m_camera(camera)
    , m_videoOutput(output)
    , m_drawHandle(handle)
    , m_endpoint(channel.endpoint)
    , m_highlight(0, 1, 0, 1)
    , m_outputRect(fromGeometry(geometry))
{
}

// Building takes two steps because the sink holds its listener by weak pointer, and that can be
// formed only once a shared pointer owns the connection. Without an output there is no sink; some
// methods then skip the sink, while the others insist on it through checkOutputSink.
CameraConnection::Ptr CameraConnection::create(CameraPanel* camera, const QRect& geometry,
                                               const boost::shared_ptr<RsVideoOutput>& output,
                                               const boost::shared_ptr<CameraDrawHandle>& handle,
                                               const ChannelInfo& channel, bool active)
{
    LOG_ASSERT(camera);
    Ptr connection(new CameraConnection(camera, geometry, output, handle, channel));
    if (output) {
        // The callback and its raw pointer argument belong together: without a handle both are
        // null.
        connection->m_videoOutputSink =
            output->CreateSink(boost::weak_ptr<VideoOutputSinkListener>(connection), connection->m_outputRect,
                               handle ? &CameraDrawHandle::onDraw : nullptr, handle.get());
    }
    if (connection->m_videoOutputSink) {
        // Highlight and zoom are handed over before SetActive, so an active sink starts out with
        // them.
        connection->m_videoOutputSink->SetHighlight(connection->m_highlight, VideoColor());
        connection->m_videoOutputSink->SetZoom(connection->m_zoom);
        connection->m_videoOutputSink->SetActive(active, "CameraConnection::create");
    }
    CameraPanelHost::streamService()->AddVideoPlayer(connection->m_videoOutputSink, channel);
    return connection;
}

CameraConnection::~CameraConnection()
{
    RsClientStreamService* s = CameraPanelHost::streamService();
    if (m_videoOutputSink) {
        // No drawing or listener callback runs or starts once this returns;
        // only then does the sink leave the service.
        m_videoOutputSink->SetActive(false, "CameraConnection::~CameraConnection");
        s->RemoveVideoPlayer(m_videoOutputSink);
    }
}

// Called first by methods that use the sink without a null test of their own.
void CameraConnection::checkOutputSink() const
{
    LOG_ASSERT(m_videoOutputSink);
}

// Starts the live or the playback address and returns false only if that address is empty.
bool CameraConnection::play(bool playback, int streamType, int cellsCount)
{
    const std::string uri = playback ? m_playbackUri : m_liveUri;
    if (uri.empty()) {
        return false;
    }
    // Playback already on this address is left running. A live request goes through again even for
    // the same address, so a new streamType or cellsCount reaches the service.
    if (uri == m_currentUri && playback) {
        return true;
    }
    m_currentUri = uri;
    CameraPanelHost::streamService()->Play(m_videoOutputSink, m_endpoint, uri, playback, streamType, cellsCount);
    if (m_videoOutputSink) {
        m_videoOutputSink->SetActive(true, "CameraConnection::play");
    }
    // The next frame must count as the first one again, see VideoOutputSink_OnFrame.
    m_receiving = false;
    emit streamBuffering();
    return true;
}

void CameraConnection::stop()
{
    // An empty m_currentUri means nothing was started, so a repeated stop does nothing and needs
    // no sink.
    if (m_currentUri.empty()) {
        return;
    }
    checkOutputSink();
    m_videoOutputSink->SetActive(false, "CameraConnection::stop");
    CameraPanelHost::streamService()->Stop(m_videoOutputSink);
    // Without this, play would take a later playback request for the same address as already
    // running and return early.
    m_currentUri.clear();
}

// Stores the addresses and tells whether either differs. A running stream isn't touched: new
// addresses take effect at the next play.
bool CameraConnection::setStreamUris(const std::string& liveUri, const std::string& playbackUri)
{
    const bool changed = liveUri != m_liveUri || playbackUri != m_playbackUri;
    m_liveUri = liveUri;
    m_playbackUri = playbackUri;
    return changed;
}

// Switching off informs the service at once, with the scale back at 1.0. Switching on only stores
// the flag, which goes out with the next zoom or resize.
void CameraConnection::setActivated(bool active)
{
    m_activated = active;
    if (!active) {
        updateVideoPlayer("setActivated");
    }
}

void CameraConnection::setAudio(bool on)
{
    CameraPanelHost::streamService()->SetAudio(m_videoOutputSink, on);
}

void CameraConnection::updateVideoPlayer(const char*)
{
    const int windowWidth = static_cast<int>(m_outputRect.Width());
    const int windowHeight = static_cast<int>(m_outputRect.Height());
    // The tile's size scaled by the zoom: an 800 by 600 tile with a zoom of half the picture each
    // way gives 400 by 300, and a scale of 0.5 while activated.
    const QSize visible(static_cast<int>(m_zoom.Width() * windowWidth), static_cast<int>(m_zoom.Height() * windowHeight));
    const double scale = m_activated ? m_zoom.Width() : 1.0;
    if (m_videoOutputSink) {
        CameraPanelHost::streamService()->UpdateVideoPlayer(m_videoOutputSink, m_streamMode == 1, visible, scale);
    }
}

void CameraConnection::pollState()
{
    checkOutputSink();
    m_videoOutputSink->PollState();
}

// Each out pointer may be null; the sink fills locals, and only the values asked for are copied
// out.
QDateTime CameraConnection::currentTime(bool* ranOut, bool* noData, bool* flag3, bool* noResources, int pair[2])
{
    checkOutputSink();
    bool f[4] = {false, false, false, false};
    std::pair<int, int> numbers;
    const qint64 ms = m_videoOutputSink->GetPlaybackState(f[0], f[1], f[2], f[3], numbers);
    if (ranOut != nullptr) {
        *ranOut = f[0];
    }
    if (noData != nullptr) {
        *noData = f[1];
    }
    if (flag3 != nullptr) {
        *flag3 = f[2];
    }
    if (noResources != nullptr) {
        *noResources = f[3];
    }
    if (pair != nullptr) {
        pair[0] = numbers.first;
        pair[1] = numbers.second;
    }
    // Zero stands for no known time and gives an invalid QDateTime.
    return ms != 0 ? Conversions::fromMSecsMinusOffset(ms, 0) : QDateTime();
}

// Returns no picture; VideoOutputSink_OnSnapshot receives it and emits streamSnapshot.
void CameraConnection::makeSnapshot()
{
    checkOutputSink();
    m_videoOutputSink->MakeSnapshot();
}

// A zoom that isBeyondPicture reports is replaced by the whole picture. The signal comes last,
// when the sink and the service already have the new value.
void CameraConnection::setZoom(const VideoRect& zoom, const QString&)
{
    m_zoom = isBeyondPicture(zoom) ? kWholePicture : zoom;
    if (m_videoOutputSink) {
        m_videoOutputSink->SetZoom(m_zoom);
    }
    updateVideoPlayer("setZoom");
    emit zoomChanged();
}

// Listeners get zoomChanged from setZoom first, then zoomCleared.
void CameraConnection::resetZoom(const QString&)
{
    checkOutputSink();
    setZoom(kWholePicture, "CON: resetZoom");
    emit zoomCleared();
}

// Sends the stored zoom to the sink again without signals, since its value hasn't changed.
void CameraConnection::reapplyZoom()
{
    if (m_videoOutputSink) {
        m_videoOutputSink->SetZoom(m_zoom);
    }
}

VideoRect CameraConnection::destinationRect() const
{
    return m_videoOutputSink ? m_videoOutputSink->GetDestinationRect() : kWholePicture;
}

VideoRect CameraConnection::pictureRect() const
{
    return m_videoOutputSink ? m_videoOutputSink->GetPictureRect() : kWholePicture;
}

VideoRect CameraConnection::alignedZoom(const VideoRect& zoom) const
{
    return alignedZoom(zoom, pictureRect());
}

// Moves each edge to an even pixel and returns fractions again. In a picture 1000 wide, an edge at
// 0.3333 rounds to pixel 333, drops to 332 and comes back as 0.332.
VideoRect CameraConnection::alignedZoom(const VideoRect& zoom, const VideoRect& picture)
{
    const double width = picture.Width();
    const double height = picture.Height();
    // Pixels of the picture, to the nearest, with the lowest bit cleared.
    const auto evenPixel = [](double edge, double extent) {
        return static_cast<double>(std::llround(edge * extent) & ~1LL);
    };
    // A picture without extent gives 0 instead of a division by zero.
    const auto normalized = [](double pixel, double extent) { return extent != 0 ? pixel / extent : 0.0; };
    const VideoRect aligned(normalized(evenPixel(zoom.left, width), width),
                            normalized(evenPixel(zoom.right, width), width),
                            normalized(evenPixel(zoom.top, height), height),
                            normalized(evenPixel(zoom.bottom, height), height));
    // Checks that the even pixel survives the way through a fraction and back, despite
    // floating-point rounding.
    const auto odd = [](double edge, double extent) { return (std::llround(edge * extent) & 1LL) != 0; };
    LOG_ASSERT(!odd(aligned.left, width) && !odd(aligned.right, width) && !odd(aligned.top, height) &&
               !odd(aligned.bottom, height));
    return aligned;
}

// The zoom needs no change, as it is in fractions, but the visible size in pixels does, so the
// service is told.
void CameraConnection::resize(const QRect& geometry)
{
    checkOutputSink();
    m_outputRect = fromGeometry(geometry);
    m_videoOutputSink->SetOutputRect(m_outputRect);
    updateVideoPlayer("resize");
}

void CameraConnection::mapToPicture(int x, int y, int& px, int& py)
{
    checkOutputSink();
    const VideoRect d = destinationRect();
    const VideoRect p = pictureRect();
    const VideoRect& o = m_outputRect;
    // A tile or picture without area maps nothing: outside the picture.
    if (d.Width() <= 0 || d.Height() <= 0) {
        px = -1;
        py = -1;
        return;
    }
    // x counts from the tile's edge while d and m_outputRect share the output's coordinates, so
    // d.left - o.left is the margin beside the picture. With a margin of 20, a destination 400
    // wide and a picture 800 wide, x 70 gives 800 * 50 / 400 = 100. The result isn't clamped;
    // callers deal with points outside.
    px = static_cast<int>(p.Width() * (x - (d.left - o.left)) / d.Width());
    py = static_cast<int>(p.Height() * (y - (d.top - o.top)) / d.Height());
}

void CameraConnection::mapToGrid(int x, int y, int& gx, int& gy)
{
    checkOutputSink();
    const VideoRect d = destinationRect();
    const VideoRect& o = m_outputRect;
    if (d.Width() <= 0 || d.Height() <= 0) {
        gx = -1;
        gy = -1;
        return;
    }
    // The same mapping as mapToPicture, but scaled to the grid's own width and height, not to the
    // picture's pixels.
    gx = static_cast<int>((x - (d.left - o.left)) * static_cast<double>(m_gridWidth) / d.Width());
    gy = static_cast<int>((y - (d.top - o.top)) * static_cast<double>(m_gridHeight) / d.Height());
}

void CameraConnection::zoomPan(int dx, int dy)
{
    checkOutputSink();
    const VideoRect d = destinationRect();
    if (d.Width() <= 0 || d.Height() <= 0) {
        return;
    }
    // The step becomes a share of the shown picture and is then scaled by the zoom, so the picture
    // keeps pace with the pointer at any zoom. 40 pixels over a destination 400 wide, at a zoom
    // width of 0.5, move it by 0.05.
    const double kx = dx / d.Width();
    const double ky = dy / d.Height();
    const VideoRect& z = m_zoom;
    const double mx = z.Width() * kx;
    const double my = z.Height() * ky;
    const VideoRect moved = VideoRect(z.left + mx, z.right + mx, z.top + my, z.bottom + my).MovedInside();
    setZoom(moved, "CON: zoomPan");
    emit panZoomed(dx, dy);
}

void CameraConnection::zoomPoint(int x, int y, double scale)
{
    checkOutputSink();
    const VideoRect p = pictureRect();
    int px = 0;
    int py = 0;
    mapToPicture(x, y, px, py);
    // Points beside the picture are ignored. Written as !(scale > 0), the test also refuses NaN.
    if (px < 0 || py < 0 || px >= p.Width() || py >= p.Height() || !(scale > 0)) {
        return;
    }
    const double nx = px / p.Width();
    const double ny = py / p.Height();
    // k is the share of the zoom's width that is lost, split so that the point under the pointer
    // stays put. From the whole picture with the pointer in the middle and scale 1.25, k is 0.2,
    // left is 0.1 and the width 0.8, so the middle is still at 0.5.
    const double k = 1 - 1 / scale;
    const VideoRect& z = m_zoom;
    const double left = z.left + z.Width() * nx * k;
    const double top = z.top + z.Height() * ny * k;
    const VideoRect zoomed(left, left + z.Width() / scale, top, top + z.Height() / scale);
    setZoom(zoomed.Squared().MovedInside(), "CON: zoomPoint");
    emit pointZoomed(x, y, scale);
}

void CameraConnection::zoomRect(int x, int y, int w, int h, bool zoomIn)
{
    checkOutputSink();
    // A band drawn leftwards or upwards has a negative w or h, so its edges are put in order
    // before they are mapped.
    const VideoRect r = VideoRect(x, x + w, y, y + h).Ordered();
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    mapToPicture(static_cast<int>(r.left), static_cast<int>(r.top), left, top);
    mapToPicture(static_cast<int>(r.right), static_cast<int>(r.bottom), right, bottom);
    const VideoRect f = pictureRect();
    if (f.Width() <= 0 || f.Height() <= 0) {
        return;
    }
    const VideoRect n(left / f.Width(), right / f.Width(), top / f.Height(), bottom / f.Height());
    const VideoRect& g = m_zoom;
    VideoRect zoomed;
    if (zoomIn) {
        // The band is a share of the visible part, not of the whole picture: 0.25 to 0.75 inside a
        // zoom from 0 to 0.5 gives 0.125 to 0.375.
        zoomed = VideoRect(g.left + g.Width() * n.left, g.left + g.Width() * n.right, g.top + g.Height() * n.top,
                           g.top + g.Height() * n.bottom);
    } else {
        // A band without width or height says nothing about how far to zoom out.
        if (n.Width() <= 0 || n.Height() <= 0) {
            return;
        }
        // The inverse of zooming in: the new zoom is chosen so that what is visible now shrinks
        // into the band. A zoom from 0.25 to 0.75 and a band from 0.25 to 0.75 give D = 0.5 / 0.5
        // = 1 and l = 0.25 - 0.25 = 0, the whole width.
        const double D = g.Width() / n.Width();
        const double C = g.Height() / n.Height();
        const double l = g.left - D * n.left;
        const double t = g.top - C * n.top;
        zoomed = VideoRect(l, l + D, t, t + C);
    }
    // Zooming out by a narrow band can give a rectangle larger than the picture, so the result is
    // also clamped.
    setZoom(zoomed.Squared().MovedInside().Clamped(), "CON: zoomRect");
    emit rectZoomed(x, y, w, h, zoomIn);
}

void CameraConnection::setHighlight(int x, int y, int w, int h, uint outlineColor, uint fillColor)
{
    checkOutputSink();
    // With a negative w, x is the right edge: x 50 and w -20 give 30 to 50. The height works the
    // same way.
    m_highlight = VideoRect(w < 1 ? x + w : x, w < 1 ? x : x + w, h < 1 ? y + h : y, h < 1 ? y : y + h);
    m_highlightOutline = outlineColor;
    m_highlightFill = fillColor;
    VideoColor colour;
    colour.value = fillColor;
    // The sink is given the fill colour only; the outline colour stays in m_highlightOutline.
    m_videoOutputSink->SetHighlight(m_highlight, colour);
}

void CameraConnection::clearHighlight()
{
    checkOutputSink();
    m_highlight = kWholePicture;
    m_highlightOutline = 0;
    m_highlightFill = 0;
    m_videoOutputSink->SetHighlight(m_highlight, VideoColor());
}

void CameraConnection::VideoOutputSink_OnSnapshot(const unsigned char* rgb, int width, int height, int bytesPerLine,
                                                  qint64 timeMs)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    // A QImage over a foreign buffer doesn't own the pixels, so copy() makes the snapshot
    // independent of the sink's memory. A null buffer or an empty size clears the stored snapshot,
    // and no signal follows.
    m_snapshot = rgb != nullptr && width > 0 && height > 0
                     ? QImage(rgb, width, height, bytesPerLine, QImage::Format_RGB888).copy()
                     : QImage();
    if (!m_snapshot.isNull()) {
        emit streamSnapshot(m_snapshot, time);
    }
}

void CameraConnection::VideoOutputSink_OnFrame(qint64 timeMs, bool flag)
{
    // True for the first frame after play, buffering, an error or a disconnect: the tile is told
    // and the zoom is sent to the sink again. Later frames only update the time and the flag.
    if (!m_receiving) {
        m_camera->onFirstFrame();
        reapplyZoom();
    }
    m_frameTime = timeMs;
    m_receiving = true;
    m_lastFrameFlag = flag;
}

// Unlike buffering, an error or a disconnect, a loss leaves m_receiving alone, so the frame after
// it isn't treated as a first one.
void CameraConnection::VideoOutputSink_OnStreamLoss(bool lost)
{
    emit streamLoss(lost);
}

void CameraConnection::VideoOutputSink_OnStub(bool live, bool play)
{
    emit streamStub(live, play);
}

void CameraConnection::VideoOutputSink_OnBuffering()
{
    m_receiving = false;
    emit streamBuffering();
}

void CameraConnection::VideoOutputSink_OnError()
{
    m_receiving = false;
    emit streamError();
}

void CameraConnection::VideoOutputSink_OnDisconnect()
{
    m_receiving = false;
    emit streamDisconnect();
}

void CameraConnection::VideoOutputSink_OnResetZoom()
{
    checkOutputSink();
    setZoom(kWholePicture, "CON: resetZoom");
    emit zoomCleared();
}

// The grid is packed, one bit for each cell, and gridStep is the side of a cell in grid units. A
// step of 0 means there is no grid, and fillGrid with corners then does nothing.
void CameraConnection::setGrid(size_t width, size_t height, std::string grid, size_t gridStep)
{
    m_gridWidth = width;
    m_gridHeight = height;
    m_grid = grid;
    m_gridStep = gridStep;
    emit gridChanged();
    applyGrid();
}

void CameraConnection::fillGrid(int x1, int y1, int x2, int y2)
{
    const size_t s = m_gridStep;
    if (s == 0) {
        return;  // no grid yet
    }
    int gx1 = 0;
    int gy1 = 0;
    int gx2 = 0;
    int gy2 = 0;
    mapToGrid(x1, y1, gx1, gy1);
    mapToGrid(x2, y2, gx2, gy2);
    const long step = static_cast<long>(s);
    // Dividing by the step turns grid units into cell numbers; min and max allow the corners in
    // either order.
    const long c0 = std::min(gx1, gx2) / step;
    const long c1 = std::max(gx1, gx2) / step;
    const long r0 = std::min(gy1, gy2) / step;
    const long r1 = std::max(gy1, gy2) / step;
    const long cols = static_cast<long>((m_gridWidth + s - 1) / s);
    const long rows = static_cast<long>((m_gridHeight + s - 1) / s);
    // Rows start on a byte boundary: a width of 704 with step 16 has 44 cells, padded to 48 bits
    // or six bytes.
    const size_t rowBits = ((m_gridWidth / s) + 7) & ~size_t(7);
    bool changed = false;
    for (long r = r0; r <= r1 && r < rows; ++r) {
        for (long c = c0; c <= c1 && c < cols; ++c) {
            if (r < 0 || c < 0) {
                continue;
            }
            // With 48 bits to a row, row 2 and column 5 give bit 101, which is byte 12, bit 5
            // counted from the lowest.
            const size_t bit = static_cast<size_t>(r) * rowBits + static_cast<size_t>(c);
            const size_t byte = bit / 8;
            // The string may be shorter than the stated size; cells beyond its end are skipped,
            // not written.
            if (byte >= m_grid.size()) {
                continue;
            }
            const char mask = static_cast<char>(1u << (bit % 8));
            const char before = m_grid[byte];
            // m_gridFill decides whether the stroke sets cells or clears them.
            m_grid[byte] = m_gridFill ? static_cast<char>(before | mask) : static_cast<char>(before & ~mask);
            changed = changed || m_grid[byte] != before;
        }
    }
    // A stroke over cells that already have the wanted value sends no signal.
    if (changed) {
        emit gridChanged();
        applyGrid();
    }
}

void CameraConnection::fillGrid()
{
    // This also sets the padding bits at the end of rows, not only those that stand for cells.
    std::fill(m_grid.begin(), m_grid.end(), static_cast<char>(0xFF));
    emit gridChanged();
    applyGrid();
}

void CameraConnection::clearGrid()
{
    std::fill(m_grid.begin(), m_grid.end(), static_cast<char>(0));
    emit gridChanged();
    applyGrid();
}

// m_gridOverlay is a separate copy of the grid, so this must follow each change of m_grid;
// otherwise the overlay keeps the old cells.
void CameraConnection::applyGrid()
{
    checkOutputSink();
    m_gridOverlay.grid = m_grid;
    m_gridOverlay.width = static_cast<uint32_t>(m_gridWidth);
    m_gridOverlay.height = static_cast<uint32_t>(m_gridHeight);
    m_gridOverlay.step = static_cast<uint32_t>(m_gridStep);
    m_gridOverlay.outlineColor = kGridOutline;
    m_gridOverlay.fillColor = kGridFill;
}
