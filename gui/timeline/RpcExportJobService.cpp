/*
 * Turns export calls into protobuf requests on the recorder session and their answers into
 * signals. Send files each request's two handlers in m_pending under a fresh number; the reply or
 * the timeout, whichever comes first, takes the entry out, and the other then finds nothing.
 * Replies arrive on the session's thread and cross over through Relay, so the handlers run on the
 * service's own thread. A job goes from StartJob to RequestFile, which asks again until there is a
 * file, an end or a failure, and is closed by FinishJob.
 */
#include "RpcExportJobService.h"

#include "Logging.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <boost/uuid/uuid_io.hpp>

#include <mutex>

// What reply callbacks on the session's event thread hold: the service while it lives.
// The service clears it under the lock before it goes, so no reply is posted to a
// destroyed object; replies already posted die with the object's event queue.
struct RpcExportJobService::Relay
{
    // Held through the whole of Post, so the service cannot go between the null check and the
    // queuing of the call.
    std::mutex mutex;
    RpcExportJobService* service = nullptr;

    void Post(quint64 id, const ReplyPtr& reply)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!service)
            return;
        RpcExportJobService* target = service;
        // Queued, so OnReply runs without this lock and m_pending is not touched from the
        // session's thread.
        QMetaObject::invokeMethod(
            target, [target, id, reply] { target->OnReply(id, reply); }, Qt::QueuedConnection);
    }
};

namespace {

std::string IdText(const boost::uuids::uuid& id)
{
    return boost::uuids::to_string(id);
}

}  // namespace

// Before C++17 a static constexpr member needs a definition outside the class once a reference is
// bound to it.
constexpr int RpcExportJobService::DEFAULT_POLL_PERIOD_MS;
constexpr int RpcExportJobService::DEFAULT_REQUEST_TIMEOUT_MS;

RpcExportJobService::RpcExportJobService(const RpcClientSessionPtr& session, int pollPeriodMs, int requestTimeoutMs,
                                         QObject* parent)
    : ExportJobService(parent),
      m_session(session),
      m_pollPeriodMs(pollPeriodMs),
      m_requestTimeoutMs(requestTimeoutMs),
      m_relay(std::make_shared<Relay>())
{
    LOG_ASSERT(m_session);
    m_relay->service = this;
}

// Waits for a Post under way. Requests still open end here without a signal, as their handlers are
// not called.
RpcExportJobService::~RpcExportJobService()
{
    std::lock_guard<std::mutex> lock(m_relay->mutex);
    m_relay->service = nullptr;
}

// Answers only through info(), whose channel, size and range are those of the reply, not of the
// request. A timeout or an unexpected answer gives no signal, so a caller must not wait for one.
void RpcExportJobService::RequestInfo(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                                      const boost::posix_time::ptime& end)
{
    rpc::quorel::ExportInfoRequest request;
    request.set_channel(IdBytes(channel));
    request.set_start_time(ToSeconds(start));
    request.set_end_time(ToSeconds(end));
    Send(
        request,
        [this, channel](const google::protobuf::Message& message) {
            const auto* response = dynamic_cast<const rpc::quorel::ExportInfoResponse*>(&message);
            boost::uuids::uuid id;
            if (!response || !IdFromBytes(response->channel(), id)) {
                Logger::Log(LOG_WARN, LOG_CLASS, "Unexpected answer to the size request of %s: %s", IdText(channel),
                            message.GetTypeName());
                return;
            }
            emit info(id, response->size(), FromSeconds(response->start_time()), FromSeconds(response->end_time()));
        },
        [] {});
}

// Ends in created(), noData() or fault(). The fault carries the channel's id, as there is no task
// yet; the faults of the later steps carry the task's id.
void RpcExportJobService::StartJob(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                                   const boost::posix_time::ptime& end, quint64 size)
{
    rpc::quorel::ExportStartRequest request;
    request.set_channel(IdBytes(channel));
    request.set_start_time(ToSeconds(start));
    request.set_end_time(ToSeconds(end));
    request.set_size(size);
    Send(
        request,
        [this, channel](const google::protobuf::Message& message) {
            if (const auto* refused = dynamic_cast<const rpc::quorel::ExportCantStartResponse*>(&message)) {
                emit noData(*refused);
                return;
            }
            const auto* response = dynamic_cast<const rpc::quorel::ExportStartResponse*>(&message);
            boost::uuids::uuid id, task;
            if (!response || !IdFromBytes(response->channel(), id) || !IdFromBytes(response->export_task(), task)) {
                Logger::Log(LOG_WARN, LOG_CLASS, "Unexpected answer to the start of %s: %s", IdText(channel),
                            message.GetTypeName());
                emit fault(channel);
                return;
            }
            emit created(id, task);
        },
        [this, channel] { emit fault(channel); });
}

void RpcExportJobService::RequestFile(const boost::uuids::uuid& task)
{
    // The task stays in this set while its file is being asked for. The poll timer asks again only
    // if it still finds it there.
    m_polling.insert(task);
    SendFileRequest(task);
}

