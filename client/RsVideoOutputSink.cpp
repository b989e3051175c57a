/*
 * Ties one window to a stream source and serves the tile that shows it. The window is registered
 * with the source only while the sink is active and has a source, so attaching and activating both
 * lead to the same registration. The player then calls back into the sink through a raw pointer,
 * which is why it must be detached before it is destroyed. The output rectangle and the highlight
 * are shared with that callback under a mutex each; the source, zoom and active flag have no lock.
 * Listener calls go through a weak pointer that is locked first.
 */
#include "RsVideoOutputSink.h"

#include "Logging.h"
#include "RsClientStreamSource.h"

#include <QDir>
#include <QImage>
#include <QTemporaryFile>

#include <cmath>

namespace {

typedef std::lock_guard<std::mutex> Lock;

// A default-made rectangle stands for no zoom; SetZoom compares with it to choose between zooming
// and resetting.
const VideoRect kWholePicture;

// Where the drawn area starts vertically in the output, for the highlight.
int DrawnOffset(double outputHeight, int drawnHeight)
{
    // Half of the height left over: an output 600 high with 450 drawn gives 75.
    return static_cast<int>((outputHeight - drawnHeight) / 2);
}

}  // namespace

// Starts inactive and without a source; the window is registered once SetVideoSource and
// SetActive(true) have both been called, in either order.
RsVideoOutputSink::RsVideoOutputSink(const ListenerPtr& listener, RsWindow window, const VideoRect& outputRect,
                                     DrawCallback chained, void* chainedUser)
    : m_listener(listener)
    , m_active(false)
    , m_window(window)
    , m_chained(chained)
    , m_chainedUser(chainedUser)
    , m_outputRect(outputRect)
{
}

RsVideoOutputSink::~RsVideoOutputSink()
{
    // A source still held here could mean a registration that carries this sink's address into
    // later draw calls.
    LOG_ASSERT(!m_pSource);
}

void RsVideoOutputSink::ProcessFrame(const AvFrame&)
{
    // The player draws by itself; no frame comes this way.
}

// Null both when nothing is attached and when the source is of another type, so callers need one
// test for the two cases.
RsClientStreamSource* RsVideoOutputSink::Source() const
{
    return dynamic_cast<RsClientStreamSource*>(m_pSource.get());
}

void RsVideoOutputSink::Register(const char* tag)
{
    if (RsClientStreamSource* source = Source()) {
        source->AddSink(m_window, &RsVideoOutputSink::OnDraw, this, tag);
    }
}

void RsVideoOutputSink::Unregister(const char* tag)
{
    if (RsClientStreamSource* source = Source()) {
        source->RemoveSink(m_window, tag);
    }
}

RsVideoOutputSink::SourcePtr RsVideoOutputSink::SetVideoSource(const SourcePtr& source)
{
    // Holds when either side is empty: going from one source to another takes two calls, the first
    // with an empty pointer, as ReattachVideoSource does.
    LOG_ASSERT(!m_pSource || !source);
    // Must come before the assignment, because Unregister works on whatever m_pSource holds;
    // later, the old source would keep the window.
    Unregister("RsVideoOutputSink::SetVideoSource");
    SourcePtr previous = m_pSource;
    m_pSource = source;
    if (m_active) {
        Register("RsVideoOutputSink::SetVideoSource");
    }
    return previous;
}

void RsVideoOutputSink::ReattachVideoSource(const SourcePtr& source)
{
    const SourcePtr previous = SetVideoSource(SourcePtr());
    // With an empty argument the same source is attached again, which renews the registration if
    // the sink is active.
    SetVideoSource(source ? source : previous);
}

void RsVideoOutputSink::SetActive(bool active, const QString&)
{
    // Kept even without a source, so that a later SetVideoSource knows to register the window.
    m_active = active;
    if (active) {
        Register("RsVideoOutputSink::SetActive");
    } else {
        Unregister("RsVideoOutputSink::SetActive");
    }
}

void RsVideoOutputSink::SetOutputRect(const VideoRect& rect)
{
    Lock lock(m_outputMutex);
    m_outputRect = rect;
}

VideoRect RsVideoOutputSink::GetPictureRect()
{
    RsClientStreamSource* source = Source();
    if (source == nullptr) {
        return VideoRect();
    }
    const std::pair<int, int> size = source->GetPictureSize();
    // The order is left, right, top, bottom: a 1920 x 1080 picture gives 0, 1920, 0, 1080.
    return VideoRect(0, size.first, 0, size.second);
}

VideoRect RsVideoOutputSink::GetDestinationRect()
{
    const VideoRect picture = GetPictureRect();
    VideoRect output;
    {
        Lock lock(m_outputMutex);
        output = m_outputRect;
    }
    m_destinationRect = CalcDstRect(1.0, 1.0, picture, output);
    return m_destinationRect;
}

