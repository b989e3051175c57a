// The playback service's state machine and its update thread: commands change
// the state, one request per 200 ms cycle carries the latest values, requests
// that are not complete are sent again while position reports wait, and between
// requests record plays left unanswered are asked again at the cursor, until a command.

#include "PlaybackTestSupport.h"
#include "RsClientPlaybackService.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace playbacktest;

namespace {

struct AskedAgain {
    uint64_t id;
    int64_t position;
    float speed;
    RsClientInterface::RoundGoesOn goesOn;
};

struct SentRequest {
    int nextFrames;
    uint64_t id;
    int prevState;
    int state;
    int64_t position;
    float speed;
    bool seek;
    bool reload;
};

// Writes down what the service sends; answers "complete" unless told otherwise.
// While held, a request (or a round of asks) stays in the call, and with it the
// service's update thread: no cycle can take the state before the test has read it.
class RequestLog : public TestClient
{
public:
    bool RequestPlayback(int nextFrames, uint64_t id, int prevState, int state, int64_t position, float speed,
                         bool seek, bool reload) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_sent.push_back({nextFrames, id, prevState, state, position, speed, seek, reload});
        m_changed.notify_all();
        m_changed.wait_for(lock, 20s, [&] { return !m_held; });
        return m_complete;
    }
    void PlayGivenUpAgain(uint64_t id, int64_t position, float speed, const RoundGoesOn& goesOn) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_askedAgain.push_back({id, position, speed, goesOn});
        m_changed.notify_all();
        m_changed.wait_for(lock, 20s, [&] { return !m_held; });
    }
    // The calls of PlayGivenUpAgain once there are more than `count`; false after the wait.
    bool WaitForAskedAgain(size_t count, std::vector<AskedAgain>& out)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool came = m_changed.wait_for(lock, 20s, [&] { return m_askedAgain.size() > count; });
        out = m_askedAgain;
        return came;
    }
    size_t AskedAgainCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_askedAgain.size();
    }
    void SetComplete(bool complete)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_complete = complete;
    }
    void Hold(bool held)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }
    bool WaitForCount(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_sent.size() >= count; });
    }
    std::vector<SentRequest> Sent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SentRequest> m_sent;
    std::vector<AskedAgain> m_askedAgain;
    bool m_complete = true;
    bool m_held = false;
};

class PlaybackServiceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        client->Hold(false);
        service.reset();
    }

    // Lets a few update cycles pass: whatever was to be sent has been sent.
    static void SomeCycles() { std::this_thread::sleep_for(700ms); }

    boost::shared_ptr<RequestLog> client = boost::make_shared<RequestLog>();
    std::unique_ptr<RsClientPlaybackService> service = std::make_unique<RsClientPlaybackService>(client);
};

