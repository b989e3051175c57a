// What the GUI reads of a server through its proxy, with the session's context
// filled as a login leaves it.

#include "RecordingListener.h"
#include "RsClientInterface.h"
#include "RsClientSession.h"
#include "RsServerProxy.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/uuid/string_generator.hpp>

namespace {

// The same text is stored in the channel and device entries and expected back from GetEndpoint, so
// it has to agree with the host and port given to the connection info in SetUp.
const char* const kEndpoint = "tcp://127.0.0.1:9000";

// Holds a proxy over a session whose context the tests write by hand. SetUp leaves the state
// connected but not logged in; a test calls LogIn when it needs channels and devices, so both
// sides of a login can be checked with one fixture.
class ProxyReads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = boost::make_shared<RsClientSession>(
            ServerConnectionInfoEx("127.0.0.1", 9000, "", "", "Recorder", "admin", "pw", 0, CONNECTION_METHOD_IP), true,
            &listener);
        // The client pointer is null, so whatever the proxy answers in these tests has to come
        // from the session.
        proxy = boost::make_shared<RsServerProxy>(boost::shared_ptr<RsClientInterface>(), session);
        serverId = MakeServerId("00-23-63-00-00-01");
        otherDevice = boost::uuids::string_generator()("99999999-0000-0000-0000-000000000000");
        // Unlike the info given to the constructor, this one carries the MAC that serverId is made
        // from.
        session->GetContext()->serverInfo.connection = ServerConnectionInfoEx(
            "127.0.0.1", 9000, "00-23-63-00-00-01", "", "Recorder", "admin", "pw", 0, CONNECTION_METHOD_IP);
        // Only the connection state is set here. The authentication state is left alone, which is
        // why IsLoggedIn is still false until LogIn runs.
        session->GetContext()->serverInfo.stateConnection = CONNECTION_STATE_CONNECTED;
        session->GetContext()->serverInfo.deviceFlag = true;
    }

    // Two channels of the server's device (one with a live stream), one of another device.
    void LogIn()
    {
        auto context = boost::make_shared<RsClientContext::SessionContext>();
        for (int n = 0; n < 3; ++n) {
            ChannelContext channel;
            channel.info.endpoint = kEndpoint;
            channel.info.id = MakeChannelId(serverId, n);
            // All three channel ids are made from serverId, but channel 2 names otherDevice as its
            // device. A lookup by device therefore has to use the device id field and not the
            // origin of the channel id.
            const boost::uuids::uuid device = n < 2 ? serverId : otherDevice;
            // The length is given because the 16 bytes are raw and may hold zeros, as those of
            // otherDevice do; a string built from the pointer alone would end at the first zero.
            channel.info.chan.set_id(std::string(reinterpret_cast<const char*>(channel.info.id.data), 16));
            channel.info.chan.set_device_id(std::string(reinterpret_cast<const char*>(device.data), 16));
            channel.info.chan.set_index(static_cast<uint32_t>(n));
            channel.info.chan.set_name(MakeDefaultChannelName(n));
            // Just channel 1 has a stream, so the answer of DeviceHasStreams for serverId rests on
            // that one entry.
            channel.info.chan.set_live_stream(n == 1);
            channel.info.chan.set_playback_stream(false);
            context->channels[channel.info.id] = channel;
        }
        DeviceInfo device;
        device.endpoint = kEndpoint;
        device.id = serverId;
        // otherDevice gets no entry here although channel 2 refers to it.
        context->devices[serverId] = device;
        session->GetContext()->sessionContext = context;
        session->GetContext()->serverInfo.stateAuthentication = AUTHENTICATION_STATE_LOGGEDIN;
    }

    // Declared before the session, which is given its address: members are destroyed in reverse
    // order, so the listener outlives the fixture's hold on the session.
    RecordingListener listener;
    boost::shared_ptr<RsClientSession> session;
    boost::shared_ptr<RsServerProxy> proxy;
    boost::uuids::uuid serverId;
    boost::uuids::uuid otherDevice;
};

}  // namespace

