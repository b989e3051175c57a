#pragma once
// Downloads recordings into ".avi" files, one file per record, one record at a
// time. The GUI hands it records per channel and a folder; its thread starts
// the next download whenever the previous one has ended (it looks every 100 ms,
// and at once when a download has finished), and the network
// library's download callback reports progress and the end back here, to be dealt
// with in order on that thread. Whatever looks at the folder runs on a thread of its
// own, so that a share that hangs holds neither the library, nor the export thread,
// nor a caller. The service reports to the GUI only through its signals.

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
#include <functional>
#include <map>
#include <memory>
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
        // Where the download writes until the file is whole: beside the final
        // name, which it takes only then.
        std::string partPath;
    };

    // When a running download counts as failed.
    struct Limits {
        // It reports nothing, and its file grows by nothing, for this long.
        std::chrono::milliseconds silence{30000};
        // It covers less of its record over a window than the least rate
        // (record time per time taken) asks. A window is at least this long,
        // and long enough for a few of the per cent steps the download reports
        // at that rate. A relay that brings a record at a third of real time
        // passes with room; a recorder that hardly moves fails within a window
        // or two, however often it reports.
        std::chrono::milliseconds progressWindow{60000};
        double leastRate = 0.05;
    };

    explicit RsClientExportService(boost::shared_ptr<RsClientInterface> client);
    RsClientExportService(boost::shared_ptr<RsClientInterface> client, const Limits& limits);
    ~RsClientExportService() override;

    // Queues the records' downloads into the folder. What exports ended half-way
    // left there is cleared beside it, on the sweeping thread, never the files of
    // this export's downloads.
    void StartExport(std::map<ChannelFullId, RecordsList>& records, const std::string& folder);
    void CancelExport();
    // Why a record failed, as exportRecordFailed reports it.
    enum ExportFailure {
        EXPORT_FAILURE_NO_FILE = 0,
        EXPORT_FAILURE_DOWNLOAD = 1,
        EXPORT_FAILURE_STORE = 2,
        EXPORT_FAILURE_DISK_FULL = 3,
    };

    // The network library's download codes for the running download.
    void OnDownloadStatus(int code, int value);

    // The reason's text in the language loaded, or in English for the log.
    static QString FailureText(int reason, bool translated = true);
    // The end of an export that wrote that many records.
    static QString FinishedText(int succeeded);

    // "<channel name>_<begin, ISO 8601 UTC>" with the characters a file name
    // cannot hold replaced, and ".avi".
    static std::string MakeFileName(const std::string& channelName, const RecordItem& record);
    // The name a download writes under until its file is whole: hidden,
    // marked as ours, with the machine and the process that write it.
    static std::string PartFileName(const std::string& fileName, const std::string& host, int64_t pid);
    // This machine's part of a part file's name, and that of a host of the
    // name given: file-name safe, at most kMaxHostTag + 2 characters, and
    // never the same for two names.
    static std::string HostTag();
    static std::string HostTag(const std::string& hostName);
    static constexpr size_t kMaxHostTag = 64;
    // Removes the part files that exports ended half-way left in the folder:
    // those of this machine whose process is gone, or was gone at the last
    // start of the machine, and this process's own that no download writes.
    // Files of other names and machines, and files of other users, stay, and
    // links are never followed. The second form sweeps as the host of that name.
    static void ClearLeftovers(const std::string& folder);
    static void ClearLeftovers(const std::string& folder, const std::string& hostName);
    // The same on a thread of its own, so that a folder of many files or a
    // share that hangs holds up no caller (the login, an export's start); one
    // sweep runs at a time.
    static void ClearLeftoversInBackground(const std::string& folder);
    // Called on the sweeping thread with the folder before each background
    // sweep; empty for none.
    static void SetLeftoversSweepGate(std::function<void(const std::string&)> gate);
    // Called on the thread of each look at the export folder, before it: with the part
    // file for a look at its size, else with the folder (its making, a record's naming,
    // a file's removal, the room left); empty for none.
    static void SetFolderGate(std::function<void(const std::string&)> gate);

    bool IsRunning() const { return m_running; }

