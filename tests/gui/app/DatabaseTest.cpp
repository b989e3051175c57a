#include "CameraLayout.h"
#include "DatabaseManager.h"
#include "SecretCipher.h"
#include "SilentRelay.h"
#include "TestChannels.h"
#include "TestDatabase.h"
#include "TestLog.h"
#include "UserSession.h"
#include "ViewInfo.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include <netinet/tcp.h>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

struct Shown
{
    QString title;
    QString text;
};

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        ASSERT_TRUE(m_keys.isValid());
        SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
        DatabaseManager::setErrorReporter([this](const QString& title, const QString& text) {
            m_shown.push_back({title, text});
        });
        UserSession defaults(1); // fills the default settings
    }
    void TearDown() override
    {
        DatabaseManager::setErrorReporter(nullptr);
        SecretCipher::setKeyFile(QString());
    }

    static int addUserRow(const QString& name, const QString& password = QStringLiteral("pw"))
    {
        int id = -1;
        EXPECT_TRUE(DatabaseManager::insertUser(UserRecord(name, password, QStringLiteral("e@x"), 0), id));
        return id;
    }
    static int addAdmin()
    {
        const int id = addUserRow(QStringLiteral("admin"));
        EXPECT_TRUE(DatabaseManager::insertUserRights(id));
        return id;
    }
    static DeviceRecord recorder(const QString& address, const QString& name = QStringLiteral("NVR"))
    {
        DeviceRecord d;
        d.name = name;
        d.address = address;
        d.port = 8000;
        d.login = QStringLiteral("viewer");
        d.pass = QStringLiteral("rec-pass-1");
        return d;
    }
    static int count(const QString& table, const QString& where = QString())
    {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"%1\" %2").arg(table, where)).toInt();
    }
    // The sweep that the set-up runs over a database of an older version.
    static void sweepOrphans()
    {
        QFile sweep(QString::fromLocal8Bit(qgetenv("QUOREL_SOURCE_DIR")) + QStringLiteral("/resources/database/orphans.sql"));
        ASSERT_TRUE(sweep.open(QIODevice::ReadOnly));
        QSqlQuery q;
        ASSERT_TRUE(q.exec(QString::fromUtf8(sweep.readAll()))) << q.lastError().text().toStdString();
    }

    // Brings the test database's own settings back when a test that went elsewhere ends.
    struct ReopenAtEnd {
        ~ReopenAtEnd() { DatabaseManager::open(TestDatabase::settings()); }
    };
    // Opens the database through the relay, with one user row, whose id it gives.
    static void openThrough(const SilentRelay& relay, int& user)
    {
        ASSERT_NE(0, relay.port());
        DatabaseSettings settings = TestDatabase::settings();
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = relay.port();
        ASSERT_TRUE(DatabaseManager::open(settings));
        user = addUserRow(QStringLiteral("op"));
        ASSERT_EQ(QList<int>({user}), DatabaseManager::userIds());
    }
    // The user rows, asked for until some come or a minute has gone.
    static QList<int> userIdsOnceAnswered()
    {
        QElapsedTimer waited;
        waited.start();
        QList<int> ids;
        while (ids.isEmpty() && waited.elapsed() < 60000) {
            ids = DatabaseManager::userIds();
            if (ids.isEmpty()) {
                QThread::msleep(50);
            }
        }
        return ids;
    }

    QTemporaryDir m_keys;
    std::vector<Shown> m_shown;
    TestLog m_log;
};

// Names that would change a statement built from text are stored and found exactly.
TEST_F(DatabaseTest, UserNamesWithQuotesAndCommentMarksAreStoredAndFoundExactly)
{
    const QString names[] = {
        QStringLiteral("o'brien"),
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("a\"; DROP TABLE public.\"Users\"; --"),
        QStringLiteral("/* c */ admin -- "),
        QString::fromUtf8("Jürgen \\ ü"),
    };
    QList<int> ids;
    for (const QString& n : names) {
        ids.append(addUserRow(n, n + QStringLiteral("-pw")));
    }
    for (int i = 0; i < 5; ++i) {
        int id = -1;
        ASSERT_TRUE(DatabaseManager::userIdByName(names[i], id)) << names[i].toStdString();
        EXPECT_EQ(ids[i], id);
        QString pw;
        ASSERT_TRUE(DatabaseManager::userPassword(names[i], pw));
        EXPECT_EQ(names[i] + QStringLiteral("-pw"), pw);
        UserRecord u;
        ASSERT_TRUE(DatabaseManager::loadUserInfo(id, u));
        EXPECT_EQ(names[i], u.username);
    }
    int id = -1;
    EXPECT_FALSE(DatabaseManager::userIdByName(QStringLiteral("nobody' OR 'a'='a"), id));
    EXPECT_EQ(-1, id);

    // Deleting by a crafted name removes only the row of exactly that name.
    ASSERT_TRUE(DatabaseManager::deleteUsers({QStringLiteral("x' OR '1'='1")}));
    EXPECT_EQ(4, count(QStringLiteral("Users")));
    ASSERT_TRUE(DatabaseManager::setAutologin(QStringLiteral("o'brien")));
    QString autoName;
    ASSERT_TRUE(DatabaseManager::autologinUserName(autoName));
    EXPECT_EQ(QStringLiteral("o'brien"), autoName);

    UserRecord changed(QStringLiteral("o'neil; --"), QStringLiteral("p'w"), QStringLiteral("m'ail"), ids[0]);
    ASSERT_TRUE(DatabaseManager::updateUser(changed));
    QString mail;
    ASSERT_TRUE(DatabaseManager::userEmail(QStringLiteral("o'neil; --"), mail));
    EXPECT_EQ(QStringLiteral("m'ail"), mail);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(DatabaseTest, UserListsFollowIdsAndAutologinIsOneUser)
{
    const int a = addUserRow(QStringLiteral("a"));
    addUserRow(QStringLiteral("b"));
    addUserRow(QStringLiteral("c"));
    // An update moves the row physically; the lists still follow the ids.
    ASSERT_TRUE(DatabaseManager::updateUser(UserRecord(QStringLiteral("a"), QStringLiteral("x"), QString(), a)));
    EXPECT_EQ(QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), DatabaseManager::userNames());
    EXPECT_EQ(QList<int>({1, 2, 3}), DatabaseManager::userIds());

    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Users\" SET autologin = true WHERE username <> 'a'")));
    QString name;
    ASSERT_TRUE(DatabaseManager::autologinUserName(name));
    EXPECT_EQ(QStringLiteral("b"), name);
    ASSERT_TRUE(DatabaseManager::setAutologin(QStringLiteral("c")));
    EXPECT_EQ(1, count(QStringLiteral("Users"), QStringLiteral("WHERE autologin")));
    ASSERT_TRUE(DatabaseManager::autologinUserName(name));
    EXPECT_EQ(QStringLiteral("c"), name);
    ASSERT_TRUE(DatabaseManager::setAutologin(QString()));
    EXPECT_FALSE(DatabaseManager::autologinUserName(name));
    EXPECT_TRUE(DatabaseManager::setAutologin(QStringLiteral("no such user")));

    ASSERT_TRUE(DatabaseManager::setCurrentViewIndex(a, 5));
    UserRecord u;
    ASSERT_TRUE(DatabaseManager::loadUserInfo(a, u));
    EXPECT_EQ(5, u.currentViewIndex);
    EXPECT_EQ(-1, DatabaseManager::adminUserId());
}

