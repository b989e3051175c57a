// A language switch while the login dialog (real controller, test database) and a
// wait panel over it are open: both show the chosen language, then English again.

#include "DatabaseManager.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "ShellTestSupport.h"
#include "TestDatabase.h"
#include "UiController.h"
#include "WaitPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <array>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// In order: the title, the user and password labels, AutoLogin, LOGIN, the quit
// question's title, text and "No", and the wait panel's kind text.
using Texts = std::array<const char*, 9>;

const Texts ENGLISH = {"Login", "User ID", "Password", "AutoLogin", "LOGIN", "Close Application",
                       "Do you want to quit QuorelDirurodo Client?", "No", "Loading data..."};

const struct {
    int index;
    Texts texts;
} LANGUAGES[] = {
    {1, {"Anmeldung", "Benutzer", "Passwort", "Automatisch anmelden", "ANMELDEN", "Anwendung schließen",
         "Möchten Sie QuorelDirurodo Client beenden?", "Nein", "Daten werden geladen..."}},
    {2, {"Вход", "Пользователь", "Пароль", "Автовход", "ВОЙТИ", "Закрытие приложения",
         "Вы хотите выйти из QuorelDirurodo Client?", "Нет", "Загрузка данных..."}},
    {3, {"Вхід", "Користувач", "Пароль", "Автовхід", "УВІЙТИ", "Закриття програми",
         "Ви бажаєте вийти з QuorelDirurodo Client?", "Ні", "Завантаження даних..."}},
};

// The texts the open login dialog, its quit question and the wait panel show now.
QStringList shownTexts(LoginDialog& dialog, WaitPanel& panel)
{
    QStringList shown;
    shown << dialog.findChild<QLabel*>(QStringLiteral("title"))->text()
          << dialog.findChild<QLabel*>(QStringLiteral("loginLabel"))->text()
          << dialog.findChild<QLabel*>(QStringLiteral("passLabel"))->text()
          << dialog.findChild<QCheckBox*>(QStringLiteral("autologinCheck"))->text()
          << dialog.findChild<QPushButton*>(QStringLiteral("loginButton"))->text();
    // The quit question, answered "No" so that the dialog stays.
    QStringList question{QString(), QString(), QString()};  // stays empty if nothing asks
    ModalRunner::ScopedDialogHook hook([&](QDialog& asked) {
        question = QStringList{asked.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
                               asked.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
                               asked.findChild<QPushButton*>(QStringLiteral("rejectButton"))->text()};
        static_cast<MessageDialog&>(asked).reject();
        return asked.result();
    });
    dialog.reject();
    shown << question << panel.text();
    return shown;
}

QStringList strings(const Texts& texts)
{
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

}  // namespace

TEST(LoginLanguageTest, SwitchShowsTheLanguageInTheLoginDialogAndTheWaitPanelAndEnglishAfterSwitchingBack)
{
    useProgramSkin();
    TestDatabase::reset();
    boost::shared_ptr<UiController> controller(new UiController(ConfigSettings()));
    LoginDialog dialog(controller, nullptr);
    dialog.show();
    WaitPanel panel(&dialog, WaitPanel::KIND_LOADING);
    panel.show();

    EXPECT_EQ(strings(ENGLISH), shownTexts(dialog, panel));
    for (const auto& language : LANGUAGES) {
        SCOPED_TRACE(language.index);
        {
            ScopedLanguage scoped(language.index);
            ASSERT_TRUE(scoped.installed());
            EXPECT_EQ(strings(language.texts), shownTexts(dialog, panel));
        }
        EXPECT_EQ(strings(ENGLISH), shownTexts(dialog, panel));
        ASSERT_TRUE(dialog.isVisible());
        ASSERT_TRUE(panel.isVisible());
    }
}
