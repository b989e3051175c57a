#pragma once
// The window a tile's video is drawn into. It is no native window: it owns an
// opaque window id of its own (never reused), registered with the player
// library through its video output, and paints that window's latest picture
// (with the frames the drawing callback added). A new picture asks the frame
// pacer for one repaint on the GUI thread; pictures that arrive before it runs
// share it. What lies over the picture (the tile's names and time) is painted
// in the same pass by the widget's overlay.

#include "RSPlay.h"

#include <QFrame>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

class FramePacer;
class RsVideoOutput;
class VideoOverlay;

class VideoWidget : public QFrame
{
    Q_OBJECT

public:
    explicit VideoWidget(QWidget* parent = nullptr);
    ~VideoWidget() override;

    boost::shared_ptr<RsVideoOutput> videoOutput() const { return m_videoOutput; }
    RsWindow windowId() const { return m_window; }
    // Any thread: a picture was drawn into the window (the player library
    // tells it for the widget's own window).
    void pictureDrawn();
    // Pictures drawn while another was still waiting for its paint: each
    // replaced the one before it, which was never painted.
    uint64_t supersededPictures() const { return m_superseded.load(std::memory_order_relaxed); }
    // The serial of the picture painted last (0: none since the widget was made
    // or cleared).
    uint64_t paintedSerial() const { return m_paintedSerial; }
    // Shows none of the pictures drawn so far, only the next one drawn: the
    // stream that drew them is gone, and another's first picture is on its way.
    void clearPicture();
    // While blanked the widget shows black, whatever pictures are drawn.
    void setBlanked(bool blanked);
    bool isBlanked() const { return m_blanked; }
    // Painted over the picture in each paint of the widget (null: nothing).
    // The overlay tells the widget to repaint when what it paints changes.
    void setOverlay(VideoOverlay* overlay);
    VideoOverlay* overlay() const { return m_overlay; }

signals:
    // GUI thread: a new picture is about to be painted. What goes with it on
    // screen (its time) changes now, so that one repaint shows both.
    void pictureArrived();
    void showErrorExpected(QString msg);
    void statisticsUpdated(double avg, double stddev);

public slots:
    void stopRender(bool) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class FramePacer;
    // GUI thread, from the pacer: the widget's turn in the next paint pass.
    void repaintPicture();
    // The latest picture (or black) where the region asks for paint.
    void paintPicture(QPainter& painter, const QRegion& region);

    const std::shared_ptr<FramePacer> m_pacer;
    const RsWindow m_window;
    boost::shared_ptr<RsVideoOutput> m_videoOutput;
    std::atomic<bool> m_repaintPending{false};
    std::atomic<uint64_t> m_superseded{0};
    uint64_t m_paintedSerial = 0;
    uint64_t m_clearedSerial = 0;  // the window's picture when cleared (0: never cleared)
    bool m_blanked = false;
    VideoOverlay* m_overlay = nullptr;
    // Where the last picture painted stood (empty: none, or black painted):
    // a new picture in the same place leaves the bars beside it as they are.
    QRect m_paintedDrawn;
};
