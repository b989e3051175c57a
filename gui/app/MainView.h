#pragma once
// What the controller and the panels below the main window ask of it. The window's
// library comes after theirs, so they reach it through this interface; the main
// window fills every operation in, and the compiler names any it leaves out.

#include "MainWindowState.h"
#include "../camera/CameraActionMode.h"

#include <QString>
#include <QSystemTrayIcon>

class CameraLayoutPanel;

class MainView
{
public:
    virtual ~MainView() = default;

    // The geometries and the mode the settings file keeps.
    virtual MainWindowState state() const = 0;
    virtual void setState(const MainWindowState& state) = 0;

    // The menu panel's LIVE button is checked.
    virtual bool isLiveMode() const = 0;

    virtual bool isFullScreenMode() const = 0;
    // On: full screen; off: back to the mode before it.
    virtual void setFullScreenMode(bool on) = 0;

    // The camera mouse mode of the menu panel, which hands a change on to every view.
    virtual CameraActionMode camerasActionMode() const = 0;
    virtual void setCamerasActionMode(CameraActionMode mode) = 0;

    // The menu panel's layout chooser.
    virtual CameraLayoutPanel* layoutPanel() const = 0;

    virtual void showSystrayMessage(QString message, QSystemTrayIcon::MessageIcon icon) = 0;
    virtual void execWaitPanel(const char* dbgSender) = 0;
    // The tray notice of an alarm (an alarm tab's message).
    virtual void notifyAlarmMessage(QString message) = 0;
    // The width of the side panels when they are open.
    virtual int controlPanelWidth() const = 0;
    // The orderly end of the program.
    virtual void exit() = 0;
};