TEST_F(PlaybackServiceTest, TheStateMachine)
{
    // Parks the update thread in a request that carries the initial state, so
    // each step's state, and the reload at the end, stay as the commands left them.
    client->Hold(true);
    service->MarkChanged("t");
    ASSERT_TRUE(client->WaitForCount(1));
    service->DisableUpdates();  // keeps every change waiting, so each step can be read
    struct Step {
        const char* what;
        std::function<void(RsClientPlaybackService&)> command;
        int state;
        qint64 position;
        double speed;
        bool seek;
        uint32_t counter;
    };
    const Step steps[] = {
        {"FRAME, play: PLAY at the position", [](RsClientPlaybackService& s) { s.Play(1000, 2, false, false, "t"); },
         STREAM_MODE_PLAY, 1000, 2, false, 1},
        {"PLAY, play: new position and speed", [](RsClientPlaybackService& s) { s.Play(2000, 4, false, false, "t"); },
         STREAM_MODE_PLAY, 2000, 4, false, 2},
        {"PLAY, pause: PAUSE where the pictures stand, the speed kept",
         [](RsClientPlaybackService& s) { s.Play(9000, 8, true, false, "t"); }, STREAM_MODE_PAUSE, 9000, 4, false, 3},
        {"PAUSE, pause: nothing changes but the counter",
         [](RsClientPlaybackService& s) { s.Play(9500, 8, true, false, "t"); }, STREAM_MODE_PAUSE, 9000, 4, false, 4},
        {"PAUSE, play without seek: on from where the pictures stand",
         [](RsClientPlaybackService& s) { s.Play(5000, 1, false, false, "t"); }, STREAM_MODE_PLAY, 5000, 1, false, 5},
        {"PLAY, pause", [](RsClientPlaybackService& s) { s.Play(5000, 1, true, false, "t"); }, STREAM_MODE_PAUSE, 5000,
         1, false, 6},
        {"PAUSE, play with seek: the new position",
         [](RsClientPlaybackService& s) { s.Play(5000, 1, false, true, "t"); }, STREAM_MODE_PLAY, 5000, 1, true, 7},
        {"seek: FRAME", [](RsClientPlaybackService& s) { s.Seek(7000, "t"); }, STREAM_MODE_FRAME, 7000, 1, true, 8},
        {"seek to where it stands: nothing", [](RsClientPlaybackService& s) { s.SeekEnter(7000, "t"); },
         STREAM_MODE_FRAME, 7000, 1, true, 8},
        {"seek exit, paused, same position and speed: nothing",
         [](RsClientPlaybackService& s) { s.SeekExit(7000, 1, true, "t"); }, STREAM_MODE_FRAME, 7000, 1, true, 8},
        {"seek exit, paused, elsewhere: FRAME there",
         [](RsClientPlaybackService& s) { s.SeekExit(8000, 1, true, "t"); }, STREAM_MODE_FRAME, 8000, 1, true, 9},
        {"reload, unpaused: PLAY with seek", [](RsClientPlaybackService& s) { s.Reload(8500, 2, false, "t"); },
         STREAM_MODE_PLAY, 8500, 2, true, 10},
        {"resync: the counter and seek", [](RsClientPlaybackService& s) { s.Resync("t"); }, STREAM_MODE_PLAY, 8500, 2,
         true, 11},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.command(*service);
        const auto state = service->GetState();
        EXPECT_EQ(state.state, step.state);
        EXPECT_EQ(state.position, step.position);
        EXPECT_EQ(state.speed, step.speed);
        EXPECT_EQ(state.seek, step.seek);
        EXPECT_EQ(state.requestCounter, step.counter);
        EXPECT_EQ(service->GetRequestCounter(), step.counter);
        EXPECT_TRUE(service->IsUpdatePending());
    }
    EXPECT_TRUE(service->GetState().reload);
    EXPECT_EQ(service->GetState().prevState, STREAM_MODE_FRAME);
    client->Hold(false);
    // The reload is taken at the next snapshot while updates are off: it is sent as a plain request.
    ASSERT_TRUE(Eventually([&] { return !service->GetState().reload; }));
    EXPECT_EQ(client->Sent().size(), 1u) << "nothing is sent while updates are off";
    service->EnableUpdates();
    ASSERT_TRUE(client->WaitForCount(2));
    SomeCycles();
    const auto sent = client->Sent();
    ASSERT_EQ(sent.size(), 2u) << "one request for everything that happened";
    EXPECT_EQ(sent[0].id, 0u) << "the parked request carried the initial state";
    EXPECT_EQ(sent[0].state, STREAM_MODE_FRAME);
    EXPECT_EQ(sent[1].id, 11u);
    EXPECT_EQ(sent[1].state, STREAM_MODE_PLAY);
    EXPECT_EQ(sent[1].position, 8500);
    EXPECT_EQ(sent[1].speed, 2.0f);
    EXPECT_TRUE(sent[1].seek);
    EXPECT_FALSE(sent[1].reload);
    EXPECT_FALSE(service->IsUpdatePending());
}

