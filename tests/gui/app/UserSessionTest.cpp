/*
 * Puts a UserSession through login, loading, reloading and writing back against a test database,
 * then compares what the session reports with what plain SQL finds in the tables. The fixture
 * resets the database before a test and fills in two accounts, admin and bob, so row counts can be
 * given as exact numbers. A test logs in first and then calls update(), which loads settings,
 * rights, layouts, devices and views for that user; the narrower update calls reload one part.
 * Changes made directly in the database reach the session only through such a reload. Log text and
 * observer calls are captured as strings, which lets order and absence be checked too.
 */
#include "CameraLayout.h"
#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "SecretCipher.h"
#include "TestChannels.h"
#include "TestDatabase.h"
#include "TestLog.h"
#include "UserSession.h"
#include "ViewInfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// Adds "name:ready" or "name:busy" to a list that several observers share, so one joined string
// shows both the order of the calls and the session's state during each. The list is held by
// reference and has to outlive the observer.
struct RecordingObserver : UserSessionObserver
{
    RecordingObserver(QString n, QStringList& calls) : name(std::move(n)), log(calls) {}
    void userSessionUpdated(UserSession* session) override
    {
        log.append(name + (session->isReady() ? QStringLiteral(":ready") : QStringLiteral(":busy")));
        // The hook runs after the entry is written, so whatever it appends itself comes behind
        // that entry, as in "controller:busy added".
        if (onUpdate) {
            onUpdate(session);
        }
    }
    QString name;
    QStringList& log;
    std::function<void(UserSession*)> onUpdate;
};

// GoogleTest builds a new fixture for each test, so the session, the log and the key directory
// start fresh. The database is shared by the whole run and therefore has to be reset in SetUp.
class UserSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        // The key file is placed inside this directory. A fatal failure in SetUp keeps the test
        // body from running without it.
        ASSERT_TRUE(m_keys.isValid());
        SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
        int id = -1;
        // insertUser hands the new id back through its last argument, and insertUserRights needs
        // that id, so the two calls cannot change places.
        ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")),
                                                           QString(), 0), id));
        ASSERT_TRUE(DatabaseManager::insertUserRights(id));
        ASSERT_TRUE(DatabaseManager::addUser(UserRecord(QStringLiteral("bob"), UserSession::hashPassword(QStringLiteral("right")),
                                                        QStringLiteral("bob@x"), 0), 2));
    }
    // The path is set through a static call and is not tied to the fixture. It is taken back here,
    // before m_keys removes its directory on destruction.
    void TearDown() override { SecretCipher::setKeyFile(QString()); }

    // Members are destroyed in reverse order: the session goes first and the directory with the
    // key file last.
    QTemporaryDir m_keys;
    TestLog m_log;
    UserSession m_session{3};
};

// The rows run in order on one database, and those for carol build on each other. She starts with
// a legacy MD5 hash, "Old-pw" must fail because case counts, "old-pw" must pass, and the same
// password must pass again once the stored form has changed.
TEST_F(UserSessionTest, LoginTable)
{
    const QString legacy = PasswordHash::legacyMd5(QStringLiteral("old-pw"));
    int carol = -1;
    ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("carol"), legacy, QString(), 0), carol));
    ASSERT_TRUE(DatabaseManager::setAutologin(QStringLiteral("carol")));

    // The rows share the same EXPECT lines, so the "what" text is the only thing that tells which
    // one failed.
    const struct {
        const char* what;
        QString user;
        bool autologin;
        QString password;
        bool ok;
    } cases[] = {
        {"right password", QStringLiteral("bob"), false, QStringLiteral("right"), true},
        {"wrong password", QStringLiteral("bob"), false, QStringLiteral("wrong"), false},
        {"empty password", QStringLiteral("bob"), false, QString(), false},
        {"unknown user", QStringLiteral("nobody"), false, QStringLiteral("right"), false},
        {"injection", QStringLiteral("bob' OR '1'='1"), false, QStringLiteral("right"), false},
        {"injection comment", QStringLiteral("bob'--"), true, QString(), false},
        {"autologin not marked", QStringLiteral("bob"), true, QString(), false},
        {"autologin marked", QStringLiteral("carol"), true, QStringLiteral("anything"), true},
        {"legacy form, wrong", QStringLiteral("carol"), false, QStringLiteral("Old-pw"), false},
        {"legacy form, right", QStringLiteral("carol"), false, QStringLiteral("old-pw"), true},
        {"upgraded form", QStringLiteral("carol"), false, QStringLiteral("old-pw"), true},
    };
    for (const auto& c : cases) {
        // A session of its own for each row, so that a login that succeeded earlier cannot make
        // isLogged() true for a later row.
        UserSession session(0);
        m_log.clear();
        EXPECT_EQ(c.ok, session.login(c.user, c.autologin, c.password)) << c.what;
        EXPECT_EQ(c.ok, session.isLogged()) << c.what;
        // A successful login alone makes the session ready; no update() has run at this point.
        EXPECT_EQ(c.ok, session.isReady()) << c.what;
        const QString log = m_log.text();
        if (!c.ok) {
            // The user name is expected in the log exactly as it was given, quotes of the
            // injection rows included.
            EXPECT_TRUE(log.contains(QStringLiteral("[INFO] LOGIN: Login for user '%1' failed\n").arg(c.user))) << c.what;
        }
        // Neither form of a password hash may reach the log: the prefix stands for the new form,
        // and carol's legacy hash is searched for as a whole. This holds for successful and failed
        // logins alike.
        EXPECT_FALSE(log.contains(QStringLiteral("pbkdf2"))) << c.what;
        EXPECT_FALSE(log.contains(legacy)) << c.what;
    }
    QString stored;
    // The account began with the legacy hash, so the new prefix proves that a login rewrote it,
    // and verify() that the rewritten hash still belongs to the same password.
    ASSERT_TRUE(DatabaseManager::userPassword(QStringLiteral("carol"), stored));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("old-pw"), stored));
    // Two accounts from SetUp plus carol make three; the injection rows have neither added nor
    // removed one.
    EXPECT_EQ(3, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Users\"")).toInt());
}

