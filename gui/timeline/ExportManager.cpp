/*
 * Keeps the chosen channels in a map and passes start, cancel and status queries on to an
 * ExportServiceLink. The link is set once, at construction, and may be null; the methods that use
 * it check for that and then do nothing or answer false or null. The channel set and the service
 * do not touch each other here: startExport passes on the caller's records without consulting the
 * set.
 */
#include "ExportManager.h"

#include "Client.h"
#include "Logging.h"
#include "QuorelApplication.h"
#include "RsClient.h"
#include "RsClientExportService.h"

namespace {

// Shares ownership of the service, so the pointer from reports() stays valid as long as this link
// lives.
class ClientExportLink : public ExportServiceLink
{
public:
    explicit ClientExportLink(boost::shared_ptr<RsClientExportService> service) : m_service(std::move(service)) {}
    QObject* reports() const override { return m_service.get(); }
    void start(std::map<ChannelFullId, RecordsList>& records, const std::string& folder) override
    {
        m_service->StartExport(records, folder);
    }
    void cancel() override { m_service->CancelExport(); }
    bool isRunning() const override { return m_service->IsRunning(); }

private:
    boost::shared_ptr<RsClientExportService> m_service;
};

}  // namespace

std::shared_ptr<ExportServiceLink> ExportServiceLink::of(RsClient* client)
{
    // No client and a client without a service both end in an empty link.
    boost::shared_ptr<RsClientExportService> service = client ? client->GetExportService() : nullptr;
    if (!service) {
        return nullptr;
    }
    return std::make_shared<ClientExportLink>(std::move(service));
}

ExportManager::ExportManager(QObject* parent)
    : ExportManager(ExportServiceLink::of(QuorelApplication::client()), parent)
{
}

ExportManager::ExportManager(std::shared_ptr<ExportServiceLink> service, QObject* parent)
    : QObject(parent), m_exportService(std::move(service))
{
    if (!m_exportService) {
        Logger::Log(LOG_WARN, LOG_CLASS, "ExportManager: no export service");
    }
}

ExportManager::~ExportManager() = default;

QList<ChannelInfo> ExportManager::channels() const
{
    QList<ChannelInfo> out;
    for (const auto& entry : m_channels) {
        out.append(entry.second);
    }
    return out;
}

bool ExportManager::contains(const ChannelInfo& channel) const
{
    return m_channels.count(channel.GetFullId()) != 0;
}

bool ExportManager::isExportRunning() const
{
    return m_exportService && m_exportService->isRunning();
}

void ExportManager::startExport(std::map<ChannelFullId, RecordsList>& records, const QString& folder)
{
    if (!m_exportService) {
        Logger::Log(LOG_WARN, LOG_CLASS, "startExport: no export service");
        return;
    }
    m_exportService->start(records, folder.toStdString());
}

void ExportManager::cancelExport()
{
    if (m_exportService) {
        m_exportService->cancel();
    }
}

QObject* ExportManager::reports() const
{
    return m_exportService ? m_exportService->reports() : nullptr;
}

bool ExportManager::addChannel(ChannelInfo channel)
{
    // Full means full, even for a channel already in the set: the tab asks
    // contains() first.
    if (m_channels.size() >= static_cast<size_t>(kMaxChannels)) {
        return false;
    }
    // Also reached for a channel already present while there is room: its stored copy is replaced
    // and the signal is sent all the same.
    m_channels[channel.GetFullId()] = channel;
    emit channelAdded();
    return true;
}

bool ExportManager::removeChannel(ChannelInfo channel)
{
    // Erasing an absent channel does nothing, yet the signal is sent and the answer is true.
    m_channels.erase(channel.GetFullId());
    emit channelRemoved();
    return true;
}
