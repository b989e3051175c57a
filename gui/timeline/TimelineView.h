#pragma once

// The view of the playback timeline: the one-day scene under the time ruler, zoomed
// horizontally on a ladder of levels between the whole day and one pixel per second,
// scrolled horizontally and line by line vertically, with the playback cursor and the
// two selection markers laid over the viewport. It is the only part of the timeline
// that sends playback commands.
//
// The left 125 pixels of the viewport lie under the control bar's line names; they
// do not count as data area when fitting or centring an interval.

#include "TimelineSceneHost.h"
#include "TimelineTypes.h"

#include "Types.h"

#include <QDateTime>
#include <QGraphicsView>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CameraPanel;
class QFrame;
class QLabel;
class TimelineControl;
class TimelinePlaybackCommands;
class TimelineScale;
class TimelineScene;
class TimelineScrollbar;
class UserSession;

// The view's timer periods; the defaults are the product's.
struct TimelineViewTiming {
    int smoothZoomMs = 20;
    int autoScrollAccelMs = 50;
    int autoScrollDecelMs = 25;
    int restoreMs = 2000;
    int syncMs = 2000;
    int quickWaitMs = 200;
    int scrollRepeatMs = 200;
    int messageCloseMs = 0;  // the quick-playback message closes itself after this; 0 waits for the user
};

class TimelineView : public QGraphicsView, public TimelineSceneHost
{
    Q_OBJECT

public:
    static constexpr int DATA_BAND = 125;
    static constexpr int NARROW_VIEWPORT = 599;

    explicit TimelineView(QWidget* parent = nullptr, const TimelineViewTiming& timing = TimelineViewTiming());
    ~TimelineView() override;

    // Where the commands go: the product gives the recorder client's playback
    // service; without one nothing is sent.
    void setPlaybackCommands(std::shared_ptr<TimelinePlaybackCommands> commands);
    std::shared_ptr<TimelinePlaybackCommands> playbackCommands() const { return m_commands; }
    // Whether the current tab is an export tab (the central panel knows).
    void setExportViewQuery(std::function<bool()> query);

    TimelineScene* timelineScene() const { return m_scene; }
    TimelineScale* timeScale() const { return m_scale; }
    TimelineScrollbar* timelineScrollbar() const;
    QFrame* cursorWidget() const { return m_playback.cursor; }
    QFrame* selectionWidget(int index) const;  // 0 left shade, 1 left marker, 2 right shade, 3 right marker
    QLabel* statsLabel() const { return m_statsLabel; }

    virtual void updateForUserSession(UserSession* session);

    // Geometry between pixels and scene seconds.
    double visibleStartX(bool skipBand) const;
    double visibleEndX(bool inner) const;
    QDateTime visibleStartTime(bool skipBand) const;
    QDateTime visibleEndTime(bool inner) const;
    double visibleCenterX() const;
    double pixelsToSeconds(int px) const;
    double sceneXToViewportX(double x) const;
    void centerOnTime(const QDateTime& time, double y = -1);
    void zoomToInterval(const QDateTime& start, const QDateTime& end, bool smooth);

    // TimelineSceneHost
    bool isSelectionEnabled() const override { return m_selection.enabled; }
    int currentRowIndex() const override;
    QDateTime playbackPosition() const override { return m_playback.position; }
    void setPlaybackPosition(const QDateTime& time, const QString& sender) override;
    void resetPlaybackPosition(const QString& sender) override;
    void followLatestRecord(const QString& sender) override;
    void showSelection(bool show) override;
    void clear(bool saveForRestore, const QString& dbgFrom) override;
    double maxOutZoom() const override { return m_zoom.maxOutZoom; }
    double zoom() const override { return m_zoom.zoom; }

    int zoomIndex() const { return m_zoom.zoomIndex; }
    QList<double> zoomValues() const { return m_zoom.zoomValues; }
    int scrollStep() const { return m_scrollStep; }
    int autoScrollSpeed() const { return m_autoScroll.speed; }
    int autoScrollDirection() const { return m_autoScroll.direction; }
    int mouseMode() const { return m_mouseMode; }

    bool isPaused() const { return m_playback.pause; }
    double playbackSpeed() const { return m_playback.speed; }
    bool isQuickPlaybackMode() const { return m_playback.quickMode; }
    bool isQuickPlaybackStarted() const { return m_playback.quickStarted; }
    CameraPanel* quickPlaybackCamera() const;
    bool isSeeking() const { return m_playback.seeking; }
    void processQuickPlaybackNoData(bool noData);
    // The position the pictures have reached, every report, and whether the
    // recorder has sent all of the record plays: playback pauses where the shown
    // day's records end for good.
    void processPlayedPosition(const QDateTime& played, bool ranOut = false);
    // Pictures that stand this close to the end, for this many reports, are at it;
    // so are pictures that stand this long once the recorder has sent everything.
    static constexpr int END_MARGIN_SECS = 5;
    static constexpr int END_STANDING_REPORTS = 5;
    bool serverTimeBias(const std::string& endpoint, int& bias);
    bool hasLines() const;

