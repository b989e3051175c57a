#pragma once
// One grid of camera tiles: a live or playback tab, a single-camera tab, the
// alarm tab, or an additional or independent monitor window. The view makes
// its 36 tiles once (1 for a single camera) and only moves them between the
// grid and the hidden set; every structural change runs inside one bracket of
// the client's stream and playback updates, so the recorders see it as one.
//
// GUI thread only. Alarms from the client arrive through a queued connection.

#include "AbstractView.h"
#include "CameraActionMode.h"
#include "CameraPanel.h"
#include "CameraLayout.h"
#include "RsClient.h"
#include "ServerInfo.h"
#include "StylesUpdatableFrame.h"
#include "Types.h"
#include "ViewInfo.h"

#include <QPoint>
#include <QPointer>

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/weak_ptr.hpp>

#include <functional>
#include <memory>
#include <string>

class CameraPanelHost;
class CVState;
class QGridLayout;
class QMimeData;
class UserSession;
class ViewChannelRights;

Q_DECLARE_METATYPE(CameraPanel*)

class CamerasView : public StylesUpdatableFrame, public AbstractView
{
    Q_OBJECT
    Q_INTERFACES(AbstractView)

public:
    // The kinds of tile a view makes.
    enum PanelKind { PANEL_VIEW = 0, PANEL_EXPORT = 1, PANEL_SETUP = 2 };
    static constexpr int kMaxTiles = kViewTileCount;

    CamerasView(boost::weak_ptr<CameraPanelHost> controller, QWidget* parent, Qt::WindowFlags flags, int panelKind,
                bool singleCamera, ViewRole role, MonitorType monitorType, CamerasView* monitorToLink,
                const CameraLayout& layout, const QUuid& id, const QString& name, bool bookmark);
    ~CamerasView() override;

    // ---- Tiles, grid, expansion and snapshots
    void expandCamera(CameraPanel* camera);
    void expandCameraAt(int index);
    void setCamerasLayout(const CameraLayout& layout, bool forced);
    CameraLayout layout() const;
    // The layout the grid shows now (the 1 by 1 one while a tile is expanded).
    CameraLayout shownLayout() const { return m_layout; }
    ViewInfo viewInfo() const;
    void restore(const ViewInfo& info, bool withCameraMode);
    CameraPanel* selectedCamera() const;
    int selectedCameraIndex() const { return m_selectedCameraIndex; }
    CameraPanel* cameraAt(int index) const;
    int indexOfCamera(const CameraPanel* camera) const;
    int camerasCount() const { return m_cameras.size(); }
    bool isExpanded() const { return m_expandedState.expandedCameraIndex >= 0; }
    int expandedCameraIndex() const { return m_expandedState.expandedCameraIndex; }
    // The tiles the grid shows now, in tile order.
    int visibleStart() const { return m_shownStart; }
    int visibleCount() const { return m_shownCount; }
    bool isTileVisible(int index) const { return index >= m_shownStart && index < m_shownStart + m_shownCount; }
    // A window is on screen while it exists; a tab only while it is the current
    // page of its stack.
    bool isOnScreen() const;
    // The view is on screen and its grid shows the tile.
    bool showsTile(const CameraPanel* camera) const { return isOnScreen() && isTileVisible(indexOfCamera(camera)); }
    int visibleAssignedCount() const;
    int cameraMode() const { return m_cameraMode; }
    bool isPlaybackMode() const { return m_cameraMode == 1; }
    bool isLiveMode() const { return m_cameraMode == 0; }
    void setStreamType(int streamType, const std::string& endpoint);
    CameraActionMode camerasActionMode() const { return m_actionMode; }
    void setBookmark(bool bookmark) { m_bookmark = bookmark; }
    bool isBookmark() const { return m_bookmark; }
    int viewNumber() const { return m_viewNumber; }
    int panelKind() const { return m_panelKind; }
    UserSession* userSession() const;
    boost::shared_ptr<CameraPanelHost> host() const { return m_controller.lock(); }

    // ---- Placing, moving and removing channels
    bool assignCamera(CameraPanel* camera, const ChannelInfo& channel, int streamMode, bool mirror, bool forced,
                      const QString& dbgFrom);
    bool assignCameraToPanel(CameraPanel* camera, const ChannelInfo& channel, const QString& dbgFrom);
    bool assignCameraAt(int index, const ChannelInfo& channel, int streamMode, bool mirror, const QString& dbgFrom);
    CameraPanel* addCamera(const ChannelInfo& channel, int* index, bool forced);
    void setMainCamera(const ChannelInfo& channel);
    void removeCamera(CameraPanel* camera);
    void removeCameraAt(int index);
    void removeChannelById(const ChannelFullId& channel);
    void swapCameras(CameraPanel* camera1, CameraPanel* camera2, bool mirror);
    void swapCamerasAt(int index1, int index2, bool mirror);
    int indexOfChannel(const ChannelFullId& channel) const;
    CameraPanel* findCamera(const ChannelFullId& channel) const;
    ChannelInfo channelInfo(const ChannelFullId& channel) const;
    bool isChannelShown(const ChannelFullId& channel) const;
    bool isServerShown(const ServerInfo& server) const;
    QList<ChannelInfo> activeChannelInfos() const;
    bool hasActiveChannels() const { return !activeChannelInfos().isEmpty(); }
    // A drop onto the tile (or the view): the payload must decode and come from
    // this process; the source id is looked up, never dereferenced.
    // selectTarget: an assignment (not a swap) selects the target whatever its outcome.
    bool dropChannelData(CameraPanel* target, const QMimeData* data, const QString& dbgFrom, bool selectTarget);
    static bool acceptsDragData(const QMimeData* data);

