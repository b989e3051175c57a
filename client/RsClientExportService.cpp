#include "RsClientExportService.h"

#include "Conversions.h"
#include "FileSystem.h"
#include "Logging.h"
#include "RSNet.h"
#include "System.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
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
// started them. Never destroyed: a sweep of a hanging share may still run when
// the program ends.
std::mutex& OwnedPartsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::set<std::string>& OwnedParts()
{
    static auto* parts = new std::set<std::string>;
    return *parts;
}

// The background sweep of part files: at most one runs, and one folder waits.
struct Sweeper {
    std::mutex mutex;
    bool running = false;
    bool hasPending = false;
    std::string pending;
    std::function<void(const std::string&)> gate;
};

Sweeper& TheSweeper()
{
    static auto* sweeper = new Sweeper;
    return *sweeper;
}

// Called before each look at the export folder; never destroyed, as a look at a
// hanging share may still wait when the program ends.
struct FolderGate {
    std::mutex mutex;
    std::function<void(const std::string&)> gate;
};

FolderGate& TheFolderGate()
{
    static auto* gate = new FolderGate;
    return *gate;
}

void PassFolderGate(const std::string& folder)
{
    std::function<void(const std::string&)> gate;
    {
        std::lock_guard<std::mutex> lock(TheFolderGate().mutex);
        gate = TheFolderGate().gate;
    }
    if (gate) {
        gate(folder);
    }
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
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

// Held by a sweep from its look at one of this process's part files to its removal,
// and by a download from its claim of its part file to its start: a sweep beside an
// export never takes the file a download has begun to write, however the two meet.
std::mutex& ClaimMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

void Claim(const std::string& part)
{
    std::lock_guard<std::mutex> claim(ClaimMutex());
    Own(part, true);
}

void RemoveLeftover(const QString& file)
{
    const std::string path = file.toStdString();
    if (::unlink(QFile::encodeName(file).constData()) == 0) {
        Logger::Log(LOG_INFO, kClass, "removed what an export ended half-way left: %s", path);
    } else if (errno != ENOENT) {
        // Gone meanwhile is no fault: a download that was looked at has given its
        // file its name since.
        Logger::Log(LOG_WARN, kClass, "cannot remove what an export ended half-way left: %s: %s", path,
                    std::strerror(errno));
    }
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
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.avi\\.quorel-([A-Za-z0-9_]+)-([0-9]{1,10})\\.part$"));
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
    return HostTag(QSysInfo::machineHostName().toStdString());
}

std::string RsClientExportService::HostTag(const std::string& hostName)
{
    // Letters and digits stand for themselves and every other byte, '_' too, for
    // '_' and its two hex digits: two names never share a tag, and a tag holds no
    // '-', which ends it in a part file's name. A name too long for that form is
    // named by its digest after "__", which the first form never holds.
    static const char* const kHex = "0123456789ABCDEF";
    std::string tag;
    for (const char c : hostName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && std::isalnum(byte)) {
            tag += c;
        } else {
            tag += '_';
            tag += kHex[byte >> 4];
            tag += kHex[byte & 0x0F];
        }
    }
    if (tag.empty()) {
        return "_";
    }
    if (tag.size() > kMaxHostTag) {
        const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(hostName),
                                                           QCryptographicHash::Sha256);
        return "__" + digest.left(16).toHex().toStdString();
    }
    return tag;
}

std::string RsClientExportService::PartFileName(const std::string& fileName, const std::string& host, int64_t pid)
{
    return "." + fileName + ".quorel-" + host + "-" + std::to_string(pid) + ".part";
}

void RsClientExportService::ClearLeftovers(const std::string& folder)
{
    ClearLeftovers(folder, QSysInfo::machineHostName().toStdString());
}

