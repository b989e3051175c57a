// The user setup and user edit dialogs with the real controller against the test
// database, real widgets and the program's skin. Prompts are answered through the
// shell's modal seam by pressing the wanted button of the message box.

#include "ClientSetupDialog.h"
#include "CameraLayout.h"
#include "DatabaseManager.h"
#include "DeviceRightsTreeItem.h"
#include "DeviceRightsTreeModel.h"
#include "LanguageTestSupport.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "PasswordHash.h"
#include "ShellTestSupport.h"
#include "SkinPaths.h"
#include "TestDatabase.h"
#include "UiController.h"
#include "UserEditDialog.h"
#include "UserSetupDialog.h"
#include "ViewInfo.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

const QString kAdminPw = QStringLiteral("Adm-9-secret");
const QString kBossPw = QStringLiteral("Boss-7-secret");

// Records what QDesktopServices was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to stay a slot taking one QUrl: setUrlHandler() is given its name as a string and calls
    // it through the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

// Finds a widget by object name at any depth below the parent. An unknown name or a wrong type is
// reported as a failure, but null is still returned, because ASSERT cannot be used in a function
// with a result.
template <typename T>
T* child(const QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

// A hook that presses one button of the message box and records its text.
ModalRunner::DialogHook press(const char* button, QStringList* texts = nullptr, QStringList* buttons = nullptr)
{
    // The lambda copies the pointers, not the lists or the name, so these must live until the hook
    // has run. Text and buttons are read before the click, which ends the box and sets the result
    // handed back.
    return [=](QDialog& d) {
        if (texts) {
            texts->append(child<QLabel>(d, "messageLabel")->text());
        }
        if (buttons) {
            // The names are walked in this fixed order, so recorded button texts come as accept,
            // discard, destruct, reject, whatever their place on screen.
            for (const char* name : {"acceptButton", "discardButton", "destructButton", "rejectButton"}) {
                QPushButton* b = child<QPushButton>(d, name);
                // isHidden() reports a button that was hidden on purpose; isVisible() would also
                // be false for each button of a box that is not on screen yet.
                if (!b->isHidden()) {
                    buttons->append(b->text());
                }
            }
        }
        child<QPushButton>(d, button)->click();
        return d.result();
    };
}

int scalarInt(const QString& sql)
{
    return TestDatabase::scalar(sql).toInt();
}

// Gives each test three users: admin with all rights, boss with the user setup right alone and bob
// with no function right. One recorder with the channels "gate" and "yard" stands behind them.
// Tests log in through m_controller, call open() and then work on the dialog through the small
// helpers below.
class UserDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useProgramSkin();
        TestDatabase::reset();
        UserRightsRecord all;
        all.devices = all.playback = all.exportRight = all.userSetup = all.guiSetup = all.clientSetup = true;
        all.multiMonitor = all.audio = all.ptz = all.tabs = true;
        // Returns the new id in m_adminId, which the rights, the settings and the recorder below
        // are stored under.
        ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("admin"), PasswordHash::make(kAdminPw), QString(), 0),
                                                m_adminId));
        ASSERT_TRUE(DatabaseManager::insertUserRights(m_adminId, all));
        ASSERT_TRUE(DatabaseManager::insertDefaultSettings(m_adminId, 0));
        DeviceRecord dvr;
        dvr.name = QStringLiteral("dvr 1");
        dvr.address = QStringLiteral("127.0.0.1");
        dvr.port = 9701;
        dvr.p2pid = QLatin1String("");
        dvr.login = QStringLiteral("viewer");
        dvr.pass = QStringLiteral("Dvr-3-secret");
        int deviceId = -1;
        // The recorder and its channels are stored before boss and bob are added, since the tests
        // count on both having their own rows for it.
        ASSERT_TRUE(DatabaseManager::insertDeviceRecord(m_adminId, dvr, deviceId));
        for (const char* name : {"gate", "yard"}) {
            ChannelRecord c;
            // "uuid-gate" sorts before "uuid-yard", which makes gate channel row 0 and yard row 1
            // in the device tree.
            c.uuid = QStringLiteral("uuid-") + QLatin1String(name);
            c.name = QLatin1String(name);
            c.rightLive = c.rightPlayback = c.rightExport = c.rightAudio = c.rightPtz = true;
            int channelId = -1;
            ASSERT_TRUE(DatabaseManager::insertChannel(deviceId, c, channelId));
        }
        m_bossId = addUser(QStringLiteral("boss"), kBossPw, QString());
        // An UPDATE changes existing rows only, so it has to follow addUser(), and the later one
        // that strips the other rights leaves this column out.
        ASSERT_TRUE(TestDatabase::run(
            QStringLiteral("UPDATE public.\"UserRights\" SET \"Right_UserSetup\" = true WHERE \"UserId\" = %1").arg(m_bossId)));
        m_bobId = addUser(QStringLiteral("bob"), QStringLiteral("Bob-1-secret"), QStringLiteral("bob@example.com"));
        // The other users start without any function right but boss's user setup.
        ASSERT_TRUE(TestDatabase::run(QStringLiteral(
            "UPDATE public.\"UserRights\" SET (\"Right_Playback\", \"Right_Export\", \"Right_Tabs\", \"Right_GUISetup\", "
            "\"Right_ClientSetup\", \"Right_Devices\", \"Right_Audio\", \"Right_MultiMonitor\", \"Right_PTZ\") = "
            "(false, false, false, false, false, false, false, false, false) WHERE \"UserId\" <> %1").arg(m_adminId)));
        // Made last, so the controller starts on a database that already holds all users and
        // rights.
        m_controller.reset(new UiController(ConfigSettings()));
    }

    void TearDown() override
    {
        // The dialog is a child of m_host. Deleting it first takes it out of the parent; the other
        // way round the host would delete it and m_dialog would delete it a second time.
        m_dialog.reset();
        m_host.reset();
        m_controller.reset();
    }

    // Writes straight to the database, past the controller and its rights checks, so a test can
    // add users whoever is logged in. The id is looked up by name afterwards because the insert
    // does not hand it back.
    int addUser(const QString& name, const QString& password, const QString& email)
    {
        EXPECT_TRUE(DatabaseManager::addUser(UserRecord(name, PasswordHash::make(password, 1000), email, -1), 0));
        int id = 0;
        EXPECT_TRUE(DatabaseManager::userIdByName(name, id));
        return id;
    }

    // An ASSERT leaves just this helper: a failed login is reported, but the calling test runs on.
    void login(const QString& name, const QString& password)
    {
        ASSERT_TRUE(m_controller->login(name, false, password));
    }

    // Call it once per SetUp(): replacing m_host would delete the dialog that m_dialog still owns.
    // Log in before it, as the tests do, since what the dialog allows depends on the user.
    UserSetupDialog& open()
    {
        // As in the program: a child of a window with a style sheet of its own.
        m_host.reset(new QWidget);
        m_host->setStyleSheet(readTextFile(skinPath + QStringLiteral("/styles/mainwindow.css")));
        m_dialog.reset(new UserSetupDialog(m_controller, m_host.get()));
        m_dialog->show();
        return *m_dialog;
    }

    QListWidget* users() { return child<QListWidget>(*m_dialog, "usersList"); }
    QTableWidget* table() { return child<QTableWidget>(*m_dialog, "commonRightsTable"); }
    // Column 2 holds the check boxes. The rows are 0 devices, 1 playback, 2 export, 3 user setup,
    // 4 GUI setup, 5 client setup, 6 multi-monitor, 7 audio and 8 PTZ.
    QTableWidgetItem* box(int row) { return table()->item(row, 2); }
    QString title() { return child<QLabel>(*m_dialog, "titleLabel")->text(); }
    QPushButton* button(const char* name) { return child<QPushButton>(*m_dialog, name); }

    // Makes the user the current one, as a click would. With unsaved changes this brings up the
    // save prompt inside the call, so a dialog hook has to be in place beforehand.
    void select(const QString& name)
    {
        const QList<QListWidgetItem*> found = users()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(1, found.size()) << name.toStdString();
        users()->setCurrentItem(found.first());
    }

    // Changes the selection without naming a current item, which is how several users are marked
    // for removal. Each name must be in the list, because first() is called without a check.
    void selectOnly(const QStringList& names)
    {
        users()->clearSelection();
        for (const QString& name : names) {
            users()->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        }
    }

    // The recorder is the single top-level row used here and the channels are its children. Column
    // 0 is the name, 1 is Live, 4 is Audio and 6 is headed "All".
    QModelIndex channelRow(int row, int column)
    {
        DeviceRightsTreeModel* model = m_dialog->devicesModel();
        return model->index(row, column, model->index(0, 0));
    }

    // Reads the table itself instead of the dialog or the session, so it shows what a save really
    // wrote. Column names cannot be bound as values and are put into the text.
    static bool storedRight(int userId, const char* column)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT \"%1\" FROM public.\"UserRights\" WHERE \"UserId\" = %2")
                                        .arg(QLatin1String(column))
                                        .arg(userId))
            .toBool();
    }

    // The join on the owner is needed because several users have a channel of the same name, each
    // with rights of its own.
    static bool storedChannelRight(int userId, const char* channel, const char* column)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT ch.\"%1\" FROM public.\"Channels\" ch JOIN public.\"Devices\" d "
                                                   "ON d.id = ch.\"DeviceId\" WHERE d.\"UserId\" = %2 AND ch.\"Name\" = '%3'")
                                        .arg(QLatin1String(column))
                                        .arg(userId)
                                        .arg(QLatin1String(channel)))
            .toBool();
    }

    int m_adminId = -1;
    int m_bossId = -1;
    int m_bobId = -1;
    // Shared because the dialogs take it as a shared or weak pointer. It is declared before the
    // host and the dialog, so even plain member destruction would remove those two first.
    boost::shared_ptr<UiController> m_controller;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<UserSetupDialog> m_dialog;
};

}  // namespace