void RpcExportJobService::SendFileRequest(const boost::uuids::uuid& task)
{
    rpc::quorel::ExportFileRequest request;
    request.set_export_task(IdBytes(task));
    // protobuf adds the trailing underscore to a field name that is a C++ keyword.
    request.set_continue_(true);
    // Shared by the timeout and the unexpected answers. The task is erased before the signal, so a
    // slot that calls RequestFile for it again keeps its new entry.
    auto giveUp = [this, task] {
        m_polling.erase(task);
        emit fault(task);
    };
    Send(
        request,
        [this, task, giveUp](const google::protobuf::Message& message) {
            if (const auto* file = dynamic_cast<const rpc::quorel::ExportFileResponse*>(&message)) {
                // An answer naming another task falls through to the warning below and ends the
                // polling of this one.
                if (file->export_task() == IdBytes(task)) {
                    m_polling.erase(task);
                    emit ready(*file);
                    return;
                }
            } else if (const auto* notReady = dynamic_cast<const rpc::quorel::ExportFileNotReadyResponse*>(&message)) {
                if (notReady->export_task() == IdBytes(task)) {
                    // There is no default: a status not listed here leaves the switch and is
                    // handled as an unexpected answer.
                    switch (notReady->status()) {
                    case rpc::quorel::EXPORT_STATUS_FILE_NOT_READY:
                        emit exportFileProcess(*notReady);
                        // The period counts from the answer, so the polls of one chain do not
                        // overlap: with a period of 500 ms and an answer after 200 ms, the next
                        // request leaves at 700 ms. If FinishJob was called meanwhile, the task is
                        // out of the set and the timer does nothing.
                        QTimer::singleShot(m_pollPeriodMs, this, [this, task] {
                            if (m_polling.count(task))
                                SendFileRequest(task);
                        });
                        return;
                    case rpc::quorel::EXPORT_STATUS_UNKNOWN_ID:
                        m_polling.erase(task);
                        emit invalid(task);
                        return;
                    case rpc::quorel::EXPORT_STATUS_FAILED:
                        m_polling.erase(task);
                        emit fault(task);
                        return;
                    case rpc::quorel::EXPORT_STATUS_NO_FREE_SPACE:
                        m_polling.erase(task);
                        emit noFreeSpace(task, notReady->export_volume());
                        return;
                    // Ends only the polling. The finish request to the recorder is sent by
                    // FinishJob alone.
                    case rpc::quorel::EXPORT_STATUS_END_REACHED:
                        m_polling.erase(task);
                        emit finished(task);
                        return;
                    }
                }
            }
            Logger::Log(LOG_WARN, LOG_CLASS, "Unexpected answer to the file request of task %s: %s", IdText(task),
                        message.GetTypeName());
            giveUp();
        },
        giveUp);
}

void RpcExportJobService::FinishJob(const boost::uuids::uuid& task)
{
    // Stops a poll waiting on its timer. A file request already sent keeps its handlers, so a
    // signal for the task can still come after this call.
    m_polling.erase(task);
    rpc::quorel::ExportFinishRequest request;
    request.set_export_task(IdBytes(task));
    Send(
        request,
        [this, task](const google::protobuf::Message& message) {
            const auto* response = dynamic_cast<const rpc::quorel::ExportFinishResponse*>(&message);
            if (!response) {
                Logger::Log(LOG_WARN, LOG_CLASS, "Unexpected answer to the end of task %s: %s", IdText(task),
                            message.GetTypeName());
                emit fault(task);
                return;
            }
            emit cleared(*response);
        },
        [this, task] { emit fault(task); });
}

void RpcExportJobService::Send(const google::protobuf::Message& request, ReplyHandler onReply,
                               TimeoutHandler onTimeout)
{
    const quint64 id = ++m_nextRequest;
    m_pending[id] = Pending{std::move(onReply), std::move(onTimeout)};
    // Not cancelled when the answer comes: it fires anyway, and OnTimeout finds no entry.
    QTimer::singleShot(m_requestTimeoutMs, this, [this, id] { OnTimeout(id); });
    const std::shared_ptr<Relay> relay = m_relay;
    // The callback holds the relay and the number, not the service, since the session may call it
    // after the service is gone.
    m_session->SendIfAuthenticated(request, [relay, id](const ReplyPtr& reply) { relay->Post(id, reply); });
}

void RpcExportJobService::OnReply(quint64 id, const ReplyPtr& reply)
{
    // Numbers are not reused, so a late answer cannot reach a newer request: if 7 timed out and 8
    // is open, the reply to 7 finds nothing and is dropped.
    const auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Late answer dropped: %s", reply ? reply->GetTypeName() : std::string("?"));
        return;
    }
    // Taken out before the call, because a slot on the handler's signal may send another request
    // and change m_pending.
    Pending pending = std::move(it->second);
    m_pending.erase(it);
    // A null reply counts as no answer and takes the timeout path at once, without waiting for the
    // timer.
    if (reply)
        pending.onReply(*reply);
    else
        pending.onTimeout();
}

void RpcExportJobService::OnTimeout(quint64 id)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // Moved out first, as the erase destroys the entry that holds it. With the entry gone, a reply
    // that still comes is dropped by OnReply.
    const TimeoutHandler handler = std::move(it->second.onTimeout);
    m_pending.erase(it);
    Logger::Log(LOG_WARN, LOG_CLASS, "Export request %u got no answer in %d ms", unsigned(id), m_requestTimeoutMs);
    handler();
}
