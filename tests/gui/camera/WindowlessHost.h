#pragma once
// A tiles' host without a main window, for tests: no controller, a window that stays
// normal, the drag mode kept as it is, no layouts. The rest is the test's own.

#include "CameraPanelHost.h"

#include <boost/weak_ptr.hpp>

class WindowlessHost : public CameraPanelHost
{
public:
    boost::weak_ptr<UiController> uiController() const override { return boost::weak_ptr<UiController>(); }
    bool isFullScreenMode() const override { return false; }
    void setFullScreenMode(bool) override {}
    CameraActionMode camerasActionMode() const override { return CAMERA_ACTION_DRAG; }
    void setCamerasActionMode(CameraActionMode) override {}
    CameraLayoutPanel* layoutPanel() const override { return nullptr; }
};
