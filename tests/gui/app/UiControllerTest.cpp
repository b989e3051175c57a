// The controller with the real recorder client, the test database and simulated
// recorders on loopback: login and logout of the stored recorders, recorders and
// channels that the client reports reaching the database, the view settings reaching
// the stream service, the interface language, and the user administration's rights.

#include "Client.h"
#include "ClientMetaTypes.h"
#include "MissingTargetGtest.h"
#include "DatabaseManager.h"
#include "HeldSweeps.h"
#include "PasswordHash.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsClientExportService.h"
#include "RsClientStreamService.h"
#include "SecretCipher.h"
#include "TestChannels.h"
#include "TestDatabase.h"
#include "TestLog.h"
#include "UiController.h"
#include "ViewInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <thread>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

const char* const REC_LOGIN = "operator";
const char* const REC_PASSWORD = "sim-secret-7";

// Bounded wait that keeps the queued slots running; generous, as a login to a recorder
// takes long on a busy machine.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 120000)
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

// The client's server signals, as they are emitted.
class ServerSignals
{
public:
    struct Event {
        std::string kind;
        std::string endpoint;
        bool permanently = false;
        std::map<boost::uuids::uuid, std::string> channelNames;
    };

    ServerSignals()
    {
        Client* client = QuorelApplication::client();
        m_added = QObject::connect(client, &RsClient::serverAdded, [this](const ServerConnectionInfoEx& info) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({"added", info.GetEndpoint(), false, info.channelNames});
        });
        m_removed = QObject::connect(client, &RsClient::serverRemoved, [this](const std::string& endpoint, bool permanently) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({"removed", endpoint, permanently, {}});
        });
    }
    ~ServerSignals()
    {
        QObject::disconnect(m_added);
        QObject::disconnect(m_removed);
    }
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    size_t count(const std::string& kind)
    {
        size_t n = 0;
        for (const Event& e : events()) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<Event> m_events;
    QMetaObject::Connection m_added;
    QMetaObject::Connection m_removed;
};

struct RecordingObserver : UserSessionObserver
{
    std::function<void(UserSession*)> onUpdate;
    void userSessionUpdated(UserSession* session) override
    {
        if (onUpdate) {
            onUpdate(session);
        }
    }
};

QString loginText()
{
    return QCoreApplication::translate("LoginDialog", "Login");
}

// The error boxes the database shows, by their texts.
struct ShownBoxes {
    ShownBoxes()
    {
        DatabaseManager::setErrorReporter([this](const QString&, const QString& text) { texts.append(text); });
    }
    ~ShownBoxes() { DatabaseManager::setErrorReporter(nullptr); }
    int containing(const QString& part) const
    {
        int n = 0;
        for (const QString& t : texts) {
            n += t.contains(part) ? 1 : 0;
        }
        return n;
    }
    QStringList texts;
};

QString databaseName()
{
    return TestDatabase::settings().name;
}

// The server ends every session in the test database, as its restart, a fail-over or a
// dropped network would; true once none is left.
bool endDatabaseSessions(QString& error)
{
    if (!TestDbRole::exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                              .arg(databaseName()),
                          &error)) {
        return false;
    }
    return waitFor([&] {
        return TestDbRole::exec(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = "
                                               "'%1') THEN RAISE EXCEPTION 'sessions left'; END IF; END $$")
                                    .arg(databaseName()),
                                &error);
    }, 30000);
}

// While it lives, the test database takes no new session (the server refuses them as it
// does a database that is still starting or out of reach).
class DatabaseAway
{
public:
    DatabaseAway() { m_ok = limit(0); }
    ~DatabaseAway() { back(); }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    bool back()
    {
        if (!m_ok) {
            return true;
        }
        m_ok = false;
        return limit(-1);
    }

private:
    bool limit(int n)
    {
        return TestDbRole::exec(QStringLiteral("ALTER DATABASE \"%1\" CONNECTION LIMIT %2").arg(databaseName()).arg(n),
                                &m_error);
    }
    bool m_ok = false;
    QString m_error;
};

class UiControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        ASSERT_TRUE(m_keys.isValid());
        SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
        m_adminId = addAccount(QStringLiteral("admin"), QStringLiteral("adm"), true);
        m_bobId = addAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), false);
    }
    void TearDown() override
    {
        m_controller.reset();
        DatabaseManager::setErrorReporter(nullptr);
        UiController::loadTranslation(0);
        QCoreApplication::processEvents();
        SecretCipher::setKeyFile(QString());
    }

    static int addAccount(const QString& name, const QString& password, bool userSetup)
    {
        int id = -1;
        EXPECT_TRUE(DatabaseManager::insertUser(UserRecord(name, PasswordHash::make(password), QString(), 0), id));
        UserRightsRecord rights;
        rights.userSetup = userSetup;
        rights.playback = true;
        EXPECT_TRUE(DatabaseManager::insertUserRights(id, rights));
        EXPECT_TRUE(DatabaseManager::insertDefaultSettings(id, 0));
        return id;
    }

    UiController& controller(const QString& language = QStringLiteral("eng"))
    {
        ConfigSettings state;
        state.language = language;
        m_controller.reset(new UiController(state));
        return *m_controller;
    }

    std::unique_ptr<recsim::RecorderSimulator> startRecorder(int channels)
    {
        auto sim = std::make_unique<recsim::RecorderSimulator>(recsim::Config::Make(channels, REC_LOGIN, REC_PASSWORD));
        EXPECT_TRUE(sim->Start());
        return sim;
    }

    // Stores the recorder for the user with the given channel rows (uuid text, name).
    static int storeRecorder(int userId, const recsim::RecorderSimulator& sim,
                             const std::vector<std::pair<QString, QString>>& channels)
    {
        DeviceRecord device;
        device.name = QStringLiteral("Sim %1").arg(sim.Port());
        device.address = QStringLiteral("127.0.0.1");
        device.port = sim.Port();
        device.login = QString::fromLatin1(REC_LOGIN);
        device.pass = QString::fromLatin1(REC_PASSWORD);
        int id = -1;
        EXPECT_TRUE(DatabaseManager::insertDeviceRecord(userId, device, id));
        for (const auto& channel : channels) {
            int channelId = -1;
            EXPECT_TRUE(DatabaseManager::insertChannel(id, channel.first, channel.second, channelId));
        }
        return id;
    }

    static int storedChannelCount(int userId, const std::string& endpoint)
    {
        QList<DeviceRecord> devices;
        DatabaseManager::loadUserDevices(userId, devices);
        for (const DeviceRecord& d : devices) {
            if (d.endpoint().toStdString() == endpoint) {
                return d.channels.size();
            }
        }
        return -1;
    }

    QTemporaryDir m_keys;
    TestLog m_log;
    int m_adminId = -1;
    int m_bobId = -1;
    std::unique_ptr<UiController> m_controller;
};

}  // namespace

TEST_F(UiControllerTest, LoginAddsEachStoredRecorderOnceWithItsChannelNamesAndTheirChannelsReachTheDatabase)
{
    auto first = startRecorder(4);
    auto second = startRecorder(2);
    storeRecorder(m_adminId, *first,
                  {{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("Gate")},
                   {QStringLiteral("11111111-2222-3333-4444-666666666666"), QStringLiteral("Yard")},
                   {QStringLiteral("not-a-uuid"), QStringLiteral("Broken")}});
    storeRecorder(m_adminId, *second, {});
    ServerSignals signals_;
    UiController& c = controller();

    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_TRUE(waitFor([&] { return signals_.count("added") == 2; }));
    for (const ServerSignals::Event& e : signals_.events()) {
        if (e.endpoint == first->Endpoint()) {
            std::vector<std::string> names;
            for (const auto& entry : e.channelNames) {
                names.push_back(entry.second);
            }
            std::sort(names.begin(), names.end());
            EXPECT_EQ((std::vector<std::string>{"Gate", "Yard"}), names);
        } else {
            EXPECT_EQ(second->Endpoint(), e.endpoint);
            EXPECT_TRUE(e.channelNames.empty());
        }
    }
    // The damaged row cost only its name.
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("Stored channel 'Broken'")));

    // The recorders' own channels come back through the client and are stored.
    ASSERT_TRUE(waitFor([&] { return storedChannelCount(m_adminId, first->Endpoint()) == 3 + 4; }));
    ASSERT_TRUE(waitFor([&] { return storedChannelCount(m_adminId, second->Endpoint()) == 2; }));
    // ... for every user, and into the session as well.
    EXPECT_EQ(2, storedChannelCount(m_bobId, second->Endpoint()));
    ASSERT_TRUE(waitFor([&] {
        for (const DeviceRecord& d : c.userDevices(QString())) {
            if (d.endpoint().toStdString() == second->Endpoint()) {
                return d.channels.size() == 2;
            }
        }
        return false;
    }));
    EXPECT_EQ(2u, signals_.count("added"));
}

TEST_F(UiControllerTest, LogoutRemovesEachRecorderNotPermanentlyAndLeavesTheDatabase)
{
    auto sim = startRecorder(2);
    storeRecorder(m_adminId, *sim, {});
    ServerSignals signals_;
    UiController& c = controller();
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_TRUE(waitFor([&] { return storedChannelCount(m_adminId, sim->Endpoint()) == 2; }));

    c.logout();
    // The logout ends every session the client holds, so a recorder an earlier test of
    // this program left in the client goes too: only this recorder's removal is judged.
    const auto removals = [&] {
        std::vector<ServerSignals::Event> mine;
        for (const ServerSignals::Event& event : signals_.events()) {
            if (event.kind == "removed" && event.endpoint == sim->Endpoint()) {
                mine.push_back(event);
            }
        }
        return mine;
    };
    ASSERT_TRUE(waitFor([&] { return !removals().empty(); }));
    ASSERT_EQ(1u, removals().size());
    EXPECT_FALSE(removals().front().permanently);
    QCoreApplication::processEvents();
    EXPECT_EQ(2, storedChannelCount(m_adminId, sim->Endpoint()));
    EXPECT_FALSE(c.userSession()->isLogged());
    EXPECT_TRUE(c.userDevices(QString()).isEmpty());
}

