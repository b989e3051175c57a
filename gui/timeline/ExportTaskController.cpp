/*
 * Carries one export job from the server's naming of it to a single final `finished`. startTask
 * asks for the first file; the server answers through waitFile while it prepares one and through
 * download when it is ready, and endPair asks for the next once the fetches are over. endReached
 * then has the job ended on the server, and cleared checks the files on disk before the end is
 * reported. The service's signals are not tied to one job, so the handlers compare ids and drop
 * replies for others, and m_reported shuts them off after the end.
 */
#include "ExportTaskController.h"

#include "Conversions.h"
#include "Logging.h"
#include "RsClient.h"
#include "RsServerProxy.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <limits>

namespace {

std::string MonotonicText(std::chrono::steady_clock::time_point time)
{
    return std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count()) +
           " ms";
}

QString SafeUrlText(const QUrl& url)
{
    // User info and query can carry credentials, so they are left out of the text.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

}  // namespace

ExportTaskController::ExportTaskController(const boost::shared_ptr<ExportJobService>& service,
                                           const ExportTaskInfo& info, RsClient* client)
    : QObject(nullptr),
      m_info(info),
      m_service(service),
      m_client(client),
      m_statStart(std::chrono::steady_clock::now())
{
    // A nil id stands for "not yet known" in this class; a nil channel id would let isOwnFailure
    // match a failure that names nothing.
    LOG_ASSERT(!m_info.channelId.is_nil());
    LOG_ASSERT(m_service);
    LOG_ASSERT(m_info.chunkSize != 0);

    ExportJobService* s = m_service.get();
    // Queued, so a reply is handled in a later turn of the loop, never inside the service call
    // that led to it.
    CHECKED_CONNECT(s, &ExportJobService::created, this, &ExportTaskController::startTask, Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::noData, this, &ExportTaskController::noData, Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::cleared, this, &ExportTaskController::cleared, Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::exportFileReady, this, &ExportTaskController::exportFileReady,
                    Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::ready, this, &ExportTaskController::download, Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::fault, this, &ExportTaskController::fault, Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::invalid, this, &ExportTaskController::invalid, Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::noFreeSpace, this, &ExportTaskController::noFreeSpace,
                    Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::exportFileProcess, this, &ExportTaskController::waitFile,
                    Qt::QueuedConnection);
    CHECKED_CONNECT(s, &ExportJobService::finished, this, &ExportTaskController::endReached, Qt::QueuedConnection);
    // Queued: the downloader is still attached to its file while it reports the end.
    CHECKED_CONNECT(&m_downloader, &HttpDownloader::finished, this, &ExportTaskController::fileDownloaded,
                    Qt::QueuedConnection);

    // Posted, so that the maker, who connects after construction, hears the first report
    // and the start of a task the server already named.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit stateChanged(Created, QString());
            if (!m_info.taskId.is_nil())
                startTask(m_info.channelId, m_info.taskId);
        },
        Qt::QueuedConnection);
    m_timerId = startTimer(1000, Qt::CoarseTimer);
}

ExportTaskController::~ExportTaskController()
{
    if (m_timerId)
        killTimer(m_timerId);
}

void ExportTaskController::pause(bool paused)
{
    m_paused = paused;
}

void ExportTaskController::killTask()
{
    m_state = Stopped;
    m_downloader.cancelDownload();
    // The job would otherwise hold the server's disk until the server gives it up.
    if (!m_reported && !m_info.taskId.is_nil())
        m_service->FinishJob(m_info.taskId);
    // Set after the check above, or FinishJob would never be sent. From here on the handlers
    // ignore replies, endPair asks for no more files, and no `finished` is emitted.
    m_reported = true;
}

void ExportTaskController::exportFileReady(std::string task)
{
    Q_UNUSED(task)
}

void ExportTaskController::startTask(boost::uuids::uuid channelId, boost::uuids::uuid taskId)
{
    // `created` reaches whichever controllers are attached to the service; the channel id picks
    // the right one.
    if (m_reported || channelId != m_info.channelId)
        return;
    if (!m_info.taskId.is_nil() && taskId != m_info.taskId)
        return;  // another job of the same channel
    emit stateChanged(Started, QString());
    // From here replies are matched by the job's id instead of the channel's.
    m_info.taskId = taskId;
    m_files.clear();
    const QString folder = m_info.exportFolder;
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        m_errorText = tr("Creating export folder failed: %1").arg(folder);
        m_service->FinishJob(m_info.taskId);
        reportEnd(true);
        return;
    }
    m_service->RequestFile(m_info.taskId);
}

