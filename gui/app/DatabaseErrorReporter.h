#pragma once

#include <functional>

class QWidget;

// Shows every database failure to the operator in an error message box, over the
// window that parentOf gives at that moment (none before the main window exists).
void installDatabaseErrorReporter(std::function<QWidget*()> parentOf);

// The same for the settings file: a file the client refuses to read, a save that failed.
// One box at a time: a failure told while it is open updates it.
void installSettingsErrorReporter(std::function<QWidget*()> parentOf);
