#pragma once

#include "MainView.h"
#include "ServerInfo.h"
#include "UserSession.h"
#include "ViewRole.h"
#include "WindowMode.h"

#include <QByteArray>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <set>
#include <string>

class AlarmEventSource;
class BorderFrame;
class CameraPanel;
class CentralPanel;
class ClientSetupDialog;
class ControlPanel;
class EventPanel;
class ExplorerPanel;
class LeftPanel;
class LoginDialog;
class MenuPanel;

class TabPanel;
class TimeLinePanel;
class TrayBox;
class UiController;
class UserSetupDialog;
class WaitPanel;
class WindowLock;

// The client's one top-level window. Frameless: it paints its border through the
// border frame, moves when dragged and resizes through sixteen thin frames around its
// content. It creates every panel of the shell, wires them to each other, carries the
// login flow, the window modes, the lock over all windows, the tray notices and the
// orderly exit.
class MainWindow : public QLabel, public UserSessionObserver, public MainView
{
    Q_OBJECT
    Q_PROPERTY(WindowMode windowMode READ windowMode WRITE setWindowModeProperty)
    Q_PROPERTY(MainWindowState state READ state WRITE setState)

public:
    MainWindow(boost::shared_ptr<UiController> controller, QWidget* parent = nullptr);
    ~MainWindow() override;

    void userSessionUpdated(UserSession* session) override;

    TimeLinePanel* timeLinePanel() const { return m_timeLinePanel; }
    CentralPanel* centralPanel() const { return m_centralPanel; }
    LeftPanel* leftPanel() const { return m_leftPanel; }
    MenuPanel* menuPanel() const { return m_menuPanel; }
    TabPanel* tabPanel() const { return m_tabPanel; }
    ControlPanel* controlPanel() const { return m_controlPanel; }
    ExplorerPanel* explorerPanel() const { return m_explorerPanel; }
    EventPanel* eventPanel() const { return m_eventPanel; }
    AlarmEventSource* alarmEventSource() const { return m_alarmEventSource; }
    TrayBox* trayBox() const { return m_trayBox; }
    BorderFrame* borderFrame() const { return m_borderFrame; }
    LoginDialog* loginDialog();
    QWidget* loginShadow() const { return m_loginShadow; }
    WaitPanel* uiWaitPanel() const { return m_uiWaitPanel; }
    WaitPanel* dvrWaitPanel() const { return m_dvrWaitPanel; }
    const QList<QWidget*>& resizers() const { return m_resizers; }
    ClientSetupDialog* clientSetupDialog() const { return m_clientSetupDialog; }
    UserSetupDialog* userSetupDialog() const { return m_userSetupDialog; }

