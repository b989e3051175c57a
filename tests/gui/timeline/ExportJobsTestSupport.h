#pragma once
// What the export job tests share: the Qt application with the program's queued-signal
// types, a test double of the job service that records the requests, the replies as a
// server builds them, and bounded waits.

#include "ClientMetaTypes.h"
#include "ExportJobService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <boost/uuid/uuid.hpp>

#include <string>
#include <vector>

namespace exportjobs {

constexpr int WAIT_MS = 15000;

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_timeline_export_jobs";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);  // lives as long as the process
        registerClientMetaTypes();
    }
};

inline boost::uuids::uuid Id(unsigned char first, unsigned char fill = 0x5a)
{
    boost::uuids::uuid id;
    for (auto& b : id.data)
        b = fill;
    id.data[0] = first;
    return id;
}

inline std::string Bytes(const boost::uuids::uuid& id)
{
    return ExportJobService::IdBytes(id);
}

// The requests the controller and the manager make, in order, as text:
// "info <channel byte 0> <from> <to>", "start <channel byte 0> <from> <to> <size>",
// "file <task byte 0>", "finish <task byte 0>".
class FakeExportJobService : public ExportJobService
{
public:
    void RequestInfo(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                     const boost::posix_time::ptime& end) override
    {
        calls.push_back("info " + std::to_string(channel.data[0]) + " " + std::to_string(ToSeconds(start)) + " " +
                        std::to_string(ToSeconds(end)));
    }
    void StartJob(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                  const boost::posix_time::ptime& end, quint64 size) override
    {
        calls.push_back("start " + std::to_string(channel.data[0]) + " " + std::to_string(ToSeconds(start)) + " " +
                        std::to_string(ToSeconds(end)) + " " + std::to_string(size));
    }
    void RequestFile(const boost::uuids::uuid& task) override { calls.push_back("file " + std::to_string(task.data[0])); }
    void FinishJob(const boost::uuids::uuid& task) override { calls.push_back("finish " + std::to_string(task.data[0])); }

    std::vector<std::string> calls;
};

inline rpc::quorel::ExportFileResponse FileReply(const std::string& task, const std::string& avi,
                                                 const std::string& smi, quint64 start = 1000, quint64 end = 2000)
{
    rpc::quorel::ExportFileResponse reply;
    reply.set_export_task(task);
    reply.set_start_time(start);
    reply.set_end_time(end);
    reply.set_avi_uri(avi);
    reply.set_smi_uri(smi);
    return reply;
}

inline rpc::quorel::ExportFileNotReadyResponse NotReady(const std::string& task, rpc::quorel::ExportStatus status,
                                                        quint64 bytes = 0, quint64 time = 0, bool progress = true)
{
    rpc::quorel::ExportFileNotReadyResponse reply;
    reply.set_export_task(task);
    reply.set_status(status);
    if (progress) {
        reply.set_bytes_ready(bytes);
        reply.set_current_time(time);
    }
    return reply;
}

inline rpc::quorel::ExportFinishResponse FinishReply(const std::string& task)
{
    rpc::quorel::ExportFinishResponse reply;
    reply.set_export_task(task);
    return reply;
}

inline rpc::quorel::ExportCantStartResponse CantStart(const std::string& channel, rpc::quorel::ExportStartStatus status,
                                                      quint64 start, quint64 end, const char* volume = nullptr)
{
    rpc::quorel::ExportCantStartResponse reply;
    reply.set_channel(channel);
    reply.set_status(status);
    reply.set_start_time(start);
    reply.set_end_time(end);
    if (volume)
        reply.set_export_volume(volume);
    return reply;
}

// Distinct, position-dependent bytes: a byte written twice or at the wrong place shows.
inline QByteArray Pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
    return data;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the event loop until the condition holds, at most WAIT_MS.
template <typename Condition>
bool WaitFor(Condition condition)
{
    return QTest::qWaitFor(condition, WAIT_MS);
}

// Lets the queued replies already posted arrive.
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace exportjobs
