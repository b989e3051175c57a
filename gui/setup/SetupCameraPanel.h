#pragma once

#include "CameraPanel.h"

// The tile of a camera view of the setup kind: a camera tile in every respect, but one
// that polls its output with its own 100 ms timer rather than its view's.
class SetupCameraPanel : public CameraPanel
{
    Q_OBJECT

public:
    SetupCameraPanel(QWidget* parent, VideoWidget* videoWidget, boost::weak_ptr<CameraPanelHost> controller);
};
