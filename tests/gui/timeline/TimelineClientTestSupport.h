#pragma once
// What the timeline's end-to-end tests share: the real client logged in to a
// simulated recorder on loopback, and its channels in the recorder's order.

#include "TimelineTestSupport.h"

#include "RecorderSimulator.h"
#include "RsClient.h"
#include "ServerInfo.h"

#include <algorithm>
#include <mutex>

namespace timelinetest {

// Short reconnect and connect waits, and the types that cross the client's threads.
inline void prepareClientRun()
{
    qRegisterMetaType<ChannelFullId>("ChannelFullId");
    qRegisterMetaType<ChannelFullIdList>("ChannelFullIdList");
    qRegisterMetaType<std::vector<ChannelFullId>>("std::vector<ChannelFullId>");
    qRegisterMetaType<RecordsList>("RecordsList");
    RSNetTiming timing = {};
    timing.reconnectIntervalMs = 100;
    timing.connectTimeoutMs = 2000;
    RSNetSetTiming(&timing);
}

// Adds the simulator to the client and waits (bounded) until all its channels are
// logged; empty when they are not.
inline QList<ChannelInfo> loggedChannels(RsClient* client, recsim::RecorderSimulator& sim, const char* login,
                                         const char* password, int count)
{
    auto mutex = std::make_shared<std::mutex>();
    auto logged = std::make_shared<ChannelFullIdList>();
    const QMetaObject::Connection connection =
        QObject::connect(client, &RsClient::channelsAddedLogged, [mutex, logged](ChannelFullIdList ids) {
            std::lock_guard<std::mutex> lock(*mutex);
            *logged = ids;
        });
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Sim", login, password, 0,
                                             CONNECTION_METHOD_IP));
    const bool all = waitFor([&] {
        std::lock_guard<std::mutex> lock(*mutex);
        return logged->size() == count;
    }, 20000);
    QObject::disconnect(connection);
    QList<ChannelInfo> channels;
    if (!all) {
        return channels;
    }
    std::lock_guard<std::mutex> lock(*mutex);
    for (const ChannelFullId& id : *logged) {
        channels.append(client->GetChannelById(id));
    }
    std::sort(channels.begin(), channels.end(),
              [](const ChannelInfo& a, const ChannelInfo& b) { return a.chan.index() < b.chan.index(); });
    return channels;
}

// Waits (bounded) until each of the scene's first `lines` lines holds records.
inline bool waitForRecordsInLines(const TimelineScene* scene, int lines = 4)
{
    return waitFor([&] {
        for (int i = 0; i < lines; ++i) {
            if (!scene->lineHasRecords(i)) {
                return false;
            }
        }
        return true;
    }, 20000);
}

}  // namespace timelinetest
