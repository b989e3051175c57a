// A live picture from the simulated recorder to a window: the recorder's frames
// travel through the network library into the client's player stream, whose
// player decodes them and draws them into the window. Once directly over the
// library's calls, once through the client's recorder session, which starts the
// stream when the preview reports that it is open.

#include "RecordingListener.h"
#include "RsNetStream.h"
#include "RsNetTestSupport.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using rsnettest::Session;
using rsnettest::WaitUntil;

namespace {

const char* const kLogin = "admin";
const char* const kPassword = "secret";
constexpr auto kWait = 20s;
// The recorder's clock runs days behind ours, so a shown time near it can only
// have come from the recorder's frames.
constexpr int64_t kClockOffsetSeconds = -3 * 86400 + 1234;
constexpr int64_t kUs = 1000000;
// A live picture is shown within this much of the moment it was sent; far
// below the clock offset, far above any scheduling delay.
constexpr int64_t kLiveLagLimitUs = 30 * kUs;

// One player stream for one preview. Counts what reaches it, and whatever
// reaches it after its preview was stopped or its windows went.
class ProbeStream : public RsNetStream {
public:
    ProbeStream(RSNetConnHandle connection, std::string name)
        : RsNetStream(connection, false, RsPlayPool::PLAYER_TYPE_LIVE)
        , m_name(std::move(name))
    {
    }
    std::string GetName() const override { return m_name; }

    // The picture size the stream read from the frame headers.
    std::pair<int, int> HeaderSize() const { return {int(m_lastWidth), int(m_lastHeight)}; }

    void Deliver(const uint8_t* frame, uint32_t length)
    {
        if (previewStopped) {
            ++framesAfterStop;
        }
        ++frames;
        OnPacketReceived(frame, length);
    }

    // The library's data callback when the preview's user data is the stream,
    // as the client's session expects it.
    static int64_t FromStream(const uint8_t* frame, uint32_t length, void* user)
    {
        static_cast<ProbeStream*>(static_cast<RsNetStream*>(user))->Deliver(frame, length);
        return 0;
    }

    static int Draw(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* self = static_cast<ProbeStream*>(user);
        if (self->windowsGone) {
            ++self->drawsAfterTeardown;
        }
        ++self->draws;
        return 0;
    }

    std::atomic<bool> previewStopped{false};
    std::atomic<bool> windowsGone{false};
    std::atomic<int> frames{0};
    std::atomic<int> framesAfterStop{0};
    std::atomic<int> draws{0};
    std::atomic<int> drawsAfterTeardown{0};

private:
    const std::string m_name;
};

// Preview user data for the direct path: status codes go to the test log (as the
// library's contract tests record them), frames to the stream.
struct StreamPreview : Session::Preview {
    ProbeStream* stream = nullptr;