void RsClientExportService::ClearLeftovers(const std::string& folder, const std::string& hostName)
{
    const std::string tag = HostTag(hostName);
    QDir dir(QString::fromStdString(folder));
    // Only names of this machine's part files are looked at: a folder of many
    // finished exports costs a listing, not a look at each of them.
    dir.setNameFilters({QStringLiteral(".*.avi.quorel-%1-*.part").arg(QString::fromStdString(tag))});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    const QString host = QString::fromStdString(tag);
    const int64_t self = QCoreApplication::applicationPid();
    const uint user = ::getuid();
    int64_t bootTime = -1;
    for (const QFileInfo& file : dir.entryInfoList()) {
        const QRegularExpressionMatch match = PartPattern().match(file.fileName());
        if (!match.hasMatch() || match.captured(1) != host) {
            // Not ours, or another machine's that may write it still.
            continue;
        }
        if (file.ownerId() != user) {
            // Another user's export on this machine: theirs to clear.
            continue;
        }
        const int64_t pid = match.captured(2).toLongLong();
        const std::string path = file.filePath().toStdString();
        if (pid == self) {
            std::lock_guard<std::mutex> claim(ClaimMutex());
            if (!IsOwned(path)) {
                RemoveLeftover(file.filePath());
            }
            continue;
        }
        bool leftover = false;
        if (!ProcessRuns(pid)) {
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
            RemoveLeftover(file.filePath());
        }
    }
}

void RsClientExportService::ClearLeftoversInBackground(const std::string& folder)
{
    Sweeper& sweeper = TheSweeper();
    std::lock_guard<std::mutex> lock(sweeper.mutex);
    if (sweeper.running) {
        // One sweep at a time, and of the folders asked for meanwhile the last.
        sweeper.pending = folder;
        sweeper.hasPending = true;
        return;
    }
    try {
        std::thread([folder] {
            System::SetThreadName("RsClientExportService::ClearLeftovers");
            Sweeper& s = TheSweeper();
            std::string next = folder;
            for (;;) {
                std::function<void(const std::string&)> gate;
                {
                    std::lock_guard<std::mutex> lock(s.mutex);
                    gate = s.gate;
                }
                if (gate) {
                    gate(next);
                }
                ClearLeftovers(next);
                std::lock_guard<std::mutex> lock(s.mutex);
                if (!s.hasPending) {
                    s.running = false;
                    return;
                }
                next = s.pending;
                s.hasPending = false;
            }
        }).detach();
        sweeper.running = true;
    } catch (const std::system_error& e) {
        Logger::Log(LOG_WARN, kClass, "no thread to clear what exports left in %s: %s", folder, e.what());
    }
}

void RsClientExportService::SetLeftoversSweepGate(std::function<void(const std::string&)> gate)
{
    Sweeper& sweeper = TheSweeper();
    std::lock_guard<std::mutex> lock(sweeper.mutex);
    sweeper.gate = std::move(gate);
}

