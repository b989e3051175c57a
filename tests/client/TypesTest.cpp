/*
 * Pins the exact results of the client's plain data types with Google Test: endpoint texts,
 * equality, ordering, permission bits, calendars and derived ids. Connection records come first,
 * because ServerInfo equality rests on the connection it holds and channel identity pairs a uuid
 * with an endpoint text. Later tests cover calendar merging, names, MAC-based ids and the reading
 * and cleaning of recorder texts. Many tests run a table of rows through non-fatal EXPECT checks,
 * so one failing row does not hide the next. Test objects are local to their test, which leaves no
 * fixture or call order to respect.
 */
#include "CalendarInfo.h"
#include "LogCapture.h"
#include "ServerInfo.h"
#include "Types.h"

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <set>

namespace {

// string_generator throws on malformed text, so a mistyped literal fails the test that uses it
// instead of yielding some other id.
boost::uuids::uuid Uuid(const char* text)
{
    return boost::uuids::string_generator()(text);
}

// Sets the fields one by one on a default record and so bypasses the check in the field
// constructor. The tables need this for records that constructor would refuse, such as the IP
// method with an empty address.
ServerConnectionInfoEx Record(int method, const std::string& address, const std::string& p2pId, int port)
{
    ServerConnectionInfoEx info;
    info.connectionMethod = method;
    info.address = address;
    info.p2pId = p2pId;
    info.port = port;
    return info;
}

}  // namespace

TEST(ServerConnectionInfoEx, EndpointTexts)
{
    struct Case {
        ServerConnectionInfoEx info;
        std::string endpoint;
    };
    const Case cases[] = {
        {ServerConnectionInfoEx(), ""},
        {Record(CONNECTION_METHOD_IP, "", "", 8080), ""},
        {Record(CONNECTION_METHOD_P2PID, "", "", 6000), ""},
        {Record(CONNECTION_METHOD_IP, "10.0.0.5", "", 8080), "tcp://10.0.0.5:8080"},
        {Record(CONNECTION_METHOD_IP, "10.0.0.5", "ABC", 8080), "tcp://10.0.0.5:8080"},
        {Record(CONNECTION_METHOD_P2PID, "10.0.0.5", "ABC", 6000), "p2p://ABC:6000"},
        {Record(CONNECTION_METHOD_P2PID, "", "sn0123", 7), "p2p://sn0123:7"},
        {ServerConnectionInfoEx("host.example", 65535, "", "", "", "", "", 0, CONNECTION_METHOD_IP),
         "tcp://host.example:65535"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.info.GetEndpoint(), c.endpoint);
    }
    EXPECT_EQ(MakeEndpoint(CONNECTION_METHOD_IP, 80, "1.2.3.4", "X"), "tcp://1.2.3.4:80");
    EXPECT_EQ(MakeEndpoint(CONNECTION_METHOD_P2PID, 80, "1.2.3.4", "X"), "p2p://X:80");
    // MakeEndpoint only formats. Method 7 falls into the p2p form and the empty id still yields
    // text, whereas GetEndpoint returns an empty text for a P2PID record without an id.
    EXPECT_EQ(MakeEndpoint(7, 80, "", ""), "p2p://:80");
}