// ---------------------------------------------------------------- user edit dialog

TEST_F(UserDialogsTest, AddModeValidatesNameDuplicatesAndPasswordsInOrder)
{
    login(QStringLiteral("admin"), kAdminPw);
    // The taken names come from this hand-written list, not from the database; the false selects
    // add mode.
    UserEditDialog d(m_controller, {QStringLiteral("admin"), QStringLiteral("bob")}, nullptr, false, UserRecord());
    d.show();
    QLabel* error = child<QLabel>(d, "errorLabel");
    QPushButton* ok = child<QPushButton>(d, "okButton");
    QLineEdit* name = child<QLineEdit>(d, "nameEdit");
    QLineEdit* pass = child<QLineEdit>(d, "passEdit");
    QLineEdit* pass2 = child<QLineEdit>(d, "pass2Edit");
    EXPECT_EQ(QStringLiteral("ADD USER"), child<QLabel>(d, "titleLabel")->text());
    EXPECT_EQ(QStringLiteral("Add"), ok->text());
    // The check has already run when the dialog opens, so the message is there before anything is
    // typed.
    EXPECT_EQ(QStringLiteral("Username can't be empty\n"), error->text());
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(32, name->maxLength());
    EXPECT_EQ(15, pass->maxLength());
    EXPECT_EQ(15, pass2->maxLength());
    EXPECT_EQ(64, child<QLineEdit>(d, "emailEdit")->maxLength());
    EXPECT_EQ(QLineEdit::Password, pass->echoMode());

    pass->setText(QStringLiteral("x"));
    // Messages add up, name first and passwords second, each ending in its own line break.
    EXPECT_EQ(QStringLiteral("Username can't be empty\nPasswords are not equal\n"), error->text());
    name->setText(QStringLiteral("bob"));
    EXPECT_EQ(QStringLiteral("This username already exists. Please enter other username\nPasswords are not equal\n"),
              error->text());
    // Equal passwords remove the second message, yet the taken name alone still blocks the button.
    pass2->setText(QStringLiteral("x"));
    EXPECT_EQ(QStringLiteral("This username already exists. Please enter other username\n"), error->text());
    EXPECT_FALSE(ok->isEnabled());
    // Names are case-sensitive.
    name->setText(QStringLiteral("Admin"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(error->isVisible());
    // "Admin" fills 5 of the 32 places, so 27 of the 40 typed letters fit.
    QTest::keyClicks(name, QString(40, QLatin1Char('n')));
    EXPECT_EQ(32, name->text().size());

    // A language change puts back the form's own texts.
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers at once and does not take ownership, which is what allows an event on
    // the stack.
    QCoreApplication::sendEvent(&d, &change);
    EXPECT_EQ(QStringLiteral("NEW USER"), child<QLabel>(d, "titleLabel")->text());
    EXPECT_EQ(QStringLiteral("OK"), ok->text());
}

TEST_F(UserDialogsTest, AddedUsersGetPbkdf2PasswordsThatLogInOnlyWithThemselves)
{
    login(QStringLiteral("admin"), kAdminPw);
    // Two Cyrillic passwords of the same length: Latin-1 would make them equal.
    const QString first = QString::fromUtf8("Пароль-один");
    const QString second = QString::fromUtf8("Пароль-два1");
    // Both come to 11 characters, below the password field's limit of 15; a longer one would be
    // cut and then fail the check against the full text.
    ASSERT_EQ(first.size(), second.size());
    struct Entry {
        QString name;
        QString password;
    };
    for (const Entry& e : {Entry{QStringLiteral("Admin"), first}, Entry{QStringLiteral("ivan"), second}}) {
        // The names are fetched anew on each pass, so the second dialog already knows the user
        // added by the first.
        UserEditDialog d(m_controller, m_controller->userNames(), nullptr, false, UserRecord());
        child<QLineEdit>(d, "nameEdit")->setText(e.name);
        child<QLineEdit>(d, "passEdit")->setText(e.password);
        child<QLineEdit>(d, "pass2Edit")->setText(e.password);
        child<QLineEdit>(d, "emailEdit")->setText(QStringLiteral("x@example.com"));
        // click() works on an enabled button even though this dialog was never shown.
        child<QPushButton>(d, "okButton")->click();
        EXPECT_EQ(QDialog::Accepted, d.result());
        EXPECT_EQ(e.name, d.userName());
        // The fields are emptied on the way out.
        EXPECT_TRUE(child<QLineEdit>(d, "passEdit")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(d, "pass2Edit")->text().isEmpty());
    }
    QString storedFirst;
    QString storedSecond;
    ASSERT_TRUE(DatabaseManager::userPassword(QStringLiteral("Admin"), storedFirst));
    ASSERT_TRUE(DatabaseManager::userPassword(QStringLiteral("ivan"), storedSecond));
    // The prefix names the new hash form; the next line makes sure that it is not taken for the
    // legacy one.
    EXPECT_TRUE(storedFirst.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(PasswordHash::isLegacyForm(storedFirst));
    EXPECT_NE(storedFirst, storedSecond);
    // Each password is tried against both hashes, so a hash that accepted anything, or one shared
    // by both users, would be caught.
    EXPECT_TRUE(PasswordHash::verify(first, storedFirst));
    EXPECT_FALSE(PasswordHash::verify(second, storedFirst));
    EXPECT_TRUE(PasswordHash::verify(second, storedSecond));
    EXPECT_FALSE(PasswordHash::verify(first, storedSecond));
    // "admin" is untouched beside "Admin".
    EXPECT_EQ(2, scalarInt(QStringLiteral("SELECT count(*) FROM public.\"Users\" WHERE lower(username) = 'admin'")));

    m_controller->logout();
    // A second controller has seen neither dialog nor password, so its login rests on what the
    // database holds.
    UiController fresh{ConfigSettings()};
    EXPECT_FALSE(fresh.login(QStringLiteral("ivan"), false, first));
    EXPECT_TRUE(fresh.login(QStringLiteral("ivan"), false, second));
}

TEST_F(UserDialogsTest, EditModeKeepsTheStoredFormUntilAPasswordFieldIsEntered)
{
    login(QStringLiteral("admin"), kAdminPw);
    // A legacy form is kept as it stands when the password is not touched.
    const QString legacy = PasswordHash::legacyMd5(QStringLiteral("old"));
    // Written past the dialog, giving bob an old-form hash that the save below must carry through
    // unchanged.
    ASSERT_TRUE(DatabaseManager::updatePassword(m_bobId, legacy));
    {
        UserEditDialog d(m_controller, m_controller->userNames(), nullptr, true,
                         m_controller->userRecord(QStringLiteral("bob")));
        d.show();
        EXPECT_EQ(QStringLiteral("EDIT USER"), child<QLabel>(d, "titleLabel")->text());
        EXPECT_EQ(QStringLiteral("Save"), child<QPushButton>(d, "okButton")->text());
        // Ten asterisks stand in for the password whatever its length: the real one, "old", has 3
        // characters.
        EXPECT_EQ(QStringLiteral("**********"), child<QLineEdit>(d, "passEdit")->text());
        EXPECT_EQ(QStringLiteral("**********"), child<QLineEdit>(d, "pass2Edit")->text());
        EXPECT_TRUE(child<QPushButton>(d, "okButton")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(d, "nameEdit")->isEnabled());
        // Only the address is edited. The save still has to write it while leaving the hash alone,
        // which the two checks after the block compare.
        child<QLineEdit>(d, "emailEdit")->setText(QStringLiteral("robert@example.com"));
        child<QPushButton>(d, "okButton")->click();
        EXPECT_EQ(QStringLiteral("bob"), d.userName());
    }
    QString stored;
    ASSERT_TRUE(DatabaseManager::userPassword(QStringLiteral("bob"), stored));
    EXPECT_EQ(legacy, stored);
    EXPECT_EQ(QStringLiteral("robert@example.com"), m_controller->userEmail(QStringLiteral("bob")));

    {
        UserEditDialog d(m_controller, m_controller->userNames(), nullptr, true,
                         m_controller->userRecord(QStringLiteral("bob")));
        d.show();
        QFocusEvent in(QEvent::FocusIn);
        // The event is sent by hand because real focus depends on the window system activating the
        // window. Entering either field must empty both, or the asterisks could end up as part of
        // a new password.
        QCoreApplication::sendEvent(child<QLineEdit>(d, "pass2Edit"), &in);
        EXPECT_TRUE(child<QLineEdit>(d, "passEdit")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(d, "pass2Edit")->text().isEmpty());
        // Another listed name is taken; the own one is valid.
        child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("boss"));
        // Both password fields are empty and therefore equal, so the taken name is what blocks the
        // button.
        EXPECT_FALSE(child<QPushButton>(d, "okButton")->isEnabled());
        child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("robert"));
        child<QLineEdit>(d, "passEdit")->setText(QStringLiteral("New-pw-1"));
        child<QLineEdit>(d, "pass2Edit")->setText(QStringLiteral("New-pw-1"));
        child<QPushButton>(d, "okButton")->click();
        EXPECT_EQ(QStringLiteral("robert"), d.userName());
    }
    // Looked up under the new name, so this also proves that the rename reached the database.
    ASSERT_TRUE(DatabaseManager::userPassword(QStringLiteral("robert"), stored));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("New-pw-1"), stored));

    // "admin": the name cannot be changed, not even by a write that bypasses the field.
    UserEditDialog d(m_controller, m_controller->userNames(), nullptr, true,
                     m_controller->userRecord(QStringLiteral("admin")));
    EXPECT_FALSE(child<QLineEdit>(d, "nameEdit")->isEnabled());
    // A disabled field refuses typing but still takes setText(), so the name has to be protected
    // again when saving.
    child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("root"));
    child<QLineEdit>(d, "emailEdit")->setText(QStringLiteral("admin@example.com"));
    child<QPushButton>(d, "okButton")->click();
    EXPECT_EQ(QStringLiteral("admin"), d.userName());
    EXPECT_EQ(1, scalarInt(QStringLiteral("SELECT count(*) FROM public.\"Users\" WHERE username = 'admin'")));
    EXPECT_EQ(0, scalarInt(QStringLiteral("SELECT count(*) FROM public.\"Users\" WHERE username = 'root'")));
}

