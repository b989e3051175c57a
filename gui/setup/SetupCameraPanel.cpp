/*
 * Passes everything on to CameraPanel, fixing its last argument to true.
 */
#include "SetupCameraPanel.h"

SetupCameraPanel::SetupCameraPanel(QWidget* parent, VideoWidget* videoWidget,
                                   boost::weak_ptr<CameraPanelHost> controller)
    : CameraPanel(parent, videoWidget, controller, true)
{
}
