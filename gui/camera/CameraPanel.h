#pragma once
// One video tile: bound to at most one channel of one recorder, it owns the
// connection to the client's video output while the channel's recorder is
// online, follows the tile's state through the stream service's answers, its
// poll and the client's notifications, and shows the state through its overlay
// and its own painting. The picture never passes through the tile: the player
// draws into the tile's VideoWidget.
//
// GUI thread only, except onVideoSize, which the player's drawing thread calls
// through the tile's draw handle.

#include "CameraAction.h"
#include "CameraAssignedState.h"
#include "CameraConnection.h"
#include "CameraDrawHandle.h"
#include "CameraMenu.h"
#include "ServerInfo.h"
#include "StylesUpdatableFrame.h"
#include "Types.h"
#include "VideoRect.h"

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QUuid>

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <functional>
#include <string>

class CameraIndicatorPanel;
class CameraPanelHost;
class QMenu;
class RsServerProxy;
class UserSession;
class VideoWidget;

class CameraPanel : public StylesUpdatableFrame
{
    Q_OBJECT
    Q_PROPERTY(bool Selected READ isSelected WRITE setSelectedProperty)

public:
    // ownTimer: the tile polls its output every 100 ms by itself (a view polls its own tiles).
    CameraPanel(QWidget* parent, VideoWidget* videoWidget, boost::weak_ptr<CameraPanelHost> controller,
                bool ownTimer);
    ~CameraPanel() override;

    virtual void updateForUserSession(UserSession* session);
    virtual void connectIndicatorPanel(CameraIndicatorPanel* panel);
    virtual void paintBorder(QPainter* painter, QRect rect);

    bool assignChannel(const ChannelInfo& channel, int streamMode, bool forced);
    void reassignChannel();
    void removeChannel();
    void waitChannel();
    void setStreamMode(int mode);
    // In playback: the timeline's cursor stands where the channel has no record (a
    // gap, or a day without records). The tile then shows "NO VIDEO" on black,
    // whatever picture of another time its stream holds.
    void setOutOfTime(bool outOfTime);
    bool isOutOfTime() const { return m_outOfTime; }
    void changeStreamMode(int mode);
    void setStreamType(int streamType, const std::string& endpoint);
    int streamType() const { return m_streamType; }
    int supportedStreams();
    void enableAudio(bool on, bool notify);
    bool isAudioEnabled();
    bool isAudioSupported();
    void setFisheyeMode(int mode);
    int fisheyeMode() const { return m_fisheyeMode; }
    void sendFisheyeMouseEvent(int kind, float x, float y, float delta);
    void suspend(bool keepLive, const QString& dbgFrom);
    void resume(const QString& dbgFrom);
    bool streamResume(const QString& dbgFrom);
    bool setState(CameraAssignedState state, const QString& dbgFrom);
    void updateTimestamp();
    QDateTime currentTime(bool* ranOut = nullptr, bool* noData = nullptr, bool* flag3 = nullptr,
                          bool* noResources = nullptr, int pair[2] = nullptr);
    void refreshVideoSource();
    void setActionMode(CameraActionMode mode, bool pressed, const QString& dbgFrom);
    CameraActionMode actionMode() const { return m_actionMode; }

    // The overlay and geometry.
    void createIndicatorPanel();
    CameraIndicatorPanel* indicatorPanel();
    CameraIndicatorPanel* existingIndicatorPanel() const { return m_indicatorPanel; }
    void updateGeometries(bool resetVideoSize);
    // The drawing callback's work, on the player's thread (through the draw handle).
    void onVideoSize(int width, int height);
    // The connection's first picture after buffering; nothing in this class.
    virtual void onFirstFrame() {}

    // Zoom, highlight and grid, forwarded to the connection.
    void setZoom(const VideoRect& zoom);
    VideoRect zoom() const;
    void resetZoom(const QString& dbgFrom);
    void zoomPan(int dx, int dy);
    void zoomPoint(int x, int y, double scale);
    void zoomRect(int x, int y, int w, int h, bool zoomIn);
    void highlightRect(int x, int y, int w, int h, uint outlineColor, uint fillColor);
    void clearHighlight();
    void fillGrid(int x1, int y1, int x2, int y2);

    std::string tagText() const;
    void fillBlack(QPainter* painter);
    std::string stateName() const;
    static const char* stateWord(int state);
    // Called with the folder on the snapshots' writing thread before each write;
    // empty for none. A test holds the writes there, as a share that hangs would.
    static void SetSnapshotGate(std::function<void(const QString&)> gate);
    // True while the folder has not answered the snapshot in hand for long enough that
    // the next one asked for into it is refused.
    static bool isSnapshotFolderHanging(const QString& folder);

