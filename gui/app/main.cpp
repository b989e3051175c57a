// quorel-client: the surveillance client's program.

#include "Client.h"
#include "ClientMetaTypes.h"
#include "ConfigFile.h"
#include "DatabaseErrorReporter.h"
#include "DatabaseManager.h"
#include "LogSetup.h"
#include "Logging.h"
#include "MainView.h"
#include "MainWindow.h"
#include "QuorelApplication.h"
#include "SkinPaths.h"
#include "System.h"
#include "TerminationSignals.h"
#include "UiController.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <boost/shared_ptr.hpp>

#include <memory>

namespace {

const char* const LOG_CLASS_APP = "QuorelApplication";

// A termination signal ends the program as the operator would: through the main
// window's exit once it exists, else by leaving every running loop. Nobody is there to
// click: a failure on the way out is logged, not shown in a box that waits.
void endOnSignal(const boost::shared_ptr<UiController>& controller)
{
    ConfigFile::setErrorReporter(nullptr);
    DatabaseManager::setErrorReporter(nullptr);
    MainView* window = controller ? controller->mainWindowView() : nullptr;
    if (window) {
        QMetaObject::invokeMethod(controller->mainView(), [window]() { window->exit(); }, Qt::QueuedConnection);
        return;
    }
    QCoreApplication::quit();
}

int run(QuorelApplication& app, char* programPath)
{
    boost::shared_ptr<UiController> controller;
    // The window's build lets events through (the single-instance channel answers then),
    // so a signal can be read before there is a window to exit or a loop to leave: it is
    // remembered and honoured once the window exists.
    bool endRequested = false;
    TerminationSignals terminationSignals([&controller, &endRequested](int) {
        endRequested = true;
        endOnSignal(controller);
    });
    // The reporters read the controller of this frame: they go with it. A copy that
    // ends before it knows it runs leaves the log file alone: it may be a running copy's.
    struct Cleanup {
        ~Cleanup()
        {
            DatabaseManager::setErrorReporter(nullptr);
            ConfigFile::setErrorReporter(nullptr);
            dropHeldLog();
        }
    } cleanup;

    registerClientMetaTypes();
    initSkinPaths();

    const auto dialogParent = [&controller]() -> QWidget* { return controller ? controller->mainView() : nullptr; };
    installSettingsErrorReporter(dialogParent);
    installDatabaseErrorReporter(dialogParent);

    ConfigFile::setDefaultWindowGeometry(defaultWindowGeometry);
    ConfigSettings state;
    // A settings file the client refuses has been shown with its reason; without it
    // there is no database to reach.
    if (!ConfigFile::load(state) || !DatabaseManager::open()) {
        terminateWscript();
        return 1;
    }

    const int others = System::GetProcessCount(System::GetUserName());
    if (others >= 2) {
        Logger::Log(LOG_INFO, LOG_CLASS_APP, "%d instances of Client application is already started", others);
        return 0;
    }
    if (!app.checkSingleInstance(programPath)) {
        Logger::Log(LOG_INFO, LOG_CLASS_APP, "Client application is already started");
        return 0;
    }
    openLogFile();
    initStandardError(state);

    controller.reset(new UiController(state));
    MainWindow* window = new MainWindow(controller);
    controller->setMainWindow(window);
    if (endRequested) {
        window->exit();
    } else {
        window->showLoginDialog(false);
    }
    // Quitting from the login dialog has already ended the program.
    const int code = window->isExiting() ? 0 : app.exec();

    delete controller->mainView();
    QuorelApplication::deleteClient();
    controller.reset();
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));

    const DebugSettings debug = ConfigFile::loadDebugSettings();
    // Beside a running copy, this one's log file is that copy's: until the single-instance
    // check lets this one run, its lines are kept in memory, so that a second start never
    // writes into that file nor rolls it over. A copy that finds no other copy of itself
    // has no one to disturb and writes at once (its start-up failures are read there).
    const bool alone = System::GetProcessCount(System::GetUserName()) == 0;
    initLogging(debug, alone ? LogFileStart::Open : LogFileStart::Held);

    QuorelApplication app(argc, argv);
    return run(app, argv[0]);
}