TEST_F(DatabaseTest, AddUserWritesEveryRowOfANewAccountOrNone)
{
    // Without the "admin" account nothing is written and the process goes on.
    EXPECT_FALSE(DatabaseManager::addUser(UserRecord(QStringLiteral("bob"), QStringLiteral("h"), QString(), 0), 2));
    EXPECT_EQ(0, count(QStringLiteral("Users")));
    EXPECT_EQ(0, count(QStringLiteral("Settings")) + count(QStringLiteral("UserRights")));
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[ERROR]")));

    const int admin = addAdmin();
    int devId = -1;
    DeviceRecord nvr = recorder(QStringLiteral("10.0.0.5"));
    ChannelRecord ch;
    ch.uuid = QStringLiteral("0f0e0d0c-0b0a-0908-0706-050403020100");
    ch.name = QStringLiteral("Gate");
    nvr.channels.insert(ch.uuid, ch);
    ASSERT_TRUE(DatabaseManager::insertDeviceRecord(admin, nvr, devId));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Live\" = false, \"Right_PTZ\" = false")));

    ASSERT_TRUE(DatabaseManager::addUser(UserRecord(QStringLiteral("bob"), QStringLiteral("h"), QStringLiteral("b@x"), 0), 2));
    int bob = -1;
    ASSERT_TRUE(DatabaseManager::userIdByName(QStringLiteral("bob"), bob));

    UserRightsRecord r;
    ASSERT_TRUE(DatabaseManager::loadUserRights(bob, r));
    EXPECT_EQ(1, count(QStringLiteral("UserRights"), QStringLiteral("WHERE \"UserId\" = %1").arg(bob)));
    EXPECT_TRUE(r.playback && r.exportRight && r.tabs && r.guiSetup && r.clientSetup && r.audio && r.multiMonitor && r.ptz);
    EXPECT_FALSE(r.userSetup);
    EXPECT_FALSE(r.devices);

    QMap<QString, SettingRecord> settings;
    ASSERT_TRUE(DatabaseManager::loadUserSettings(bob, settings));
    EXPECT_EQ(22, settings.size());
    // Every key of a new account with the text its default reads back as.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QList<QPair<const char*, QString>> expected = {
        {"cs_language", QStringLiteral("2")},
        {"cp_create_new_tab_when_current_full", QStringLiteral("false")},
        {"cs_alarm_max_channels", QStringLiteral("16")},
        {"cs_alarm_timeout", QStringLiteral("15")},
        {"cs_dateformat", QStringLiteral("4")},
        {"cs_export_path", desktop},
        {"cs_playback_limit", QStringLiteral("4")},
        {"cs_snapshot_path", desktop},
        {"mw_cameras_action_mode", QStringLiteral("0")},
        {"qp_btn_interval1", QStringLiteral("15")},
        {"qp_btn_interval2", QStringLiteral("30")},
        {"qp_btn_interval3", QStringLiteral("60")},
        {"vs_aspect_ratio_1x1", QStringLiteral("true")},
        {"vs_enable_over_all_windows_mode", QStringLiteral("false")},
        {"vs_enable_statistics", QStringLiteral("false")},
        {"vs_show_add_tab_button", QStringLiteral("false")},
        {"vs_show_camera", QStringLiteral("true")},
        {"vs_show_ptz_panel", QStringLiteral("false")},
        {"vs_show_server", QStringLiteral("true")},
        {"vs_show_status", QStringLiteral("true")},
        {"vs_show_timestamp", QStringLiteral("true")},
        {"vs_streaming_mode", QStringLiteral("0")},
    };
    // The rows are written in this order: the language first, then the other keys in key order.
    QStringList order;
    for (const auto& e : expected) {
        order.append(QLatin1String(e.first));
    }
    EXPECT_EQ(order.join(QLatin1Char(',')),
              TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Name\", ',' ORDER BY id) FROM public.\"Settings\" "
                                                  "WHERE \"UserId\" = %1").arg(bob)).toString());
    for (const auto& e : expected) {
        const QString key = QLatin1String(e.first);
        ASSERT_TRUE(settings.contains(key)) << e.first;
        EXPECT_EQ(e.second, settings.value(key).value.toString()) << e.first;
    }

    EXPECT_EQ(11, count(QStringLiteral("ViewLayouts"), QStringLiteral("WHERE \"UserId\" = %1 AND \"IsTemplate\"").arg(bob)));

    QList<DeviceRecord> devices;
    ASSERT_TRUE(DatabaseManager::loadUserDevices(bob, devices));
    ASSERT_EQ(1, devices.size());
    EXPECT_EQ(QStringLiteral("tcp://10.0.0.5:8000"), devices[0].endpoint());
    EXPECT_EQ(QStringLiteral("rec-pass-1"), devices[0].pass);
    ASSERT_EQ(1, devices[0].channels.size());
    const ChannelRecord copy = devices[0].channels.first();
    EXPECT_TRUE(copy.rightLive && copy.rightPlayback && copy.rightExport && copy.rightAudio && copy.rightPtz);

    // A later step that fails rolls the whole account back.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewLayouts\" RENAME TO \"ViewLayoutsGone\"")));
    EXPECT_FALSE(DatabaseManager::addUser(UserRecord(QStringLiteral("carol"), QStringLiteral("h"), QString(), 0), 0));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewLayoutsGone\" RENAME TO \"ViewLayouts\"")));
    int carol = -1;
    EXPECT_FALSE(DatabaseManager::userIdByName(QStringLiteral("carol"), carol));
    EXPECT_EQ(2, count(QStringLiteral("UserRights")));
    EXPECT_EQ(22, count(QStringLiteral("Settings")));
    EXPECT_EQ(2, count(QStringLiteral("Devices")));
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(QStringLiteral("Quorel Database Error"), m_shown.back().title);
}

TEST_F(DatabaseTest, FailedStatementsShowTheSummaryButNeverTheValues)
{
    addUserRow(QStringLiteral("dup-SECRETNAME"), QStringLiteral("SECRETPASS"));
    int id = -1;
    EXPECT_FALSE(DatabaseManager::insertUser(UserRecord(QStringLiteral("dup-SECRETNAME"), QStringLiteral("SECRETPASS"),
                                                        QString(), 0), id));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_EQ(QStringLiteral("Quorel Database Error"), m_shown[0].title);
    EXPECT_TRUE(m_shown[0].text.startsWith(QString::fromUtf8("Невозможно выполнить запрос из базы: ")));
    EXPECT_TRUE(m_shown[0].text.contains(QStringLiteral("duplicate key")));
    EXPECT_TRUE(m_shown[0].text.endsWith(QStringLiteral("]")));
    for (const QString& text : {m_shown[0].text, m_log.text()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();
    }
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[ERROR] DatabaseManager: Statement failed")));
}

TEST_F(DatabaseTest, RightsAndSettingsReadAndWriteTheirColumns)
{
    const int u = addUserRow(QStringLiteral("u"));
    ASSERT_TRUE(DatabaseManager::insertUserRights(u));
    UserRightsRecord r;
    r.devices = true;
    r.exportRight = true;
    r.multiMonitor = true;
    r.userSetup = true; // not written by an update
    ASSERT_TRUE(DatabaseManager::updateUserRights(u, r));
    UserRightsRecord back;
    ASSERT_TRUE(DatabaseManager::loadUserRightsByName(QStringLiteral("u"), back));
    EXPECT_TRUE(back.devices && back.exportRight && back.multiMonitor);
    EXPECT_FALSE(back.userSetup || back.playback || back.guiSetup || back.clientSetup || back.audio || back.ptz || back.tabs);
    EXPECT_TRUE(TestDatabase::scalar(QStringLiteral("SELECT \"Right_Devices\" FROM public.\"UserRights\"")).toBool());
    UserRightsRecord untouched;
    untouched.audio = true;
    EXPECT_FALSE(DatabaseManager::loadUserRights(999, untouched));
    EXPECT_TRUE(untouched.audio);

    const int id = DatabaseManager::insertSetting(u, QStringLiteral("cs_alarm_timeout"), 15);
    EXPECT_NE(-1, id);
    EXPECT_EQ(id, DatabaseManager::settingId(u, QStringLiteral("cs_alarm_timeout")));
    EXPECT_NE(-1, DatabaseManager::insertSetting(u, QStringLiteral("vs_show_camera"), true));
    EXPECT_NE(-1, DatabaseManager::insertSetting(u, QStringLiteral("cs_export_path"), QStringLiteral("/tmp/it's")));
    EXPECT_TRUE(DatabaseManager::updateSetting(u, QStringLiteral("cs_alarm_timeout"), 30));
    EXPECT_FALSE(DatabaseManager::updateSetting(u, QStringLiteral("missing"), 1));
    EXPECT_EQ(-1, DatabaseManager::settingId(u, QStringLiteral("missing")));
    EXPECT_EQ(-1, DatabaseManager::insertSetting(u, QString(), 1));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("INSERT INTO public.\"Settings\" VALUES (DEFAULT, '', 'x', %1)").arg(u)));

    QMap<QString, SettingRecord> s;
    s.insert(QStringLiteral("stale"), SettingRecord());
    ASSERT_TRUE(DatabaseManager::loadUserSettings(u, s));
    EXPECT_EQ(3, s.size());
    EXPECT_EQ(QVariant(QStringLiteral("30")), s.value(QStringLiteral("cs_alarm_timeout")).value);
    EXPECT_EQ(QStringLiteral("true"), s.value(QStringLiteral("vs_show_camera")).value.toString());
    EXPECT_EQ(QStringLiteral("/tmp/it's"), s.value(QStringLiteral("cs_export_path")).value.toString());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN]")));
}

TEST_F(DatabaseTest, RecordersAreStoredPerUserWithEncryptedPasswords)
{
    const int u1 = addUserRow(QStringLiteral("u1"));
    const int u2 = addUserRow(QStringLiteral("u2"));
    const int u3 = addUserRow(QStringLiteral("u3"));
    const ServerConnectionInfoEx server("10.1.2.3", 9000, "", "", "", "admin", "pässword'1", 0, 0);

    // The second user holds the recorder already: skipped, the others get it.
    int pre = -1;
    ASSERT_TRUE(DatabaseManager::insertDevice(u2, server, pre));
    ASSERT_TRUE(DatabaseManager::addDeviceForAllUsers(server));
    for (int u : {u1, u2, u3}) {
        EXPECT_EQ(1, count(QStringLiteral("Devices"), QStringLiteral("WHERE \"UserId\" = %1").arg(u)));
    }
    EXPECT_EQ(pre, DatabaseManager::deviceId(u2, server));

    // A recorder without a name is stored under its endpoint; its password only encrypted.
    QList<DeviceRecord> devices;
    ASSERT_TRUE(DatabaseManager::loadUserDevices(u1, devices));
    ASSERT_EQ(1, devices.size());
    EXPECT_EQ(QStringLiteral("tcp://10.1.2.3:9000"), devices[0].name);
    EXPECT_EQ(QString::fromUtf8("pässword'1"), devices[0].pass);
    EXPECT_EQ(QStringLiteral("admin"), devices[0].login);
    EXPECT_EQ(0, count(QStringLiteral("Devices"), QStringLiteral("WHERE pass LIKE '%ssword%'")));
    EXPECT_EQ(3, count(QStringLiteral("Devices"), QStringLiteral("WHERE pass LIKE 'qenc1:%'")));
    EXPECT_FALSE(m_log.text().contains(QStringLiteral("ssword")));

    // A row of an older client holds the clear form; it is read as it is.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Devices\" SET pass = 'clear-old' WHERE \"UserId\" = %1").arg(u3)));
    ASSERT_TRUE(DatabaseManager::loadUserDevices(u3, devices));
    EXPECT_EQ(QStringLiteral("clear-old"), devices[0].pass);

    // Channels: all rights for everybody, once per user, an empty uuid is skipped.
    const ChannelInfo cam = makeChannel("tcp://10.1.2.3:9000", "Door's cam");
    ASSERT_TRUE(DatabaseManager::addChannelForAllUsers(cam));
    ASSERT_TRUE(DatabaseManager::addChannelForAllUsers(cam));
    EXPECT_EQ(3, count(QStringLiteral("Channels")));
    EXPECT_EQ(3, count(QStringLiteral("Channels"), QStringLiteral("WHERE \"Right_Live\" AND \"Right_Playback\" AND "
                                                                  "\"Right_Export\" AND \"Right_Audio\" AND \"Right_PTZ\"")));
    int chanId = -1;
    EXPECT_TRUE(DatabaseManager::insertChannel(pre, QString(), QStringLiteral("x"), chanId));
    EXPECT_EQ(-1, chanId);

    // A user who lost the recorder meanwhile is skipped, the others get the channel.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Devices\" WHERE \"UserId\" = %1").arg(u3)));
    ASSERT_TRUE(DatabaseManager::addChannelForAllUsers(makeChannel("tcp://10.1.2.3:9000", "second")));
    EXPECT_EQ(5, count(QStringLiteral("Channels")));

    ASSERT_TRUE(DatabaseManager::renameChannel(u1, cam, QStringLiteral("Tor; --'")));
    ASSERT_TRUE(DatabaseManager::loadUserDevices(u1, devices));
    const QString key = QString::fromStdString(uuidText(cam.id));
    EXPECT_EQ(QStringLiteral("Tor; --'"), devices[0].channels.value(key).name);
    EXPECT_FALSE(DatabaseManager::renameChannel(u3, cam, QStringLiteral("x")));

    devices[0].channels[key].rightLive = false;
    devices[0].channels[key].rightPtz = false;
    ChannelRecord gone;
    gone.id = 4242;
    devices[0].channels.insert(QStringLiteral("gone"), gone);
    ASSERT_TRUE(DatabaseManager::updateUserChannelRights(devices));
    ASSERT_TRUE(DatabaseManager::loadUserDevices(u1, devices));
    EXPECT_FALSE(devices[0].channels.value(key).rightLive);
    EXPECT_TRUE(devices[0].channels.value(key).rightExport);

    // Deleting a recorder removes it for every user with its channels. The one channel
    // left is the third user's, whose recorder row went alone above, as an older version
    // removed it: the sweep at set-up takes it.
    const ServerConnectionInfoEx other("10.1.2.4", 9000, "", "", "", "admin", "pw", 0, 0);
    ASSERT_TRUE(DatabaseManager::addDeviceForAllUsers(other));
    ASSERT_TRUE(DatabaseManager::addChannelForAllUsers(makeChannel("tcp://10.1.2.4:9000", "stays")));
    ASSERT_EQ(5 + 3, count(QStringLiteral("Channels")));
    ASSERT_TRUE(DatabaseManager::deleteDevice(QStringLiteral("tcp://10.1.2.3:9000")));
    EXPECT_EQ(0, count(QStringLiteral("Devices"), QStringLiteral("WHERE \"Endpoint\" = 'tcp://10.1.2.3:9000'")));
    EXPECT_EQ(1 + 3, count(QStringLiteral("Channels")));
    ASSERT_NO_FATAL_FAILURE(sweepOrphans());
    EXPECT_EQ(3, count(QStringLiteral("Channels")));
    EXPECT_EQ(3, count(QStringLiteral("Channels"), QStringLiteral("WHERE \"Name\" = 'stays'")));
    EXPECT_EQ(3, count(QStringLiteral("Devices")));
    EXPECT_TRUE(m_shown.empty());
}

