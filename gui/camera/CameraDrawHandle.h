#pragma once
// What the player's drawing thread reaches of a camera tile. The tile's
// connection hands the player this handle, never the tile: it outlives the
// tile (tile and connection share it) and is emptied, under its lock, before
// the tile goes, so a late drawing callback finds nobody and returns.

#include "RSPlay.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CameraPanel;

class CameraDrawHandle
{
public:
    explicit CameraDrawHandle(CameraPanel* camera);
    CameraDrawHandle(const CameraDrawHandle&) = delete;
    CameraDrawHandle& operator=(const CameraDrawHandle&) = delete;

    // The tile is going: no callback reaches it after this returns.
    void release();
    // Drawing callbacks that ran through this handle (tiles' tests count them).
    uint64_t callbacks() const { return m_callbacks.load(); }

    // The player's drawing callback; user is the handle.
    static int onDraw(RsDrawContext* dc, int width, int height, void* user, int pictureWidth, int pictureHeight);

private:
    std::mutex m_mutex;
    CameraPanel* m_camera;
    std::atomic<uint64_t> m_callbacks{0};
};
