// The client setup dialog, the menu's view settings panel and the camera picker's
// explorer filter with the real controller against the test database, the program's
// skin and translations, and the application's one recorder client with simulated
// recorders on loopback.

#include "ClientSetupDialog.h"
#include "DatabaseManager.h"
#include "DeviceTestSupport.h"
#include "ExplorerItem.h"
#include "PasswordHash.h"
#include "RsClientStreamService.h"
#include "SetupFilterModel.h"
#include "ShellTestSupport.h"
#include "SkinPaths.h"
#include "TestDatabase.h"
#include "UiController.h"
#include "UserSession.h"
#include "VideoViewPanel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>

#include <memory>

using namespace devtest;

namespace {

// Used both for hashing in SetUp() and for logging in, so an account and its login helper must
// keep sharing one constant.
const QString kAdminPw = QStringLiteral("Adm-9-secret");
const QString kPlainPw = QStringLiteral("Pln-4-secret");

// Searches the whole tree below the parent by object name. A missing widget is reported with its
// name but still returned as null, because gtest's ASSERT macros cannot be used in a function that
// returns a value. Callers dereference the result at once, so the names passed in must match the
// object names in the dialog and the panel.
template <typename T>
T* child(const QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

// Hands each session notification to the dialog, as the main window does.
class DialogForwarder : public UserSessionObserver
{
public:
    void userSessionUpdated(UserSession* session) override
    {
        // Counted before the dialog check, so the count covers notifications that arrive while no
        // dialog is set as well.
        ++notifications;
        if (dialog) {
            dialog->updateForUserSession(session);
        }
    }
    // Not owned. openDialog() points it at the current dialog, and TearDown() takes the forwarder
    // off the session before that dialog is destroyed.
    ClientSetupDialog* dialog = nullptr;
    int notifications = 0;
};

// Gives each test a reset database with two accounts, one holding all the rights set in
// addAccount() and one holding none of them, and a new controller with nobody logged in. A test
// logs in first, because store(), stored(), setRights() and writtenSince() work on the rows of the
// logged-in user.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useProgramSkin();
        TestDatabase::reset();
        // The accounts must exist before a test logs in; the controller itself is created after
        // them.
        m_adminId = addAccount(QStringLiteral("admin"), kAdminPw, true);
        m_plainId = addAccount(QStringLiteral("plain"), kPlainPw, false);
        m_controller.reset(new UiController(ConfigSettings()));
    }