TEST_F(UserDialogsTest, GermanTextsReachBothDialogs)
{
    login(QStringLiteral("admin"), kAdminPw);
    // Built while the texts are English, so German can reach it only through the language change.
    UserEditDialog edit(m_controller, {}, nullptr, false, UserRecord());
    UserSetupDialog& setup = open();
    select(QStringLiteral("bob"));
    {
        // Holds for this block; the check after it expects the English texts back.
        ScopedLanguage german(1);
        ASSERT_TRUE(german.installed());
        EXPECT_EQ(QStringLiteral("NEUER BENUTZER"), child<QLabel>(edit, "titleLabel")->text());
        // The error text is put together when the fields are checked, so it takes the new language
        // on the next check.
        edit.checkFields();
        EXPECT_EQ(QStringLiteral("Der Benutzername darf nicht leer sein\n"), child<QLabel>(edit, "errorLabel")->text());
        EXPECT_EQ(QStringLiteral("Benutzer hinzufügen"), button("addUserBtn")->text());
        // The title follows the language, with the user shown.
        EXPECT_EQ(QStringLiteral("BENUTZERVERWALTUNG [bob]"), title());
        EXPECT_EQ(QStringLiteral("Geräterechte"), child<QTabWidget>(setup, "rightsTab")->tabText(1));
        // A separate model made under German: its column titles have to come from the translation
        // in force, not from the dialog.
        DeviceRightsTreeModel model;
        EXPECT_EQ(QStringLiteral("Alle"), model.headerData(6, Qt::Horizontal).toString());
    }
    EXPECT_EQ(QStringLiteral("Add User"), button("addUserBtn")->text());
}