TEST_F(UiControllerTest, ReAddedEndpointArrivesAsRemoveThenAddAndStaysStored)
{
    auto sim = startRecorder(1);
    storeRecorder(m_adminId, *sim, {});
    ServerSignals signals_;
    UiController& c = controller();
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_TRUE(waitFor([&] { return storedChannelCount(m_adminId, sim->Endpoint()) == 1; }));

    ServerConnectionInfoEx again("127.0.0.1", sim->Port(), "", "", "Renamed", REC_LOGIN, REC_PASSWORD, 0, 0);
    QuorelApplication::client()->AddServer(again);
    ASSERT_TRUE(waitFor([&] { return signals_.count("added") == 2; }));
    const std::vector<ServerSignals::Event> events = signals_.events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ("removed", events[1].kind);
    EXPECT_TRUE(events[1].permanently);
    EXPECT_EQ("added", events[2].kind);
    // The permanent removal deleted the rows; the addition after it stored the recorder anew.
    ASSERT_TRUE(waitFor([&] {
        for (const DeviceRecord& d : c.userDevices(QString())) {
            if (d.name == QLatin1String("Renamed")) {
                return d.channels.size() == 1;
            }
        }
        return false;
    }));
}

// A recorder deleted by the logged-in user leaves the stored tabs and bookmarks of every
// user, also of one who is not logged in: each tab stays with its other cameras. One
// added again under its endpoint is not deleted: every stored tab keeps its cameras.
TEST_F(UiControllerTest, ADeletedRecorderLeavesEveryUsersStoredTabsAndOneAddedAgainStays)
{
    const struct {
        const char* what;
        bool addedAgain;
    } cases[] = {{"deleted", false}, {"added again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase::reset();
        m_adminId = addAccount(QStringLiteral("admin"), QStringLiteral("adm"), true);
        m_bobId = addAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), false);
        auto sim = startRecorder(1);
        const std::string elsewhere = "tcp://10.0.0.7:8000";
        // Each user: a tab with the recorder's camera at 0 and another recorder's at 1,
        // and a bookmark of the recorder's camera.
        for (int user : {m_adminId, m_bobId}) {
            storeRecorder(user, *sim, {});
            ViewInfo tab;
            tab.uuid = QUuid::createUuid();
            tab.name = QStringLiteral("Tab");
            tab.layout.resolution = 2;
            tab.layout.uuid = QUuid::createUuid();
            for (const std::string& endpoint : {sim->Endpoint(), elsewhere}) {
                ViewCameraInfo camera;
                camera.position = tab.cameras.size();
                camera.channel = makeChannel(endpoint, "cam");
                tab.cameras.append(camera);
            }
            ViewInfo mark = tab;
            mark.uuid = QUuid::createUuid();
            mark.cameras.removeLast();
            ASSERT_TRUE(DatabaseManager::insertView(user, false, tab));
            ASSERT_TRUE(DatabaseManager::insertView(user, true, mark));
        }
        // The users' stored cameras as "user bookmark position endpoint", in that order.
        const auto stored = [] {
            return TestDatabase::scalar(
                       QStringLiteral("SELECT string_agg(v.\"UserId\" || ' ' || v.\"IsBookmark\" || ' ' || "
                                      "vc.viewpos || ' ' || vc.endpoint, ', ' "
                                      "ORDER BY v.\"UserId\", v.\"IsBookmark\", vc.viewpos) "
                                      "FROM public.\"ViewCameras\" vc JOIN public.\"Views\" v ON v.id = vc.\"ViewId\""))
                .toString();
        };
        const QString before = stored();
        ServerSignals signals_;
        UiController& controller = this->controller();
        ASSERT_TRUE(controller.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
        ASSERT_TRUE(waitFor([&] { return storedChannelCount(m_bobId, sim->Endpoint()) == 1; }));

        if (c.addedAgain) {
            ServerConnectionInfoEx again("127.0.0.1", sim->Port(), "", "", "Renamed", REC_LOGIN, REC_PASSWORD, 0, 0);
            QuorelApplication::client()->AddServer(again);
            ASSERT_TRUE(waitFor([&] {
                QList<DeviceRecord> devices;
                DatabaseManager::loadUserDevices(m_bobId, devices);
                return devices.size() == 1 && devices[0].name == QLatin1String("Renamed")
                    && devices[0].channels.size() == 1;
            }));
            EXPECT_EQ(before, stored());
        } else {
            QuorelApplication::client()->RemoveServer(sim->Endpoint(), true);
            ASSERT_TRUE(waitFor([&] {
                return storedChannelCount(m_adminId, sim->Endpoint()) == -1
                    && storedChannelCount(m_bobId, sim->Endpoint()) == -1;
            }));
            EXPECT_EQ(QStringLiteral("%1 false 1 %3, %2 false 1 %3")
                          .arg(m_adminId)
                          .arg(m_bobId)
                          .arg(QString::fromStdString(elsewhere)),
                      stored());
            EXPECT_EQ(4, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Views\"")).toInt());
        }
        controller.logout();
        m_controller.reset();
    }
}

