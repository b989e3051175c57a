// The login dialog with the real controller against the test database, under the
// program's skin and languages.

#include "DatabaseManager.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "PasswordHash.h"
#include "ShellTestSupport.h"
#include "TestDatabase.h"
#include "UiController.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// Fixture for the login dialog. SetUp resets the database, stores two accounts and builds the
// controller and then the dialog on it, so a test starts with no one logged in. The accessors find
// widgets by object name, which makes the names in the form part of what these tests rely on:
// renaming one there breaks the lookup here, not the build.
class LoginDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useProgramSkin();
        TestDatabase::reset();
        // Two accounts, so that a test can tell the acting user from another one. The password is
        // "pw-" plus the name, so bob logs in with "pw-bob".
        for (const char* name : {"admin", "bob"}) {
            // insertUser hands the new id back through this variable, and the rights and settings
            // are stored under it, so the account has to be inserted first.
            int id = -1;
            ASSERT_TRUE(DatabaseManager::insertUser(
                UserRecord(QString::fromLatin1(name), PasswordHash::make(QStringLiteral("pw-") + name), QString(), 0), id));
            ASSERT_TRUE(DatabaseManager::insertUserRights(id));
            ASSERT_TRUE(DatabaseManager::insertDefaultSettings(id, 0));
        }
        m_controller.reset(new UiController(ConfigSettings()));
        m_dialog.reset(new LoginDialog(m_controller, nullptr));
    }
    void TearDown() override
    {
        // Reverse of the order in SetUp: the dialog was given the controller, so it goes first.
        m_dialog.reset();
        m_controller.reset();
    }

    // Looks a widget up by type and object name. EXPECT is used because gtest's ASSERT macros
    // cannot stand in a function that returns a value; the name in the message tells which lookup
    // failed.
    template <typename T>
    T* child(const char* name)
    {
        T* widget = m_dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, widget) << name;
        return widget;
    }
    QLineEdit* user() { return child<QLineEdit>("loginEdit"); }
    QLineEdit* password() { return child<QLineEdit>("passEdit"); }
    QPushButton* loginButton() { return child<QPushButton>("loginButton"); }
    QLabel* errorIcon() { return child<QLabel>("errorIcon"); }
    QCheckBox* autologin() { return child<QCheckBox>("autologinCheck"); }

    // Reads the mark from the database, not from the check box. The name starts empty, so a lookup
    // that finds no marked user reads as an empty string.
    static QString autologinUser()
    {
        QString name;
        DatabaseManager::autologinUserName(name);
        return name;
    }

    boost::shared_ptr<UiController> m_controller;
    std::unique_ptr<LoginDialog> m_dialog;
};

}  // namespace

TEST_F(LoginDialogTest, FirstShowOffersAdminAndLoginIsEnabledExactlyWhileAUserIsEntered)
{
    // The spy must exist before show(), or the first of the two signals counted at the end is
    // missed.
    QSignalSpy shown(m_dialog.get(), &LoginDialog::shown);
    m_dialog->show();
    EXPECT_EQ(QStringLiteral("admin"), user()->text());
    EXPECT_TRUE(password()->text().isEmpty());
    EXPECT_FALSE(autologin()->isChecked());
    EXPECT_TRUE(loginButton()->isEnabled());
    EXPECT_TRUE(loginButton()->isDefault());
    // Drags start on the title frame only.
    EXPECT_EQ(QRect(QPoint(0, 0), child<QFrame>("titleFrame")->size()), m_dialog->dragArea());

    // Typing and clearing a password leaves the button enabled, while an empty user name disables
    // it: the button depends on the user field alone.
    QTest::keyClicks(password(), QStringLiteral("x"));
    password()->clear();
    EXPECT_TRUE(loginButton()->isEnabled());
    user()->clear();
    EXPECT_FALSE(loginButton()->isEnabled());
    QTest::keyClicks(user(), QStringLiteral("b"));
    EXPECT_TRUE(loginButton()->isEnabled());

    m_dialog->hide();
    // One signal for showing and one for hiding. ASSERT, because the next lines read both entries.
    ASSERT_EQ(2, shown.size());
    EXPECT_TRUE(shown.at(0).at(0).toBool());
    EXPECT_FALSE(shown.at(1).at(0).toBool());
}