TEST(ServerConnectionInfoEx, FieldConstructorAndDefaults)
{
    // Five neighbouring arguments are strings (MAC, p2p id, name, login, password), so swapping
    // two of them still compiles. Giving each a distinct value makes such a swap show up in the
    // getters below.
    const ServerConnectionInfoEx info("192.168.1.10", 9000, "00-23-63-00-00-01", "P2P1", "Hall", "admin", "s3cret",
                                      1, CONNECTION_METHOD_IP);
    EXPECT_EQ(info.GetAddress(), "192.168.1.10");
    EXPECT_EQ(info.port, 9000);
    EXPECT_EQ(info.GetMac(), "00-23-63-00-00-01");
    EXPECT_EQ(info.GetP2pId(), "P2P1");
    EXPECT_EQ(info.GetName(), "Hall");
    EXPECT_EQ(info.GetLogin(), "admin");
    EXPECT_EQ(info.GetPassword(), "s3cret");
    EXPECT_EQ(info.dmet, 1);
    EXPECT_TRUE(info.channelNames.empty());
    EXPECT_EQ(info.GetDisplayText(), "Hall (192.168.1.10:9000)");

    // Record leaves the name unset, so the display text is just host and port, without the "name
    // (host:port)" form. The host follows the method here too: RSV77 is shown, not 1.1.1.1.
    ServerConnectionInfoEx p2p = Record(CONNECTION_METHOD_P2PID, "1.1.1.1", "RSV77", 5);
    EXPECT_EQ(p2p.GetDisplayText(), "RSV77:5");

    // A default record holds -1 in these fields, not 0. Method -1 is also a rejected row in
    // ValidCombinations, so an unfilled record does not pass as a usable one.
    const ServerConnectionInfoEx placeholder;
    EXPECT_EQ(placeholder.dmet, -1);
    EXPECT_EQ(placeholder.connectionMethod, -1);
    EXPECT_EQ(placeholder.port, -1);
    // Looks the type up by name at run time, which finds it only if it was registered with Qt's
    // meta-type system before this line runs. Queued signal arguments depend on the same
    // registration.
    EXPECT_TRUE(QMetaType::type("ServerConnectionInfoEx") != QMetaType::UnknownType);
}

TEST(ServerConnectionInfoEx, ValidCombinations)
{
    struct Case {
        int method;
        std::string address;
        std::string p2pId;
        int port;
        bool valid;
    };
    // A valid row needs a known method, the host that belongs to that method and a port from 1 to
    // 65535. The rows with methods 2 and -1 carry both hosts and port 80, so the method is the
    // sole reason for their rejection. A filled address does not stand in for a missing p2p id,
    // nor the reverse.
    const Case cases[] = {
        {CONNECTION_METHOD_IP, "10.0.0.1", "", 80, true},
        {CONNECTION_METHOD_IP, "", "ABC", 80, false},     // search reply without an address
        {CONNECTION_METHOD_IP, "10.0.0.1", "", 0, false},  // search reply with port 0
        {CONNECTION_METHOD_P2PID, "", "ABC", 6000, true},
        {CONNECTION_METHOD_P2PID, "10.0.0.1", "", 6000, false},
        {CONNECTION_METHOD_P2PID, "", "ABC", 0, false},
        {2, "10.0.0.1", "ABC", 80, false},
        {-1, "10.0.0.1", "ABC", 80, false},
        {CONNECTION_METHOD_IP, "10.0.0.1", "", 65536, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerConnectionInfoEx::IsValidCombination(c.method, c.address, c.p2pId, c.port), c.valid)
            << c.method << " " << c.address << " " << c.p2pId << " " << c.port;
    }
}

TEST(ServerConnectionInfoExDeathTest, InvalidFieldCombinationIsAProgrammingError)
{
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // from a bare fork, which matters when other threads already exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The IP method with an empty address must end the process. The pattern is matched against the
    // child's stderr, so rewording the assertion's condition can break this test even if the check
    // still works.
    EXPECT_DEATH(ServerConnectionInfoEx("", 80, "", "", "n", "l", "p", 0, CONNECTION_METHOD_IP),
                 "Assertion failed.*CONNECTION_METHOD_P2PID");
}

TEST(ServerConnectionInfoEx, EqualityLooksOnlyAtTheEndpoint)
{
    // a and b agree in method, address and port and differ in the other fields. c repeats a except
    // for port 8081, so the port alone must make them unequal.
    ServerConnectionInfoEx a("10.0.0.5", 8080, "", "", "One", "admin", "x", 0, CONNECTION_METHOD_IP);
    ServerConnectionInfoEx b("10.0.0.5", 8080, "mac", "id", "Two", "guest", "y", 1, CONNECTION_METHOD_IP);
    ServerConnectionInfoEx c("10.0.0.5", 8081, "", "", "One", "admin", "x", 0, CONNECTION_METHOD_IP);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);

    ServerInfo x;
    ServerInfo y;
    x.connection = a;
    y.connection = b;
    // Equality and HasSameId are independent. First the endpoints match while the ids differ (one
    // set, one nil), then the ids match while the ports differ. Code that looks up a server must
    // choose which of the two it means.
    x.id = Uuid("00000000-0000-0000-0000-000000000001");
    EXPECT_TRUE(x == y);
    EXPECT_FALSE(x.HasSameId(y));
    y.connection = c;
    y.id = x.id;
    EXPECT_FALSE(x == y);
    EXPECT_TRUE(x.HasSameId(y));
}