// An edit of a recorder rewrites the editor's row in place (its channels stay under
// it): to the same endpoint, to a new one, onto the user's own other recorder at the new
// endpoint (which it replaces), and for a user who held no row of the old endpoint (the
// edit stores one). To a new endpoint every other user's row of the old one moves along,
// keeping its own name, login, password and channels; a user who held the recorder at
// the new endpoint too keeps that row. Every user's stored cameras follow.
TEST_F(DatabaseTest, AnEditedRecorderRewritesTheEditorsRowAndMovesTheOtherUsersRows)
{
    const QString a = QStringLiteral("tcp://10.1.2.3:8000");
    // Each user's rows as "endpoint name login password channels", in endpoint order.
    const auto rows = [](int userId) {
        QList<DeviceRecord> devices;
        EXPECT_TRUE(DatabaseManager::loadUserDevices(userId, devices));
        std::sort(devices.begin(), devices.end(),
                  [](const DeviceRecord& l, const DeviceRecord& r) { return l.endpoint() < r.endpoint(); });
        QStringList out;
        for (const DeviceRecord& d : devices) {
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(d.endpoint(), d.name, d.login, d.pass, QStringList(d.channels.keys()).join(QLatin1Char(',')));
        }
        return out.join(QStringLiteral(" | "));
    };
    const QString both =
        QStringLiteral("tcp://10.1.2.3:8000 Hall viewer rec-pass-1 ch-a | tcp://10.1.2.4:8000 Yard viewer rec-pass-1 ch-b");
    const QString thirdStays = QStringLiteral("tcp://10.1.2.3:8000 Hall 3 third third-pw ch-a");
    const QString thirdMoved = QStringLiteral("tcp://10.1.2.4:8000 Hall 3 third third-pw ch-a");
    const QString otherMoved = QStringLiteral("tcp://10.1.2.4:8000 Yard viewer rec-pass-1 ch-b");
    const struct {
        const char* what;
        bool editorHoldsOld;
        bool editorHoldsNew;
        QString to;
        QString editorAfter;
        QString otherAfter;
        QString thirdAfter;
    } cases[] = {
        {"the same endpoint", true, false, QStringLiteral("10.1.2.3"),
         QStringLiteral("tcp://10.1.2.3:8000 Edited op op-pw ch-a"), both, thirdStays},
        {"a new endpoint", true, false, QStringLiteral("10.1.2.4"),
         QStringLiteral("tcp://10.1.2.4:8000 Edited op op-pw ch-a"), otherMoved, thirdMoved},
        {"onto the editor's recorder there", true, true, QStringLiteral("10.1.2.4"),
         QStringLiteral("tcp://10.1.2.4:8000 Edited op op-pw ch-a"), otherMoved, thirdMoved},
        {"no row of the old endpoint", false, false, QStringLiteral("10.1.2.4"),
         QStringLiteral("tcp://10.1.2.4:8000 Edited op op-pw "), otherMoved, thirdMoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase::reset();
        const int editor = addUserRow(QStringLiteral("editor"));
        const int other = addUserRow(QStringLiteral("other"));
        const int third = addUserRow(QStringLiteral("third"));
        int id = -1;
        int channel = -1;
        for (int user : {editor, other}) {
            if (user == other || c.editorHoldsOld) {
                ASSERT_TRUE(DatabaseManager::insertDeviceRecord(user, recorder(QStringLiteral("10.1.2.3"), QStringLiteral("Hall")), id));
                ASSERT_TRUE(DatabaseManager::insertChannel(id, QStringLiteral("ch-a"), QStringLiteral("A"), channel));
            }
            if (user == other || c.editorHoldsNew) {
                ASSERT_TRUE(DatabaseManager::insertDeviceRecord(user, recorder(QStringLiteral("10.1.2.4"), QStringLiteral("Yard")), id));
                ASSERT_TRUE(DatabaseManager::insertChannel(id, QStringLiteral("ch-b"), QStringLiteral("B"), channel));
            }
        }
        DeviceRecord own = recorder(QStringLiteral("10.1.2.3"), QStringLiteral("Hall 3"));
        own.login = QStringLiteral("third");
        own.pass = QStringLiteral("third-pw");
        ASSERT_TRUE(DatabaseManager::insertDeviceRecord(third, own, id));
        ASSERT_TRUE(DatabaseManager::insertChannel(id, QStringLiteral("ch-a"), QStringLiteral("A"), channel));
        // The third user may not export that camera.
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Export\" = false WHERE id = %1")
                                          .arg(channel)));
        // A stored camera of the old endpoint in a view of each user.
        for (int user : {editor, other, third}) {
            ASSERT_TRUE(TestDatabase::run(
                QStringLiteral("INSERT INTO public.\"ViewCameras\" VALUES (DEFAULT, %1, 0, 'ch-a', '%2', '')").arg(user).arg(a)));
        }
        ASSERT_EQ(both, rows(other));
        DeviceRecord edited = recorder(c.to, QStringLiteral("Edited"));
        edited.login = QStringLiteral("op");
        edited.pass = QStringLiteral("op-pw");

        ASSERT_TRUE(DatabaseManager::replaceDevice(editor, a, edited));
        EXPECT_EQ(c.editorAfter, rows(editor));
        EXPECT_EQ(c.otherAfter, rows(other));
        EXPECT_EQ(c.thirdAfter, rows(third));
        EXPECT_EQ(channel, DatabaseManager::userChannelId(third, QStringLiteral("ch-a")));
        EXPECT_EQ(1, count(QStringLiteral("Channels"), QStringLiteral("WHERE NOT \"Right_Export\"")));
        EXPECT_EQ(3, count(QStringLiteral("ViewCameras"),
                           QStringLiteral("WHERE endpoint = '%1'").arg(c.editorAfter.section(QLatin1Char(' '), 0, 0))));
        EXPECT_EQ(0, count(QStringLiteral("Channels"), QStringLiteral("c WHERE NOT EXISTS (SELECT 1 FROM "
                                                                       "public.\"Devices\" d WHERE d.id = c.\"DeviceId\")")));
    }
    EXPECT_TRUE(m_shown.empty());
}

