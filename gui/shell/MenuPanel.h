#pragma once

#include "CameraActionMode.h"
#include "StylesUpdatableFrame.h"
#include "ViewRole.h"
#include "WindowMode.h"

#include <boost/shared_ptr.hpp>

class AppMenu;
class CameraLayoutPanel;
class ExplorerModel;
class MainWindow;
class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSpacerItem;
class QuickReplayPanel;
class UiController;
class UserSession;

// The bar across the top of the main window: the main menu (application menu, LIVE,
// PLAYBACK, EXPORT, layouts), the action row (alarm tab, full screen, mini mode,
// playback paging) and the title buttons with the logged-in user. It follows the
// window mode, the current tab's role and the user's rights.
class MenuPanel : public StylesUpdatableFrame
{
    Q_OBJECT
    Q_PROPERTY(CameraActionMode camerasActionMode READ camerasActionMode WRITE setCamerasActionMode)

public:
    MenuPanel(boost::shared_ptr<UiController> controller, QWidget* parent, ExplorerModel* model);
    ~MenuPanel() override;

    virtual void updateForUserSession(UserSession* session);

    CameraActionMode camerasActionMode() const { return static_cast<CameraActionMode>(m_camerasActionMode); }
    void setCamerasActionMode(CameraActionMode mode);
    bool isLiveMode() const;
    bool isPlaybackMode() const;
    CameraLayoutPanel* layoutPanel() const { return m_layoutPanel; }
    QuickReplayPanel* quickReplayPanel() const { return m_quickReplayPanel; }
    AppMenu* appMenu() const { return m_appMenu; }
    void setOverAllWindowsMode(bool on);
    bool isOverAllWindowsMode() const { return m_overAllWindows; }
    void updateMaximizeButton(WindowMode mode);
    void showMiniModeButton(bool show);
    void fitActionMenu();

    // The form's widgets by object name, for the window and the tests.
    QPushButton* button(const char* name) const;
    QWidget* part(const char* name) const;
    QMenu* layoutMenu() const { return m_layoutMenu; }

signals:
    void liveViewRequested();
    void playbackViewRequested();
    void exportRequested();
    void alarmViewRequested();
    void camerasActionModeChanged(CameraActionMode newMode);
    void toggleEventPanel(bool checked);
    void addNewMonitorRequested(bool independent);
    void quickPlaybackRequested(uint secs);
    void playbackLimitPrevRequired();
    void playbackLimitNextRequired();

public slots:
    void setAlwaysOnTop(bool yes);
    void onWindowModeChanged(WindowMode oldMode, WindowMode newMode);
    void onViewRoleChanged(int index, ViewRole role);
    void checkEventButton(bool checked);
    void showLog() {}
    void adjustLayoutPanelHeight(int height);
    void showLiveButton(bool show);
    void showPlaybackButton(bool show);
    void showQuickReplayButton(bool show);
    void showExportButton(bool show);
    void showLayoutButton(bool show);
    void updateStreamModeButtons();
    void onLiveClicked(bool checked);
    void onPlaybackClicked(bool checked);
    void scrollActionMenuLeft();
    void scrollActionMenuRight();
    void setCamerasActionMode();
    void showPlaybackLimitButtons(bool show);
    void enablePlaybackLimitButtons(bool enablePrevButton, bool enableNextButton);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Form;

    void setupUi();
    void retranslate();
    void updateUserLabel();
    void showMainButton(QPushButton* button, QSpacerItem* spacer, bool show);
    // The spacing item right after a widget of the action row, or null.
    QSpacerItem* spacingAfter(QWidget* widget) const;
    void applyViewRole(ViewRole role);
    void scrollActionMenu(int from, int to, int step);
    MainWindow* mainWindow() const;

    Form* m_ui;
    boost::shared_ptr<UiController> m_controller;
    CameraLayoutPanel* m_layoutPanel = nullptr;
    QuickReplayPanel* m_quickReplayPanel = nullptr;
    AppMenu* m_appMenu = nullptr;
    QMenu* m_layoutMenu = nullptr;
    QMenu* m_quickReplayMenu = nullptr;
    bool m_overAllWindows = false;
    QHBoxLayout* m_actionRow = nullptr;
    int m_actionCount = 0;
    int m_actionFirst = 0;
    int m_actionLast = 0;
    int m_visibleActions = 0;
    int m_camerasActionMode = 0;
};