    // Accessors.
    CameraAssignedState state() const { return m_state; }
    bool isEmpty() const { return m_state == CAMERA_STATE_NONE; }
    bool isPending() const { return m_state == CAMERA_STATE_PENDING; }
    bool isConnecting() const { return m_state == CAMERA_STATE_CONNECTING; }
    bool isBuffering() const { return m_state == CAMERA_STATE_BUFFERING; }
    bool isPlaying() const { return m_state == CAMERA_STATE_PLAYING; }
    bool isNoStream() const { return m_state == CAMERA_STATE_NO_STREAM; }
    bool isAccessDenied() const { return m_state == CAMERA_STATE_ACCESS_DENIED; }
    // Whether the user may replay this tile's channel: the common playback right and
    // the channel's own.
    bool mayQuickReplay() const;
    bool isAssigned() const { return m_state != CAMERA_STATE_NONE; }
    bool isShowingVideo() const { return m_state == CAMERA_STATE_BUFFERING || m_state == CAMERA_STATE_PLAYING; }
    bool isLive() const { return m_streamMode == 0; }
    bool isPlayback() const { return m_streamMode == 1; }
    int streamMode() const { return m_streamMode; }
    bool isSelected() const { return m_selected; }
    bool isSuspended() const { return m_suspended; }
    bool hasConnection() const { return static_cast<bool>(m_connection); }
    bool isStreaming() const { return m_connection && !m_connection->isWaitingForUris(); }
    bool isFisheye() const;
    bool isFisheyeFixedMode() const;
    bool hasFisheyeMode() const;
    bool isChannelActive() const;
    bool isStreamAvailable() const;
    std::string endpoint() const { return m_channel.endpoint; }
    const ChannelInfo& channel() const { return m_channel; }
    QString channelName() const;
    bool isTopLevelPanel() const;
    bool needsReassign(int state) const { return !m_connection && state >= CAMERA_STATE_CONNECTING; }
    QString streamName() const;
    VideoWidget* videoWidget() const { return m_videoWidget; }
    // The native id of the window the picture is drawn in (the video widget's own,
    // which it gets here when it has none yet); 0 without a video widget.
    quintptr videoWinId() const;
    // A tile made without a video widget gets a hidden one of its own.
    void ensureVideoWidget();
    boost::shared_ptr<CameraConnection> connection() const { return m_connection; }
    boost::shared_ptr<CameraDrawHandle> drawHandle() const { return m_drawHandle; }
    quint64 dragSourceId() const { return m_dragSourceId; }
    QSize videoSize() const { return QSize(m_videoWidth.load(), m_videoHeight.load()); }
    CameraMenu* menu();
    // The program around the tile; null for a tile made without one.
    boost::shared_ptr<CameraPanelHost> host() const { return m_controller; }
    // What the tile's place says; a view's tile answers for its view.
    virtual bool isInMonitor() const { return false; }
    virtual bool isViewPanel() const { return false; }
    // The tile stands in an alarm tab; a view's tile answers for its view.
    virtual bool isAlarmView() const { return false; }
    virtual bool isExpandedTile() const { return false; }
    // Whether the view lets this tile offer quick playback (not an independent
    // monitor in playback, nor a monitor whose linked tab is hidden).
    virtual bool viewAllowsQuickPlayback() const { return true; }
    // The number of tiles the stream service may assume share the screen.
    virtual int layoutCellsCount() const { return 0; }
    // Whether anybody can see the tile where it is. Only such a tile streams: a
    // resume that reaches any other (a start still queued, a channel update)
    // leaves it suspended until its place is shown.
    virtual bool isSeen() const { return true; }
    // The context menu's "Set Camera": a view's tile hands the channel to its
    // view; other tiles take no channel from the menu.
    virtual bool assignFromMenu(const ChannelInfo& /*channel*/, const QString& /*dbgFrom*/) { return false; }
    // The view the tile belongs to, whose layout "Set Layout" changes; null outside a view.
    virtual QUuid viewId() const { return QUuid(); }

signals:
    void selected(bool updateActiveCameras);
    void stateChanged(CameraAssignedState state);
    void assigned(std::string endpoint, boost::uuids::uuid id);
    void removed(std::string endpoint, boost::uuids::uuid id);
    void audioEnabled(bool enabled);
    void cameraModeChanged(bool playback);
    void pointZoomed(int x, int y, double scale);
    void panZoomed(int dx, int dy);
    void rectZoomed(int x, int y, int w, int h, bool zoomIn);
    void zoomCleared();

public slots:
    void setSelected(bool select, bool updateActiveCameras, bool forced);
    void setSelected(bool select, bool updateActiveCameras) { setSelected(select, updateActiveCameras, false); }
    void setSelected(bool select) { setSelected(select, true, false); }
    void setSelected() { setSelected(true, true, false); }
    void indicateFrameBuffering();
    void indicateFrameDisconnect();
    void indicateFrameError() {}
    void updateChannel(ChannelInfo channel);
    void updateChannel(ChannelFullId channel);
    void waitChannel(std::string endpoint, boost::uuids::uuid channel);
    void onUpdateServerInfo(ServerInfo si);
    void startVideo(ChannelInfo channel, std::string liveUri, std::string playbackUri);
    void stopVideo(ChannelInfo data);
    void setLive();
    void setPlayback();
    void updateIndicatorPanelVideoSize();
    void quickPlayback(uint secs);
    void makeSnapshot();
    // Writes the picture with its texts under the next free name of the snapshot folder,
    // off the GUI thread; the tray tells the outcome once the folder has answered.
    void saveSnapshot(QImage image, QDateTime timestamp);
    virtual void showContextMenu(QPoint point);
    virtual void doExpand() {}
    virtual void doClose() {}
    virtual void doMouseMove(QMouseEvent* event);
    virtual void doMousePress(QMouseEvent* event);
    virtual void doMouseRelease(QMouseEvent* event);
    virtual void doMouseDblClick(QMouseEvent* event);
    virtual void doMouseWheel(QWheelEvent* event);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    boost::shared_ptr<CameraPanelHost> controller() const { return m_controller; }

private:
    void setSelectedProperty(bool select) { setSelected(select, true, false); }
    void setChannel(const ChannelInfo& channel, const char* dbgFrom);
    bool isChannelSetConnection(const boost::shared_ptr<RsServerProxy>& proxy);
    bool isChannelSetConnection(const ServerInfo& si);
    bool mayStream() const;
    void doInitConnection();
    void releaseConnection();
    void applyState();
    void updateState();
    // The overlay's server and camera names from the channel.
    void updateNames();
    // The picture's time (or why there is none) on the overlay; the first
    // for a new picture, the second with the connection known.
    void showPictureTime();
    void showTime();
    // A playback stream whose recorder has told it holds no record at the time asked,
    // from the stream's ran-out flag and picture time.
    bool answeredWithoutRecords(bool ranOut, const QDateTime& time) const;
    void dropPictureOfAnotherTime();
    void setVideoVisible(bool visible);
    void doResetSuspendedState(const QString& dbgFrom);
    void doSetSuspendedState(const QString& dbgFrom);
    bool doSuspend(bool stop, const QString& dbgFrom);
    void doStopStream();
    void refreshVideoOutput();
    bool statisticsSetting() const;
    QString serverText() const;
    bool isInteractiveFisheye() const;
    bool passesZoomRule() const;

