/*
 * Writes an event's names and time to the camera tile's overlay, or blanks them, without keeping
 * the event.
 */
#include "EventCameraPanel.h"

#include "CameraIndicatorPanel.h"
#include "CameraPanelHost.h"
#include "Event.h"

EventCameraPanel::EventCameraPanel(QWidget* parent, VideoWidget* videoWidget)
    : CameraPanel(parent, videoWidget, boost::weak_ptr<CameraPanelHost>(), true)
{
}

void EventCameraPanel::setEvent(const Event* event)
{
    CameraIndicatorPanel* panel = existingIndicatorPanel();
    // A null event leaves the previous text standing; blanking it is left to clearEvent().
    if (panel == nullptr || event == nullptr) {
        return;
    }
    panel->setCameraName(event->cameraName);
    panel->setServerName(event->serverName);
    panel->setEventName(event->eventName);
    panel->setDateTime(event->time.dateTime(), false, false);
}

void EventCameraPanel::clearEvent()
{
    // Fetched anew on each call, since the overlay may not exist yet.
    CameraIndicatorPanel* panel = existingIndicatorPanel();
    if (panel == nullptr) {
        return;
    }
    panel->setCameraName(QString());
    panel->setServerName(QString());
    panel->setEventName(QString());
    panel->setDateTime(QDateTime(), true, false);
}
