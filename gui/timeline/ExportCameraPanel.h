#pragma once
// The tile of the export tab's preview: a plain camera tile with its own 100 ms
// poll and the tile's context menu on a right click. It neither expands nor
// closes from its frame.

#include "CameraPanel.h"

#include <boost/weak_ptr.hpp>

class CameraPanelHost;
class VideoWidget;

class ExportCameraPanel : public CameraPanel
{
    Q_OBJECT

public:
    ExportCameraPanel(QWidget* parent, VideoWidget* videoWidget, boost::weak_ptr<CameraPanelHost> controller);

    // Seen only while its export tab is the page shown.
    bool isSeen() const override;
};
