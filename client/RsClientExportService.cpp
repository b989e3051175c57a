#include "RsClientExportService.h"

#include "Conversions.h"
#include "Logging.h"
#include "RSNet.h"
#include "System.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The length of the record the download brings: the whole one, as the
// recorder knows it; 0 when its times make none.
int64_t RecordSeconds(const RecordItem& record)
{
    const RecordItem whole = record.Whole();
    const QDateTime begin = Conversions::sdkTimeToDateTime(whole.begin);
    const QDateTime end = Conversions::sdkTimeToDateTime(whole.end);
    if (!begin.isValid() || !end.isValid() || end < begin) {
        return 0;
    }
    return begin.secsTo(end) + 1;
}

}  // namespace

constexpr std::chrono::seconds RsClientExportService::DEFAULT_SILENCE_LIMIT;
constexpr std::chrono::milliseconds RsClientExportService::DEFAULT_TIME_PER_RECORD_SECOND;

RsClientExportService::RsClientExportService(boost::shared_ptr<RsClientInterface> client,
                                             std::chrono::milliseconds silenceLimit,
                                             std::chrono::milliseconds timePerRecordSecond)
    : m_client(std::move(client))
    , m_silenceLimit(silenceLimit)
    , m_timePerRecordSecond(timePerRecordSecond)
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
    // Named after the record the file holds: the whole one, as downloaded.
    const QString begin = Conversions::sdkTimeToDateTime(record.Whole().begin).toString(Qt::ISODate);
    const QString name = QString("%1_%2").arg(QString::fromUtf8(channelName.c_str()), begin);
    return sanitizeFileName(name).toUtf8().toStdString() + ".avi";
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
    m_busy = false;
    emit exportStatus(EXPORT_STATUS_TYPE_ERROR, text);
    ++m_done;
}

void RsClientExportService::ExportStep()
{
    if (m_busy) {
        const int64_t now = NowMs();
        const bool silent = now - m_lastReportMs > m_silenceLimit.count();
        const bool late = now > m_deadlineMs;
        if (silent || late) {
            // The download never reports, or never ends: stop it, so that it
            // reports nothing later, and go on with the next record.
            m_client->StopDownloadRecord();
            std::string path;
            {
                boost::recursive_mutex::scoped_lock lock(m_mutex);
                path = m_current.path;
            }
            if (silent) {
                Logger::Log(LOG_ERROR, LOG_CLASS, "download silent for %d ms: %s", int(m_silenceLimit.count()), path);
            } else {
                Logger::Log(LOG_ERROR, LOG_CLASS, "download not over by its deadline: %s", path);
            }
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
    m_lastReportMs = NowMs();
    m_deadlineMs = m_lastReportMs + m_silenceLimit.count() + RecordSeconds(item.record) * m_timePerRecordSecond.count();
    emit exportRecordStarted(QString::fromUtf8(item.fileName.c_str()));
    emit exportStatus(EXPORT_STATUS_TYPE_NORMAL, tr("Exporting ") + QString::fromUtf8(item.path.c_str()));
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        m_current = item;
    }
    if (item.path.size() >= RSNET_PATH_SIZE) {
        FailCurrent(tr("The file store failed: ") + QString::fromUtf8(item.path.c_str()));
        return;
    }
    ChannelInfo info;
    if (!m_client->GetChannel(item.channel, info)) {
        // Unknown server or channel: nothing can start.
        FailCurrent(tr("The file download failed."));
        return;
    }
    if (!m_client->StartDownloadRecord(item.channel, &item.record, item.path)) {
        // Refused at once (the recorder said no, or its connection is down): no status will
        // ever come for this record, so waiting for one would only hold the task up.
        Logger::Log(LOG_ERROR, LOG_CLASS, "download refused: %s", item.path);
        FailCurrent(tr("The file download failed."));
    }
}

void RsClientExportService::OnDownloadStatus(int code, int value)
{
    m_lastReportMs = NowMs();
    switch (code) {
    case RSNetMsgDownloadFinished:
        m_busy = false;
        emit exportRecordFinished();
        emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export record finished"));
        Wake();
        break;
    case RSNetMsgDownloadRecordComplete:
        emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, tr("Export record finished"));
        ++m_done;
        ++m_succeeded;
        emit exportProgress(TaskPercent(), 100);
        break;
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
        emit exportStatus(EXPORT_STATUS_TYPE_NORMAL, tr("Exporting ") + QString::fromUtf8(path.c_str()));
        emit exportProgress(TaskPercent(), value);
        break;
    }
    default:
        Logger::Log(LOG_WARN, LOG_CLASS, "unknown download code %d (value %d)", code, value);
        break;
    }
}
