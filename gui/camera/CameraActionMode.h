#pragma once
// The mouse mode of camera tiles.

#include <QMetaType>

enum CameraActionMode
{
    CAMERA_ACTION_DRAG = 0,
    CAMERA_ACTION_PAN = 1,
    CAMERA_ACTION_ZOOM_IN = 2,
    CAMERA_ACTION_ZOOM_OUT = 3,
    CAMERA_ACTION_DRAW = 4,
    CAMERA_ACTION_NONE = 5,
    CAMERA_ACTION_COUNT = 6,
};

Q_DECLARE_METATYPE(CameraActionMode)
