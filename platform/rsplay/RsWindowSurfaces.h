#pragma once
// The latest picture drawn into each window, and the windows' sizes, for the
// widgets that paint them.

#include "RsPlayHooks.h"

#include <functional>
#include <mutex>
#include <unordered_map>

namespace rsplay {

// Where a picture of that size goes in a window: all of it, or centred in its
// proportions.
QRect FitInto(const QSize& picture, int windowWidth, int windowHeight, bool keepProportion);

class RsWindowSurfaces {
public:
    static RsWindowSurfaces& Instance();

    void Publish(RsWindow window, Surface surface);
    bool Get(RsWindow window, Surface& out) const;
    // A window's new size places its latest picture anew, as a player redraws a
    // window it was resized (a paused one draws no new picture to show it).
    void SetSize(RsWindow window, int width, int height);
    // False when the window's size was never given.
    bool GetSize(RsWindow window, int& width, int& height) const;
    // Runs after each Publish for the window, under a lock of the listeners'
    // own (not the surfaces'): once the listener is replaced or forgotten, the
    // old one is never called again. A listener must not set or forget one.
    void SetListener(RsWindow window, std::function<void()> listener);
    // Drops the window's surface, size and listener (the window is gone).
    void Forget(RsWindow window);
    // Drops every surface (library shut down).
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::unordered_map<RsWindow, Surface> m_surfaces;
    std::unordered_map<RsWindow, std::pair<int, int>> m_sizes;
    mutable std::mutex m_listenerMutex;
    std::unordered_map<RsWindow, std::function<void()>> m_listeners;  // guarded by m_listenerMutex
};

}  // namespace rsplay
