// Live pictures in the real main window paint nothing under them: a new picture
// repaints its tile's video widget and what lies over it, never a background
// beneath it.

#include "CameraLayout.h"
#include "CamerasView.h"
#include "CameraPanel.h"
#include "CentralPanel.h"
#include "Client.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsServerProxy.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"
#include "../camera/FillsUnderPictures.h"


#include <map>
#include <string>

namespace {

class TilePaintWindowTest : public WindowTest
{
protected:
    void TearDown() override
    {
        if (m_controller && m_controller->userSession()->isLogged()) {
            m_controller->logout();
        }
        m_sim.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<recsim::RecorderSimulator> m_sim;
    StoredRecorder m_stored;
};

}  // namespace

// Four live tiles of the window as it first shows: as their pictures come in,
// no background is filled where a picture stands (the window's border frame
// lies under all content; the tiles' overlays lie over the pictures), and the
// window's border is still drawn.
TEST_F(TilePaintWindowTest, NoGroundIsFilledWhereALivePictureStands)
{
    recsim::Config config = recsim::Config::Make(4, kRecorderLogin, kRecorderPassword);
    m_sim.reset(new recsim::RecorderSimulator(config));
    ASSERT_TRUE(m_sim->Start());
    ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Sim"), m_sim->Port(), 0, [](int, ChannelRecord&) {}, m_stored));
    MainWindow& w = loggedIn();
    w.resize(1200, 800);
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    const std::string endpoint = m_stored.device.endpoint().toStdString();
    ASSERT_TRUE(waitFor([&] { return QuorelApplication::client()->GetUserRights(endpoint).ptzRight; }));
    for (const CameraLayout& layout : CameraLayout::predefinedLayouts()) {
        if (layout.cellsCount() == 4) {
            view->setCamerasLayout(layout, true);
            break;
        }
    }
    ASSERT_EQ(4, view->shownLayout().cellsCount());
    for (int index = 0; index < 4; ++index) {
        ChannelInfo found;
        ASSERT_TRUE(waitFor([&] {
            std::map<boost::uuids::uuid, DeviceInfo> devices;
            std::map<boost::uuids::uuid, ChannelInfo> channels;
            if (const auto proxy = QuorelApplication::client()->GetServerProxy(m_sim->Endpoint(), "test")) {
                proxy->GetDevicesAndChannels(devices, channels);
            }
            found = ChannelInfo();
            for (const auto& entry : channels) {
                if (static_cast<int>(entry.second.chan.index()) == index) {
                    found = entry.second;
                }
            }
            ChannelRecord record;
            return !found.id.is_nil() && m_controller->userSession()->channelRecord(found, record) && record.rightLive &&
                   (found.chan.live_stream() || found.chan.playback_stream());
        }));
        ASSERT_TRUE(view->assignCamera(view->cameraAt(index), found, 0, false, true, QStringLiteral("test")));
    }
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i) {
            if (!view->cameraAt(i)->isPlaying() || view->cameraAt(i)->videoWidget()->paintedSerial() == 0) return false;
        }
        return true;
    }, 60000)) << view->cameraAt(0)->isPlaying() << view->cameraAt(1)->isPlaying() << view->cameraAt(3)->isPlaying()
               << " " << view->cameraAt(0)->videoWidget()->paintedSerial() << " " << w.isVisible() << " "
               << view->isVisible() << view->cameraAt(0)->videoWidget()->isVisible();
    uint64_t painted = 0;
    std::vector<uint64_t> last(4, 0);
    FillsUnderPictures fills(&w);
    // At least a hundred pictures painted, each tile's counted as its serial moves on.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i) {
            const uint64_t serial = view->cameraAt(i)->videoWidget()->paintedSerial();
            if (serial != last[size_t(i)]) {
                ++painted;
                last[size_t(i)] = serial;
            }
        }
        return painted >= 100;
    }, 120000)) << painted;
    std::string filled;
    for (const auto& entry : fills.byWidget) {
        filled += entry.first + " " + std::to_string(entry.second) + "; ";
    }
    EXPECT_EQ(0u, fills.fills) << filled;
    // The border: its own colour at the window's edge, the ground's beside it.
    const QImage shot = w.grab().toImage();
    const int y = shot.height() / 2;
    EXPECT_NE(shot.pixelColor(0, y), shot.pixelColor(1, y));
    EXPECT_EQ(shot.pixelColor(0, y), shot.pixelColor(shot.width() - 1, y));
}
