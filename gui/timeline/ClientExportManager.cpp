/*
 * Runs an export channel by channel: it gathers sizes for an interval, then hands one channel at a
 * time to an ExportTaskController. requestSpace stores the interval and asks the service; the
 * replies come back to updateSpaceRequired, which tells listeners once no size is missing.
 * startExport uses that stored interval for its jobs, so requestSpace has to come first.
 * runNextTask starts the first entry not yet done, and onTaskFinish marks it done and calls
 * runNextTask again until nothing is left or a task fails.
 */
#include "ClientExportManager.h"

#include "Logging.h"
#include "RsClient.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace {

std::string TimeText(time_t seconds)
{
    // A negative time is clamped to 0 first; cast straight to quint64, -1 would become
    // 18446744073709551615.
    return boost::posix_time::to_simple_string(ExportJobService::FromSeconds(quint64(seconds < 0 ? 0 : seconds)));
}

std::string IdText(const boost::uuids::uuid& id)
{
    return boost::uuids::to_string(id);
}

}  // namespace

constexpr quint64 ClientExportManager::CHUNK_SIZE;

ClientExportManager::ClientExportManager(const boost::shared_ptr<ExportJobService>& service, RsClient* client)
    : QObject(nullptr), m_service(service), m_client(client)
{
    LOG_ASSERT(m_service);
    CHECKED_CONNECT(m_service.get(), &ExportJobService::info, this, &ClientExportManager::updateSpaceRequired,
                    Qt::QueuedConnection);
    if (client) {
        CHECKED_CONNECT(client, &RsClient::channelRemoved, this,
                        QOverload<std::string, boost::uuids::uuid>::of(&ClientExportManager::removeChannel),
                        Qt::QueuedConnection);
    }
}

ClientExportManager::~ClientExportManager()
{
    // deleteLater keeps the controller alive past this point, so it is silenced here for the time
    // it has left.
    if (m_task)
        m_task->blockSignals(true);
}

bool ClientExportManager::addChannel(const ChannelInfo& channel)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The key is the uuid alone: a channel with the same uuid on another endpoint is refused as a
    // duplicate.
    if (m_channels.count(channel.id))
        return false;
    Logger::Log(LOG_INFO, LOG_CLASS, "addChannel %s", IdText(channel.id));
    ChannelExportEntry entry;
    entry.id = channel.GetFullId();
    entry.channel = channel;
    m_channels.emplace(channel.id, entry);
    // Emitted with the mutex held; it is recursive, so a directly connected slot may call
    // channels() or requiredBytes() without a deadlock.
    emit channelAdded();
    return true;
}

void ClientExportManager::removeChannel(const ChannelInfo& channel)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_channels.find(channel.id);
    // The endpoint must match too, or removing a same-uuid channel of another server would drop
    // this entry.
    if (it == m_channels.end() || it->second.id.second != channel.endpoint)
        return;
    Logger::Log(LOG_INFO, LOG_CLASS, "removeChannel %s", IdText(channel.id));
    m_channels.erase(it);
    if (m_allSizesKnown)
        emit spaceRequiredUpdated(m_from, m_to);
    emit channelRemoved();
}

void ClientExportManager::requestSpace(time_t from, time_t to)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Logger::Log(LOG_INFO, LOG_CLASS, "Request space for %s %s", TimeText(from), TimeText(to));
    m_from = from;
    m_to = to;
    if (from == 0 && to == 0)
        return;
    for (auto& item : m_channels) {
        item.second.requiredBytes = 0;
        item.second.sizeKnown = false;
    }
    m_allSizesKnown = false;
    const boost::posix_time::ptime start = ExportJobService::FromSeconds(quint64(from < 0 ? 0 : from));
    const boost::posix_time::ptime end = ExportJobService::FromSeconds(quint64(to < 0 ? 0 : to));
    for (const auto& item : m_channels)
        m_service->RequestInfo(item.first, start, end);
}