TEST(ServerConnectionInfoEx, ChannelNames)
{
    ServerConnectionInfoEx info;
    const boost::uuids::uuid id = Uuid("11111111-2222-3333-4444-555555555555");
    // A nil id or an empty name is dropped without creating an entry, so the map stays empty and
    // the lookup returns an empty text.
    info.SetChannelName(boost::uuids::uuid(), "Nil");
    info.SetChannelName(id, "");
    EXPECT_TRUE(info.channelNames.empty());
    EXPECT_EQ(info.GetChannelName(id), "");
    info.SetChannelName(id, "Gate");
    // A second name for the same id replaces the first, hence size 1 and "Yard".
    info.SetChannelName(id, "Yard");
    EXPECT_EQ(info.channelNames.size(), 1u);
    EXPECT_EQ(info.GetChannelName(id), "Yard");

    // copies are deep
    ServerConnectionInfoEx copy = info;
    copy.SetChannelName(id, "Other");
    EXPECT_EQ(info.GetChannelName(id), "Yard");

    // The recorder's names are kept apart from the held ones, and neither touches the other.
    info.SetReportedChannelName(boost::uuids::uuid(), "Nil");
    info.SetReportedChannelName(id, "");
    EXPECT_TRUE(info.reportedChannelNames.empty());
    info.SetReportedChannelName(id, "Lobby");
    EXPECT_EQ(info.GetReportedChannelName(id), "Lobby");
    EXPECT_EQ(info.GetChannelName(id), "Yard");
    info.SetChannelName(id, "Hall");
    EXPECT_EQ(info.GetReportedChannelName(id), "Lobby");
    // An id without an entry reads as an empty text, not as an error. The nearly equal id,
    // differing only in its last group, shows that the whole id is compared.
    EXPECT_EQ(info.GetReportedChannelName(Uuid("11111111-2222-3333-4444-000000000000")), "");
}

