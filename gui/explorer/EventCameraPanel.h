#pragma once
// The camera tile of the event panel: it shows the chosen event's camera,
// server, event name and time on its overlay. It has no controller, so it
// takes no channel of its own.

#include "CameraPanel.h"

struct Event;
class VideoWidget;

class EventCameraPanel : public CameraPanel
{
    Q_OBJECT

public:
    EventCameraPanel(QWidget* parent, VideoWidget* videoWidget = nullptr);

    // Without an overlay (the tile makes it with a channel) nothing shows.
    void setEvent(const Event* event);
    // No event: no names, and no picture to show.
    void clearEvent();
};