TEST_F(PlaybackServiceTest, CommandsOfOneCycleGoAsOneRequestWithTheLatestValues)
{
    service->Seek(1000, "t");
    ASSERT_TRUE(client->WaitForCount(1));
    SomeCycles();
    EXPECT_EQ(client->Sent().size(), 1u) << "nothing changed, nothing sent";
    service->DisableUpdates();
    service->DisableUpdates();
    service->Play(2000, 1, false, false, "t");
    service->Play(3000, 4, false, false, "t");
    service->Reload(4000, 8, false, "t");
    service->EnableUpdates();
    SomeCycles();
    EXPECT_EQ(client->Sent().size(), 1u) << "one disable still holds";
    service->EnableUpdates();
    ASSERT_TRUE(client->WaitForCount(2));
    SomeCycles();
    const auto sent = client->Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].state, STREAM_MODE_FRAME);
    EXPECT_TRUE(sent[0].seek);
    EXPECT_EQ(sent[1].position, 4000);
    EXPECT_EQ(sent[1].speed, 8.0f);
    EXPECT_EQ(sent[1].id, 4u);
    EXPECT_EQ(sent[1].prevState, STREAM_MODE_PLAY);
    EXPECT_FALSE(sent[1].reload) << "taken by a snapshot while updates were disabled";
}

// A seek asked for within a cycle goes out as a seek whatever command without one
// follows it in that cycle (the play button pressed right after a click on the
// timeline): the one request carries both, and without the seek the record plays would
// not begin at the new second. Once sent, the next cycle's commands carry their own.
TEST_F(PlaybackServiceTest, ASeekOfTheCycleGoesOutAsASeekWhateverFollowsIt)
{
    const struct {
        const char* what;
        std::function<void(RsClientPlaybackService&)> commands;
        bool seek;
        int state;
        qint64 position;
    } cases[] = {
        {"a seek, then play", [](RsClientPlaybackService& s) { s.Seek(1000, "t"); s.Play(1000, 1, false, false, "t"); },
         true, STREAM_MODE_PLAY, 1000},
        {"play from a moment asked for, then pause",
         [](RsClientPlaybackService& s) {
             s.Play(2000, 1, false, true, "t");
             s.Play(2100, 1, true, false, "t");
         },
         true, STREAM_MODE_PAUSE, 2100},
        {"play, then pause: no seek",
         [](RsClientPlaybackService& s) {
             s.Play(3000, 1, false, false, "t");
             s.Play(3100, 1, true, false, "t");
         },
         false, STREAM_MODE_PAUSE, 3100},
        {"a resync, then play at a new speed",
         [](RsClientPlaybackService& s) {
             s.Resync("t");
             s.Play(4000, 4, false, false, "t");
         },
         true, STREAM_MODE_PLAY, 4000},
        {"a new speed alone: no seek", [](RsClientPlaybackService& s) { s.Play(4200, 1, false, false, "t"); }, false,
         STREAM_MODE_PLAY, 4200},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service->DisableUpdates();  // the commands fall into one cycle
        c.commands(*service);
        service->EnableUpdates();
        ASSERT_TRUE(client->WaitForCount(++count));
        ASSERT_TRUE(Eventually([&] { return !service->IsUpdatePending() && !service->GetState().sending; }));
        ASSERT_EQ(client->Sent().size(), count) << "one request for the cycle";
        const SentRequest sent = client->Sent().back();
        EXPECT_EQ(sent.seek, c.seek);
        EXPECT_EQ(sent.state, c.state);
        EXPECT_EQ(sent.position, c.position);
    }
}

TEST_F(PlaybackServiceTest, AnIncompleteRequestIsSentAgainAndHoldsThePosition)
{
    client->SetComplete(false);
    service->Reload(5000, 1, false, "t");
    ASSERT_TRUE(client->WaitForCount(2));
    const auto first = client->Sent();
    EXPECT_TRUE(first[0].reload);
    EXPECT_FALSE(first[1].reload) << "the repeat carries no reload";
    EXPECT_EQ(first[1].id, first[0].id);
    service->UpdatePosition(9999, "view");
    EXPECT_EQ(service->GetState().position, 5000) << "no position report while a request is repeated";
    client->SetComplete(true);
    ASSERT_TRUE(Eventually([&] { return !service->GetState().sending; }));
    service->UpdatePosition(9999, "view");
    EXPECT_EQ(service->GetState().position, 9999);
    EXPECT_FALSE(service->IsUpdatePending()) << "a position report marks nothing";
}