void ClientExportManager::updateSpaceRequired(boost::uuids::uuid channelId, quint64 bytes,
                                              boost::posix_time::ptime start, boost::posix_time::ptime end)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const time_t from = time_t(ExportJobService::ToSeconds(start));
    const time_t to = time_t(ExportJobService::ToSeconds(end));
    // Replies carry no request number; the interval tells them apart. After requestSpace(100, 200)
    // and then requestSpace(100, 300), a late answer for 100 to 200 fails on 200 != 300 and does
    // not overwrite a newer size.
    if (from != m_from || to != m_to) {
        Logger::Log(LOG_INFO, LOG_CLASS, "updateSpaceRequired skipped %s %s. expect %s %s", TimeText(from),
                    TimeText(to), TimeText(m_from), TimeText(m_to));
        return;
    }
    const auto it = m_channels.find(channelId);
    if (it == m_channels.end())
        return;  // a channel that has left the set meanwhile
    it->second.requiredBytes = bytes;
    it->second.sizeKnown = true;
    bool all = true;
    for (const auto& item : m_channels)
        all = all && item.second.sizeKnown;
    m_allSizesKnown = all;
    if (all)
        emit spaceRequiredUpdated(m_from, m_to);
}

// Clears the marks of an earlier run so that runNextTask sees the channels as undone. With no
// channels, runNextTask clears m_running again and no signal is sent.
void ClientExportManager::startExport(const QString& folder)
{
    m_running = true;
    m_folder = folder;
    for (auto& item : m_channels) {
        item.second.readBytes = 0;
        item.second.done = false;
    }
    runNextTask();
}

bool ClientExportManager::runNextTask()
{
    for (auto& item : m_channels) {
        ChannelExportEntry& entry = item.second;
        if (entry.done)
            continue;
        ExportTaskInfo info;
        info.endpoint = QString::fromStdString(entry.id.second);
        info.channelName = QString::fromStdString(entry.channel.chan.name());
        info.channelId = item.first;
        info.chunkSize = CHUNK_SIZE;
        info.requiredBytes = entry.requiredBytes;
        info.start = ExportJobService::FromSeconds(quint64(m_from < 0 ? 0 : m_from));
        info.end = ExportJobService::FromSeconds(quint64(m_to < 0 ? 0 : m_to));
        info.exportFolder = m_folder;
        info.fileBaseName = m_fileBaseNames.value(item.first);
        // The controller may end inside its own signal; it goes with the next turn of the loop.
        m_task.reset(new ExportTaskController(m_service, info, m_client), [](ExportTaskController* task) {
            task->deleteLater();
        });
        ExportTaskController* task = m_task.get();
        // These slots identify the task through sender(), which works only while a signal is being
        // delivered.
        CHECKED_CONNECT(task, &ExportTaskController::finished, this, &ClientExportManager::onTaskFinish);
        CHECKED_CONNECT(task, &ExportTaskController::stateChanged, this, &ClientExportManager::taskChange);
        CHECKED_CONNECT(task, &ExportTaskController::warning, this, &ClientExportManager::warningOccurred);
        CHECKED_CONNECT(task, &ExportTaskController::dataReadProgressUpdated, this,
                        &ClientExportManager::updateDataReadProgress);
        CHECKED_CONNECT(task, &ExportTaskController::dataGenerateProgressUpdated, this,
                        &ClientExportManager::dataGenerateProgressUpdated);
        CHECKED_CONNECT(task, &ExportTaskController::chunkReadProgressUpdated, this,
                        &ClientExportManager::chunkReadProgressUpdated);
        // Sent last: the controller subscribes to the service in its constructor, so it is already
        // listening when `created` or `noData` comes.
        m_service->StartJob(info.channelId, info.start, info.end, info.requiredBytes);
        return true;
    }
    m_running = false;
    return false;
}

ExportTaskController* ClientExportManager::senderTask() const
{
    return qobject_cast<ExportTaskController*>(sender());
}