// The language chosen in the client setup and applied reaches every open dialog at
// once: no text of the language before stays, including the title, the rights table and
// the device tree's column titles.
TEST_F(UserDialogsTest, ALiveLanguageChangeLeavesNoTextOfTheLanguageBeforeInOpenDialogs)
{
    login(QStringLiteral("admin"), kAdminPw);
    UserSetupDialog& setup = open();
    select(QStringLiteral("bob"));
    UserEditDialog edit(m_controller, {}, nullptr, false, UserRecord());
    edit.show();
    ClientSetupDialog client(m_host.get(), boost::weak_ptr<UiController>(m_controller));
    client.show();
    // Each step names the combo box row to choose and the texts expected afterwards. No step
    // repeats the one before, because Apply must be enabled by a real change. German and English
    // come up twice, each time reached from another language.
    const struct {
        int index;
        const char* title;
        const char* firstRight;
        const char* allColumn;
    } steps[] = {
        {1, "BENUTZERVERWALTUNG [bob]", "Geräteverwaltung", "Alle"},
        {2, "УПРАВЛЕНИЕ ПОЛЬЗОВАТЕЛЯМИ [bob]", "Управление устройствами", "Все"},
        {0, "USER MANAGEMENT [bob]", "Device management", "All"},
        {3, "КЕРУВАННЯ КОРИСТУВАЧАМИ [bob]", "Керування пристроями", "Усі"},
        {1, "BENUTZERVERWALTUNG [bob]", "Geräteverwaltung", "Alle"},
        {0, "USER MANAGEMENT [bob]", "Device management", "All"},
    };
    for (const auto& step : steps) {
        child<QComboBox>(client, "languageCombo")->setCurrentIndex(step.index);
        QPushButton* apply = child<QPushButton>(client, "applyButton");
        ASSERT_TRUE(apply->isEnabled()) << step.index;
        apply->click();
        // The change is posted to the windows, so it is delivered here, for all receivers but for
        // this event type alone, without turning the whole event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        EXPECT_EQ(QString::fromUtf8(step.title), title()) << step.index;
        EXPECT_EQ(QString::fromUtf8(step.firstRight), table()->item(0, 0)->text()) << step.index;
        EXPECT_EQ(QString::fromUtf8(step.allColumn),
                  child<QTreeView>(setup, "deviceTree")->model()->headerData(6, Qt::Horizontal).toString())
            << step.index;
        // The casts give the list one element type; the three dialogs are of different classes.
        for (QWidget* dialog : {static_cast<QWidget*>(&setup), static_cast<QWidget*>(&edit),
                                static_cast<QWidget*>(&client)}) {
            // Comparing the joined texts with an empty string makes a failure print the words left
            // behind instead of a bare false.
            EXPECT_EQ(std::string(), LanguageTexts::leftovers(dialog, step.index).join(QStringLiteral(" | ")).toStdString())
                << "language " << step.index << " in " << dialog->metaObject()->className();
        }
    }
    // Changing the words is no change of bob's rights.
    EXPECT_FALSE(button("saveBtn")->isEnabled());
}

// ---------------------------------------------------------------- user setup dialog

