/*
 * Hands out player library instances and takes them back through static calls that forward to one
 * shared pool object. The pool's lifetime brackets the library's: its constructor initialises the
 * library and its destructor shuts it down, so Init must come before the first Create. With reuse
 * on, freed players are parked in one of two lists, playback or live, and later Create calls draw
 * from these before making new instances. With reuse off, a freed player is destroyed at once.
 */
#include "RsPlayPool.h"

#include "Logging.h"

#include <boost/thread/thread.hpp>

RsPlayPool* RsPlayPool::m_pool = nullptr;
std::atomic<bool> RsPlayPool::m_reuse{false};

RsPlayPool::RsPlayPool()
{
    Logger::Log(LOG_INFO, "DVR_POOL", "[%s] >>>>>>>>>>>>>>>>>>>>>> RSPlayInitPlayLib: DRAW_TYPE = %s [%s]",
                boost::this_thread::get_id(), "DDRAW", "RsPlayPool::RsPlayPool");
    uint32_t res = 0;
    try {
        res = RSPlayInitPlayLib(RSPLAY_DRAW_DDRAW, 0, 0);
    } catch (...) {
        LOG_ASSERT(0);
    }
    Logger::Log(LOG_INFO, "~DVR_POOL", "[%s] ~RSPlayInitPlayLib: res=%d", boost::this_thread::get_id(), res);
    LOG_ASSERT(res == 0);
}

RsPlayPool::~RsPlayPool()
{
    // DoFree parks players without stopping them, so each is stopped here, then destroyed while
    // the library is still initialised.
    for (const std::vector<RSPlayHandle>* list : {&m_freeLive, &m_freePlay}) {
        for (RSPlayHandle player : *list) {
            uint32_t res = RSPlayStopPlay(player);
            LOG_ASSERT(res == 0);
            DestroyPlayer(player);
        }
    }
    m_freeLive.clear();
    m_freePlay.clear();
    Logger::Log(LOG_INFO, "DVR_POOL", "[%s] RSPlayDeinitPlayLib [%s]", boost::this_thread::get_id(), "~RsPlayPool");
    Logger::Log(LOG_INFO, "DMEMP", "[%s] DEINIT LIB (RSPlayDeinitPlayLib) [%s]", boost::this_thread::get_id(),
                "~RsPlayPool");
    uint32_t res = RSPlayDeinitPlayLib();
    Logger::Log(LOG_INFO, "~DVR_POOL", "[%s] ~RSPlayDeinitPlayLib: res=%d", boost::this_thread::get_id(), res);
    LOG_ASSERT(res == 0);
}

void RsPlayPool::Init()
{
    LOG_ASSERT(!m_pool);
    m_pool = new RsPlayPool();
}

void RsPlayPool::Destroy()
{
    RsPlayPool* pool = m_pool;
    // Cleared before the delete, so a Free from here on destroys its player directly instead of
    // parking it in a dying pool.
    m_pool = nullptr;
    delete pool;
}

bool RsPlayPool::IsInitialised()
{
    return m_pool != nullptr;
}

RSPlayHandle RsPlayPool::Create(int type, const std::string& tag)
{
    if (!m_pool) {
        Logger::Log(LOG_ERROR, "RSPOOL", "CREATE without a player pool [from %s]", tag);
        return 0;
    }
    return m_pool->DoCreate(type, tag);
}

void RsPlayPool::Free(RSPlayHandle player, int type, const std::string& tag)
{
    // Create returns 0 when there is no pool, so such a handle may be passed back here.
    if (player == 0) {
        return;
    }
    if (!m_pool) {
        // The pool is gone before its players: do not leave the player running.
        DestroyPlayer(player);
        return;
    }
    m_pool->DoFree(player, type, tag);
}

void RsPlayPool::SetReuse(bool reuse)
{
    m_reuse = reuse;
}

bool RsPlayPool::IsReuse()
{
    return m_reuse;
}

RSPlayHandle RsPlayPool::DoCreate(int type, const std::string& tag)
{
    boost::mutex::scoped_lock lock(m_mutex);
    Logger::Log(LOG_INFO, "RSPOOL", "[%s] CREATE: Type=%d | FreeLive=%d | FreePlay=%d [from %s]",
                boost::this_thread::get_id(), type, m_freeLive.size(), m_freePlay.size(), tag);
    RSPlayHandle player = 0;
    // Lists are last in, first out: after A and B are parked, B is handed out first. Parked
    // players are used up even if reuse has since been switched off.
    if (type == PLAYER_TYPE_PLAYBACK) {
        if (!m_freePlay.empty()) {
            player = m_freePlay.back();
            m_freePlay.pop_back();
            Logger::Log(LOG_INFO, "RSPOOL", "RSPlayReusePlayer: %s", player);
        } else {
            player = RSPlayCreatePlayInstance(PLAYER_TYPE_PLAYBACK);
        }
    } else {
        if (!m_freeLive.empty()) {
            player = m_freeLive.back();
            m_freeLive.pop_back();
        } else {
            player = RSPlayCreatePlayInstance(type);
        }
    }
    return player;
}

void RsPlayPool::DoFree(RSPlayHandle player, int type, const std::string&)
{
    // The type must match the one given to Create, as it alone picks the list.
    if (m_reuse) {
        boost::mutex::scoped_lock lock(m_mutex);
        (type == PLAYER_TYPE_PLAYBACK ? m_freePlay : m_freeLive).push_back(player);
        return;
    }
    DestroyPlayer(player);
}

void RsPlayPool::DestroyPlayer(RSPlayHandle player)
{
    uint32_t res = RSPlayDestroyPlayInstance(player);
    LOG_ASSERT(res == 0);
}
