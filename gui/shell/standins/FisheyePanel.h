/*
 * A frame that remembers the camera last given to it; the pointer is not owned, and null means no
 * camera.
 */
#pragma once
// Stand-in until the fisheye control panel lands.

#include <QFrame>

class CameraPanel;

class FisheyePanel : public QFrame
{
    Q_OBJECT

public:
    explicit FisheyePanel(QWidget* parent = nullptr) : QFrame(parent) { setObjectName(QStringLiteral("fisheyePanel")); }

    void setCamera(CameraPanel* camera) { m_camera = camera; }
    CameraPanel* camera() const { return m_camera; }

private:
    CameraPanel* m_camera = nullptr;
};