bool ExportTaskController::isCurrentTask(const std::string& task) const
{
    boost::uuids::uuid id;
    return ExportJobService::IdFromBytes(task, id) && isCurrentTask(id);
}

bool ExportTaskController::isCurrentTask(const boost::uuids::uuid& task) const
{
    // Without the nil check, a nil id in a reply would match a job not yet named.
    return !m_info.taskId.is_nil() && task == m_info.taskId;
}

// Before the server names the job, a failure of the start comes under the channel's id.
bool ExportTaskController::isOwnFailure(const boost::uuids::uuid& id) const
{
    return isCurrentTask(id) || (m_info.taskId.is_nil() && id == m_info.channelId);
}

void ExportTaskController::waitFile(rpc::quorel::ExportFileNotReadyResponse reply)
{
    if (m_reported || !isCurrentTask(reply.export_task()))
        return;
    if (!reply.has_bytes_ready() || !reply.has_current_time())
        return;
    const quint64 bytesReady = reply.bytes_ready();
    // QDateTime counts in milliseconds, so seconds above the qint64 maximum / 1000 would overflow;
    // they are held at that bound.
    const qint64 position = qint64(std::min<quint64>(reply.current_time(), quint64(std::numeric_limits<qint64>::max() / 1000)));
    emit dataGenerateProgressUpdated(bytesReady, QDateTime::fromSecsSinceEpoch(position, Qt::UTC));

    const auto now = std::chrono::steady_clock::now();
    // The count runs per file, so a smaller one means the next file has begun. Resetting to 0
    // keeps the unsigned subtraction below from wrapping: after 700 MiB a reply of 30 MiB gives
    // 30, not a huge number. Starting one second back makes the first average 30 MiB over 1 s.
    if (bytesReady < m_lastBytesReady) {
        Logger::Log(LOG_INFO, LOG_CLASS, "New file is preparing. Clear stats");
        m_statStart = now - std::chrono::seconds(1);
        m_lastBytesReady = 0;
    }
    Logger::Log(LOG_INFO, LOG_CLASS, "%s  %s", MonotonicText(m_statStart), MonotonicText(now));
    LOG_ASSERT(now >= m_statStart);
    const long long elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_statStart).count();
    // Within the first second the average is taken over one second, not over none.
    const long long wholeSeconds = std::max<long long>(1, elapsedMs / 1000);
    const double mebibyte = 1024.0 * 1024.0;
    const double average = double(bytesReady) / double(wholeSeconds) / mebibyte;
    const double lastSecond = double(bytesReady - m_lastBytesReady) / mebibyte;
    Logger::Log(LOG_INFO, LOG_CLASS, "Stat: Average speed %f Mb/s, Last second speed %f Mb/s for %d ms", average,
                lastSecond, int(std::min<long long>(elapsedMs, std::numeric_limits<int>::max())));
    m_lastBytesReady = bytesReady;
}

void ExportTaskController::download(rpc::quorel::ExportFileResponse reply)
{
    if (m_reported || isFinished() || !isCurrentTask(reply.export_task()))
        return;
    // There is one downloader and one set of fetch states; a second offer would overwrite the
    // pending pair.
    if (m_videoFetch == FetchRunning || m_subtitleFetch == FetchRunning) {
        Logger::Log(LOG_WARN, LOG_CLASS, "A file was offered while another one is fetched; ignored");
        return;
    }

    QString base = sanitizeFileName(m_info.fileBaseName);
    if (base.isEmpty())
        base = sanitizeFileName(m_info.channelName);
    if (base.isEmpty())
        base = QStringLiteral("export");
    const QDir folder(m_info.exportFolder);
    const bool withSubtitle = !reply.smi_uri().empty();
    QString video = base + QStringLiteral(".avi");
    QString subtitle = base + QStringLiteral(".smi");
    // Both names have to be free, so that the pair keeps one number: if cam.smi exists and cam.avi
    // does not, the pair becomes cam (2).avi and cam (2).smi.
    for (int n = 2; folder.exists(video) || folder.exists(subtitle); ++n) {
        video = QStringLiteral("%1 (%2).avi").arg(base).arg(n);
        subtitle = QStringLiteral("%1 (%2).smi").arg(base).arg(n);
    }
    // Cleared after the search; from here an empty name means that the pair has no subtitle.
    if (!withSubtitle)
        subtitle.clear();

    ExportFileEntry entry;
    entry.start = ExportJobService::FromSeconds(reply.start_time());
    entry.end = ExportJobService::FromSeconds(reply.end_time());
    entry.videoFileName = video;
    entry.subtitleFileName = subtitle;
    // Appended before the fetch, since fileDownloaded and endPair work on the last entry.
    m_files.append(entry);
    emit stateChanged(FileReady, QString::fromStdString(reply.avi_uri()));

    // The states are set before the fetch and decide how fileDownloaded reads the next report; the
    // subtitle's address waits until the video is in.
    m_videoFetch = FetchRunning;
    m_subtitleFetch = withSubtitle ? FetchRunning : FetchNone;
    m_pendingSubtitleUri = QString::fromStdString(reply.smi_uri());
    fetch(QString::fromStdString(reply.avi_uri()), video);
}

