// Language switches while the login dialog (real controller, test database) and
// wait panels are open: they show the chosen language, then English again.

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
#include <memory>
#include <vector>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// In order: the title, the user and password labels, AutoLogin, LOGIN, the quit
// question's title, text and "No", and the wait panel's kind text.
using Texts = std::array<const char*, 9>;

// Expected before the first switch and again after each language is taken away.
const Texts ENGLISH = {"Login", "User ID", "Password", "AutoLogin", "LOGIN", "Close Application",
                       "Do you want to quit QuorelDirurodo Client?", "No", "Loading data..."};

// One row per translated language. The index is what ScopedLanguage takes, and the texts stand in
// the same order as in ENGLISH, because both are compared with the list shownTexts builds.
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
    // Builds the list in the order of Texts: five texts from the form, three from the question,
    // one from the panel, nine in all. A change of the order here needs the same change in the
    // tables.
    QStringList shown;
    shown << dialog.findChild<QLabel*>(QStringLiteral("title"))->text()
          << dialog.findChild<QLabel*>(QStringLiteral("loginLabel"))->text()
          << dialog.findChild<QLabel*>(QStringLiteral("passLabel"))->text()
          << dialog.findChild<QCheckBox*>(QStringLiteral("autologinCheck"))->text()
          << dialog.findChild<QPushButton*>(QStringLiteral("loginButton"))->text();
    // The quit question, answered "No" so that the dialog stays.
    QStringList question{QString(), QString(), QString()};  // stays empty if nothing asks
    // Replaces the three empty strings with what the question shows. If no question comes, the
    // empty ones keep the list at nine entries, so a failure points at the missing texts and not
    // at shifted ones.
    ModalRunner::ScopedDialogHook hook([&](QDialog& asked) {
        question = QStringList{asked.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
                               asked.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
                               asked.findChild<QPushButton*>(QStringLiteral("rejectButton"))->text()};
        static_cast<MessageDialog&>(asked).reject();
        return asked.result();
    });
    // With no user logged in, reject() asks whether to quit before it closes anything, which
    // brings up the question without a click.
    dialog.reject();
    shown << question << panel.text();
    return shown;
}

// Decodes the literals as UTF-8, which the Russian, Ukrainian and German texts need, and gives a
// list that can be compared with shownTexts.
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
    // The panel is a child of the dialog, so both are open during the switches and have to change
    // their texts while they are shown.
    WaitPanel panel(&dialog, WaitPanel::KIND_LOADING);
    panel.show();

    EXPECT_EQ(strings(ENGLISH), shownTexts(dialog, panel));
    for (const auto& language : LANGUAGES) {
        SCOPED_TRACE(language.index);
        {
            // Lives in its own block: its end takes the language away, and the English check after
            // the block depends on that.
            ScopedLanguage scoped(language.index);
            ASSERT_TRUE(scoped.installed());
            EXPECT_EQ(strings(language.texts), shownTexts(dialog, panel));
        }
        EXPECT_EQ(strings(ENGLISH), shownTexts(dialog, panel));
        // The question was answered "No" twice by now. Both widgets must still be open, or the
        // next language would be tested on hidden ones.
        ASSERT_TRUE(dialog.isVisible());
        ASSERT_TRUE(panel.isVisible());
    }
}

// Opens a panel of each kind from 1 to 8 and one with a text of its own, then switches through the
// languages. The eight must follow the language and go back to English; the custom text must stay
// as it was given.
TEST(WaitPanelLanguageTest, SwitchRetranslatesEveryOpenKindAndKeepsACustomText)
{
    useProgramSkin();
    const char* const english[] = {"Requesting server...", "Loading data...",    "Saving data...",
                                   "Refreshing data...",   "Deleting data...",   "Address validation...",
                                   "Searching...",         "Checking for duplicates..."};
    // The texts stand in the order of the kinds: kind 1 is texts[0] and kind 8 is texts[7]. A new
    // kind needs an entry in the English list and in each row here.
    const struct {
        int index;
        const char* texts[8];
    } languages[] = {
        {1, {"Server wird abgefragt...", "Daten werden geladen...", "Daten werden gespeichert...",
             "Daten werden aktualisiert...", "Daten werden gelöscht...", "Adresse wird geprüft...", "Suche läuft...",
             "Suche nach Duplikaten..."}},
        {2, {"Запрос к серверу...", "Загрузка данных...", "Сохранение данных...", "Обновление данных...",
             "Удаление данных...", "Проверка адреса...", "Поиск...", "Проверка на дубликаты..."}},
        {3, {"Запит до сервера...", "Завантаження даних...", "Збереження даних...", "Оновлення даних...",
             "Видалення даних...", "Перевірка адреси...", "Пошук...", "Перевірка на дублікати..."}},
    };
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    // Declared after the parent, so the panels are destroyed before it. The other way round, the
    // parent would delete its children and the pointers would delete them again.
    std::vector<std::unique_ptr<WaitPanel>> panels;
    for (int kind = 1; kind <= 8; ++kind) {
        panels.emplace_back(new WaitPanel(&parent, kind));
        panels.back()->show();
    }
    WaitPanel custom(&parent, WaitPanel::KIND_CUSTOM, "Connecting to the recorder");
    custom.show();
    // Checks the open panels against one language. The kind is printed on a mismatch, since the
    // loop runs over eight of them.
    const auto expectTexts = [&](const char* const* texts) {
        for (int kind = 1; kind <= 8; ++kind) {
            EXPECT_EQ(QString::fromUtf8(texts[kind - 1]), panels[kind - 1]->text()) << kind;
        }
        EXPECT_EQ(QStringLiteral("Connecting to the recorder"), custom.text());
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.index);
        {
            // The switch happens while the panels are open; they are not created again, so the
            // texts can change only by retranslation.
            ScopedLanguage scoped(language.index);
            ASSERT_TRUE(scoped.installed());
            expectTexts(language.texts);
        }
        expectTexts(english);
    }
}