TEST_F(UiControllerTest, WrongPasswordChangesNothing)
{
    auto sim = startRecorder(1);
    storeRecorder(m_adminId, *sim, {});
    ServerSignals signals_;
    UiController& c = controller(QStringLiteral("ger"));
    ASSERT_TRUE(DatabaseManager::updateSetting(m_adminId, QStringLiteral("cs_language"), 2));
    RecordingObserver observer;
    int updates = 0;
    observer.onUpdate = [&](UserSession*) { ++updates; };
    c.userSession()->addObserver(&observer);

    EXPECT_FALSE(c.login(QStringLiteral("admin"), false, QStringLiteral("wrong")));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(0u, signals_.events().size());
    EXPECT_EQ(0, updates);
    EXPECT_FALSE(c.userSession()->isLogged());
    EXPECT_EQ(QStringLiteral("Anmeldung"), loginText());
    c.userSession()->removeObserver(&observer);
}

// What exports killed half-way left in the operator's export folder goes at the login:
// the part files of this machine and this user whose writer is gone. Other names,
// another machine's parts, a running process's part, another user's part and a link
// (and what it points to) stay. The sweep runs beside the login, never in it: the
// login returns while a sweep held on its way (a share that hangs) has not even begun.
TEST_F(UiControllerTest, LoginClearsWhatKilledExportsLeftInTheExportFolderBesideTheLogin)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    const std::string host = RsClientExportService::HostTag();
    const auto part = [](const char* name, const std::string& machine, int64_t pid) {
        return QString::fromStdString(RsClientExportService::PartFileName(name, machine, pid));
    };
    const int64_t gonePid = std::numeric_limits<int32_t>::max();  // above any process number
    const QStringList gone = {part("Cam_a_2026-12-14T10:00:00Z.avi", host, gonePid),
                              part("Cam b_2.avi", host, gonePid - 1)};
    const QString anotherUsers = part("Cam_f.avi", host, gonePid - 2);
    const QStringList kept = {QStringLiteral("notes.avi.part"), QStringLiteral("Cam_earlier.avi"),
                              part("Cam_c.avi", "elsewhere" + host, gonePid), part("Cam_d.avi", host, ::getppid()),
                              anotherUsers};
    for (const QString& name : gone + kept) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left");
    }
    const uid_t stranger = ::getuid() + 4242;
    if (::chown(folder.filePath(anotherUsers).toLocal8Bit().constData(), stranger, ::getgid()) != 0) {
        GTEST_SKIP() << "SKIPPED: this user may not give a file to another user (chown refused: "
                     << std::strerror(errno) << "); the test runs as root in CI";
    }
    QFile target(elsewhere.filePath(QStringLiteral("target.avi")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    const QString link = part("Cam_e.avi", host, gonePid);
    ASSERT_TRUE(QFile::link(target.fileName(), folder.filePath(link)));
    const auto entries = [&] {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    };
    QStringList all = gone + kept;
    all.append(link);
    all.sort();
    ASSERT_EQ(all, entries());
    // The row alone: the defaults of a user added before any session may lack it.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Settings\" WHERE \"UserId\" = %1 "
                                                 "AND \"Name\" = 'cs_export_path'").arg(m_adminId)));
    ASSERT_NE(-1, DatabaseManager::insertSetting(m_adminId, QStringLiteral("cs_export_path"), folder.path()));

    // The sweep is held before it looks at the folder until the login has returned.
    HeldSweeps held;

    UiController& c = controller();
    EXPECT_FALSE(c.login(QStringLiteral("admin"), false, QStringLiteral("wrong")));
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_TRUE(held.waitForSweeps(1)) << "one sweep, for the login that succeeded";
    EXPECT_NE(std::this_thread::get_id(), held.sweeper());
    EXPECT_EQ(all, entries()) << "nothing is swept before the held sweep goes on";
    held.release();
    QStringList left = kept;
    left.append(link);
    left.sort();
    EXPECT_TRUE(waitFor([&] { return entries() == left; }, 60000)) << entries().join(' ').toStdString();
    EXPECT_TRUE(target.exists());
    c.logout();
}

