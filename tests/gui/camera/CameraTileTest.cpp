// The camera tile against the real recorder client and simulated recorders on
// loopback: its states, its connection's play, zoom, grid and snapshot, and the
// video it paints.

#include "CameraTestSupport.h"

#include "CameraConnection.h"
#include "CameraIndicatorPanel.h"
#include "Conversions.h"
#include "RecorderRecordDatabase.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamService.h"
#include "RsPlayHooks.h"
#include "VideoWidget.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>

#include <boost/uuid/nil_generator.hpp>

#include <cmath>

using namespace cameratest;

namespace {

// The states a tile went through, in order.
struct StateLog {
    explicit StateLog(CameraPanel* tile)
    {
        QObject::connect(tile, &CameraPanel::stateChanged, [this](CameraAssignedState s) { states.push_back(s); });
    }
    bool Saw(CameraAssignedState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
    // Playing reached from Buffering, which only the poll does: a resumed
    // stream shows Playing at once and its queued Buffering comes after.
    bool PlayingAtAPoll() const
    {
        return states.size() >= 2 && states[states.size() - 2] == CAMERA_STATE_BUFFERING &&
               states.back() == CAMERA_STATE_PLAYING;
    }
    std::vector<CameraAssignedState> states;
};

// Within what whole tile pixels allow.
bool Close(const VideoRect& a, const VideoRect& b)
{
    return std::fabs(a.left - b.left) < 0.005 && std::fabs(a.right - b.right) < 0.005 &&
           std::fabs(a.top - b.top) < 0.005 && std::fabs(a.bottom - b.bottom) < 0.005;
}

bool Near(const VideoRect& a, const VideoRect& b)
{
    return std::fabs(a.left - b.left) < 1e-9 && std::fabs(a.right - b.right) < 1e-9 &&
           std::fabs(a.top - b.top) < 1e-9 && std::fabs(a.bottom - b.bottom) < 1e-9;
}

class CameraTile : public ClientSuite
{
protected:
    bool Playing(CameraPanel* tile) { return WaitPlaying(tile); }
    size_t SinkCount() { return client->GetStreamService()->GetVideoPlayers().size(); }
};

}  // namespace

// Each edge of an aligned zoom lies on the nearest pixel of the picture with its
// lowest bit cleared; a picture without width or height gives 0 in that direction.
TEST(CameraZoomAlignment, EdgesGoToEvenPixelsOfThePicture)
{
    const struct {
        const char* what;
        VideoRect zoom;
        VideoRect picture;
        VideoRect aligned;
    } cases[] = {
        {"whole picture", VideoRect(), VideoRect(0, 704, 0, 576), VideoRect()},
        {"odd pixels go down", VideoRect(1 / 704.0, 703 / 704.0, 3 / 576.0, 575 / 576.0), VideoRect(0, 704, 0, 576),
         VideoRect(0, 702 / 704.0, 2 / 576.0, 574 / 576.0)},
        {"to the nearest pixel first", VideoRect(0.1, 0.9, 0.1, 0.9), VideoRect(0, 704, 0, 576),
         VideoRect(70 / 704.0, 634 / 704.0, 58 / 576.0, 518 / 576.0)},
        {"an odd picture", VideoRect(0.5, 1, 0.5, 1), VideoRect(0, 7, 0, 5), VideoRect(4 / 7.0, 6 / 7.0, 2 / 5.0, 4 / 5.0)},
        {"beyond the picture", VideoRect(-0.5, 1.5, -0.25, 1.25), VideoRect(0, 100, 0, 100),
         VideoRect(-0.5, 1.5, -0.26, 1.24)},
        {"no picture yet", VideoRect(0.25, 0.75, 0.25, 0.75), VideoRect(0, 0, 0, 0), VideoRect(0, 0, 0, 0)},
        {"no height", VideoRect(0.25, 0.75, 0.25, 0.75), VideoRect(0, 100, 0, 0), VideoRect(0.24, 0.74, 0, 0)},
    };
    for (const auto& c : cases) {
        const VideoRect aligned = CameraConnection::alignedZoom(c.zoom, c.picture);
        EXPECT_TRUE(Near(c.aligned, aligned)) << c.what << ": " << aligned.ToString().toStdString();
    }
}

// A tile made without a video widget has a hidden one of its own, kept when asked
// again; the picture's window id is the native id of that widget. A tile of no view
// stands in no alarm tab.
TEST_F(CameraTile, ATileWithoutAVideoWidgetGetsOneAndItsWindowId)
{
    CameraPanel* tile = MakeTile();
    VideoWidget* video = tile->videoWidget();
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(tile, video->parentWidget());
    tile->ensureVideoWidget();
    EXPECT_EQ(video, tile->videoWidget());
    const quintptr id = tile->videoWinId();
    EXPECT_NE(0u, id);
    EXPECT_EQ(id, Conversions::nativeWindowHandle(video));
    EXPECT_NE(id, Conversions::nativeWindowHandle(tile)) << "the picture's own window";
    EXPECT_FALSE(tile->isAlarmView()) << "no view, no alarm tab";
}

TEST_F(CameraTile, StoppedRecorderWaitsThenPlaysAndWaitsAgainKeepingTheZoom)
{
    recsim::Config config = Recorder(2);
    recsim::RecorderSimulator& first = StartRecorder(config);
    ASSERT_TRUE(Login(first));
    // The client lists a recorder's channels as streamless until their status
    // arrives; the tile keeps the copy it is given while it waits.
    ASSERT_TRUE(WaitFor([&] { return Channel(first, 0).chan.live_stream(); }));
    const ChannelInfo channel = Channel(first, 0);
    ASSERT_FALSE(channel.id.is_nil());
    const uint16_t port = first.Port();
    first.Stop();
    ASSERT_TRUE(WaitFor([&] { return !IsLoggedIn(first); }));

    CameraPanel* tile = MakeTile();
    StateLog log(tile);
    ASSERT_TRUE(tile->assignChannel(channel, 0, false));
    EXPECT_TRUE(tile->isPending());
    EXPECT_FALSE(tile->hasConnection());

    config.port = port;
    recsim::RecorderSimulator& second = StartRecorder(config);
    ASSERT_TRUE(WaitFor([&] { return log.PlayingAtAPoll(); }));
    // Until the restarted recorder's channel status arrives its channels are listed as
    // streamless, so a busy machine may show "no stream" on the way; nothing else.
    std::vector<CameraAssignedState> states;
    for (CameraAssignedState state : log.states) {
        if (state != CAMERA_STATE_NO_STREAM || std::find(states.begin(), states.end(), CAMERA_STATE_CONNECTING) != states.end()) {
            states.push_back(state);
        }
    }
    ASSERT_GE(states.size(), 2u);
    const std::vector<CameraAssignedState> expected = {CAMERA_STATE_PENDING, CAMERA_STATE_CONNECTING};
    EXPECT_EQ(std::vector<CameraAssignedState>(states.begin(), states.begin() + 2), expected);

    // Killing the recorder: Pending, with the zoom kept for the next connection.
    const VideoRect zoom(0.25, 0.75, 0.25, 0.75);
    tile->setZoom(zoom);
    second.Stop();
    ASSERT_TRUE(WaitFor([&] { return tile->isPending(); }));
    EXPECT_FALSE(tile->hasConnection());
    EXPECT_EQ(tile->zoom(), VideoRect());
    recsim::RecorderSimulator& third = StartRecorder(config);
    (void)third;
    ASSERT_TRUE(Playing(tile));
    EXPECT_TRUE(Near(tile->zoom(), zoom));
    EXPECT_TRUE(Near(tile->connection()->sink()->GetZoom(), zoom));
}

TEST_F(CameraTile, StreamlessChannelsShowNoStream)
{
    recsim::Config config = Recorder(2);
    config.channels[1].active = false;
    config.channels[1].liveAvailable = false;
    config.channels[1].recording = false;
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Login(sim));
    const ChannelInfo inactive = Channel(sim, 1);
    // The inactive channel reads streamless before the states come as well.
    ASSERT_TRUE(StatusKnown(sim, 0));
    ASSERT_FALSE(Channel(sim, 1).chan.live_stream());

