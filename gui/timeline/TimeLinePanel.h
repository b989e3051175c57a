#pragma once

// The panel at the bottom of the main window that holds the playback timeline: the
// calendar, the control bar and the view with its scene, wired to each other and to
// the recorder client's timeline service. It follows the playing position of the
// current cameras view every position period, asks for the calendar of days with
// records while it has none, opens and closes with the role of the current tab, and
// starts the quick playback of one camera tile.
//
// What it needs of the window around it comes through small seams the window sets:
// the client (setClient), the playing position of the current cameras view
// (setPlaybackPositionQuery), whether the current tab is an export tab
// (setExportViewQuery), whether the window is live with active channels
// (setLiveModeQuery) and the "show_on_playback_only" switch.

#include "TimelineView.h"

#include "StylesUpdatableFrame.h"
#include "ViewRole.h"

#include "RecordsList.h"
#include "Types.h"

#include <QDateTime>
#include <QPointer>

#include <map>
#include <set>
#include <string>

#include <functional>
#include <map>

class CalendarPanel;
class CameraPanel;
class QFrame;
class QHBoxLayout;
class QPushButton;
class RsClient;
class TimelineControl;
class UserSession;

// The panel's timer periods; the defaults are the product's.
struct TimeLinePanelTiming {
    int positionMs = 200;
    int calendarMs = 1000;
    TimelineViewTiming view;
};

class TimeLinePanel : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    // The playing position of the cameras view that holds the quick-playback tile
    // (when one is given) or of the window's current cameras view, in milliseconds
    // since the epoch (-1 when no tile plays), whether no playing tile reports
    // data, and whether the recorder has sent all of every playing tile's record
    // play. False when there is no such cameras view.
    using PositionQuery =
        std::function<bool(CameraPanel* quickCamera, qint64& position, bool& noData, bool& ranOut)>;

    explicit TimeLinePanel(QWidget* parent = nullptr, const TimeLinePanelTiming& timing = TimeLinePanelTiming());
    ~TimeLinePanel() override;

    // The client's timeline service, playback service and recorders' clocks.
    void setClient(RsClient* client);
    // Only the timeline service (queued both ways) and where the commands go.
    void setTimelineService(QObject* service);
    void setPlaybackCommands(std::shared_ptr<TimelinePlaybackCommands> commands);
    void setTimeBiasQuery(std::function<bool(const std::string& endpoint, int& bias)> query);
    void setPlaybackPositionQuery(PositionQuery query) { m_positionQuery = std::move(query); }
    // Wakes the service's calendar thread (setClient sets it).
    void setCalendarRequest(std::function<void()> request) { m_calendarRequest = std::move(request); }
    void setExportViewQuery(std::function<bool()> query);
    void setLiveModeQuery(std::function<bool()> query);
    void setShowOnPlaybackOnly(bool on) { m_showOnPlaybackOnly = on; }

    virtual void updateForUserSession(UserSession* session);

    bool restoreDay(const TimelineState& state);
    bool saveState(TimelineState* state, const QString& dbgFrom);
    void setChannels(const QList<ChannelInfo>& channels, const QString& dbgFrom);
    QDateTime currentPlaybackTime() const;
    // The records within the selection, those that run past it cut to it.
    int collectSelectedRecords(std::map<ChannelFullId, RecordsList>& records, quint64& totalSize) const;
    void updateMask();

    bool isOpen() const;
    bool isPositionTimerRunning() const { return m_positionTimerId != 0; }
    int connectionCount() const { return m_connections; }
    int queuedConnectionCount() const { return m_queuedConnections; }
    TimelineView* view() const { return m_view; }
    TimelineControl* control() const { return m_control; }
    CalendarPanel* calendar() const { return m_calendar; }
    QPushButton* sizeButton() const { return m_sizeButton; }
    QFrame* sizeFrame() const { return m_sizeFrame; }