TEST_F(UiControllerTest, ControllerObservesFirstAndPushesTheViewSettingsToTheStreamService)
{
    ASSERT_TRUE(DatabaseManager::updateSetting(m_adminId, QStringLiteral("vs_enable_statistics"), true));
    ASSERT_TRUE(DatabaseManager::updateSetting(m_adminId, QStringLiteral("vs_streaming_mode"), 1));
    UiController& c = controller();
    const boost::shared_ptr<RsClientStreamService> streams = QuorelApplication::client()->GetStreamService();
    streams->SetStatisticsEnabled(false);
    streams->SetStreamingMode(2);

    RecordingObserver observer;
    std::vector<std::pair<bool, bool>> seen;  // statistics, LAN mode, when the second observer runs
    observer.onUpdate = [&](UserSession*) { seen.emplace_back(streams->IsStatisticsEnabled(), RsClientStreamService::IsLanMode()); };
    c.userSession()->addObserver(&observer);
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::make_pair(true, true), seen.back());

    c.saveUserSetting(QStringLiteral("vs_enable_statistics"), false);
    c.saveUserSetting(QStringLiteral("vs_streaming_mode"), 2);
    EXPECT_EQ(std::make_pair(false, false), seen.back());
    c.userSession()->removeObserver(&observer);
}

TEST_F(UiControllerTest, LanguageFollowsTheCodeAndTheUserAndComesBackAtLogout)
{
    const struct {
        const char* code;
        int index;
    } codes[] = {{"", 0}, {"eng", 0}, {"ger", 1}, {"rus", 2}, {"ukr", 3}, {"fra", 0}, {"GER", 0}};
    for (const auto& entry : codes) {
        EXPECT_EQ(entry.index, UiController::languageIndex(QString::fromLatin1(entry.code))) << entry.code;
    }

    UiController& c = controller(QStringLiteral("ger"));
    EXPECT_EQ(QStringLiteral("Anmeldung"), loginText());

    // Indexes outside the table keep what is loaded.
    for (int outside : {4, -1}) {
        ASSERT_TRUE(DatabaseManager::updateSetting(m_adminId, QStringLiteral("cs_language"), outside));
        ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
        EXPECT_EQ(QStringLiteral("Anmeldung"), loginText()) << outside;
        c.logout();
    }

    ASSERT_TRUE(DatabaseManager::updateSetting(m_adminId, QStringLiteral("cs_language"), 2));
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    EXPECT_NE(QStringLiteral("Anmeldung"), loginText());
    EXPECT_NE(QStringLiteral("Login"), loginText());
    ASSERT_TRUE(DatabaseManager::updateSetting(m_adminId, QStringLiteral("cs_language"), 0));
    c.logout();
    EXPECT_EQ(QStringLiteral("Anmeldung"), loginText());

    // A user whose language is English switches the texts back to the built-in ones.
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    EXPECT_EQ(QStringLiteral("Login"), loginText());
    c.logout();
    EXPECT_EQ(QStringLiteral("Anmeldung"), loginText());
}

TEST_F(UiControllerTest, UserAdministrationNeedsTheUserSetupRightAndNeverRemovesOrRenamesAdminOrOneself)
{
    UiController& c = controller();
    UserRightsRecord allRights;
    allRights.userSetup = true;
    allRights.devices = true;

    // Nobody logged in, then bob without the right: every change of another account is refused.
    for (const char* who : {"nobody", "bob"}) {
        SCOPED_TRACE(who);
        if (QLatin1String(who) == QLatin1String("bob")) {
            ASSERT_TRUE(c.login(QStringLiteral("bob"), false, QStringLiteral("bob-pw")));
        }
        EXPECT_FALSE(c.addUser(UserRecord(QStringLiteral("carol"), PasswordHash::make(QStringLiteral("c")), QString(), 0)));
        EXPECT_FALSE(c.userNames().contains(QStringLiteral("carol")));
        UserRecord admin = c.userRecord(QStringLiteral("admin"));
        admin.email = QStringLiteral("taken@over");
        EXPECT_FALSE(c.updateUser(admin));
        EXPECT_FALSE(c.updateUserRights(m_bobId, allRights));
        EXPECT_FALSE(c.updateUserChannelRights(m_adminId, {}));
        EXPECT_FALSE(c.removeUsers({QStringLiteral("admin")}));
        c.saveUserSetting(QStringLiteral("cs_dateformat"), 1, m_adminId);
        EXPECT_NE(QStringLiteral("taken@over"), c.userEmail(QStringLiteral("admin")));
        EXPECT_FALSE(c.userRights(QStringLiteral("bob")).userSetup);
        QMap<QString, SettingRecord> settings;
        ASSERT_TRUE(DatabaseManager::loadUserSettings(m_adminId, settings));
        EXPECT_NE(1, settings.value(QStringLiteral("cs_dateformat")).value.toInt());
    }
    // Bob's own record and settings are his to change.
    UserRecord bob = c.userRecord(QString());
    bob.email = QStringLiteral("bob@new");
    EXPECT_TRUE(c.updateUser(bob));
    EXPECT_EQ(QStringLiteral("bob@new"), c.userEmail(QString()));
    c.logout();

    // The administrator may, except for removing or renaming "admin" and removing himself.
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    EXPECT_TRUE(c.addUser(UserRecord(QStringLiteral("carol"), PasswordHash::make(QStringLiteral("c")), QString(), 0)));
    EXPECT_TRUE(c.updateUserRights(m_bobId, allRights));
    EXPECT_TRUE(c.userRights(QStringLiteral("bob")).devices);
    c.saveUserSetting(QStringLiteral("cs_dateformat"), 1, m_bobId);
    QMap<QString, SettingRecord> settings;
    ASSERT_TRUE(DatabaseManager::loadUserSettings(m_bobId, settings));
    EXPECT_EQ(1, settings.value(QStringLiteral("cs_dateformat")).value.toInt());
    UserRecord renamed = c.userRecord(QString());
    renamed.username = QStringLiteral("root");
    EXPECT_FALSE(c.updateUser(renamed));
    EXPECT_FALSE(c.removeUsers({QStringLiteral("carol"), QStringLiteral("admin")}));
    EXPECT_TRUE(c.userNames().contains(QStringLiteral("carol")));
    EXPECT_TRUE(c.removeUsers({QStringLiteral("carol")}));
    EXPECT_FALSE(c.userNames().contains(QStringLiteral("carol")));
    c.logout();

    // Bob, now with the right, still cannot remove himself or "admin".
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"UserRights\" SET \"Right_UserSetup\" = true")));
    ASSERT_TRUE(c.login(QStringLiteral("bob"), false, QStringLiteral("bob-pw")));
    EXPECT_FALSE(c.removeUsers({QStringLiteral("bob")}));
    EXPECT_FALSE(c.removeUsers({QStringLiteral("admin")}));
    EXPECT_EQ(2, c.userNames().size());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] UiController:")));
}