void RsClientExportService::SetFolderGate(std::function<void(const std::string&)> gate)
{
    std::lock_guard<std::mutex> lock(TheFolderGate().mutex);
    TheFolderGate().gate = std::move(gate);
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
    // Beside the export, as at the login: a folder of many files or a share that
    // hangs holds no caller up, and the downloads' claims keep their files from it.
    ClearLeftoversInBackground(folder);
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    // The folder is made, and each record named, by the export thread through a look
    // of its own: the caller, the window, never waits for the folder.
    m_folder = folder;
    m_folderMade = false;
    m_taken.clear();
    for (const auto& entry : records) {
        ChannelInfo info;
        m_client->GetChannel(entry.first, info);
        for (const RecordItem& record : entry.second) {
            ExportItem item;
            item.channel = entry.first;
            item.record = record;
            item.fileName = MakeFileName(info.chan.name(), record);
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

bool RsClientExportService::NameNext()
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_nameLook && m_nameLookTask != m_task) {
        m_nameLook.reset();  // a cancelled task's look: its thread ends on its own
    }
    if (!m_nameLook) {
        // Two records that would share a name, or a file already there, get a counter.
        const std::string folder = m_folder;
        const std::string base = m_queue.front().fileName;
        const std::set<std::string> taken = m_taken;
        const bool make = !m_folderMade;
        m_nameLookTask = m_task;
        if (!StartLook(m_nameLook, [folder, base, taken, make](FolderLook& look) {
                PassFolderGate(folder);
                if (make) {
                    QDir().mkpath(QString::fromStdString(folder));
                }
                std::set<std::string> given = taken;
                look.keptPath = UniqueName(folder, base, given);
            })) {
            return false;
        }
    }
    if (!m_nameLook->done) {
        return false;
    }
    const std::string name = m_nameLook->keptPath;
    m_nameLook.reset();
    m_folderMade = true;
    m_taken.insert(name);
    ExportItem& item = m_queue.front();
    item.fileName = name;
    item.path = m_folder + "/" + name;
    item.partPath = m_folder + "/" + PartFileName(name, HostTag(), QCoreApplication::applicationPid());
    return true;
}

void RsClientExportService::Wake()
{
    boost::lock_guard<boost::mutex> lock(m_wake->mutex);
    m_wake->woken = true;
    m_wake->cv.notify_one();
}

void RsClientExportService::CancelExport()
{
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        ++m_task;
        ++m_item;
        m_queue.clear();
    }
    // Never waits for a start under way: that one stops its download itself
    // once the recorder has answered it.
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
                boost::unique_lock<boost::mutex> lock(m_wake->mutex);
                m_wake->cv.timed_wait(lock, boost::posix_time::milliseconds(100), [this] { return m_wake->woken; });
                m_wake->woken = false;
            }
            try {
                HandleCodes();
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
    // What is written, not what is over: a failed record adds nothing.
    return total == 0 ? 0 : int(double(m_succeeded) / double(total) * 100);
}

void RsClientExportService::FailCurrent(ExportFailure reason, const QString& text)
{
    ExportItem current;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        current = m_current;
        Own(m_current.partPath, false);
        ++m_item;
    }
    m_busy = false;
    ReportFailure(current, reason);
    emit exportStatus(EXPORT_STATUS_TYPE_ERROR, text);
    ++m_done;
    emit exportProgress(TaskPercent(), 0);
}

void RsClientExportService::ReportFailure(const ExportItem& item, ExportFailure reason)
{
    m_recordPercent = 0;
    Logger::Log(LOG_WARN, LOG_CLASS, "the export of a record failed: %s: %s", item.path,
                FailureText(reason, false).toStdString());
    emit exportRecordFailed(QString::fromUtf8(item.fileName.c_str()), int(reason));
}

QString RsClientExportService::FailureText(int reason, bool translated)
{
    static const char* const texts[] = {
        QT_TR_NOOP("The file does not exist."),
        QT_TR_NOOP("The file download failed."),
        QT_TR_NOOP("The file could not be written."),
        QT_TR_NOOP("The disk is full."),
    };
    const char* text = reason >= 0 && reason < int(sizeof(texts) / sizeof(texts[0])) ? texts[reason]
                                                                                     : texts[EXPORT_FAILURE_DOWNLOAD];
    return translated ? tr(text) : QString::fromLatin1(text);
}

QString RsClientExportService::FinishedText(int succeeded)
{
    return tr("Export finished: %1 records successful.").arg(succeeded);
}

RsClientExportService::ExportFailure RsClientExportService::StoreFailure(const ExportItem& current, int percent,
                                                                         uint64_t written)
{
    const std::string folder = current.path.substr(0, current.path.size() - current.fileName.size() - 1);
    PassFolderGate(folder);
    // The failed file is gone by now and has given its room back: the disk was
    // full when it holds little more than the file had reached.
    const uint64_t step = percent > 0 ? written / uint64_t(percent) : 0;
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
        return EXPORT_FAILURE_STORE;
    }
    const uint64_t available = FileSystem::Instance().GetDiskAvailableSpace(folder);
    return available < written + 2 * step + kFullMargin ? EXPORT_FAILURE_DISK_FULL : EXPORT_FAILURE_STORE;
}