    void TearDown() override
    {
        // The chooser is static and the tests install lambdas that capture their own locals by
        // reference. Left in place, it would outlive those locals and reach into the next test.
        ClientSetupDialog::setDirectoryChooser(nullptr);
        // gtest calls TearDown() even when SetUp() stopped early, so the controller may not exist
        // yet. The observer goes first because it holds a plain pointer to the dialog destroyed
        // next.
        if (m_controller) {
            m_controller->userSession()->removeObserver(&m_forwarder);
        }
        // The host is the dialog's Qt parent and would delete it as a child. Resetting the dialog
        // first keeps the two unique_ptr members from deleting the same object twice.
        m_dialog.reset();
        m_host.reset();
        m_controller.reset();
        // Back to English for the next test.
        UiController::loadTranslation(0);
        // Delivers the posted language events now, whatever object they are meant for, so that
        // none of them is left to reach the widgets of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    // Creates the user row first, since the rights and the settings are both stored under the id
    // that insertUser() fills in.
    static int addAccount(const QString& name, const QString& password, bool allRights)
    {
        int id = -1;
        EXPECT_TRUE(DatabaseManager::insertUser(UserRecord(name, PasswordHash::make(password, 1000), QString(), 0), id));
        // Passed on as constructed when allRights is false. The tests with the plain user rely on
        // that meaning no client setup, view settings or monitor right.
        UserRightsRecord rights;
        if (allRights) {
            rights.devices = rights.playback = rights.exportRight = rights.userSetup = rights.guiSetup = true;
            rights.clientSetup = rights.multiMonitor = rights.audio = rights.ptz = rights.tabs = true;
        }
        EXPECT_TRUE(DatabaseManager::insertUserRights(id, rights));
        // Puts the settings rows in place. store() only updates existing rows, so without these
        // defaults it would find nothing to change.
        EXPECT_TRUE(DatabaseManager::insertDefaultSettings(id, 0));
        return id;
    }

    // A plain pointer into the controller's session, valid while m_controller lives.
    UserSession* session() { return m_controller->userSession().get(); }
    int userId() { return session()->userId(); }

    // A failed ASSERT inside a helper leaves the helper, not the test that called it, so the test
    // body still runs on after a refused login.
    void loginAdmin() { ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, kAdminPw)); }
    void loginPlain() { ASSERT_TRUE(m_controller->login(QStringLiteral("plain"), false, kPlainPw)); }

    // The stored text of a setting of the logged-in user.
    QString stored(const QString& key)
    {
        // Reads the table itself and not the session, so a test sees what was really written and
        // not what the session remembers.
        return TestDatabase::scalar(QStringLiteral("SELECT \"Value\" FROM public.\"Settings\" WHERE \"UserId\" = %1 "
                                                   "AND \"Name\" = '%2'")
                                        .arg(userId())
                                        .arg(key))
            .toString();
    }

    // Puts a value into the database behind the session's back, then lets the session
    // read it again without telling anyone.
    void store(const QString& key, const QString& value)
    {
        // Needs a logged-in user, and it is a write like any other: it changes what rows() and
        // lastXid() return, so tests take their reference after the last store().
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE public.\"Settings\" SET \"Value\" = ? WHERE \"UserId\" = ? AND \"Name\" = ?"));
        q.addBindValue(value);
        q.addBindValue(userId());
        q.addBindValue(key);
        ASSERT_TRUE(q.exec());
        // An UPDATE that matches no row still succeeds in SQL. The count turns a misspelt key into
        // a failure instead of a test that runs on the default value.
        ASSERT_EQ(1, q.numRowsAffected()) << key.toStdString();
        // Because nobody is notified, a dialog or panel that is already open keeps its old values
        // until the test updates it or opens a new one.
        session()->updateUserSettings(false);
    }

    void setRights(bool guiSetup, bool multiMonitor, bool clientSetup)
    {
        // The first arg() call fills the three flags together and the second one the user id,
        // which is the marker still left.
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"UserRights\" SET \"Right_GUISetup\" = %1, "
                                                     "\"Right_MultiMonitor\" = %2, \"Right_ClientSetup\" = %3 "
                                                     "WHERE \"UserId\" = %4")
                                          .arg(guiSetup ? "true" : "false", multiMonitor ? "true" : "false",
                                               clientSetup ? "true" : "false")
                                          .arg(userId())));
        // Quiet like store(): a panel shows the new rights after updateForUserSession(), while
        // code that asks the session directly sees them at once.
        session()->updateUserRights(false);
    }

    // Every settings row with the transaction that last wrote it.
    static QString rows()
    {
        // PostgreSQL stamps each row version with the transaction that created it, in xmin.
        // Including it makes the text differ even when a row is rewritten with the value it
        // already had, so two equal results mean that no row was written at all. The order by id
        // keeps the text stable, as an update may move a row within the table.
        return TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"UserId\" || ':' || \"Name\" || '=' || "
                                                   "coalesce(\"Value\", '') || '@' || xmin::text, ';' ORDER BY id) "
                                                   "FROM public.\"Settings\""))
            .toString();
    }

    // The names of the user's rows written after the given transaction, oldest first.
    QStringList writtenSince(qint64 xid)
    {
        // Works from the mark taken by lastXid(). A row written twice since then is listed once,
        // at the place of its last write, and the order between names is meaningful only when each
        // was written in its own transaction.
        QStringList names;
        QSqlQuery q;
        // The xid type has no ordering of its own and no direct cast to a number, hence the way
        // through text to bigint.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"Name\" FROM public.\"Settings\" WHERE \"UserId\" = %1 AND "
                                          "xmin::text::bigint > %2 ORDER BY xmin::text::bigint")
                               .arg(userId())
                               .arg(xid)));
        while (q.next()) {
            names.append(q.value(0).toString());
        }
        return names;
    }

    // Takes the maximum over the rows of all users, so a later write to any settings row carries a
    // higher number than this mark.
    static qint64 lastXid()
    {
        return TestDatabase::scalar(QStringLiteral("SELECT max(xmin::text::bigint) FROM public.\"Settings\"")).toLongLong();
    }

    // Replaces any dialog from before with one that loads the settings as stored at this moment.
    // Tests that open one dialog per table row take the forwarder off the session at the end of
    // each round, so that it is not registered again on top of itself.
    ClientSetupDialog& openDialog()
    {
        // The old dialog has to go before its host is replaced, for the same ownership reason as
        // in TearDown().
        m_dialog.reset();
        m_host.reset(new QWidget);
        m_host->setStyleSheet(readTextFile(skinPath + QStringLiteral("/styles/mainwindow.css")));
        m_host->resize(1000, 700);
        // The dialog gets a weak pointer, so it is m_controller that keeps the controller alive
        // while the dialog is open.
        m_dialog.reset(new ClientSetupDialog(m_host.get(), boost::weak_ptr<UiController>(m_controller)));
        m_forwarder.dialog = m_dialog.get();
        session()->addObserver(&m_forwarder);
        // Needed for the isVisible() checks: Qt reports a child as visible only while the widgets
        // above it, up to its window, are shown.
        m_dialog->show();
        return *m_dialog;
    }

    // These helpers look the widget up in the current dialog on each call, so they stay right
    // after openDialog() has replaced it.
    QPushButton* button(const char* name) { return child<QPushButton>(*m_dialog, name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(*m_dialog, name); }
    QSpinBox* spinBox(const char* name) { return child<QSpinBox>(*m_dialog, name); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(*m_dialog, name); }
    QCheckBox* limitCheck() { return child<QCheckBox>(*m_dialog, "playbackLimitCheck"); }
    QComboBox* limitList() { return combo("playbackLimitList"); }
    QString label(const char* name) { return child<QLabel>(*m_dialog, name)->text(); }

    // Members are destroyed in reverse order, so the dialog goes before its host and the host
    // before the controller, the same order as in TearDown().
    boost::shared_ptr<UiController> m_controller;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<ClientSetupDialog> m_dialog;
    DialogForwarder m_forwarder;
    int m_adminId = -1;
    int m_plainId = -1;
};

// ---------------------------------------------------------------- client setup

TEST_F(SettingsTest, ApplyWritesTheSevenSettingsInOrderAndKeepsUnwrittenEditsThroughTheNotifications)
{
    loginAdmin();
    store(QStringLiteral("cs_snapshot_path"), QStringLiteral("/old/snaps"));
    store(QStringLiteral("cs_export_path"), QStringLiteral("/old/export"));
    store(QStringLiteral("cs_playback_limit"), QStringLiteral("4"));
    store(QStringLiteral("cs_alarm_timeout"), QStringLiteral("15"));
    store(QStringLiteral("cs_alarm_max_channels"), QStringLiteral("16"));
    store(QStringLiteral("cs_dateformat"), QStringLiteral("5"));
    ClientSetupDialog& dialog = openDialog();
    EXPECT_FALSE(button("applyButton")->isEnabled());
    EXPECT_EQ(QStringLiteral("/old/snaps"), edit("snapshotPathEdit")->text());
    // Stored format 5 is the list's second entry. Further down, choosing the first entry stores 4.
    EXPECT_EQ(1, combo("timeformatCombo")->currentIndex());

    // Handed out from the front, one per click, so the snapshot button has to be clicked before
    // the export button.
    QStringList answers = {QStringLiteral("/new/snaps"), QStringLiteral("/new/export")};
    ClientSetupDialog::setDirectoryChooser([&](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        return answers.takeFirst();
    });
    button("snapshotBrowseButton")->click();
    button("exportBrowseButton")->click();
    // The second entry of the list is 9, which is the text expected in the database after Apply.
    limitList()->setCurrentIndex(1);
    spinBox("alarmTimeoutSpin")->setValue(42);
    spinBox("alarmChannelsSpin")->setValue(9);
    combo("timeformatCombo")->setCurrentIndex(0);
    EXPECT_TRUE(button("applyButton")->isEnabled());
    EXPECT_TRUE(dialog.isChanged());

    // Taken after the store() calls above, whose writes would otherwise be listed as well.
    const qint64 before = lastXid();
    const int notified = m_forwarder.notifications;
    button("applyButton")->click();

    // One write, one notification each; the forwarded reloads did not reset the
    // edits that were still to be written.
    EXPECT_EQ(notified + 7, m_forwarder.notifications);
    // The order is part of the check. It shows here because each setting is written in a
    // transaction of its own, and the names are sorted by transaction.
    EXPECT_EQ((QStringList{"cs_language", "cs_snapshot_path", "cs_export_path", "cs_playback_limit", "cs_alarm_timeout",
                           "cs_alarm_max_channels", "cs_dateformat"}),
              writtenSince(before));
    // The language was not edited. Apply writes all seven settings, not just the changed ones, so
    // this row is in the list above too.
    EXPECT_EQ(QStringLiteral("0"), stored(QStringLiteral("cs_language")));
    EXPECT_EQ(QStringLiteral("/new/snaps"), stored(QStringLiteral("cs_snapshot_path")));
    EXPECT_EQ(QStringLiteral("/new/export"), stored(QStringLiteral("cs_export_path")));
    EXPECT_EQ(QStringLiteral("9"), stored(QStringLiteral("cs_playback_limit")));
    EXPECT_EQ(QStringLiteral("42"), stored(QStringLiteral("cs_alarm_timeout")));
    EXPECT_EQ(QStringLiteral("9"), stored(QStringLiteral("cs_alarm_max_channels")));
    EXPECT_EQ(QStringLiteral("4"), stored(QStringLiteral("cs_dateformat")));
    EXPECT_FALSE(button("applyButton")->isEnabled());
    EXPECT_FALSE(dialog.isChanged());
    // The session carries the new values to everyone else.
    EXPECT_EQ(42, session()->setting(QStringLiteral("cs_alarm_timeout")).toInt());
}