// The same edit stored once more (the answer to its COMMIT was lost and it is saved
// again, or the same account edits on a second workstation that still shows the old
// address) is done already: the row at the new endpoint is the edited one, and keeps its
// channels and the rights given on them.
TEST_F(DatabaseTest, AnEditStoredAgainKeepsTheUsersChannelsAndTheirRights)
{
    const QString a = QStringLiteral("tcp://10.1.2.3:8000");
    const struct {
        const char* what;
        const char* secondName;
    } cases[] = {{"the same edit again", "Edited"}, {"the other workstation's edit", "Renamed there"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase::reset();
        const int user = addUserRow(QStringLiteral("op"));
        int id = -1;
        int live = -1;
        int ptz = -1;
        ASSERT_TRUE(DatabaseManager::insertDeviceRecord(user, recorder(QStringLiteral("10.1.2.3"), QStringLiteral("Hall")), id));
        ASSERT_TRUE(DatabaseManager::insertChannel(id, QStringLiteral("ch-a"), QStringLiteral("A"), live));
        ASSERT_TRUE(DatabaseManager::insertChannel(id, QStringLiteral("ch-b"), QStringLiteral("B"), ptz));
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Live\" = false WHERE id = %1").arg(live)));
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_PTZ\" = false WHERE id = %1").arg(ptz)));
        // The user's channels as "id:uuid:live ptz", and the user's rows as "endpoint name".
        const auto channels = [user] {
            return TestDatabase::scalar(
                       QStringLiteral("SELECT string_agg(ch.id || ':' || ch.\"Uuid\" || ':' || ch.\"Right_Live\"::int || "
                                      "ch.\"Right_PTZ\"::int, ' ' ORDER BY ch.id) FROM public.\"Channels\" ch JOIN "
                                      "public.\"Devices\" d ON d.id = ch.\"DeviceId\" WHERE d.\"UserId\" = %1")
                           .arg(user))
                .toString();
        };
        const auto rows = [user] {
            return TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Endpoint\" || ' ' || name, '|') FROM "
                                                       "public.\"Devices\" WHERE \"UserId\" = %1")
                                            .arg(user))
                .toString();
        };
        const QString given = channels();
        ASSERT_EQ(QStringLiteral("%1:ch-a:01 %2:ch-b:10").arg(live).arg(ptz), given);

        ASSERT_TRUE(DatabaseManager::replaceDevice(user, a, recorder(QStringLiteral("10.1.2.4"), QStringLiteral("Edited"))));
        ASSERT_EQ(QStringLiteral("tcp://10.1.2.4:8000 Edited"), rows());
        ASSERT_TRUE(DatabaseManager::replaceDevice(user, a, recorder(QStringLiteral("10.1.2.4"),
                                                                     QString::fromLatin1(c.secondName))));
        EXPECT_EQ(QStringLiteral("tcp://10.1.2.4:8000 ") + QString::fromLatin1(c.secondName), rows());
        EXPECT_EQ(id, DatabaseManager::deviceId(user, QStringLiteral("tcp://10.1.2.4:8000")));
        EXPECT_EQ(given, channels());
    }
    EXPECT_TRUE(m_shown.empty());
}

// A COMMIT the server refuses stores nothing of the transaction, and is told like any
// failed statement: in the box and on an ERROR line, whether a deferred check refused it
// or the session ended inside it. The next statement goes through on a new session.
TEST_F(DatabaseTest, ACommitTheServerRefusesIsToldAndStoresNothing)
{
    const struct {
        const char* what;
        const char* body;
        const char* reason;
    } cases[] = {
        {"a deferred check refuses it", "RAISE EXCEPTION 'refused at the end'", "refused at the end"},
        {"the session ends inside it", "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(30)",
         "terminating connection due to administrator command"},
    };
    const QString a = QStringLiteral("tcp://10.1.2.3:8000");
    for (const auto& c : cases) {
        const struct {
            const char* what;
            std::function<bool()> store;
        } edits[] = {
            {"an edit to a new address",
             [&] { return DatabaseManager::replaceDevice(1, a, recorder(QStringLiteral("10.1.2.4"), QStringLiteral("Moved"))); }},
            {"a deletion", [&] { return DatabaseManager::deleteDevice(a); }},
        };
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(c.what) + ", " + e.what);
            // A statement of the manager's first: the session the last case ended opens again.
            DatabaseManager::userIds();
            TestDatabase::reset();
            m_shown.clear();
            const int user = addUserRow(QStringLiteral("op"));
            ASSERT_EQ(1, user);
            int id = -1;
            int channel = -1;
            ASSERT_TRUE(DatabaseManager::insertDeviceRecord(user, recorder(QStringLiteral("10.1.2.3"), QStringLiteral("Hall")), id));
            ASSERT_TRUE(DatabaseManager::insertChannel(id, QStringLiteral("ch-a"), QStringLiteral("A"), channel));
            ASSERT_TRUE(TestDatabase::run(
                QStringLiteral("CREATE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %1; "
                               "RETURN NULL; END $$; "
                               "CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT OR UPDATE OR DELETE ON "
                               "public.\"Devices\" DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit()")
                    .arg(QLatin1String(c.body))));
            const QString before = TestDatabase::scalar(
                QStringLiteral("SELECT string_agg(d.\"Endpoint\" || ' ' || d.name || ' ' || ch.id, '|') FROM "
                               "public.\"Devices\" d JOIN public.\"Channels\" ch ON ch.\"DeviceId\" = d.id")).toString();
            const int logged = m_log.text().count(QStringLiteral("[COMMIT]"));

            EXPECT_FALSE(e.store());
            ASSERT_EQ(1u, m_shown.size());
            EXPECT_EQ(QStringLiteral("Quorel Database Error"), m_shown[0].title);
            EXPECT_TRUE(m_shown[0].text.contains(QLatin1String(c.reason))) << m_shown[0].text.toStdString();
            EXPECT_TRUE(m_shown[0].text.endsWith(QStringLiteral("[COMMIT]"))) << m_shown[0].text.toStdString();
            EXPECT_EQ(logged + 1, m_log.text().count(QRegularExpression(
                                      QStringLiteral("\\[ERROR\\] DatabaseManager: Statement failed: [^\n]*\\[COMMIT\\]"))))
                << m_log.text().toStdString();
            ASSERT_EQ(QStringList({QStringLiteral("op")}), DatabaseManager::userNames());
            EXPECT_EQ(before, TestDatabase::scalar(
                QStringLiteral("SELECT string_agg(d.\"Endpoint\" || ' ' || d.name || ' ' || ch.id, '|') FROM "
                               "public.\"Devices\" d JOIN public.\"Channels\" ch ON ch.\"DeviceId\" = d.id")).toString());
            ASSERT_TRUE(TestDatabase::run(QStringLiteral("DROP TRIGGER refuse_commit ON public.\"Devices\"; "
                                                         "DROP FUNCTION refuse_commit()")));
        }
    }
}

namespace {

// The client's end of the database session: the socket of this process whose local port
// is the one the server sees the session come from; -1 when there is none.
int sessionSocket()
{
    const int port = TestDatabase::scalar(QStringLiteral("SELECT inet_client_port()")).toInt();
    for (int fd = 0; fd < 4096 && port > 0; ++fd) {
        sockaddr_in local = {};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == port) {
            return fd;
        }
    }
    return -1;
}

int socketOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

} // namespace

// A session whose server falls silent under a statement (its machine or the network gone
// without a word) is found gone within seconds, not after the system's two hours: the
// session's socket probes an idle link soon and often, and gives up sent data that stays
// unanswered; a session opened again does the same.
TEST_F(DatabaseTest, ASessionFindsASilentServerGoneWithinSeconds)
{
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "opened again" : "opened");
        if (reopened) {
            // The server ends the session; the next statement opens a new one.
            TestDatabase::run(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
            DatabaseManager::userIds();
        }
        const int fd = sessionSocket();
        ASSERT_NE(-1, fd);
        EXPECT_EQ(1, socketOption(fd, SOL_SOCKET, SO_KEEPALIVE));
        const int idle = socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
        const int interval = socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL);
        const int probes = socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
        ASSERT_GT(idle, 0);
        ASSERT_GT(interval, 0);
        ASSERT_GT(probes, 0);
        EXPECT_LE(idle + interval * probes, 30) << idle << " s idle, " << probes << " probes " << interval << " s apart";
        const int unanswered = socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT);
        EXPECT_GT(unanswered, 0);
        EXPECT_LE(unanswered, 30000);
    }
    EXPECT_TRUE(m_shown.empty());
}

// A server that falls silent without closing while a statement is on its way to it (a
// relay in front of it stops taking anything) fails that statement within seconds, by
// the time sent data may stay unanswered, and not when the silent end gives up; the
// attempt to open a new session gives up as well. Once the server answers again, a
// later statement opens a session and goes through.
TEST_F(DatabaseTest, AStatementToASilentServerFailsWithinSecondsAndALaterOneGoesThrough)
{
    // The silent end closes what it holds after this; the client must have given up first.
    SilentRelay relay(static_cast<uint16_t>(TestDatabase::settings().port), 40000);
    const ReopenAtEnd restore;
    int user = -1;
    ASSERT_NO_FATAL_FAILURE(openThrough(relay, user));

    // A statement prepared while the server answers, its value sent once it is silent:
    // more than the relay's and the system's buffers take, so the rest waits for room.
    const QString statement = QStringLiteral("INSERT INTO public.\"Settings\" VALUES ( DEFAULT, 'big', :value, :user )");
    QSqlQuery q;
    ASSERT_TRUE(q.prepare(statement));
    q.bindValue(QStringLiteral(":value"), QString(24 * 1024 * 1024, QLatin1Char('x')));
    q.bindValue(QStringLiteral(":user"), user);
    relay.goSilent();
    QElapsedTimer held;
    held.start();
    EXPECT_FALSE(DatabaseManager::execQuery(q, statement, false));
    // The client gave the statement up by itself: the silent end still held it.
    EXPECT_EQ(0, relay.heldToTheEnd());
    std::printf("A statement to a silent server failed after %lld ms\n", static_cast<long long>(held.elapsed()));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_TRUE(m_shown[0].text.contains(QStringLiteral("[INSERT INTO"))) << m_shown[0].text.left(300).toStdString();

    relay.forwardAgain();
    EXPECT_EQ(QList<int>({user}), userIdsOnceAnswered());
    EXPECT_EQ(0, count(QStringLiteral("Settings")));
}

// The session is found gone while its server stays silent (a relay in front of it ends
// the session it forwarded and then takes every new connection without a word): the
// attempt to open a new one gives up by itself, long before the silent end closes it,
// and is told with its reason; once the server answers again, a later statement opens a
// session and goes through.
TEST_F(DatabaseTest, AnAttemptToOpenTheSessionAgainGivesUpOnASilentServerByItself)
{
    // The silent end closes what it holds after this; the client must have given up first.
    SilentRelay relay(static_cast<uint16_t>(TestDatabase::settings().port), 6000);
    const ReopenAtEnd restore;
    int user = -1;
    ASSERT_NO_FATAL_FAILURE(openThrough(relay, user));

    relay.goSilent();
    relay.endForwarded();
    // The session it forwarded has ended before the statement is sent.
    QElapsedTimer ending;
    ending.start();
    while (relay.forwarded() != 0 && ending.elapsed() < 60000) {
        QThread::msleep(5);
    }
    ASSERT_EQ(0, relay.forwarded());
    QElapsedTimer held;
    held.start();
    EXPECT_EQ(QList<int>(), DatabaseManager::userIds());
    const qint64 heldMs = held.elapsed();
    // The client gave the attempt up by itself: the silent end still held it.
    EXPECT_EQ(0, relay.heldToTheEnd());
    std::printf("A statement while the server is silent held the thread for %lld ms\n", static_cast<long long>(heldMs));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_TRUE(m_shown[0].text.contains(QStringLiteral("timeout expired"))) << m_shown[0].text.toStdString();
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("cannot be opened again"))) << m_log.text().toStdString();

    relay.forwardAgain();
    EXPECT_EQ(QList<int>({user}), userIdsOnceAnswered());
}

