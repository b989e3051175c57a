#pragma once
// What the tests of the tile's controls share: the real recorder client with
// simulated recorders (CameraTestSupport.h), the test database with a logged-in
// operator behind a real controller, and the recorders' channels stored for
// that operator with the rights a test gives them.

#include "CameraTestSupport.h"
#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "SecretCipher.h"
#include "TestDatabase.h"
#include "UiController.h"
#include "UserSession.h"

#include <QDir>
#include <QTemporaryDir>

namespace cameratest {

class ControlsSuite : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        TestDatabase::reset();
        ASSERT_TRUE(m_keys.isValid());
        SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
        int id = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm-pw")), QString(), 0), id));
        UserRightsRecord rights;
        rights.devices = rights.playback = rights.audio = rights.ptz = true;
        ASSERT_TRUE(DatabaseManager::insertUserRights(id, rights));
        ASSERT_TRUE(DatabaseManager::insertDefaultSettings(id, 0));
        controller.reset(new UiController(ConfigSettings()));
        ASSERT_TRUE(controller->login(QStringLiteral("admin"), false, QStringLiteral("adm-pw")));
        host->session = controller->userSession().get();
    }

    void TearDown() override
    {
        tiles.clear();
        controller.reset();
        ClientSuite::TearDown();
        SecretCipher::setKeyFile(QString());
    }

    UserSession& session() { return *controller->userSession(); }

    // Logs the client in and stores the recorder and its channels for the
    // operator, every channel with every right.
    bool Store(recsim::RecorderSimulator& sim, const QString& name = QStringLiteral("Simulated"))
    {
        if (!Login(sim)) {
            return false;
        }
        ServerConnectionInfoEx info = Info(sim);
        info.name = name.toStdString();
        controller->addDevice(info);
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> channels;
        client->GetServerProxy(sim.Endpoint(), "test")->GetDevicesAndChannels(devices, channels);
        for (const auto& entry : channels) {
            controller->addChannel(entry.second);
            SetChannelRights(entry.second, true, true);
        }
        return true;
    }

    void SetChannelRights(const ChannelInfo& channel, bool live, bool ptz)
    {
        ChannelRecord record;
        ASSERT_TRUE(session().channelRecord(channel, record));
        record.rightLive = live;
        record.rightPlayback = true;
        record.rightAudio = true;
        record.rightPtz = ptz;
        ASSERT_TRUE(DatabaseManager::updateChannelRights(record));
        session().updateUserDevices(false);
    }

    void SetUserRights(const std::function<void(UserRightsRecord&)>& change)
    {
        UserRightsRecord rights = session().userRights();
        change(rights);
        ASSERT_TRUE(DatabaseManager::updateUserRights(session().userId(), rights));
        session().updateUserRights(false);
    }

    // Saves the widget's picture under <build>/screens/camera/<name>.png.
    static QString Grab(QWidget& widget, const QString& name)
    {
        const QString folder =
            QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/screens/camera");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        widget.grab().save(path);
        return path;
    }

    boost::shared_ptr<UiController> controller;

private:
    QTemporaryDir m_keys;
};

}  // namespace cameratest
