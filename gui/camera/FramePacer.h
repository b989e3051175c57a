#pragma once
// Hands the video widgets' new pictures to the GUI thread. The players' threads
// tell it of each picture; the first of a batch wakes the GUI thread once, and
// the widgets of the batch repaint together, at most once per display frame:
// a view paints all its new pictures in one paint pass, not one pass each.
//
// markDrawn runs on any thread; everything else on the GUI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <mutex>
#include <vector>

class VideoWidget;

// No signals or slots of its own: its calls are typed.
class FramePacer : public QObject
{
public:
    // The application's pacer, made on first use (GUI thread).
    static FramePacer* instance();

    // Any thread: the widget has a new picture. A widget is given once per
    // batch by its caller (it asks again only after its repaint was handed on).
    void markDrawn(VideoWidget* widget);
    // The widget goes away: it is not handed on after this.
    void forget(VideoWidget* widget);
    // The shortest time between two hand-offs: one display frame.
    qint64 frameNs() const { return m_frameNs; }

private:
    explicit FramePacer(QObject* parent);
    // GUI thread: a batch was posted; hands it on now or at the next frame.
    void batchPosted();
    void handOn();

    std::mutex m_mutex;
    std::vector<VideoWidget*> m_drawn;  // guarded by m_mutex
    bool m_posted = false;              // guarded by m_mutex: a wake-up is on its way or a hand-off is timed
    std::vector<VideoWidget*> m_handing;  // the batch being handed on; a forgotten widget is nulled
    QElapsedTimer m_sinceHandOff;
    qint64 m_frameNs;
    QTimer m_nextFrame;
};
