/*
 * Shares one mutex between the player's drawing callback and the tile's teardown.
 */
#include "CameraDrawHandle.h"

#include "CameraPanel.h"

CameraDrawHandle::CameraDrawHandle(CameraPanel* camera)
    : m_camera(camera)
{
}

void CameraDrawHandle::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_camera = nullptr;
}

int CameraDrawHandle::onDraw(RsDrawContext*, int width, int height, void* user, int, int)
{
    auto* self = static_cast<CameraDrawHandle*>(user);
    // Held through onVideoSize, so release() waits for a running callback; onVideoSize must not
    // call release(), as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(self->m_mutex);
    if (self->m_camera == nullptr) {
        return 0;
    }
    ++self->m_callbacks;
    self->m_camera->onVideoSize(width, height);
    return 0;
}