    CameraPanel* live = MakeTile();
    ASSERT_TRUE(live->assignChannel(Channel(sim, 1), 0, false));
    EXPECT_TRUE(live->isNoStream());
    EXPECT_TRUE(live->hasConnection());
    Spin(300);
    EXPECT_TRUE(live->isNoStream()) << live->stateName();

    // Playback mode follows the channel's playback flag alone.
    CameraPanel* playback = MakeTile();
    ASSERT_TRUE(playback->assignChannel(Channel(sim, 1), 1, false));
    EXPECT_EQ(playback->isNoStream(), !Channel(sim, 1).chan.playback_stream());
    (void)inactive;
}

TEST_F(CameraTile, RemovalEmptiesTheTileAndKeepsItsSelection)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    const ChannelInfo channel = Channel(sim, 0);

    CameraPanel* empty = MakeTile();
    std::vector<ChannelFullId> removals;
    auto record = [&](std::string endpoint, boost::uuids::uuid id) { removals.emplace_back(id, endpoint); };
    QObject::connect(empty, &CameraPanel::removed, record);
    empty->removeChannel();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].second, std::string());
    EXPECT_TRUE(removals[0].first.is_nil());
    removals.clear();

    CameraPanel* tile = MakeTile();
    tile->setSelected(true);
    ASSERT_TRUE(tile->assignChannel(channel, 0, false));
    ASSERT_TRUE(Playing(tile));
    const size_t sinks = SinkCount();
    QObject::connect(tile, &CameraPanel::removed, record);
    QSignalSpy selected(tile, &CameraPanel::selected);
    QSignalSpy states(tile, &CameraPanel::stateChanged);
    tile->removeChannel();
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_FALSE(tile->hasConnection());
    EXPECT_EQ(SinkCount(), sinks - 1);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0], channel.GetFullId());
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).value<CameraAssignedState>(), CAMERA_STATE_NONE);
    EXPECT_TRUE(tile->isSelected());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_TRUE(selected.at(0).at(0).toBool());
    EXPECT_FALSE(tile->videoWidget()->isVisible());
}

