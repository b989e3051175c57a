#pragma once
// Stand-in until the views area brings its own: the role of a tab or monitor view.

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