TEST_F(UserDialogsTest, TitleDependentRightsAndTheReadOnlyAdmin)
{
    login(QStringLiteral("admin"), kAdminPw);
    UserSetupDialog& d = open();
    // These are admin, boss and bob from SetUp(); the first one is shown when the dialog opens.
    ASSERT_EQ(3, users()->count());
    EXPECT_EQ(QStringLiteral("admin"), d.currentUserName());
    EXPECT_EQ(QStringLiteral("USER MANAGEMENT [admin]"), title());
    // Admin's boxes are all ticked and all locked, and the device tree is locked in the same way.
    for (int row = 0; row < 9; ++row) {
        EXPECT_FALSE(box(row)->flags().testFlag(Qt::ItemIsEnabled)) << row;
        EXPECT_EQ(Qt::Checked, box(row)->checkState()) << row;
    }
    EXPECT_FALSE(d.devicesModel()->isEditable());
    EXPECT_FALSE(d.devicesModel()->flags(channelRow(0, 1)).testFlag(Qt::ItemIsEnabled));
    EXPECT_FALSE(button("deleteUserBtn")->isEnabled());
    EXPECT_FALSE(button("saveBtn")->isEnabled());
    // With a second row selected, removal is offered again (it leaves "admin" out).
    users()->findItems(QStringLiteral("bob"), Qt::MatchExactly).first()->setSelected(true);
    EXPECT_TRUE(button("deleteUserBtn")->isEnabled());

    select(QStringLiteral("bob"));
    EXPECT_TRUE(button("deleteUserBtn")->isEnabled());
    EXPECT_EQ(QStringLiteral("USER MANAGEMENT [bob]"), title());
    EXPECT_TRUE(d.devicesModel()->isEditable());
    // Row 3, the user setup right, is locked even for a user whose other boxes can be edited.
    EXPECT_FALSE(box(3)->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_TRUE(box(2)->flags().testFlag(Qt::ItemIsEnabled));
    // Export depends on playback. Ticking export ticks playback, and clearing playback clears
    // export, but ticking playback again does not bring export back.
    box(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(Qt::Checked, box(1)->checkState());
    // The asterisk marks unsaved changes and goes together with the enabled Save button.
    EXPECT_EQ(QStringLiteral("USER MANAGEMENT [bob] *"), title());
    EXPECT_TRUE(button("saveBtn")->isEnabled());
    box(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Qt::Unchecked, box(2)->checkState());
    box(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(Qt::Unchecked, box(2)->checkState());

    // A language change keeps the shown user, its mark and its address.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&d, &change);
    EXPECT_EQ(QStringLiteral("USER MANAGEMENT [bob] *"), title());
    EXPECT_TRUE(child<QLabel>(d, "emailLabel")->text().contains(QStringLiteral("bob@example.com")));
    EXPECT_EQ(QStringLiteral("Save"), button("saveBtn")->text());
    // Drops the pending change, so the dialog is not taken down with unsaved rights.
    d.doResetAllChanges();
}

TEST_F(UserDialogsTest, SaveWritesTheRightsColumnsAndChannelRightsButNeverUserSetup)
{
    login(QStringLiteral("admin"), kAdminPw);
    open();
    select(QStringLiteral("bob"));
    // Changed behind the dialog after bob was loaded. The false expected for Right_Tabs further
    // down shows that a save writes this column too, though the table has no row for it.
    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"UserRights\" SET \"Right_Tabs\" = true WHERE \"UserId\" = %1").arg(m_bobId)));
    box(0)->setCheckState(Qt::Checked);  // devices
    box(2)->setCheckState(Qt::Checked);  // export, playback follows
    box(8)->setCheckState(Qt::Checked);  // PTZ
    // setCheckState() gets past the lock on this row, which makes it a test of the save and not of
    // the box.
    box(3)->setCheckState(Qt::Checked);  // user setup: shown only, never written
    DeviceRightsTreeModel* model = m_dialog->devicesModel();
    // Row 0 is "gate" (uuid order); its Live off clears all its boxes.
    ASSERT_EQ(QStringLiteral("gate"), model->data(channelRow(0, 0), Qt::DisplayRole).toString());
    ASSERT_TRUE(model->setData(channelRow(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    // Clears one box of the other channel, so the two rows show both a cascade and a single
    // change.
    ASSERT_TRUE(model->setData(channelRow(1, 4), Qt::Unchecked, Qt::CheckStateRole));
    button("saveBtn")->click();
    EXPECT_FALSE(button("saveBtn")->isEnabled());
    EXPECT_EQ(QStringLiteral("USER MANAGEMENT [bob]"), title());

    struct Expect {
        const char* column;
        bool value;
    };
    // Right_Playback is expected although only export was ticked, and Right_UserSetup stays false
    // although its box was.
    for (const Expect& e : {Expect{"Right_Devices", true}, Expect{"Right_Playback", true}, Expect{"Right_Export", true},
                            Expect{"Right_PTZ", true}, Expect{"Right_UserSetup", false}, Expect{"Right_Tabs", false},
                            Expect{"Right_GUISetup", false}, Expect{"Right_ClientSetup", false},
                            Expect{"Right_MultiMonitor", false}, Expect{"Right_Audio", false}}) {
        EXPECT_EQ(e.value, storedRight(m_bobId, e.column)) << e.column;
    }
    for (const char* column : {"Right_Live", "Right_Playback", "Right_Export", "Right_Audio", "Right_PTZ"}) {
        EXPECT_FALSE(storedChannelRight(m_bobId, "gate", column)) << column;
        // For yard all rights but audio must still be true. The std::string makes this a
        // comparison of text instead of pointers.
        EXPECT_EQ(std::string(column) != "Right_Audio", storedChannelRight(m_bobId, "yard", column)) << column;
        // Other users' channels are untouched.
        EXPECT_TRUE(storedChannelRight(m_bossId, "gate", column)) << column;
    }
}

TEST_F(UserDialogsTest, RemovalLeavesOutAdminAndTheLoggedInUser)
{
    login(QStringLiteral("boss"), kBossPw);
    // Added before open(), so the list starts with four users.
    const int carolId = addUser(QStringLiteral("carol"), QStringLiteral("Carol-1-pw"), QString());
    // Each user keeps a tab and a bookmark with a camera, beside the layouts every user gets.
    const auto furnish = [](int userId) {
        // Two rounds, one storing a tab and one a bookmark, each with one camera, so the removal
        // has nested rows to clean up.
        for (const bool bookmark : {false, true}) {
            ViewInfo view;
            view.uuid = QUuid::createUuid();
            view.name = QStringLiteral("stored");
            view.layout = CameraLayout::predefinedLayouts()[1].toViewLayoutInfo();
            view.tabIndex = 0;
            ASSERT_TRUE(DatabaseManager::insertView(userId, bookmark, view));
            // The camera row needs the id of its view, which is looked up by the uuid stored just
            // before.
            ASSERT_TRUE(TestDatabase::run(
                QStringLiteral("INSERT INTO public.\"ViewCameras\" VALUES (DEFAULT, %1, 0, 'uuid-gate', "
                               "'tcp://127.0.0.1:9701', NULL)")
                    .arg(DatabaseManager::viewId(userId, bookmark, view.uuid))));
        }
    };
    const auto rowsOf = [](int userId) {
        // Adds up eight counts. None can be negative, so a sum of 0 means that all of them are 0.
        // Cameras, layout cells and channels carry no user id and are reached through their parent
        // rows; arg() fills in each %1.
        return scalarInt(QStringLiteral(
            "SELECT (SELECT count(*) FROM public.\"Views\" WHERE \"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"ViewCameras\" vc JOIN public.\"Views\" v ON v.id = vc.\"ViewId\" "
            "   WHERE v.\"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"ViewLayouts\" WHERE \"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"ViewLayoutCells\" c JOIN public.\"ViewLayouts\" l "
            "   ON l.id = c.\"LayoutId\" WHERE l.\"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"UserRights\" WHERE \"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"Settings\" WHERE \"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"Devices\" WHERE \"UserId\" = %1) "
            "+ (SELECT count(*) FROM public.\"Channels\" ch JOIN public.\"Devices\" d "
            "   ON d.id = ch.\"DeviceId\" WHERE d.\"UserId\" = %1)").arg(userId));
    };
    // What is left of a user who has no row: rights, settings and the stored recorder
    // logins and passwords above all.
    const auto credentialsOf = [](int userId) {
        return scalarInt(QStringLiteral("SELECT count(*) FROM public.\"Devices\" WHERE \"UserId\" = %1 AND pass <> ''")
                             .arg(userId));
    };
    furnish(m_bobId);
    furnish(carolId);
    // Taken before the removal, to compare with the count afterwards.
    const int carolRows = rowsOf(carolId);
    // Two views with a camera each make 4 rows, the recorder and its two channels 3 more. Without
    // rows to begin with, the later check for 0 would prove nothing.
    ASSERT_GT(rowsOf(m_bobId), 6);
    ASSERT_EQ(1, credentialsOf(m_bobId));
    open();
    select(QStringLiteral("boss"));
    // Boss is logged in and cannot be removed, so selecting boss alone offers nothing to do.
    EXPECT_FALSE(button("deleteUserBtn")->isEnabled());
    // Bob is the one removable user among the three, and one is enough to enable the button.
    selectOnly({QStringLiteral("admin"), QStringLiteral("boss"), QStringLiteral("bob")});
    EXPECT_TRUE(button("deleteUserBtn")->isEnabled());
    QStringList texts;
    QStringList buttons;
    {
        // The hook has to be set before the click, which does not return until the box is closed,
        // and it answers boxes for this block only.
        ModalRunner::ScopedDialogHook hook(press("rejectButton", &texts, &buttons));
        button("deleteUserBtn")->click();
    }
    EXPECT_EQ(QStringList({QStringLiteral("Remove"), QStringLiteral("No")}), buttons);
    // After "No" all four users are still listed.
    EXPECT_EQ(4, users()->count());
    {
        ModalRunner::ScopedDialogHook hook(press("destructButton", &texts));
        button("deleteUserBtn")->click();
    }
    ASSERT_EQ(2, texts.size());
    // The second entry in texts belongs to the second click; it names bob alone although three
    // users are selected.
    EXPECT_EQ(QStringLiteral("Do you want to remove selected user(s): bob?"), texts.at(1));
    EXPECT_EQ((QStringList{QStringLiteral("admin"), QStringLiteral("boss"), QStringLiteral("carol")}),
              m_controller->userNames());
    EXPECT_EQ(3, users()->count());
    // With the removed row gone, the list falls back to its first user.
    EXPECT_EQ(0, users()->currentRow());
    // Bob's tabs, bookmarks, layouts, rights, settings, recorders and channels went with
    // him; carol's stay whole.
    EXPECT_EQ(0, rowsOf(m_bobId));
    EXPECT_EQ(0, credentialsOf(m_bobId));
    EXPECT_EQ(carolRows, rowsOf(carolId));
    EXPECT_EQ(1, credentialsOf(carolId));
}

TEST_F(UserDialogsTest, PromptsOnSwitchingAndClosingDoWhatTheirButtonsSay)
{
    login(QStringLiteral("admin"), kAdminPw);
    UserSetupDialog& d = open();
    select(QStringLiteral("bob"));
    QStringList texts;
    QStringList buttons;

    // "No" drops the changes.
    box(0)->setCheckState(Qt::Checked);
    {
        // The prompt comes up inside select(), before the switch to boss is complete.
        ModalRunner::ScopedDialogHook hook(press("rejectButton", &texts, &buttons));
        select(QStringLiteral("boss"));
    }
    EXPECT_EQ(QStringLiteral("Do you want to save your changes for user 'bob' ?"), texts.last());
    EXPECT_EQ(QStringList({QStringLiteral("OK"), QStringLiteral("No")}), buttons);
    // Both the database and the dialog's own mark must have let go of the change.
    EXPECT_FALSE(storedRight(m_bobId, "Right_Devices"));
    EXPECT_FALSE(d.isChanged());

    // "OK" saves for the user shown so far.
    box(7)->setCheckState(Qt::Checked);
    {
        // Boss is shown at this point, so the ticked audio right has to be stored for boss even
        // though the selection is moving to bob.
        ModalRunner::ScopedDialogHook hook(press("acceptButton"));
        select(QStringLiteral("bob"));
    }
    EXPECT_TRUE(storedRight(m_bossId, "Right_Audio"));
    EXPECT_EQ(QStringLiteral("bob"), d.currentUserName());

    // Closing: "Cancel" stays with the changes, "Close without saving" drops them,
    // "Save and Close" saves.
    box(4)->setCheckState(Qt::Checked);
    // The list keeps growing, so it is emptied before its whole content is compared; texts needs
    // no clearing because last() is used.
    buttons.clear();
    {
        // The same reject button reads "No" in the prompt for switching and "Cancel" here, where
        // it keeps the dialog open.
        ModalRunner::ScopedDialogHook hook(press("rejectButton", &texts, &buttons));
        button("cancelBtn")->click();
    }
    EXPECT_EQ(QStringLiteral("Do you want to save your changes for user 'bob' before closing dialog ?"), texts.last());
    EXPECT_EQ(QStringList({QStringLiteral("Save and Close"), QStringLiteral("Close without saving"),
                           QStringLiteral("Cancel")}),
              buttons);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.isChanged());
    EXPECT_EQ(Qt::Checked, box(4)->checkState());
    {
        ModalRunner::ScopedDialogHook hook(press("discardButton"));
        // The title bar's button is used this time and must lead to the same prompt as Cancel.
        button("closeButton")->click();
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(storedRight(m_bobId, "Right_GUISetup"));

    // Closing only hid the dialog; the same object is shown again and has to work as before.
    d.show();
    select(QStringLiteral("bob"));
    box(5)->setCheckState(Qt::Checked);
    {
        ModalRunner::ScopedDialogHook hook(press("acceptButton"));
        button("cancelBtn")->click();
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(storedRight(m_bobId, "Right_ClientSetup"));
}

// A channel removed behind the dialog's back: the save meets no row. Whether by "Save"
// or by "Save and Close", the operator is told why, and the dialog stays open with the
// changes marked.
TEST_F(UserDialogsTest, AFailedChannelWriteIsToldAndKeepsTheChangesMarked)
{
    // One way of saving, with the answers for the boxes that it brings up.
    struct Way
    {
        const char* name;
        const char* button;
        QStringList answers;  // the button pressed in each box, in order
    };
    // "Save" meets just the failure message. "Save and Close" first asks whether to save, so it
    // needs two answers, the second one for the message.
    const Way ways[] = {
        {"Save", "saveBtn", {QStringLiteral("acceptButton")}},
        {"Save and Close", "cancelBtn", {QStringLiteral("acceptButton"), QStringLiteral("acceptButton")}},
    };
    const QString told = QStringLiteral(
        "The rights of user 'bob' were not all saved. A device or channel may have been removed meanwhile: close the "
        "dialog without saving and open it again to see the user's current devices.");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // True for all passes but the first. The first pass deleted a channel, so the fixture is
        // taken down and built anew by hand.
        if (&way != ways) {
            TearDown();
            SetUp();
        }
        login(QStringLiteral("admin"), kAdminPw);
        open();
        select(QStringLiteral("bob"));
        // Changes the very channel that is deleted next, so the save has something to write for
        // it.
        ASSERT_TRUE(m_dialog->devicesModel()->setData(channelRow(0, 2), Qt::Unchecked, Qt::CheckStateRole));
        // Runs after bob was loaded: the dialog still shows gate while its row is gone.
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Channels\" ch USING public.\"Devices\" d "
                                                     "WHERE d.id = ch.\"DeviceId\" AND d.\"UserId\" = %1 AND ch.\"Name\" = 'gate'")
                                          .arg(m_bobId)));
        QStringList texts;
        {
            ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
                // texts.size() is the number of boxes answered so far, so it picks the next
                // answer: 0 for the first box, 1 for the second. press() keeps a bare pointer to
                // the name; that holds because the hook is also run within this expression, before
                // the temporary goes.
                return press(way.answers.value(texts.size()).toLatin1().constData(), &texts)(d);
            });
            button(way.button)->click();
        }
        ASSERT_EQ(way.answers.size(), texts.size());
        // Whichever way was taken, the failure message is the last box.
        EXPECT_EQ(told, texts.last());
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_TRUE(m_dialog->isChanged());
        EXPECT_TRUE(button("saveBtn")->isEnabled());
        EXPECT_EQ(QStringLiteral("USER MANAGEMENT [bob] *"), title());
    }
}

