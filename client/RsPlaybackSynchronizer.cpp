/*
 * Stops and then destroys the player it holds, at most once: the handle is zeroed afterwards, so a
 * second release or the destructor finds nothing to do.
 */
#include "RsPlaybackSynchronizer.h"

#include "Logging.h"

RsPlaybackSynchronizer::RsPlaybackSynchronizer(RSPlayHandle player)
    : m_player(player)
{
}

RsPlaybackSynchronizer::~RsPlaybackSynchronizer()
{
    if (m_player != 0) {
        Release();
    }
}

void RsPlaybackSynchronizer::Release()
{
    if (m_player == 0) {
        m_player = 0;
        return;
    }
    uint32_t res = RSPlayStopPlay(m_player);
    LOG_ASSERT(res == 0);
    res = RSPlayDestroyPlayInstance(m_player);
    LOG_ASSERT(res == 0);
    m_released = true;
    m_player = 0;
}