bool RsClientExportService::CurrentHasFailed(int64_t now)
{
    std::string path;
    std::string part;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        path = m_current.path;
        part = m_current.partPath;
    }
    // Bytes that reach the file are a sign of life as much as a report: one
    // per cent of a long record over a slow link, or into a slow folder, may
    // take longer than the silence allows. Growth is dated by the look that
    // found it, so the file is looked at all through the silence, not only
    // late in it: bytes written just before the file stopped growing would
    // otherwise be dated by a look long after, and the download would fail
    // that much later than the silence after its file's last growth.
    int64_t grewAt = 0;
    if (now - m_lastReportMs > kSizeLookPauseMs && PartFileGrew(part, now, grewAt) && grewAt > m_lastReportMs) {
        m_lastReportMs = grewAt;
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

void RsClientExportService::LookAtSize(const std::string& part, FolderLook& look)
{
    PassFolderGate(part);
    struct stat written;
    look.sized = ::stat(part.c_str(), &written) == 0;
    look.bytes = look.sized ? uint64_t(written.st_size) : 0;
}

bool RsClientExportService::PartFileGrew(const std::string& part, int64_t now, int64_t& grewAt)
{
    bool grew = false;
    if (m_sizeLook && m_sizeLook->done) {
        // An answer for a download before this one tells nothing of it.
        if (m_sizeLookStart == m_starts && m_sizeLook->sized && m_sizeLook->bytes > m_seenBytes) {
            m_seenBytes = m_sizeLook->bytes;
            grewAt = m_sizeLookMs;
            grew = true;
        }
        m_sizeLook.reset();
        m_nextSizeLookMs = now + kSizeLookPauseMs;
    }
    // One look at a time: a share that hangs holds that one alone, and the
    // silence ends the download meanwhile. The file is looked at again only
    // after a pause, as each look is a request to the file's server, which
    // the other workstations writing there share. The verdict never waits for
    // a look: the pause costs only how soon growth is seen.
    if (!grew && !m_sizeLook && !part.empty() && now >= m_nextSizeLookMs) {
        m_sizeLookStart = m_starts;
        m_sizeLookMs = now;
        StartLook(m_sizeLook, [part](FolderLook& look) { LookAtSize(part, look); });
    }
    return grew;
}

void RsClientExportService::ExportStep()
{
    if (m_busy) {
        if (CurrentHasFailed(NowMs())) {
            // The download never reports, or hardly moves: stop it, so that it
            // reports nothing later and leaves no file, and go on with the next record.
            m_client->StopDownloadRecord();
            FailCurrent(EXPORT_FAILURE_DOWNLOAD, tr("The file download failed."));
        }
        return;
    }
    ExportItem item;
    bool taken = false;
    uint64_t task = 0;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        if (!m_queue.empty() && m_queue.front().path.empty() && !NameNext()) {
            return;  // the folder has yet to answer
        }
        if (!m_queue.empty()) {
            item = m_queue.front();
            m_queue.pop_front();
            taken = true;
            task = m_task;
        } else if (m_running) {
            // Idle before telling: a receiver may start the next task at once.
            // The bars end where the writing ended: the share of the records
            // written, and the last record's own.
            const int total = TaskPercent();
            m_running = false;
            m_total = 0;
            m_done = 0;
            m_busy = false;
            emit exportTaskFinished(FinishedText(int(m_succeeded)));
            emit exportProgress(total, m_recordPercent);
        }
    }
    if (!taken) {
        return;
    }
    m_busy = true;
    m_currentLost = false;
    m_currentKept = false;
    m_percent = 0;
    m_partBytes = 0;
    m_seenBytes = 0;
    ++m_starts;
    m_recordPercent = 0;
    m_lastReportMs = NowMs();
    // The progress window: long enough for four per cent steps at the least
    // rate, so that the steps' coarseness cannot fail a download that keeps it.
    const double seconds = double(std::max<int64_t>(1, RecordSeconds(item.record)));
    const double rate = std::max(1e-6, m_limits.leastRate);
    m_windowStartMs = m_lastReportMs;
    m_windowStartPercent = 0;
    m_windowMs = std::max<int64_t>(m_limits.progressWindow.count(), int64_t(std::ceil(4 * seconds * 10 / rate)));
    m_windowPercent = int(std::min(100.0, std::ceil(rate * double(m_windowMs) / (10 * seconds))));
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        if (m_task != task) {
            m_busy = false;  // cancelled since it was taken: it never starts
            return;
        }
        m_current = item;
        m_currentTask = task;
        ++m_item;
        emit exportRecordStarted(QString::fromUtf8(item.fileName.c_str()));
        emit exportStatus(EXPORT_STATUS_TYPE_NORMAL, tr("Exporting ") + QString::fromUtf8(item.path.c_str()));
    }
    if (item.partPath.size() >= RSNET_PATH_SIZE) {
        FailCurrent(EXPORT_FAILURE_STORE, tr("The file store failed: ") + QString::fromUtf8(item.path.c_str()));
        return;
    }
    ChannelInfo info;
    if (!m_client->GetChannel(item.channel, info)) {
        // Unknown server or channel: nothing can start.
        FailCurrent(EXPORT_FAILURE_DOWNLOAD, tr("The file download failed."));
        return;
    }
    Claim(item.partPath);
    const bool started = m_client->StartDownloadRecord(item.channel, &item.record, item.partPath);
    bool cancelled = false;
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        cancelled = m_task != task;
    }
    if (cancelled) {
        // The cancel came while the recorder's answer was awaited: what started
        // ends here, and the cancel has said all there is to say. A short record
        // may have been whole before its stop; its file is no export's.
        if (started) {
            m_client->StopDownloadRecord();
        }
        if (::unlink(item.partPath.c_str()) == 0) {
            Logger::Log(LOG_INFO, LOG_CLASS, "removed the file of a cancelled download: %s", item.partPath);
        }
        Own(item.partPath, false);
        m_busy = false;
        return;
    }
    if (!started) {
        // Refused at once (the recorder said no, or its connection is down): no status will
        // ever come for this record, so waiting for one would only hold the task up.
        Logger::Log(LOG_ERROR, LOG_CLASS, "download refused: %s", item.path);
        FailCurrent(EXPORT_FAILURE_DOWNLOAD, tr("The file download failed."));
    }
}

