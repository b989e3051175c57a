#include "RsWindowSurfaces.h"

#include <algorithm>

namespace rsplay {

RsWindowSurfaces& RsWindowSurfaces::Instance()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static RsWindowSurfaces& instance = *new RsWindowSurfaces;
    return instance;
}

void RsWindowSurfaces::Publish(RsWindow window, Surface surface)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Surface& slot = m_surfaces[window];
    surface.serial = slot.serial + 1;
    slot = std::move(surface);
    const auto listener = m_listeners.find(window);
    if (listener != m_listeners.end()) {
        listener->second();
    }
}

void RsWindowSurfaces::SetListener(RsWindow window, std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
    if (width > 0 && height > 0) {
        m_sizes[window] = {std::min(width, kMaxCoordinate), std::min(height, kMaxCoordinate)};
    } else {
        m_sizes.erase(window);
    }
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_surfaces.erase(window);
    m_sizes.erase(window);
    m_listeners.erase(window);
}

void RsWindowSurfaces::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_surfaces.clear();
}

}  // namespace rsplay
