#pragma once
// The latest picture drawn into each window, and the windows' sizes, for the
// widgets that paint them.

#include "RsPlayHooks.h"

#include <mutex>
#include <unordered_map>

namespace rsplay {

class RsWindowSurfaces {
public:
    static RsWindowSurfaces& Instance();

    void Publish(RsWindow window, Surface surface);
    bool Get(RsWindow window, Surface& out) const;
    void SetSize(RsWindow window, int width, int height);
    // False when the window's size was never given.
    bool GetSize(RsWindow window, int& width, int& height) const;
    // Drops the window's surface and size (the window is gone).
    void Forget(RsWindow window);
    // Drops every surface (library shut down).
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::unordered_map<RsWindow, Surface> m_surfaces;
    std::unordered_map<RsWindow, std::pair<int, int>> m_sizes;
};

}  // namespace rsplay