TEST_F(UserDialogsTest, TheEmailShowsAsTextAndOpensOnlyItsMailto)
{
    login(QStringLiteral("admin"), kAdminPw);
    // Put into the label unescaped, this would close the link's attribute and start a bold tag.
    const QString hostile = QStringLiteral("\"><b>x</b>@example.com");
    ASSERT_TRUE(DatabaseManager::updateUser(UserRecord(QStringLiteral("bob"), PasswordHash::make(QStringLiteral("p"), 1000),
                                                       hostile, m_bobId)));
    UrlRecorder recorder;
    // Both schemes go to the recorder, so no real mail program or browser starts and a wrongly
    // opened web address would be counted.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    open();
    select(QStringLiteral("bob"));
    QLabel* email = child<QLabel>(*m_dialog, "emailLabel");
    // With this off, a click on the link is passed to the program's own code, which can check it
    // first.
    EXPECT_FALSE(email->openExternalLinks());
    EXPECT_FALSE(email->text().contains(QStringLiteral("<b>")));
    EXPECT_TRUE(email->text().contains(hostile.toHtmlEscaped()));
    // The shown text is the address as typed.
    QTextDocument doc;
    doc.setHtml(email->text());
    EXPECT_EQ(QStringLiteral("E-mail: ") + hostile, doc.toPlainText());

    // href=" is 6 characters long, so start is the first one of the link, and the next quote ends
    // it.
    const int start = email->text().indexOf(QStringLiteral("href=\"")) + 6;
    const QString link = email->text().mid(start, email->text().indexOf(QLatin1Char('"'), start) - start);
    // Stands for the user's click. The two direct calls after it, one with a web address and one
    // without a scheme, must open nothing, which leaves a total of one.
    emit email->linkActivated(link);
    m_dialog->openEmail(QStringLiteral("http://127.0.0.1/"));
    m_dialog->openEmail(QStringLiteral("bob@example.com"));
    // Taken off before the ASSERT, which may leave the test early: recorder is a local, and the
    // handlers would go on pointing to it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(1, recorder.opened.size());
    EXPECT_EQ(QStringLiteral("mailto"), recorder.opened.at(0).scheme());
    // path() gives the address decoded, quote and angle brackets included, so nothing was lost on
    // the way through the link.
    EXPECT_EQ(hostile, recorder.opened.at(0).path());
}