    static int64_t FromPreview(const uint8_t* frame, uint32_t length, void* user)
    {
        static_cast<StreamPreview*>(static_cast<Session::Preview*>(user))->stream->Deliver(frame, length);
        return 0;
    }
};

// Stops a preview left running by a failed assertion before its stream goes,
// so the failure is reported instead of a callback into a freed stream. A
// second stop of the same preview does nothing.
struct PreviewStopper {
    RSNetConnHandle connection;
    RSNetPreviewHandle& handle;
    ~PreviewStopper() { RSNetStopPreview(connection, &handle); }
};

struct Case {
    const char* what;
    int channel;
    uint8_t streamType;
    int width;
    int height;
};

// Distinct sizes per channel and stream, so a picture of the wrong one shows.
const Case kCases[] = {
    {"channel 1, main stream", 1, recsim::STREAM_INDEX_MAIN, 320, 240},
    {"channel 0, sub stream", 0, recsim::STREAM_INDEX_SUB, 176, 144},
};

recsim::Config RecorderConfig()
{
    recsim::Config config = recsim::Config::Make(2, kLogin, kPassword);
    config.clockOffsetSeconds = kClockOffsetSeconds;
    config.channels[0].streams[recsim::STREAM_INDEX_MAIN] = {704, 576, 25, 25};
    config.channels[0].streams[recsim::STREAM_INDEX_SUB] = {176, 144, 25, 5};
    config.channels[1].streams[recsim::STREAM_INDEX_MAIN] = {320, 240, 25, 5};
    config.channels[1].streams[recsim::STREAM_INDEX_SUB] = {160, 120, 25, 5};
    return config;
}

int64_t LocalNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class LivePictureTest : public rsnettest::RsNetTest {
protected:
    void SetUp() override
    {
        rsnettest::RsNetTest::SetUp();
        RsPlayPool::Init();
        ASSERT_TRUE(sim.Start());
    }
    void TearDown() override
    {
        RsPlayPool::Destroy();
        rsnettest::RsNetTest::TearDown();
    }

    static RSNetPreviewRecord PreviewRecord(const Case& c, RSNetPreviewDataCallback data, void* user)
    {
        RSNetPreviewRecord record{};
        record.channel = c.channel;
        record.streamType = c.streamType;
        record.one = 1;
        record.dataCallback = data;
        record.user = user;
        return record;
    }

    static std::unique_ptr<ProbeStream> MakeStream(RSNetConnHandle connection, RsWindow window)
    {
        auto stream = std::make_unique<ProbeStream>(connection, "Camera");
        stream->AddSink(window, &ProbeStream::Draw, stream.get(), "test");
        return stream;
    }

    // Waits for pictures in the window, then checks that what the window, the
    // player and the stream show is the previewed stream's live picture.
    void ExpectLivePicture(const Case& c, ProbeStream& stream, RsWindow window, int64_t recorderUsBefore)
    {
        const RSPlayHandle player = stream.GetPlayer();
        ASSERT_TRUE(rsplay::WaitForState(
            player,
            [&](const rsplay::PlayerState& st) {
                const auto drawn = st.drawCounts.find(window);
                return st.shownPictures >= 5 && drawn != st.drawCounts.end() && drawn->second >= 5;
            },
            kWait))
            << "frames that reached the stream: " << stream.frames.load();

        rsplay::Surface surface;
        ASSERT_TRUE(rsplay::GetWindowSurface(window, surface));
        EXPECT_EQ(surface.picture.size(), QSize(c.width, c.height));
        EXPECT_GE(stream.draws.load(), 5);

        const int64_t shownUs = int64_t(RSPlayGetCurPlayedTime(player));
        const boost::posix_time::ptime timestamp = stream.GetTimestamp();
        const int64_t recorderUsAfter = sim.NowUs();
        for (const int64_t t : {shownUs, int64_t(surface.timeUs)}) {
            EXPECT_GE(t, recorderUsBefore);
            EXPECT_LE(t, recorderUsAfter);
            EXPECT_LT(recorderUsAfter - t, kLiveLagLimitUs);
        }
        EXPECT_GT(LocalNowUs() - shownUs, 86400 * kUs) << "the shown time is the recorder's, not ours";
        ASSERT_FALSE(timestamp.is_not_a_date_time());
        const int64_t timestampUs =
            (timestamp - boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1))).total_microseconds();
        EXPECT_GE(timestampUs, shownUs);
        EXPECT_LE(timestampUs, recorderUsAfter);

        EXPECT_EQ(stream.HeaderSize(), std::make_pair(c.width, c.height));
        EXPECT_EQ(stream.GetPictureSize(), std::make_pair(c.width, c.height));
    }

    // After the preview's stop returned, nothing more reaches the stream: an
    // alarm raised now comes on the connection's delivery thread after any
    // frame the recorder sent before it learnt of the stop.
    template <typename AlarmArrived>
    void ExpectQuietAfterPreviewStop(ProbeStream& stream, AlarmArrived alarmArrived)
    {
        stream.previewStopped = true;
        sim.RaiseAlarm(RSNetAlarmMotion, 0x1, true);
        EXPECT_TRUE(alarmArrived());
        EXPECT_EQ(stream.framesAfterStop.load(), 0);
    }

    // The player goes with the stream; no draw callback runs after that.
    void DestroyStream(std::unique_ptr<ProbeStream>& stream, RsWindow window)
    {
        ProbeStream* const probe = stream.get();
        const RSPlayHandle player = stream->GetPlayer();
        stream->RemoveSink(window, "test");
        probe->windowsGone = true;
        const int draws = probe->draws.load();
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(player, state));
        EXPECT_TRUE(state.windows.empty());
        EXPECT_EQ(probe->drawsAfterTeardown.load(), 0);
        EXPECT_EQ(probe->draws.load(), draws);
        stream.reset();
        EXPECT_FALSE(rsplay::GetPlayerState(player, state)) << "the player is destroyed with its stream";
        EXPECT_EQ(rsplay::LivePlayerCount(), 0);
    }

    recsim::RecorderSimulator sim{RecorderConfig()};
};