// Takes one account through three states: no settings at all, two settings missing, and the
// account itself deleted while its session is still logged in. Defaults may be written in the
// first two states but not in the third.
TEST_F(UserSessionTest, UpdateLoadsEverythingAndFillsMissingDefaults)
{
    int dave = -1;
    ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("dave"), PasswordHash::make(QStringLiteral("d")),
                                                       QString(), 0), dave));
    ASSERT_TRUE(DatabaseManager::insertUserRights(dave));
    ASSERT_TRUE(m_session.login(QStringLiteral("dave"), false, QStringLiteral("d")));
    m_session.update(false);
    // A user without settings and layouts receives all defaults and the predefined layouts.
    EXPECT_EQ(22, m_session.userSettings().size());
    EXPECT_EQ(3, m_session.setting(QStringLiteral("cs_language")).toInt());
    EXPECT_EQ(4, m_session.setting(QStringLiteral("cs_playback_limit")).toInt());
    // An unknown key gives an invalid QVariant, which a caller can tell apart from a stored zero
    // or empty text.
    EXPECT_FALSE(m_session.setting(QStringLiteral("no_such_key")).isValid());
    EXPECT_EQ(11, m_session.userLayouts().size());
    EXPECT_EQ(1, m_session.defaultLayout().resolution);
    EXPECT_TRUE(m_session.userRights().ptz);
    EXPECT_EQ(QStringLiteral("dave"), m_session.userName());
    EXPECT_FALSE(m_session.isAdmin());

    // A user who lacks some keys receives exactly those.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Settings\" WHERE \"UserId\" = %1 AND "
                                                 "\"Name\" IN ('vs_show_camera', 'qp_btn_interval2')").arg(dave)));
    m_session.updateUserSettings(false);
    EXPECT_EQ(22, m_session.userSettings().size());
    // The delete left 20 of 22 rows. A count of 22 in the table shows that the two missing keys
    // were written and that the 20 kept ones were not inserted a second time.
    EXPECT_EQ(22, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Settings\" WHERE \"UserId\" = %1").arg(dave)).toInt());
    EXPECT_EQ(30, m_session.setting(QStringLiteral("qp_btn_interval2")).toInt());

    // An account removed meanwhile gets nothing written for it.
    ASSERT_TRUE(DatabaseManager::deleteUsers({QStringLiteral("dave")}));
    // Clearing the settings here makes the count start from zero, so a row found after update()
    // could only have been written by it.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Settings\" WHERE \"UserId\" = %1").arg(dave)));
    m_session.update(true);
    EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Settings\" WHERE \"UserId\" = %1").arg(dave)).toInt());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[ERROR] UserSession: The account of user")));

    m_session.logout();
    EXPECT_FALSE(m_session.isLogged());
    EXPECT_FALSE(m_session.isReady());
    EXPECT_TRUE(m_session.userSettings().isEmpty());
}

