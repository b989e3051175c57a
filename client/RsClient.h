#pragma once
// The one object through which the GUI reaches the recorders: its signals
// report servers, devices, channels and alarms; its operations add, remove,
// validate and search recorders and hand out the services and the per-server
// proxies. Every thread of the recorder client starts in the constructor and
// ends in the destructor. Operations are called on the GUI thread; only the
// search blocks, for as long as the network library searches.

#include "MessageQueue.h"
#include "RSNet.h"
#include "RsClientContext.h"
#include "ServerInfo.h"
#include "Types.h"

#include "QuorelDirurodo.pb.h"

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class ClientEventService;
class RsClientExportService;
class RsClientImpl;
class RsClientPlaybackService;
class RsClientStreamService;
class RsClientTimelineService;
class RsServerProxy;

typedef QList<rpc::quorel::ChannelPermission> ChannelPermissionsList;

enum AlarmType
{
    ALARM_TYPE_NONE = 0,
    ALARM_TYPE_MOTION = 1,
};

class RsClient : public QObject
{
    Q_OBJECT

public:
    // The waits of the client; the defaults are the product's.
    struct Timing {
        // How long a validation waits for the recorder's login answer.
        std::chrono::milliseconds validationWait{2000};
        // The pause between two channel-status rounds of the session updater.
        std::chrono::milliseconds sessionUpdatePeriod{5000};
    };

    RsClient();
    explicit RsClient(const Timing& timing);
    ~RsClient() override;

    // Adds the server, replacing one already known under its endpoint. A server
    // without a name is named by its endpoint.
    void AddServer(const ServerConnectionInfoEx& info);
    void RemoveServer(const std::string& endpoint, bool permanently);
    // Test-connects in the background; serverValidated tells the outcome.
    void ValidateServer(const ServerConnectionInfoEx& info);
    // One search of the local network; serverFound for every valid reply.
    void SearchServers();

    boost::shared_ptr<RsServerProxy> GetServerProxy(const std::string& endpoint, const char* dbgFrom);
    ChannelInfo GetChannelById(const ChannelFullId& id);
    // After a login the recorder's channel report tells which of its cameras are
    // fisheye cameras: true while that report has yet to come for this channel. False
    // for a recorder not logged in, and for one that sends no such report (its cameras
    // are plain ones).
    bool IsChannelKindPending(const ChannelFullId& id);
    DeviceUserRights GetUserRights(const std::string& endpoint);
    // A connected recorder's rights for the account come after its login: true from
    // the connection until they have come, when GetUserRights tells nothing yet.
    bool IsUserRightsPending(const std::string& endpoint);
    // After a login the recorder tells which of its channels can be watched (in their
    // status or their report): true while neither has come for this login, when the
    // channels' active flags are the login's placeholders and say nothing yet. False
    // for a recorder not logged in.
    bool IsChannelStatusPending(const std::string& endpoint);
    void GetServers(ServerInfoList& out);
    ServerInfoList GetServers();
    void SetChannelName(const ChannelFullId& id, const std::string& name);
    void SetPlaybackMode(bool playback, const QString& dbgFrom);

    // DEV_UNKNOWN for an unknown endpoint or a server that is not logged in.
    int GetDeviceType(const std::string& endpoint);
    uint8_t GetDeviceInfoFlag(const std::string& endpoint);
    // Zeros for an unknown endpoint.
    std::vector<uint8_t> GetDeviceConfig(const std::string& endpoint);
    // A copy of the device information; empty when unknown or not logged in.
    std::vector<uint8_t> GetDeviceInfo(const std::string& endpoint);
    int GetLoggedInCount();
    bool HasLoggedIn();
    uint32_t GetSessionFlags();

    boost::shared_ptr<RsClientStreamService> GetStreamService() const { return m_streamService; }
    boost::shared_ptr<RsClientPlaybackService> GetPlaybackService() const { return boost::atomic_load(&m_playbackService); }
    boost::shared_ptr<RsClientExportService> GetExportService() const { return boost::atomic_load(&m_exportService); }
    boost::shared_ptr<RsClientTimelineService> GetTimelineService() const { return m_timelineService; }
    boost::shared_ptr<ClientEventService> GetEventService() const { return m_eventService; }
    boost::shared_ptr<RsClientImpl> GetImpl() const { return m_pImpl; }

    // For the implementation: the playback service resends its state; a
    // download's progress reaches the export service.
    void ResyncPlayback(const char* dbgFrom);
    void OnDownloadStatus(uint32_t code, int32_t value);

signals:
    void serverQueueChanged(std::string endpoint, bool enabled);
    void serverUpdated(ServerInfo info);
    void serverAdded(ServerConnectionInfoEx info);
    void serverLogged(ServerInfo info);
    void serverRemoved(std::string endpoint, bool deletedPermanently);
    void serverFound(ServerConnectionInfoEx info);
    void serverConnectClosed(ServerInfo info);
    void serverMaxUsers(ServerInfo info);
    void serverMaxPrevNumErr(ServerInfo info);
    void serverLoginFail(ServerInfo info);
    void serverPasswordError(ServerInfo info);
    void serverUserHasNoRights(ServerInfo info);
    void serverValidated(ServerConnectionInfoEx info, bool connected, bool authenticated, bool supported);
    void deviceAdded(DeviceInfo data);
    void deviceRemoved(std::string endpoint, boost::uuids::uuid id);
    void channelUpdated(ChannelFullId id);
    // An alarm of a channel started or ended. raises: how many times it started
    // among the recorder's reports this one stands for (they are joined while the
    // receivers' thread is busy); 0 when it only ended. The channel's motion flag
    // tells only the latest state: an alarm raised and ended at once has cleared it.
    void channelAlarm(ChannelFullId id, AlarmType type, int raises);
    void channelAdded(ChannelInfo data);
    void channelRemoved(std::string endpoint, boost::uuids::uuid id);
    void channelsAddedLogged(ChannelFullIdList loggedChannels);
    void archiveAdded(ArchiveInfo data);
    void archiveRemoved(std::string endpoint, boost::uuids::uuid id);
    void groupPermissionsUpdated(rpc::quorel::GroupPermission permissions);
    void channelPermissionsUpdated(std::string endpoint, ChannelPermissionsList permissions);

private:
    struct ValidationState;

    void DoValidation(const ServerConnectionInfoEx& info);
    static void ValidationCallback(uint32_t code, void* user);
    static int32_t FoundDeviceCallback(const void* record, void* user);
    template <typename Step>
    bool RunOnContext(const std::string& endpoint, Step&& step);

    const Timing m_timing;
    boost::shared_ptr<RsClientImpl> m_pImpl;
    MessageQueue<ServerConnectionInfoEx> m_validation;
    boost::shared_ptr<RsClientTimelineService> m_timelineService;
    boost::shared_ptr<RsClientStreamService> m_streamService;
    boost::shared_ptr<RsClientExportService> m_exportService;
    boost::shared_ptr<RsClientPlaybackService> m_playbackService;
    boost::shared_ptr<ClientEventService> m_eventService;
};

Q_DECLARE_METATYPE(AlarmType)
Q_DECLARE_METATYPE(ChannelFullIdList)
Q_DECLARE_METATYPE(ServerInfoList)
Q_DECLARE_METATYPE(ChannelPermissionsList)
Q_DECLARE_METATYPE(rpc::quorel::GroupPermission)
