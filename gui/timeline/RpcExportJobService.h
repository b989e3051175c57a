#pragma once
// The export job service over an authenticated management-server session. Replies come
// on the session's event thread and are handed to the owner's thread before any signal
// goes out. Every request has a deadline of its own: a request the session drops (not
// logged in, a reset after a transport failure) never gets an answer, and the task it
// was for then counts as failed (`fault`).

#include "ExportJobService.h"
#include "RpcClientSession.h"

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>

class RpcExportJobService : public ExportJobService
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_POLL_PERIOD_MS = 1000;
    static constexpr int DEFAULT_REQUEST_TIMEOUT_MS = 30000;

    // The session must outlive nothing here: it is shared. requestTimeoutMs should exceed
    // the session's own request timeout.
    explicit RpcExportJobService(const RpcClientSessionPtr& session, int pollPeriodMs = DEFAULT_POLL_PERIOD_MS,
                                 int requestTimeoutMs = DEFAULT_REQUEST_TIMEOUT_MS, QObject* parent = nullptr);
    ~RpcExportJobService() override;

    void RequestInfo(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                     const boost::posix_time::ptime& end) override;
    void StartJob(const boost::uuids::uuid& channel, const boost::posix_time::ptime& start,
                  const boost::posix_time::ptime& end, quint64 size) override;
    void RequestFile(const boost::uuids::uuid& task) override;
    void FinishJob(const boost::uuids::uuid& task) override;

private:
    struct Relay;
    typedef RpcClientSessionAbstract::ReplyPtr ReplyPtr;
    typedef std::function<void(const google::protobuf::Message&)> ReplyHandler;
    typedef std::function<void()> TimeoutHandler;

    struct Pending
    {
        ReplyHandler onReply;
        TimeoutHandler onTimeout;
    };

    void Send(const google::protobuf::Message& request, ReplyHandler onReply, TimeoutHandler onTimeout);
    void SendFileRequest(const boost::uuids::uuid& task);
    void OnReply(quint64 id, const ReplyPtr& reply);
    void OnTimeout(quint64 id);

    const RpcClientSessionPtr m_session;
    const int m_pollPeriodMs;
    const int m_requestTimeoutMs;
    std::shared_ptr<Relay> m_relay;
    quint64 m_nextRequest = 0;
    std::map<quint64, Pending> m_pending;
    // Tasks whose file is being asked for; a finished job is asked no more.
    std::set<boost::uuids::uuid> m_polling;
};
