// The export tab's preview tile against the real recorder client and simulated
// recorders on loopback: another channel shows no picture of the one before
// while its own first picture is on its way, and then shows its own (a live
// tile the same way).

#include "CameraTestSupport.h"

#include "CameraConnection.h"
#include "ExportCameraPanel.h"
#include "RsClientPlaybackService.h"
#include "VideoWidget.h"

#include <QDateTime>

using namespace cameratest;

namespace {

// Whether the widget, painted now, shows a picture rather than the empty tile.
bool ShowsPicture(VideoWidget* widget)
{
    if (!widget->isVisible()) {
        return false;
    }
    widget->grab();
    return widget->paintedSerial() != 0;
}

class ExportPreviewTest : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        host->live = false;
        host->tab = CameraPanelHost::TAB_EXPORT;
    }
    void TearDown() override
    {
        preview.reset();
        ClientSuite::TearDown();
    }

    // Yesterday on the recorder's clock is wholly recorded.
    static qint64 YesterdayAtTen(const recsim::RecorderSimulator& sim)
    {
        const QDate day = QDateTime::fromSecsSinceEpoch(sim.Now(), Qt::UTC).date().addDays(-1);
        return QDateTime(day, QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    }

    // The preview as the export tab makes it: a playback tile of its own kind.
    ExportCameraPanel* Preview()
    {
        preview.reset(new ExportCameraPanel(nullptr, nullptr, boost::weak_ptr<CameraPanelHost>(host)));
        preview->resize(400, 300);
        preview->show();
        return preview.get();
    }

    std::unique_ptr<ExportCameraPanel> preview;
};

TEST_F(ExportPreviewTest, AnotherChannelShowsNoPictureOfThePreviousUntilItsOwnArrives)
{
    // The export tab's playback preview, and a live tile the same way.
    struct Case {
        const char* what;
        int streamMode;
    };
    const Case cases[] = {{"playback", 1}, {"live", 0}};
    recsim::RecorderSimulator& first = StartRecorder(Recorder(1));
    recsim::RecorderSimulator& second = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(first));
    ASSERT_TRUE(Login(second));
    const qint64 position = YesterdayAtTen(first);
    const boost::shared_ptr<RsClientPlaybackService> playback = client->GetPlaybackService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool live = c.streamMode == 0;
        const auto play = [&] {
            if (!live) {
                playback->Reload(position, 1.0f, false, "test");
            }
        };
        client->SetPlaybackMode(!live, "test");
        ExportCameraPanel* tile = Preview();
        ASSERT_TRUE(tile->assignChannel(Channel(first, 0), c.streamMode, false));
        play();
        ASSERT_TRUE(WaitPlaying(tile));
        ASSERT_TRUE(WaitFor([&] { return ShowsPicture(tile->videoWidget()); }));

        // The second recorder sends no pictures for now: its channel's first cannot come.
        recsim::Faults refusing;
        refusing.refuseRecordPlay = !live;
        refusing.refusePreview = live;
        second.SetFaults(refusing);
        ASSERT_TRUE(tile->assignChannel(Channel(second, 0), c.streamMode, false));
        play();
        // The tile buffers the new channel at once (its stream is set up on this side),
        // its video shown, waiting for a picture.
        ASSERT_TRUE(WaitFor([&] { return tile->videoWidget()->isVisible(); })) << tile->stateName();
        Spin(500);
        EXPECT_EQ(std::string("BUFF"), tile->stateName());
        EXPECT_FALSE(ShowsPicture(tile->videoWidget())) << "the previous channel's picture is still shown";

        // Its own pictures show once the recorder sends them.
        second.SetFaults(recsim::Faults());
        if (live) {
            ASSERT_TRUE(tile->assignChannel(Channel(second, 0), c.streamMode, true));
        }
        play();
        EXPECT_TRUE(WaitPlaying(tile));
        EXPECT_TRUE(WaitFor([&] { return ShowsPicture(tile->videoWidget()); }));
    }
}

}  // namespace