bool RsClientExportService::IsCurrent(uint64_t item) const
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    return m_currentTask == m_task && m_item == item;
}

bool RsClientExportService::KeepFile(const ExportItem& current, std::set<std::string> taken, std::string& keptPath)
{
    const std::string folder = current.path.substr(0, current.path.size() - current.fileName.size() - 1);
    // Never over a file that came meanwhile: a name taken since the export began
    // gives way to the next free one, as it would have at the start.
    std::string name = current.fileName;
    bool kept = false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path = folder + "/" + name;
        if (FileSystem::Instance().Move(current.partPath, path)) {
            kept = true;
            break;
        }
        struct stat existing;
        if (::lstat(path.c_str(), &existing) != 0) {
            break;  // the name is free: the move failed for another reason
        }
        taken.insert(name);
        name = UniqueName(folder, current.fileName, taken);
    }
    if (!kept) {
        Logger::Log(LOG_ERROR, kClass, "cannot give the downloaded file its name: %s", current.path);
        QFile::remove(QString::fromStdString(current.partPath));
        return false;
    }
    keptPath = folder + "/" + name;
    if (name != current.fileName) {
        Logger::Log(LOG_WARN, kClass, "%s appeared while the record was downloaded: the record is kept as %s",
                    current.path, name);
    }
    return true;
}

void RsClientExportService::OnDownloadStatus(int code, int value)
{
    // Only taken here, on the network library's thread, which must never wait for
    // the export folder: a look at the file on a share that hangs lasts as long as the
    // share does, and the library's stop waits for this call to return. The export
    // thread deals with the codes in their order. The lock makes a cancel come either
    // before a code, which is then dropped, or after it.
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    if (m_currentTask != m_task) {
        return;
    }
    m_lastReportMs = NowMs();
    // A step of progress waiting behind another is only the newer one's.
    if (code == RSNetMsgDownloadProgress && m_codes.size() > 1 && m_codes.back().code == code &&
        m_codes.back().item == m_item) {
        m_codes.back().value = value;
    } else {
        m_codes.push_back(Code{code, value, m_item, m_current});
    }
    Wake();
}