    QDateTime selectionLeft() const { return m_selection.left; }
    QDateTime selectionRight() const { return m_selection.right; }
    bool isSelectionVisible() const { return m_selection.visible; }
    // The selection being reported is one the timeline made on its own (a tab's saved
    // state restored, a default on a day without one, the same selection sent again),
    // not one moved by the operator's hand or given from outside.
    bool isReportingOwnSelection() const { return m_selection.reporting && !m_selection.chosen; }
    bool isRestorePending() const { return m_restore.pending; }

    bool saveState(TimelineState* state, const QString& dbgFrom);
    void restoreState(const TimelineState& state);

    void doHandScroll(const QPoint& globalPos);
    void doAutoScrollCheck();

signals:
    void exportRecordsFilesSize(qulonglong recordsFileSize);
    void playbackStateChanged(bool play, bool seek);
    void playbackPositionChanged(QDateTime position, qlonglong timezone, QString dbgFrom);
    void playbackSpeedChanged(double speed);
    void selectionChanged(QDateTime left, QDateTime right, qlonglong timezone, bool complete);
    void zoomExpected(double zoom, Timeline::ZoomChangeType changeType, bool updateOnly);
    void quickPlaybackStarted();
    void quickPlaybackFinished();
    void timezoneChanged(qlonglong timezoneMsec);
    void previewStarted(bool start);
    void playbackEnd();
    void saveRequested();
    void newZoomRangeExpected(int minimum, int maximum);

public slots:
    void setPlaybackPosition(const char* dbgSender, bool forcedDefault, QDateTime pos = QDateTime(),
                             bool update = false, bool centring = false);
    void startPlayback(bool play, bool seek, bool updateButton = false);
    void startPlayback();
    void stopPlayback();
    void setPlaybackStep();
    void syncPlaybackPosition();
    bool updatePlaybackData();
    void startQuickPlayback(QPair<QDateTime, QDateTime> replayRange, CameraPanel* camera);
    void finishQuickPlayback(QString dbgFrom = QString(), bool sendFinishedSignal = true);
    void setSelection(bool sendUpdateSignal = true, QDateTime fromTime = QDateTime(), QDateTime toTime = QDateTime());
    void resetSelection();
    void setSelectionEnabled(bool enabled);
    void sendUpdateSelection();
    void setControl(TimelineControl* control);
    void setPlaybackSpeed(double speed, bool sendToPlayer = true);
    void zoomTo(const QDateTime& startTime, const QDateTime& endTime);
    void zoomToday();
    void calcMaxOutZoom();
    void checkSelectionVisibility();
    void setVerticalScrollPosition(int action);
    void updateLinesForScrollValue(int value);
    void setZoom(double zoom);
    void setMaxZoomOut();
    void updateTimeScale();
    void updateView();
    void setChanged(QString dbgFrom = QString());
    void restoreWhenFirstDataAdded();
    // The day the operator chose in the calendar.
    void chooseDay(const QDate& day);
    void scrollToTop();
    void updateRecordsCount();
    void onDayDataLoaded(const QDate& day);
    void checkQuickPlaybackMode(bool playback);
    void updateExportInfo();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

public:
    QSize sizeHint() const override;

private:
    void showEmptyToday();

    struct Playback {
        QDateTime position;
        // Where the cursor stood when the lines last lost all their records (other
        // channels taking their places, as a new page of tiles brings): the same
        // day's records, once in, put it back there rather than at the default.
        QDateTime heldPosition;
        QDateTime quickPlaybackStartPos;
        QDateTime quickPlaybackStopPos;
        bool quickMode = false;
        bool quickStarted = false;
        int quickTimerId = 0;
        // The tile goes with its tab whenever that closes: held so that it cannot
        // dangle, and its going ends the quick playback.
        QPointer<CameraPanel> quickCamera;
        std::vector<QMetaObject::Connection> quickConnections;
        QMetaObject::Connection quickCameraGone;
        QMetaObject::Connection quickCameraLeft;  // its camera removed from the tile
        ChannelFullId quickChannel;
        int noDataCount = 0;
        QDateTime lastPlayPosition;
        QDateTime lastPlayed;     // the pictures' position last reported
        int standingReports = 0;  // reports since it last moved
        bool pause = true;
        double speed = 1.0;
        qint64 timezone = 0;
        QFrame* cursor = nullptr;
        int syncTimerId = 0;
        bool seeking = false;
        bool placing = false;  // the cursor is being placed where it had no place
        // The cursor stands where the records put it by default (before the latest
        // record), and neither the operator nor a play has moved it since.
        bool byDefault = false;
    };
    struct Selection {
        QDateTime left;
        QDateTime right;
        QFrame* markerLeft = nullptr;
        QFrame* markerRight = nullptr;
        QFrame* backLeft = nullptr;
        QFrame* backRight = nullptr;
        bool enabled = true;
        bool visible = false;
        bool chosen = false;
        bool reporting = false;
    };
    struct AutoScroll {
        int direction = 0;
        int accelTimerId = 0;
        int decelTimerId = 0;
        int speed = 0;
    };
    struct SmoothZoom {
        int currentValue = -1;
        int startValue = -1;
        int targetValue = -1;
        int step = 0;
        QDateTime anchor;
        int timerId = 0;
    };
    struct Zoom {
        double zoom = 1.0;
        double maxOutZoom = 0.0;
        double maxInZoom = 1.0;
        int zoomIndex = 0;
        QList<double> zoomValues;
    };
    struct Restore {
        bool pending = false;
        TimelineState state;
        int timerId = 0;
        bool restoring = false;
        bool dayPending = false;
    };

