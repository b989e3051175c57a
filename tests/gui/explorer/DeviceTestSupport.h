#pragma once
// What the recorder dialog tests share: the real recorder client of the application
// object, simulated recorders on loopback (found by the search through their UDP
// ports), the test database with an operator who holds the device right and one who
// does not, the controller that stores what the client reports, bounded waits that
// keep the event loop turning, and pictures of the dialogs in the build tree.

#include "Client.h"
#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "QuorelApplication.h"
#include "RSNet.h"
#include "RecorderSimulator.h"
#include "SecretCipher.h"
#include "ShellTestSupport.h"
#include "TestDatabase.h"
#include "TestLog.h"
#include "UiController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devtest {

const char* const kLogin = "operator";
// At most 15 characters: the form takes no more.
const char* const kPassword = "Dv5-dev-secret";

// Turns the event loop until the condition holds or the time is up. The default is
// generous: a recorder's login, validation and channels under the sanitizers on a
// loaded machine.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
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

// Lets queued calls run for a while (nothing to wait for).
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

inline Client& client()
{
    return *QuorelApplication::client();
}

inline recsim::Config recorder(int channels = 1)
{
    return recsim::Config::Make(channels, kLogin, kPassword);
}

inline ServerConnectionInfoEx infoOf(const recsim::RecorderSimulator& sim, const std::string& name = "Simulated",
                                     const std::string& password = kPassword)
{
    return ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", name, kLogin, password, 0, CONNECTION_METHOD_IP);
}

// A found-device reply as the client reports it.
inline ServerConnectionInfoEx found(const std::string& address, int port, const std::string& mac,
                                    const std::string& name = "Found", const std::string& p2pId = std::string())
{
    ServerConnectionInfoEx info;
    info.dmet = 1;
    info.connectionMethod = CONNECTION_METHOD_IP;
    info.address = address;
    info.port = port;
    info.mac = mac;
    info.name = name;
    info.p2pId = p2pId;
    return info;
}

inline std::string vendorMac(const char* tail)
{
    return std::string(recsim::kVendorMacPrefix) + tail;
}

// Saves the widget's picture under <build>/screens/explorer/<name>.png.
inline QString grabPicture(QWidget& widget, const QString& name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/screens/explorer");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

class DeviceSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        // A simulated recorder on a busy machine may take a while to answer the probe: a
        // reply that comes after the window is lost, and the search's wait then lasts
        // until its own timer.
        timing.searchWindowMs = 1000;
        RSNetSetTiming(&timing);
    }

    void SetUp() override
    {
        useProgramSkin();
        TestDatabase::reset();
        ASSERT_TRUE(m_keys.isValid());
        SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
        adminId = addAccount(QStringLiteral("admin"), QStringLiteral("adm-pw"), true);
        guestId = addAccount(QStringLiteral("guest"), QStringLiteral("guest-pw"), false);
        // No search probe leaves for the default ports unless a test names its own.
        const uint16_t none = 1;
        RSNetSetSearchPorts(&none, 1);
    }

    void TearDown() override
    {
        removeAllServers();
        RSNetSetSearchPorts(nullptr, 0);
        m_controller.reset();
        QCoreApplication::processEvents();
        sims.clear();
        SecretCipher::setKeyFile(QString());
    }

    static int addAccount(const QString& name, const QString& password, bool deviceRight)
    {
        int id = -1;
        EXPECT_TRUE(DatabaseManager::insertUser(UserRecord(name, PasswordHash::make(password), QString(), 0), id));
        UserRightsRecord rights;
        rights.devices = deviceRight;
        EXPECT_TRUE(DatabaseManager::insertUserRights(id, rights));
        EXPECT_TRUE(DatabaseManager::insertDefaultSettings(id, 0));
        return id;
    }

    // The controller with the operator logged in; it stores what the client reports.
    boost::shared_ptr<UiController> loginAs(const QString& name, const QString& password)
    {
        m_controller.reset(new UiController(ConfigSettings()));
        EXPECT_TRUE(m_controller->login(name, false, password));
        return m_controller;
    }
    boost::shared_ptr<UiController> loginAdmin() { return loginAs(QStringLiteral("admin"), QStringLiteral("adm-pw")); }

    recsim::RecorderSimulator& startRecorder(recsim::Config config)
    {
        sims.emplace_back(new recsim::RecorderSimulator(std::move(config)));
        EXPECT_TRUE(sims.back()->Start());
        return *sims.back();
    }

    // A recorder that answers the search on a UDP port of its own.
    recsim::RecorderSimulator& startFindable(const std::string& name, const std::string& mac,
                                             const std::string& p2pId = std::string())
    {
        recsim::Config config = recorder();
        config.discoveryPort = 0;
        config.name = name;
        config.mac = mac;
        config.p2pId = p2pId;
        return startRecorder(config);
    }

    static void searchPorts(const std::vector<uint16_t>& ports)
    {
        RSNetSetSearchPorts(ports.data(), static_cast<uint32_t>(ports.size()));
    }

    static bool isLoggedIn(const std::string& endpoint)
    {
        for (const ServerInfo& server : client().GetServers()) {
            if (server.GetEndpoint() == endpoint) {
                return server.IsLoggedIn();
            }
        }
        return false;
    }

    static bool holds(const std::string& endpoint)
    {
        for (const ServerInfo& server : client().GetServers()) {
            if (server.GetEndpoint() == endpoint) {
                return true;
            }
        }
        return false;
    }

    static int storedRows(const std::string& endpoint)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Devices\" WHERE \"Endpoint\" = '%1'")
                                        .arg(QString::fromStdString(endpoint)))
            .toInt();
    }

    // The ids of the channel rows stored below the recorder's rows, for every user.
    static QString storedChannelIds(const std::string& endpoint)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT string_agg(ch.id::text, ',' ORDER BY ch.id) FROM "
                                                   "public.\"Channels\" ch JOIN public.\"Devices\" d "
                                                   "ON d.id = ch.\"DeviceId\" WHERE d.\"Endpoint\" = '%1'")
                                        .arg(QString::fromStdString(endpoint)))
            .toString();
    }

    // How many of those channel rows are still there, whatever became of their recorder.
    static int channelRowsLeft(const QString& ids)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Channels\" WHERE id IN (%1)").arg(ids))
            .toInt();
    }

    static void removeAllServers()
    {
        for (const ServerInfo& server : client().GetServers()) {
            client().RemoveServer(server.GetEndpoint(), true);
        }
        EXPECT_TRUE(waitFor([] { return client().GetServers().isEmpty(); }));
        spin(50);
    }

    int adminId = -1;
    int guestId = -1;
    std::vector<std::unique_ptr<recsim::RecorderSimulator>> sims;
    TestLog log;

private:
    QTemporaryDir m_keys;
    boost::shared_ptr<UiController> m_controller;
};

}  // namespace devtest