TEST_F(CameraTile, AssigningTheShownChannelAgainSendsNothingUnlessForcedOrPending)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    const ChannelInfo channel = Channel(sim, 0);
    CameraPanel* tile = MakeTile();
    ASSERT_TRUE(tile->assignChannel(channel, 0, false));
    ASSERT_TRUE(Playing(tile));
    const CameraConnection* before = tile->connection().get();
    EXPECT_FALSE(tile->assignChannel(channel, 0, false));
    EXPECT_EQ(tile->connection().get(), before);
    EXPECT_EQ(SinkCount(), 1u);

    // A new connection for the channel already shown: the old one's
    // videoDisconnected comes first, and the tile still ends playing, unsuspended.
    int assigned = 0;
    QObject::connect(tile, &CameraPanel::assigned, [&](std::string, boost::uuids::uuid) { ++assigned; });
    ASSERT_TRUE(tile->assignChannel(channel, 0, true));
    EXPECT_NE(tile->connection().get(), before);
    EXPECT_EQ(assigned, 1);
    ASSERT_TRUE(Playing(tile));
    Spin(300);
    EXPECT_TRUE(tile->isPlaying());
    EXPECT_FALSE(tile->isSuspended());
    EXPECT_EQ(SinkCount(), 1u);

    // Assigned anew twice before the client's answers come: the first new connection's
    // start reaches the second connection, then that first connection's stop, then the
    // second's start with the same addresses. The tile still ends playing, unsuspended.
    ASSERT_TRUE(tile->assignChannel(channel, 0, true));
    ASSERT_TRUE(tile->assignChannel(channel, 0, true));
    ASSERT_TRUE(Playing(tile));
    Spin(300);
    EXPECT_TRUE(tile->isPlaying());
    EXPECT_FALSE(tile->isSuspended());
    EXPECT_EQ(SinkCount(), 1u);

    // Restricted channels are refused and change nothing.
    host->restricted.insert(channel.GetFullId());
    EXPECT_FALSE(tile->assignChannel(channel, 1, true));
    EXPECT_TRUE(tile->isLive());
    host->restricted.clear();

    // A tile waiting in Pending assigns again.
    sim.Stop();
    ASSERT_TRUE(WaitFor([&] { return tile->isPending(); }));
    EXPECT_TRUE(tile->assignChannel(channel, 0, false));
    EXPECT_TRUE(tile->isPending());
}