TEST_F(UserSessionTest, SingleReloadsWriteNoDefaultsForNobodyOrARemovedAccount)
{
    // Adds the row counts of both tables, so zero means that neither has a row for the user.
    // QString::arg replaces both occurrences of %1 with the one id.
    const auto rowsOf = [](int userId) {
        return TestDatabase::scalar(QStringLiteral("SELECT (SELECT count(*) FROM public.\"Settings\" WHERE \"UserId\" = %1) "
                                                   "+ (SELECT count(*) FROM public.\"ViewLayouts\" WHERE \"UserId\" = %1)")
                                        .arg(userId))
            .toInt();
    };
    // Nobody logged in: the reload slots find nothing and write nothing for id -1.
    QStringList calls;
    RecordingObserver observer(QStringLiteral("o"), calls);
    // Registered before the first reload and kept through the login, so the empty list at the end
    // covers all of these calls. The reloads ask for a notification with true, yet none is sent
    // when nothing could be loaded.
    m_session.addObserver(&observer);
    m_session.updateUserSettings(true);
    m_session.updateUserLayouts(true);
    EXPECT_EQ(0, rowsOf(-1));
    EXPECT_TRUE(calls.isEmpty());

    // A logged-in account removed meanwhile, with its rows: the next reloads write nothing back.
    ASSERT_TRUE(m_session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
    const int bob = m_session.userId();
    ASSERT_TRUE(DatabaseManager::deleteUsers({QStringLiteral("bob")}));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Settings\" WHERE \"UserId\" = %1").arg(bob)));
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewLayouts\" WHERE \"UserId\" = %1").arg(bob)));
    m_session.updateUserSettings(true);
    m_session.updateUserLayouts(true);
    EXPECT_EQ(0, rowsOf(bob));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[ERROR] UserSession: The account of user")));
    // The observer is a local of this test while m_session lives as long as the fixture, so it is
    // taken off the session before it goes out of scope.
    m_session.removeObserver(&observer);
}

