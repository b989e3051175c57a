// The video output: rectangles, the fitting of pictures into windows, and a
// sink over a live source whose player is fed frames directly (no recorder):
// window registration, highlight frame, state polls, snapshots, and quiet
// after deactivation.

#include "LogCapture.h"
#include "RecordingSinkListener.h"
#include "RsClientStreamSource.h"
#include "RsNetStream.h"
#include "RsPlayHooks.h"
#include "RsPlayPool.h"
#include "RsTestFrames.h"
#include "RsVideoOutput.h"
#include "Types.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// In microseconds: frames carry it as it is, while checks on millisecond times use kT0 / 1000.
constexpr uint64_t kT0 = 1700000000000000ull;
constexpr RsWindow kWindow = 0x6100;

// Takes the edges in the order of the VideoRect constructor, left, right, top, bottom, so expected
// values can be read against the input directly. Doubles are compared with the small tolerance of
// EXPECT_DOUBLE_EQ.
void ExpectRect(const VideoRect& r, double left, double right, double top, double bottom)
{
    EXPECT_DOUBLE_EQ(r.left, left);
    EXPECT_DOUBLE_EQ(r.right, right);
    EXPECT_DOUBLE_EQ(r.top, top);
    EXPECT_DOUBLE_EQ(r.bottom, bottom);
}

}  // namespace

TEST(VideoRectTest, OperationsOnRectangles)
{
    const VideoRect r(0.8, 0.2, 0.9, 0.1);
    // Swaps the edges of each axis that run backwards: 0.8 to 0.2 becomes 0.2 to 0.8.
    ExpectRect(r.Ordered(), 0.2, 0.8, 0.1, 0.9);
    // Clamping cuts every edge to 0..1 on its own, so the size may shrink: a width of 2 becomes 1.
    ExpectRect(VideoRect(-0.5, 1.5, -0.1, 1.2).Clamped(), 0, 1, 0, 1);
    // Moving keeps the size and shifts by the overshoot. The right edge is 0.25 too far, so 0.5 to
    // 1.25 becomes 0.25 to 1; vertically the shift is 0.5.
    ExpectRect(VideoRect(0.5, 1.25, 0.5, 1.5).MovedInside(), 0.25, 1, 0, 1);
    // The same shift in the other direction: +0.25 horizontally and +0.5 vertically.
    ExpectRect(VideoRect(-0.25, 0.5, -0.5, 0.25).MovedInside(), 0, 0.75, 0, 0.75);
    // The shorter side grows around its centre until both are equal: the height of 0.5 gains 0.25
    // at either end. The next check does the same for the width.
    ExpectRect(VideoRect(0, 1, 0.25, 0.75).Squared(), 0, 1, 0, 1);
    ExpectRect(VideoRect(0.25, 0.75, 0, 1).Squared(), 0, 1, 0, 1);
    EXPECT_EQ(VideoRect(0, 1.5, 2, 3).ToString(), "{0-1.5 : 2-3}");
    // A default rectangle is the whole unit square, which as a zoom means the full picture.
    ExpectRect(VideoRect(), 0, 1, 0, 1);
    EXPECT_DOUBLE_EQ(VideoRect(10, 30, 5, 45).Width(), 20);
    EXPECT_DOUBLE_EQ(VideoRect(10, 30, 5, 45).Height(), 40);
}