void RsClientExportService::HandleCodes()
{
    for (;;) {
        Code next;
        {
            boost::recursive_mutex::scoped_lock lock(m_mutex);
            if (m_codes.empty()) {
                return;
            }
            next = m_codes.front();
        }
        if (!HandleCode(next)) {
            return;  // its look at the folder is under way
        }
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        m_codes.pop_front();
    }
}

bool RsClientExportService::StartLook(std::function<void(FolderLook&)> look)
{
    return StartLook(m_look, std::move(look));
}

bool RsClientExportService::StartLook(std::shared_ptr<FolderLook>& slot, std::function<void(FolderLook&)> look)
{
    if (slot) {
        if (!slot->done) {
            return false;
        }
        return true;
    }
    auto pending = std::make_shared<FolderLook>();
    const std::shared_ptr<Wakeup> wake = m_wake;
    slot = pending;
    try {
        std::thread([pending, wake, look] {
            System::SetThreadName("RsClientExportService::FolderLook");
            look(*pending);
            pending->done = true;
            boost::lock_guard<boost::mutex> lock(wake->mutex);
            wake->woken = true;
            wake->cv.notify_one();
        }).detach();
    } catch (const std::system_error& e) {
        Logger::Log(LOG_WARN, LOG_CLASS, "no thread to look at the export folder: %s", e.what());
        look(*pending);
        pending->done = true;
        return true;
    }
    return false;
}

bool RsClientExportService::HandleCode(const Code& c)
{
    if (m_look && !m_look->done) {
        return false;
    }
    const ExportItem& current = c.current;
    const bool running = IsCurrent(c.item);
    // The look at the folder each code asks for, made on a thread of its own so that
    // a share that hangs holds up neither this thread nor a cancel; the code is dealt
    // with once the look is over.
    switch (c.code) {
    case RSNetMsgDownloadProgress: {
        if (!running) {
            m_look.reset();
            return true;
        }
        // How far the file has come on the disk, should the disk turn out full.
        const std::string part = current.partPath;
        if (!StartLook([part](FolderLook& look) { LookAtSize(part, look); })) {
            return false;
        }
        break;
    }
    case RSNetMsgDownloadRecordComplete: {
        // The file is whole: only now it takes its name, unless its download was given
        // up meanwhile, and then it goes.
        std::set<std::string> taken;
        {
            boost::recursive_mutex::scoped_lock lock(m_mutex);
            // The names the records still to come will take.
            for (const ExportItem& queued : m_queue) {
                taken.insert(queued.fileName);
            }
        }
        if (!StartLook([current, taken, running](FolderLook& look) {
                PassFolderGate(FolderOf(current.path));
                if (running) {
                    look.kept = KeepFile(current, taken, look.keptPath);
                } else if (::unlink(current.partPath.c_str()) == 0) {
                    Logger::Log(LOG_INFO, kClass, "removed the file of a download given up: %s", current.partPath);
                }
            })) {
            return false;
        }
        break;
    }
    case RSNetMsgDownloadFinished: {
        bool written = true;
        {
            boost::recursive_mutex::scoped_lock lock(m_mutex);
            written = !running || !m_busy || m_currentKept || m_currentLost;
        }
        if (!written && !current.partPath.empty()) {
            // Over without the record written: a recorder that ends the download
            // early leaves no file, whatever it calls the end.
            const std::string part = current.partPath;
            if (!StartLook([part](FolderLook&) {
                    PassFolderGate(FolderOf(part));
                    ::unlink(part.c_str());
                })) {
                return false;
            }
        }
        break;
    }
    case RSNetMsgDownloadStoreFailed: {
        if (!running) {
            m_look.reset();
            return true;
        }
        const int percent = m_percent;
        const uint64_t written = m_partBytes;
        if (!StartLook([current, percent, written](FolderLook& look) {
                look.failure = StoreFailure(current, percent, written);
            })) {
            return false;
        }
        break;
    }
    default:
        break;
    }
    FolderLook look;
    if (m_look) {
        look.sized = m_look->sized;
        look.bytes = m_look->bytes;
        look.kept = m_look->kept;
        look.keptPath = m_look->keptPath;
        look.failure = m_look->failure;
        m_look.reset();
    }
    ReportCode(c, look);
    return true;
}

