// The whole recorder client against recorders written here to misbehave, through
// the real network library on loopback: a channel list longer than any recorder
// has while the server goes away, day answers with records no recorder writes,
// and alarm floods while the thread that takes the client's signals is busy.

#include "LogCapture.h"
#include "RsClient.h"
#include "RsClientImpl.h"
#include "RsNetHostilePeer.h"
#include "RsRecordQuery.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using rsnettest::HostilePeer;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = 30s;
constexpr int kChannels = 4;
const char* const kMac = "00-23-63-5A-77-01";

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds step = 2ms)
{
    const auto deadline = Clock::now() + kWait;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

// What the recorder does once it has logged the client in, on the connection's
// own thread; the library's requests are answered meanwhile on another.
struct Behaviour {
    // Sends the recorder's own messages until it returns or the link closes.
    std::function<void(HostilePeer::Link&)> send;
    // The entries of every day-records answer (28 bytes each).
    std::vector<RSNetRecordItem> records;
};

// A recorder of the maker with four channels that logs in anyone, answers
// every request with an empty success (day queries with the behaviour's
// records) and then does what the behaviour says.
class HostileRecorder
{
public:
    explicit HostileRecorder(Behaviour behaviour)
        : m_behaviour(std::move(behaviour)), m_peer([this](HostilePeer::Link& link) { Serve(link); })
    {
    }

    ServerConnectionInfoEx Info() const
    {
        return ServerConnectionInfoEx("127.0.0.1", m_peer.Port(), "", "", "Hostile", "admin", "secret", 0,
                                      CONNECTION_METHOD_IP);
    }
    std::string Endpoint() const { return Info().GetEndpoint(); }

private:
    void Serve(HostilePeer::Link& link)
    {
        uint16_t type = 0;
        std::vector<uint8_t> body;
        if (!link.Receive(type, body) || type != rsnetwire::MSG_LOGIN) {
            return;
        }
        RSNetDeviceInfo info{};
        info.typeWord = static_cast<uint32_t>(RSNET_DEV_NVR) << 8;
        std::strncpy(info.model, "N9000", sizeof info.model);
        std::strncpy(info.mac, kMac, sizeof info.mac);
        info.channelCount = kChannels;
        rsnetwire::Writer login(rsnetwire::MSG_LOGIN_RESULT);
        login.U32(RSNetMsgLoginSuccess).Bytes(&info, sizeof info);
        if (!link.Send(login.Finish())) {
            return;
        }
        std::thread answers([&] {
            uint16_t t = 0;
            std::vector<uint8_t> request;
            while (link.Receive(t, request)) {
                rsnetwire::Reader r(request.data(), request.size());
                if (t == rsnetwire::MSG_QUERY_RECORDS) {
                    const uint32_t id = r.U32();
                    rsnetwire::Writer w(rsnetwire::MSG_REPLY);
                    w.U32(id).U32(1).U32(0).U32(sizeof(RSNetRecordItem));
                    w.Bytes(m_behaviour.records.data(), m_behaviour.records.size() * sizeof(RSNetRecordItem));
                    link.Send(w.Finish());
                } else if (t == rsnetwire::MSG_QUERY_PARAM || t == rsnetwire::MSG_SET_PARAM ||
                           t == rsnetwire::MSG_PTZ) {
                    link.Accept(r.U32());
                }
            }
        });
        if (m_behaviour.send) {
            m_behaviour.send(link);
        }
        while (!link.Closed() && link.Pause(20ms)) {
            rsnetwire::Writer alive(rsnetwire::MSG_KEEPALIVE);
            link.Send(alive.Finish());
        }
        link.Shutdown();
        answers.join();
    }

    Behaviour m_behaviour;
    HostilePeer m_peer;
};

std::vector<uint8_t> Alarm(uint32_t type, const std::vector<uint8_t>& data)
{
    rsnetwire::Writer w(rsnetwire::MSG_ALARM);
    w.U32(type).Bytes(data.data(), data.size());
    return w.Finish();
}

// A channel list of n entries, the first ones the recorder's real channels.
std::vector<uint8_t> ChannelList(uint32_t n)
{
    RSNetChannelInfoHeader head{};
    head.entrySize = sizeof(RSNetChannelInfoEntry);
    head.entryCount = n;
    std::vector<uint8_t> data(sizeof head + size_t(n) * sizeof(RSNetChannelInfoEntry), 0);
    std::memcpy(data.data(), &head, sizeof head);
    for (uint32_t i = 0; i < n; ++i) {
        RSNetChannelInfoEntry entry{};
        entry.channel = i;
        std::snprintf(entry.name, sizeof entry.name, "Cam %u", i);
        entry.state = 2;
        std::memcpy(data.data() + sizeof head + size_t(i) * sizeof entry, &entry, sizeof entry);
    }
    return data;
}

class Client
{
public:
    Client()
    {
        RSNetTiming timing{100, 2000, 200, 5000, 2000};
        RSNetSetTiming(&timing);
        m_client = std::make_unique<RsClient>();
    }
    RsClient& operator*() { return *m_client; }
    RsClient* operator->() { return m_client.get(); }
    void Reset() { m_client.reset(); }

    bool LoggedIn(const std::string& endpoint)
    {
        for (const ServerInfo& info : m_client->GetServers()) {
            if (info.GetEndpoint() == endpoint && info.IsLoggedIn()) {
                return true;
            }
        }
        return false;
    }
    ChannelFullId Channel(const std::string& endpoint, int index)
    {
        return ChannelFullId(MakeChannelId(MakeServerId(kMac), index), endpoint);
    }

private:
    std::unique_ptr<RsClient> m_client;
};

// ---------------------------------------------------------------- a long channel list

TEST(FacadeHostileRecorder, TheServerGoesWhileItsLongChannelListIsRead)
{
    // Lists of the largest entry count the message can name, one after the
    // other, so the client is nearly always in the middle of one.
    const std::vector<uint8_t> list = Alarm(RSNetAlarmChannelInfo, ChannelList(65535));
    Behaviour behaviour;
    behaviour.send = [&](HostilePeer::Link& link) {
        std::vector<uint8_t> message;
        for (;;) {
            message = list;
            if (!link.Send(message) || !link.Pause(5ms)) {
                return;
            }
        }
    };
    enum Ending { REMOVE_SERVER, CLIENT_ENDS };
    const struct {
        const char* what;
        Ending ending;
    } cases[] = {{"the server is removed", REMOVE_SERVER}, {"the client ends", CLIENT_ENDS}};
    for (const auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            HostileRecorder recorder(behaviour);
            Client client;
            std::atomic<int> updates{0};
            std::atomic<bool> announced{false};
            QObject::connect(&*client, &RsClient::channelUpdated, [&](ChannelFullId) { ++updates; });
            QObject::connect(&*client, &RsClient::channelsAddedLogged, [&](ChannelFullIdList) { announced = true; });
            client->AddServer(recorder.Info());
            ASSERT_TRUE(WaitUntil([&] { return announced.load(); }));
            // The first entries of a list name the real channels: a list is being read.
            const int seen = updates.load();
            ASSERT_TRUE(WaitUntil([&] { return updates.load() > seen; }, 0ms));
            // No reference of any kind to the session is kept here: its memory
            // goes with its last owner, and a read after that is caught.
            if (c.ending == REMOVE_SERVER) {
                client->RemoveServer(recorder.Endpoint(), true);
                EXPECT_TRUE(client->GetServers().empty());
            }
            client.Reset();
        }
    }
}

}  // namespace
