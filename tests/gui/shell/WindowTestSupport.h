#pragma once
// The main window's tests: the application object as the program makes it (with its
// recorder client), the test database, the program's skin, and a logged-in user.

#include "AbstractView.h"
#include "CentralPanel.h"
#include "Client.h"
#include "DatabaseManager.h"
#include "MainWindow.h"
#include "ModalRunner.h"
#include "PasswordHash.h"
#include "QuorelApplication.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "TestDatabase.h"
#include "TestLog.h"
#include "UiController.h"
#include "UserSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A page of the central panel with a role and nothing else, for the tabs these tests
// cannot make with real views (the export tab, an independent monitor's tab).
class RolePage : public QWidget, public AbstractView
{
public:
    RolePage(ViewRole role, const QString& name) : AbstractView(role, QUuid(), name) {}
    void clear(bool) override {}
};

inline int addRolePage(CentralPanel* views, ViewRole role, const QString& name)
{
    const int index = views->addWidget(new RolePage(role, name));
    emit views->viewAdded(index, role, name);
    emit views->viewAdded(index);
    return index;
}

// A live or playback tab as the tab bar's "Add tab" makes it, then named.
inline int addCamerasTab(CentralPanel* views, const QString& name, bool playback = false)
{
    views->addCamerasView();
    if (playback) {
        views->setPlaybackView();
    }
    views->renameView(views->currentIndex(), name);
    return views->currentIndex();
}

// Bounded wait that keeps the events running.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Waits for a check of the window to find nothing (an empty text): empty then,
// otherwise what it found last, for the failure's message.
inline std::string waitForNoBreach(const std::function<QString()>& check, int timeoutMs)
{
    std::string found;
    waitFor([&] {
        found = check().toStdString();
        return found.empty();
    }, timeoutMs);
    return found;
}

// The account the tests' simulated recorders are made with and stored for.
const char* const kRecorderLogin = "operator";
const char* const kRecorderPassword = "sim-pw";

