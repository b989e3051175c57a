#pragma once
// The central area of the main window: a stack whose pages are the views of the
// tabs. The tab bar only mirrors the stack: every added, removed, renamed, moved
// and re-roled page is announced by signal, and the tab bar's requests arrive
// through the slots. The panel is also the tiles' host (user session, current
// tab, channel rights), handed to its views as a weak pointer.
//
// The timeline and the explorer model are reached by their slot and signal
// names only, so that either may be missing (the panel then keeps its tabs
// without them).
//
// GUI thread only. The client's server logins arrive queued.

#include "CameraActionMode.h"
#include "CameraLayout.h"
#include "CameraPanelHost.h"
#include "RsClient.h"
#include "ServerInfo.h"
#include "Types.h"
#include "ExplorerViewQueries.h"
#include "ViewInfo.h"
#include "ViewRole.h"

#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QUuid>

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/weak_ptr.hpp>

#include <functional>
#include <string>

class AbstractView;
class CameraPanel;
class MonitorScreens;
class TimeLinePanel;
class CamerasView;
class ExportView;
class MainView;
class UiController;
class UserSession;

class CentralPanel : public QStackedWidget, public CameraPanelHost, public ExplorerViewQueries
{
    Q_OBJECT

public:
    CentralPanel(boost::weak_ptr<UiController> controller, QWidget* parent, QObject* timeline, QObject* explorerModel);
    ~CentralPanel() override;

    // ---- Queries (none changes anything)
    CamerasView* currentCamerasView() const;
    CameraLayout currentLayout() const;
    ViewRole currentViewRole() const;
    ViewRole viewRole(int index) const;
    bool isLiveView() const;
    bool isExportView() const;
    bool isExportViewFull() const;
    bool isAlarmView(int index) const;
    bool isActiveChannel(const ChannelFullId& channel) const;
    bool currentViewHasActiveChannels() const;
    bool isPlaybackLimitActive() const;
    CameraPanel* selectedCamera() const;
    bool isChannelRestricted(const ChannelInfo& channel, bool withServerRights, ViewRole role,
                             const QString& dbgFrom) const;

    // The main window at exit.
    void stopExport();
    void closeAllMonitors();

    // The screens the monitor windows go to; the panel follows Qt's unless given others
    // (it takes ownership).
    void setScreens(MonitorScreens* screens);
    MonitorScreens* screens() const { return m_screens; }
    QList<CamerasView*> additionalMonitors() const { return m_additionalMonitors; }

    // The tiles' host.
    UserSession* userSession() const override;
    bool liveMode() const override;
    CurrentTab currentTab() const override;
    bool isChannelRestricted(const ChannelInfo& channel) override;
    void quickPlayback(unsigned secs, CameraPanel* camera) override;
    void showSystrayMessage(const QString& text) override;
    boost::weak_ptr<UiController> uiController() const override;
    bool isFullScreenMode() const override;
    void setFullScreenMode(bool on) override;
    CameraActionMode camerasActionMode() const override;
    // setCamerasActionMode, a slot below, is also the tiles' way to the mouse mode.
    CameraLayoutPanel* layoutPanel() const override;
    // The views' and the explorer's questions.
    bool isChannelRestricted(const ChannelInfo& channel, bool withServerRights, ViewRole role) override;
    bool isActiveChannel(const ChannelInfo& channel) override { return isActiveChannel(channel.GetFullId()); }
    ViewRole currentViewRole() override { return static_cast<const CentralPanel*>(this)->currentViewRole(); }
    bool isExportViewFull() override { return static_cast<const CentralPanel*>(this)->isExportViewFull(); }
    bool isLiveView() override { return static_cast<const CentralPanel*>(this)->isLiveView(); }
    bool isPlaybackLimitActive() override { return static_cast<const CentralPanel*>(this)->isPlaybackLimitActive(); }
    bool hasCurrentCamerasView() override { return currentCamerasView() != nullptr; }

public slots:
    virtual void updateForUserSession(UserSession* session);