TEST_F(DatabaseTest, PredefinedLayoutsAndUserLayouts)
{
    const int u = addUserRow(QStringLiteral("u"));
    ASSERT_TRUE(DatabaseManager::createLayoutTemplates(u));
    QList<ViewLayoutRecord> layouts;
    ASSERT_TRUE(DatabaseManager::loadUserLayouts(u, layouts));
    ASSERT_EQ(11, layouts.size());
    const QList<CameraLayout> expected = CameraLayout::predefinedLayouts();
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(expected[i].name(), layouts[i].name);
        EXPECT_FALSE(layouts[i].uuid.isNull());
        EXPECT_TRUE(CameraLayout(layouts[i]) == expected[i]) << i;
    }
    EXPECT_EQ(8, count(QStringLiteral("ViewLayoutCells")));

    ViewLayoutRecord mine;
    mine.uuid = QUuid::createUuid();
    mine.name = QStringLiteral("Mine 'x'");
    mine.resolution = 3;
    ViewLayoutCellRecord cell;
    cell.position = QPoint(2, 2);
    cell.width = 2;
    cell.height = 2;
    mine.cells.append(cell);
    ASSERT_TRUE(DatabaseManager::addLayout(u, true, mine));
    mine.name = QStringLiteral("Renamed");
    mine.resolution = 4;
    mine.cells[0].position = QPoint(1, 1);
    ASSERT_TRUE(DatabaseManager::updateLayout(u, mine));
    ASSERT_TRUE(DatabaseManager::loadUserLayouts(u, layouts));
    ASSERT_EQ(12, layouts.size());
    EXPECT_EQ(QStringLiteral("Renamed"), layouts.last().name);
    EXPECT_EQ(4, layouts.last().resolution);
    ASSERT_EQ(1, layouts.last().cells.size());
    EXPECT_EQ(QPoint(1, 1), layouts.last().cells[0].position);

    ViewLayoutRecord unknown = mine;
    unknown.uuid = QUuid::createUuid();
    EXPECT_FALSE(DatabaseManager::updateLayout(u, unknown));

    // A row whose uuid text is damaged is skipped with a warning.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"ViewLayouts\" SET \"Uuid\" = 'garbage' WHERE id = 1")));
    ASSERT_TRUE(DatabaseManager::loadUserLayouts(u, layouts));
    EXPECT_EQ(11, layouts.size());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN]")));

    ASSERT_TRUE(DatabaseManager::deleteLayout(u, mine.uuid));
    ASSERT_TRUE(DatabaseManager::loadUserLayouts(u, layouts));
    EXPECT_EQ(10, layouts.size());
}

ViewInfo sampleView(const QString& name, int cameras)
{
    ViewInfo v;
    v.uuid = QUuid::createUuid();
    v.name = name;
    v.layout = CameraLayout::predefinedLayouts()[6].toViewLayoutInfo(); // 3x3 with 2x2
    v.expandedCameraIndex = 1;
    v.monitorType = MONITOR_ADDITIONAL;
    v.monitorScreenIndex = 2;
    v.tabIndex = 0;
    for (int i = 0; i < cameras; ++i) {
        ViewCameraInfo c;
        c.position = i;
        c.channel = makeChannel("tcp://10.0.0.9:8000", "cam " + std::to_string(i));
        v.cameras.append(c);
    }
    return v;
}

TEST_F(DatabaseTest, ViewsAreInsertedUpdatedAndDeletedWithTheirLayoutAndCameras)
{
    const int u = addUserRow(QStringLiteral("u"));
    ViewInfo view = sampleView(QStringLiteral("Tab 'one'"), 3);
    ASSERT_TRUE(DatabaseManager::insertView(u, false, view));
    EXPECT_FALSE(DatabaseManager::insertView(u, false, view)); // the same uuid again
    ASSERT_TRUE(DatabaseManager::insertView(u, true, view));   // as a bookmark it may exist once more
    ViewInfo noId = view;
    noId.uuid = QUuid();
    EXPECT_FALSE(DatabaseManager::insertView(u, false, noId));

    const int id = DatabaseManager::viewId(u, false, view.uuid);
    ASSERT_NE(-1, id);
    // The layout row of the view names its view.
    EXPECT_EQ(id, TestDatabase::scalar(QStringLiteral("SELECT \"ViewId\" FROM public.\"ViewLayouts\" WHERE id = "
                                                      "(SELECT \"ViewLayoutId\" FROM public.\"Views\" WHERE id = %1)").arg(id)).toInt());
    QMap<QUuid, ViewRecord> views;
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    ASSERT_EQ(1, views.size());
    const ViewRecord stored = views.first();
    EXPECT_EQ(QStringLiteral("Tab 'one'"), stored.name);
    EXPECT_EQ(1, stored.expandedCameraIndex);
    EXPECT_EQ(MONITOR_ADDITIONAL, stored.monitorType);
    EXPECT_EQ(2, stored.monitorScreenIndex);
    EXPECT_EQ(view.layout.uuid, stored.layout.uuid);
    ASSERT_EQ(3, stored.cameras.size());
    const ViewInfo back = UserSession::toViewInfo(stored);
    ASSERT_EQ(3, back.cameras.size());
    EXPECT_TRUE(back.cameras[2].channel == view.cameras[2].channel);
    EXPECT_EQ(view.cameras[2].channel.chan.SerializeAsString(), back.cameras[2].channel.chan.SerializeAsString());
    EXPECT_EQ(2, back.cameras[2].position);
    EXPECT_EQ(-1, back.tabIndex);

    view.name = QStringLiteral("Renamed");
    view.layout = CameraLayout::predefinedLayouts()[1].toViewLayoutInfo();
    view.cameras.removeLast();
    view.tabIndex = 4;
    ASSERT_TRUE(DatabaseManager::updateView(id, view));
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    EXPECT_EQ(id, views.first().id);
    EXPECT_EQ(QStringLiteral("Renamed"), views.first().name);
    EXPECT_EQ(2, views.first().layout.resolution);
    EXPECT_TRUE(views.first().layout.cells.isEmpty());
    EXPECT_EQ(2, views.first().cameras.size());
    EXPECT_EQ(4, views.first().tabIndex);

    ASSERT_TRUE(DatabaseManager::renameView(id, QStringLiteral("N")));
    ASSERT_TRUE(DatabaseManager::setViewTabIndex(id, 7));
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    EXPECT_EQ(QStringLiteral("N"), views.first().name);
    EXPECT_EQ(7, views.first().tabIndex);

    // A view whose cameras cannot be written leaves no row behind.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewCameras\" RENAME TO \"ViewCamerasGone\"")));
    const int viewsBefore = count(QStringLiteral("Views"));
    const int layoutsBefore = count(QStringLiteral("ViewLayouts"));
    EXPECT_FALSE(DatabaseManager::insertView(u, false, sampleView(QStringLiteral("lost"), 2)));
    EXPECT_FALSE(DatabaseManager::updateView(id, sampleView(QStringLiteral("lost"), 2)));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewCamerasGone\" RENAME TO \"ViewCameras\"")));
    EXPECT_EQ(viewsBefore, count(QStringLiteral("Views")));
    EXPECT_EQ(layoutsBefore, count(QStringLiteral("ViewLayouts")));
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    EXPECT_EQ(QStringLiteral("N"), views.first().name);
    EXPECT_EQ(2, views.first().cameras.size());
    EXPECT_EQ(2, int(m_shown.size()));
    m_shown.clear();

    ASSERT_TRUE(DatabaseManager::deleteView(id));
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    EXPECT_TRUE(views.isEmpty());
    ASSERT_TRUE(DatabaseManager::loadBookmarkViews(u, views));
    EXPECT_EQ(1, views.size());
    EXPECT_TRUE(m_shown.empty());
}

