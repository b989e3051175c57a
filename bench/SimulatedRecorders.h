#pragma once
// Simulated recorders in their own processes (quorel-recorder-sim) on loopback,
// the one recorder client of the process logged in to all of them, and the
// event-loop waits of GUI benchmarks. A benchmark using this defines
// QUOREL_RECORDER_SIM_PATH as the simulator's path.

#include "CameraPanelHost.h"
#include "RsClient.h"
#include "RsServerProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// Runs the event loop until the condition holds; false after the timeout.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// Runs the event loop for the time given, as the program's own loop runs it:
// woken by events and timers only (a polling loop would be counted as the
// client's own work).
inline void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A tile's host without a program around it: live, no session, nothing restricted.
class LiveOnlyHost : public CameraPanelHost
{
public:
    UserSession* userSession() const override { return nullptr; }
    bool liveMode() const override { return true; }
    CurrentTab currentTab() const override { return TAB_CAMERAS_VIEW; }
    bool isChannelRestricted(const ChannelInfo&) override { return false; }
    void quickPlayback(unsigned, CameraPanel*) override {}
    void showSystrayMessage(const QString&) override {}
    // No main window in a benchmark.
    boost::weak_ptr<UiController> uiController() const override { return boost::weak_ptr<UiController>(); }
    bool isFullScreenMode() const override { return false; }
    void setFullScreenMode(bool) override {}
    CameraActionMode camerasActionMode() const override { return CAMERA_ACTION_DRAG; }
    void setCamerasActionMode(CameraActionMode) override {}
    CameraLayoutPanel* layoutPanel() const override { return nullptr; }
};

// One quorel-recorder-sim process on loopback.
class SimulatedRecorder
{
public:
    bool Start(const char* login, const char* password, int channels, int fps, const QStringList& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The account's password stays off the command line.
        env.insert("QUOREL_SIM_ACCOUNTS", QStringLiteral("%1:%2").arg(login, password));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QUOREL_RECORDER_SIM_PATH), QStringList
                        {"--port", "0", "--discovery-port", "-1", "--channels", QString::number(channels), "--fps",
                         QString::number(fps), "--gop", QString::number(fps)} +
                            extra);
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        const QRegularExpression at(QStringLiteral("at tcp://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            m_process.waitForReadyRead(100);
            output += m_process.readAll();
            const QRegularExpressionMatch m = at.match(QString::fromUtf8(output));
            if (m.hasMatch()) {
                m_port = static_cast<uint16_t>(m.captured(1).toUInt());
                return true;
            }
        }
        std::fprintf(stderr, "the recorder did not start: %s\n", output.constData());
        return false;
    }

    ~SimulatedRecorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }

    uint16_t Port() const { return m_port; }
    std::string Endpoint() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

private:
    QProcess m_process;
    uint16_t m_port = 0;
};

// A logged-in recorder's channels, by their index, once each of them offers its live
// stream; false while the recorder is not logged in or a channel has no stream yet.
inline bool LiveChannelsInOrder(RsClient& client, const std::string& endpoint, std::vector<ChannelInfo>& ordered)
{
    ordered.clear();
    const auto proxy = client.GetServerProxy(endpoint, "bench");
    if (!proxy || !proxy->GetServerInfo().IsLoggedIn()) {
        return false;
    }
    std::map<boost::uuids::uuid, DeviceInfo> devices;
    std::map<boost::uuids::uuid, ChannelInfo> channels;
    proxy->GetDevicesAndChannels(devices, channels);
    for (const auto& entry : channels) {
        if (!entry.second.chan.live_stream()) {
            return false;
        }
        ordered.push_back(entry.second);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const ChannelInfo& a, const ChannelInfo& b) { return a.chan.index() < b.chan.index(); });
    return true;
}

// Starts the recorders and a client logged in to each; the client's channels,
// every one reported live, in recorder and channel order. Empty when a
// recorder does not start or not every channel is live within 30 s. `extra`:
// more of the simulator's options (e.g. --mobile).
inline std::vector<ChannelInfo> StartRecorders(int recorders, int channelsPerRecorder, int fps, const char* login,
                                               const char* password,
                                               std::vector<std::unique_ptr<SimulatedRecorder>>& started,
                                               std::unique_ptr<RsClient>& client, const QStringList& extra = {})
{
    for (int n = 0; n < recorders; ++n) {
        started.emplace_back(new SimulatedRecorder);
        if (!started.back()->Start(login, password, channelsPerRecorder, fps, extra)) {
            return {};
        }
    }
    client.reset(new RsClient());
    for (const auto& recorder : started) {
        client->AddServer(ServerConnectionInfoEx("127.0.0.1", recorder->Port(), "", "", "Bench", login, password, 0,
                                                 CONNECTION_METHOD_IP));
    }
    std::vector<ChannelInfo> out;
    const bool ready = WaitFor(
        [&] {
            out.clear();
            for (const auto& recorder : started) {
                std::vector<ChannelInfo> ordered;
                if (!LiveChannelsInOrder(*client, recorder->Endpoint(), ordered)) {
                    return false;
                }
                out.insert(out.end(), ordered.begin(), ordered.end());
            }
            return out.size() == size_t(recorders * channelsPerRecorder);
        },
        30000);
    if (!ready) {
        out.clear();
    }
    return out;
}

}  // namespace bench