TEST(VideoRectTest, PictureIsFittedIntoTheOutput)
{
    struct Case {
        VideoRect picture;
        VideoRect output;
        VideoRect expected;
    };
    // The smaller of the two scales wins and the rest is split evenly. For 1280 x 720 in 640 x 480
    // the scales are 0.5 and 0.67, so the picture is 640 x 360 with 60 above and below. In the
    // third row the output's own offset is added: 50 + 100 = 150.
    const Case cases[] = {
        {{0, 1280, 0, 720}, {0, 640, 0, 480}, {0, 640, 60, 420}},
        {{0, 1000, 0, 1000}, {0, 800, 0, 600}, {100, 700, 0, 600}},
        {{0, 1000, 0, 1000}, {50, 850, 20, 620}, {150, 750, 20, 620}},
        {{0, 704, 0, 576}, {0, 704, 0, 576}, {0, 704, 0, 576}},
        // Nothing to fit before the first picture or into a window without area.
        {{0, 0, 0, 0}, {0, 640, 0, 480}, {0, 640, 0, 480}},
        {{0, 1, 0, 1}, {10, 10, 0, 480}, {10, 10, 0, 480}},
        {{0, 640, 0, 480}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const VideoRect dst = RsVideoOutputSink::CalcDstRect(1.0, 1.0, c.picture, c.output);
        EXPECT_EQ(dst, c.expected) << c.picture.ToString().toStdString() << " in " << c.output.ToString().toStdString()
                                   << " gave " << dst.ToString().toStdString();
    }
}

TEST(VideoRectTest, ZoomSelectsPicturePixelsInsideThePicture)
{
    // Must exist before the first call, because the checks below also rely on the earlier calls
    // having logged nothing.
    LogCapture log;
    // The zoom is a fraction of the picture: 0.5 * 1920 = 960 and 0.25 * 1080 = 270. A zoom
    // without area still selects one pixel in each direction, so the source is never empty here.
    ExpectRect(RsVideoOutputSink::CalcSrcRect(VideoRect(0.5, 0.5, 0.25, 0.25), VideoRect(0, 1920, 0, 1080)), 960, 961,
               270, 271);
    ExpectRect(RsVideoOutputSink::CalcSrcRect(VideoRect(0.25, 0.75, 0, 0.5), VideoRect(0, 800, 0, 600)), 200, 600, 0,
               300);
    // Find gives a negative value when the text does not occur.
    EXPECT_LT(log.Find("out of range"), 0);

    // 1.5 * 800 = 1200 is cut back to 800 while the left edge stays at 400: the source is clamped,
    // not moved.
    ExpectRect(RsVideoOutputSink::CalcSrcRect(VideoRect(0.5, 1.5, 0, 1), VideoRect(0, 800, 0, 600)), 400, 800, 0, 600);
    const std::vector<std::string> lines = log.Lines();
    // One edge is out of range, so one line is expected. The assertion also guards the access to
    // lines[0].
    ASSERT_EQ(lines.size(), 1u) << log.Text();
    EXPECT_NE(lines[0].find("[WARN] CalcSrcRect: Source right out of range. src=1200, video=800"), std::string::npos)
        << lines[0];

    // Three edges are out at once: left -400 and top -150 go to 0, bottom 750 goes to 600. Each
    // gets its own warning; the right edge, 400, is in range.
    ExpectRect(RsVideoOutputSink::CalcSrcRect(VideoRect(-0.5, 0.5, -0.25, 1.25), VideoRect(0, 800, 0, 600)), 0, 400, 0,
               600);
    EXPECT_GE(log.Find("Source bottom out of range. src=750, video=600"), 0);
    EXPECT_GE(log.Find("Source left out of range."), 0);
    EXPECT_GE(log.Find("Source top out of range."), 0);
}

namespace {

// Owns one source, its stream and one sink. Tests attach and activate the sink themselves, then
// push frames into the stream and wait for the player to show them.
class VideoOutputTest : public ::testing::Test
{
protected:
    // The pool comes first because the stream takes its player from it. The sink's output is 320 x
    // 300, higher than the 320 x 240 pictures, so a fitted picture differs from the full output.
    void SetUp() override
    {
        RsPlayPool::Init();
        source = boost::make_shared<RsClientStreamSource>("tcp://127.0.0.1:9000", false, 0, 1, STREAM_MAIN, false,
                                                          false, -1);
        // A second reference to the stream. It keeps the player reachable after the source has
        // released its own.
        stream = source->GetPlayerStream();
        output = RsVideoOutput::Create(kWindow);
        sink = output->CreateSink(listener, VideoRect(0, 320, 0, 300), &VideoOutputTest::Chained, this);
    }
    // Detaches before anything is freed, then drops every reference to the stream. The player
    // count must be 0 before the pool is destroyed, so a reference left behind shows up here.
    void TearDown() override
    {
        sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
        sink.reset();
        stream.reset();
        source.reset();
        EXPECT_EQ(rsplay::LivePlayerCount(), 0);
        RsPlayPool::Destroy();
    }

    // Frames of 320 x 240 pictures, 40 ms apart, from sequence number `first`.
    void Feed(uint32_t first, uint32_t count, uint32_t skipAfter = 0)
    {
        static const QByteArray jpeg = rstest::MakeJpeg(320, 240);
        for (uint32_t n = first; n < first + count; ++n) {
            rstest::FrameSpec spec;
            // Every fifth frame is a key frame, chosen by the counter and not by the shifted
            // sequence number. Feeding from 0 therefore starts with a key frame.
            spec.kind = n % 5 == 0 ? rsframe::kKindKey : rsframe::kKindPicture;
            spec.sequence = skipAfter != 0 && n > skipAfter ? n + 1 : n;
            spec.timeUs = kT0 + n * 40000ull;
            spec.width = 320;
            spec.height = 240;
            const std::vector<uint8_t> frame = rstest::MakeFrame(spec, jpeg);
            // The result is not checked; callers wait for the player's counters instead.
            stream->OnPacketReceived(frame.data(), static_cast<uint32_t>(frame.size()));
        }
    }

    // Needs a started stream. A window without an entry has not been drawn yet, and the count is a
    // lower bound because drawing goes on while the test looks.
    bool WaitForDraws(uint64_t count)
    {
        return rsplay::WaitForState(stream->GetPlayer(),
                                    [&](const rsplay::PlayerState& s) {
                                        auto it = s.drawCounts.find(kWindow);
                                        return it != s.drawCounts.end() && it->second >= count;
                                    },
                                    20s);
    }

    std::vector<RsWindow> Windows()
    {
        rsplay::PlayerState state;
        // Without this check a player whose state cannot be read would look like one without
        // windows.
        EXPECT_TRUE(rsplay::GetPlayerState(stream->GetPlayer(), state));
        return state.windows;
    }

    // Static so that it can be passed as a plain callback; the fixture travels in `user`. The
    // counters are atomic because draws can arrive while the test thread reads them.
    static int Chained(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* self = static_cast<VideoOutputTest*>(user);
        ++self->chainedDraws;
        if (self->quiet) {
            ++self->drawsWhileQuiet;
        }
        return 0;
    }

    boost::shared_ptr<RecordingSinkListener> listener = boost::make_shared<RecordingSinkListener>();
    boost::shared_ptr<RsClientStreamSource> source;
    boost::shared_ptr<RsNetStream> stream;
    RsVideoOutput::Ptr output;
    RsVideoOutput::SinkPtr sink;
    std::atomic<int> chainedDraws{0};
    std::atomic<bool> quiet{false};
    std::atomic<int> drawsWhileQuiet{0};
};

}  // namespace

TEST_F(VideoOutputTest, WindowIsRegisteredOnlyWhileActiveAndAttached)
{
    // SetVideoSource returns the source it replaces, which is null the first time.
    EXPECT_FALSE(sink->SetVideoSource(source));
    EXPECT_TRUE(Windows().empty()) << "attached while inactive: nothing registered";
    sink->SetActive(true, "test");
    EXPECT_EQ(Windows(), std::vector<RsWindow>({kWindow}));

    const RsVideoOutputSink::SourcePtr previous = sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
    // The cast brings both sides to the same base pointer type before the addresses are compared.
    EXPECT_EQ(previous.get(), static_cast<VideoStreamSource*>(source.get()));
    EXPECT_TRUE(Windows().empty());
    sink->SetVideoSource(source);
    EXPECT_EQ(Windows(), std::vector<RsWindow>({kWindow}));
    // Reattaching must keep the source and end with exactly one registration, neither doubled nor
    // lost.
    sink->ReattachVideoSource();
    EXPECT_EQ(sink->GetVideoSource().get(), static_cast<VideoStreamSource*>(source.get()));
    EXPECT_EQ(Windows(), std::vector<RsWindow>({kWindow}));
    sink->SetActive(false, "test");
    EXPECT_TRUE(Windows().empty());
    // A second sink may be created for the same window, here without a chained callback.
    EXPECT_EQ(output->CreateSink(listener, VideoRect(), nullptr, nullptr)->GetWindow(), kWindow);
}

TEST_F(VideoOutputTest, PollReportsBufferingThenPicturesAndLoss)
{
    sink->PollState();
    EXPECT_TRUE(listener->TakeCalls().empty()) << "no source: nothing to report";
    sink->SetVideoSource(source);
    sink->SetActive(true, "test");
    // Loss is measured while statistics are on, so the switch comes before the first frame.
    source->SetStats(true);
    sink->PollState();
    // Attached and active, but no picture has been shown: one poll reports buffering together with
    // the loss state.
    EXPECT_EQ(listener->TakeCalls(), std::vector<std::string>({"buffering", "no loss"}));
    // Without a picture size there is nothing to fit, so the destination is the full output.
    ExpectRect(sink->GetDestinationRect(), 0, 320, 0, 300);

    stream->StartPlay();
    // Frames 0 to 10 carry times up to 10 * 40 = 400 ms after kT0, which gives the upper bound
    // checked below.
    Feed(0, 11);
    ASSERT_TRUE(WaitForDraws(3));
    sink->PollState();
    std::vector<std::string> calls = listener->TakeCalls();
    // At least three pictures were drawn, yet one poll makes one frame call: polling reports the
    // current state, not every picture.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "frame");
    EXPECT_EQ(calls[1], "no loss");
    ASSERT_FALSE(listener->frameTimes.empty());
    const qint64 shown = listener->frameTimes.back();
    // Which picture is on show depends on timing, so only the range of the fed times can be
    // checked.
    EXPECT_GE(shown, qint64(kT0 / 1000));
    EXPECT_LE(shown, qint64(kT0 / 1000 + 400));
    ExpectRect(sink->GetPictureRect(), 0, 320, 0, 240);
    // 320 x 240 in 320 x 300: full width, 30 pixels above and below.
    ExpectRect(sink->GetDestinationRect(), 0, 320, 30, 270);

    // A gap in the sequence numbers shows as loss once the next key frame closes the group.
    Feed(11, 8, 12);
    // The gap lies between 12 and 14, and the key frame with sequence number 16 closes the group.
    // Loss is counted as frames arrive; waiting for 15 pictures makes sure that newer ones than
    // before are on show.
    ASSERT_TRUE(rsplay::WaitForState(stream->GetPlayer(), [](const rsplay::PlayerState& s) { return s.shownPictures >= 15; },
                                     20s));
    sink->PollState();
    calls = listener->TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "loss");

    bool flags[4];
    std::pair<int, int> pair;
    EXPECT_GE(sink->GetPlaybackState(flags[0], flags[1], flags[2], flags[3], pair), qint64(kT0 / 1000));
    // The four results are copied into a vector so that one comparison covers them all; only the
    // second is expected to be set.
    EXPECT_EQ(std::vector<bool>(flags, flags + 4), std::vector<bool>({false, true, false, false}));
}

