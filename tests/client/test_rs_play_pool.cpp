// The player pool against the stand-in player library.

#include "PlayerLogCapture.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"
#include "RsPlaybackSynchronizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

class PlayPoolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Static setting that a test may leave on; a later test that counts players after Free
        // relies on it being off.
        RsPlayPool::SetReuse(false);
        // Also reached when an ASSERT ends a test early, so the next Init does not meet a leftover
        // pool and fail its check.
        RsPlayPool::Destroy();
    }
    // Destroyed only after TearDown has run, so it is still in place while the pool shuts down
    // there.
    PlayerLogCapture log;
};

TEST_F(PlayPoolTest, SetsTheLibraryUpOnceAndShutsItDown)
{
    EXPECT_FALSE(rsplay::IsLibraryInitialised());
    RsPlayPool::Init();
    EXPECT_TRUE(RsPlayPool::IsInitialised());
    EXPECT_TRUE(rsplay::IsLibraryInitialised());
    EXPECT_EQ(1, log.Count("RSPlayInitPlayLib: DRAW_TYPE = DDRAW [RsPlayPool::RsPlayPool]"));
    EXPECT_EQ(1, log.Count("~RSPlayInitPlayLib: res=0"));

    RsPlayPool::Destroy();  // empty lists: nothing stopped or destroyed, the library still shut down
    EXPECT_FALSE(RsPlayPool::IsInitialised());
    EXPECT_FALSE(rsplay::IsLibraryInitialised());
    EXPECT_EQ(1, log.Count("RSPlayDeinitPlayLib [~RsPlayPool]"));
    EXPECT_EQ(1, log.Count("DEINIT LIB (RSPlayDeinitPlayLib) [~RsPlayPool]"));
    EXPECT_EQ(1, log.Count("~RSPlayDeinitPlayLib: res=0"));
    RsPlayPool::Destroy();  // no pool: nothing happens
}

TEST_F(PlayPoolTest, CreatesDistinctPlayersAndDestroysReturnedOnes)
{
    RsPlayPool::Init();
    RSPlayHandle a = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_LIVE, "first");
    RSPlayHandle b = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_LIVE, "second");
    EXPECT_NE(0u, a);
    EXPECT_NE(0u, b);
    EXPECT_NE(a, b);
    // The counts cover returned players waiting for reuse, not those handed out, so the second
    // creation also logs FreeLive=0 while the first player is alive.
    EXPECT_EQ(1, log.Count("CREATE: Type=2 | FreeLive=0 | FreePlay=0 [from first]"));
    EXPECT_EQ(1, log.Count("CREATE: Type=2 | FreeLive=0 | FreePlay=0 [from second]"));
    rsplay::PlayerState state;
    ASSERT_TRUE(rsplay::GetPlayerState(a, state));
    EXPECT_EQ(RSPLAY_TYPE_LIVE, state.type);

    RSPlayHandle p = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_PLAYBACK, "play");
    ASSERT_TRUE(rsplay::GetPlayerState(p, state));
    EXPECT_EQ(RSPLAY_TYPE_PLAYBACK, state.type);
    EXPECT_EQ(3, rsplay::LivePlayerCount());

    // Reuse off: a returned player is destroyed, not listed.
    RsPlayPool::Free(p, RsPlayPool::PLAYER_TYPE_PLAYBACK, "RsPlayPool::Free");
    EXPECT_EQ(2, rsplay::LivePlayerCount());
    RSPlayHandle q = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_PLAYBACK, "again");
    // The handle of a destroyed player is not given out again, so a stale copy of p cannot match
    // the new player.
    EXPECT_NE(p, q);
    EXPECT_EQ(1, log.Count("FreePlay=0 [from again]"));
    for (RSPlayHandle h : {a, b, q}) {
        // Each player goes back under the type it was created with; only q is a playback player
        // here.
        RsPlayPool::Free(h, h == q ? RsPlayPool::PLAYER_TYPE_PLAYBACK : RsPlayPool::PLAYER_TYPE_LIVE, "end");
    }
    EXPECT_EQ(0, rsplay::LivePlayerCount());
}