// The database ends the client's session under it (a restart, a fail-over, a dropped
// network): the next save and the next login open a new one and go through, without a
// word to the operator.
TEST_F(UiControllerTest, ALostDatabaseSessionIsOpenedAgainForTheNextSaveAndLogin)
{
    ShownBoxes boxes;
    UiController& c = controller();
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    QString error;
    ASSERT_TRUE(endDatabaseSessions(error)) << error.toStdString();

    c.saveUserSetting(QStringLiteral("cs_alarm_timeout"), 42);
    EXPECT_EQ(42, c.userSession()->setting(QStringLiteral("cs_alarm_timeout")).toInt());
    EXPECT_EQ(QStringLiteral("42"),
              TestDatabase::scalar(QStringLiteral("SELECT \"Value\" FROM public.\"Settings\" WHERE \"UserId\" = %1 "
                                                  "AND \"Name\" = 'cs_alarm_timeout'")
                                       .arg(m_adminId))
                  .toString());

    c.logout();
    ASSERT_TRUE(endDatabaseSessions(error)) << error.toStdString();
    EXPECT_TRUE(c.login(QStringLiteral("bob"), false, QStringLiteral("bob-pw")));
    EXPECT_EQ(QStringLiteral("bob"), c.userSession()->userName());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
}

// A save while the database cannot be reached fails at once and says why, in the box and
// in the log; once the database is back, a later save goes through by itself.
TEST_F(UiControllerTest, ASaveWhileTheDatabaseIsAwayFailsWithItsReasonAndALaterOneGoesThrough)
{
    ShownBoxes boxes;
    UiController& c = controller();
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    DatabaseAway away;
    ASSERT_TRUE(away.ok()) << away.error().toStdString();
    QString error;
    ASSERT_TRUE(endDatabaseSessions(error)) << error.toStdString();

    c.saveUserSetting(QStringLiteral("cs_alarm_timeout"), 42);
    ASSERT_EQ(1, boxes.texts.size());
    // The statement's own reason and why no new session could be had.
    const QString ended = QStringLiteral("terminating connection due to administrator command");
    const QString refused = QStringLiteral("too many connections for database");
    EXPECT_TRUE(boxes.texts[0].contains(ended)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(refused)) << boxes.texts[0].toStdString();
    const QString log = m_log.text();
    EXPECT_TRUE(log.contains(QStringLiteral("Statement failed: FATAL:  ") + ended)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Statement failed:  ["))) << log.toStdString();
    EXPECT_NE(42, c.userSession()->setting(QStringLiteral("cs_alarm_timeout")).toInt());

    // Every later statement tries again, at most once a second: no loop of its own.
    ASSERT_TRUE(away.back()) << away.error().toStdString();
    QElapsedTimer timer;
    timer.start();
    int tries = 0;
    bool saved = false;
    while (!saved && timer.elapsed() < 60000) {
        c.saveUserSetting(QStringLiteral("cs_alarm_timeout"), 43);
        ++tries;
        saved = c.userSession()->setting(QStringLiteral("cs_alarm_timeout")).toInt() == 43;
        if (!saved) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
    }
    ASSERT_TRUE(saved) << tries << " tries, the last told: "
                       << (boxes.texts.isEmpty() ? std::string() : boxes.texts.last().toStdString());
    EXPECT_EQ(QStringLiteral("43"),
              TestDatabase::scalar(QStringLiteral("SELECT \"Value\" FROM public.\"Settings\" WHERE \"UserId\" = %1 "
                                                  "AND \"Name\" = 'cs_alarm_timeout'")
                                       .arg(m_adminId))
                  .toString());
    EXPECT_EQ(boxes.texts.size(), boxes.containing(refused));
    // One attempt to reach the database a second at most, however many statements failed.
    const int attempts = m_log.text().count(QStringLiteral("cannot be opened again"));
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 2 + timer.elapsed() / 1000) << tries << " statements";
    c.logout();
    EXPECT_TRUE(c.login(QStringLiteral("bob"), false, QStringLiteral("bob-pw")));
}

// The server ends the session in the middle of a transaction (while a new user's rights
// are written): nothing of it runs again on a new session, the user is not added, and
// the next statement opens a new session, on which the user can be added.
TEST_F(UiControllerTest, ASessionLostInATransactionRunsNothingOfItAgain)
{
    ShownBoxes boxes;
    UiController& c = controller();
    ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    struct EndOnce {
        EndOnce()
        {
            made = TestDatabase::run(QStringLiteral(
                "CREATE SEQUENCE ends_once; "
                "CREATE FUNCTION end_session() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF nextval('ends_once') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                "PERFORM pg_sleep(30); END IF; RETURN NEW; END $$; "
                "CREATE TRIGGER end_session BEFORE INSERT ON public.\"UserRights\" "
                "FOR EACH ROW EXECUTE FUNCTION end_session()"));
        }
        ~EndOnce()
        {
            TestDatabase::run(QStringLiteral("DROP TRIGGER IF EXISTS end_session ON public.\"UserRights\"; "
                                             "DROP FUNCTION IF EXISTS end_session(); DROP SEQUENCE IF EXISTS ends_once"));
        }
        bool made = false;
    } endOnce;
    ASSERT_TRUE(endOnce.made);
    const UserRecord carol(QStringLiteral("carol"), PasswordHash::make(QStringLiteral("c-pw")), QString(), 0);

    EXPECT_FALSE(c.addUser(carol));
    ASSERT_EQ(1, boxes.containing(QStringLiteral("terminating connection due to administrator command")))
        << boxes.texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ((QStringList{QStringLiteral("admin"), QStringLiteral("bob")}), c.userNames());
    EXPECT_EQ(2, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"UserRights\"")).toInt());
    EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Settings\" s WHERE NOT EXISTS "
                                                     "(SELECT 1 FROM public.\"Users\" u WHERE u.id = s.\"UserId\")"))
                     .toInt());

    EXPECT_TRUE(c.addUser(carol));
    EXPECT_TRUE(c.userNames().contains(QStringLiteral("carol")));
    EXPECT_EQ(3, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"UserRights\"")).toInt());
}

