#pragma once
// The export tab of the central area. The operator collects up to four channels,
// picks a UTC interval (the timeline's selection follows the fields and the other
// way round) and a target folder, sees the free space of the target disk and the
// space the recordings need, starts the export, follows it and cancels it or closes
// the tab. The recordings are written by the recorder client's export service; the
// tab asks the recorders for the records of every day of the interval, hands the
// service those and the folder, and shows what the service reports back through
// queued signals. The records and the folder's room are looked up off the GUI
// thread and come back queued.
//
// Running is the tab's own state, set by a start and cleared by the end-of-export
// reset. GUI thread only.

#include "AbstractView.h"
#include "CameraActionMode.h"
#include "ExportManager.h"
#include "ExportRecords.h"
#include "FieldTyping.h"
#include "FreeSpaceProbe.h"
#include "RsClientExportService.h"
#include "Types.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTabWidget>

#include <boost/weak_ptr.hpp>

#include <atomic>
#include <functional>
#include <memory>

class CameraPanelHost;
class CamerasView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class TimeLinePanel;
class UserSession;

// What the program provides and a test may replace; an empty member takes the
// program's own.
struct ExportViewSeams
{
    // The recorder client's export service.
    std::shared_ptr<ExportServiceLink> service;
    // The target disk's free space.
    std::shared_ptr<FreeSpaceProbe> probe;
    // The folder dialog: (parent, caption, start folder) -> the folder, empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;
    // The logged-in user's Export right.
    std::function<bool()> userMayExport;
    // The export right on one channel: the session's channel record and the recorder account's.
    std::function<bool(const ChannelInfo&)> channelMayExport;
    // The records of a channel's day, asked of its recorder; called off the GUI thread.
    DayRecordsQuery dayRecords;
};

class ExportView : public QTabWidget, public AbstractView
{
    Q_OBJECT
    Q_INTERFACES(AbstractView)

public:
    // controller: the tiles' host, which also answers for the logged-in user.
    ExportView(boost::weak_ptr<CameraPanelHost> controller, const QString& name, TimeLinePanel* timeline,
               const QString& path, QWidget* parent, QWidget* linkedView, ExportViewSeams seams = ExportViewSeams());
    ~ExportView() override;

    // Frozen while an export runs.
    TimelineState timelineState() const override;

    Q_INVOKABLE bool addChannel(ChannelInfo channel);
    void addChannels(const QList<ChannelInfo>& channels);
    Q_INVOKABLE bool removeChannel(ChannelInfo channel);
    QList<ChannelInfo> channels() const { return m_exportManager.channels(); }
    Q_INVOKABLE QList<ChannelInfo> playbackChannels() const { return channels(); }
    // The export service's flag, or the tab's own running state.
    Q_INVOKABLE bool isExportRunning() const;
    static int maxChannelCount() { return ExportManager::kMaxChannels; }
    QWidget* linkedView() const { return m_linkedView; }
    void setLinkedView(QWidget* view) { m_linkedView = view; }
    Q_INVOKABLE void setCamerasActionMode(CameraActionMode action);

    ChannelInfo previewChannel() const;
    bool hasPreviewChannel() const;
    CamerasView* previewView() const { return m_cameraPanel; }
    quint64 requiredSpace() const { return m_exportManager.requiredSpace(); }
    // The folder's room is being looked at, off the GUI thread; Start waits for it.
    bool isCheckingSpace() const { return !m_spacePath.trimmed().isEmpty() && (m_spaceLooks.contains(m_spacePath) || m_spaceWaiting == m_spacePath); }
    // The chosen channels' records of the interval are being asked for; Start waits for them.
    bool isCollectingRecords() const { return m_collecting; }
    // The interval Start exports, in UTC: the fields' as last judged, not what a field
    // shows while the operator still types in it.
    QPair<QDateTime, QDateTime> exportInterval() const
    {
        return {QDateTime::fromSecsSinceEpoch(m_fromUtc, Qt::UTC), QDateTime::fromSecsSinceEpoch(m_toUtc, Qt::UTC)};
    }

public slots:
    virtual void updateForUserSession(UserSession* session);
    void setExportInterval(QDateTime startTimeUtc, QDateTime endTimeUtc, qlonglong timezone = 0,
                           bool complete = false);
    void setPreviewChannel(ChannelInfo channel);
    void stopExport();
    // As stopExport, for a recorder of the export deleted: the tab says why the export ended.
    void stopExportOfDeletedRecorder();
    void clear(bool forced = false) override;

signals:
    void exportReady(bool ready);
    void exportRunning(bool running);
    void exportIntervalChanged(QDateTime fromUtc, QDateTime toUtc);
    void selectExportChannelRequested(ChannelFullId channel);
    void exportHasChannels(bool has);
    void panelShowed();
    void panelClosed();
    void activeChannelsListChanged(ChannelFullIdList channels);
    void activeChannelsListChanged(QString dbgFrom);

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void startExport(bool on);
    void finishExport(const QString& msg);
    void recordWritten();
    void recordFailed(const QString& file, int reason);
    void cancelExport();
    void setProgress(int total, int record);
    void setStatus(ExportStatusType type, const QString& status);
    void exportFault(const QString& error);
    void exportWarning(const QString& warning);
    void setRequiredSpace(qulonglong bytes);
    void setExportedFileName(const QString& file);
    void selectPath();
    void updateExportDirSpace(const char* dbgFrom, QString path);
    void updateExportDirSpace(const char* dbgFrom);
    void updateExportDirSpace(const QString& path);
    void updateExportDirSpace();
    void doStopExport();
    void stopAction();
    void changeDatetimeRange(bool updateSpace = true);
    void enableTimeFields(bool enable);
    void enableElements(bool enable);
    void checkFieldsAccess();
    void restoreExportState();
    bool isExportPossible();

private:
    struct Form;