TEST_F(PlayPoolTest, ReuseHandsOutReturnedPlayersAndShutdownEndsThem)
{
    RsPlayPool::Init();
    RsPlayPool::SetReuse(true);
    RSPlayHandle p = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_PLAYBACK, "one");
    RSPlayHandle l = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_LIVE, "two");
    RsPlayPool::Free(p, RsPlayPool::PLAYER_TYPE_PLAYBACK, "RsPlayPool::Free");
    RsPlayPool::Free(l, RsPlayPool::PLAYER_TYPE_LIVE, "RsPlayPool::Free");
    EXPECT_EQ(2, rsplay::LivePlayerCount()) << "kept for reuse";

    EXPECT_EQ(p, RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_PLAYBACK, "three"));
    // The counts are logged before a player is taken from its list: p and l are both waiting,
    // hence 1 and 1, although p is about to leave.
    EXPECT_EQ(1, log.Count("CREATE: Type=1 | FreeLive=1 | FreePlay=1 [from three]"));
    std::ostringstream reuse;
    reuse << "RSPlayReusePlayer: " << p;
    EXPECT_EQ(1, log.Count(reuse.str()));
    // Puts p back so that Destroy finds both players in the pool; a player still handed out would
    // survive it.
    RsPlayPool::Free(p, RsPlayPool::PLAYER_TYPE_PLAYBACK, "RsPlayPool::Free");

    RsPlayPool::Destroy();
    EXPECT_EQ(0, rsplay::LivePlayerCount()) << "kept players end with the pool";
}

TEST_F(PlayPoolTest, WithoutAPoolNothingIsCreatedAndReturnedPlayersStillEnd)
{
    EXPECT_EQ(0u, RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_LIVE, "early"));
    EXPECT_EQ(1, log.Count("CREATE without a player pool [from early]"));

    RsPlayPool::Init();
    RSPlayHandle p = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_LIVE, "x");
    // A second library user keeps the library up after the pool is gone.
    ASSERT_EQ(RSPLAY_OK, RSPlayInitPlayLib(RSPLAY_DRAW_DDRAW, 0, 0));
    RsPlayPool::Destroy();
    EXPECT_EQ(1, rsplay::LivePlayerCount());
    // With no pool there is no list to return to, so Free destroys the player itself.
    RsPlayPool::Free(p, RsPlayPool::PLAYER_TYPE_LIVE, "late");
    EXPECT_EQ(0, rsplay::LivePlayerCount());
    // Balances the extra initialisation above; otherwise the library would stay up and the next
    // test would not start from a library that is down.
    ASSERT_EQ(RSPLAY_OK, RSPlayDeinitPlayLib());
}

TEST_F(PlayPoolTest, SecondInitIsAFailedCheck)
{
    // This style starts the test binary again and runs this test up to the death statement, so the
    // child has its own first Init behind it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RsPlayPool::Init();
    EXPECT_DEATH(
        {
            SetLogger(nullptr);  // the check's line goes to standard error
            RsPlayPool::Init();
        },
        "Assertion failed: !m_pool");
}

TEST_F(PlayPoolTest, AProcessThatExitsWithThePoolUpEndsCleanly)
{
    // Qt ends the client with exit() when the X server goes away, with the
    // pool up and players running; static destruction must not shut the
    // library down under them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Status 3 can only come from the exit call at the end, so a crash during static destruction,
    // which std::exit runs, fails the test.
    EXPECT_EXIT(
        {
            RsPlayPool::Init();
            RSPlayHandle p = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_LIVE, "left running");
            if (p == 0 || RSPlayStartPlay(p) != RSPLAY_OK) {
                // Skips static destruction and uses a different status, so a failed setup is not
                // taken for a clean exit.
                std::_Exit(4);
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(PlayPoolTest, SynchronizerReleaseStopsAndDestroysItsPlayer)
{
    RsPlayPool::Init();
    RsPlaybackSynchronizer empty;
    empty.Release();
    EXPECT_FALSE(empty.IsReleased()) << "nothing held: only the handle is cleared";
    EXPECT_EQ(0u, empty.GetPlayer());

    RSPlayHandle p = RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_PLAYBACK, "sync");
    // Release is to meet a running player, not one that was merely created.
    ASSERT_EQ(RSPLAY_OK, RSPlayStartPlay(p));
    RsPlaybackSynchronizer sync(p);
    EXPECT_EQ(p, sync.GetPlayer());
    sync.Release();
    EXPECT_TRUE(sync.IsReleased());
    EXPECT_EQ(0u, sync.GetPlayer());
    EXPECT_EQ(0, rsplay::LivePlayerCount());

    {
        // No Release call here: leaving the block must end the player through the destructor.
        RsPlaybackSynchronizer held(RsPlayPool::Create(RsPlayPool::PLAYER_TYPE_PLAYBACK, "held"));
        EXPECT_EQ(1, rsplay::LivePlayerCount());
    }
    EXPECT_EQ(0, rsplay::LivePlayerCount()) << "a holder does not leave its player behind";
}

}  // namespace