    AbstractView* addExportView(QList<ChannelInfo> channels);
    AbstractView* addExportView();
    void setLiveView();
    void setPlaybackView();
    CamerasView* addAlarmView();
    // The program's mouse mode for every view; with a main window, through its menu panel.
    void setCamerasActionMode(CameraActionMode action) override;
    void setSizing(bool enable, bool sizingMonitors);
    void removeAlarmView();

    void saveViewToDatabase(CamerasView* view, QString dbgFrom);
    void updateView(int index);
    void addCamerasView();
    void removeView(int index);
    void removeView(AbstractView* view);
    void removeAllViews(bool permanently);
    void removeOthersViews(int index);
    void moveView(int from, int to);
    void renameView(int index, QString name);
    void renameView(QString name);
    void removeCurrentView();
    void changeViewCamerasLayout(CameraLayout layout, QUuid viewId);
    void saveViewsOrder();
    void saveViewsCurrent();
    void clearCamerasView(int index);
    void setStreamType(StreamType streamType, std::string endpoint);
    void runExportViewAnimation(bool start);
    void updateExportChannel(ChannelInfo channel, bool add);
    void addNewMonitor(bool independent);
    void removeMonitor(CamerasView* mon, bool permanently);
    void updateMonitorsOnScreenChanged(int screenCount);
    void saveBookmarkView(int index, QString name);
    void showBookmarkView(QUuid id);
    void removeBookmarkView(QUuid id);
    void renameBookmarkView(QUuid id);
    void addChannelToView(ChannelInfo data);
    void addChannelsToCurrentView(QList<ChannelInfo> channels);
    void setPlaybackChannels(QString dbgFrom);
    void onServerLoggedIn(ServerInfo serverInfo);
    void onChannelsLogged(ChannelFullIdList loggedChannels);
    void onServerRemoved(std::string endpoint, bool permanently);
    void onDeviceMoved(std::string oldEndpoint, std::string newEndpoint);
    void restoreTimelineOnLoggedIn(ServerInfo serverInfo);

signals:
    void viewAdded(int index, ViewRole role, QString name);
    void viewAdded(int index);
    void viewRemoved(int index);
    void viewRenamed(int index, QString name);
    void viewRoleChanged(int index, ViewRole role);
    void viewMoved(int oldIndex, int newIndex);
    void viewAnimationExpected(int index, bool start);
    void viewAnimationExpected(QList<int> viewIndexes);
    void currentViewLayoutChanged(CameraLayout layout);
    void cameraSelected(CameraPanel* camera);
    void selectExportChannelRequested(ChannelFullId channel);
    void exportRunning(bool running);
    void newMonitorRequested(bool independent);
    void bookmarkUpdated(QUuid iid, QString name);
    void bookmarkSaved(QUuid iid, QString name);
    void bookmarkRemoved(QUuid iid);
    void channelAssigned(std::string endpoint, boost::uuids::uuid id);
    void channelRemoved(std::string endpoint, boost::uuids::uuid id);
    void activeChannelsListChanged(ChannelFullIdList channels);
    void playbackLimitPrevRequired();
    void playbackLimitNextRequired();
    void playbackLimitButtonsEnableRequest(bool prevEnabled, bool nextEnabled);
    void playbackLimitButtonsRequired(bool yes);

protected:
    void changeEvent(QEvent* event) override;

private:
    boost::shared_ptr<UiController> controller() const { return m_controller.lock(); }
    bool isUserLogged() const;
    QWidget* mainWindow() const;
    MainView* mainWindowView() const;
    AbstractView* viewAt(int index) const;
    CamerasView* camerasViewAt(int index) const;
    // The user's stored live right, or the recorder's once it has told it; the rights
    // still to come refuse nothing.
    bool isLiveRefused(const ChannelInfo& channel) const;
    void removeLiveCamerasWithNoRights(const std::string& endpoint);
    // "<word> <n>" for the first n from counter + 1 on that no tab or additional
    // monitor is named yet; the counter ends at that n.
    QString nextCountedName(const QString& word, int* counter) const;
    static QString exportViewName(int number);
    static ViewRole roleOf(const CamerasView* view);
    static ViewRole roleOf(const ViewInfo& info);
    void waitPanel(const char* dbgFrom);
    // A message box whose words are the caller's translation calls, said again when the
    // interface language changes while it is open.
    void showMessage(const std::function<QString()>& title, const std::function<QString()>& text, int kind);
    // Whether the logged-in user holds the right; a WARN naming the request when not.
    bool hasRight(bool granted, const char* what) const;