TEST_F(LivePictureTest, RecorderPicturesReachTheWindowThroughTheLibraryCalls)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Session session;
        const RSNetConnHandle connection = Login(session, sim);
        ASSERT_NE(connection, 0u);
        {
            const std::vector<uint32_t> codes = session.Codes();
            const auto connected = std::find(codes.begin(), codes.end(), uint32_t(RSNetMsgConnectSuccess));
            const auto loggedIn = std::find(codes.begin(), codes.end(), uint32_t(RSNetMsgLoginSuccess));
            EXPECT_LT(connected, loggedIn) << "connected, then logged in";
        }

        const RsWindow window = 0x4100 + RsWindow(c.channel);
        std::unique_ptr<ProbeStream> stream = MakeStream(connection, window);
        StreamPreview preview;
        preview.session = &session;
        preview.stream = stream.get();
        const int64_t recorderUsBefore = sim.NowUs();
        const RSNetPreviewRecord record =
            PreviewRecord(c, &StreamPreview::FromPreview, static_cast<Session::Preview*>(&preview));
        RSNetPreviewHandle handle = RSNetStartPreview(connection, &record);
        const PreviewStopper stopper{connection, handle};
        ASSERT_NE(handle, 0u);

        // The stream plays once the preview reports that it is open.
        ASSERT_TRUE(session.log.WaitFor([&] {
            return std::find(preview.codes.begin(), preview.codes.end(), uint32_t(RSNetMsgPreviewOpenSuccess)) !=
                   preview.codes.end();
        }));
        EXPECT_FALSE(stream->IsStarted());
        stream->StartPlay();
        EXPECT_TRUE(stream->IsStarted());
        ExpectLivePicture(c, *stream, window, recorderUsBefore);

        // Teardown: the preview, then the stream with its player, then the connection.
        EXPECT_NE(RSNetStopPreview(connection, &handle), 0);
        preview.session->log.Add([&] { preview.stopped = true; });
        const size_t alarmsBefore = session.log.Read<size_t>([&] { return session.alarms.size(); });
        ExpectQuietAfterPreviewStop(*stream, [&] {
            return session.log.WaitFor([&] {
                for (size_t n = alarmsBefore; n < session.alarms.size(); ++n) {
                    if ((session.alarms[n].first & 0xFFFF) == RSNetAlarmMotion) {
                        return true;
                    }
                }
                return false;
            });
        });
        EXPECT_EQ(session.log.Read<int>([&] { return preview.afterStop; }), 0) << "no status code after the stop";
        DestroyStream(stream, window);
        RSNetConnHandle toStop = connection;
        EXPECT_NE(RSNetConnectionStop(&toStop), 0);
    }
}

TEST_F(LivePictureTest, SessionStartsTheStreamWhenThePreviewOpens)
{
    const Case& c = kCases[0];
    RecordingListener listener;
    boost::weak_ptr<RsClientSession> watched;
    {
        const ServerConnectionInfoEx info("127.0.0.1", sim.Port(), "", "", "Simulated", kLogin, kPassword, 0,
                                          CONNECTION_METHOD_IP);
        auto session = boost::make_shared<RsClientSession>(info, true, &listener);
        watched = session;
        ASSERT_NE(session->Connect(), 0u);
        ASSERT_TRUE(listener.WaitForName("OnLogin", kWait));

        const RsWindow window = 0x4200;
        std::unique_ptr<ProbeStream> stream = MakeStream(session->GetConnection(), window);
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(stream->GetPlayer(), state));
        EXPECT_FALSE(state.started);

        // The preview's user data is the stream itself: the session reads it from
        // the status codes, the data callback from the frames.
        const int64_t recorderUsBefore = sim.NowUs();
        const RSNetPreviewRecord record =
            PreviewRecord(c, &ProbeStream::FromStream, static_cast<RsNetStream*>(stream.get()));
        RSNetPreviewHandle handle = RSNetStartPreview(session->GetConnection(), &record);
        const PreviewStopper stopper{session->GetConnection(), handle};
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(WaitUntil([&] { return stream->IsStarted(); })) << "the session did not start the stream";
        ASSERT_TRUE(rsplay::GetPlayerState(stream->GetPlayer(), state));
        EXPECT_TRUE(state.started);
        ExpectLivePicture(c, *stream, window, recorderUsBefore);

        EXPECT_NE(RSNetStopPreview(session->GetConnection(), &handle), 0);
        listener.Clear();
        ExpectQuietAfterPreviewStop(*stream, [&] { return listener.WaitForName("OnMotion", kWait); });
        DestroyStream(stream, window);
    }
    // The session stops its connection when it goes; a callback in flight may
    // hold it a little longer, and the listener must outlive it.
    EXPECT_TRUE(WaitUntil([&] { return watched.expired(); }));
}

}  // namespace
