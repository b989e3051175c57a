/*
 * Lets a test drive a player in repeatable steps. Feed queues pictures 40 ms apart in picture
 * time, Advance moves the manual clock, and Settled waits for the player and returns the state to
 * check. The clock step names no player, but the wait covers only the one given.
 */
#pragma once
// A player test's fixture: the library set up with the manual clock, players
// fed with small pictures, and waits until the render thread has acted.

#include "RSPlay.h"
#include "RsPlayHooks.h"
#include "RsTestFrames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace rstest {

using namespace std::chrono_literals;

constexpr uint64_t kT0 = 1700000000000000ull;  // a picture time in 2023
constexpr uint64_t kStep = 40000;              // 25 fps
constexpr RsWindow kW1 = 0x1001;
constexpr RsWindow kW2 = 0x1002;
constexpr RsWindow kW3 = 0x1003;

inline const QByteArray& Jpeg()
{
    // Encoded on the first call only; later calls share the same bytes.
    static const QByteArray jpeg = rstest::MakeJpeg(32, 24);
    return jpeg;
}

// A picture frame whose header declares width x height (0 x 0: no size).
inline std::vector<uint8_t> PictureFrame(const QByteArray& jpeg, int width, int height, uint32_t seq,
                                         uint64_t timeUs)
{
    rstest::FrameSpec spec;
    // Sequences 0, 25 and 50 are key frames, so a feed from 1 begins with plain pictures.
    spec.kind = seq % 25 == 0 ? rsframe::kKindKey : rsframe::kKindPicture;
    spec.sequence = seq;
    spec.timeUs = timeUs;
    spec.width = uint16_t(width);
    spec.height = uint16_t(height);
    return rstest::MakeFrame(spec, jpeg);
}

inline std::vector<uint8_t> Picture(uint32_t seq, uint64_t timeUs)
{
    return PictureFrame(Jpeg(), 32, 24, seq, timeUs);
}

class PlayerContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        rsplay::UseManualClock(true);
        ASSERT_EQ(RSPLAY_OK, RSPlayInitPlayLib(RSPLAY_DRAW_DDRAW, 0, 0));
    }
    void TearDown() override
    {
        // Also ends players the test left, while the clock is still manual.
        RSPlayDeinitPlayLib();
        rsplay::UseManualClock(false);
    }

    RSPlayHandle Create(int type = RSPLAY_TYPE_LIVE)
    {
        RSPlayHandle p = RSPlayCreatePlayInstance(type);
        EXPECT_NE(0u, p);
        return p;
    }
    void Feed(RSPlayHandle p, int count, uint64_t from = kT0, uint32_t seq0 = 1)
    {
        for (int i = 0; i < count; ++i) {
            auto frame = Picture(seq0 + uint32_t(i), from + uint64_t(i) * kStep);
            // A refused frame ends this call only; the test itself runs on with fewer pictures
            // queued.
            ASSERT_EQ(RSPLAY_OK, RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())));
        }
    }
    rsplay::PlayerState Settled(RSPlayHandle p)
    {
        // A time-out fails the test but does not stop it, so the state returned may be unsettled.
        EXPECT_TRUE(rsplay::WaitForState(p, [](const rsplay::PlayerState& s) { return s.settled; }, 10s));
        rsplay::PlayerState state;
        EXPECT_TRUE(rsplay::GetPlayerState(p, state));
        return state;
    }
    rsplay::PlayerState Advance(RSPlayHandle p, std::chrono::microseconds step)
    {
        rsplay::AdvanceClock(step);
        return Settled(p);
    }
};

}  // namespace rstest
