#pragma once
// Stand-in until the camera tiles land: a tile with its channel and its view.

#include "Types.h"

#include <QWidget>

class CamerasView;

class CameraPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CameraPanel(QWidget* parent = nullptr) : QWidget(parent) {}

    ChannelInfo channel() const { return m_channel; }
    void setChannel(const ChannelInfo& channel) { m_channel = channel; }
    CamerasView* camerasView() const { return m_view; }
    void setCamerasView(CamerasView* view) { m_view = view; }

private:
    ChannelInfo m_channel;
    CamerasView* m_view = nullptr;
};