TEST_F(VideoOutputTest, HighlightIsFramedInItsColour)
{
    // Kept proportions: the 320 x 240 picture is drawn 240 high in the 300 high window.
    RsNetStream::SetKeepAspectRatio(true);
    sink->SetVideoSource(source);
    sink->SetActive(true, "test");
    // Gives the window the size of the sink's output, so that highlight coordinates map without
    // scaling.
    rsplay::SetWindowSize(kWindow, 320, 300);
    VideoColor red;
    // Red sits in the top byte and green in the next. The player receives 0xFF0000, the value
    // without its lowest byte.
    red.value = 0xFF000000u;
    EXPECT_TRUE(sink->SetHighlight(VideoRect(10, 110, 40, 90), red));
    stream->StartPlay();
    Feed(0, 3);
    ASSERT_TRUE(WaitForDraws(2));
    rsplay::Surface surface;
    ASSERT_TRUE(rsplay::GetWindowSurface(kWindow, surface));
    ASSERT_EQ(surface.frames.size(), 1u);
    const rsplay::FramedRect& framed = surface.frames[0];
    EXPECT_EQ(framed.rgb, 0xFF0000u);
    // The drawn area is 240 high in a 300 high output: 30 above it.
    EXPECT_EQ(framed.left, 10);
    EXPECT_EQ(framed.right, 110);
    EXPECT_EQ(framed.top, 40 - 30);
    EXPECT_EQ(framed.bottom, 90 - 30);
    EXPECT_GE(chainedDraws.load(), 2) << "the chained callback runs after the frame";

    // A highlight without width frames nothing.
    VideoColor green;
    green.value = 0x00FF0000u;
    sink->SetHighlight(VideoRect(10, 10, 40, 90), green);
    // Remembered to prove below that the window was really drawn again after the highlight
    // changed.
    const uint64_t serial = surface.serial;
    Feed(3, 3);
    // Three pictures were fed before the change, so the fourth and fifth are certain to be drawn
    // with the new highlight.
    ASSERT_TRUE(rsplay::WaitForState(stream->GetPlayer(), [](const rsplay::PlayerState& s) { return s.shownPictures >= 5; },
                                     20s));
    ASSERT_TRUE(rsplay::GetWindowSurface(kWindow, surface));
    EXPECT_GT(surface.serial, serial);
    EXPECT_TRUE(surface.frames.empty());
    sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
    EXPECT_FALSE(sink->SetHighlight(VideoRect(), red)) << "no source to refresh";
    // The setting is static and would carry over into other tests.
    RsNetStream::SetKeepAspectRatio(false);
}

