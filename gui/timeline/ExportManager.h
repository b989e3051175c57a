#pragma once
// The export tab's set of channels (at most four, ordered by the uuid's bytes and
// then the endpoint), the space the export needs, and the tab's link to the
// recorder client's export service: every start, cancel and running-flag query of
// the tab goes through here.

#include "RecordsList.h"
#include "Types.h"

#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>

class RsClient;

// What the tab needs of an export service. The object returned by reports() sends
// exportStatus(ExportStatusType, QString), exportProgress(int, int),
// exportRecordStarted(QString), exportRecordFinished(), exportRecordFailed(QString, int)
// and exportTaskFinished(QString), off the GUI thread.
class ExportServiceLink
{
public:
    virtual ~ExportServiceLink() = default;
    virtual QObject* reports() const = 0;
    virtual void start(std::map<ChannelFullId, RecordsList>& records, const std::string& folder) = 0;
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;

    // The recorder client's service; empty without a client.
    static std::shared_ptr<ExportServiceLink> of(RsClient* client);
};

class ExportManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxChannels = 4;

    // Takes the application client's export service.
    explicit ExportManager(QObject* parent = nullptr);
    ExportManager(std::shared_ptr<ExportServiceLink> service, QObject* parent);
    ~ExportManager() override;

    QList<ChannelInfo> channels() const;
    bool contains(const ChannelInfo& channel) const;

    bool isExportRunning() const;
    void startExport(std::map<ChannelFullId, RecordsList>& records, const QString& folder);
    void cancelExport();
    // The service's report sender; null without a service.
    QObject* reports() const;

    void setRequiredSpace(quint64 bytes) { m_requiredSpace = bytes; }
    quint64 requiredSpace() const { return m_requiredSpace; }

public slots:
    bool addChannel(ChannelInfo channel);
    bool removeChannel(ChannelInfo channel);

signals:
    void channelAdded();
    void channelRemoved();

private:
    std::shared_ptr<ExportServiceLink> m_exportService;
    // ChannelFullId orders by the uuid's bytes (unsigned) and then the endpoint's.
    std::map<ChannelFullId, ChannelInfo> m_channels;
    quint64 m_requiredSpace = 0;
};