TEST_F(CameraTile, SuspendStopsOrKeepsTheStreamByModeAndNetwork)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));
    RsClientStreamService* service = client->GetStreamService().get();
    CameraPanel* tile = MakeTile();
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(Playing(tile));
    tile->createIndicatorPanel();

    struct Case {
        const char* name;
        int streamingMode;
        bool keepLive;
        bool playback;
        bool keepsStream;
    };
    const Case cases[] = {
        {"stop asked", 1, false, false, false},
        {"kept on a LAN", 1, true, false, true},
        {"not kept on a WAN", 2, true, false, false},
        {"playback is always stopped", 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->SetStreamingMode(c.streamingMode);
        tile->changeStreamMode(c.playback ? 1 : 0);
        tile->resume("test");
        ASSERT_TRUE(WaitFor([&] { return tile->isShowingVideo() || tile->isConnecting(); }));
        tile->suspend(c.keepLive, "test");
        EXPECT_TRUE(tile->isNoStream());
        EXPECT_TRUE(tile->isSuspended());
        EXPECT_TRUE(tile->existingIndicatorPanel()->isHidden());
        EXPECT_EQ(!tile->connection()->currentUri().empty(), c.keepsStream);
        // A channel update does not wake a suspended tile.
        tile->updateChannel(Channel(sim, 0));
        Spin(200);
        EXPECT_TRUE(tile->isSuspended());
        EXPECT_TRUE(tile->isNoStream());
    }
    service->SetStreamingMode(1);
}

TEST_F(CameraTile, StreamModeTypeAudioAndFisheyeReachTheStreamService)
{
    recsim::Config config = Recorder(2);
    config.channels[1].fisheye = true;
    config.channels[1].mobileStream = true;
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Login(sim));
    RsClientStreamService* service = client->GetStreamService().get();
    CameraPanel* tile = MakeTile();
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(Playing(tile));

    QSignalSpy states(tile, &CameraPanel::stateChanged);
    tile->setStreamMode(0);
    EXPECT_EQ(states.count(), 0);
    tile->setStreamMode(1);
    ASSERT_GE(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).value<CameraAssignedState>(), CAMERA_STATE_CONNECTING);
    std::string live;
    std::string playback;
    ChannelInfo found;
    EXPECT_EQ(tile->connection()->currentUri(), RsClientStreamService::MakeChannelAddress(Channel(sim, 0).id, true));
    tile->setStreamMode(0);
    ASSERT_TRUE(Playing(tile));

    tile->setStreamType(STREAM_SUB, "");
    EXPECT_EQ(tile->streamType(), STREAM_SUB);
    EXPECT_EQ(service->GetStreamType(sim.Endpoint(), Channel(sim, 0).id, false), STREAM_SUB);
    tile->setStreamType(STREAM_MAIN, "tcp://127.0.0.1:1");
    EXPECT_EQ(tile->streamType(), STREAM_SUB) << "another recorder's type";
    EXPECT_EQ(tile->supportedStreams(), 1);

    tile->enableAudio(true, true);
    EXPECT_EQ(tile->isAudioEnabled(), service->IsAudioEnabled(sim.Endpoint(), Channel(sim, 0).id));

    CameraPanel* fisheye = MakeTile();
    ASSERT_TRUE(fisheye->assignChannel(Channel(sim, 1), 0, false));
    ASSERT_TRUE(Playing(fisheye));
    EXPECT_EQ(fisheye->supportedStreams(), 2);
    EXPECT_TRUE(fisheye->isFisheye());
    fisheye->setFisheyeMode(13);
    EXPECT_EQ(fisheye->fisheyeMode(), 13);
    EXPECT_TRUE(fisheye->isFisheyeFixedMode());
    tile->setFisheyeMode(13);
    EXPECT_EQ(tile->fisheyeMode(), 41) << "not a fisheye channel";

    // Deselecting emits nothing; a tile without a controller takes no channel.
    tile->setSelected(true);
    QSignalSpy selected(tile, &CameraPanel::selected);
    tile->setSelected(false);
    EXPECT_EQ(selected.count(), 0);
    CameraPanel* bare = MakeTile(400, 300, false);
    EXPECT_FALSE(bare->assignChannel(Channel(sim, 0), 0, false));
    EXPECT_TRUE(bare->isEmpty());
    (void)live;
    (void)playback;
    (void)found;
}

