#pragma once
// Hands the video widgets' new pictures to the GUI thread. The players' threads
// tell it of each picture; the first of a batch wakes the GUI thread once, and
// the widgets of the batch repaint together, at most once per display frame:
// a view paints all its new pictures in one paint pass, not one pass each.
// While pictures come faster than the frames, the GUI thread is not woken by
// them at all: the pacer's own frame tick takes each frame's batch, one
// wake-up a frame, and stops at the first frame without a picture.
//
// markDrawn runs on any thread; everything else on the GUI thread.
//
// The widgets share the pacer's ownership with the application: a widget that
// outlives the application (or is made before a later one) still talks to a
// live pacer.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>
#include <vector>

class VideoWidget;

// No signals or slots of its own: its calls are typed.
class FramePacer : public QObject
{
public:
    // The application's pacer, made on first use (GUI thread). It lives while
    // the application or any holder of it does.
    static std::shared_ptr<FramePacer> instance();
    ~FramePacer() override;

    // Any thread: the widget has a new picture. A widget is given once per
    // batch by its caller (it asks again only after its repaint was handed on).
    void markDrawn(VideoWidget* widget);
    // The widget goes away: it is not handed on after this.
    void forget(VideoWidget* widget);
    // The shortest time between two hand-offs: one display frame.
    qint64 frameNs() const { return m_frameNs; }
    // How often the GUI thread was woken for the pacer (a posted batch or a
    // frame tick), and how many batches it handed on.
    quint64 wakeUps() const { return m_wakeUps; }
    quint64 handOffs() const { return m_handOffs; }

private:
    FramePacer();
    // GUI thread: a batch was posted; hands it on now or at the next frame.
    void batchPosted();
    // GUI thread: hands on what was drawn since the last hand-off. On the
    // frame tick (`ticking`) a batch keeps the tick going to the next frame;
    // an empty one stops it, and the next picture posts a wake-up again.
    void handOn(bool ticking);

    std::mutex m_mutex;
    std::vector<VideoWidget*> m_drawn;  // guarded by m_mutex
    // Guarded by m_mutex: a wake-up is on its way or the frame tick runs, and
    // takes what is drawn; a new picture posts nothing.
    bool m_posted = false;
    // The batches being handed on, innermost last: a widget's repaint can run
    // an event loop that hands on the next batch before its own is through. A
    // forgotten widget is nulled in each.
    std::vector<std::vector<VideoWidget*>*> m_handing;
    QElapsedTimer m_sinceHandOff;
    qint64 m_frameNs;
    QTimer m_nextFrame;
    quint64 m_wakeUps = 0;
    quint64 m_handOffs = 0;
};