void ExportTaskController::fetch(const QString& uri, const QString& fileName)
{
    // The downloader itself refuses anything but http and https, also behind a redirect,
    // and counts a file only when it has the length the server announced.
    const bool started = m_downloader.download(uri, m_info.exportFolder, fileName, true);
    LOG_ASSERT(started);
}

void ExportTaskController::fileDownloaded(QUrl url, bool success)
{
    if (m_files.isEmpty()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "A download ended without a file entry: %s", SafeUrlText(url).toStdString());
        return;
    }
    // A failed file does not end the job: the error is remembered for cleared(), and the next file
    // is still asked for.
    if (!success) {
        m_error = true;
        m_errorText = tr("Downloading fault");
        Logger::Log(LOG_WARN, LOG_CLASS, "Downloading fault: %s: %s", SafeUrlText(url).toStdString(),
                    m_downloader.errorString().toStdString());
        emit warning(m_errorText);
    }
    const ExportFileEntry& entry = m_files.last();
    // The report is assigned by state, not by URL: a running video comes first, then the subtitle.
    if (m_videoFetch == FetchRunning) {
        m_videoFetch = success ? FetchDone : FetchFailed;
        if (success)
            m_info.readBytes += quint64(QFileInfo(QDir(m_info.exportFolder).filePath(entry.videoFileName)).size());
        if (success && m_subtitleFetch == FetchRunning && !m_reported) {
            fetch(m_pendingSubtitleUri, entry.subtitleFileName);
            return;
        }
        // Without its video the subtitle is not fetched, so nothing is left to wait for.
        if (!success && m_subtitleFetch == FetchRunning)
            m_subtitleFetch = FetchNone;
    } else if (m_subtitleFetch == FetchRunning) {
        m_subtitleFetch = success ? FetchDone : FetchFailed;
        if (success)
            m_info.readBytes +=
                quint64(QFileInfo(QDir(m_info.exportFolder).filePath(entry.subtitleFileName)).size());
    } else {
        Logger::Log(LOG_WARN, LOG_CLASS, "A download ended that was not asked for: %s",
                    SafeUrlText(url).toStdString());
        return;
    }
    endPair(url);
}

// The fetches of the last file pair are over: the pair counts only when all of them
// succeeded; the next file is asked for either way.
void ExportTaskController::endPair(const QUrl& url)
{
    // Video done and subtitle failed is incomplete; video done and no subtitle name is complete.
    const bool complete = m_videoFetch == FetchDone &&
                          (m_subtitleFetch == FetchDone || m_files.last().subtitleFileName.isEmpty());
    // Reset before RequestFile, or the next offer would be ignored by download() as overlapping.
    m_videoFetch = FetchNone;
    m_subtitleFetch = FetchNone;
    m_pendingSubtitleUri.clear();
    if (m_reported)
        return;
    if (complete)
        m_files.last().downloaded = true;
    emit dataReadProgressUpdated(m_info.readBytes, m_info.requiredBytes);
    if (!isFinished() && !m_paused)
        emit stateChanged(Started, SafeUrlText(url));
    if (!isFinished())
        m_service->RequestFile(m_info.taskId);
}

void ExportTaskController::endReached(boost::uuids::uuid task)
{
    if (m_reported || !isCurrentTask(task) || m_state == Stopped)
        return;
    // Stopped marks that FinishJob has been sent, so a repeated `finished` does not send it twice.
    // The end is reported when `cleared` answers.
    m_state = Stopped;
    m_service->FinishJob(m_info.taskId);
}