// One stored limit text, what the dialog makes of it, and what the next Apply puts in its place.
// For a stored 5 the box is ticked, the list falls back to 4, and 4 is what gets written.
struct LimitCase {
    const char* stored;
    bool ticked;
    const char* shown;    // the list's entry (when ticked)
    const char* written;  // by the next Apply
};

TEST_F(SettingsTest, PlaybackLimitTable)
{
    const LimitCase cases[] = {
        {"0", false, "", "0"},
        {"4", true, "4", "4"},
        {"9", true, "9", "9"},
        {"16", true, "16", "16"},
        {"5", true, "4", "4"},  // no such entry: the first
        {"", false, "", "0"},   // missing: no limit
    };
    loginAdmin();
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.stored);
        store(QStringLiteral("cs_playback_limit"), QLatin1String(c.stored));
        ClientSetupDialog& dialog = openDialog();
        EXPECT_EQ(c.ticked, limitCheck()->isChecked());
        // The list is on screen exactly when the box is ticked, so one expected value serves both
        // checks.
        EXPECT_EQ(c.ticked, limitList()->isVisible());
        if (c.ticked) {
            EXPECT_EQ(QLatin1String(c.shown), limitList()->currentText());
        }
        // Holds for the replaced values too: showing 4 for a stored 5 is not an edit, and the
        // database keeps the 5 until something else is changed and applied.
        EXPECT_FALSE(button("applyButton")->isEnabled());
        // Apply needs an edit: one that leaves the limit as it is.
        spinBox("alarmTimeoutSpin")->setValue(spinBox("alarmTimeoutSpin")->value() == 20 ? 21 : 20);
        button("applyButton")->click();
        EXPECT_EQ(QLatin1String(c.written), stored(QStringLiteral("cs_playback_limit")));
        // The next openDialog() destroys this dialog and registers the forwarder anew, so the
        // registration from this round has to end here.
        session()->removeObserver(&m_forwarder);
        (void)dialog;
    }
}

TEST_F(SettingsTest, UntickingTheLimitStoresNoLimitAndTickingShowsTheList)
{
    loginAdmin();
    store(QStringLiteral("cs_playback_limit"), QStringLiteral("0"));
    openDialog();
    EXPECT_FALSE(limitCheck()->isChecked());
    // isHidden() asks about the widget's own state, whereas isVisible() also depends on the
    // widgets above it.
    EXPECT_TRUE(limitList()->isHidden());
    // The list appears on the click itself, before anything is applied.
    limitCheck()->click();
    EXPECT_TRUE(limitList()->isVisible());
    EXPECT_TRUE(button("applyButton")->isEnabled());
    limitList()->setCurrentText(QStringLiteral("16"));
    button("applyButton")->click();
    EXPECT_EQ(QStringLiteral("16"), stored(QStringLiteral("cs_playback_limit")));

    // The list still has 16 selected, but with the box unticked that choice no longer counts and 0
    // is written.
    limitCheck()->click();
    EXPECT_TRUE(limitList()->isHidden());
    button("applyButton")->click();
    EXPECT_EQ(QStringLiteral("0"), stored(QStringLiteral("cs_playback_limit")));
    // Reloaded: the box stays unticked.
    m_dialog->updateForUserSession(session());
    EXPECT_FALSE(limitCheck()->isChecked());
    EXPECT_TRUE(limitList()->isHidden());
}

TEST_F(SettingsTest, StoredSpinValuesShowClampedAndAreWrittenBackClamped)
{
    struct Case {
        const char* timeout;
        const char* channels;
        int shownTimeout;
        int shownChannels;
    };
    // The spin boxes run from 10 to 120 for the timeout and from 4 to 36 for the channels. So 5
    // and 2 show as 10 and 4, 500 and 99 as 120 and 36, while 60 and 20 lie inside and stay as
    // they are.
    const Case cases[] = {{"5", "2", 10, 4}, {"500", "99", 120, 36}, {"60", "20", 60, 20}, {"-3", "0", 10, 4}};
    loginAdmin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        store(QStringLiteral("cs_alarm_timeout"), QLatin1String(c.timeout));
        store(QStringLiteral("cs_alarm_max_channels"), QLatin1String(c.channels));
        openDialog();
        EXPECT_EQ(c.shownTimeout, spinBox("alarmTimeoutSpin")->value());
        EXPECT_EQ(c.shownChannels, spinBox("alarmChannelsSpin")->value());
        EXPECT_FALSE(button("applyButton")->isEnabled()) << "loading is no edit";
        // Two clicks leave the box as it was but count as an edit. This enables Apply without
        // touching the spin boxes, so the values written are the clamped ones from loading.
        limitCheck()->click();
        limitCheck()->click();
        button("applyButton")->click();
        EXPECT_EQ(QString::number(c.shownTimeout), stored(QStringLiteral("cs_alarm_timeout")));
        EXPECT_EQ(QString::number(c.shownChannels), stored(QStringLiteral("cs_alarm_max_channels")));
        session()->removeObserver(&m_forwarder);
    }
}

