#pragma once
// The server side of an export job as the export task controller and manager see it:
// four requests and the replies they bring, as signals on the owner's thread. The
// management-server implementation is RpcExportJobService; the recorder client's own
// export service (RsClientExportService) runs the other, client-side export path and
// has nothing to do with this one.
//
// A task is known by its channel until the server names it: a request that fails
// before `created` reports `fault` with the channel's uuid.

#include "Logging.h"
#include "QuorelDirurodo.pb.h"

#include <QObject>
#include <QtGlobal>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/uuid/uuid.hpp>

#include <string>

// The connections of the export task controller and manager: one that fails is a
// mistake in the program, never a run-time condition, and ends it (LOG_ASSERT).
#define CHECKED_CONNECT(...)                                        \
    do {                                                            \
        const bool connected = bool(QObject::connect(__VA_ARGS__)); \
        LOG_ASSERT(connected);                                      \
    } while (false)

class ExportJobService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ExportJobService() override = default;

    // How large the export of a channel's period would be; answered by `info`.
    virtual void RequestInfo(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                             const boost::posix_time::ptime& end) = 0;
    // Starts a job; answered by `created` or `noData`.
    virtual void StartJob(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                          const boost::posix_time::ptime& end, quint64 size) = 0;
    // Asks for the job's next file, again and again while the server prepares it
    // (`exportFileProcess`), until `ready` or one of the job's ends.
    virtual void RequestFile(const boost::uuids::uuid& task) = 0;
    // Ends the job on the server; answered by `cleared`.
    virtual void FinishJob(const boost::uuids::uuid& task) = 0;

    // The wire forms: ids as their 16 raw bytes, times as seconds since 1970 UTC.
    static std::string IdBytes(const boost::uuids::uuid& id);
    // False (and the nil uuid) for bytes of any other length than 16.
    static bool IdFromBytes(const std::string& bytes, boost::uuids::uuid& id);
    static quint64 ToSeconds(const boost::posix_time::ptime& time);
    static boost::posix_time::ptime FromSeconds(quint64 seconds);

signals:
    void info(boost::uuids::uuid channel, quint64 bytes, boost::posix_time::ptime start,
              boost::posix_time::ptime end);
    void created(boost::uuids::uuid channel, boost::uuids::uuid task);
    void noData(rpc::quorel::ExportCantStartResponse reply);
    void cleared(rpc::quorel::ExportFinishResponse reply);
    void exportFileReady(std::string task);
    void ready(rpc::quorel::ExportFileResponse reply);
    void fault(boost::uuids::uuid task);
    void invalid(boost::uuids::uuid task);
    void noFreeSpace(boost::uuids::uuid task, std::string disk);
    void exportFileProcess(rpc::quorel::ExportFileNotReadyResponse reply);
    void finished(boost::uuids::uuid task);
};
