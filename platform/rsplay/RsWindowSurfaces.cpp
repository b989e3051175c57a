#include "RsWindowSurfaces.h"

#include <algorithm>

namespace rsplay {

QRect FitInto(const QSize& picture, int windowWidth, int windowHeight, bool keepProportion)
{
    if (!keepProportion || picture.isEmpty()) {
        return QRect(0, 0, windowWidth, windowHeight);
    }
    QSize fitted = picture.scaled(windowWidth, windowHeight, Qt::KeepAspectRatio);
    return QRect((windowWidth - fitted.width()) / 2, (windowHeight - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

RsWindowSurfaces& RsWindowSurfaces::Instance()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static RsWindowSurfaces& instance = *new RsWindowSurfaces;
    return instance;
}

void RsWindowSurfaces::Publish(RsWindow window, Surface surface)
{
    // The painting thread takes the surfaces' lock for every window it
    // paints, while every player's thread publishes into it: the lock is held
    // only to swap the picture in. The picture replaced is let go after it (its
    // memory handed back to the system, a costly call), and the listener is
    // told under a lock of its own.
    Surface replaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Surface& slot = m_surfaces[window];
        surface.serial = slot.serial + 1;
        replaced = std::move(slot);
        slot = std::move(surface);
    }
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    const auto listener = m_listeners.find(window);
    if (listener != m_listeners.end()) {
        listener->second();
    }
}

void RsWindowSurfaces::SetListener(RsWindow window, std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    if (listener) {
        m_listeners[window] = std::move(listener);
    } else {
        m_listeners.erase(window);
    }
}

bool RsWindowSurfaces::Get(RsWindow window, Surface& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_surfaces.find(window);
    if (it == m_surfaces.end()) {
        return false;
    }
    out = it->second;
    return true;
}

void RsWindowSurfaces::SetSize(RsWindow window, int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!(width > 0 && height > 0)) {
        m_sizes.erase(window);
        return;
    }
    width = std::min(width, kMaxCoordinate);
    height = std::min(height, kMaxCoordinate);
    const auto old = m_sizes.find(window);
    const auto surface = m_surfaces.find(window);
    if (old != m_sizes.end() && surface != m_surfaces.end() && old->second != std::make_pair(width, height)) {
        Surface& s = surface->second;
        // The picture filled the old window unless it kept its proportions.
        const bool keep = s.drawn != QRect(0, 0, old->second.first, old->second.second);
        const QRect drawn = FitInto(s.shownSize.isEmpty() ? s.picture.size() : s.shownSize, width, height, keep);
        if (!s.drawn.isEmpty()) {
            const double sx = double(drawn.width()) / s.drawn.width();
            const double sy = double(drawn.height()) / s.drawn.height();
            for (FramedRect& frame : s.frames) {
                frame.left = int(frame.left * sx);
                frame.right = int(frame.right * sx);
                frame.top = int(frame.top * sy);
                frame.bottom = int(frame.bottom * sy);
            }
        }
        s.drawn = drawn;
    }
    m_sizes[window] = {width, height};
}

bool RsWindowSurfaces::GetSize(RsWindow window, int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sizes.find(window);
    if (it == m_sizes.end()) {
        return false;
    }
    width = it->second.first;
    height = it->second.second;
    return true;
}

void RsWindowSurfaces::Forget(RsWindow window)
{
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        m_listeners.erase(window);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_surfaces.erase(window);
    m_sizes.erase(window);
}

void RsWindowSurfaces::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_surfaces.clear();
}

}  // namespace rsplay
