#include "ExportCameraPanel.h"

#include <QStackedWidget>

ExportCameraPanel::ExportCameraPanel(QWidget* parent, VideoWidget* videoWidget,
                                     boost::weak_ptr<CameraPanelHost> controller)
    : CameraPanel(parent, videoWidget, controller, true)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { showContextMenu(point); });
}

bool ExportCameraPanel::isSeen() const
{
    // An export tab left for another keeps its preview's channel; a start still queued
    // must not wake it there. Qt sends no hide event to a page that was never shown, so
    // each stack on the way up is asked for its current page.
    for (const QWidget* page = this; page->parentWidget() != nullptr; page = page->parentWidget()) {
        const auto* stack = qobject_cast<const QStackedWidget*>(page->parentWidget());
        if (stack != nullptr && stack->currentWidget() != page) {
            return false;
        }
    }
    return true;
}