// Pins down three rules: observers are called in the order they were added, one added during a
// round is first called in the next, and the session counts as busy until the round is over.
TEST_F(UserSessionTest, ObserversAreNotifiedInOrderWhileTheSessionIsBusy)
{
    QStringList calls;
    RecordingObserver first(QStringLiteral("controller"), calls);
    RecordingObserver second(QStringLiteral("window"), calls);
    RecordingObserver late(QStringLiteral("late"), calls);
    bool added = false;
    // Adds an observer while the session is going through its list. The flag keeps this to one
    // time, since the hook runs again in the second round.
    first.onUpdate = [&](UserSession* s) {
        if (!added) {
            added = true;
            calls.append(QStringLiteral("added"));
            s->addObserver(&late); // joins for the next round only
        }
    };
    m_session.addObserver(&first);
    m_session.addObserver(&second);
    ASSERT_TRUE(m_session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
    m_session.update(true);
    // One entry per observer: update() loads several kinds of data but notifies once. "late" is
    // absent although it was added before "window" had its turn.
    EXPECT_EQ(QStringLiteral("controller:busy added window:busy"), calls.join(QLatin1Char(' ')));
    EXPECT_TRUE(m_session.isReady());

    calls.clear();
    m_session.removeObserver(&second);
    m_session.updateUserInfo(true);
    EXPECT_EQ(QStringLiteral("controller:busy late:busy"), calls.join(QLatin1Char(' ')));
    calls.clear();
    m_session.updateUserRights(); // without notification
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(UserSessionTest, ChannelRightsAndViewsOfTheLoggedInUser)
{
    // The address and port match the endpoint of the channel stored next. Bob gets rows for both
    // because he exists already when the "for all users" calls run.
    ASSERT_TRUE(DatabaseManager::addDeviceForAllUsers(ServerConnectionInfoEx("10.0.0.9", 8000, "", "", "NVR", "v", "p", 0, 0)));
    const ChannelInfo stored = makeChannel("tcp://10.0.0.9:8000", "Gate");
    ASSERT_TRUE(DatabaseManager::addChannelForAllUsers(stored));
    ASSERT_TRUE(m_session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
    m_session.update(false);

    ChannelRecord rec;
    EXPECT_TRUE(m_session.channelRecord(stored, rec));
    EXPECT_TRUE(rec.rightLive);
    EXPECT_EQ(QStringLiteral("Gate"), rec.name);
    // Set to true on purpose, so that the false found below must come from the call and not from a
    // record that was empty anyway.
    rec.rightLive = true;
    EXPECT_TRUE(m_session.channelRecord(makeChannel("tcp://10.0.0.9:8000", "unknown"), rec));
    EXPECT_FALSE(rec.rightLive || rec.rightPlayback || rec.rightExport || rec.rightAudio || rec.rightPtz);
    rec.name = QStringLiteral("kept");
    // An unknown device gives false and leaves the record alone, whereas an unknown channel of a
    // known device gives true with all rights off.
    EXPECT_FALSE(m_session.channelRecord(makeChannel("tcp://10.9.9.9:1", "x"), rec));
    EXPECT_EQ(QStringLiteral("kept"), rec.name);
    EXPECT_FALSE(m_session.isDeviceWithoutLiveChannels("tcp://10.0.0.9:8000"));
    // A device the user has no channels for counts as one without live channels.
    EXPECT_TRUE(m_session.isDeviceWithoutLiveChannels("tcp://10.9.9.9:1"));

    // Views: stored, reloaded, ordered by tab index.
    const int indexes[] = {2, 0, 1};
    // Filled in order of insertion, not of tabs: ids[0] is tab 2, ids[1] is tab 0 and ids[2] is
    // tab 1. The mixed order makes sure that the sorted list below is not just the order of
    // adding.
    QList<QUuid> ids;
    for (int i : indexes) {
        ViewInfo v;
        v.uuid = QUuid::createUuid();
        v.name = QStringLiteral("tab %1").arg(i);
        v.layout = CameraLayout(2, QStringLiteral("2x2")).toViewLayoutInfo();
        v.tabIndex = i;
        ViewCameraInfo cam;
        cam.position = 0;
        cam.channel = stored;
        v.cameras.append(cam);
        ASSERT_TRUE(m_session.addView(false, v));
        // The same uuid is refused the second time, and the list of three below confirms that
        // nothing was doubled.
        EXPECT_FALSE(m_session.addView(false, v));
        ids.append(v.uuid);
    }
    const std::vector<ViewRecord> list = m_session.tabViewList();
    ASSERT_EQ(3u, list.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i, list[i].tabIndex);
    }
    ASSERT_TRUE(m_session.renameView(false, ids[0], QStringLiteral("renamed")));
    ViewRecord found;
    ASSERT_TRUE(m_session.findView(false, ids[0], found));
    EXPECT_EQ(QStringLiteral("renamed"), found.name);
    // The first argument separates two sets of views: one stored under false is not found under
    // true.
    EXPECT_FALSE(m_session.findView(true, ids[0], found));
    ASSERT_TRUE(m_session.setViewTabIndex(ids[0], 9));
    // Tabs 0, 1 and 2 have become 0, 1 and 9, so the moved view is last.
    EXPECT_EQ(9, m_session.tabViewList().back().tabIndex);
    ASSERT_TRUE(m_session.removeView(false, ids[1]));
    EXPECT_EQ(2u, m_session.tabViewList().size());
    EXPECT_FALSE(m_session.removeView(false, ids[1]));

    // A camera whose stored channel data is damaged is dropped with a warning.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"ViewCameras\" SET chandata = 'zz01'")));
    // The UPDATE has no WHERE and so reaches the cameras of both remaining views, but the session
    // sees it only after this reload. The view itself survives; just its camera is left out during
    // the conversion.
    m_session.updateUserTabViews(false);
    const ViewInfo info = UserSession::toViewInfo(m_session.tabViewList().front());
    EXPECT_TRUE(info.cameras.isEmpty());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN] RESTORING_CHANNEL: Can not restore channel ")));

    ASSERT_TRUE(m_session.setCurrentViewIndex(1));
    EXPECT_EQ(1, m_session.userInfo().currentViewIndex);
}

TEST_F(UserSessionTest, LayoutsOfTheUserAreStoredAndReloaded)
{
    ASSERT_TRUE(m_session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
    m_session.update(false);
    ASSERT_EQ(11, m_session.userLayouts().size());
    CameraLayout mine(3, QStringLiteral("Mine"));
    mine.addCell(CameraLayoutCell{QPoint(2, 1), QSize(2, 2)});
    ASSERT_TRUE(m_session.addLayout(mine.toViewLayoutRecord()));
    ASSERT_EQ(12, m_session.userLayouts().size());
    // A new layout goes to the end of the list. Comparing it with the original checks the whole
    // way through record and database, the cell included.
    EXPECT_TRUE(CameraLayout(m_session.userLayouts().last()) == mine);
    mine.setName(QStringLiteral("Mine 2"));
    // The layout is found by its uuid, which setName leaves as it was, so the renamed one replaces
    // the old entry instead of becoming a thirteenth.
    ASSERT_TRUE(m_session.updateLayout(mine.toViewLayoutRecord()));
    EXPECT_EQ(QStringLiteral("Mine 2"), m_session.userLayouts().last().name);
    ASSERT_TRUE(m_session.removeLayout(mine.uuid()));
    EXPECT_EQ(11, m_session.userLayouts().size());
}

} // namespace