inline UserRightsRecord allRights()
{
    UserRightsRecord r;
    r.devices = r.playback = r.exportRight = r.userSetup = r.guiSetup = r.clientSetup = true;
    r.multiMonitor = r.audio = r.ptz = r.tabs = true;
    return r;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        initSkinPaths();
        m_adminId = addAccount(QStringLiteral("admin"), QStringLiteral("adm"), allRights());
    }

    void TearDown() override
    {
        // The session forgets the window before it goes.
        if (m_controller) {
            m_controller->setMainWindow(nullptr);
        }
        m_window.reset();
        m_controller.reset();
        QCoreApplication::processEvents();
    }

    static int addAccount(const QString& name, const QString& password, const UserRightsRecord& rights,
                          bool autologin = false)
    {
        int id = -1;
        EXPECT_TRUE(DatabaseManager::insertUser(UserRecord(name, PasswordHash::make(password), QString(), 0), id));
        EXPECT_TRUE(DatabaseManager::insertUserRights(id, rights));
        EXPECT_TRUE(DatabaseManager::insertDefaultSettings(id, 0));
        if (autologin) {
            EXPECT_TRUE(DatabaseManager::setAutologin(name));
        }
        return id;
    }

    // The window as the program builds it, shown in the stored state.
    MainWindow& window(const ConfigSettings& state = ConfigSettings())
    {
        m_controller.reset(new UiController(state));
        m_window.reset(new MainWindow(m_controller));
        m_controller->setMainWindow(m_window.get());
        return *m_window;
    }

    // The window shown in Normal mode with a user logged in.
    MainWindow& loggedIn(const QString& name = QStringLiteral("admin"), const QString& password = QStringLiteral("adm"))
    {
        MainWindow& w = window();
        EXPECT_TRUE(m_controller->login(name, false, password));
        return w;
    }

    void setting(const QString& name, const QVariant& value) { m_controller->saveUserSetting(name, value); }

    struct StoredRecorder {
        DeviceRecord device;
        std::vector<boost::uuids::uuid> channels;
        std::vector<int> channelIds;
    };

    // A simulated recorder on the loopback port, stored for the admin with the tests'
    // recorder account, and its channels named C0, C1, ... with fresh uuids; rights sets
    // each channel record's rights before it is stored. Call it in ASSERT_NO_FATAL_FAILURE.
    void storeRecorder(const QString& name, int port, int channels,
                       const std::function<void(int, ChannelRecord&)>& rights, StoredRecorder& stored)
    {
        stored.device.name = name;
        stored.device.address = QStringLiteral("127.0.0.1");
        stored.device.port = port;
        stored.device.login = QLatin1String(kRecorderLogin);
        stored.device.pass = QLatin1String(kRecorderPassword);
        int deviceId = -1;
        ASSERT_TRUE(DatabaseManager::insertDeviceRecord(m_adminId, stored.device, deviceId));
        stored.device.id = deviceId;
        boost::uuids::random_generator gen;
        for (int i = 0; i < channels; ++i) {
            stored.channels.push_back(gen());
            ChannelRecord record;
            record.uuid = QString::fromStdString(boost::uuids::to_string(stored.channels.back()));
            record.name = QStringLiteral("C%1").arg(i);
            rights(i, record);
            int id = -1;
            ASSERT_TRUE(DatabaseManager::insertChannel(deviceId, record, id));
            stored.channelIds.push_back(id);
        }
    }

    // Once the client knows all `count` channels of the recorder at `endpoint`, active,
    // and the recorder's rights: true, and `channels` gets them in channel order.
    bool waitForKnownChannels(const std::string& endpoint, int count, std::vector<ChannelInfo>& channels,
                              int timeoutMs = 20000)
    {
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> known;
        const bool came = waitFor(
            [&] {
                const auto proxy = QuorelApplication::client()->GetServerProxy(endpoint, "test");
                known.clear();
                if (proxy) {
                    proxy->GetDevicesAndChannels(devices, known);
                }
                bool active = static_cast<int>(known.size()) == count;
                for (const auto& entry : known) {
                    active = active && entry.second.chan.active();
                }
                // A channel not yet reported active is refused by every live tile.
                return active && QuorelApplication::client()->GetUserRights(endpoint).playbackRight;
            },
            timeoutMs);
        channels.resize(count);
        for (const auto& entry : known) {
            const int index = static_cast<int>(entry.second.chan.index());
            if (index >= 0 && index < count) {
                channels[index] = entry.second;
            }
        }
        return came;
    }

    // Once the client knows all `count` channels of the stored recorder, active, and
    // the recorder's rights, they are stored with every right and the names the
    // recorder gave them; `channels` gets them in channel order. False (with the
    // failure said) when they do not come.
    bool storeKnownChannels(int count, StoredRecorder& stored, std::vector<ChannelInfo>& channels,
                            int timeoutMs = 20000)
    {
        const bool came = waitForKnownChannels(stored.device.endpoint().toStdString(), count, channels, timeoutMs);
        EXPECT_TRUE(came) << "the recorder's channels do not come";
        if (!came) {
            return false;
        }
        if (!storeChannelsWithEveryRight(stored.device.id, channels, count, QString(), &stored.channelIds)) {
            return false;
        }
        m_controller->userSession()->updateUserDevices(false);
        return true;
    }

    // The first `count` channels stored under the device with every right, named by the
    // prefix and their number as names the user gave them, or without a prefix by the
    // names the channels carry; their row ids appended to `ids` where given. False (with
    // the failure said) when one is not stored.
    static bool storeChannelsWithEveryRight(int deviceId, const std::vector<ChannelInfo>& channels, int count,
                                            const QString& prefix, std::vector<int>* ids = nullptr)
    {
        for (int i = 0; i < count; ++i) {
            ChannelRecord record;
            record.uuid = QString::fromStdString(boost::uuids::to_string(channels[i].id));
            record.name = prefix.isEmpty() ? QString::fromStdString(channels[i].chan.name()) : prefix + QString::number(i);
            record.rightLive = record.rightPlayback = record.rightExport = record.rightAudio = record.rightPtz = true;
            int id = -1;
            if (!DatabaseManager::insertChannel(deviceId, record, id)) {
                ADD_FAILURE() << "channel " << i << " of device " << deviceId << " is not stored";
                return false;
            }
            if (ids) {
                ids->push_back(id);
            }
        }
        return true;
    }

    TestLog m_log;
    int m_adminId = -1;
    boost::shared_ptr<UiController> m_controller;
    std::unique_ptr<MainWindow> m_window;
};