TEST_F(VideoOutputTest, ZoomReachesThePlayersViewArea)
{
    sink->SetVideoSource(source);
    sink->SetActive(true, "test");
    stream->StartPlay();
    Feed(0, 2);
    // The zoom is converted to picture pixels, so a picture must have been shown first.
    ASSERT_TRUE(WaitForDraws(1));
    sink->SetZoom(VideoRect(0.25, 0.75, 0.5, 1));
    int zoom[4];
    stream->GetZoomRect(zoom);
    // The order is left, top, right, bottom: 0.25 * 320 = 80, 0.5 * 240 = 120, 0.75 * 320 = 240
    // and 1 * 240 = 240.
    EXPECT_EQ(std::vector<int>(zoom, zoom + 4), std::vector<int>({80, 120, 240, 240}));
    rsplay::PlayerState state;
    ASSERT_TRUE(rsplay::GetPlayerState(stream->GetPlayer(), state));
    // The player takes margins in the order left, right, top, bottom: 80, 320 - 240 = 80, 120 and
    // 240 - 240 = 0.
    EXPECT_EQ(std::vector<int>(state.viewArea, state.viewArea + 4), std::vector<int>({80, 80, 120, 0}));
    sink->SetZoom(VideoRect());
    ASSERT_TRUE(rsplay::GetPlayerState(stream->GetPlayer(), state));
    EXPECT_EQ(std::vector<int>(state.viewArea, state.viewArea + 4), std::vector<int>({0, 0, 0, 0}));
}