// What a removed view, a deleted recorder or an older version left behind goes; what
// belongs to the views that stay is untouched.
TEST_F(DatabaseTest, NothingOfARemovedViewOrRecorderStaysBehind)
{
    const int u = addUserRow(QStringLiteral("u"));
    const int other = addUserRow(QStringLiteral("other"));
    const ViewInfo gone = sampleView(QStringLiteral("gone"), 3);
    const ViewInfo kept = sampleView(QStringLiteral("kept"), 2);
    ASSERT_TRUE(DatabaseManager::insertView(u, false, gone));
    ASSERT_TRUE(DatabaseManager::insertView(u, true, kept));
    ASSERT_TRUE(DatabaseManager::insertView(other, false, kept));
    const auto rowsOf = [&](int viewId) {
        return count(QStringLiteral("ViewCameras"), QStringLiteral("WHERE \"ViewId\" = %1").arg(viewId))
            + count(QStringLiteral("ViewLayouts"), QStringLiteral("WHERE \"ViewId\" = %1").arg(viewId))
            + count(QStringLiteral("ViewLayoutCells"),
                    QStringLiteral("WHERE \"LayoutId\" IN (SELECT id FROM public.\"ViewLayouts\" WHERE \"ViewId\" = %1)")
                        .arg(viewId));
    };
    const int goneId = DatabaseManager::viewId(u, false, gone.uuid);
    const int keptId = DatabaseManager::viewId(u, true, kept.uuid);
    const int otherId = DatabaseManager::viewId(other, false, kept.uuid);
    ASSERT_EQ(3 + 1 + 1, rowsOf(goneId));
    const int keptRows = rowsOf(keptId);
    ASSERT_EQ(2 + 1 + 1, keptRows);

    ASSERT_TRUE(DatabaseManager::deleteView(goneId));
    EXPECT_EQ(0, rowsOf(goneId));
    EXPECT_EQ(keptRows, rowsOf(keptId));
    EXPECT_EQ(keptRows, rowsOf(otherId));

    // A recorder deleted: its cameras leave the user's views, tabs and bookmarks alike,
    // and nobody else's.
    ViewInfo mixed = sampleView(QStringLiteral("mixed"), 2);
    mixed.cameras[1].channel = makeChannel("tcp://10.0.0.7:8000", "cam x");
    ASSERT_TRUE(DatabaseManager::insertView(u, false, mixed));
    ASSERT_TRUE(DatabaseManager::deleteServerViewCameras(u, QStringLiteral("tcp://10.0.0.9:8000")));
    EXPECT_EQ(0, count(QStringLiteral("ViewCameras"), QStringLiteral("WHERE \"ViewId\" = %1").arg(keptId)));
    EXPECT_EQ(QStringLiteral("tcp://10.0.0.7:8000"),
              TestDatabase::scalar(QStringLiteral("SELECT string_agg(endpoint, '|') FROM public.\"ViewCameras\" "
                                                  "WHERE \"ViewId\" = %1")
                                       .arg(DatabaseManager::viewId(u, false, mixed.uuid)))
                  .toString());
    EXPECT_EQ(2, count(QStringLiteral("ViewCameras"), QStringLiteral("WHERE \"ViewId\" = %1").arg(otherId)));

    // Rows an older version left: the sweep run at set-up takes them and nothing else.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Views\" WHERE id = %1").arg(otherId)));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("INSERT INTO public.\"ViewLayoutCells\" VALUES (DEFAULT, 9999, 1, 1, 1, 1)")));
    const int templates = count(QStringLiteral("ViewLayouts"), QStringLiteral("WHERE \"IsTemplate\""));
    const int before = count(QStringLiteral("ViewCameras")) + count(QStringLiteral("ViewLayouts"))
        + count(QStringLiteral("ViewLayoutCells"));
    ASSERT_NO_FATAL_FAILURE(sweepOrphans());
    EXPECT_EQ(0, rowsOf(otherId));
    EXPECT_EQ(0, count(QStringLiteral("ViewLayoutCells"), QStringLiteral("WHERE \"LayoutId\" = 9999")));
    EXPECT_EQ(before - keptRows - 1, count(QStringLiteral("ViewCameras")) + count(QStringLiteral("ViewLayouts"))
                                         + count(QStringLiteral("ViewLayoutCells")));
    EXPECT_EQ(templates, count(QStringLiteral("ViewLayouts"), QStringLiteral("WHERE \"IsTemplate\"")));
    QMap<QUuid, ViewRecord> views;
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    ASSERT_EQ(1, views.size());
    EXPECT_EQ(1, views.first().cameras.size());
    EXPECT_EQ(1, views.first().layout.cells.size());
    ASSERT_TRUE(DatabaseManager::loadBookmarkViews(u, views));
    ASSERT_EQ(1, views.size());
    EXPECT_EQ(1, views.first().layout.cells.size());
}

// A recorder deleted by one user is gone for every user, and so are its cameras in every
// user's stored tabs and bookmarks, also those of a user who is not logged in: each tab
// stays, with the cameras of the other recorders where they were. One added again under
// its endpoint keeps them; a deletion that fails half-way leaves everything as it was.
TEST_F(DatabaseTest, ADeletedRecorderLeavesNoCameraInAnyUsersStoredViews)
{
    const std::string deleted = "tcp://10.0.0.9:8000";
    const std::string kept = "tcp://10.0.0.7:8000";
    const int deleter = addUserRow(QStringLiteral("deleter"));
    const int other = addUserRow(QStringLiteral("other"));
    for (const char* address : {"10.0.0.9", "10.0.0.7"}) {
        const ServerConnectionInfoEx server(address, 8000, "", "", "", "admin", "pw", 0, 0);
        ASSERT_TRUE(DatabaseManager::addDeviceForAllUsers(server));
        ASSERT_TRUE(DatabaseManager::addChannelForAllUsers(makeChannel(server.GetEndpoint(), "cam")));
    }
    // Each user: a tab with the deleted recorder's cameras at 0 and 2 and the other's at
    // 1, and a bookmark of the deleted recorder's camera alone.
    std::map<int, ViewInfo> tabs;
    std::map<int, ViewInfo> marks;
    for (int user : {deleter, other}) {
        ViewInfo tab = sampleView(QStringLiteral("Tab of %1").arg(user), 3);
        tab.cameras[1].channel = makeChannel(kept, "stays");
        ViewInfo mark = sampleView(QStringLiteral("Mark of %1").arg(user), 1);
        ASSERT_TRUE(DatabaseManager::insertView(user, false, tab));
        ASSERT_TRUE(DatabaseManager::insertView(user, true, mark));
        tabs[user] = tab;
        marks[user] = mark;
    }
    // A user's stored views as "name: position endpoint, ...", tabs then bookmarks.
    const auto stored = [](int user) {
        QStringList out;
        for (bool bookmark : {false, true}) {
            QMap<QUuid, ViewRecord> views;
            EXPECT_TRUE(DatabaseManager::loadViews(user, bookmark, views));
            for (const ViewRecord& v : views) {
                QStringList cameras;
                for (const ViewCameraRecord& c : v.cameras) {
                    cameras << QStringLiteral("%1 %2").arg(c.viewPos).arg(c.endpoint);
                }
                std::sort(cameras.begin(), cameras.end());
                out << v.name + QStringLiteral(": ") + cameras.join(QStringLiteral(", "));
            }
        }
        return out.join(QStringLiteral(" | "));
    };
    // The stored cameras whose user does not store their recorder.
    const auto ghosts = [] {
        return count(QStringLiteral("ViewCameras"),
                     QStringLiteral("vc WHERE NOT EXISTS (SELECT 1 FROM public.\"Views\" v JOIN public.\"Devices\" d "
                                    "ON d.\"UserId\" = v.\"UserId\" WHERE v.id = vc.\"ViewId\" AND d.\"Endpoint\" = vc.endpoint)"));
    };
    const QString before = stored(other);
    ASSERT_EQ(QStringLiteral("Tab of %1: 0 tcp://10.0.0.9:8000, 1 tcp://10.0.0.7:8000, 2 tcp://10.0.0.9:8000 | "
                             "Mark of %1: 0 tcp://10.0.0.9:8000")
                  .arg(other),
              before);

    // Added again under its endpoint: its rows go and are written anew, the cameras stay.
    ASSERT_TRUE(DatabaseManager::deleteDevice(QString::fromStdString(deleted), DatabaseManager::StoredCameras::Keep));
    EXPECT_EQ(0, count(QStringLiteral("Devices"), QStringLiteral("WHERE \"Endpoint\" = 'tcp://10.0.0.9:8000'")));
    EXPECT_EQ(before, stored(other));
    const ServerConnectionInfoEx again("10.0.0.9", 8000, "", "", "", "admin", "pw", 0, 0);
    ASSERT_TRUE(DatabaseManager::addDeviceForAllUsers(again));
    EXPECT_EQ(0, ghosts());

    // The last statement refused: nothing of the recorder has gone.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral(
        "CREATE FUNCTION public.refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'deletion refused'; END$$")));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON public.\"Devices\" "
                                                 "FOR EACH STATEMENT EXECUTE FUNCTION public.refuse_delete()")));
    const int devices = count(QStringLiteral("Devices"));
    const int channels = count(QStringLiteral("Channels"));
    EXPECT_FALSE(DatabaseManager::deleteDevice(QString::fromStdString(deleted)));
    EXPECT_EQ(1u, m_shown.size());
    m_shown.clear();
    EXPECT_EQ(devices, count(QStringLiteral("Devices")));
    EXPECT_EQ(channels, count(QStringLiteral("Channels")));
    EXPECT_EQ(before, stored(other));
    EXPECT_EQ(0, ghosts());
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DROP TRIGGER refuse ON public.\"Devices\"")));

    ASSERT_TRUE(DatabaseManager::deleteDevice(QString::fromStdString(deleted)));
    for (int user : {deleter, other}) {
        SCOPED_TRACE(user);
        EXPECT_EQ(QStringLiteral("Tab of %1: 1 tcp://10.0.0.7:8000 | Mark of %1: ").arg(user), stored(user));
        // The tab keeps what it was besides the cameras: its layout, its expanded tile.
        QMap<QUuid, ViewRecord> views;
        ASSERT_TRUE(DatabaseManager::loadTabViews(user, views));
        ASSERT_EQ(1, views.size());
        EXPECT_EQ(tabs[user].layout.uuid, views.first().layout.uuid);
        EXPECT_EQ(tabs[user].expandedCameraIndex, views.first().expandedCameraIndex);
        ASSERT_TRUE(DatabaseManager::loadBookmarkViews(user, views));
        ASSERT_EQ(1, views.size());
        EXPECT_EQ(marks[user].uuid, views.firstKey());
    }
    EXPECT_EQ(0, ghosts());
    EXPECT_EQ(0, count(QStringLiteral("Devices"), QStringLiteral("WHERE \"Endpoint\" = 'tcp://10.0.0.9:8000'")));
    EXPECT_EQ(2, count(QStringLiteral("Devices"), QStringLiteral("WHERE \"Endpoint\" = 'tcp://10.0.0.7:8000'")));
    EXPECT_TRUE(m_shown.empty());
}