void ClientExportManager::onTaskFinish(bool error)
{
    ExportTaskController* task = senderTask();
    if (!task || task != m_task.get()) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "onTaskFinish from something that is not the running task");
        return;
    }
    if (error) {
        const QString text = task->errorText();
        dropTask();
        // Cleared before the signal, so a slot that asks isRunning() already gets false; the
        // remaining channels are not tried.
        m_running = false;
        emit errorOccurred(tr("Export fault: ") + text);
        return;
    }
    const quint64 read = task->info().readBytes;
    for (auto& item : m_channels) {
        if (item.first == task->info().channelId) {
            item.second.done = true;
            item.second.readBytes = read;
            // The estimate gives way to the real count, so the overall progress adds up: with
            // estimates 100 and 50 and 90 bytes read for the first, the total becomes 90 of 140.
            item.second.requiredBytes = read;
        }
    }
    dropTask();
    if (!runNextTask())
        emit finished();
}

// The signal's own numbers cover one channel; the sums below cover the whole set, with finished
// channels at their real size.
void ClientExportManager::updateDataReadProgress(quint64 bytesRead, quint64 totalBytes)
{
    Q_UNUSED(bytesRead)
    Q_UNUSED(totalBytes)
    if (ExportTaskController* task = senderTask()) {
        const auto it = m_channels.find(task->info().channelId);
        if (it != m_channels.end())
            it->second.readBytes = task->info().readBytes;
    }
    quint64 read = 0;
    quint64 required = 0;
    for (const auto& item : m_channels) {
        read += item.second.readBytes;
        required += item.second.requiredBytes;
    }
    emit dataReadProgressUpdated(read, required);
}

void ClientExportManager::taskChange(ExportTaskController::ExportTaskState state, QString message)
{
    if (ExportTaskController* task = senderTask())
        message = tr("Export ") + task->info().channelName;
    emit stateChanged(state, message);
}

void ClientExportManager::removeChannel(std::string endpoint, boost::uuids::uuid id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_channels.find(id);
    if (it == m_channels.end() || it->second.id.second != endpoint)
        return;
    // A copy, because the entry is erased below and a slot of lostExportChannel may already change
    // the map.
    const ChannelInfo channel = it->second.channel;
    emit lostExportChannel(id);
    // Losing any channel of the set ends the whole run, even if another one is being exported; the
    // stop comes before the report, so listeners see a stopped export.
    if (m_running) {
        stopExport();
        emit errorOccurred(tr("Export fault due channel loss"));
    }
    removeChannel(channel);
}

void ClientExportManager::stopExport()
{
    m_running = false;
    if (!m_task)
        return;
    // runNextTask is a public slot; with the entries marked done it starts nothing until
    // startExport resets them.
    for (auto& item : m_channels)
        item.second.done = true;
    // Silenced before the kill, so that no late state, warning or end reaches listeners;
    // finished() is not sent for a stopped export.
    m_task->blockSignals(true);
    m_task->killTask();
    dropTask();
}

void ClientExportManager::pauseExport(bool paused)
{
    if (m_task)
        m_task->pause(paused);
}

void ClientExportManager::setFileBaseName(const boost::uuids::uuid& channel, const QString& name)
{
    m_fileBaseNames.insert(channel, name);
}

quint64 ClientExportManager::requiredBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A size not yet answered counts as 0, so the sum falls short while replies are awaited.
    quint64 sum = 0;
    for (const auto& item : m_channels)
        sum += item.second.requiredBytes;
    return sum;
}

bool ClientExportManager::allSizesKnown() const
{
    return m_allSizesKnown;
}

std::map<boost::uuids::uuid, ChannelExportEntry> ClientExportManager::channels() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_channels;
}

void ClientExportManager::dropTask()
{
    // Others may hold the task through runningTask(), and its deletion is deferred; disconnecting
    // first keeps its late signals from reaching the manager.
    if (m_task)
        disconnect(m_task.get(), nullptr, this, nullptr);
    m_task.reset();
}
