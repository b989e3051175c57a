#pragma once
// Stand-in until the camera tiles bring their own: the tiles' mouse mode.

#include <QMetaType>

enum CameraActionMode {
    CAMERA_ACTION_DRAG = 0,
    CAMERA_ACTION_PAN = 1,
    CAMERA_ACTION_ZOOM_IN = 2,
    CAMERA_ACTION_ZOOM_OUT = 3,
    CAMERA_ACTION_DRAW = 4,
    CAMERA_ACTION_NONE = 5,
};
Q_DECLARE_METATYPE(CameraActionMode)