signals:
    void exportRecordStarted(QString fileName);
    void exportRecordFinished();
    // A record that was not written: the name it was to have and an ExportFailure.
    void exportRecordFailed(QString fileName, int reason);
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
    void FailCurrent(ExportFailure reason, const QString& text);
    // Logs and reports a record that was not written.
    void ReportFailure(const ExportItem& item, ExportFailure reason);
    // Why the file could not be stored, after so many per cent and bytes of it: the
    // disk full or another fault.
    static ExportFailure StoreFailure(const ExportItem& current, int percent, uint64_t written);
    // Ends the export thread's pause early: a download finished or a task was queued.
    void Wake();
    // A name not yet given in this task and not already in the folder.
    static std::string UniqueName(const std::string& folder, const std::string& fileName,
                                  std::set<std::string>& taken);
    // Gives the finished part file its final name, or the next free one when a
    // file of that name, or of the names taken, appeared meanwhile, and tells where
    // it went; false when it cannot.
    static bool KeepFile(const ExportItem& current, std::set<std::string> taken, std::string& keptPath);
    // The download of that turn is still the one running, in a task not cancelled.
    bool IsCurrent(uint64_t item) const;

    // A download code as the library gave it, with the download it came for.
    struct Code {
        int code = 0;
        int value = 0;
        uint64_t item = 0;
        ExportItem current;
    };
    // What a look at the export folder found, on the thread that made it.
    struct FolderLook {
        std::atomic<bool> done{false};
        bool sized = false;
        uint64_t bytes = 0;
        bool kept = false;
        std::string keptPath;
        ExportFailure failure = EXPORT_FAILURE_STORE;
    };
    struct Wakeup {
        boost::mutex mutex;
        boost::condition_variable cv;
        bool woken = false;  // under mutex
    };
    // The export thread deals with the codes taken, in their order, as far as the
    // folder's looks let it.
    void HandleCodes();
    // False while the code's look at the folder is under way.
    bool HandleCode(const Code& c);
    void ReportCode(const Code& c, const FolderLook& look);
    // Starts the look on a thread of its own, which holds nothing of the service;
    // true once it is over.
    bool StartLook(std::function<void(FolderLook&)> look);
    bool StartLook(std::shared_ptr<FolderLook>& slot, std::function<void(FolderLook&)> look);
    // Gives the next record its name in the folder, made first if need be, through a
    // look of its own; false while the folder has yet to answer.
    bool NameNext();
    // The watchdog's look at the running download: true when it has failed.
    bool CurrentHasFailed(int64_t now);
    // Whether the running download's file had grown, at grewAt, since the last
    // look the export thread read (m_seenBytes). Reads the last look's answer and
    // starts the next once a pause after it is over, never waiting for the folder.
    bool PartFileGrew(const std::string& part, int64_t now, int64_t& grewAt);
    // The part file's size, on a look's thread.
    static void LookAtSize(const std::string& part, FolderLook& look);

    // Names tried when files of the final name keep appearing.
    static constexpr int kNameAttempts = 100;
    // The least time from the answer of a look at the running file's size to
    // the next look, and from the download's last sign of life to the first.
    static constexpr int64_t kSizeLookPauseMs = 500;
    // Room on a disk that counts as none: less than a file's write buffers.
    static constexpr uint64_t kFullMargin = uint64_t(4) << 20;

    boost::shared_ptr<RsClientInterface> m_client;
    mutable boost::recursive_mutex m_mutex;
    std::deque<ExportItem> m_queue;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_running{false};
    ExportItem m_current;  // under m_mutex
    // Counts the cancels (under m_mutex): a download whose task was cancelled
    // while its start was under way is stopped, and nothing of it is reported.
    uint64_t m_task = 0;
    uint64_t m_currentTask = 0;  // m_task when the current item was taken
    // Counts the downloads' starts and ends (under m_mutex): a code that comes for
    // a download already ended, while a look at its file waited, is dropped.
    uint64_t m_item = 0;
    std::atomic<int> m_total{0};
    std::atomic<int> m_done{0};
    std::atomic<int> m_succeeded{0};
    // The running download's last sign of life and the highest per cent it
    // reported, and, for the export thread alone, its progress window: when
    // it began, the per cent then, its length and the per cent it must gain.
    std::atomic<int64_t> m_lastReportMs{0};
    std::atomic<int> m_percent{0};
    // The running file's bytes on the disk at its last report, and the last
    // record's bar: 100 when it was written, 0 when it failed.
    std::atomic<uint64_t> m_partBytes{0};
    std::atomic<int> m_recordPercent{0};
    uint64_t m_seenBytes = 0;  // the running file's size at the export thread's last look
    // The export thread's look at the running file's size: the downloads it
    // started (the look's is m_sizeLookStart) and when the look began.
    std::shared_ptr<FolderLook> m_sizeLook;
    uint64_t m_starts = 0;
    uint64_t m_sizeLookStart = 0;
    int64_t m_sizeLookMs = 0;
    int64_t m_nextSizeLookMs = 0;  // no look at the running file's size starts before
    int64_t m_windowStartMs = 0;
    int m_windowStartPercent = 0;
    int64_t m_windowMs = 0;
    int m_windowPercent = 0;
    // The finished file could not take its final name: the end that follows
    // reports no success.
    std::atomic<bool> m_currentLost{false};
    // The running download's file is whole and has its name: only then does its
    // end count as a record written.
    std::atomic<bool> m_currentKept{false};
    const Limits m_limits;
    // Shared with the folder's looks, which wake the export thread when over and may
    // outlast the service on a share that hangs.
    std::shared_ptr<Wakeup> m_wake = std::make_shared<Wakeup>();
    std::deque<Code> m_codes;  // under m_mutex
    std::shared_ptr<FolderLook> m_look;  // the export thread's
    // The task's folder, whether it is made, the names its records took, and the look
    // naming the next (under m_mutex).
    std::string m_folder;
    bool m_folderMade = false;
    std::set<std::string> m_taken;
    std::shared_ptr<FolderLook> m_nameLook;
    uint64_t m_nameLookTask = 0;

    boost::thread m_thread;
};

Q_DECLARE_METATYPE(ExportStatusType)
