#pragma once
// One network-library connection to one recorder. It turns the library's
// connection codes and alarm messages, which arrive on the library's threads,
// into listener calls, owns the server's context, carries the PTZ commands and
// stops the connection when it goes. It never reconnects by itself: connection
// and login states live in the context and are kept by the listener.

#include "MessageQueue.h"
#include "RSNet.h"
#include "RsClientContext.h"
#include "RsClientSessionListener.h"
#include "ServerInfo.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class RsNetStream;

class RsClientSession : public boost::enable_shared_from_this<RsClientSession>
{
public:
    typedef boost::shared_ptr<RsClientSession> SessionPtr;

    static constexpr std::size_t kDeviceConfigSize = 80;

    // PTZ value ranges; values outside them are refused.
    static constexpr unsigned PTZ_MIN_SPEED = 0;
    static constexpr unsigned PTZ_MAX_SPEED = 100;
    static constexpr unsigned PTZ_MIN_CRUISE = 0;
    static constexpr unsigned PTZ_MAX_CRUISE = 63;
    static constexpr unsigned PTZ_MIN_PRESET = 1;
    static constexpr unsigned PTZ_MAX_PRESET = 255;
    static constexpr uint32_t PTZ_COMMAND_CRUISE = 51;

    // Keeps its own copy of info: the texts the library was given stay alive for
    // the whole connection. Does not connect. The listener must outlive the
    // session, and a listener call in progress keeps the session alive after its
    // owner let it go: an owner that goes away itself waits for its sessions to end.
    RsClientSession(const ServerConnectionInfoEx& info, bool sessionFlag, RsClientSessionListener* listener);
    virtual ~RsClientSession();
    RsClientSession(const RsClientSession&) = delete;
    RsClientSession& operator=(const RsClientSession&) = delete;

    // Starts the connection; the session must already be held by a shared pointer.
    // Returns the handle, 0 when the library could not start it. The library may
    // report the login before its start call returns: the connection's callbacks
    // wait until the handle is stored, so every listener call sees it.
    RSNetConnHandle Connect();

    std::string GetEndpoint() const { return m_endpoint; }
    RSNetConnHandle GetConnection() const { return m_connection; }
    boost::shared_ptr<RsClientContext> GetContext() const { return m_context; }
    std::string GetLogin() const { return m_login; }
    bool IsStopping() const { return m_stopping; }
    // The recorder is neither loopback nor on a private network.
    bool IsRemote() const;
    // The session context while the server is logged in, else empty.
    RsClientContext::SessionContextPtr GetSessionContext() const;
    // DEV_UNKNOWN (with a WARN) when not logged in or the type is out of range.
    int GetDeviceType() const;
    // Byte 282 of the device information; 0 when not logged in.
    uint8_t GetDeviceInfoFlag() const;
    const uint8_t* GetDeviceConfig() const { return m_deviceConfig; }
    void StoreDeviceConfig(const void* record);
    void LockContext();

    // Runs the job on the session's own worker, in post order: queries that wait on
    // this recorder's answers wait there, never on a thread that other recorders
    // share. Jobs still queued when the session goes are dropped; the one running
    // when the connection stops sees its queries fail at once.
    void PostQuery(std::function<void()> job);

    // PTZ commands; each answers the library's result, 0 when refused.
    int PtzControl(int channel, int command, unsigned speed, bool start);
    int PtzCruise(int channel, unsigned cruiseIndex, bool start);
    int PtzPreset(int channel, int command, unsigned presetIndex);

    // The record given to the library at the start of the connection.
    const ConnectionStartRecord& GetStartRecord() const { return m_params; }

    // Bits 8-11 of the second word of the device information; DEV_UNKNOWN (with a
    // WARN) for a value above DEV_HDVR, which only a faulty recorder reports.
    static int DecodeDeviceType(uint32_t word0, uint32_t word1);
    static int DecodeDeviceType(const void* deviceInfo);

    // The target of a connection start: address or peer-to-peer id, port, login,
    // password, connection type (by the id's prefix: "SN" 1 with the relay server
    // and port 0, "CHA" 5, "RSV" 7, else 2; 0 for an IP address) and relay server.
    // The texts point into info, which must outlive the connection.
    static void FillConnectionTarget(ConnectionStartRecord& record, const ServerConnectionInfoEx& info);

    // Host name of the library's peer-to-peer relay server, for ids beginning "SN".
    static const char* const P2P_RELAY_SERVER;

    // user: a session for its connection's codes, the preview's stream for the
    // preview codes 200-208; a code that does not belong to it is logged and ignored.
    static void ConnectionCallback(uint32_t code, void* user);
    static void AlarmCallback(uint32_t type, const void* data, int32_t length, void* user);

private:
    // Returns once Connect has stored the handle; callbacks only come after Connect began.
    void AwaitConnection() const;
    void OnConnectionCode(uint32_t code);
    static void OnPreviewCode(uint32_t code, RsNetStream* stream);
    void OnAlarm(uint16_t type, const uint8_t* data, int32_t length);
    void OnChannelInfoList(const uint8_t* data, int32_t length);
    // The reference the listener is handed; none once stopping, or when no shared
    // reference can be formed any more: then the listener is not told.
    boost::shared_ptr<RsClientSession> SelfForListener();

    const ServerConnectionInfoEx m_info;
    const std::string m_endpoint;
    RsClientSessionListener* const m_listener;
    boost::shared_ptr<RsClientContext> m_context;
    ConnectionStartRecord m_params;
    RSNetConnHandle m_connection;
    // Held by Connect until the handle is stored; m_connectDone spares the
    // callbacks the mutex afterwards.
    mutable std::mutex m_connectMutex;
    std::atomic<bool> m_connectDone;
    std::atomic<bool> m_stopping;
    const std::string m_login;
    uint8_t m_deviceConfig[kDeviceConfigSize];
    std::unique_ptr<MessageQueue<std::function<void()>>> m_queries;
};