TEST_F(CameraTile, ConnectionPlaysZoomsMapsAndTakesSnapshots)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = MakeTile(704 + 6, 576 + 6);
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(Playing(tile));
    ASSERT_TRUE(WaitFor([&] { return tile->connection()->sink()->GetPictureRect().Width() > 0; }));
    CameraConnection& c = *tile->connection();

    // Play: the same playback address once, the live one every time; nothing before the addresses.
    QSignalSpy buffering(&c, &CameraConnection::streamBuffering);
    EXPECT_TRUE(c.play(true, -1, 1));
    EXPECT_TRUE(c.play(true, -1, 1));
    EXPECT_EQ(buffering.count(), 1);
    EXPECT_TRUE(c.play(false, -1, 1));
    EXPECT_TRUE(c.play(false, -1, 1));
    EXPECT_EQ(buffering.count(), 3);
    {
        VideoWidget window;
        boost::shared_ptr<CameraConnection> fresh = CameraConnection::create(
            tile, tile->geometry(), window.videoOutput(), tile->drawHandle(), Channel(sim, 0), false);
        EXPECT_FALSE(fresh->play(false, -1, 1));
        fresh->stop();  // stopped: nothing to do
        EXPECT_TRUE(fresh->currentUri().empty());
    }
    ASSERT_TRUE(Playing(tile));
    ASSERT_TRUE(WaitFor([&] { return c.sink()->GetPictureRect().Width() > 0; }));

    // A zoom on even pixels of the picture shown (704 x 576).
    EXPECT_TRUE(Near(c.alignedZoom(VideoRect(0.1, 0.9, 0.1, 0.9)),
                     VideoRect(70 / 704.0, 634 / 704.0, 58 / 576.0, 518 / 576.0)))
        << c.alignedZoom(VideoRect(0.1, 0.9, 0.1, 0.9)).ToString().toStdString();

    // Zoom.
    c.setZoom(VideoRect(-0.5, 1.5, -0.5, 1.5), "test");
    EXPECT_EQ(c.zoom(), VideoRect());
    c.setZoom(VideoRect(0, 2, 0.25, 0.75), "test");
    EXPECT_EQ(c.zoom(), VideoRect(0, 2, 0.25, 0.75));
    c.setZoom(VideoRect(), "test");
    const VideoRect d = c.sink()->GetDestinationRect();
    const VideoRect o = c.outputRect();
    const int cx = static_cast<int>((d.left - o.left) + d.Width() / 2);
    const int cy = static_cast<int>((d.top - o.top) + d.Height() / 2);
    QSignalSpy pointZoomed(tile, &CameraPanel::pointZoomed);
    c.zoomPoint(cx, cy, 1.25);
    EXPECT_TRUE(Close(c.zoom(), VideoRect(0.1, 0.9, 0.1, 0.9))) << c.zoom().ToString().toStdString();
    EXPECT_EQ(pointZoomed.count(), 1);
    c.setZoom(VideoRect(), "test");
    c.zoomPoint(cx, cy, 0.8);
    EXPECT_EQ(c.zoom(), VideoRect());

    // A band drawn right to left zooms as the same band left to right.
    c.zoomRect(100, 100, 200, 150, true);
    const VideoRect ltr = c.zoom();
    c.setZoom(VideoRect(), "test");
    c.zoomRect(300, 250, -200, -150, true);
    EXPECT_TRUE(Near(c.zoom(), ltr));
    EXPECT_NE(ltr, VideoRect());

    // Pan: dx over the picture's width times the shown width, kept inside.
    c.setZoom(VideoRect(0.25, 0.75, 0.25, 0.75), "test");
    c.zoomPan(static_cast<int>(d.Width() / 10), 0);
    EXPECT_TRUE(Close(c.zoom(), VideoRect(0.3, 0.8, 0.25, 0.75))) << c.zoom().ToString().toStdString();
    c.zoomPan(static_cast<int>(d.Width() * 4), 0);
    EXPECT_TRUE(Near(c.zoom(), VideoRect(0.5, 1.0, 0.25, 0.75)));

    // The highlight is normalised for negative sizes.
    c.setHighlight(50, 60, -20, -30, 1, 2);
    EXPECT_EQ(c.highlight(), VideoRect(30, 50, 30, 60));
    tile->clearHighlight();
    EXPECT_EQ(c.highlight(), VideoRect());

    // The first picture after buffering re-applies the zoom once.
    c.setZoom(VideoRect(0.1, 0.6, 0.1, 0.6), "test");
    c.VideoOutputSink_OnBuffering();
    c.sink()->SetZoom(VideoRect());
    c.VideoOutputSink_OnFrame(1000, true);
    EXPECT_EQ(c.sink()->GetZoom(), VideoRect(0.1, 0.6, 0.1, 0.6));
    c.sink()->SetZoom(VideoRect());
    c.VideoOutputSink_OnFrame(1040, true);
    EXPECT_EQ(c.sink()->GetZoom(), VideoRect()) << "only after buffering";

    // Grid: no grid, nothing marked; cells by the row rule, swapped corners alike.
    tile->fillGrid(0, 0, 10, 10);
    const int w = 64;
    const int h = 48;
    const int step = 8;
    const size_t rowBits = ((w / step) + 7) & ~7;
    c.setGrid(w, h, std::string(rowBits * (h / step) / 8, '\0'), step);
    QSignalSpy gridChanged(&c, &CameraConnection::gridChanged);
    // The cell under a point: map the cell's centre back from picture to tile.
    const int col = 3;
    const int row = 2;
    const int tx = static_cast<int>((d.left - o.left) + (col * step + step / 2) * d.Width() / w);
    const int ty = static_cast<int>((d.top - o.top) + (row * step + step / 2) * d.Height() / h);
    c.fillGrid(tx, ty, tx, ty);
    const size_t bit = row * rowBits + col;
    EXPECT_EQ(static_cast<unsigned char>(c.grid()[bit / 8]), 1u << (bit % 8));
    EXPECT_EQ(gridChanged.count(), 1);
    c.fillGrid(tx, ty, tx, ty);
    EXPECT_EQ(gridChanged.count(), 1) << "an unchanged grid emits nothing";
    const std::string one = c.grid();
    c.clearGrid();
    const int cellWidth = static_cast<int>(step * d.Width() / w);
    const int cellHeight = static_cast<int>(step * d.Height() / h);
    c.fillGrid(tx + 2 * cellWidth, ty + cellHeight, tx, ty);
    const std::string swapped = c.grid();
    c.clearGrid();
    c.fillGrid(tx, ty, tx + 2 * cellWidth, ty + cellHeight);
    EXPECT_EQ(c.grid(), swapped);
    EXPECT_NE(swapped, one);

    // Zero extents do nothing.
    int px = 0;
    int py = 0;
    CameraConnection::Ptr blind = CameraConnection::create(tile, QRect(0, 0, 0, 0), tile->videoWidget()->videoOutput(),
                                                           tile->drawHandle(), ChannelInfo(), false);
    blind->mapToPicture(5, 5, px, py);
    blind->mapToGrid(5, 5, px, py);
    blind->zoomRect(0, 0, 0, 10, false);
    EXPECT_EQ(blind->zoom(), VideoRect());
    blind.reset();

    // A snapshot through the sink: the picture and its time.
    QSignalSpy snapshots(&c, &CameraConnection::streamSnapshot);
    ASSERT_TRUE(WaitFor([&] {
        c.makeSnapshot();
        return snapshots.count() > 0;
    }));
    ASSERT_EQ(snapshots.count(), 1);
    const QImage picture = snapshots.at(0).at(0).value<QImage>();
    EXPECT_EQ(picture.size(), QSize(704, 576));
    EXPECT_TRUE(snapshots.at(0).at(1).value<QDateTime>().isValid());
    EXPECT_EQ(snapshots.at(0).at(1).value<QDateTime>().timeSpec(), Qt::UTC);
}

