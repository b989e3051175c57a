#pragma once
// Exports a period of a set of channels through a management server's export jobs:
// asks the sizes, runs one ExportTaskController at a time over the channels in uuid
// order and reports sizes, progress, states and errors. Nothing in the program makes
// one yet; it runs on the owner's thread.

#include "ExportJobService.h"
#include "ExportTaskController.h"
#include "Types.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

#include <ctime>
#include <map>
#include <mutex>
#include <string>

class RsClient;

struct ChannelExportEntry
{
    ChannelFullId id;
    ChannelInfo channel;
    quint64 requiredBytes = 0;
    quint64 readBytes = 0;
    bool done = false;
    bool sizeKnown = false;
};

class ClientExportManager : public QObject
{
    Q_OBJECT

public:
    static constexpr quint64 CHUNK_SIZE = 526385152;

    // The service must not be null. The client, when given, reports lost channels.
    explicit ClientExportManager(const boost::shared_ptr<ExportJobService>& service, RsClient* client = nullptr);
    ~ClientExportManager() override;

    bool addChannel(const ChannelInfo& channel);
    void removeChannel(const ChannelInfo& channel);
    void requestSpace(time_t from, time_t to);
    void startExport(const QString& folder);
    void stopExport();
    void pauseExport(bool paused);
    void setFileBaseName(const boost::uuids::uuid& channel, const QString& name);
    quint64 requiredBytes() const;
    bool allSizesKnown() const;
    bool isRunning() const { return m_running; }
    boost::shared_ptr<ExportTaskController> runningTask() const { return m_task; }
    std::map<boost::uuids::uuid, ChannelExportEntry> channels() const;

signals:
    void spaceRequiredUpdated(time_t fromDatetime, time_t toDatetime);
    void finished();
    void errorOccurred(QString error);
    void warningOccurred(QString text);
    void stateChanged(ExportTaskController::ExportTaskState state, QString message);
    void lostExportChannel(boost::uuids::uuid channel);
    void dataReadProgressUpdated(quint64 bytesRead, quint64 totalBytes);
    void dataGenerateProgressUpdated(quint64 bytesReady, QDateTime position);
    void chunkReadProgressUpdated(quint64 bytesRead, quint64 totalBytes);
    void channelAdded();
    void channelRemoved();

public slots:
    void updateSpaceRequired(boost::uuids::uuid channelId, quint64 bytes, boost::posix_time::ptime start,
                             boost::posix_time::ptime end);
    void onTaskFinish(bool error);
    void removeChannel(std::string endpoint, boost::uuids::uuid id);
    void updateDataReadProgress(quint64 bytesRead, quint64 totalBytes);
    void taskChange(ExportTaskController::ExportTaskState state, QString message);
    bool runNextTask();

private:
    ExportTaskController* senderTask() const;
    void dropTask();

    mutable std::recursive_mutex m_mutex;
    std::map<boost::uuids::uuid, ChannelExportEntry> m_channels;
    time_t m_from = 0;
    time_t m_to = 0;
    QString m_folder;
    bool m_allSizesKnown = true;
    boost::shared_ptr<ExportTaskController> m_task;
    bool m_running = false;
    QMap<boost::uuids::uuid, QString> m_fileBaseNames;
    boost::shared_ptr<ExportJobService> m_service;
    RsClient* const m_client;
};
