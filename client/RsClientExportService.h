#pragma once
// Downloads recordings into ".avi" files, one file per record, one record at a
// time. The GUI hands it records per channel and a folder; its thread starts
// the next download whenever the previous one has ended (it looks every 100 ms,
// and at once when a download has finished), and the network
// library's download callback reports progress and the end back here. The
// service reports to the GUI only through its signals.

#include "RecordsList.h"
#include "RsClientInterface.h"
#include "Types.h"

#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

enum ExportStatusType
{
    EXPORT_STATUS_TYPE_ERROR = 0,
    EXPORT_STATUS_TYPE_NORMAL = 1,
    EXPORT_STATUS_TYPE_SUCCESS = 2,
};

class RsClientExportService : public QObject
{
    Q_OBJECT

public:
    struct ExportItem {
        ChannelFullId channel;
        RecordItem record;
        std::string path;
        std::string fileName;
    };

    // A download that reports nothing for this long counts as failed.
    static constexpr std::chrono::seconds DEFAULT_SILENCE_LIMIT{30};
    // A download must end within the silence limit and this much time for
    // each second of its record: at half the speed of playing the record, on
    // average. A recorder that reports progress but hardly moves fails there.
    static constexpr std::chrono::milliseconds DEFAULT_TIME_PER_RECORD_SECOND{2000};

    explicit RsClientExportService(boost::shared_ptr<RsClientInterface> client,
                                   std::chrono::milliseconds silenceLimit = DEFAULT_SILENCE_LIMIT,
                                   std::chrono::milliseconds timePerRecordSecond = DEFAULT_TIME_PER_RECORD_SECOND);
    ~RsClientExportService() override;

    void StartExport(std::map<ChannelFullId, RecordsList>& records, const std::string& folder);
    void CancelExport();
    // The network library's download codes for the running download.
    void OnDownloadStatus(int code, int value);

    // "<channel name>_<begin, ISO 8601 UTC>" with the characters a file name
    // cannot hold replaced, and ".avi".
    static std::string MakeFileName(const std::string& channelName, const RecordItem& record);

    bool IsRunning() const { return m_running; }

signals:
    void exportRecordStarted(QString fileName);
    void exportRecordFinished();
    void exportStatus(ExportStatusType type, QString text);
    void exportProgress(int total, int record);
    void exportTaskStarted();
    void exportTaskCancelled();
    void exportTaskFinished(QString msg);

private:
    void ExportThread();
    void ExportStep();
    int TaskPercent() const;
    // Ends the current item as failed with the text, freeing the service for the next.
    void FailCurrent(const QString& text);
    // Ends the export thread's pause early: a download finished or a task was queued.
    void Wake();
    // A name not yet given in this task and not already in the folder.
    std::string UniqueName(const std::string& folder, const std::string& fileName, std::set<std::string>& taken);

    boost::shared_ptr<RsClientInterface> m_client;
    mutable boost::recursive_mutex m_mutex;
    std::deque<ExportItem> m_queue;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_running{false};
    ExportItem m_current;  // under m_mutex
    std::atomic<int> m_total{0};
    std::atomic<int> m_done{0};
    std::atomic<int> m_succeeded{0};
    // The running download's last sign of life and the time it must have
    // ended by, for the watchdog.
    std::atomic<int64_t> m_lastReportMs{0};
    std::atomic<int64_t> m_deadlineMs{0};
    const std::chrono::milliseconds m_silenceLimit;
    const std::chrono::milliseconds m_timePerRecordSecond;
    boost::mutex m_wakeMutex;
    boost::condition_variable m_wakeCv;
    bool m_woken = false;  // under m_wakeMutex
    boost::thread m_thread;
};

Q_DECLARE_METATYPE(ExportStatusType)
