#pragma once
// The GUI's handle on one server: reads what the client knows of it and sends
// PTZ commands. It holds no data of its own and never keeps the session alive;
// a proxy whose session is gone answers with empty results and does nothing.

#include "RsClientContext.h"
#include "ServerInfo.h"
#include "Types.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <QObject>

#include <map>

class RsClientInterface;
class RsClientSession;

class RsServerProxy : public QObject
{
    Q_OBJECT

public:
    RsServerProxy(boost::shared_ptr<RsClientInterface> client, boost::weak_ptr<RsClientSession> session);
    ~RsServerProxy() override;

    // The channel is found by its uuid; the endpoint part of the id is not compared.
    bool GetChannel(const ChannelFullId& id, ChannelInfo& out) const;
    bool HasChannel(const ChannelFullId& id) const;
    bool GetDevice(const boost::uuids::uuid& deviceId, DeviceInfo& out) const;
    // Replaces devices whole; adds every channel not yet in channels.
    void GetDevicesAndChannels(std::map<boost::uuids::uuid, DeviceInfo>& devices,
                               std::map<boost::uuids::uuid, ChannelInfo>& channels) const;
    // Also while not logged in; a default record once the session is gone.
    ServerInfo GetServerInfo() const;
    bool HasChannels() const;
    bool DeviceHasStreams(const boost::uuids::uuid& deviceId) const;
    bool GetServerFlag() const;

    // Do nothing for an unknown channel or a server that is not logged in.
    void PtzControl(const ChannelFullId& channel, int command, int speed, bool start);
    void PtzCruise(const ChannelFullId& channel, unsigned cruiseIndex, bool start);
    void PtzPreset(const ChannelFullId& channel, int command, unsigned presetIndex);

private:
    // Runs step(session, context) under the context mutex; false when the session is gone.
    template <typename Step>
    bool WithContext(Step&& step) const;
    // Runs step(session, sessionContext) under the context mutex while logged in.
    template <typename Step>
    bool WithSessionContext(Step&& step) const;

    boost::shared_ptr<RsClientInterface> m_client;
    boost::weak_ptr<RsClientSession> m_session;
};