void RsClientExportService::ReportCode(const Code& c, const FolderLook& look)
{
    boost::recursive_mutex::scoped_lock lock(m_mutex);
    const bool running = m_currentTask == m_task && m_item == c.item;
    switch (c.code) {
    case RSNetMsgDownloadFinished:
        if (!running || !m_busy) {
            break;  // no download of ours runs: one that failed already, or a task cancelled
        }
        if (m_currentKept) {
            ++m_item;
            m_busy = false;
            emit exportRecordFinished();
            emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export record finished"));
        } else if (m_currentLost) {
            ++m_item;
            m_busy = false;  // its failure is told already
        } else {
            Logger::Log(LOG_WARN, LOG_CLASS, "the download ended before its record was written");
            FailCurrent(EXPORT_FAILURE_DOWNLOAD, tr("The file download failed."));
        }
        break;
    case RSNetMsgDownloadRecordComplete:
        if (!running) {
            if (look.kept) {
                // Named as its download was given up (a cancel while the share held the
                // naming): it is no export's record.
                const std::string path = look.keptPath;
                StartLook([path](FolderLook&) {
                    PassFolderGate(FolderOf(path));
                    if (::unlink(path.c_str()) == 0) {
                        Logger::Log(LOG_INFO, kClass, "removed the file of a download given up: %s", path);
                    }
                });
                m_look.reset();
            }
            break;
        }
        if (!look.kept) {
            m_currentLost = true;
            ReportFailure(m_current, EXPORT_FAILURE_STORE);
            emit exportStatus(EXPORT_STATUS_TYPE_ERROR,
                              tr("The file store failed: ") + QString::fromUtf8(m_current.path.c_str()));
            ++m_done;
            emit exportProgress(TaskPercent(), 0);
            break;
        }
        m_current.path = look.keptPath;
        m_current.fileName = look.keptPath.substr(look.keptPath.rfind('/') + 1);
        m_currentKept = true;
        emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export record finished"));
        ++m_done;
        ++m_succeeded;
        m_recordPercent = 100;
        emit exportProgress(TaskPercent(), 100);
        break;
    case RSNetMsgDownloadNoFile:
        if (running) {
            FailCurrent(EXPORT_FAILURE_NO_FILE, tr("The file does not exist."));
        }
        break;
    case RSNetMsgDownloadFailed:
        if (running) {
            FailCurrent(EXPORT_FAILURE_DOWNLOAD, tr("The file download failed."));
        }
        break;
    case RSNetMsgDownloadStoreFailed:
        if (running) {
            FailCurrent(look.failure, tr("The file store failed: ") + QString::fromUtf8(c.current.path.c_str()));
        }
        break;
    case RSNetMsgDownloadProgress: {
        if (!running) {
            break;
        }
        if (look.sized) {
            m_partBytes = look.bytes;
        }
        // Real progress is the highest per cent reported: one that falls
        // back and climbs again gains nothing.
        const int reached = std::max(0, std::min(100, c.value));
        int highest = m_percent;
        while (reached > highest && !m_percent.compare_exchange_weak(highest, reached)) {
        }
        emit exportStatus(EXPORT_STATUS_TYPE_NORMAL, tr("Exporting ") + QString::fromUtf8(c.current.path.c_str()));
        emit exportProgress(TaskPercent(), c.value);
        break;
    }
    default:
        Logger::Log(LOG_WARN, LOG_CLASS, "unknown download code %d (value %d)", c.code, c.value);
        break;
    }
}
