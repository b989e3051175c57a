#pragma once
// Holds one player for the playback manager; releasing stops and destroys it.

#include "RSPlay.h"

#include <boost/noncopyable.hpp>

class RsPlaybackSynchronizer : private boost::noncopyable
{
public:
    explicit RsPlaybackSynchronizer(RSPlayHandle player = 0);
    // Releases a player still held, so that none outlives its holder.
    ~RsPlaybackSynchronizer();

    void Release();
    bool IsReleased() const { return m_released; }
    RSPlayHandle GetPlayer() const { return m_player; }

private:
    bool m_released = false;
    RSPlayHandle m_player = 0;
};