// A removed user takes every row of the user along, in one transaction: views,
// bookmarks, layouts, rights, settings, and the recorders with their stored logins,
// passwords and channels. The sweep at set-up takes what older versions left of
// removed users, and nothing of the users who stay.
TEST_F(DatabaseTest, NothingOfARemovedUserStaysBehind)
{
    // The rows a user owns, per table.
    const auto rowsOf = [&](int userId) {
        const QString views = QStringLiteral("(SELECT id FROM public.\"Views\" WHERE \"UserId\" = %1)").arg(userId);
        const QString layouts =
            QStringLiteral("(SELECT id FROM public.\"ViewLayouts\" WHERE \"UserId\" = %1)").arg(userId);
        const QString devices =
            QStringLiteral("(SELECT id FROM public.\"Devices\" WHERE \"UserId\" = %1)").arg(userId);
        const QString own = QStringLiteral("WHERE \"UserId\" = %1").arg(userId);
        return std::map<std::string, int>{
            {"Views", count(QStringLiteral("Views"), own)},
            {"ViewCameras", count(QStringLiteral("ViewCameras"), QStringLiteral("WHERE \"ViewId\" IN %1").arg(views))},
            {"ViewLayouts", count(QStringLiteral("ViewLayouts"), own)},
            {"ViewLayoutCells",
             count(QStringLiteral("ViewLayoutCells"), QStringLiteral("WHERE \"LayoutId\" IN %1").arg(layouts))},
            {"UserRights", count(QStringLiteral("UserRights"), own)},
            {"Settings", count(QStringLiteral("Settings"), own)},
            {"Devices", count(QStringLiteral("Devices"), own)},
            {"Channels", count(QStringLiteral("Channels"), QStringLiteral("WHERE \"DeviceId\" IN %1").arg(devices))},
        };
    };
    const std::map<std::string, int> none = {{"Views", 0},      {"ViewCameras", 0}, {"ViewLayouts", 0},
                                             {"ViewLayoutCells", 0}, {"UserRights", 0}, {"Settings", 0},
                                             {"Devices", 0},    {"Channels", 0}};
    const auto furnish = [&](int userId) {
        EXPECT_TRUE(DatabaseManager::createLayoutTemplates(userId));
        EXPECT_TRUE(DatabaseManager::insertView(userId, false, sampleView(QStringLiteral("tab"), 3)));
        EXPECT_TRUE(DatabaseManager::insertView(userId, true, sampleView(QStringLiteral("mark"), 2)));
        EXPECT_TRUE(DatabaseManager::insertUserRights(userId));
        EXPECT_TRUE(DatabaseManager::insertDefaultSettings(userId, 0));
        DeviceRecord dvr = recorder(QStringLiteral("10.9.8.%1").arg(userId));
        ChannelRecord channel;
        channel.uuid = QStringLiteral("uuid-%1").arg(userId);
        channel.name = QStringLiteral("gate");
        dvr.channels.insert(channel.uuid, channel);
        int deviceId = -1;
        EXPECT_TRUE(DatabaseManager::insertDeviceRecord(userId, dvr, deviceId));
        const std::map<std::string, int> rows = rowsOf(userId);
        for (const auto& table : rows) {
            EXPECT_GT(table.second, 0) << table.first;
        }
        return rows;
    };
    const int gone = addUserRow(QStringLiteral("o'gone"));
    const int kept = addUserRow(QStringLiteral("kept"));
    furnish(gone);
    const auto keptRows = furnish(kept);
    const auto goneRows = rowsOf(gone);

    // A step that fails removes nothing: the user and every row stay.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"Views\" RENAME TO \"ViewsGone\"")));
    EXPECT_FALSE(DatabaseManager::deleteUsers({QStringLiteral("o'gone")}));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewsGone\" RENAME TO \"Views\"")));
    EXPECT_EQ(goneRows, rowsOf(gone));
    EXPECT_EQ(2, count(QStringLiteral("Users")));
    m_shown.clear();

    ASSERT_TRUE(DatabaseManager::deleteUsers({QStringLiteral("o'gone")}));
    EXPECT_EQ(none, rowsOf(gone));
    EXPECT_EQ(keptRows, rowsOf(kept));
    EXPECT_EQ(0, count(QStringLiteral("ViewCameras"),
                       QStringLiteral("WHERE \"ViewId\" NOT IN (SELECT id FROM public.\"Views\")")));
    EXPECT_EQ(0, count(QStringLiteral("ViewLayoutCells"),
                       QStringLiteral("WHERE \"LayoutId\" NOT IN (SELECT id FROM public.\"ViewLayouts\")")));
    EXPECT_EQ(0, count(QStringLiteral("Channels"),
                       QStringLiteral("WHERE \"DeviceId\" NOT IN (SELECT id FROM public.\"Devices\")")));

    // A user that an older version removed alone: the sweep takes the rows, the
    // other user's stay whole.
    const int left = addUserRow(QStringLiteral("left"));
    const auto leftRows = furnish(left);
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Users\" WHERE id = %1").arg(left)));
    EXPECT_EQ(leftRows, rowsOf(left));
    ASSERT_NO_FATAL_FAILURE(sweepOrphans());
    EXPECT_EQ(none, rowsOf(left));
    EXPECT_EQ(keptRows, rowsOf(kept));
    QMap<QUuid, ViewRecord> views;
    ASSERT_TRUE(DatabaseManager::loadTabViews(kept, views));
    ASSERT_EQ(1, views.size());
    EXPECT_EQ(3, views.first().cameras.size());
    ASSERT_TRUE(DatabaseManager::loadBookmarkViews(kept, views));
    EXPECT_EQ(1, views.size());
    QList<DeviceRecord> devices;
    ASSERT_TRUE(DatabaseManager::loadUserDevices(kept, devices));
    ASSERT_EQ(1, devices.size());
    EXPECT_EQ(QStringLiteral("rec-pass-1"), devices[0].pass);
    EXPECT_EQ(1, devices[0].channels.size());
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(DatabaseTest, DeletingATemplateLeavesSavedViewsIntactAndBadRowsAreSkipped)
{
    const int u = addUserRow(QStringLiteral("u"));
    ViewInfo view = sampleView(QStringLiteral("T"), 1);
    ViewLayoutRecord shared = UserSession::viewLayoutRecordFromInfo(view.layout);
    ASSERT_TRUE(DatabaseManager::addLayout(u, true, shared)); // same uuid as the view's own layout
    ASSERT_TRUE(DatabaseManager::insertView(u, false, view));

    ASSERT_TRUE(DatabaseManager::deleteLayout(u, shared.uuid));
    EXPECT_EQ(-1, DatabaseManager::layoutId(u, shared.uuid));
    QMap<QUuid, ViewRecord> views;
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    ASSERT_EQ(1, views.size());
    EXPECT_EQ(shared.uuid, views.first().layout.uuid);

    // A second view whose uuid text is damaged, and a third that lost its layout row.
    ViewInfo second = sampleView(QStringLiteral("bad"), 0);
    second.tabIndex = 1;
    ASSERT_TRUE(DatabaseManager::insertView(u, false, second));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Views\" SET \"Uuid\" = 'nope' WHERE \"Name\" = 'bad'")));
    ViewInfo third = sampleView(QStringLiteral("orphan"), 0);
    third.tabIndex = 2;
    ASSERT_TRUE(DatabaseManager::insertView(u, false, third));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewLayouts\" WHERE id = "
                                                 "(SELECT \"ViewLayoutId\" FROM public.\"Views\" WHERE \"Name\" = 'orphan')")));
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    EXPECT_EQ(1, views.size());
    EXPECT_TRUE(views.contains(view.uuid));
    EXPECT_EQ(2, m_log.text().count(QStringLiteral("[WARN]")));
}

