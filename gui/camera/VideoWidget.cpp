#include "VideoWidget.h"

#include "FramePacer.h"
#include "RsPlayHooks.h"
#include "RsVideoOutput.h"
#include "VideoOverlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// Window ids of the video widgets: far from any small number a test or the
// player may use, and counted up so that no id is ever used twice.
std::atomic<RsWindow> s_nextWindow{RsWindow(0x5157000000ULL)};

}  // namespace

VideoWidget::VideoWidget(QWidget* parent)
    : QFrame(parent)
    , m_pacer(FramePacer::instance())
    , m_window(s_nextWindow++)
    , m_videoOutput(RsVideoOutput::Create(m_window))
{
    setPalette(QPalette(Qt::black));
    setAutoFillBackground(false);
    setMouseTracking(false);
    // Everything is painted by paintEvent; nothing below shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Told once the new picture can be read: a repaint asked for earlier (from
    // the drawing callback) could paint the picture before it, and the new one
    // would wait for the next.
    rsplay::SetWindowListener(m_window, [this] { pictureDrawn(); });
}

VideoWidget::~VideoWidget()
{
    // No picture is told of after this; one told already is not handed on.
    rsplay::ForgetWindow(m_window);
    m_pacer->forget(this);
}

void VideoWidget::pictureDrawn()
{
    // However many pictures come between two display frames, the widget is
    // handed on once, with the latest.
    if (!m_repaintPending.exchange(true)) {
        m_pacer->markDrawn(this);
    } else {
        m_superseded.fetch_add(1, std::memory_order_relaxed);
    }
}

void VideoWidget::repaintPicture()
{
    m_repaintPending.store(false);
    // Most new pictures stand where the last one stood: then the bars beside
    // it, and whatever lies over them, need no new paint.
    rsplay::Surface surface;
    if (!m_paintedDrawn.isEmpty() && !m_blanked && rsplay::GetWindowSurface(m_window, surface) &&
        surface.drawn == m_paintedDrawn) {
        update(m_paintedDrawn);
    } else {
        update();
    }
    emit pictureArrived();
}

void VideoWidget::setOverlay(VideoOverlay* overlay)
{
    if (overlay != m_overlay) {
        m_overlay = overlay;
        update();
    }
}

void VideoWidget::clearPicture()
{
    rsplay::Surface surface;
    m_clearedSerial = rsplay::GetWindowSurface(m_window, surface) ? surface.serial : 0;
    m_paintedSerial = 0;
    update();
}

void VideoWidget::setBlanked(bool blanked)
{
    if (blanked != m_blanked) {
        m_blanked = blanked;
        update();
    }
}

void VideoWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    rsplay::SetWindowSize(m_window, width(), height());
}

void VideoWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintPicture(painter, event->region());
    if (m_overlay != nullptr) {
        m_overlay->paintOverPicture(painter);
    }
}

void VideoWidget::paintPicture(QPainter& painter, const QRegion& region)
{
    rsplay::Surface surface;
    // Serials only count up, unless the player library was shut down and its
    // windows' pictures went with it: a picture is new if its serial differs.
    if (m_blanked || !rsplay::GetWindowSurface(m_window, surface) || surface.picture.isNull() ||
        (m_clearedSerial != 0 && surface.serial == m_clearedSerial)) {
        painter.fillRect(rect(), Qt::black);
        m_paintedDrawn = QRect();
        return;
    }
    const QRect drawn = surface.drawn;
    // Bars beside the picture, where they are to be painted; the picture itself
    // covers the rest (mostly all of it).
    if (!drawn.contains(region.boundingRect())) {
        const QRegion bars = QRegion(rect()).subtracted(QRegion(drawn)).intersected(region);
        for (const QRect& bar : bars) {
            painter.fillRect(bar, Qt::black);
        }
    }
    // The raster engine copies a picture with its fast loops only under a clip
    // of one rectangle; a region of several (the picture with a label's
    // rectangle beside it) would send every pixel through its generic path.
    // So each rectangle of the region gets a copy of its own.
    // (The painter's clip is the event's region until another is set.)
    const bool oneRectangle = region.rectCount() <= 1;
    for (const QRect& part : region.intersected(drawn)) {
        if (!oneRectangle) {
            painter.setClipRect(part);
        }
        if (surface.picture.size() == drawn.size()) {
            painter.drawImage(drawn.topLeft(), surface.picture);
        } else {
            painter.drawImage(drawn, surface.picture);
        }
    }
    if (!oneRectangle) {
        painter.setClipping(false);
    }
    for (const rsplay::FramedRect& frame : surface.frames) {
        painter.setPen(QPen(QColor(QRgb(0xFF000000u | frame.rgb)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(frame.left, frame.top), QPoint(frame.right, frame.bottom))
                             .normalized()
                             .translated(drawn.topLeft()));
    }
    for (const rsplay::OsdLine& line : surface.osd) {
        painter.setPen(QColor(QRgb(0xFF000000u | line.rgb)));
        // Boxes are in the picture's own pixels, whatever size it was decoded at.
        const QSize own = surface.shownSize.isEmpty() ? surface.picture.size() : surface.shownSize;
        const double sx = own.width() > 0 ? double(drawn.width()) / own.width() : 1.0;
        const double sy = own.height() > 0 ? double(drawn.height()) / own.height() : 1.0;
        const QRect box(drawn.left() + int(line.box.left() * sx), drawn.top() + int(line.box.top() * sy),
                        int(line.box.width() * sx), int(line.box.height() * sy));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(line.text));
    }
    m_paintedSerial = surface.serial;
    // A picture in a new place painted only in part has bars still to paint.
    m_paintedDrawn = drawn == m_paintedDrawn || region.contains(rect()) ? drawn : QRect();
}