// A stored recorder password that this workstation cannot read (its key is another
// workstation's) is told in one box at the login, naming that recorder once, however
// often the recorders are read again as their channels come; a recorder added later
// tells nothing new; the next login tells it once more.
TEST_F(UiControllerTest, AStoredPasswordThatCannotBeReadIsToldInOneBoxALogin)
{
    auto readable = startRecorder(4);
    auto unreadable = startRecorder(1);
    storeRecorder(m_adminId, *readable, {});
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    SecretCipher::setKeyFile(elsewhere.path() + QStringLiteral("/device.key"));
    storeRecorder(m_adminId, *unreadable, {});
    SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
    const QString name = QStringLiteral("Sim %1").arg(unreadable->Port());
    const QString told = QStringLiteral("cannot be read");
    ShownBoxes boxes;
    UiController& c = controller();
    const auto sessionChannels = [&](const std::string& endpoint) {
        for (const DeviceRecord& d : c.userDevices(QString())) {
            if (d.endpoint().toStdString() == endpoint) {
                return d.channels.size();
            }
        }
        return -1;
    };

    for (int login = 1; login <= 2; ++login) {
        SCOPED_TRACE(login);
        ASSERT_TRUE(c.login(QStringLiteral("admin"), false, QStringLiteral("adm")));
        // Each channel the recorder reports is stored and the session's recorders read again.
        ASSERT_TRUE(waitFor([&] { return sessionChannels(readable->Endpoint()) == 4; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(login, boxes.containing(told)) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(1, boxes.texts.last().count(name)) << boxes.texts.last().toStdString();
        EXPECT_FALSE(boxes.texts.last().contains(QStringLiteral("Sim %1").arg(readable->Port())));
        if (login == 1) {
            auto added = startRecorder(2);
            QuorelApplication::client()->AddServer(
                ServerConnectionInfoEx("127.0.0.1", added->Port(), "", "", "Added", REC_LOGIN, REC_PASSWORD, 0, 0));
            ASSERT_TRUE(waitFor([&] { return sessionChannels(added->Endpoint()) == 2; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(1, boxes.containing(told));
            QuorelApplication::client()->RemoveServer(added->Endpoint(), true);
            ASSERT_TRUE(waitFor([&] { return sessionChannels(added->Endpoint()) == -1; }));
        }
        c.logout();
    }
}

// Two workstations share the database, each with its own key file. Bob's row of a
// recorder was stored on the first one, so the second cannot read its password. Bob's
// login on the second one gives the admin, who lacks that recorder, a copy of the row as
// it is stored, and so does the copy a user made there then receives from the admin: on
// the first workstation each copy logs in with the stored password, and none is empty.
TEST_F(UiControllerTest, ACopyOfARowThisWorkstationCannotReadKeepsItsStoredPassword)
{
    auto sim = startRecorder(1);
    storeRecorder(m_bobId, *sim, {});
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    SecretCipher::setKeyFile(second.path() + QStringLiteral("/device.key"));
    ShownBoxes boxes;
    const QString endpoint = QString::fromStdString(sim->Endpoint());
    const auto rowsAt = [&] {
        return TestDatabase::scalar(
                   QStringLiteral("SELECT count(*) FROM public.\"Devices\" WHERE \"Endpoint\" = '%1'").arg(endpoint))
            .toInt();
    };
    UiController& c = controller();
    ASSERT_TRUE(c.login(QStringLiteral("bob"), false, QStringLiteral("bob-pw")));
    ASSERT_TRUE(waitFor([&] { return rowsAt() == 2; }));
    ASSERT_TRUE(DatabaseManager::addUser(UserRecord(QStringLiteral("carol"), PasswordHash::make(QStringLiteral("c-pw")),
                                                    QString(), 0),
                                         0));
    c.logout();
    EXPECT_EQ(3, rowsAt());
    EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Devices\" WHERE pass = ''")).toInt());

    SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
    int carolId = -1;
    ASSERT_TRUE(DatabaseManager::userIdByName(QStringLiteral("carol"), carolId));
    for (const int user : {m_adminId, carolId}) {
        SCOPED_TRACE(user);
        QList<DeviceRecord> devices;
        QList<DatabaseManager::UnreadablePassword> unreadable;
        ASSERT_TRUE(DatabaseManager::loadUserDevices(user, devices, &unreadable));
        ASSERT_EQ(1, devices.size());
        EXPECT_TRUE(unreadable.isEmpty());
        EXPECT_EQ(endpoint, devices[0].endpoint());
        EXPECT_EQ(QString::fromLatin1(REC_PASSWORD), devices[0].pass);
        EXPECT_EQ(QString::fromLatin1(REC_LOGIN), devices[0].login);
    }
}

TEST(ClientMetaTypesTest, QueuedSignalTypeNamesOfTheClientResolve)
{
    for (const char* name :
         {"ServerConnectionInfoEx", "ServerConnectionInfoList", "ServerInfo", "ServerInfoList", "CalendarInfo",
          "TimelineInfo", "DeviceInfo", "ChannelInfo", "ArchiveInfo", "ArchiveInfoList", "StreamInfo",
          "rpc::quorel::ScheduleRecord", "rpc::quorel::RecordInfoResponse", "rpc::quorel::ChannelParams",
          "rpc::quorel::Permissions", "rpc::quorel::GroupPermission", "rpc::quorel::ChannelPermission",
          "rpc::quorel::SourceInfo", "ChannelPermissionsList", "rpc::quorel::ExportFileResponse",
          "rpc::quorel::ExportFinishResponse", "rpc::quorel::ExportFileNotReadyResponse",
          "rpc::quorel::ExportCantStartResponse", "rpc::quorel::SourceInfoResponse",
          "rpc::quorel::TimelineIntervalResponse", "rpc::quorel::EventSearchResponse", "boost::uuids::uuid", "Uuid",
          "boost::posix_time::ptime", "Timestamp", "RecordsList", "ChannelFullId", "ChannelFullIdList",
          "ExportStatusType", "std::vector<ChannelFullId>", "AlarmType"}) {
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(name)) << name;
    }
    EXPECT_EQ(QMetaType::type("boost::uuids::uuid"), QMetaType::type("Uuid"));
    EXPECT_EQ(QMetaType::type("boost::posix_time::ptime"), QMetaType::type("Timestamp"));
}

int main(int argc, char** argv)
{
    // The application object as the program makes it: its crash writer's folder and
    // the settings come from a folder of the run's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    static QuorelApplication* app = new QuorelApplication(argc, argv);
    (void)app;
    registerClientMetaTypes();
    installMissingTargetGtestGuard();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TestDatabase);
    const int result = RUN_ALL_TESTS();
    QuorelApplication::deleteClient();
    return missingTargetResult(result);
}