    // Zoom and geometry.
    void onHorizontalScroll();
    void onScrollRangeChanged();
    void settleTimeScale();
    int availableWidth() const;
    void buildZoomValues();
    void smoothZoomTick();
    void stopSmoothZoom();
    void centerOnAnchor(const QDateTime& anchor);
    void requestSave();
    void resetMouseState();
    void killTimer(int& id);

    // Playback.
    void createCursor();
    // Five minutes before the end of the latest record of all the lines.
    QDateTime defaultPlaybackPosition() const;
    // The time within the day's records where a placement puts the cursor; invalid when
    // the records give it no place.
    QDateTime clampToRecords(const QDateTime& pos) const;
    void updateCursorWidget();
    bool hasPlaceForCursor() const;
    void doUpdatePlaybackPosition(const QString& dbgFrom, const QDateTime& pos, bool update, bool centring);
    void ensureCursorVisible();
    void doMousePressProcessLeftButton();
    bool doProcessUpdatePlaybackData();
    void doMoveCursorToMousePos();
    void auxSetCursorPositionByMouse(const QPoint& globalPos);
    void doStartPlayback(bool play, bool seek);
    void doProcessQuickPlayback();

    void doStartQuickPlayback();
    bool quickPlaybackDataIn() const;
    void connectQuickCamera(CameraPanel* camera, bool on);
    void holdQuickCamera(CameraPanel* camera);
    void stopQuickTimer();
    void doSendPlayCommand(const QDateTime& pos, bool seek, const QString& dbgFrom);
    void doSendReloadCommand(const QString& dbgFrom);
    void doSendSeekCommand(const QString& dbgFrom);
    void doSendSeekEnterCommand(const QString& dbgFrom);
    void doSendSeekExitCommand(const QString& dbgFrom);
    void doSendUpdatePosition(const QString& dbgFrom);
    void doSendForgetPosition(const QString& dbgFrom);
    void doSendNextFrame();
    double sceneXAtGlobal(const QPoint& globalPos) const;
    QPoint globalOfSceneX(double x) const;

    // Selection and state.
    void createSelectionWidgets();
    bool isExportView() const;
    void setSelectionInterval(bool sendAlways, QDateTime from, QDateTime to, bool zoomTo);
    void doUpdateSelectionBorders(const QDateTime& left, const QDateTime& right);
    int selectionPlacement() const;
    void doMarkerHitTest(const QPoint& globalPos);
    void auxSetSelectionByMouse(bool isLeft, const QPoint& globalPos, bool complete);
    void setModes(bool left, const QString& mode);
    static void setMode(QFrame* widget, const QString& mode);
    void restoreStep(bool firstData);
    void restoreAll();
    void resetRestore();

    // Scrolling.
    void startAutoScroll(int direction);
    void slowDownAutoScroll();
    void stopAutoScroll();
    void autoScrollTick(bool accelerate);
    void computeScrollStep();

    TimelineViewTiming m_timing;
    std::shared_ptr<TimelinePlaybackCommands> m_commands;
    std::function<bool()> m_exportViewQuery;
    TimelineScene* m_scene = nullptr;
    TimelineScale* m_scale = nullptr;
    TimelineControl* m_control = nullptr;
    Playback m_playback;
    Selection m_selection;
    QPoint m_mousePos;
    QPoint m_handPos;
    QPoint m_handRowAnchor;
    bool m_leftPressed = false;
    int m_mouseMode = 0;
    int m_moveDirection = 0;
    int m_scrollStep = 0;
    AutoScroll m_autoScroll;
    SmoothZoom m_smoothZoom;
    Zoom m_zoom;
    Restore m_restore;
    bool m_showDebugInfo = false;
    // Qt has changed the horizontal scroll range and not yet the rest of the view's
    // geometry; the ruler and the cursor wait for it.
    bool m_rangeChanging = false;
    bool m_settlePosted = false;
    // Whether a user is logged in: what the timeline keeps to come back to belongs to
    // that user's session.
    bool m_sessionOpen = false;
    QLabel* m_statsLabel = nullptr;
};