TEST_F(UserDialogsTest, WithoutTheUserSetupRightNothingIsWritten)
{
    // Bob may open the dialog here but lacks the right to manage users.
    login(QStringLiteral("bob"), QStringLiteral("Bob-1-secret"));
    open();
    select(QStringLiteral("boss"));
    box(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(m_dialog->devicesModel()->setData(channelRow(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    // Called directly, so the refusal cannot come from a disabled button.
    m_dialog->saveRightsChanges();
    EXPECT_FALSE(storedRight(m_bossId, "Right_Devices"));
    EXPECT_TRUE(storedChannelRight(m_bossId, "gate", "Right_Live"));
    // The refused changes stay marked as unsaved and are then dropped by hand.
    EXPECT_TRUE(m_dialog->isChanged());
    m_dialog->doResetAllChanges();

    selectOnly({QStringLiteral("boss")});
    {
        // The hook would agree to the removal, so the refusal has to come from somewhere other
        // than the answer.
        ModalRunner::ScopedDialogHook hook(press("destructButton"));
        m_dialog->removeUsers();
    }
    {
        // Fills in a valid new user and presses OK, so the dialog itself puts up no obstacle.
        ModalRunner::ScopedDialogHook hook([](QDialog& dialog) {
            child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("eve"));
            child<QPushButton>(dialog, "okButton")->click();
            return dialog.result();
        });
        m_dialog->showAddUserDialog();
    }
    // Boss is still there and no eve was added.
    EXPECT_EQ((QStringList{QStringLiteral("admin"), QStringLiteral("boss"), QStringLiteral("bob")}),
              m_controller->userNames());
}

TEST_F(UserDialogsTest, TheLoggedInUserIsShownAsStoredAfterASave)
{
    login(QStringLiteral("boss"), kBossPw);
    open();
    select(QStringLiteral("boss"));
    // Row 6 is the multi-monitor right, which the last check compares with the session.
    box(6)->setCheckState(Qt::Checked);
    ASSERT_TRUE(m_dialog->devicesModel()->setData(channelRow(1, 1), Qt::Unchecked, Qt::CheckStateRole));
    button("saveBtn")->click();
    // Going to another user and back makes the dialog load boss again instead of showing what was
    // left in its widgets.
    select(QStringLiteral("admin"));
    select(QStringLiteral("boss"));
    EXPECT_EQ(Qt::Checked, box(6)->checkState());
    // The role's value is a QVariant; toInt() makes it comparable with the enum.
    EXPECT_EQ(Qt::Unchecked, m_dialog->devicesModel()->data(channelRow(1, 1), Qt::CheckStateRole).toInt());
    // The session keeps its login's rights until the next login.
    EXPECT_FALSE(m_controller->userSession()->userRights().multiMonitor);
}

TEST_F(UserDialogsTest, AddAndEditThroughTheSetupDialogSelectTheSavedUserAndPicturesAreDrawn)
{
    login(QStringLiteral("admin"), kAdminPw);
    UserSetupDialog& d = open();
    const QString folder = QCoreApplication::applicationDirPath();
    {
        // Runs inside the click on "Add User" and plays the whole part of the person filling in
        // the dialog.
        ModalRunner::ScopedDialogHook hook([&](QDialog& dialog) {
            auto* edit = qobject_cast<UserEditDialog*>(&dialog);
            EXPECT_TRUE(edit);
            child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("dave"));
            child<QLineEdit>(dialog, "emailEdit")->setText(QStringLiteral("dave@example.com"));
            child<QLineEdit>(dialog, "passEdit")->setText(QStringLiteral("pw"));
            // Different on purpose: the red error text must be visible when the picture is taken.
            child<QLineEdit>(dialog, "pass2Edit")->setText(QStringLiteral("pw-x"));
            dialog.resize(385, 286);
            dialog.show();
            const QImage picture = dialog.grab().toImage();
            picture.save(folder + QStringLiteral("/usersetup_edit_dialog.png"));
            EXPECT_TRUE(hasColour(picture, qRgb(0xe5, 0x48, 0x4d)));  // the error text
            // Now equal, which clears the error and enables OK.
            child<QLineEdit>(dialog, "pass2Edit")->setText(QStringLiteral("pw"));
            child<QPushButton>(dialog, "okButton")->click();
            return dialog.result();
        });
        button("addUserBtn")->click();
    }
    // The added user must become the current one without being selected by the test.
    EXPECT_EQ(QStringLiteral("dave"), d.currentUserName());
    EXPECT_TRUE(child<QLabel>(d, "emailLabel")->text().contains(QStringLiteral("mailto:dave@example.com")));
    {
        // The password fields are left alone; only the name changes, and the list has to follow
        // it.
        ModalRunner::ScopedDialogHook hook([&](QDialog& dialog) {
            EXPECT_EQ(QStringLiteral("dave"), child<QLineEdit>(dialog, "nameEdit")->text());
            child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("david"));
            child<QPushButton>(dialog, "okButton")->click();
            return dialog.result();
        });
        button("editUserBtn")->click();
    }
    EXPECT_EQ(QStringLiteral("david"), d.currentUserName());
    EXPECT_EQ(QStringLiteral("david"), users()->currentItem()->text());

    // Clearing this box counts as a change only if it was ticked, so a newly added user must start
    // with the audio right.
    box(7)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(QStringLiteral("USER MANAGEMENT [david] *"), title());
    // The title grew: let the layouts place it as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage common = d.grab().toImage();
    common.save(folder + QStringLiteral("/usersetup_common_rights.png"));
    child<QTabWidget>(d, "rightsTab")->setCurrentIndex(1);
    // The other tab page needs its layout done before it can be grabbed, just as the title did.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage devices = d.grab().toImage();
    devices.save(folder + QStringLiteral("/usersetup_device_permissions.png"));
    for (const QImage& picture : {common, devices}) {
        EXPECT_TRUE(hasColour(picture, qRgb(0x1b, 0x1f, 0x26)));  // the list's ground
        // A corner that differs from the centre shows that more than one flat colour was painted.
        EXPECT_NE(picture.pixel(5, 5), picture.pixel(picture.width() / 2, picture.height() / 2));
    }
    // Equal pictures would mean that switching the tab had no visible effect.
    EXPECT_NE(common, devices);
    // The rights table keeps the skin's dark ground under the window's sheet.
    child<QTabWidget>(d, "rightsTab")->setCurrentIndex(0);
    // Not one pure white pixel may appear, as it would if a default light background showed
    // through.
    EXPECT_FALSE(hasColour(table()->grab().toImage(), qRgb(0xff, 0xff, 0xff)));
    d.doResetAllChanges();
}

#include "UserDialogsTest.moc"