void ExportTaskController::stop(const QString& text)
{
    m_error = true;
    // A reason recorded at an earlier stop is kept; a "Downloading fault" noted while the job was
    // running gives way to the new text.
    if (m_state != Stopped || m_errorText.isEmpty())
        m_errorText = text;
    m_state = Stopped;
}

void ExportTaskController::fault(boost::uuids::uuid task)
{
    if (m_reported || !isOwnFailure(task))
        return;
    stop(tr("Internal server error"));
    if (!m_info.taskId.is_nil())
        m_service->FinishJob(m_info.taskId);
    reportEnd(true);
}

void ExportTaskController::invalid(boost::uuids::uuid task)
{
    if (m_reported || !isOwnFailure(task))
        return;
    // No FinishJob here: the server has just said that it does not know the job.
    stop(tr("No export task on server"));
    reportEnd(true);
}

void ExportTaskController::noFreeSpace(boost::uuids::uuid task, std::string disk)
{
    if (m_reported || !isOwnFailure(task))
        return;
    // The two-argument arg() fills both places in one pass, so a % sequence in the server's name
    // is not taken for a place marker.
    stop(tr("Server %1: Not enough space on the disk %2 to process export")
             .arg(serverName("ExportTaskController::noFreeSpace"), QString::fromStdString(disk)));
    m_service->FinishJob(m_info.taskId);
    reportEnd(true);
}

void ExportTaskController::cleared(rpc::quorel::ExportFinishResponse reply)
{
    if (m_reported || !isCurrentTask(reply.export_task()))
        return;
    m_state = Finished;
    emit stateChanged(Clearing, QString());
    const QDir folder(m_info.exportFolder);
    // A job that brought no file at all counts as an error, and so does one with a file fetched
    // but no longer on disk. The subtitle is checked only where the entry names one.
    bool missing = m_files.isEmpty();
    for (const ExportFileEntry& entry : m_files) {
        if (!entry.downloaded || !QFileInfo(folder.filePath(entry.videoFileName)).isFile() ||
            (!entry.subtitleFileName.isEmpty() && !QFileInfo(folder.filePath(entry.subtitleFileName)).isFile())) {
            missing = true;
        }
    }
    emit stateChanged(Finished, QString());
    reportEnd(m_error || missing);
}

void ExportTaskController::noData(rpc::quorel::ExportCantStartResponse reply)
{
    // The reply names no job, so channel and interval, in whole seconds, tell whether it is meant
    // for this one.
    if (m_reported || reply.channel() != ExportJobService::IdBytes(m_info.channelId) ||
        reply.start_time() != ExportJobService::ToSeconds(m_info.start) ||
        reply.end_time() != ExportJobService::ToSeconds(m_info.end)) {
        return;
    }
    // An empty interval is not a failure: `finished` carries false unless an error was noted
    // before, and the manager goes on to the next channel.
    if (reply.status() == rpc::quorel::EXPORT_START_NO_DATA) {
        m_state = Finished;
        emit stateChanged(Finished, QString());
        reportEnd(m_error);
        return;
    }
    // A status other than EXPORT_START_NO_DATA is reported as lack of space; the volume's name may
    // come empty.
    const QString name = serverName("ExportTaskController::noData");
    const QString disk = reply.export_volume().empty() ? QStringLiteral("<UNKNOWN>")
                                                       : QString::fromStdString(reply.export_volume());
    m_error = true;
    m_state = Finished;
    m_errorText = tr("Server %1: Not enough space on the disk %2 to start export").arg(name, disk);
    emit stateChanged(Finished, QString());
    reportEnd(true);
}

void ExportTaskController::timerEvent(QTimerEvent* event)
{
    Q_UNUSED(event)
}

// The task ends once: later replies of the job change nothing the manager has seen.
void ExportTaskController::reportEnd(bool error)
{
    if (m_reported)
        return;
    // Set before the signal: the manager's slot runs inside the emit, drops this task and may
    // start the next one.
    m_reported = true;
    emit finished(error);
}

QString ExportTaskController::serverName(const char* caller) const
{
    // The endpoint is the fallback for no client, no proxy or an empty name.
    if (m_client) {
        const boost::shared_ptr<RsServerProxy> proxy = m_client->GetServerProxy(m_info.endpoint.toStdString(), caller);
        if (proxy) {
            const std::string name = proxy->GetServerInfo().GetName();
            if (!name.empty())
                return QString::fromStdString(name);
        }
    }
    return m_info.endpoint;
}
