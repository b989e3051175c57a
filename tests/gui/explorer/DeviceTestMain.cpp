// The application object as the program makes it, with its one recorder client; the
// settings file and the key of the stored passwords in a folder of the run's own.

#include "ClientMetaTypes.h"
#include "MissingTargetGtest.h"
#include "QuorelApplication.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    // Kept to the end of the process: Qt's offscreen platform loses its screens with it.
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