    WindowMode windowMode() const { return m_windowMode; }
    WindowMode previousWindowMode() const { return m_previousWindowMode; }
    void setWindowMode(WindowMode mode, bool force);
    // The mode slot of a mode: Maximized, FullScreen and Mini their own, any other Normal.
    void showMode(WindowMode mode);
    // The smallest size the window may take in a mode.
    void applyMinimumSize(WindowMode mode);
    // In Normal mode the window's geometry now becomes the one Normal mode returns to.
    void saveNormalGeometry();
    // The folder of the skin the window's style sheet comes from ("styles/mainwindow.css").
    QString skinFolder() const { return m_skinFolder; }
    void setSkinFolder(const QString& path);
    // The lock's flag and keyboard hook alone, without the setting, the menu, the
    // window's place or its being on top: true when the lock was switched.
    bool setOverAllWindowsFlag(bool on);
    // The wait panels shown or closed at once, without their delays.
    void showDvrWaitPanelNow(bool show);
    void showUiWaitPanel(bool show);
    // The system's text for the last failed call (errno), with a line break after it.
    static QString lastSystemErrorText();
    MainWindowState state() const override;
    void setState(const MainWindowState& state) override;
    bool isFullScreenMode() const override { return m_windowMode == WINDOW_MODE_FULLSCREEN; }
    void setFullScreenMode(bool on) override;
    int controlPanelWidth() const override;
    bool isLiveMode() const override;
    CameraActionMode camerasActionMode() const override;
    void setCamerasActionMode(CameraActionMode mode) override;
    CameraLayoutPanel* layoutPanel() const override;
    bool isMaximizedMode() const { return m_windowMode == WINDOW_MODE_MAXIMIZED; }
    bool isMiniMode() const { return m_windowMode == WINDOW_MODE_MINI; }
    bool isNormalMode() const { return m_windowMode == WINDOW_MODE_NORMAL; }
    bool isOverAllWindowsMode() const { return m_overAllWindows; }
    // The exit has begun (the program is ending).
    bool isExiting() const { return m_exiting; }
    void leaveFullScreen();
    static double scaleFactor() { return 1.0; }
    // The rectangle a maximized window takes on its screen now.
    QRect maximizedRect() const;
    // Replaces the lock over all windows (the tests give one that fails).
    void setWindowLock(std::unique_ptr<WindowLock> lock);
    WindowLock* windowLock() const { return m_windowLock.get(); }
    bool isDvrWaitTimerRunning() const { return m_dvrWaitTimer != 0; }
    bool isUiWaitTimerRunning() const { return m_uiWaitTimer != 0; }
    // Empties the login-error notice set, as the 30 s timer does.
    void clearNotifiedServers();
    // Whether the current tab's playback has a logged-in recorder to play from (a live
    // tab, or one without cameras, has nothing to say against it).
    bool currentTabCanPlay() const;
    // The timeline's play button follows whether the current tab's playback can play.
    void updatePlaybackAvailability();
    // The tab's icon back to the sign of its kind.
    void showTabKind(int index);
    // Empties and closes the event panel (at logout).
    void leaveEvents();
    // The tile the dock's PTZ and fisheye panels serve: the current tab's selected tile
    // while that tab shows live pictures and is no alarm view; null otherwise.
    CameraPanel* dockCamera() const;

signals:
    void changed();
    void windowModeChanged(WindowMode oldMode, WindowMode newMode);

public slots:
    void exit() override;
    void showSystrayMessage(QString message, QSystemTrayIcon::MessageIcon icon) override;
    void showAlwaysOnTop(bool alwaysOnTop);
    void showAlarmTab() {}
    void showNormal();
    void showMaximized();
    void showFullScreen();
    void showMiniMode();
    void showMinimized();
    void onDesktopResized();
    void showLoginDialog(bool ignoreAutologin);
    void showLoginDialog() { showLoginDialog(false); }
    void showUserSetupDialog();
    void showDeviceConnectionsDialog(ServerInfo deviceInfo);
    void showDeviceConnectionsDialog();
    void showClientSetupDialog();
    void onViewRoleChanged(int index, ViewRole role);
    void onSelectedCameraChanged(CameraPanel* camera);
    void showLoginShadow(bool show);
    void logout();
    void execWaitPanel(const char* dbgSender) override;
    void showWaitDeviceResponsePanel(bool show);
    void notifyMaxUsers(ServerInfo info);
    void notifyPasswordError(ServerInfo info);
    void notifyUserHasNoRights(ServerInfo info);
    void notifyAlarmMessage(QString message) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createPanels();
    void connectSignals();
    void startTimers();
    void createLayout();
    void createResizer(const char* name, Qt::CursorShape cursor, const QList<QPoint>& cells, class QGridLayout* grid);
    void loadStyleSheet(const QString& path);
    void retranslateWaitPanels();
    void destroyWaitPanels();
    void closeApplication();
    void showPlain();
    void setWindowModeProperty(WindowMode mode) { setWindowMode(mode, false); }
    // Steps of a mode change; false when nothing changed.
    bool changeMode(WindowMode mode, bool force);
    void applyResizerSizes();
    void applyWindowClass();
    void applyModeGeometry();
    void keepMaximizedGeometry();
    void setOverAllWindowsMode(UserSession* session);
    bool setKeyboardHook(bool on);
    void notifyLoginError(const ServerInfo& info, const QString& text);
    void resizeByDrag(const QPoint& newPos, const QSize& delta);
    // Whether the logged-in user holds the right; else a WARN naming the dialog.
    bool mayOpen(bool right, const char* dialog) const;

    boost::shared_ptr<UiController> m_controller;
    BorderFrame* m_borderFrame = nullptr;
    QList<QWidget*> m_resizers;
    MenuPanel* m_menuPanel = nullptr;
    ControlPanel* m_controlPanel = nullptr;
    TabPanel* m_tabPanel = nullptr;
    CentralPanel* m_centralPanel = nullptr;
    LeftPanel* m_leftPanel = nullptr;
    ExplorerPanel* m_explorerPanel = nullptr;
    void wireTimeLinePanel();
    void wireEventPanel();
    void showEventPanel(bool show);
    EventPanel* m_eventPanel = nullptr;
    AlarmEventSource* m_alarmEventSource = nullptr;
    // The user's choice through the menu's button; the window modes without side
    // panels hide the panel without changing it.
    bool m_eventPanelOpen = false;

    TimeLinePanel* m_timeLinePanel = nullptr;
    TrayBox* m_trayBox = nullptr;
    LoginDialog* m_loginDialog = nullptr;
    ClientSetupDialog* m_clientSetupDialog = nullptr;
    UserSetupDialog* m_userSetupDialog = nullptr;
    QWidget* m_loginShadow = nullptr;
    WaitPanel* m_dvrWaitPanel = nullptr;
    WaitPanel* m_uiWaitPanel = nullptr;
    int m_dvrWaitTimer = 0;
    int m_uiWaitTimer = 0;
    QPoint m_pressPos;
    QPoint m_pressOffset;
    int m_resizeDirection = 0;
    bool m_resizing = false;
    QString m_styleSheet;
    QString m_styleSheetPath;
    QString m_skinFolder;

    WindowMode m_windowMode = WINDOW_MODE_NONE;
    WindowMode m_previousWindowMode = WINDOW_MODE_NONE;
    QByteArray m_normalGeometry;
    QByteArray m_miniGeometry;
    int m_geometryTimer = 0;
    int m_noticeTimer = 0;
    std::set<std::string> m_notifiedServers;
    bool m_overAllWindows = false;
    bool m_maximizedBeforeLock = false;
    bool m_exiting = false;
    std::unique_ptr<WindowLock> m_windowLock;
};