// Between requests, while playback runs, the client is asked to begin again the record
// plays a recorder left unanswered, at the cursor's position: the request's, then the
// last report's, never a guess run on from it (while no tile plays the cursor stands,
// and a round can take seconds). Each round goes on only until a command comes: a pause,
// a seek, a new speed, a step, a resynchronisation. Not while paused.
TEST_F(PlaybackServiceTest, BetweenRequestsRecordPlaysLeftUnansweredAreAskedAgainAtTheCursorUntilACommand)
{
    const struct {
        const char* what;
        std::function<void(RsClientPlaybackService&)> command;
    } commands[] = {
        {"a pause", [](RsClientPlaybackService& s) { s.Play(1005000, 2, true, false, "t"); }},
        {"a seek", [](RsClientPlaybackService& s) { s.Seek(1200000, "t"); }},
        {"a new speed", [](RsClientPlaybackService& s) { s.Play(1005000, 4, false, false, "t"); }},
        {"a step", [](RsClientPlaybackService& s) { s.NextFrame(); }},
        {"a resynchronisation", [](RsClientPlaybackService& s) { s.Resync("t"); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        client = boost::make_shared<RequestLog>();
        service = std::make_unique<RsClientPlaybackService>(client);
        service->Play(1000000, 2, false, true, "t");
        ASSERT_TRUE(client->WaitForCount(1));
        std::vector<AskedAgain> asked;
        ASSERT_TRUE(client->WaitForAskedAgain(0, asked));
        EXPECT_EQ(asked.back().position, 1000000) << "not the request's position";

        // Between two rounds: a report is not taken while one is in the call.
        SomeCycles();
        service->UpdatePosition(1005000, "view");
        const size_t reported = client->AskedAgainCount();
        ASSERT_TRUE(client->WaitForAskedAgain(reported + 2, asked));
        for (size_t i = reported + 1; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].id, service->GetRequestCounter());
            EXPECT_EQ(asked[i].speed, 2.0f);
            EXPECT_EQ(asked[i].position, 1005000) << "not where the cursor was reported";
        }
        EXPECT_EQ(client->Sent().size(), 1u) << "a request went out for it";
        // A round in progress: the command comes while it stays in the call.
        client->Hold(true);
        ASSERT_TRUE(client->WaitForAskedAgain(client->AskedAgainCount(), asked));
        const RsClientInterface::RoundGoesOn goesOn = asked.back().goesOn;
        ASSERT_TRUE(goesOn);
        EXPECT_TRUE(goesOn()) << "a round ends while playback runs on";
        c.command(*service);
        EXPECT_FALSE(goesOn()) << "a round goes on after the command";
        client->Hold(false);
        ASSERT_TRUE(client->WaitForCount(2));
        if (service->GetState().state != STREAM_MODE_PLAY) {
            ASSERT_TRUE(Eventually([&] { return !service->GetState().sending; }));
            const size_t whenStopped = client->AskedAgainCount();
            SomeCycles();
            EXPECT_EQ(client->AskedAgainCount(), whenStopped) << "asked while not playing";
        }
        service.reset();
    }
}

TEST_F(PlaybackServiceTest, NextFramesCountUpUntilAnotherCommand)
{
    service->Seek(1000, "t");
    ASSERT_TRUE(client->WaitForCount(1));
    ASSERT_TRUE(Eventually([&] { return !service->IsUpdatePending(); }));
    for (int n = 1; n <= 3; ++n) {
        service->NextFrame();
        service->NextFrame();  // lost: a change is already waiting
        ASSERT_TRUE(client->WaitForCount(size_t(1 + n)));
        EXPECT_EQ(client->Sent().back().nextFrames, n);
        ASSERT_TRUE(Eventually([&] { return !service->IsUpdatePending(); }));
    }
    EXPECT_EQ(service->GetRequestCounter(), 1u) << "steps do not count as commands";
    service->Seek(2000, "t");
    EXPECT_EQ(service->GetState().nextFrames, 0);
}

TEST_F(PlaybackServiceTest, AfterTheStopCommandsChangeTheStateButNothingIsSent)
{
    service->StopUpdateThread();
    service->Play(1000, 1, false, true, "t");
    SomeCycles();
    EXPECT_TRUE(client->Sent().empty());
    EXPECT_TRUE(service->IsUpdatePending());
}

}  // namespace