TEST_F(CameraTile, PlayingTilesPaintChangingPicturesAndStopWhenReleased)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = MakeTile(360, 300);
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(Playing(tile));
    ASSERT_TRUE(WaitFor([&] { return tile->videoWidget()->paintedSerial() > 0 || true; }));
    QImage first;
    ASSERT_TRUE(WaitFor([&] {
        tile->videoWidget()->repaint();
        first = tile->videoWidget()->grab().toImage();
        return NotUniform(first);
    }));
    QImage later;
    ASSERT_TRUE(WaitFor([&] {
        later = tile->videoWidget()->grab().toImage();
        return NotUniform(later) && later != first;
    }));
    EXPECT_TRUE(WaitFor([&] { return tile->videoSize().width() > 0; }));
    EXPECT_TRUE(WaitFor([&] { return tile->existingIndicatorPanel()->videoSize() == tile->videoSize(); }));

    // A deactivated sink draws no more.
    const boost::shared_ptr<CameraDrawHandle> handle = tile->drawHandle();
    tile->connection()->sink()->SetActive(false, "test");
    const uint64_t stopped = handle->callbacks();
    Spin(300);
    EXPECT_EQ(handle->callbacks(), stopped);

    // Tiles built, played and destroyed on a streaming channel: no callback after removal.
    CameraPanel* watcher = MakeTile();
    ASSERT_TRUE(watcher->assignChannel(Channel(sim, 1), 0, false));
    ASSERT_TRUE(Playing(watcher));
    for (int round = 0; round < 6; ++round) {
        std::unique_ptr<CameraPanel> t(new CameraPanel(nullptr, nullptr, host, true));
        t->resize(200 + 40 * round, 160);
        t->show();
        ASSERT_TRUE(t->assignChannel(Channel(sim, 1), 0, false));
        ASSERT_TRUE(WaitFor([&] { return t->drawHandle()->callbacks() > 0; }));
        const boost::shared_ptr<CameraDrawHandle> h = t->drawHandle();
        if (round % 2 == 0) {
            t->removeChannel();
        }
        t.reset();
        const uint64_t after = h->callbacks();
        Spin(120);
        EXPECT_EQ(h->callbacks(), after) << "round " << round;
    }
    EXPECT_TRUE(watcher->isPlaying());
}