signals:
    void exportRecordsFilesSize(qulonglong filesSize);
    void toggled(bool visible);
    void selectionChanged(QDateTime left, QDateTime right, qlonglong timezone, bool complete);
    void playbackModeRequested();
    void currentServerChanged(qlonglong timebiasMsec);
    void previewStarted(bool start);
    void playbackEnd();
    void saveRequested();

public slots:
    void setEnablePlayback(bool enabled);
    void startPlayback(bool play);
    void syncPlaybackPosition();
    void setSelection();
    void setSelection(const QDateTime& left);
    void setSelection(const QDateTime& left, const QDateTime& right);
    void setSelectionEnabled(bool enabled);
    void setSelectionDisabled(bool disabled);
    void setTimelineDisabled(bool disabled);
    void showSelection(bool show);
    void quickPlayback(uint secs, CameraPanel* camera);
    void toggle(bool visible);
    void setPlaybackPosition(qlonglong posMsec, bool update);
    void sendSelectionPosition();
    void requestCalendarUpdate(bool forced, const QString& dbgFrom);
    void enableTimelinePanel(bool enable);
    void onViewRoleChanged(int index, ViewRole role);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void connectTimeline();
    void connectCounted(const QObject* sender, const char* signal, const QObject* receiver, const char* method,
                        Qt::ConnectionType type = Qt::AutoConnection);
    void restartPositionTimer();
    void stopPositionTimer();
    void positionTick();
    void enterPlaybackRole(const QString& dbgFrom);
    void scheduleMaskUpdate();
    void showToday();
    QPair<QDateTime, QDateTime> quickPlaybackRange(uint secs, CameraPanel* camera);
    // The recorder's clock for a replay: the scene's, else what the client already
    // knows (the scene's wait before it asks again does not hold a replay), else
    // false with the question put.
    bool replayClockKnown(const std::string& endpoint);
    // Drops what is kept of the recorder's clock: the next question reads it anew.
    void forgetServerClock(const std::string& endpoint);
    // Whether the tile's live picture lies far from the recorder's clock as kept.
    bool picturesShowClockMoved(CameraPanel* camera, const std::string& endpoint);
    void startQuickPlayback(uint secs, CameraPanel* camera);
    // The client's current record of a channel in place of the one a tab kept, and a
    // report of the client that a channel changed.
    ChannelInfo currentRecord(const ChannelInfo& channel) const;
    void updateChannel(ChannelFullId id);
    // The scene's question for a recorder's clock: an answer the timeline
    // service brought, else false, the question then put to the service (once
    // until it answers), which asks on its own thread.
    bool takeServerTimeBias(const std::string& endpoint, int& bias);
    void serverTimeBiasAnswered(QString endpoint, bool answered, int bias);

    TimeLinePanelTiming m_timing;
    int m_positionTimerId = 0;
    int m_calendarTimerId = 0;
    int m_connections = 0;
    int m_queuedConnections = 0;
    bool m_showOnPlaybackOnly = true;
    bool m_updatingMask = false;
    bool m_maskUpdatePending = false;
    PositionQuery m_positionQuery;
    std::function<void()> m_calendarRequest;
    QPointer<QObject> m_timelineService;
    QPointer<RsClient> m_client;
    // Recorders' clocks asked for and not answered yet, and answers not taken yet.
    std::set<std::string> m_clockAsked;
    std::map<std::string, int> m_clockAnswers;
    // A replay asked for before its recorder's clock was known: started by the
    // clock's answer. One at a time, as the timeline plays one replay.
    struct PendingReplay {
        std::string endpoint;
        uint secs = 0;
        QPointer<CameraPanel> camera;
        int failedAnswers = 0;
    };
    PendingReplay m_pendingReplay;
    QFrame* m_workFrame = nullptr;
    QPushButton* m_sizeButton = nullptr;
    QFrame* m_sizeFrame = nullptr;
    QHBoxLayout* m_sizeLayout = nullptr;
    CalendarPanel* m_calendar = nullptr;
    TimelineControl* m_control = nullptr;
    TimelineView* m_view = nullptr;
};