    CamerasView* createCamerasView(Qt::WindowFlags flags, const QString& name, int cameraMode, MonitorType monitorType,
                                   CamerasView* monitorToLink, bool inheritLayout, const CameraLayout& layout,
                                   const ViewInfo& info, bool bookmark);
    void connectView(CamerasView* view);
    void disconnectView(CamerasView* view);
    CamerasView* doAddCamerasView(ViewInfo info, bool restoring, bool save, bool makeCurrent, bool announceRole,
                                  bool inheritLayout, CamerasView* monitorToLink, Qt::WindowFlags flags,
                                  const QList<ChannelInfo>& channels);
    CamerasView* addLiveOrPlaybackTab(bool live);
    void restoreViews();
    CamerasView* restoreView(bool save, ViewInfo info);
    void doSetLiveView(CamerasView* view);
    void doSetPlaybackView(CamerasView* view);
    void resumeLiveTiles(CamerasView* view);
    void endReplayOnLeftTab(CamerasView* left);
    void setCameraMode(CamerasView* view, int mode);
    void activateCamerasView(CamerasView* view, bool doConnect);
    void doRemoveView(QWidget* page, bool permanently, bool reopen, const char* dbgFrom);
    void clearLastView();
    void emitRunningExports();
    // The export tab.
    QList<ChannelInfo> filterExportChannels(const QList<ChannelInfo>& channels) const;
    void setExplorerChannelsCheckable(bool checkable);
    void connectExportView(ExportView* view, bool fullSet);
    void leaveExportView(ExportView* view);
    void activateExportView(ExportView* view, bool doConnect);
    void removeExportChannelsWithNoRights();
    void showExportLinkedView(ExportView* exportView, bool playback);
    void changeLayout(CamerasView* view, const CameraLayout& layout);
    void upkeepPlaybackLimit(CamerasView* view, bool forced);
    void removePlaybackCamerasWithNoRights(CamerasView* view);
    void saveTimelineState(CamerasView* view);
    void restoreTimeline(CamerasView* view);
    // The window's timeline panel, when the timeline given is one.
    TimeLinePanel* timelinePanel() const;
    void replaceByBookmark(CamerasView* replaced, const ViewInfo& bookmark, bool makeCurrent);
    // Monitor windows.
    bool isScreenFree(int screen) const;
    int firstFreeScreen() const;
    QList<CamerasView*> independentMonitors() const;
    CamerasView* createMonitorWindow(MonitorType type, const ViewInfo& info, bool restoring);
    void placeMonitor(CamerasView* mon, int screen, bool additional);
    CamerasView* addAdditionalMonitor(ViewInfo info, bool restoring);
    CamerasView* addIndependentMonitor(ViewInfo info, bool restoring);
    void removeMonitorWindow(CamerasView* mon);

    boost::weak_ptr<UiController> m_controller;
    // The tiles' host as the views hold it; reset first on destruction.
    boost::shared_ptr<CameraPanelHost> m_self;
    int m_viewCounter = 0;
    int m_exportCounter = 0;
    CameraActionMode m_actionMode = CAMERA_ACTION_NONE;
    QPointer<QObject> m_timeline;
    QPointer<QObject> m_explorerModel;
    QPointer<QWidget> m_previousView;
    CameraLayout m_lastRemovedLayout;
    QList<CamerasView*> m_additionalMonitors;
    MonitorScreens* m_screens = nullptr;
    // While the monitors close at logout or exit: nothing is announced.
    bool m_closingMonitors = false;
    bool m_justAdded = false;
    bool m_restoring = false;
    bool m_adding = false;
    // While a tab goes from live to playback: what changes then belongs to playback.
    bool m_leavingLive = false;
};
