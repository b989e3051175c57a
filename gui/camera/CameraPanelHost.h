#pragma once
// What a camera tile asks of the program around it: the logged-in user's
// session, the live mode, and the main window's panels (the central panel's
// channel restriction and current tab, the timeline's quick playback, the tray
// message, the window mode, the mouse mode and the layouts). The central panel
// provides it; tiles hold it weakly, and a tile made without one (the event
// panel's) does none of these things.
//
// The one recorder client of the process is reached through client(); the
// program sets it when it creates the client and clears it before deleting it.

#include "CameraActionMode.h"

#include <QString>

#include <boost/weak_ptr.hpp>

class CameraLayoutPanel;
class CameraPanel;
class ChannelInfo;
class RsClient;
class RsClientStreamService;
class UiController;
class UserSession;

class CameraPanelHost
{
public:
    // The central panel's current tab, as far as a tile's overlay cares.
    enum CurrentTab
    {
        TAB_OTHER = 0,        // none, or a page that is neither a camera view nor the export tab
        TAB_CAMERAS_VIEW = 1, // a camera view in its normal state
        TAB_ALARM_VIEW = 2,   // a camera view in the alarm state
        TAB_EXPORT = 3,       // the export tab
    };

    virtual ~CameraPanelHost() = default;

    virtual UserSession* userSession() const = 0;
    virtual bool liveMode() const = 0;
    virtual CurrentTab currentTab() const = 0;
    // The central panel's restriction for the current tab's role, without the
    // server-rights test.
    virtual bool isChannelRestricted(const ChannelInfo& channel) = 0;
    // The timeline panel's quick playback of the tile's channel.
    virtual void quickPlayback(unsigned secs, CameraPanel* camera) = 0;
    // The main window's tray message with the information icon.
    virtual void showSystrayMessage(const QString& text) = 0;

    // What the tile's context menu offers of the main window. Every host answers
    // these itself; one without a main window says so in its own class.
    virtual boost::weak_ptr<UiController> uiController() const = 0;
    virtual bool isFullScreenMode() const = 0;
    virtual void setFullScreenMode(bool on) = 0;
    virtual CameraActionMode camerasActionMode() const = 0;
    virtual void setCamerasActionMode(CameraActionMode mode) = 0;
    // The menu bar's layout panel, whose layouts "Set Layout" offers.
    virtual CameraLayoutPanel* layoutPanel() const = 0;

    static RsClient* client();
    static void setClient(RsClient* client);
    // The client's stream service; a failed internal check without a client.
    static RsClientStreamService* streamService();
};
