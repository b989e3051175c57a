#include "RsClientExportService.h"

#include "Conversions.h"
#include "Logging.h"
#include "RSNet.h"
#include "System.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <exception>
#include <fstream>
#include <mutex>

namespace {

// The class field of the lines logged where no object is at hand.
const char* const kClass = "RsClientExportService";

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The length of what the download brings; 0 when its times make none.
int64_t RecordSeconds(const RecordItem& record)
{
    const QDateTime begin = Conversions::sdkTimeToDateTime(record.begin);
    const QDateTime end = Conversions::sdkTimeToDateTime(record.end);
    if (!begin.isValid() || !end.isValid() || end < begin) {
        return 0;
    }
    return begin.secsTo(end) + 1;
}

// The part files the downloads of this process write now, whichever service
// started them.
std::mutex& OwnedPartsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& OwnedParts()
{
    static std::set<std::string> parts;
    return parts;
}

// One form of a path, however the folder was written.
std::string PathKey(const std::string& path)
{
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

void Own(const std::string& part, bool owned)
{
    if (part.empty()) {
        return;
    }
    const std::string key = PathKey(part);
    std::lock_guard<std::mutex> lock(OwnedPartsMutex());
    if (owned) {
        OwnedParts().insert(key);
    } else {
        OwnedParts().erase(key);
    }
}

bool IsOwned(const std::string& part)
{
    const std::string key = PathKey(part);
    std::lock_guard<std::mutex> lock(OwnedPartsMutex());
    return OwnedParts().count(key) != 0;
}

bool ProcessRuns(int64_t pid)
{
    if (pid <= 0 || pid > INT32_MAX) {
        return false;
    }
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// When the machine last started, in seconds from 1970; 0 when unknown.
int64_t BootTime()
{
    std::ifstream stat("/proc/stat");
    std::string key;
    while (stat >> key) {
        if (key == "btime") {
            int64_t seconds = 0;
            stat >> seconds;
            return seconds;
        }
        stat.ignore(4096, '\n');
    }
    return 0;
}

const QRegularExpression& PartPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.avi\\.quorel-([A-Za-z0-9]+)-([0-9]{1,10})\\.part$"));
    return pattern;
}

}  // namespace

RsClientExportService::RsClientExportService(boost::shared_ptr<RsClientInterface> client)
    : RsClientExportService(std::move(client), Limits())
{
}

RsClientExportService::RsClientExportService(boost::shared_ptr<RsClientInterface> client, const Limits& limits)
    : m_client(std::move(client))
    , m_limits(limits)
{
    qRegisterMetaType<ExportStatusType>("ExportStatusType");
    m_thread = boost::thread([this] { ExportThread(); });
}

RsClientExportService::~RsClientExportService()
{
    m_thread.interrupt();
    m_thread.join();
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    m_queue.clear();
    m_client.reset();
}

std::string RsClientExportService::MakeFileName(const std::string& channelName, const RecordItem& record)
{
    // Named after what the file holds: the record from the begin asked for.
    const QString begin = Conversions::sdkTimeToDateTime(record.begin).toString(Qt::ISODate);
    const QString name = QString("%1_%2").arg(QString::fromUtf8(channelName.c_str()), begin);
    return sanitizeFileName(name).toUtf8().toStdString() + ".avi";
}

std::string RsClientExportService::HostTag()
{
    std::string tag;
    for (const char c : QSysInfo::machineHostName().toStdString()) {
        if (std::isalnum(static_cast<unsigned char>(c)) && tag.size() < 24) {
            tag += c;
        }
    }
    return tag.empty() ? "host" : tag;
}

std::string RsClientExportService::PartFileName(const std::string& fileName, const std::string& host, int64_t pid)
{
    return "." + fileName + ".quorel-" + host + "-" + std::to_string(pid) + ".part";
}

void RsClientExportService::ClearLeftovers(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    const QString host = QString::fromStdString(HostTag());
    const int64_t self = QCoreApplication::applicationPid();
    int64_t bootTime = -1;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = PartPattern().match(file.fileName());
        if (!match.hasMatch() || match.captured(1) != host) {
            // Not ours, or another machine's that may write it still.
            continue;
        }
        const int64_t pid = match.captured(2).toLongLong();
        const std::string path = file.filePath().toStdString();
        bool leftover = false;
        if (pid == self) {
            leftover = !IsOwned(path);
        } else if (!ProcessRuns(pid)) {
            leftover = true;
        } else {
            // A process of that number runs, but one that began after the file
            // was last written, at the machine's start, cannot be its writer.
            if (bootTime < 0) {
                bootTime = BootTime();
            }
            leftover = file.lastModified().toSecsSinceEpoch() < bootTime;
        }
        if (leftover) {
            if (QFile::remove(file.filePath())) {
                Logger::Log(LOG_INFO, kClass, "removed what an export ended half-way left: %s", path);
            } else {
                Logger::Log(LOG_WARN, kClass, "cannot remove what an export ended half-way left: %s", path);
            }
        }
    }
}

