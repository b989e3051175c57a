#pragma once
// The player that draws into a tile's window, for tests. Player handles are counted
// from 1, so the few a test makes are found by asking each in turn.

#include "CameraConnection.h"
#include "CameraPanel.h"
#include "RsPlayHooks.h"
#include "RsVideoOutputSink.h"

#include <algorithm>

inline RSPlayHandle PlayerOf(CameraPanel* tile)
{
    if (!tile->connection() || !tile->connection()->sink()) {
        return 0;
    }
    const RsWindow window = tile->connection()->sink()->GetWindow();
    for (RSPlayHandle handle = 1; handle < 4096; ++handle) {
        rsplay::PlayerState state;
        if (rsplay::GetPlayerState(handle, state) &&
            std::find(state.windows.begin(), state.windows.end(), window) != state.windows.end()) {
            return handle;
        }
    }
    return 0;
}
