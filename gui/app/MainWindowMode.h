#pragma once

#include <QMetaType>

// The main window's mode. A window starts with none and gets its first mode from the
// stored state. Queued signals carry it under the name MainWindowMode, which the
// start-up registers before any window exists.
enum WindowMode {
    WINDOW_MODE_NONE = 0,
    WINDOW_MODE_NORMAL = 1,
    WINDOW_MODE_MAXIMIZED = 2,
    WINDOW_MODE_FULLSCREEN = 3,
    WINDOW_MODE_MINI = 4,
};
Q_DECLARE_METATYPE(WindowMode)
typedef WindowMode MainWindowMode;
