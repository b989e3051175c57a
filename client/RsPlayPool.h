#pragma once
// The one owner of the player library: sets it up and shuts it down, and
// hands out players (keeping released ones for reuse when that is switched on).

#include "RSPlay.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <string>
#include <vector>

class RsPlayPool : private boost::noncopyable
{
public:
    enum PlayerType {
        PLAYER_TYPE_PLAYBACK = RSPLAY_TYPE_PLAYBACK,
        PLAYER_TYPE_LIVE = RSPLAY_TYPE_LIVE,
    };

    ~RsPlayPool();

    // Creates the pool (a second one is a failed internal check).
    static void Init();
    // Destroys the pool, if any; no player stream may exist any more.
    static void Destroy();
    static bool IsInitialised();
    // A player of the type (1 playback, any other value live), reused or new;
    // 0 without a pool or when the library makes none.
    static RSPlayHandle Create(int type, const std::string& tag);
    // Takes back a player: kept for reuse when reuse is on, else destroyed.
    static void Free(RSPlayHandle player, int type, const std::string& tag);

    // Off unless switched on; nothing in the client switches it on.
    static void SetReuse(bool reuse);
    static bool IsReuse();

private:
    RsPlayPool();
    RSPlayHandle DoCreate(int type, const std::string& tag);
    void DoFree(RSPlayHandle player, int type, const std::string& tag);
    static void DestroyPlayer(RSPlayHandle player);

    boost::mutex m_mutex;
    std::vector<RSPlayHandle> m_freeLive;
    std::vector<RSPlayHandle> m_freePlay;

    // A plain pointer, not an owning static: a process that ends through exit()
    // with the pool still up (Qt does so when the X server goes away) must not
    // shut the library down from static destruction while stream threads still
    // hold players. The client's own teardown destroys the pool.
    static RsPlayPool* m_pool;
    static std::atomic<bool> m_reuse;
};
