#include "ExportCameraPanel.h"

ExportCameraPanel::ExportCameraPanel(QWidget* parent, VideoWidget* videoWidget,
                                     boost::weak_ptr<CameraPanelHost> controller)
    : CameraPanel(parent, videoWidget, controller, true)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { showContextMenu(point); });
}