    QPixmap m_background;
    QPixmap m_logo;
    CameraIndicatorPanel* m_indicatorPanel = nullptr;
    boost::shared_ptr<CameraPanelHost> m_controller;
    CameraActionMode m_actionMode = CAMERA_ACTION_NONE;
    CameraMenu* m_menu = nullptr;
    CameraAssignedState m_state = CAMERA_STATE_NONE;
    VideoWidget* m_videoWidget = nullptr;
    ChannelInfo m_channel;
    int m_streamMode = 2;
    VideoRect m_zoom;
    boost::shared_ptr<CameraConnection> m_connection;
    QDateTime m_lastTime;
    QPoint m_lastMousePos;
    bool m_leftButtonDown = false;
    int m_timerId = 0;
    bool m_selected = false;
    bool m_outOfTime = false;
    bool m_suspended = false;
    // The suspension is the service's stop (its channel's last viewer left), which the
    // next start clears even when it brings the addresses the tile already has.
    bool m_stoppedByService = false;
    std::atomic<int> m_videoWidth{0};
    std::atomic<int> m_videoHeight{0};
    int m_streamType = -1;
    int m_fisheyeMode = 41;
    boost::shared_ptr<CameraDrawHandle> m_drawHandle;
    quint64 m_dragSourceId = 0;
};