    void buildForm();
    void retranslate();
    void doInitElements(const QString& path);
    void doSetDiskSpace(const QString& path, quint64 need, const char* dbgFrom);
    // Each folder is looked at on a thread of its own, so that one that hangs holds up
    // the look at no other; a look at a folder asked for while one at it is under way
    // follows that one.
    void startSpaceProbe(const QString& path);
    void spaceProbed(const QString& path, const FreeSpace& space);
    void applySpace(const QString& path, quint64 need, const FreeSpace& space);
    // Asks the recorders for the chosen channels' records of every day of the interval,
    // off the GUI thread; what a change makes stale is dropped and asked for anew.
    void collectRecords();
    void recordsCollected(quint64 generation, const ExportRecords& answer);
    // The status line tells of records being asked for, or of days left out, while it
    // shows nothing of more weight.
    void showRecordsNote();
    QStringList leftOutNames() const;
    void doUpdateActiveChannels(const ChannelFullId& id, bool remove);
    void setStatusText(const QString& text, const QString& status);
    void showResult();
    // The four fields show the interval without reporting it.
    void showInterval(const QDateTime& from, const QDateTime& to);
    // stacked: the disk space and the space needed each on a line of their own.
    void setLayoutMode(bool compact, bool stacked);
    void reselectExportChannels();
    bool userMayExport() const;
    // The export right on the channel as known now: none while its recorder has yet
    // to tell the account's rights.
    bool channelMayExport(const ChannelInfo& channel) const;
    // The channel's recorder is logged in and has yet to tell the account's rights:
    // the channel stays chosen, not yet exportable, and is judged when they come.
    bool channelRightsPending(const ChannelInfo& channel) const;
    bool hasChannelsAwaitingRights() const;
    // Start and the status line once chosen channels begin or end to await their
    // recorder's rights: at a recorder's login, at the rights' arrival, at a lost connection.
    void judgeAwaitingChannels();
    // The status line tells of channels awaiting their rights while no result is shown.
    void showAwaitingRights();

    Form* ui;
    boost::weak_ptr<CameraPanelHost> m_controller;
    CamerasView* m_cameraPanel = nullptr;
    ExportManager m_exportManager;
    qint64 m_fromUtc = 0;
    qint64 m_toUtc = 0;
    int m_layoutMode = -1;
    QPointer<TimeLinePanel> m_timeline;
    int m_restoreTimerId = 0;
    QPointer<QWidget> m_linkedView;
    QString m_errorText;
    ExportViewSeams m_seams;
    // The tab's own state between a start and the end-of-export reset.
    bool m_running = false;
    // What the running export was given and has begun, for its final status.
    int m_queuedRecords = 0;
    int m_startedRecords = 0;
    // The last export's end as the tab shows it; the failed records named up to a bound.
    static constexpr int kNamedFailures = 8;
    struct Result {
        bool shown = false;
        bool failed = false;
        // Stopped because a recorder of the export was deleted.
        bool recorderDeleted = false;
        int written = 0;
        int failures = 0;
        QList<QPair<QString, int>> named;
        // The channels' days whose records could not be had.
        QStringList leftOut;
    };
    Result m_result;
    // At the last look chosen channels awaited their recorders' rights, and the status
    // line tells of them.
    bool m_awaitingRights = false;
    bool m_awaitingShown = false;
    // The folders whose looks are under way, those asked for again meanwhile, and the
    // one asked for last. A folder that hangs holds its look's thread for as long as it
    // hangs: past a bound of such threads, the folder asked for last waits for one to end.
    static constexpr int kMaxSpaceLooks = 16;
    QSet<QString> m_spaceLooks;
    QSet<QString> m_spaceAgain;
    QString m_spaceWaiting;
    QString m_spacePath;
    // The folder asked for last has not answered for a while: the status line says why
    // Start is off.
    static constexpr int kSilentFolderMs = 1000;
    int m_silentFolderTimerId = 0;
    bool m_folderSilent = false;
    // The records asked for, what came last, and whether the status line tells of them.
    std::shared_ptr<std::atomic<quint64>> m_recordsGeneration;
    bool m_collecting = false;
    bool m_collectAgain = false;
    ExportRecords m_collected;
    bool m_recordsNoteShown = false;
    // The date and time fields' typing, judged once the operator is done with a field.
    // Goes before the fields, which lose the focus while the tab's widget part goes,
    // and a focused one then reports its value and says its editing has finished.
    FieldTyping m_typing;
    // The interval is being handed to the timeline.
    bool m_sendingInterval = false;
    // The operator has chosen the interval: typed it, or set the timeline's selection.
    // From then on only such a choice changes it.
    bool m_intervalChosen = false;
};