TEST_F(LoginDialogTest, WrongPasswordShowsTheErrorKeepsBothFieldsTheRightOneAcceptsAndMarksAutologin)
{
    m_dialog->show();
    user()->setText(QStringLiteral("bob"));
    QTest::keyClicks(password(), QStringLiteral("wrong"));
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    EXPECT_TRUE(errorIcon()->isVisible());
    EXPECT_EQ(QStringLiteral("bob"), user()->text());
    EXPECT_EQ(QStringLiteral("wrong"), password()->text());
    EXPECT_FALSE(m_controller->userSession()->isLogged());
    EXPECT_TRUE(m_dialog->isVisible());

    // One edit is enough to take the icon away, even though the remaining "wron" is still not the
    // password.
    QTest::keyClick(password(), Qt::Key_Backspace);
    EXPECT_FALSE(errorIcon()->isVisible());

    password()->setText(QStringLiteral("pw-bob"));
    autologin()->setChecked(true);
    // Return in the password field has to log in as a click on the button does.
    QTest::keyClick(password(), Qt::Key_Return);
    EXPECT_EQ(QDialog::Accepted, m_dialog->result());
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(QStringLiteral("bob"), m_controller->currentUserName());
    EXPECT_EQ(QStringLiteral("bob"), autologinUser());
    // Hidden: the password is gone.
    EXPECT_TRUE(password()->text().isEmpty());

    // A login with AutoLogin unchecked clears every mark, also another user's.
    m_controller->logout();
    m_dialog->show();
    user()->setText(QStringLiteral("admin"));
    password()->setText(QStringLiteral("pw-admin"));
    autologin()->setChecked(false);
    // Bob carries the mark from the login above, so an empty result below shows that admin's login
    // cleared a mark that was not admin's own.
    m_dialog->login();
    EXPECT_EQ(QDialog::Accepted, m_dialog->result());
    EXPECT_TRUE(autologinUser().isEmpty());
}

TEST_F(LoginDialogTest, ClosingWithoutALoggedInUserAsksWhetherToQuit)
{
    m_dialog->show();
    QSignalSpy quit(m_dialog.get(), &LoginDialog::quitRequested);
    QString title;
    QString text;
    QString noText;
    // The hook captures this by reference, so changing it later changes how the next question is
    // answered.
    int answer = QDialog::Rejected;
    ModalRunner::ScopedDialogHook hook([&](QDialog& dialog) {
        title = dialog.findChild<QLabel*>(QStringLiteral("titleLabel"))->text();
        text = dialog.findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
        QPushButton* no = dialog.findChild<QPushButton*>(QStringLiteral("rejectButton"));
        // isVisibleTo tells whether the button would show with its dialog, so the text is read
        // even if the dialog itself is not on screen. A hidden button counts as no text.
        noText = no && no->isVisibleTo(&dialog) ? no->text() : QString();
        if (answer == QDialog::Accepted) {
            static_cast<MessageDialog&>(dialog).accept();
        } else {
            static_cast<MessageDialog&>(dialog).reject();
        }
        return dialog.result();
    });

    // "No" (and the close button, Escape) keep the dialog.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(QStringLiteral("Close Application"), title);
    EXPECT_EQ(QStringLiteral("Do you want to quit QuorelDirurodo Client?"), text);
    EXPECT_EQ(QStringLiteral("No"), noText);
    EXPECT_TRUE(m_dialog->isVisible());
    QTest::mouseClick(child<QPushButton>("closeButton"), Qt::LeftButton);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(0, quit.size());

    answer = QDialog::Accepted;
    // Answered with yes, the dialog closes with the result Rejected and emits quitRequested once.
    // The result alone does not tell quitting from other ways of closing.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(QDialog::Rejected, m_dialog->result());
    EXPECT_EQ(1, quit.size());

    // Logged in: it closes at once, nothing asked.
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("pw-admin")));
    // Cleared so that an empty title afterwards proves the hook did not run again.
    title.clear();
    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_TRUE(title.isEmpty());
    EXPECT_EQ(1, quit.size());
}

TEST_F(LoginDialogTest, LanguageSwitchTranslatesTheFormAndHidingSetsThePlainTitleBack)
{
    m_dialog->show();
    QLabel* title = child<QLabel>("title");
    {
        ScopedLanguage german(1);
        ASSERT_TRUE(german.installed());
        EXPECT_EQ(QStringLiteral("Anmeldung"), title->text());
        EXPECT_EQ(QStringLiteral("ANMELDEN"), loginButton()->text());
        m_dialog->hide();
        // Hiding resets the title to the untranslated word although German is still installed; the
        // button keeps its German text, so the reset concerns the title.
        EXPECT_EQ(QStringLiteral("Login"), title->text());
        EXPECT_EQ(QStringLiteral("ANMELDEN"), loginButton()->text());
    }
    // The end of the block took German away while the dialog was hidden, and the form still went
    // back to English.
    EXPECT_EQ(QStringLiteral("LOGIN"), loginButton()->text());
    EXPECT_EQ(QStringLiteral("User ID"), child<QLabel>("loginLabel")->text());
}
