#include "FramePacer.h"

#include "VideoWidget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// A screen that reports no rate, or an implausible one, is taken for 60 Hz.
qint64 displayFrameNs()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    double hz = screen != nullptr ? screen->refreshRate() : 0.0;
    if (!(hz >= 20.0 && hz <= 500.0)) {
        hz = 60.0;
    }
    return qint64(std::llround(1e9 / hz));
}

}  // namespace

std::shared_ptr<FramePacer> FramePacer::instance()
{
    // The application holds its pacer through a child that goes with it; a
    // later application makes its own, while widgets of the earlier one keep
    // theirs.
    struct Holder : QObject {
        Holder(std::shared_ptr<FramePacer> held, QObject* parent) : QObject(parent), pacer(std::move(held)) {}
        const std::shared_ptr<FramePacer> pacer;
    };
    static QPointer<Holder> holder;
    if (holder.isNull()) {
        holder = new Holder(std::shared_ptr<FramePacer>(new FramePacer), QCoreApplication::instance());
    }
    return holder->pacer;
}

FramePacer::FramePacer()
    : m_frameNs(displayFrameNs())
{
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_nextFrame, &QTimer::timeout, this, [this] {
        ++m_wakeUps;
        handOn(true);
    });
}

FramePacer::~FramePacer() = default;

void FramePacer::markDrawn(VideoWidget* widget)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drawn.push_back(widget);
        wake = !m_posted;
        m_posted = true;
    }
    if (wake) {
        QMetaObject::invokeMethod(this, [this] { batchPosted(); }, Qt::QueuedConnection);
    }
}

void FramePacer::forget(VideoWidget* widget)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drawn.erase(std::remove(m_drawn.begin(), m_drawn.end(), widget), m_drawn.end());
    }
    for (std::vector<VideoWidget*>* batch : m_handing) {
        std::replace(batch->begin(), batch->end(), widget, static_cast<VideoWidget*>(nullptr));
    }
}

void FramePacer::batchPosted()
{
    ++m_wakeUps;
    const qint64 since = m_sinceHandOff.isValid() ? m_sinceHandOff.nsecsElapsed() : m_frameNs;
    if (since >= m_frameNs) {
        handOn(false);
        return;
    }
    // Pictures drawn until then join the batch: no further wake-up is posted.
    const qint64 waitNs = m_frameNs - since;
    m_nextFrame.start(int((waitNs + 999999) / 1000000));
}

void FramePacer::handOn(bool ticking)
{
    std::vector<VideoWidget*> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_drawn);
        // A batch that came within a frame of the last (it waited for the
        // tick) tells of pictures faster than the frames: the tick goes on
        // taking them. A batch posted a frame or more after the last, or none
        // at all, leaves the next picture to post a wake-up.
        m_posted = ticking && !batch.empty();
    }
    if (batch.empty()) {
        return;
    }
    m_sinceHandOff.start();
    ++m_handOffs;
    if (ticking) {
        m_nextFrame.start(int((m_frameNs + 999999) / 1000000));
    }
    m_handing.push_back(&batch);
    // Every widget marks itself dirty before the one paint pass runs.
    for (size_t n = 0; n < batch.size(); ++n) {
        if (VideoWidget* widget = batch[n]) {
            widget->repaintPicture();
        }
    }
    m_handing.pop_back();
}