TEST_F(VideoOutputTest, SnapshotLeavesNothingInTheTemporaryFolder)
{
    // A folder of its own, so that whatever is found in it at the end must come from the snapshot.
    QTemporaryDir temp;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    sink->SetVideoSource(source);
    sink->SetActive(true, "test");
    sink->MakeSnapshot();
    EXPECT_TRUE(listener->snapshots.empty()) << "no picture yet: no snapshot";

    stream->StartPlay();
    Feed(0, 2);
    ASSERT_TRUE(WaitForDraws(1));
    sink->MakeSnapshot();
    ASSERT_EQ(listener->snapshots.size(), 1u);
    const RecordingSinkListener::Snapshot& shot = listener->snapshots[0];
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 240);
    // A row has at least three bytes per pixel and may be padded, hence no exact value.
    EXPECT_GE(shot.bytesPerLine, 320 * 3);
    EXPECT_GE(shot.timeMs, qint64(kT0 / 1000));
    // The left half of the picture is red.
    EXPECT_GT(shot.rgb[0], 200);
    EXPECT_LT(shot.rgb[2], 60);
    // Hidden files are listed too, since a temporary file may have a name starting with a dot.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    qputenv("TMPDIR", previous);
}

// Also when the source lets go of its stream while another owner keeps it playing (as
// at a recorder's logout): the sink, which may be freed next, is drawn no more.
TEST_F(VideoOutputTest, NoDrawAfterDeactivationOrDetachReturns)
{
    enum class Leave { Deactivate, Detach, Release };
    // All rounds share one fixture. Release comes last, so no later round needs a source that
    // still has its stream.
    for (const Leave leave : {Leave::Deactivate, Leave::Detach, Leave::Release}) {
        SCOPED_TRACE(leave == Leave::Deactivate ? "deactivate" : leave == Leave::Detach ? "detach" : "release");
        // Cleared before drawing resumes, otherwise the wanted draws of this round would be
        // counted as late ones.
        quiet = false;
        sink->SetVideoSource(source);
        sink->SetActive(true, "test");
        stream->StartPlay();
        Feed(0, 4);
        ASSERT_TRUE(WaitForDraws(2));
        if (leave == Leave::Detach) {
            sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
        } else if (leave == Leave::Deactivate) {
            sink->SetActive(false, "test");
        } else {
            // The fixture's own reference keeps the stream and its player running, so the window
            // must be removed by the release itself.
            source->ReleaseStream();
            EXPECT_TRUE(Windows().empty());
        }
        // Set once the call has returned: a draw during the call is allowed, one after it is not.
        quiet = true;
        Feed(4, 6);
        // Only four frames came before the leave, so in the first round eight shown pictures prove
        // that the player went on without drawing into the sink.
        ASSERT_TRUE(rsplay::WaitForState(stream->GetPlayer(),
                                         [](const rsplay::PlayerState& s) { return s.shownPictures >= 8; }, 20s));
        EXPECT_EQ(drawsWhileQuiet.load(), 0);
        sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
        sink->SetActive(false, "test");
        // Stops the player and empties its queue, so the next round starts again from frame 0.
        stream->InternalStopPlay();
        stream->ClearFrameBuffer("test");
    }
}