TEST(ServerConnectionInfoEx, IpAddressTexts)
{
    const std::pair<const char*, bool> cases[] = {
        {"10.0.0.5", true},     {"127.0.0.1", true},  {"255.255.255.255", false}, {"", false},
        {"host.example", false}, {"1.2.3.4a", false}, {"300.1.1.1", false},       {"1..2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIpAddressText(c.first), c.second) << c.first;
    }
}

TEST(ServerInfo, StatesAndDefaults)
{
    ServerInfo info;
    EXPECT_TRUE(info.id.is_nil());
    EXPECT_EQ(info.GetEndpoint(), "");
    EXPECT_FALSE(info.IsOnline());
    EXPECT_EQ(info.GetLoginError(), LOGIN_ERROR_NONE);
    EXPECT_FALSE(info.SupportsDeviceConfig());

    struct Case {
        int connection;
        int authentication;
        bool connected, loggedIn, loggingIn, online;
    };
    // Connection 1 means connected; authentication 1 means logging in and 2 logged in. Online is
    // true if the server is connected or logged in: the last row has connection 0 and
    // authentication 2 and still counts as online.
    const Case cases[] = {
        {0, 0, false, false, false, false}, {1, 0, true, false, false, true}, {1, 1, true, false, true, true},
        {1, 2, true, true, false, true},    {0, 2, false, true, false, true},
    };
    for (const Case& c : cases) {
        info.stateConnection = c.connection;
        info.stateAuthentication = c.authentication;
        EXPECT_EQ(info.IsConnected(), c.connected);
        EXPECT_EQ(info.IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(info.IsLoggingIn(), c.loggingIn);
        EXPECT_EQ(info.IsOnline(), c.online);
    }
}

TEST(ChannelFullId, OrderByUnsignedBytesThenEndpoint)
{
    // The first bytes 0x7f, 0x80 and 0xff sort in this order only when compared as unsigned. As
    // signed bytes they would be 127, -128 and -1, which would put low last.
    const boost::uuids::uuid low = Uuid("7f000000-0000-0000-0000-000000000000");
    const boost::uuids::uuid high = Uuid("80000000-0000-0000-0000-000000000000");
    const boost::uuids::uuid last = Uuid("ff000000-0000-0000-0000-000000000000");
    std::set<ChannelFullId> ids = {
        {last, "tcp://a:1"}, {high, "tcp://a:1"}, {high, "p2p://a:1"}, {low, "tcp://b:1"}, {high, "p2p://a:10"},
        {high, "p2p://a:1"},
    };
    const std::vector<ChannelFullId> expected = {
        {low, "tcp://b:1"}, {high, "p2p://a:1"}, {high, "p2p://a:10"}, {high, "tcp://a:1"}, {last, "tcp://a:1"},
    };
    EXPECT_EQ(std::vector<ChannelFullId>(ids.begin(), ids.end()), expected);
}

TEST(ChannelInfo, EqualityAndPermission)
{
    ChannelInfo a;
    EXPECT_TRUE(a.id.is_nil());
    EXPECT_TRUE(a.endpoint.empty());
    a.endpoint = "tcp://127.0.0.1:1";
    a.id = Uuid("11111111-2222-3333-4444-555555555555");
    ChannelInfo b = a;
    // The attached message takes no part in equality; id and endpoint do, and both must match.
    b.chan.set_name("different message");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == ChannelFullId(a.id, a.endpoint));
    EXPECT_FALSE(a == ChannelFullId(a.id, "tcp://127.0.0.1:2"));
    EXPECT_TRUE(a.Equals("tcp://127.0.0.1:1", a.id));
    EXPECT_FALSE(a.Equals("tcp://127.0.0.1:1", boost::uuids::uuid()));

    // IsPermitted(false) reads bit 0 and IsPermitted(true) reads bit 1, independently. Permission
    // 2 therefore gives false and true, and higher bits have no effect.
    const std::pair<uint32_t, std::pair<bool, bool>> cases[] = {
        {0, {false, false}}, {1, {true, false}}, {2, {false, true}}, {3, {true, true}}, {0xFFFFFFFF, {true, true}},
    };
    for (const auto& c : cases) {
        a.chan.set_permission(c.first);
        EXPECT_EQ(a.IsPermitted(false), c.second.first) << c.first;
        EXPECT_EQ(a.IsPermitted(true), c.second.second) << c.first;
    }
}

TEST(DeviceUserRights, RightsTable)
{
    struct Case {
        const char* what;
        DeviceUserRights rights;
        int channel;
        bool live, playback, exportRecords, ptz;
    };
    DeviceUserRights all;
    all.liveRight = all.playbackRight = all.exportRight = all.ptzRight = true;
    all.liveChannels = all.playbackChannels = all.exportChannels = all.ptzChannels = 0xFFFFFFFFu;
    DeviceUserRights noLive = all;
    noLive.liveRight = false;
    DeviceUserRights noPlayback = all;
    noPlayback.playbackChannels = 0xFFFFFFFEu;  // channel 0 lacks the playback bit
    DeviceUserRights ptzOnly;
    // Mask 0x80000000 has just bit 31 set, the highest channel that a 32-bit mask can hold.
    ptzOnly.liveRight = ptzOnly.ptzRight = true;
    ptzOnly.liveChannels = ptzOnly.ptzChannels = 0x80000000u;
    // A right needs its flag and the channel's bit, and the rights build on each other: playback
    // needs live, export needs playback, ptz needs live. For channel 0 of noPlayback the missing
    // playback bit also blocks export, though export's own flag and bit are set, while ptz stays
    // allowed. Channels outside 0 to 31 must be refused before any shift, since shifting a 32-bit
    // value by 32 or by a negative count is undefined in C++.
    const Case cases[] = {
        {"default allows nothing", DeviceUserRights(), 0, false, false, false, false},
        {"everything", all, 0, true, true, true, true},
        {"channel 31", all, 31, true, true, true, true},
        {"channel 32 has no bit", all, 32, false, false, false, false},
        {"channel 40", all, 40, false, false, false, false},
        {"negative channel", all, -1, false, false, false, false},
        {"playback needs live", noLive, 3, false, false, false, false},
        {"export needs playback", noPlayback, 0, true, false, false, true},
        {"other channel keeps playback", noPlayback, 1, true, true, true, true},
        {"ptz needs only live", ptzOnly, 31, true, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rights.CanLive(c.channel), c.live) << c.what;
        EXPECT_EQ(c.rights.CanPlayback(c.channel), c.playback) << c.what;
        EXPECT_EQ(c.rights.CanExport(c.channel), c.exportRecords) << c.what;
        EXPECT_EQ(c.rights.CanPtz(c.channel), c.ptz) << c.what;
    }
}

TEST(CalendarInfo, MergeAssignAndText)
{
    CalendarInfo calendar;
    CalendarInfo empty;
    calendar.Merge(empty);
    EXPECT_TRUE(calendar.years.empty());
    EXPECT_EQ(calendar.ToString(), "");

    CalendarInfo other;
    other.years[2018] = {1u << 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1u << 31};
    calendar.Merge(other);
    EXPECT_EQ(calendar.years, other.years);
    CalendarInfo more;
    more.years[2018] = {1u << 2, 1u << 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    more.years[2017] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1u << 24};
    calendar.Merge(more);
    // Merge combines the month words by OR, so bits 1 and 2 from the two calendars give 2 | 4 = 6,
    // the value seen in the text below. A plain overwrite would lose the 2.
    EXPECT_EQ(calendar.years[2018][0], (1u << 1) | (1u << 2));
    EXPECT_EQ(calendar.years[2018][1], 1u << 5);
    EXPECT_EQ(calendar.years[2018][11], 1u << 31);
    // Years come out in ascending order although 2017 was merged last, and each value is followed
    // by a comma, the twelfth included. Words are printed as signed numbers, so bit 31 appears as
    // -2147483648.
    EXPECT_EQ(calendar.ToString(),
              "2017:0,0,0,0,0,0,0,0,0,0,0,16777216, | 2018:6,32,0,0,0,0,0,0,0,0,0,-2147483648, | ");

    rpc::quorel::TimelineCalendarInfo message;
    message.set_channel_id("x");
    rpc::quorel::CalendarInfo* y2018 = message.add_calendar();
    y2018->set_year(2018);
    // An entry counts only with its twelve months. 2018 gets them all, with 8 at index 3, while
    // 2016 below gets a single one.
    for (int m = 0; m < 12; ++m) {
        y2018->add_months(m == 3 ? 8u : 0u);
    }
    rpc::quorel::CalendarInfo* broken = message.add_calendar();
    broken->set_year(2016);
    broken->add_months(1);

    CalendarInfo partial = calendar;
    partial.Assign(message, false);
    // The size is checked before the lookups because operator[] would itself add a missing year.
    EXPECT_EQ(partial.years.size(), 2u);  // 2017 kept, 2018 replaced, the short 2016 entry skipped
    EXPECT_EQ(partial.years[2017], calendar.years[2017]);
    EXPECT_EQ(partial.years[2018][3], 8u);
    // Unlike Merge, Assign replaces a year that the message contains: the former 6 in month 0
    // becomes 0.
    EXPECT_EQ(partial.years[2018][0], 0u);

    CalendarInfo replaced = calendar;
    // With true the old content is dropped first, so 2017, which the message does not mention,
    // disappears.
    replaced.Assign(message, true);
    EXPECT_EQ(replaced.years.size(), 1u);
    EXPECT_EQ(replaced.ToString(), "2018:0,0,0,8,0,0,0,0,0,0,0,0, | ");
}

TEST(TypeNames, StreamAndDeviceNamesAndBits)
{
    const std::pair<StreamType, const char*> streams[] = {
        {STREAM_AUTO, "AUTO"}, {STREAM_MAIN, "MAIN"}, {STREAM_SUB, "SUB"}, {STREAM_MOBILE, "MOBILE"}};
    for (const auto& s : streams) {
        EXPECT_EQ(GetStreamTypeName(s.first), s.second);
    }
    // Codes without a name, here 5, 7 and 15, give an empty text, while -1 has the name DEFAULT.
    const std::pair<int, const char*> devices[] = {{-1, "DEFAULT"}, {0, "DVR"}, {1, "MVR"}, {2, "INTEL"}, {3, "NVR"},
                                                   {4, "IPC"},      {5, ""},    {6, "HDVR"}, {7, ""},     {15, ""}};
    for (const auto& d : devices) {
        EXPECT_EQ(GetDeviceTypeName(d.first), d.second) << d.first;
    }
    EXPECT_EQ(BitsToList(0), QList<int>());
    // 0x80000005 has bits 0, 2 and 31 set. The list holds bit positions in ascending order, and
    // the top bit must be handled like the others.
    EXPECT_EQ(BitsToList(0x80000005u), (QList<int>{0, 2, 31}));
}

TEST(ChannelIdentity, DefaultNamesAndDerivedIds)
{
    // The index is zero-based and the shown number is one higher, padded to at least two digits.
    // Index 8 gives "#09", and index 99 gives "#100" uncut.
    const std::pair<int, const char*> names[] = {
        {0, "Channel #01"}, {1, "Channel #02"}, {8, "Channel #09"}, {9, "Channel #10"}, {98, "Channel #99"},
        {99, "Channel #100"}};
    for (const auto& n : names) {
        EXPECT_EQ(MakeDefaultChannelName(n.first), n.second);
        EXPECT_TRUE(IsDefaultChannelName(n.second, n.first)) << n.second;
    }
    // Another channel's placeholder, or a near copy of one, is a name of its own.
    const std::pair<int, const char*> named[] = {{1, "Channel #01"}, {0, "Channel #1"}, {0, "Channel #01 "},
                                                 {0, "channel #01"},  {0, ""},           {0, "Camera 01"}};
    for (const auto& n : named) {
        EXPECT_FALSE(IsDefaultChannelName(n.second, n.first)) << n.first << " '" << n.second << "'";
    }

    const boost::uuids::uuid server = MakeServerId("00-23-63-12-34-56");
    EXPECT_EQ(server, MakeServerId("00-23-63-12-34-56"));
    EXPECT_NE(server, MakeServerId("00-23-63-12-34-57"));
    EXPECT_FALSE(server.is_nil());
    // Only byte 7 changes, by XOR with the low byte of the channel number. For 300 that is 300 &
    // 0xFF = 44; for 256 it is 0, which leaves the id as it was.
    for (int n : {0, 1, 2, 255, 256, 300}) {
        const boost::uuids::uuid channel = MakeChannelId(server, n);
        for (std::size_t i = 0; i < 16; ++i) {
            if (i == 7) {
                EXPECT_EQ(channel.data[i], static_cast<uint8_t>(server.data[7] ^ (n & 0xFF))) << n;
            } else {
                EXPECT_EQ(channel.data[i], server.data[i]) << n << " byte " << i;
            }
        }
    }
    // Channel 0 shares the server's id, so an id alone cannot tell the two apart. Derived ids are
    // distinct within channels 0 to 255 and repeat after that.
    EXPECT_EQ(MakeChannelId(server, 0), server);
    EXPECT_EQ(MakeChannelId(server, 256), server);  // only the low byte takes part

    EXPECT_TRUE(HasKnownMacPrefix("00-23-63-00-11-22"));
    EXPECT_FALSE(HasKnownMacPrefix("00-23-64-00-11-22"));
    // A text that ends inside the third group is too short to hold a full prefix and must not
    // match.
    EXPECT_FALSE(HasKnownMacPrefix("5C-F2-0"));
    EXPECT_FALSE(HasKnownMacPrefix(""));
}

TEST(RecordTexts, ReadStopsAtNulOrWidth)
{
    const char withNul[8] = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'};
    // This array has no terminating NUL, so the given width is the only thing that ends the read.
    // A plain C string read would run past the array.
    const char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(ReadBoundedText(withNul, sizeof withNul), "ab");
    EXPECT_EQ(ReadBoundedText(full, sizeof full), "wxyz");
    EXPECT_EQ(ReadBoundedText(full, 2), "wx");
    EXPECT_EQ(ReadBoundedText(nullptr, 4), "");
}

TEST(RecordTexts, CleaningKeepsValidTextAndReplacesBrokenBytesAndDropsControls)
{
    // UTF-8 form of U+FFFD, the replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    // Some inputs are split into two literals because a hex escape takes in each hex digit that
    // follows, so "\x7Fb" would be read as one escape. Texts given with a length may contain NUL,
    // which would otherwise end the string early.
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "Camera 01", "Camera 01"},
        {"markup is not the facade's business", "<img src=/dev/zero>", "<img src=/dev/zero>"},
        {"two-, three- and four-byte forms", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x93\xB7", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x93\xB7"},
        {"C0 controls, tab, newline, escape", std::string("a\x01\tb\nc\x1B[31md\r", 13), "abc[31md"},
        {"DEL", "a\x7F" "b", "ab"},
        {"C1 controls in UTF-8", "a\xC2\x80\xC2\x9F" "b", "ab"},
        {"no-break space stays", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"stray continuation byte", "a\x80" "b", "a" + fffd + "b"},
        {"Latin-1 byte", "Caf\xE9", "Caf" + fffd},
        {"cut sequence at the end", "ab\xE2\x82", "ab" + fffd + fffd},
        {"lead byte before ASCII", "\xE2" "A", fffd + "A"},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"overlong three-byte", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"invalid lead bytes", "\xF8\xFF", fffd + fffd},
        {"only controls", std::string("\x01\x02\x00", 3), ""},
        {"empty", "", ""},
    };
    // Each byte that is not part of a valid sequence gets its own replacement, so the cut pair E2
    // 82 gives two. Reading resumes at the next byte, which is why the A after a lone E2 survives.
    // Controls vanish without a replacement; removing the escape byte leaves "[31m" as ordinary
    // text. C2 80 is a valid form but encodes a control and is dropped, while C2 A0 is kept.
    for (const auto& c : cases) {
        EXPECT_EQ(CleanRecorderText(c.in), c.out) << c.what;
    }
}

TEST(TimelineDump, WritesEveryInterval)
{
    // Must exist before DumpTimelineInfo runs, as the checks search the text it has captured.
    LogCapture log;
    rpc::quorel::TimelineInfo info;
    info.set_channel_id("c");
    // 5000000000 does not fit in 32 bits, so a narrowed start time would show in the log. The
    // larger value comes first, which proves the dump keeps the message's order and does not sort.
    for (uint64_t start : {5000000000ull, 7ull}) {
        rpc::quorel::TimeInterval* interval = info.add_timeline();
        interval->set_start_time(start);
        interval->set_end_time(start + 1);
        interval->set_type(rpc::quorel::ARCHIVE_RECORD_TYPE_NONE);
        interval->set_timezone(0);
    }
    DumpTimelineInfo(info);
    const int size = log.Find("[INFO] TimelineInfo: List size = 2");
    // Fatal on purpose: the searches below use this position as their start and mean nothing if
    // the header line was not found.
    ASSERT_GE(size, 0) << log.Text();
    EXPECT_GT(log.Find("TimelineInfo: #1) Start = 5000000000", size), size);
    EXPECT_GT(log.Find("TimelineInfo: #2) Start = 7", size), size);
}