TEST_F(SettingsTest, GermanAndApplySwitchesTheDialogAtOnceAndKeepsTheStoredEntries)
{
    loginAdmin();
    store(QStringLiteral("cs_playback_limit"), QStringLiteral("9"));
    openDialog();
    const QString version = label("versionLabel");
    EXPECT_EQ(QStringLiteral("Version: ") + ClientSetupDialog::buildVersion(), version);
    // The form is a v followed by four numbers separated by dots, with nothing before or after it.
    EXPECT_TRUE(ClientSetupDialog::buildVersion().contains(QRegularExpression(QStringLiteral("^v\\d+\\.\\d+\\.\\d+\\.\\d+$"))));
    EXPECT_EQ(QStringLiteral("Client Setup"), label("titleLabel"));

    // The second entry is German and is stored as its index, 1.
    combo("languageCombo")->setCurrentIndex(1);
    button("applyButton")->click();
    EXPECT_EQ(QStringLiteral("1"), stored(QStringLiteral("cs_language")));
    // The windows hear of the new translator through posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);

    EXPECT_EQ(QStringLiteral("Client-Einrichtung"), label("titleLabel"));
    EXPECT_EQ(QStringLiteral("Sprache:"), label("languageLabel"));
    EXPECT_EQ(QStringLiteral("Übernehmen"), button("applyButton")->text());
    // The lists are refilled with translated texts, which would lose their selection if it were
    // not put back. The language and the limit of 9 both have to survive this.
    EXPECT_EQ(1, combo("languageCombo")->currentIndex());
    EXPECT_EQ(QStringLiteral("9"), limitList()->currentText());
    // The number is added to the translated label at run time, so a change of language has to add
    // it again.
    EXPECT_EQ(QStringLiteral("Version: ") + ClientSetupDialog::buildVersion(), label("versionLabel"));
    EXPECT_FALSE(button("applyButton")->isEnabled()) << "the refilled lists are no edit";

    // Back to English the same way.
    combo("languageCombo")->setCurrentIndex(0);
    button("applyButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(QStringLiteral("Client Setup"), label("titleLabel"));
    EXPECT_EQ(QStringLiteral("0"), stored(QStringLiteral("cs_language")));
}

// The language list is filled anew in the new language: a name longer than the one it
// replaces ("Українська" for "Ukrainian") must not be cut by the width of the old one.
TEST_F(SettingsTest, LanguageListSwitchedLiveIsAsWideAsOneOpenedInThatLanguage)
{
    loginAdmin();
    // The width it has when opened in Ukrainian.
    store(QStringLiteral("cs_language"), QStringLiteral("3"));
    // Both steps are needed: the dialog selects its language entry from the stored setting, but
    // its texts come from the loaded translation, and store() does not load one.
    UiController::loadTranslation(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    openDialog();
    ASSERT_EQ(3, combo("languageCombo")->currentIndex());
    // Lets the layout settle, so that the width read next is the final one.
    QCoreApplication::processEvents();
    const int opened = combo("languageCombo")->width();

    // Goes back to English and opens a new dialog, so that the list starts at its English width
    // before the live switch.
    store(QStringLiteral("cs_language"), QStringLiteral("0"));
    UiController::loadTranslation(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    openDialog();
    ASSERT_EQ(0, combo("languageCombo")->currentIndex());
    combo("languageCombo")->setCurrentIndex(3);
    button("applyButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The wider layout may arrive only after further events, so the width is read again until it
    // has reached the target. More than the target is accepted as well.
    EXPECT_TRUE(waitFor([&] { return combo("languageCombo")->width() >= opened; }, 5000))
        << combo("languageCombo")->width() << " < " << opened;
}

TEST_F(SettingsTest, FolderChooserAndCloseButton)
{
    loginAdmin();
    // Each four backslashes in the source are two in the database, the doubled form that the
    // dialog has to show as one.
    store(QStringLiteral("cs_snapshot_path"), QStringLiteral("C:\\\\Users\\\\op\\\\Desktop"));
    const QString before = rows();
    ClientSetupDialog& dialog = openDialog();
    // Doubled backslashes are shown single.
    EXPECT_EQ(QStringLiteral("C:\\Users\\op\\Desktop"), edit("snapshotPathEdit")->text());
    // The field cannot be typed into, so a path changes through the folder chooser alone.
    EXPECT_FALSE(edit("snapshotPathEdit")->isEnabled());

    // Captured by reference: assigning to answer changes what the chooser returns at the next
    // click, and startedIn shows the folder it was asked to open in.
    QString answer;
    QString startedIn;
    ClientSetupDialog::setDirectoryChooser([&](QWidget* parent, const QString& caption, const QString& dir,
                                               QFileDialog::Options options) {
        EXPECT_EQ(&dialog, parent);
        EXPECT_EQ(QStringLiteral("Open Directory"), caption);
        EXPECT_EQ(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks, options);
        startedIn = dir;
        return answer;
    });
    // Cancelled, then the same folder again: nothing changes.
    for (const QString& same : {QString(), QStringLiteral("C:\\Users\\op\\Desktop")}) {
        // An empty text is what Qt's folder dialog returns when it is cancelled. It must not clear
        // the path that is shown.
        answer = same;
        button("snapshotBrowseButton")->click();
        EXPECT_EQ(QStringLiteral("C:\\Users\\op\\Desktop"), startedIn);
        EXPECT_FALSE(button("applyButton")->isEnabled());
    }
    answer = QStringLiteral("/srv/snapshots");
    button("snapshotBrowseButton")->click();
    EXPECT_EQ(answer, edit("snapshotPathEdit")->text());
    EXPECT_TRUE(button("applyButton")->isEnabled());

    // Closing keeps the edit and writes nothing.
    button("closeButton")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    // Compares the transaction numbers along with the values, so even a rewrite with equal values
    // would be noticed.
    EXPECT_EQ(before, rows());
    // This is the same dialog object. Showing it again does not load the stored settings, or the
    // unwritten path would be lost.
    dialog.show();
    EXPECT_EQ(answer, edit("snapshotPathEdit")->text());
    EXPECT_TRUE(button("applyButton")->isEnabled());

    button("applyButton")->click();
    EXPECT_EQ(answer, stored(QStringLiteral("cs_snapshot_path")));
}

TEST_F(SettingsTest, DoubledBackslashesAreStoredSingleByTheNextApply)
{
    loginAdmin();
    store(QStringLiteral("cs_export_path"), QStringLiteral("D:\\\\exports\\\\day"));
    openDialog();
    EXPECT_EQ(QStringLiteral("D:\\exports\\day"), edit("exportPathEdit")->text());
    // An edit of something unrelated is enough: Apply writes all settings from what the dialog
    // shows, and the path is shown with single backslashes.
    spinBox("alarmChannelsSpin")->setValue(20);
    button("applyButton")->click();
    EXPECT_EQ(QStringLiteral("D:\\exports\\day"), stored(QStringLiteral("cs_export_path")));
}

TEST_F(SettingsTest, SizesAtScaleOne)
{
    loginAdmin();
    ClientSetupDialog& dialog = openDialog();
    // The frames get their final sizes once the layout events have been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(QSize(700, 450), dialog.size());
    EXPECT_EQ(30, child<QFrame>(dialog, "titleFrame")->height());
    EXPECT_EQ(60, child<QFrame>(dialog, "buttonFrame")->height());
    // The loop checks just the frames whose class property matches, so it would pass without a
    // single match. The count makes sure that none of them has dropped out.
    int frames = 0;
    for (QFrame* frame : dialog.findChildren<QFrame*>()) {
        const QString cls = frame->property("class").toString();
        if (cls == QLatin1String("LeftControlFrame") || cls == QLatin1String("MiddleControlFrame")) {
            EXPECT_EQ(QSize(259, 30), frame->size()) << frame->objectName().toStdString();
            ++frames;
        } else if (cls == QLatin1String("RightControlFrame")) {
            EXPECT_EQ(QSize(127, 30), frame->size()) << frame->objectName().toStdString();
            ++frames;
        }
    }
    EXPECT_EQ(18, frames);
    // Only Apply and the close button are offered; the date format row is hidden.
    EXPECT_TRUE(button("saveButton")->isHidden());
    EXPECT_TRUE(button("cancelButton")->isHidden());
    // Checked with isHidden(), which tells that the row itself was hidden. The other tests can
    // still reach its list by name and change it.
    EXPECT_TRUE(child<QFrame>(dialog, "timeformatFrame")->isHidden());
    grabPicture(dialog, QStringLiteral("client_setup_dialog"));
}

TEST_F(SettingsTest, StoredLanguageAndDateFormatTable)
{
    struct Case {
        const char* language;
        int shownLanguage;
        const char* dateFormat;
        int shownFormat;
    };
    // An index outside the language list, such as 7 or -1, shows the first entry, while 2 and 3
    // are taken as they are. For the date format 5 selects the second entry, and both 4 and the
    // unknown 9 the first.
    const Case cases[] = {{"7", 0, "5", 1}, {"-1", 0, "4", 0}, {"3", 3, "9", 0}, {"2", 2, "5", 1}};
    loginAdmin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        store(QStringLiteral("cs_language"), QLatin1String(c.language));
        store(QStringLiteral("cs_dateformat"), QLatin1String(c.dateFormat));
        openDialog();
        EXPECT_EQ(c.shownLanguage, combo("languageCombo")->currentIndex());
        EXPECT_EQ(c.shownFormat, combo("timeformatCombo")->currentIndex());
        session()->removeObserver(&m_forwarder);
    }
}

TEST_F(SettingsTest, AnotherUsersLoginReloadsTheDialog)
{
    loginAdmin();
    store(QStringLiteral("cs_dateformat"), QStringLiteral("5"));
    openDialog();
    EXPECT_EQ(1, combo("timeformatCombo")->currentIndex());
    // The test does not reload the dialog itself. The forwarder, registered during the first
    // login, has to hear of the second one and pass it on; the plain user still has the default
    // format, shown as entry 0.
    m_controller->logout();
    loginPlain();
    EXPECT_EQ(0, combo("timeformatCombo")->currentIndex());
}

TEST_F(SettingsTest, WithoutTheClientSetupRightApplyWritesNothing)
{
    loginPlain();
    // With the transaction numbers in the text, equal results show that nothing was written, not
    // merely that the values came out the same.
    const QString before = rows();
    openDialog();
    combo("languageCombo")->setCurrentIndex(2);
    spinBox("alarmTimeoutSpin")->setValue(99);
    button("applyButton")->click();
    EXPECT_EQ(before, rows());
    EXPECT_TRUE(button("applyButton")->isEnabled()) << "the edit is still unwritten";
}

// ---------------------------------------------------------------- view settings

class ViewPanelTest : public SettingsTest
{
protected:
    // Call this after the login, as the panel takes its first values from the session when it is
    // built. It has no parent, so m_panel alone owns it.
    VideoViewPanel& makePanel()
    {
        m_panel.reset(new VideoViewPanel(m_controller, nullptr));
        return *m_panel;
    }
    // Looks in m_panel, so makePanel() has to come first.
    template <typename T>
    T* control(const char* name)
    {
        return child<T>(*m_panel, name);
    }
    void TearDown() override
    {
        // The panel was given the controller, so it goes before the base class destroys that.
        m_panel.reset();
        SettingsTest::TearDown();
    }
    std::unique_ptr<VideoViewPanel> m_panel;
};

TEST_F(ViewPanelTest, HeightFollowsTheRights)
{
    struct Case {
        bool gui;
        bool multi;
        int height;
    };
    // The heights add up: the monitor part takes 110, the two settings frames together 340, and
    // both rights give 450.
    const Case cases[] = {{false, false, 0}, {false, true, 110}, {true, false, 340}, {true, true, 450}};
    loginAdmin();
    VideoViewPanel& panel = makePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        setRights(c.gui, c.multi, true);
        // setRights() notifies nobody, so the panel has to be told by hand.
        panel.updateForUserSession(session());
        EXPECT_EQ(c.height, panel.updateHeight());
        // The minimum and the maximum are equal, which fixes the height and leaves a surrounding
        // layout no room to stretch the panel.
        EXPECT_EQ(c.height, panel.maximumHeight());
        EXPECT_EQ(c.height, panel.minimumHeight());
        // The panel is not shown in this test, so isVisible() would be false for each frame
        // whatever the rights are.
        EXPECT_EQ(c.multi, !control<QFrame>("multiMonitorFrame")->isHidden());
        EXPECT_EQ(c.gui, !control<QFrame>("viewSettingsFrame")->isHidden());
        EXPECT_EQ(c.gui, !control<QFrame>("guiSettingsFrame")->isHidden());
    }
}

TEST_F(ViewPanelTest, EachControlWritesItsKeyAndALoadWritesNothing)
{
    loginAdmin();
    VideoViewPanel& panel = makePanel();
    const QString loaded = rows();
    panel.updateForUserSession(session());
    panel.show();
    EXPECT_EQ(loaded, rows()) << "loading and showing write nothing";

    struct Case {
        const char* control;
        const char* key;
        const char* expected;  // the stored text after the change
    };
    // From the defaults: the five overlay boxes ticked, the rest off, combos at 0.
    const Case cases[] = {
        {"showServerCheck", "vs_show_server", "false"},
        {"showCameraCheck", "vs_show_camera", "false"},
        {"showTimestampCheck", "vs_show_timestamp", "false"},
        {"showStatusCheck", "vs_show_status", "false"},
        {"enableStatsCheck", "vs_enable_statistics", "true"},
        {"aspectRatioCheck", "vs_aspect_ratio_1x1", "false"},
        {"windowLockModeCombo", "vs_enable_over_all_windows_mode", "true"},
        {"streamingModeCombo", "vs_streaming_mode", "2"},
        {"showAddTabCheck", "vs_show_add_tab_button", "true"},
        {"showPtzCheck", "vs_show_ptz_panel", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Taken anew for each control, so that the list below holds what this one change wrote.
        const qint64 before = lastXid();
        // Searched directly and not through control(), because a null result is no failure here:
        // it means that the name belongs to a combo box.
        if (QCheckBox* box = m_panel->findChild<QCheckBox*>(QLatin1String(c.control))) {
            box->setChecked(!box->isChecked());
        } else {
            QComboBox* combo = control<QComboBox>(c.control);
            // The last entry differs from the default 0. The streaming list has three entries, so
            // its index 2 is the text expected in the table.
            const int index = combo->count() - 1;
            combo->setCurrentIndex(index);
            // Qt emits activated() when the user picks an entry, not when code sets the index, so
            // the pick is completed by hand.
            emit combo->activated(index);
        }
        // Comparing the whole list also proves that the control wrote no other key.
        EXPECT_EQ(QStringList{QLatin1String(c.key)}, writtenSince(before));
        EXPECT_EQ(QLatin1String(c.expected), stored(QLatin1String(c.key)));
    }
    // And back: "Normal" and "Auto select".
    QComboBox* lock = control<QComboBox>("windowLockModeCombo");
    // The index of the combo is left at its last entry. The value that counts is the one carried
    // by the signal.
    emit lock->activated(0);
    EXPECT_EQ(QStringLiteral("false"), stored(QStringLiteral("vs_enable_over_all_windows_mode")));
    QComboBox* streaming = control<QComboBox>("streamingModeCombo");
    emit streaming->activated(0);
    EXPECT_EQ(QStringLiteral("0"), stored(QStringLiteral("vs_streaming_mode")));
}

TEST_F(ViewPanelTest, StreamingModeReachesTheStreamService)
{
    loginAdmin();
    makePanel();
    QComboBox* streaming = control<QComboBox>("streamingModeCombo");
    EXPECT_EQ(QStringLiteral("Wide area network (WAN)"), streaming->itemText(2));
    // Entry 2 is the wide area mode and entry 1 the local one. The mode is static in the service
    // and outlives a test, so going 2, 1, 2 shows a change in both directions whatever it was
    // before.
    emit streaming->activated(2);
    EXPECT_FALSE(RsClientStreamService::IsLanMode());
    emit streaming->activated(1);
    EXPECT_TRUE(RsClientStreamService::IsLanMode());
    emit streaming->activated(2);
    EXPECT_FALSE(RsClientStreamService::IsLanMode());
}

TEST_F(ViewPanelTest, MonitorButtonsAskForTheirKindOnlyWithTheRight)
{
    loginAdmin();
    makePanel();
    // The signal's flag tells the two buttons apart: false for the first one and true for the
    // second.
    QSignalSpy spy(m_panel.get(), &VideoViewPanel::addNewMonitorRequested);
    control<QPushButton>("monitorAddButton")->click();
    control<QPushButton>("monitorIndButton")->click();
    ASSERT_EQ(2, spy.count());
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());

    // The panel is not told of the lost right, so the click has to ask the session. The count
    // staying at 2 shows that it does.
    setRights(true, false, true);
    control<QPushButton>("monitorIndButton")->click();
    EXPECT_EQ(2, spy.count());
}

TEST_F(ViewPanelTest, CombosReloadOnShowAndStatisticsFollowsTheStoredValue)
{
    loginAdmin();
    VideoViewPanel& panel = makePanel();
    // The box is kept hidden, yet it has to follow the stored value all the same.
    EXPECT_TRUE(control<QCheckBox>("enableStatsCheck")->isHidden());
    EXPECT_FALSE(control<QCheckBox>("enableStatsCheck")->isChecked());
    store(QStringLiteral("vs_enable_statistics"), QStringLiteral("true"));
    panel.updateForUserSession(session());
    EXPECT_TRUE(control<QCheckBox>("enableStatsCheck")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("enableStatsCheck")->isHidden());

    // Read again behind the panel's back: the show takes the combos, not the boxes.
    store(QStringLiteral("vs_streaming_mode"), QStringLiteral("2"));
    store(QStringLiteral("vs_enable_over_all_windows_mode"), QStringLiteral("true"));
    store(QStringLiteral("vs_show_camera"), QStringLiteral("false"));
    const QString before = rows();
    panel.show();
    EXPECT_EQ(2, control<QComboBox>("streamingModeCombo")->currentIndex());
    EXPECT_EQ(1, control<QComboBox>("windowLockModeCombo")->currentIndex());
    // The session already holds false at this point. The box changes with the full update further
    // down, not with the show.
    EXPECT_TRUE(control<QCheckBox>("showCameraCheck")->isChecked());
    // Setting the combos from the stored values must not be taken for a choice by the user and
    // written back.
    EXPECT_EQ(before, rows());
    panel.updateForUserSession(session());
    EXPECT_FALSE(control<QCheckBox>("showCameraCheck")->isChecked());
    EXPECT_EQ(before, rows());
}

TEST_F(ViewPanelTest, LanguageChangeRefillsTheCombosAndWritesNothing)
{
    loginAdmin();
    store(QStringLiteral("vs_streaming_mode"), QStringLiteral("1"));
    VideoViewPanel& panel = makePanel();
    EXPECT_EQ(1, control<QComboBox>("streamingModeCombo")->currentIndex());
    const QString before = rows();
    {
        // The language is switched for this block; the checks after it expect English again.
        ScopedLanguage german(1);
        ASSERT_TRUE(german.installed());
        EXPECT_EQ(QStringLiteral("Kameraname"), control<QCheckBox>("showCameraCheck")->text());
        EXPECT_EQ(QStringLiteral("Automatisch"), control<QComboBox>("streamingModeCombo")->itemText(0));
        EXPECT_EQ(3, control<QComboBox>("streamingModeCombo")->count());
        // Refilling starts the list at its first entry, although 1 is stored. The show below
        // brings the stored choice back, and the jump to 0 must not be saved in between.
        EXPECT_EQ(0, control<QComboBox>("streamingModeCombo")->currentIndex());
        EXPECT_EQ(before, rows());
        panel.show();
        EXPECT_EQ(1, control<QComboBox>("streamingModeCombo")->currentIndex());
    }
    EXPECT_EQ(QStringLiteral("Camera name"), control<QCheckBox>("showCameraCheck")->text());
    EXPECT_EQ(before, rows());
}

TEST_F(ViewPanelTest, WithoutAControllerTheShowChangesNothing)
{
    loginAdmin();
    const QString before = rows();
    // Built by hand with an empty pointer, so the base fixture's controller exists but this panel
    // knows nothing of it.
    VideoViewPanel panel(boost::shared_ptr<UiController>(), nullptr);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(0, panel.findChild<QComboBox*>(QStringLiteral("streamingModeCombo"))->currentIndex());
    EXPECT_EQ(before, rows());
    QSignalSpy spy(&panel, &VideoViewPanel::addNewMonitorRequested);
    panel.findChild<QPushButton*>(QStringLiteral("monitorAddButton"))->click();
    // Called as a slot, since what matters is that the saving code itself copes with having no
    // controller.
    panel.saveShowCamera(0);
    EXPECT_EQ(0, spy.count());
    EXPECT_EQ(before, rows());
}

TEST_F(ViewPanelTest, WithoutTheRightsTheSlotsChangeNoRow)
{
    loginPlain();
    VideoViewPanel& panel = makePanel();
    EXPECT_EQ(0, panel.updateHeight());
    const QString before = rows();
    QSignalSpy spy(&panel, &VideoViewPanel::addNewMonitorRequested);
    // 0 and 2 are Qt's states for unticked and ticked, as the check boxes send them. The slots are
    // called directly because a height of 0 puts the controls out of reach, so the slots have to
    // check the rights themselves.
    for (int state : {0, 2}) {
        panel.saveShowServer(state);
        panel.saveShowCamera(state);
        panel.saveShowTimestamp(state);
        panel.saveShowStatus(state);
        panel.saveEnableStatistics(state);
        panel.saveAspectRatio(state);
        // This slot takes a list index and not a check state, so 2 is turned into entry 1.
        panel.saveWindowLockMode(state == 2 ? 1 : 0);
        panel.saveStreamingMode(state);
        panel.saveShowAddTabButton(state);
        panel.saveShowPtzPanel(state);
        panel.addNewMonitor();
    }
    EXPECT_EQ(before, rows());
    EXPECT_EQ(0, spy.count());
}

// ---------------------------------------------------------------- explorer filter

class FilterTest : public SettingsTest
{
protected:
    // Runs once before the first test of this fixture, so the short intervals are in place before
    // a recorder is added. The initializer sets the remaining fields to zero.
    static void SetUpTestSuite()
    {
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        RSNetSetTiming(&timing);
    }
    void TearDown() override
    {
        // The client is shared by the whole application and outlasts the test. The servers are
        // removed from it before the simulators go, so that it is not left holding connections to
        // recorders that no longer exist.
        for (const std::string& endpoint : m_added) {
            client().RemoveServer(endpoint, true);
        }
        spin(200);
        m_sims.clear();
        SettingsTest::TearDown();
    }
    // Starts a recorder without telling the client; add() does that. The reference stays valid
    // when another one is started, because the vector may move its pointers but not the simulators
    // they own.
    recsim::RecorderSimulator& startRecorder()
    {
        m_sims.emplace_back(new recsim::RecorderSimulator(recorder(2)));
        EXPECT_TRUE(m_sims.back()->Start());
        return *m_sims.back();
    }
    void add(const recsim::RecorderSimulator& sim)
    {
        const ServerConnectionInfoEx info = infoOf(sim);
        client().AddServer(info);
        // Noted before the wait, so that TearDown() removes the server even if its session never
        // appears.
        m_added.push_back(info.GetEndpoint());
        ASSERT_TRUE(waitFor([&] { return client().GetServerProxy(info.GetEndpoint(), "test") != nullptr; }));
    }
    // Builds a server row as the filter expects it: the connection in ROLE_DATA and the kind in
    // ROLE_KIND. It is made checkable and ticked on purpose, so that the test can see the filter
    // hide the check state. The model takes ownership once the item is appended.
    static QStandardItem* serverItem(const QString& name, const ServerConnectionInfoEx& connection)
    {
        ServerInfo server;
        server.connection = connection;
        QStandardItem* item = new QStandardItem(name);
        item->setData(QVariant::fromValue(server), ExplorerItem::ROLE_DATA);
        item->setData(ExplorerItem::Server, ExplorerItem::ROLE_KIND);
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        return item;
    }
    static QStandardItem* kindItem(const QString& name, int kind)
    {
        QStandardItem* item = new QStandardItem(name);
        item->setData(kind, ExplorerItem::ROLE_KIND);
        return item;
    }
    // Lists the rows at each depth as paths, so a camera yard below Held appears as Held/yard next
    // to Held itself. Sorting makes the result independent of the row order.
    static QStringList shown(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            names.append(index.data().toString());
            for (const QString& below : shown(model, index)) {
                names.append(index.data().toString() + QLatin1Char('/') + below);
            }
        }
        names.sort();
        return names;
    }

    std::vector<std::unique_ptr<recsim::RecorderSimulator>> m_sims;
    std::vector<std::string> m_added;
};

// Counts the model tester's complaints.
int g_modelFailures = 0;
// A Qt message handler is a plain function without captures, so the counter and the handler to
// pass messages on to have to be globals.
QtMessageHandler g_previousHandler = nullptr;
// Passes each message on after counting, so that the usual output is not lost.
void countModelFailures(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("FAIL!"))) {
        ++g_modelFailures;
    }
    g_previousHandler(type, context, text);
}