VideoRect RsVideoOutputSink::CalcDstRect(double kh, double kw, const VideoRect& picture, const VideoRect& output)
{
    const double pictureWidth = picture.Width();
    const double pictureHeight = picture.Height();
    const double outputWidth = output.Width();
    const double outputHeight = output.Height();
    // Before the first picture its size is 0 x 0, and a hidden window has no
    // area: nothing to fit, and nothing to divide by.
    if (!(pictureWidth >= 1 && pictureHeight >= 1 && outputWidth >= 1 && outputHeight >= 1 && kh > 0 && kw > 0) ||
        !std::isfinite(pictureWidth) || !std::isfinite(pictureHeight) || !std::isfinite(outputWidth) ||
        !std::isfinite(outputHeight) || pictureWidth > 4294967295.0 || pictureHeight > 4294967295.0 ||
        outputWidth > 2147483647.0 || outputHeight > 2147483647.0) {
        return output;
    }
    // The limits tested above keep these conversions defined, since a double outside the target
    // type's range must not be cast to it.
    const unsigned pw = static_cast<unsigned>(pictureWidth);
    const unsigned ph = static_cast<unsigned>(pictureHeight);
    const int ow = static_cast<int>(outputWidth);
    const int oh = static_cast<int>(outputHeight);
    // The smaller ratio wins, so the picture fits both ways. For 1920 x 1080 in 800 x 600 the
    // ratios are 0.556 and 0.417; 0.417 leaves w = 0 and h = 150, so the picture runs from 75 to
    // 525 below the output's top.
    const double scale = std::min(oh / (ph * kh), ow / (pw * kw));
    int w = static_cast<int>(ow - pw * scale * kw);
    int h = static_cast<int>(oh - ph * scale * kh);
    // A negative margin would push the result beyond the output and fail the checks below.
    w = w > 0 ? w : 0;
    h = h > 0 ? h : 0;
    // Both sides get the same halved margin, so an odd remainder of 151 takes 75 from each and the
    // picture comes out one pixel taller instead of off centre.
    VideoRect dst(output.left + w / 2, output.left + ow - w / 2, output.top + h / 2, output.top + oh - h / 2);

    LOG_ASSERT(dst.left >= output.left && dst.left <= output.right);
    LOG_ASSERT(dst.right >= output.left && dst.right <= output.right);
    LOG_ASSERT(dst.top >= output.top && dst.top <= output.bottom);
    LOG_ASSERT(dst.bottom >= output.top && dst.bottom <= output.bottom);
    LOG_ASSERT(dst.left <= dst.right);
    LOG_ASSERT(dst.top <= dst.bottom);
    return dst;
}

VideoRect RsVideoOutputSink::CalcSrcRect(const VideoRect& zoom, const VideoRect& picture)
{
    const double width = picture.Width();
    const double height = picture.Height();
    // Zoom values are fractions of the picture: 0.25 to 0.75 across a width of 1920 selects 480 to
    // 1440.
    VideoRect src(width * zoom.left, width * zoom.right, height * zoom.top, height * zoom.bottom);
    // A selection without height or width is widened by one pixel: 0.5 to 0.5 of 1080 becomes 540
    // to 541. This comes before the limits, which have the last word.
    if (src.bottom == src.top) {
        src.bottom += 1;
    }
    if (src.right == src.left) {
        src.right += 1;
    }
    if (src.bottom > picture.bottom) {
        Logger::Log(LOG_WARN, "CalcSrcRect", "Source bottom out of range. src=%d, video=%d", src.bottom,
                    picture.bottom);
        src.bottom = picture.bottom;
    }
    if (src.right > picture.right) {
        Logger::Log(LOG_WARN, "CalcSrcRect", "Source right out of range. src=%d, video=%d", src.right, picture.right);
        src.right = picture.right;
    }
    if (src.left < picture.left) {
        src.left = picture.left;
        Logger::Log(LOG_WARN, "CalcSrcRect", "Source left out of range.");
    }
    if (src.top < picture.top) {
        src.top = picture.top;
        Logger::Log(LOG_WARN, "CalcSrcRect", "Source top out of range.");
    }
    return src;
}

void RsVideoOutputSink::SetZoom(const VideoRect& zoom)
{
    // Stored before the source is looked up, so GetZoom gives the last request even with nothing
    // attached.
    m_zoomRect = zoom;
    RsClientStreamSource* source = Source();
    if (source == nullptr) {
        return;
    }
    if (zoom != kWholePicture) {
        const VideoRect src = CalcSrcRect(zoom, GetPictureRect());
        source->SetZoom(m_window, static_cast<int>(src.left), static_cast<int>(src.top), static_cast<int>(src.right),
                        static_cast<int>(src.bottom));
    } else {
        source->ResetZoom();
    }
}

bool RsVideoOutputSink::SetHighlight(const VideoRect& rect, const VideoColor& colour)
{
    {
        Lock lock(m_highlightMutex);
        m_highlightRect = rect;
        m_highlightColour = colour;
    }
    // The highlight lock is already released here: OnDraw takes the same non-recursive mutex, and
    // a redraw on this thread would otherwise block. Without a source the highlight is still
    // stored and the result is false.
    RsClientStreamSource* source = Source();
    return source != nullptr && source->Refresh();
}