TEST_F(ProxyReads, ServerInformationWhetherOrNotLoggedIn)
{
    ServerInfo info = proxy->GetServerInfo();
    EXPECT_EQ(info.GetEndpoint(), kEndpoint);
    EXPECT_TRUE(info.IsConnected());
    EXPECT_FALSE(info.IsLoggedIn());
    EXPECT_TRUE(proxy->GetServerFlag());
    EXPECT_FALSE(proxy->HasChannels());

    LogIn();
    EXPECT_TRUE(proxy->GetServerInfo().IsLoggedIn());
    EXPECT_TRUE(proxy->HasChannels());
    // The meta-object gives this name only if the class declares Q_OBJECT itself; otherwise the
    // name of a base class would come back.
    EXPECT_EQ(std::string(proxy->metaObject()->className()), "RsServerProxy");
}

TEST_F(ProxyReads, ChannelsAreFoundByUuidWhateverTheEndpoint)
{
    // The uuid is that of channel 1, while the endpoint matches no stored entry, so a lookup that
    // compared both would fail.
    const ChannelFullId id(MakeChannelId(serverId, 1), "tcp://elsewhere:1");
    ChannelInfo out;
    EXPECT_FALSE(proxy->GetChannel(id, out));  // not logged in
    EXPECT_FALSE(proxy->HasChannel(id));

    LogIn();
    ASSERT_TRUE(proxy->GetChannel(id, out));
    // The endpoint returned is the stored one, not the one asked with.
    EXPECT_EQ(out.endpoint, kEndpoint);
    EXPECT_EQ(out.id, id.first);
    // Indexes count from 0 and default names from 1, so index 1 reads as 02.
    EXPECT_EQ(out.chan.name(), "Channel #02");
    EXPECT_TRUE(proxy->HasChannel(id));
    // The reverse case: the endpoint is right but no channel has this uuid.
    EXPECT_FALSE(proxy->HasChannel(ChannelFullId(MakeChannelId(serverId, 7), kEndpoint)));
}

TEST_F(ProxyReads, DevicesAndChannelMaps)
{
    LogIn();
    DeviceInfo device;
    EXPECT_TRUE(proxy->GetDevice(serverId, device));
    EXPECT_EQ(device.id, serverId);
    // A channel that names a device does not make the device known; the device map alone decides.
    EXPECT_FALSE(proxy->GetDevice(otherDevice, device));

    std::map<boost::uuids::uuid, DeviceInfo> devices;
    devices[otherDevice] = DeviceInfo();  // replaced whole
    std::map<boost::uuids::uuid, ChannelInfo> channels;
    ChannelInfo mine;
    mine.endpoint = "kept";
    channels[MakeChannelId(serverId, 0)] = mine;  // kept unchanged
    proxy->GetDevicesAndChannels(devices, channels);
    // The entry put in beforehand for otherDevice is gone and serverId has taken its place.
    EXPECT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.count(serverId), 1u);
    // One entry was there already and channels 1 and 2 are added, which makes three. The size is
    // checked before the lookups below because operator[] would insert a missing key.
    EXPECT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[MakeChannelId(serverId, 0)].endpoint, "kept");
    EXPECT_EQ(channels[MakeChannelId(serverId, 2)].endpoint, kEndpoint);

    EXPECT_TRUE(proxy->DeviceHasStreams(serverId));     // channel 1 announces a live stream
    EXPECT_FALSE(proxy->DeviceHasStreams(otherDevice));  // its one channel announces none
}

TEST_F(ProxyReads, AProxyWhoseSessionIsGoneAnswersEmpty)
{
    // Logging in first shows that the empty answers below come from the lost session and not from
    // a missing login.
    LogIn();
    // Drops the fixture's reference. The proxy must not keep the session alive, or it would still
    // answer with the data from LogIn.
    session.reset();
    EXPECT_EQ(proxy->GetServerInfo().GetEndpoint(), "");
    EXPECT_FALSE(proxy->GetServerFlag());
    EXPECT_FALSE(proxy->HasChannels());
    ChannelInfo out;
    EXPECT_FALSE(proxy->GetChannel(ChannelFullId(MakeChannelId(serverId, 0), kEndpoint), out));
    std::map<boost::uuids::uuid, DeviceInfo> devices;
    std::map<boost::uuids::uuid, ChannelInfo> channels;
    proxy->GetDevicesAndChannels(devices, channels);
    EXPECT_TRUE(devices.empty() && channels.empty());
    // There is no result to check: the command just has to return with neither a session nor a
    // client behind it.
    proxy->PtzControl(ChannelFullId(MakeChannelId(serverId, 0), kEndpoint), RSNET_PTZ_UP, 10, true);
}