    // ---- States, alarm tab, paging, live and playback, monitors
    void setAlarmViewState();
    bool isAlarmViewState() const;
    bool isAdditionalMonitorState() const;
    bool isIndependentMonitorState() const;
    bool isSingleCameraState() const;
    bool isIndependentMonitorPlayback() const { return isIndependentMonitorState() && m_cameraMode == 1; }
    bool isMonitor() const { return isAdditionalMonitorState() || !m_linkedTab.isNull(); }
    bool isLinkedTabHidden() const;
    bool isAlarmViewWithMonitor() const { return isAlarmViewState() && !m_monitor.isNull(); }
    bool hasLinkedTab() const { return !m_linkedTab.isNull(); }
    virtual void updateForUserSession(UserSession* session);
    bool isPlaybackLimitActive() const { return m_playbackLimit.active; }
    bool exceedsPlaybackLimit(const CameraLayout& layout) const;
    void setPlaybackLimit(bool forced, bool doChangeLayout, int cameraIndex);
    void resetPlaybackLimit();
    void showPlaybackLimitButtons(bool yes);
    int playbackLimit() const { return m_playbackLimit.limit; }
    int pageIndex() const { return m_playbackLimit.pageIndex; }
    int pagesCount() const { return m_playbackLimit.pagesCount; }
    int pageStep() const { return m_playbackLimit.pageStep; }
    int pagedCamerasCount() const { return m_playbackLimit.camerasCount; }
    void setCameraMode(int mode);
    void setCamerasLive();
    void saveLiveState(const QString& from);
    void restoreLiveState(const QString& from);
    ViewInfo liveState() const { return m_liveState; }
    // What the tab shows once it is live again, under the name, id and place it has
    // now: the view itself while live, the live snapshot in playback. This is what a
    // tab stores, so that a change made in playback lasts only until LIVE.
    ViewInfo liveViewInfo() const;
    // The live snapshot keeps its layout and loses its channels: the tab comes back
    // to live empty.
    void clearLiveStateCameras();
    // A channel the view may no longer show in live leaves the live snapshot: LIVE does
    // not bring it back, and a tab in playback stores it no more.
    void removeLiveStateChannel(const ChannelFullId& channel);
    // A recorder that is gone: its channels leave the tiles, the live snapshot and
    // the expanded snapshot.
    void removeServerChannels(const std::string& endpoint);
    // A recorder edited to a new address: its channels stay where they are and wait
    // for it there, in the tiles and in both snapshots.
    void moveServerChannels(const std::string& oldEndpoint, const std::string& newEndpoint);
    void suspend(bool withMonitor, const QString& dbgFrom);
    void resume(bool withMonitor, const QString& dbgFrom);
    CamerasView* monitor() const { return m_monitor.data(); }
    CamerasView* linkedTab() const { return m_linkedTab.data(); }
    void setMonitor(CamerasView* monitor);
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int index) { m_screenIndex = index; }
    int monitorWindowScreenIndex() const { return m_monitor ? m_monitor->screenIndex() : -1; }
    void setFixedPosition(const QPoint& position) { m_fixedPosition = position; }
    QPoint fixedPosition() const { return m_fixedPosition; }
    // ranOut: every tile that gave a position has had all of its record play
    // (to the end of its day) from the recorder. cursorMs: the timeline's cursor (-1:
    // none); a tile without a record there gives a position only past it.
    qint64 currentPlaybackPosition(bool* noData, bool* ranOut = nullptr, qint64 cursorMs = -1);
    // Tells each playback tile whether its channel has a record at the cursor's time
    // (the query answers per channel). True when a tile that had none has one now:
    // its stream ran ahead through the gap and must be brought back to the cursor.
    bool applyCursorTime(const std::function<bool(const ChannelFullId&)>& recordedAtCursor);
    // A cameras view keeps no selection of its own: the stored state has none and
    // counts as enabled.
    void setTimelineState(const TimelineState& state) override;
    std::string description() const;

    // Open brackets of the client's updates across all views (0 between operations).
    static int openServiceBrackets();

