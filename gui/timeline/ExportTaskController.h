#pragma once
// Follows one export job of one channel on a management server: the job's replies,
// the speed of the server's preparation, the download of each file pair the server
// offers (into names that overwrite nothing), and at the end the check that every
// file arrived. It reports its state, progress, warnings and its one end through
// signals. Made by ClientExportManager; everything runs on the owner's thread.

#include "ExportJobService.h"
#include "HttpDownloader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

#include <chrono>
#include <string>

class RsClient;

struct ExportTaskInfo
{
    QString endpoint;
    boost::uuids::uuid taskId{};  // nil until the server names the job
    boost::uuids::uuid channelId{};
    QString channelName;
    quint64 chunkSize = 0;
    quint64 requiredBytes = 0;
    quint64 readBytes = 0;
    QString exportFolder;
    QString fileBaseName;
    boost::posix_time::ptime start;
    boost::posix_time::ptime end;
};

struct ExportFileEntry
{
    boost::posix_time::ptime start;
    boost::posix_time::ptime end;
    bool downloaded = false;
    QString videoFileName;
    QString subtitleFileName;  // empty when the server offers no subtitle
};

class ExportTaskController : public QObject
{
    Q_OBJECT

public:
    enum ExportTaskState
    {
        Created = 0,
        Started = 1,
        FileReady = 2,
        Clearing = 3,
        Stopped = 4,
        Finished = 5,
    };
    Q_ENUM(ExportTaskState)

    // The service must not be null and the channel not nil. The client names servers
    // in the texts; without it (or without a session for the endpoint) the endpoint does.
    ExportTaskController(const boost::shared_ptr<ExportJobService>& service, const ExportTaskInfo& info,
                         RsClient* client = nullptr);
    ~ExportTaskController() override;

    QString errorText() const { return m_errorText; }
    bool isFinished() const { return m_state == Stopped || m_state == Finished; }
    ExportTaskState state() const { return m_state; }
    bool hasError() const { return m_error; }
    const ExportTaskInfo& info() const { return m_info; }
    const QList<ExportFileEntry>& files() const { return m_files; }

signals:
    void finished(bool error);
    void stateChanged(ExportTaskController::ExportTaskState state, QString file);
    void dataReadProgressUpdated(quint64 bytesRead, quint64 totalBytes);
    void chunkReadProgressUpdated(quint64 bytesRead, quint64 totalBytes);
    void dataGenerateProgressUpdated(quint64 bytesReady, QDateTime position);
    void warning(QString text);

public slots:
    void pause(bool paused);
    void killTask();
    void exportFileReady(std::string task);
    void startTask(boost::uuids::uuid channelId, boost::uuids::uuid taskId);
    bool isCurrentTask(const std::string& task) const;
    bool isCurrentTask(const boost::uuids::uuid& task) const;
    void waitFile(rpc::quorel::ExportFileNotReadyResponse reply);
    void download(rpc::quorel::ExportFileResponse reply);
    void fileDownloaded(QUrl url, bool success);
    void endReached(boost::uuids::uuid task);
    void fault(boost::uuids::uuid task);
    void invalid(boost::uuids::uuid task);
    void noFreeSpace(boost::uuids::uuid task, std::string disk);
    void cleared(rpc::quorel::ExportFinishResponse reply);
    void noData(rpc::quorel::ExportCantStartResponse reply);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Where a file of the running pair stands.
    enum FetchState
    {
        FetchNone = 0,
        FetchDone = 1,
        FetchRunning = 2,
        FetchFailed = 3,
    };

    bool isOwnFailure(const boost::uuids::uuid& id) const;
    void stop(const QString& text);
    void fetch(const QString& uri, const QString& fileName);
    void endPair(const QUrl& url);
    void reportEnd(bool error);
    QString serverName(const char* caller) const;

    ExportTaskInfo m_info;
    boost::shared_ptr<ExportJobService> m_service;
    RsClient* m_client;
    int m_timerId = 0;
    ExportTaskState m_state = Created;
    bool m_paused = false;
    bool m_error = false;
    QString m_errorText;
    int m_videoFetch = FetchNone;
    int m_subtitleFetch = FetchNone;
    QList<ExportFileEntry> m_files;
    quint64 m_lastBytesReady = 0;
    std::chrono::steady_clock::time_point m_statStart;
    HttpDownloader m_downloader;
    QString m_pendingSubtitleUri;
    bool m_reported = false;
};