void RsVideoOutputSink::SetAudio(bool on)
{
    if (RsClientStreamSource* source = Source()) {
        source->SetAudio(on);
    }
}

void RsVideoOutputSink::Refresh()
{
    if (RsClientStreamSource* source = Source()) {
        source->Refresh();
    }
}

qint64 RsVideoOutputSink::GetPlaybackState(bool& flag0, bool& flag1, bool& flag2, bool& flag3,
                                           std::pair<int, int>& value)
{
    flag0 = false;
    flag1 = true;
    flag2 = false;
    flag3 = false;
    value = std::make_pair(-1, -1);
    RsClientStreamSource* source = Source();
    if (source == nullptr) {
        return 0;
    }
    boost::posix_time::ptime time;
    bool flags[4];
    int64_t state = 0;
    source->GetPlaybackState(time, flags, state);
    // The 64-bit value in two halves: a playback source's request id, which the
    // views compare with the playback service's counter.
    value = std::make_pair(static_cast<int>(static_cast<uint32_t>(uint64_t(state) & 0xffffffffu)),
                           static_cast<int>(static_cast<uint32_t>(uint64_t(state) >> 32)));
    flag0 = flags[0];
    flag1 = flags[1];
    flag2 = flags[2];
    flag3 = flags[3];
    return RsClientStreamSource::ToMilliseconds(time);
}

void RsVideoOutputSink::PollState()
{
    // The strong reference keeps the listener alive across all the calls below.
    const boost::shared_ptr<VideoOutputSinkListener> listener = m_listener.lock();
    RsClientStreamSource* source = Source();
    if (!listener || source == nullptr) {
        return;
    }
    // A player that has shown nothing yet reports the epoch: no picture either.
    const qint64 ms = RsClientStreamSource::ToMilliseconds(source->GetTimestamp());
    if (ms == 0) {
        listener->VideoOutputSink_OnBuffering();
    } else {
        listener->VideoOutputSink_OnFrame(ms, true);
    }
    // Sent on every poll that gets this far, false included, so the listener also learns when a
    // loss has ended.
    listener->VideoOutputSink_OnStreamLoss(source->GetStreamStats().first > 0);
}

void RsVideoOutputSink::MakeSnapshot()
{
    const boost::shared_ptr<VideoOutputSinkListener> listener = m_listener.lock();
    RsClientStreamSource* source = Source();
    if (!listener || source == nullptr) {
        return;
    }
    // A fresh owner-only file of our own, removed when this goes out of scope.
    QTemporaryFile file(QDir::tempPath() + "/capXXXXXX.bmp");
    if (!file.open()) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "MakeSnapshot: no temporary file: %s", file.errorString().toStdString());
        return;
    }
    // Opening created the file and fixed its unique name; it is closed so that the source can
    // write the picture under that name.
    file.close();
    const std::string path = QFile::encodeName(file.fileName()).toStdString();
    const int64_t ms = source->CaptureImage(path);
    // Zero means nothing was captured, and the listener is not called.
    if (ms == 0) {
        return;
    }
    QImage image;
    if (!image.load(file.fileName(), "BMP")) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "MakeSnapshot: the captured picture could not be read");
        return;
    }
    // Gives three bytes per pixel. QImage pads rows to a multiple of four bytes, so the listener
    // needs the row length too: 101 pixels use 303 bytes of a 304-byte row.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The pixels belong to the local image, so the pointer is good only during this call.
    listener->VideoOutputSink_OnSnapshot(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), ms);
}

void RsVideoOutputSink::NotifyResetZoom()
{
    if (const boost::shared_ptr<VideoOutputSinkListener> listener = m_listener.lock()) {
        listener->VideoOutputSink_OnResetZoom();
    }
}

// Each shared value is copied under its own short lock and the two mutexes are never held
// together, so no lock order arises and neither is held while drawing or in the chained callback.
int RsVideoOutputSink::OnDraw(RsDrawContext* dc, int width, int height, void* user, int pictureWidth,
                              int pictureHeight)
{
    auto* self = static_cast<RsVideoOutputSink*>(user);
    VideoRect highlight;
    VideoColor colour;
    {
        Lock lock(self->m_highlightMutex);
        highlight = self->m_highlightRect;
        colour = self->m_highlightColour;
    }
    VideoRect output;
    {
        Lock lock(self->m_outputMutex);
        output = self->m_outputRect;
    }
    if (highlight.Width() != 0 && highlight.Height() != 0) {
        // The highlight is kept in output coordinates, while drawing starts at the top of the
        // drawn area: with an offset of 75, a top of 100 is drawn at 25.
        const int offset = DrawnOffset(output.Height(), height);
        RSPlayFrameRect(dc, static_cast<int>(highlight.left), static_cast<int>(highlight.top - offset),
                        static_cast<int>(highlight.right), static_cast<int>(highlight.bottom - offset), colour.Rgb());
    }
    // Runs after the highlight, with its own user pointer instead of the sink, and decides the
    // return value.
    if (self->m_chained != nullptr) {
        return self->m_chained(dc, width, height, self->m_chainedUser, pictureWidth, pictureHeight);
    }
    return 0;
}