TEST_F(FilterTest, ShowsHeldServersAndAllCamerasButNoBookmarks)
{
    // Both recorders are running, but just the first is added to the client. What the filter has
    // to tell apart is what the client holds, not what could be reached.
    recsim::RecorderSimulator& held = startRecorder();
    recsim::RecorderSimulator& later = startRecorder();
    add(held);

    QStandardItemModel source;
    QStandardItem* heldItem = serverItem(QStringLiteral("Held"), infoOf(held));
    QStandardItem* gate = kindItem(QStringLiteral("gate"), ExplorerItem::Channel);
    // Disabled in the source so that the test can see the filter enable it again.
    gate->setEnabled(false);
    heldItem->appendRow(gate);
    heldItem->appendRow(kindItem(QStringLiteral("yard"), ExplorerItem::Channel));
    source.appendRow(heldItem);
    QStandardItem* laterItem = serverItem(QStringLiteral("Later"), infoOf(later));
    laterItem->appendRow(kindItem(QStringLiteral("door"), ExplorerItem::Channel));
    source.appendRow(laterItem);
    source.appendRow(serverItem(QStringLiteral("Nowhere"), ServerConnectionInfoEx()));
    QStandardItem* section = kindItem(QStringLiteral("Bookmarks"), ExplorerItem::Bookmark);
    section->setData(true, ExplorerItem::ROLE_STUB);
    section->appendRow(kindItem(QStringLiteral("mark"), ExplorerItem::Bookmark));
    source.appendRow(section);
    source.appendRow(kindItem(QStringLiteral("loose mark"), ExplorerItem::Bookmark));
    source.appendRow(kindItem(QStringLiteral("other"), 7));

    g_modelFailures = 0;
    // Installed before the tester is created, since that already checks the model while it is
    // being constructed.
    g_previousHandler = qInstallMessageHandler(countModelFailures);
    SetupFilterModel filter(nullptr);
    // Listens before the source is set, because the first filtering may start right there.
    QSignalSpy changes(&source, &QStandardItemModel::dataChanged);
    filter.setSourceModel(&source);
    // In this mode the tester logs its findings as warnings instead of stopping the program, which
    // lets the handler count them up to the end of the test.
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Warning);

    // Each row of the source: shown now, and after the client has added the second
    // recorder and the filter has run again.
    struct Case {
        const char* row;
        bool shown;
        bool shownAfterAdding;
    };
    const Case cases[] = {
        {"Held", true, true},                // a server the client holds
        {"Held/gate", true, true},           // a camera, disabled in the source
        {"Held/yard", true, true},           // a camera
        {"Later", false, true},              // a server without a session yet
        {"Later/door", false, true},         // its camera follows it
        {"Nowhere", false, false},           // a server without an endpoint
        {"Bookmarks", false, false},         // the bookmark section
        {"Bookmarks/mark", false, false},    // a bookmark
        {"loose mark", false, false},        // a bookmark outside the section
        {"other", true, true},               // an item of another kind
    };
    const QStringList before = shown(filter);
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, before.contains(QLatin1String(c.row))) << c.row;
    }
    // The loop above checks the rows it knows; the full list also rules out rows that nobody
    // expected.
    EXPECT_EQ((QStringList{"Held", "Held/gate", "Held/yard", "other"}), before);
    // The disabled camera is enabled once the filtering is over, with one change; the
    // enabled ones cause none.
    EXPECT_EQ(0, changes.count()) << "no change of the source while filtering";
    // The source is changed from the event loop and not during the filtering, so the camera
    // becomes enabled here and the single change is counted after this call.
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate->isEnabled());
    // Reads the first child of the first row, which is gate, through the filter, so its flags have
    // to follow the source.
    EXPECT_TRUE(filter.flags(filter.index(0, 0, filter.index(0, 0))) & Qt::ItemIsEnabled);
    EXPECT_EQ(1, changes.count());
    changes.clear();
    filter.invalidate();
    EXPECT_EQ(0, changes.count()) << "filtering again changes nothing in the source";

    // Roles: no check state; the rest as the source has it.
    const QModelIndex heldIndex = filter.index(0, 0);
    // The checks that follow depend on this being the server row, hence the ASSERT.
    ASSERT_EQ(QStringLiteral("Held"), heldIndex.data().toString());
    // serverItem() has ticked the source item, so the state is there and it is the filter that
    // leaves it out.
    EXPECT_FALSE(filter.data(heldIndex, Qt::CheckStateRole).isValid());
    EXPECT_EQ(QStringLiteral("Held"), filter.data(heldIndex, Qt::DisplayRole).toString());
    EXPECT_EQ(int(ExplorerItem::Server), filter.data(heldIndex, ExplorerItem::ROLE_KIND).toInt());
    EXPECT_FALSE(filter.data(QModelIndex(), Qt::DisplayRole).isValid());

    // Once the client holds the second recorder, the next filtering shows it.
    add(later);
    // Adding a recorder to the client does not run the filter again; the view stays at four rows
    // until invalidate() is called.
    EXPECT_EQ(4, shown(filter).size());
    filter.invalidate();
    const QStringList after = shown(filter);
    for (const Case& c : cases) {
        EXPECT_EQ(c.shownAfterAdding, after.contains(QLatin1String(c.row))) << c.row;
    }
    // The four rows from before plus Later and its camera Later/door.
    EXPECT_EQ(6, after.size());
    // A camera disabled behind the filter's back is enabled at the next filtering.
    gate->setEnabled(false);
    filter.invalidate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate->isEnabled());

    // Put back before the test ends, so that later tests write their messages the usual way.
    qInstallMessageHandler(g_previousHandler);
    EXPECT_EQ(0, g_modelFailures);
}

}  // namespace