std::string RsClientExportService::UniqueName(const std::string& folder, const std::string& fileName,
                                              std::set<std::string>& taken)
{
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    std::string name = fileName;
    for (int counter = 2; taken.count(name) != 0 || QFileInfo::exists(QString::fromStdString(folder + "/" + name));
         ++counter) {
        name = stem + "_" + std::to_string(counter) + ".avi";
    }
    taken.insert(name);
    return name;
}

void RsClientExportService::StartExport(std::map<ChannelFullId, RecordsList>& records, const std::string& folder)
{
    if (m_running) {
        return;
    }
    QDir().mkpath(QString::fromStdString(folder));
    ClearLeftovers(folder);
    const std::string host = HostTag();
    const int64_t pid = QCoreApplication::applicationPid();
    std::set<std::string> taken;
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    for (const auto& entry : records) {
        ChannelInfo info;
        m_client->GetChannel(entry.first, info);
        for (const RecordItem& record : entry.second) {
            ExportItem item;
            item.channel = entry.first;
            item.record = record;
            // Two records that would share a name, or a file already there, get a counter.
            item.fileName = UniqueName(folder, MakeFileName(info.chan.name(), record), taken);
            item.path = folder + "/" + item.fileName;
            item.partPath = folder + "/" + PartFileName(item.fileName, host, pid);
            m_queue.push_back(item);
        }
    }
    if (!m_queue.empty()) {
        emit exportTaskStarted();
        m_total = int(m_queue.size());
        m_done = 0;
        m_succeeded = 0;
        m_running = true;
        Wake();
    }
}

void RsClientExportService::Wake()
{
    boost::lock_guard<boost::mutex> lock(m_wakeMutex);
    m_woken = true;
    m_wakeCv.notify_one();
}

void RsClientExportService::CancelExport()
{
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        m_queue.clear();
    }
    m_client->StopDownloadRecord();
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        Own(m_current.partPath, false);
    }
    m_running = false;
    m_total = 0;
    m_done = 0;
    m_busy = false;
    emit exportTaskCancelled();
    emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export cancelled."));
    emit exportProgress(0, 0);
}

void RsClientExportService::ExportThread()
{
    System::SetThreadName("RsClientExportService::ExportThread");
    try {
        for (;;) {
            {
                // A pause of 100 ms, over early when a download has finished: a
                // record downloaded fast need not wait for the next look. After
                // a failure the next look comes as ever, and its message stays
                // shown until then.
                boost::unique_lock<boost::mutex> lock(m_wakeMutex);
                m_wakeCv.timed_wait(lock, boost::posix_time::milliseconds(100), [this] { return m_woken; });
                m_woken = false;
            }
            try {
                ExportStep();
            } catch (const boost::thread_interrupted&) {
                throw;
            } catch (const std::exception& e) {
                Logger::Log(LOG_ERROR, LOG_CLASS, "%s", e.what());
            }
        }
    } catch (const boost::thread_interrupted&) {
    }
}

int RsClientExportService::TaskPercent() const
{
    const int total = m_total;
    return total == 0 ? 0 : int(double(m_done) / double(total) * 100);
}

void RsClientExportService::FailCurrent(const QString& text)
{
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        Own(m_current.partPath, false);
    }
    m_busy = false;
    emit exportStatus(EXPORT_STATUS_TYPE_ERROR, text);
    ++m_done;
}

bool RsClientExportService::CurrentHasFailed(int64_t now)
{
    std::string path;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        path = m_current.path;
    }
    if (now - m_lastReportMs > m_limits.silence.count()) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "download silent for %d ms: %s", int(m_limits.silence.count()), path);
        return true;
    }
    if (now - m_windowStartMs < m_windowMs) {
        return false;
    }
    // What is left to gain is all a window asks near the end; at 100 per cent
    // the download must end within the window.
    const int percent = m_percent;
    const int needed = std::max(1, std::min(m_windowPercent, 100 - m_windowStartPercent));
    if (percent - m_windowStartPercent < needed) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "download made too little progress: %d%% to %d%% in %d ms, %d%% needed: %s",
                    m_windowStartPercent, percent, int(now - m_windowStartMs), needed, path);
        return true;
    }
    m_windowStartMs = now;
    m_windowStartPercent = percent;
    return false;
}

