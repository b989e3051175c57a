// Shows the login dialog with the real controller for the acceptance grabs: a
// throw-away database of the tests' role (PostgreSQL on localhost) holding the user
// "admin" with the password "pw-admin", the skin and a language loaded as the client
// loads them. Prints "AT <name> <x> <y>" for the dialog's visible buttons and edits,
// then "WINDOW <X id>" once it is on screen; "ERROR <X id>" each time a failed login
// shows the error icon, "QUESTION <X id>" when the quit question is on screen, then
// "USER <name>" or "QUIT" at the end. The exit code is exec()'s result; 3 when the
// database cannot be made.
//
//   quorel-login-gallery [language index]

#include "../app/MissingTargetGuard.h"
#include "DatabaseManager.h"
#include "LoginDialog.h"
#include "PasswordHash.h"
#include "SkinPaths.h"
#include "TestDbRole.h"
#include "Translations.h"
#include "UiController.h"
#include "UserSession.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>

#include <unistd.h>

namespace {

const QString DATABASE = QStringLiteral("quorel_login_gallery_%1").arg(::getpid());

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray windowId(QWidget* widget)
{
    return QByteArray::number(static_cast<qulonglong>(widget->winId()));
}

// The schema and one user, as a fresh installation holds them.
bool makeDatabase()
{
    if (!TestDbRole::dropDatabaseReporting(DATABASE)
        || !TestDbRole::execReporting(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8'").arg(DATABASE))
        || !DatabaseManager::open(TestDbRole::settings(DATABASE))) {
        return false;
    }
    QFile schema(QString::fromLocal8Bit(qgetenv("QUOREL_SOURCE_DIR")) + QStringLiteral("/resources/database/schema.sql"));
    QSqlQuery q;
    if (!schema.open(QIODevice::ReadOnly) || !q.exec(QString::fromUtf8(schema.readAll()))) {
        std::fprintf(stderr, "quorel-login-gallery: schema: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    int id = -1;
    return DatabaseManager::insertUser(
               UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("pw-admin")), QString(), 0), id)
        && DatabaseManager::insertUserRights(id) && DatabaseManager::insertDefaultSettings(id, 0);
}

void dropDatabase()
{
    DatabaseManager::close();
    TestDbRole::dropDatabaseReporting(DATABASE);
}

bool exposed(QWidget* widget)
{
    return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

// Watches the screen: the dialog's first appearance, the error icon coming up, the quit question.
void announce(LoginDialog* dialog)
{
    QTimer* poll = new QTimer(dialog);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog] {
        static bool windowSaid = false;
        static bool errorShown = false;
        static QWidget* question = nullptr;
        if (!windowSaid && exposed(dialog)) {
            windowSaid = true;
            // Let the first paint reach the server before anyone grabs.
            QTimer::singleShot(300, dialog, [dialog] {
                QList<QWidget*> targets;
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    targets << button;
                }
                for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                    targets << edit;
                }
                for (QWidget* target : targets) {
                    if (target->isVisible()) {
                        const QPoint centre = target->mapTo(dialog, target->rect().center());
                        say(QStringLiteral("AT %1 %2 %3").arg(target->objectName()).arg(centre.x()).arg(centre.y()).toUtf8());
                    }
                }
                say("WINDOW " + windowId(dialog));
            });
        }
        const bool error = dialog->findChild<QLabel*>(QStringLiteral("errorIcon"))->isVisible();
        if (error && !errorShown) {
            QTimer::singleShot(300, dialog, [dialog] { say("ERROR " + windowId(dialog)); });
        }
        errorShown = error;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != dialog && modal != question && exposed(modal)) {
            question = modal;
            QTimer::singleShot(300, modal, [modal] {
                const QPushButton* ok = modal->findChild<QPushButton*>(QStringLiteral("acceptButton"));
                const QPoint centre = ok->mapTo(modal, ok->rect().center());
                say(QStringLiteral("AT question.acceptButton %1 %2").arg(centre.x()).arg(centre.y()).toUtf8());
                say("QUESTION " + windowId(modal));
            });
        }
    });
    poll->start();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A missing target shows as "MISSING TARGET:" in the output, which the acceptance run fails on.
    installMissingTargetGuard();
    initSkinPaths();
    QTranslator translator;
    if (argc > 1 && loadTranslationFile(translator, QByteArray(argv[1]).toInt())) {
        QCoreApplication::installTranslator(&translator);
    }
    if (!makeDatabase()) {
        dropDatabase();
        return 3;
    }
    int result = 0;
    {
        boost::shared_ptr<UiController> controller(new UiController(ConfigSettings()));
        LoginDialog dialog(controller, nullptr);
        QObject::connect(&dialog, &LoginDialog::quitRequested, [] { say("QUIT"); });
        announce(&dialog);
        result = dialog.exec();
        if (controller->userSession()->isLogged()) {
            say("USER " + controller->currentUserName().toUtf8());
        }
    }
    dropDatabase();
    return result;
}