signals:
    void nameChanged(QString name);
    void camerasChanged(QString dbgFrom);
    void assigned(std::string endpoint, boost::uuids::uuid id);
    void removed(std::string endpoint, boost::uuids::uuid id);
    void activeChannelsListChanged(ChannelFullIdList channels);
    void activeChannelsListChanged(QString dbgFrom);
    void camerasModeChanged();
    void syncCamerasExpected();
    void cameraSelected(CameraPanel* camera);
    void camerasStructureChangeStarted(bool start, bool affectIndependentMonitor);
    void playbackLimitButtonsEnableRequest(bool prevEnabled, bool nextEnabled);
    void playbackLimitButtonsRequired(bool yes);
    void monitorShown();
    void monitorClosed(CamerasView* mon, bool permanently);
    void alarmMessageRequested(QString message);
    void layoutChanged(CameraLayout layout);
    void saveRequested(CamerasView* view, QString dbgFrom);

public slots:
    void clear(bool forced) override;
    void setName(const QString& name) override { AbstractView::setName(name); }
    void setName(QString name, bool sendSignal);
    void setCamerasActionMode(CameraActionMode action);
    void selectCamera(int index);
    void updateCameraMode(bool playback);
    void updateSelectedCamera(bool updateActiveCameras);
    void onEnableAudio(bool enable);
    void movePrevPlaybackLimitView();
    void moveNextPlaybackLimitView();
    void refreshMonitor();
    void addAlarmChannel(ChannelFullId channelId, AlarmType alarmType);
    bool doCheckAlarmViewLayout(bool add, bool& isOverlimit);
    void requestSave(QString dbgFrom);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The live snapshot as the way back to live restores it.
    ViewInfo liveSnapshot() const;

    struct CameraEntry {
        CameraPanel* camera = nullptr;
        ViewCameraInfo info;
        bool needsRestore = false;
        int alarmTimerId = 0;
    };
    struct PlaybackLimit {
        int limit = 0;
        // The limit the running pages were set up with: one chosen while they run
        // waits for the next PLAYBACK, so that the pages keep their grid and step.
        int pagedLimit = 0;
        bool active = false;
        int camerasCount = 0;
        int pagesCount = 0;
        int pageIndex = 0;
        int pageStep = 0;
    };
    class ServiceBracket;
    friend class SingleCameraState;
    friend class CVAlarmViewState;

    void setState(CVState* state);
    void doInitCamera();
    // A layout the grid can take: at most 6 by 6 (1 by 1 for one tile), merged
    // cells inside the grid and not overlapping an earlier one.
    CameraLayout normalizedLayout(const CameraLayout& layout) const;
    void doChangeCameraLayout(const CameraLayout& layout, bool keepHidden, int startCameraIndex, bool updateActive);
    void doHideCamera(CameraEntry* entry, bool keepHidden);
    void doShowCamera(CameraEntry* entry);
    bool isRestricted(const ChannelInfo& channel, const char* dbgFrom) const;
    void doUpdateActiveChannels(const QString& dbgFrom);
    void doExpandCamera(int index, CameraPanel* camera, bool updateActive, const QString& dbgFrom);
    void doCollapseCamera(bool updateActive, const QString& dbgFrom);
    void announceStructureChange(bool start);
    // The view that copies this one's tile changes: a tab's monitor window, or a
    // window's tab, only while the tab is live.
    CamerasView* mirrorPartner() const;
    void refreshLayout();
    // The limit that pages by: that of the running pages, else the one chosen.
    int pagingLimit() const;
    CameraLayout pageLayout() const;
    // Turns to a page of the playback limit and tells the page buttons.
    void showPlaybackLimitPage(int pageIndex);
    void emitPlaybackLimitButtonsState();
    void onAlarmTimer(int entryIndex);
    void connectTile(CameraPanel* tile);
    const char* stateCode() const;

    boost::weak_ptr<CameraPanelHost> m_controller;
    // The alarm messages' way to the main window's tray, made once.
    QMetaObject::Connection m_alarmMessageConnection;
    QList<CameraEntry*> m_cameras;
    int m_panelKind;
    int m_viewNumber;
    CameraLayout m_layout;
    int m_cameraMode = 0;
    ViewInfo m_expandedState;
    CameraActionMode m_actionMode = CAMERA_ACTION_NONE;
    bool m_mousePressed = false;
    int m_screenIndex = -1;
    int m_refreshTimerId = 0;
    QPointer<CamerasView> m_monitor;
    QPointer<CamerasView> m_linkedTab;
    int m_selectedCameraIndex = -1;
    ViewInfo m_liveState;
    PlaybackLimit m_playbackLimit;
    bool m_bookmark;
    QPoint m_fixedPosition;
    QGridLayout* m_grid = nullptr;
    int m_shownStart = 0;
    int m_shownCount = 0;
    CVState* m_state = nullptr;
    std::unique_ptr<CVState> m_tabState;
    std::unique_ptr<CVState> m_singleState;
    std::unique_ptr<CVState> m_indMonitorState;
    std::unique_ptr<CVState> m_addMonitorState;
    std::unique_ptr<CVState> m_alarmState;
};
Q_DECLARE_METATYPE(CamerasView*)
