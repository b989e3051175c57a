// The main of the main window's tests: the application object as the program makes it,
// the settings in a folder of the run's own, the test database.

#include "ClientMetaTypes.h"
#include "MissingTargetGtest.h"
#include "QuorelApplication.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    // Kept to the end of the process, as in the other widget tests.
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
