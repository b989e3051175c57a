#pragma once
// What the camera tile tests share: one QApplication and the skin for the
// whole run, the real recorder client against simulated recorders on
// loopback, a host standing for the program around the tiles (a table of
// restricted channels, the quick playbacks and tray messages it was asked
// for), and bounded waits that keep the event loop turning.

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "WindowlessHost.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cameratest {

const char* const kLogin = "operator";
const char* const kPassword = "Tq4-tile-secret";

// Turns the event loop until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Waits until the tile plays with pictures arriving, as its poll found them. A
// resumed stream shows Playing at once and its Buffering report is still
// queued: that report is let through before the answer is given.
inline bool WaitPlaying(CameraPanel* tile, int timeoutMs = 20000)
{
    const auto receiving = [tile] {
        return tile->isPlaying() && tile->connection() && tile->connection()->isReceiving();
    };
    QElapsedTimer timer;
    timer.start();
    while (WaitFor(receiving, std::max<int>(1, timeoutMs - static_cast<int>(timer.elapsed())))) {
        QCoreApplication::sendPostedEvents();
        if (receiving()) {
            return true;
        }
    }
    return false;
}

// Lets queued calls run for a while (no condition to wait for).
// Whether a picture holds more than one colour: a grid of every third pixel is enough
// to tell a playing picture from a filled tile.
inline bool NotUniform(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 3) {
        for (int x = 0; x < rgb.width(); x += 3) {
            if (rgb.pixel(x, y) != rgb.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

inline void Spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class TestHost : public WindowlessHost
{
public:
    UserSession* userSession() const override { return session; }
    bool liveMode() const override { return live; }
    CurrentTab currentTab() const override { return tab; }
    bool isChannelRestricted(const ChannelInfo& channel) override
    {
        return restricted.count(channel.GetFullId()) != 0;
    }
    void quickPlayback(unsigned secs, CameraPanel* camera) override
    {
        quickPlaybacks.push_back(std::make_pair(secs, camera));
    }
    void showSystrayMessage(const QString& text) override { trayMessages.append(text); }

    UserSession* session = nullptr;
    bool live = true;
    CurrentTab tab = TAB_CAMERAS_VIEW;
    std::set<ChannelFullId> restricted;
    std::vector<std::pair<unsigned, CameraPanel*>> quickPlaybacks;
    QStringList trayMessages;
};

// The skin is read once, from the program folder of the build.
inline void InitSkinOnce()
{
    static bool done = false;
    if (!done) {
        initSkinPaths(QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/gui/app"));
        done = true;
    }
}

inline ServerConnectionInfoEx Info(const recsim::RecorderSimulator& sim)
{
    return ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Simulated", kLogin, kPassword, 0,
                                  CONNECTION_METHOD_IP);
}

// A real client with one simulated recorder (or more) on loopback.
class ClientSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        RSNetSetTiming(&timing);
    }

    void SetUp() override
    {
        InitSkinOnce();
        RsClient::Timing timing;
        timing.validationWait = std::chrono::milliseconds(300);
        timing.sessionUpdatePeriod = std::chrono::milliseconds(200);
        client.reset(new RsClient(timing));
        CameraPanelHost::setClient(client.get());
        host = boost::make_shared<TestHost>();
    }

    void TearDown() override
    {
        tiles.clear();
        CameraPanelHost::setClient(nullptr);
        client.reset();
        sims.clear();
    }

    recsim::RecorderSimulator& StartRecorder(recsim::Config config)
    {
        sims.emplace_back(new recsim::RecorderSimulator(std::move(config)));
        EXPECT_TRUE(sims.back()->Start());
        return *sims.back();
    }

    static recsim::Config Recorder(int channels = 4)
    {
        return recsim::Config::Make(channels, kLogin, kPassword);
    }

    bool IsLoggedIn(const recsim::RecorderSimulator& sim)
    {
        const auto proxy = client->GetServerProxy(sim.Endpoint(), "test");
        return proxy && proxy->GetServerInfo().IsLoggedIn() && proxy->HasChannels();
    }

    // Adds the recorder and waits for its channels.
    bool Login(const recsim::RecorderSimulator& sim)
    {
        client->AddServer(Info(sim));
        return WaitFor([&] { return IsLoggedIn(sim); });
    }

    ChannelInfo Channel(const recsim::RecorderSimulator& sim, int index)
    {
        ChannelInfo found;
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> channels;
        if (const auto proxy = client->GetServerProxy(sim.Endpoint(), "test")) {
            proxy->GetDevicesAndChannels(devices, channels);
        }
        for (const auto& entry : channels) {
            if (static_cast<int>(entry.second.chan.index()) == index) {
                found = entry.second;
            }
        }
        return found;
    }

    // Waits until the recorder's channel states have come (the stream flags of the
    // entries): they come for all channels at once, so a channel with a stream tells it.
    // Until then every channel is listed as streamless.
    bool StatusKnown(const recsim::RecorderSimulator& sim, int index)
    {
        return WaitFor([&] {
            const ChannelInfo c = Channel(sim, index);
            return c.chan.live_stream() || c.chan.playback_stream();
        });
    }

    // A tile shown at the given size, with its own poll unless ownTimer is
    // false (a view's tile, which polls only when its view does).
    CameraPanel* MakeTile(int width = 400, int height = 300, bool withHost = true, bool ownTimer = true)
    {
        tiles.emplace_back(new CameraPanel(nullptr, nullptr,
                                           withHost ? boost::weak_ptr<CameraPanelHost>(host)
                                                    : boost::weak_ptr<CameraPanelHost>(),
                                           ownTimer));
        CameraPanel* tile = tiles.back().get();
        tile->resize(width, height);
        tile->show();
        return tile;
    }

    std::unique_ptr<RsClient> client;
    std::vector<std::unique_ptr<recsim::RecorderSimulator>> sims;
    boost::shared_ptr<TestHost> host;
    std::vector<std::unique_ptr<CameraPanel>> tiles;
};

}  // namespace cameratest