void RsClientExportService::ExportStep()
{
    if (m_busy) {
        if (CurrentHasFailed(NowMs())) {
            // The download never reports, or hardly moves: stop it, so that it
            // reports nothing later and leaves no file, and go on with the next record.
            m_client->StopDownloadRecord();
            FailCurrent(tr("The file download failed."));
        }
        return;
    }
    ExportItem item;
    bool taken = false;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        if (!m_queue.empty()) {
            item = m_queue.front();
            m_queue.pop_front();
            taken = true;
        } else if (m_running) {
            // Idle before telling: a receiver may start the next task at once.
            m_running = false;
            m_total = 0;
            m_done = 0;
            m_busy = false;
            emit exportTaskFinished(tr("Export finished: %1 records successful.").arg(int(m_succeeded)));
            emit exportProgress(100, 100);
        }
    }
    if (!taken) {
        return;
    }
    m_busy = true;
    m_currentLost = false;
    m_percent = 0;
    m_lastReportMs = NowMs();
    // The progress window: long enough for four per cent steps at the least
    // rate, so that the steps' coarseness cannot fail a download that keeps it.
    const double seconds = double(std::max<int64_t>(1, RecordSeconds(item.record)));
    const double rate = std::max(1e-6, m_limits.leastRate);
    m_windowStartMs = m_lastReportMs;
    m_windowStartPercent = 0;
    m_windowMs = std::max<int64_t>(m_limits.progressWindow.count(), int64_t(std::ceil(4 * seconds * 10 / rate)));
    m_windowPercent = int(std::min(100.0, std::ceil(rate * double(m_windowMs) / (10 * seconds))));
    emit exportRecordStarted(QString::fromUtf8(item.fileName.c_str()));
    emit exportStatus(EXPORT_STATUS_TYPE_NORMAL, tr("Exporting ") + QString::fromUtf8(item.path.c_str()));
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        m_current = item;
    }
    if (item.partPath.size() >= RSNET_PATH_SIZE) {
        FailCurrent(tr("The file store failed: ") + QString::fromUtf8(item.path.c_str()));
        return;
    }
    ChannelInfo info;
    if (!m_client->GetChannel(item.channel, info)) {
        // Unknown server or channel: nothing can start.
        FailCurrent(tr("The file download failed."));
        return;
    }
    Own(item.partPath, true);
    if (!m_client->StartDownloadRecord(item.channel, &item.record, item.partPath)) {
        // Refused at once (the recorder said no, or its connection is down): no status will
        // ever come for this record, so waiting for one would only hold the task up.
        Logger::Log(LOG_ERROR, LOG_CLASS, "download refused: %s", item.path);
        FailCurrent(tr("The file download failed."));
    }
}

bool RsClientExportService::KeepCurrentFile()
{
    std::string part;
    std::string path;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        part = m_current.partPath;
        path = m_current.path;
    }
    // Never over a file that came meanwhile.
    const bool kept = QFile::rename(QString::fromStdString(part), QString::fromStdString(path));
    if (!kept) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "cannot give the downloaded file its name: %s", path);
        QFile::remove(QString::fromStdString(part));
    }
    Own(part, false);
    return kept;
}

void RsClientExportService::OnDownloadStatus(int code, int value)
{
    m_lastReportMs = NowMs();
    switch (code) {
    case RSNetMsgDownloadFinished:
        m_busy = false;
        if (!m_currentLost) {
            emit exportRecordFinished();
            emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export record finished"));
        }
        Wake();
        break;
    case RSNetMsgDownloadRecordComplete: {
        // The file is whole: only now it takes its name. The end that follows
        // frees the service for the next record.
        if (!KeepCurrentFile()) {
            m_currentLost = true;
            std::string path;
            {
                boost::recursive_mutex::scoped_lock lock(m_mutex);
                path = m_current.path;
            }
            emit exportStatus(EXPORT_STATUS_TYPE_ERROR, tr("The file store failed: ") + QString::fromUtf8(path.c_str()));
            ++m_done;
            emit exportProgress(TaskPercent(), 100);
            break;
        }
        emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export record finished"));
        ++m_done;
        ++m_succeeded;
        emit exportProgress(TaskPercent(), 100);
        break;
    }
    case RSNetMsgDownloadNoFile:
        FailCurrent(tr("The file does not exist."));
        break;
    case RSNetMsgDownloadFailed:
        FailCurrent(tr("The file download failed."));
        break;
    case RSNetMsgDownloadStoreFailed: {
        std::string path;
        {
            boost::recursive_mutex::scoped_lock lock(m_mutex);
            path = m_current.path;
        }
        FailCurrent(tr("The file store failed: ") + QString::fromUtf8(path.c_str()));
        break;
    }
    case RSNetMsgDownloadProgress: {
        std::string path;
        {
            boost::recursive_mutex::scoped_lock lock(m_mutex);
            path = m_current.path;
        }
        // Real progress is the highest per cent reported: one that falls
        // back and climbs again gains nothing.
        const int reached = std::max(0, std::min(100, value));
        int highest = m_percent;
        while (reached > highest && !m_percent.compare_exchange_weak(highest, reached)) {
        }
        emit exportStatus(EXPORT_STATUS_TYPE_NORMAL, tr("Exporting ") + QString::fromUtf8(path.c_str()));
        emit exportProgress(TaskPercent(), value);
        break;
    }
    default:
        Logger::Log(LOG_WARN, LOG_CLASS, "unknown download code %d (value %d)", code, value);
        break;
    }
}
