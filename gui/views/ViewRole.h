#pragma once
// What a view shows: live video, playback, either on an independent monitor,
// or an export. VIEW_ROLE_ALARM only travels in the central panel's role
// notice for an alarm tab that became current; no view stores it.

#include <QMetaType>

enum ViewRole {
    VIEW_ROLE_NONE = 0,
    VIEW_ROLE_LIVE = 1,
    VIEW_ROLE_PLAYBACK = 2,
    VIEW_ROLE_MONITOR_LIVE = 3,
    VIEW_ROLE_MONITOR_PLAYBACK = 4,
    VIEW_ROLE_EXPORT = 5,
    VIEW_ROLE_ALARM = 6,
};
Q_DECLARE_METATYPE(ViewRole)
