// The main of widget tests: one QApplication for the whole run, created before the
// first test so that widgets, pixmaps and style sheets can be made in any of them.

#include "MissingTargetGtest.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // Kept to the end of the process: Qt 5.15's offscreen platform loses its screen
    // objects when the application object is destroyed, which the leak check reports.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    installMissingTargetGtestGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return missingTargetResult(RUN_ALL_TESTS());
}