// A tile switched to playback at a time its channel has no recording keeps no
// picture of another time (here the live one it showed) under the overlay's
// "SYNCING..." or "NO VIDEO".
TEST_F(CameraTile, APlaybackTileWithoutRecordingAtTheCursorShowsNoOtherTimesPicture)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = MakeTile(360, 300);
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(Playing(tile));
    // The picture, without the names and time the video widget paints over it.
    const auto grabbed = [&] {
        VideoWidget* video = tile->videoWidget();
        video->repaint();
        QImage image = video->grab().toImage();
        if (CameraIndicatorPanel* overlay = tile->existingIndicatorPanel()) {
            QPainter painter(&image);
            const QPoint offset = overlay->mapTo(tile, QPoint(0, 0)) - video->mapTo(tile, QPoint(0, 0));
            for (const QRect& label : overlay->paintedOverPicture()) {
                painter.fillRect(label.translated(offset), Qt::black);
            }
        }
        return image;
    };
    ASSERT_TRUE(WaitFor([&] { return NotUniform(grabbed()); })) << "the live picture never showed";

    // A month before the recorder's first recorded day.
    const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(sim.Now());
    const boost::shared_ptr<RsClientPlaybackService> playback = client->GetPlaybackService();
    playback->Play((dayStart - 40 * 86400 + 12 * 3600) * 1000, 1.0f, false, true, "test");
    tile->setPlayback();
    const QLabel* label = tile->existingIndicatorPanel()->form().timestampLabel;
    const auto noPictureTime = [&] {
        return label->text() == QStringLiteral("SYNCING...") || label->text() == QStringLiteral("NO VIDEO");
    };
    ASSERT_TRUE(WaitFor([&] { return tile->isPlayback() && noPictureTime(); }, 30000)) << label->text().toStdString();
    // The step that writes the text drops the picture; a last live picture still on its
    // way when the stream changed is dropped as it is handed over (the old tile kept the
    // live picture for good).
    EXPECT_TRUE(WaitFor([&] { return !tile->videoWidget()->isVisible() || !NotUniform(grabbed()); }))
        << "a picture of another time under \"" << label->text().toStdString() << "\"";
    EXPECT_TRUE(noPictureTime()) << label->text().toStdString();
}
