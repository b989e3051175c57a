#pragma once
// The state of a camera tile, as the tile keeps it and its overlay shows it.

#include <QMetaType>

enum CameraAssignedState
{
    CAMERA_STATE_NONE = 0,          // no channel
    CAMERA_STATE_PENDING = 1,       // a channel, but its recorder or the channel is not there yet
    CAMERA_STATE_CONNECTING = 2,    // connected, the stream is being asked for
    CAMERA_STATE_BUFFERING = 3,     // asked for, no picture time yet
    CAMERA_STATE_PLAYING = 4,       // pictures arrive
    CAMERA_STATE_NO_STREAM = 5,     // connected, but stopped, unavailable or lost
    CAMERA_STATE_ACCESS_DENIED = 6, // shown by the overlay only
};

Q_DECLARE_METATYPE(CameraAssignedState)