// Layout rows as a damaged or hostile database may hold them, loaded the ways the
// session loads layouts (the user's list and one by uuid): a row whose grid a layout
// cannot have is skipped, cells that do not fit are dropped, each with a WARN, and
// every layout that loads holds what a view relies on.
TEST_F(DatabaseTest, StoredLayoutRowsAreCheckedAsTheyAreLoaded)
{
    CameraLayout::setMaxResolution(CameraLayout::kLargestResolution);
    const int u = addUserRow(QStringLiteral("u"));
    const QString kMax = QString::number(std::numeric_limits<int>::max());
    const QString kMin = QString::number(std::numeric_limits<int>::min());
    struct Row
    {
        const char* name;
        int resolution;
        QString cells;  // the "width, height, x, y" of each cell row as a SELECT
        bool loads;
        QString kept;  // "x,y wxh" of the cells that load
        int warnings;
    };
    const Row rows[] = {
        {"a good layout", 3, "SELECT 2, 2, 1, 1", true, "1,1 2x2", 0},
        {"largest span", 4, "SELECT " + kMax + ", " + kMax + ", 1, 1", true, "", 1},
        {"largest position", 4, "SELECT 2, 2, " + kMax + ", " + kMax, true, "", 1},
        {"smallest values", 4, "SELECT " + kMin + ", " + kMin + ", " + kMin + ", " + kMin, true, "", 1},
        {"negative span", 3, "SELECT -3, 3, 1, 1", true, "", 1},
        {"no width", 3, "SELECT 0, 1, 2, 2", true, "", 1},
        {"past the edge", 3, "SELECT 2, 2, 3, 3", true, "", 1},
        {"overlapping cells", 4, "SELECT 2, 2, 1, 1 UNION ALL SELECT 2, 2, 2, 2 UNION ALL SELECT 2, 2, 3, 3", true,
         "1,1 2x2 3,3 2x2", 1},
        {"the largest grid keeps its cells", 8, "SELECT 2, 2, 7, 7", true, "7,7 2x2", 0},
        {"200,000 cells", 2, "SELECT 1, 1, 1, 1 FROM generate_series(1, 200000)", true, "1,1 1x1", 4},
        {"a negative grid", -4, "SELECT 3, 3, 1, 1", false, "", 1},
        {"a grid of none", 0, "SELECT 1, 1, 1, 1 WHERE false", false, "", 1},
        {"a grid above the largest", 9, "SELECT 1, 1, 1, 1 WHERE false", false, "", 1},
        {"the largest grid size", std::numeric_limits<int>::max(), "SELECT 1, 1, 1, 1", false, "", 1},
    };
    auto text = [](const ViewLayoutRecord& l) {
        QStringList parts;
        for (const ViewLayoutCellRecord& c : l.cells) {
            parts << QStringLiteral("%1,%2 %3x%4").arg(c.position.x()).arg(c.position.y()).arg(c.width).arg(c.height);
        }
        return parts.join(QLatin1Char(' '));
    };
    // What a view asserts of its layout: as many cells as the count says, all on the grid.
    auto holdsForAView = [](const ViewLayoutRecord& l) {
        const CameraLayout layout(l);
        const QList<CameraLayoutCell> cells = layout.cells();
        EXPECT_EQ(layout.cellsCount(), cells.size());
        for (const CameraLayoutCell& c : cells) {
            EXPECT_TRUE(c.liesWithin(layout.resolution()));
        }
    };
    int loading = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QUuid uuid = QUuid::createUuid();
        const int id = TestDatabase::scalar(
            QStringLiteral("INSERT INTO public.\"ViewLayouts\" (\"Uuid\", \"Name\", \"Resolution\", \"UserId\", "
                           "\"IsTemplate\") VALUES ('%1', 'x', %2, %3, true) RETURNING id")
                .arg(uuid.toString(QUuid::WithoutBraces)).arg(r.resolution).arg(u)).toInt();
        ASSERT_GT(id, 0);
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("INSERT INTO public.\"ViewLayoutCells\" (\"LayoutId\", width, "
                                                     "height, x, y) SELECT %1, * FROM (%2) AS c")
                                          .arg(id).arg(r.cells)));
        m_log.clear();
        ViewLayoutRecord layout;
        EXPECT_EQ(r.loads, DatabaseManager::loadUserLayout(u, uuid.toString(QUuid::WithoutBraces), layout));
        EXPECT_EQ(r.warnings, m_log.text().count(QStringLiteral("[WARN] DatabaseManager: Layout row %1").arg(id)))
            << m_log.text().toStdString();
        EXPECT_EQ(r.warnings, m_log.text().count(QStringLiteral("[WARN]")));
        if (r.loads) {
            ++loading;
            EXPECT_EQ(r.kept, text(layout));
            holdsForAView(layout);
        }
    }
    // The list keeps the good rows of the user and leaves the bad ones out.
    QList<ViewLayoutRecord> layouts;
    ASSERT_TRUE(DatabaseManager::loadUserLayouts(u, layouts));
    EXPECT_EQ(loading, layouts.size());
    for (const ViewLayoutRecord& l : layouts) {
        holdsForAView(l);
    }
    // A saved view's layout row is checked the same way: a view whose grid is
    // impossible is skipped, one whose cell is off the grid loses the cell.
    ViewInfo broken = sampleView(QStringLiteral("broken grid"), 1);
    ViewInfo offGrid = sampleView(QStringLiteral("cell off the grid"), 1);
    offGrid.tabIndex = 1;
    ASSERT_TRUE(DatabaseManager::insertView(u, false, broken));
    ASSERT_TRUE(DatabaseManager::insertView(u, false, offGrid));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"ViewLayouts\" SET \"Resolution\" = -4 WHERE \"ViewId\" = "
                                                 "(SELECT id FROM public.\"Views\" WHERE \"Name\" = 'broken grid')")));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"ViewLayoutCells\" SET width = %1 WHERE \"LayoutId\" = "
                                                 "(SELECT \"ViewLayoutId\" FROM public.\"Views\" WHERE \"Name\" = "
                                                 "'cell off the grid')").arg(kMax)));
    QMap<QUuid, ViewRecord> views;
    ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
    ASSERT_EQ(1, views.size());
    EXPECT_EQ(QStringLiteral("cell off the grid"), views.first().name);
    EXPECT_TRUE(views.first().layout.cells.isEmpty());
    holdsForAView(views.first().layout);
    CameraLayout::setMaxResolution(CameraLayout::kLargestResolution);
}

// Camera rows and the expanded index of a saved view name tiles of a view: a camera
// on no tile, or on a tile an earlier camera holds, is dropped, an expanded index
// out of range is cleared, and more camera rows than a view has tiles are not read.
TEST_F(DatabaseTest, StoredViewRowsNameTilesOfAView)
{
    const int u = addUserRow(QStringLiteral("u"));
    const QString kMax = QString::number(std::numeric_limits<int>::max());
    const QString kMin = QString::number(std::numeric_limits<int>::min());
    const QString second = QStringLiteral("(SELECT id FROM public.\"ViewCameras\" WHERE \"ViewId\" = %1 ORDER BY id "
                                          "OFFSET 1 LIMIT 1)");
    struct Damage
    {
        const char* name;
        QString sql;  // %1: the view's row id
        QList<int> positions;
        int expanded;
        int warnings;
    };
    const Damage damages[] = {
        {"untouched", QString(), {0, 1, 2}, 1, 0},
        {"a camera past the last tile", "UPDATE public.\"ViewCameras\" SET viewpos = 36 WHERE id = " + second, {0, 2}, 1,
         1},
        {"a negative tile", "UPDATE public.\"ViewCameras\" SET viewpos = -2 WHERE id = " + second, {0, 2}, 1, 1},
        {"the largest tile", "UPDATE public.\"ViewCameras\" SET viewpos = " + kMax + " WHERE id = " + second, {0, 2},
         1, 1},
        {"the smallest tile", "UPDATE public.\"ViewCameras\" SET viewpos = " + kMin + " WHERE id = " + second, {0, 2},
         1, 1},
        {"two cameras on one tile", "UPDATE public.\"ViewCameras\" SET viewpos = 0 WHERE id = " + second, {0, 2}, 1, 1},
        {"expanded past the last tile", "UPDATE public.\"Views\" SET \"ExpandedCameraIndex\" = 36 WHERE id = %1",
         {0, 1, 2}, -1, 1},
        {"expanded below none", "UPDATE public.\"Views\" SET \"ExpandedCameraIndex\" = -2 WHERE id = %1", {0, 1, 2}, -1,
         1},
        {"the smallest expanded index", "UPDATE public.\"Views\" SET \"ExpandedCameraIndex\" = " + kMin + " WHERE id = %1",
         {0, 1, 2}, -1, 1},
        {"a thousand camera rows",
         "INSERT INTO public.\"ViewCameras\" (\"ViewId\", viewpos, chanuuid, endpoint, chandata) SELECT %1, g, "
         "chanuuid, endpoint, chandata FROM generate_series(3, 1002) AS g, (SELECT * FROM public.\"ViewCameras\" "
         "WHERE \"ViewId\" = %1 LIMIT 1) AS c",
         {}, 1, 1},
    };
    QList<int> allTiles;
    for (int i = 0; i < kViewTileCount; ++i) {
        allTiles << i;
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        for (const char* table : {"Views", "ViewCameras", "ViewLayouts", "ViewLayoutCells"}) {
            ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"%1\"").arg(QLatin1String(table))));
        }
        const ViewInfo view = sampleView(QStringLiteral("v"), 3);
        ASSERT_TRUE(DatabaseManager::insertView(u, false, view));
        const int id = DatabaseManager::viewId(u, false, view.uuid);
        if (!d.sql.isEmpty()) {
            ASSERT_TRUE(TestDatabase::run(d.sql.arg(id)));
        }
        m_log.clear();
        QMap<QUuid, ViewRecord> views;
        ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
        ASSERT_EQ(1, views.size());
        const ViewInfo loaded = UserSession::toViewInfo(views.first());
        QList<int> positions;
        for (const ViewCameraInfo& c : loaded.cameras) {
            positions << c.position;
        }
        EXPECT_EQ(d.positions.isEmpty() ? allTiles : d.positions, positions);
        EXPECT_EQ(d.expanded, loaded.expandedCameraIndex);
        EXPECT_EQ(d.warnings, m_log.text().count(QStringLiteral("[WARN] DatabaseManager: View row %1").arg(id)))
            << m_log.text().toStdString();
        EXPECT_EQ(d.warnings, m_log.text().count(QStringLiteral("[WARN]")));
    }
}

TEST_F(DatabaseTest, ViewAndLayoutNamesAreCutAsTheyAreLoaded)
{
    const int u = addUserRow(QStringLiteral("u"));
    const QString zhe = QString::fromUtf8("\xD0\xB6"); // two bytes in UTF-8
    const struct {
        const char* name;
        QString stored;
        QString loaded;
    } cases[] = {
        {"an ordinary name", QStringLiteral("Hof 'Nord'"), QStringLiteral("Hof 'Nord'")},
        {"a megabyte", QString(1024 * 1024, QLatin1Char('x')), QString(256, QLatin1Char('x'))},
        {"two-byte characters", zhe.repeated(200), zhe.repeated(128)},
        {"a cut inside a character", QStringLiteral("x") + zhe.repeated(200),
         QStringLiteral("x") + zhe.repeated(127) + QChar(0xFFFD)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"Views", "ViewCameras", "ViewLayouts", "ViewLayoutCells"}) {
            ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"%1\"").arg(QLatin1String(table))));
        }
        ASSERT_TRUE(DatabaseManager::insertView(u, false, sampleView(c.stored, 1)));
        ViewLayoutRecord layout;
        layout.uuid = QUuid::createUuid();
        layout.name = c.stored;
        layout.resolution = 2;
        ASSERT_TRUE(DatabaseManager::addLayout(u, true, layout));

        QMap<QUuid, ViewRecord> views;
        ASSERT_TRUE(DatabaseManager::loadTabViews(u, views));
        ASSERT_EQ(1, views.size());
        EXPECT_EQ(c.loaded, views.first().name);
        QList<ViewLayoutRecord> layouts;
        ASSERT_TRUE(DatabaseManager::loadUserLayouts(u, layouts));
        ASSERT_FALSE(layouts.isEmpty());
        EXPECT_EQ(c.loaded, layouts.last().name);
    }
}

TEST_F(DatabaseTest, OpenReportsARefusedLoginWithoutThePassword)
{
    DatabaseSettings wrong = TestDatabase::settings();
    wrong.password = QStringLiteral("WRONG-PASSWORD-TEXT");
    EXPECT_FALSE(DatabaseManager::open(wrong));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_TRUE(m_shown[0].text.startsWith(QStringLiteral("Can't open database:")));
    EXPECT_TRUE(m_shown[0].text.contains(QStringLiteral("\nDrivers: ")));
    EXPECT_TRUE(m_shown[0].text.contains(QStringLiteral("QPSQL")));
    for (const QString& text : {m_shown[0].text, m_log.text()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("WRONG-PASSWORD"))) << text.toStdString();
    }
    ASSERT_TRUE(DatabaseManager::open(TestDatabase::settings()));
    EXPECT_EQ(0, count(QStringLiteral("Users")));
}

} // namespace
