#pragma once
// The network library's record-play callbacks reach a playback source only
// through one of these: the playback manager makes one per record play and
// cuts it from its source before the source or the record play goes, so a
// record play that is being closed never reaches a source that is gone.

#include <boost/thread/mutex.hpp>

#include <cstdint>

class RsNetPlaybackStreamSource;

class RsNetPlaybackProxy
{
public:
    explicit RsNetPlaybackProxy(RsNetPlaybackStreamSource* source);
    RsNetPlaybackProxy(const RsNetPlaybackProxy&) = delete;
    RsNetPlaybackProxy& operator=(const RsNetPlaybackProxy&) = delete;

    // Once it returns, no callback reaches the source any more.
    void ClearSource();
    bool HasSource();

    // user: the proxy. 1 when the player took the frame, else 0.
    static int32_t DataCallback(const uint8_t* frame, uint32_t length, void* user);
    static void StatusCallback(uint32_t code, void* user);

    // The client is ending: status messages are ignored from now on, unlogged.
    static void Shutdown();
    static bool IsShuttingDown();

private:
    boost::mutex m_mutex;
    RsNetPlaybackStreamSource* m_source;
};
