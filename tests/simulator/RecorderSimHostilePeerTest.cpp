// The simulated recorder against peers that do not behave: peers that never
// log in, claim long messages and send little, come in greater numbers than the
// recorder takes, ask for records over absurd years, arrive when no thread can
// be started, or keep a record play open on the day the recorder drops at its
// midnight. Each peer speaks raw TCP on 127.0.0.1.

#include "RecorderSimClient.h"
#include "RecorderSimulator.h"

#include "RsFrameFormat.h"
#include "RsNetWire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using rsnetwire::Writer;

constexpr auto kWait = 20s;
const char* const kLogin = "admin";
const char* const kPassword = "secret";

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + kWait;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A hand-written client: it sends whatever bytes the test gives it and reads
// the recorder's messages with a bounded wait.
class RawPeer {
public:
    explicit RawPeer(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawPeer()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool Connected() const { return m_fd >= 0; }

    // The port this peer connects from.
    uint16_t LocalPort() const
    {
        sockaddr_in own{};
        socklen_t length = sizeof(own);
        return ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &length) == 0 ? ntohs(own.sin_port) : 0;
    }

    bool SendBytes(const std::vector<uint8_t>& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // The next whole message; false when the recorder closed first or
    // nothing came within the wait.
    bool Read(uint16_t& type, std::vector<uint8_t>& body, Clock::duration wait = kWait)
    {
        const auto deadline = Clock::now() + wait;
        for (;;) {
            if (m_buffer.size() >= 8) {
                uint32_t length = 0;
                std::memcpy(&length, m_buffer.data(), 4);
                if (m_buffer.size() >= 4 + static_cast<size_t>(length)) {
                    std::memcpy(&type, m_buffer.data() + 4, 2);
                    body.assign(m_buffer.begin() + 8, m_buffer.begin() + 4 + length);
                    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 4 + length);
                    return true;
                }
            }
            if (!Fill(deadline)) {
                return false;
            }
        }
    }

    // Reads until the recorder closes the connection, noting the types of
    // the messages it sent on the way; false if it is still open after the wait.
    bool WaitClosed(std::vector<uint16_t>* types = nullptr)
    {
        const auto deadline = Clock::now() + kWait;
        for (;;) {
            uint16_t type = 0;
            std::vector<uint8_t> body;
            if (Read(type, body, deadline - Clock::now())) {
                if (types != nullptr) {
                    types->push_back(type);
                }
                continue;
            }
            return m_closed;
        }
    }

    // The connection code of the recorder's answer to a login; 0 if none came.
    uint32_t Login(const char* login = kLogin, const char* password = kPassword)
    {
        Writer w(rsnetwire::MSG_LOGIN);
        w.Text(login).Text(password);
        if (!SendBytes(w.Finish())) {
            return 0;
        }
        uint16_t type = 0;
        std::vector<uint8_t> body;
        while (Read(type, body)) {
            if (type == rsnetwire::MSG_LOGIN_RESULT) {
                rsnetwire::Reader r(body.data(), body.size());
                return r.U32();
            }
        }
        return 0;
    }

    bool Closed() const { return m_closed; }

private:
    bool Fill(Clock::time_point deadline)
    {
        if (m_closed || m_fd < 0) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        uint8_t chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_buffer.insert(m_buffer.end(), chunk, chunk + n);
        return true;
    }

    int m_fd = -1;
    bool m_closed = false;
    std::vector<uint8_t> m_buffer;
};

std::vector<uint8_t> Header(uint32_t length, uint16_t type)
{
    std::vector<uint8_t> out(8, 0);
    std::memcpy(out.data(), &length, 4);
    std::memcpy(out.data() + 4, &type, 2);
    return out;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// This process's threads whose names begin with the prefix.
int ThreadsNamed(const std::string& prefix)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(in, name);
        count += name.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    }
    closedir(dir);
    return count;
}

RSNetDateTime T(uint16_t year, uint8_t month, uint8_t day, uint8_t hour = 0, uint8_t minute = 0, uint8_t second = 0)
{
    return RSNetDateTime{year, month, day, hour, minute, second, 0};
}

// Resident memory of this process in kB.
long ResidentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

class RecorderSimHostilePeerTest : public ::testing::Test {
protected:
    void StartSim(uint32_t maxConnections, uint32_t loginTimeoutMs, int channels = 2)
    {
        recsim::Config config = recsim::Config::Make(channels, kLogin, kPassword);
        config.maxConnections = maxConnections;
        config.loginTimeoutMs = loginTimeoutMs;
        m_sim = std::make_unique<recsim::RecorderSimulator>(config);
        m_sim->SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        });
        ASSERT_TRUE(m_sim->Start());
    }
    bool Logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        for (const std::string& line : m_log) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<recsim::RecorderSimulator> m_sim;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// Which program on the machine opened a stream is told by the port its connection
// comes from: the recorder names each connection's.
TEST_F(RecorderSimHostilePeerTest, EachConnectionIsKnownByThePortItComesFrom)
{
    StartSim(0, 10000);
    RawPeer first(m_sim->Port());
    RawPeer second(m_sim->Port());
    ASSERT_TRUE(first.Connected() && second.Connected());
    std::set<uint16_t> expected{first.LocalPort(), second.LocalPort()};
    std::set<uint16_t> seen;
    EXPECT_TRUE(WaitUntil([&] {
        seen.clear();
        for (const auto& peer : m_sim->ConnectionPeerPorts()) {
            seen.insert(peer.second);
        }
        return seen == expected;
    }));
    EXPECT_EQ(2u, expected.size());
    EXPECT_EQ(expected, seen);
}

TEST_F(RecorderSimHostilePeerTest, PeersThatDoNotLogInAreClosed)
{
    StartSim(0, 300);
    Writer query(rsnetwire::MSG_QUERY_PARAM);
    query.U32(7).U32(RSNET_PARAM_GENERAL_INFO);
    const std::vector<uint8_t> login = [] {
        Writer w(rsnetwire::MSG_LOGIN);
        w.Text(kLogin).Text(kPassword);
        return w.Finish();
    }();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool drip;          // the bytes go one at a time, spaced out, never all of them
        bool expectReply;   // a request before login is answered, as refused
    } cases[] = {
        {"silent", {}, false, false},
        {"half a length word", {0x10, 0x00}, false, false},
        {"a login cut short", std::vector<uint8_t>(login.begin(), login.begin() + 12), false, false},
        {"the longest message claimed, one byte sent",
         Concat(Header(rsnetwire::kMaxMessage, rsnetwire::MSG_LOGIN), {0x01}), false, false},
        {"a claim past any message", Concat(Header(0xFFFFFFFFu, rsnetwire::MSG_LOGIN), {0x01}), false, false},
        {"a claim far past a login, sent whole",
         Concat(Header(5000, rsnetwire::MSG_LOGIN), std::vector<uint8_t>(4996, 'a')), false, false},
        {"a length below the type word", Header(3, rsnetwire::MSG_LOGIN), false, false},
        {"a login a byte at a time", Concat(Header(200, rsnetwire::MSG_LOGIN), std::vector<uint8_t>(196, 'b')), true,
         false},
        {"requests but no login", query.Finish(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer(m_sim->Port());
        ASSERT_TRUE(peer.Connected());
        std::vector<uint16_t> types;
        if (c.drip) {
            // Each byte comes well within the time-out; only the whole login is late.
            for (size_t i = 0; i < c.bytes.size() && !peer.Closed(); ++i) {
                peer.SendBytes({c.bytes[i]});
                uint16_t type = 0;
                std::vector<uint8_t> body;
                if (peer.Read(type, body, 50ms)) {
                    types.push_back(type);
                }
            }
        } else if (!c.bytes.empty()) {
            ASSERT_TRUE(peer.SendBytes(c.bytes));
        }
        ASSERT_TRUE(peer.WaitClosed(&types));
        // Nothing but the refusal of a request reaches a peer without a login.
        EXPECT_EQ(types, c.expectReply ? std::vector<uint16_t>{rsnetwire::MSG_REPLY} : std::vector<uint16_t>{});
    }
    EXPECT_GE(m_sim->LoginTimeouts(), 5u);
    EXPECT_TRUE(Logged("did not log in"));
    EXPECT_TRUE(WaitUntil([&] { return m_sim->ConnectionCount() == 0; }));

    // A peer that logs in in time stays, long past the time-out.
    RawPeer good(m_sim->Port());
    ASSERT_EQ(good.Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));
    uint16_t type = 0;
    std::vector<uint8_t> body;
    for (int keepAlives = 0; keepAlives < 2;) {
        ASSERT_TRUE(good.Read(type, body));
        keepAlives += type == rsnetwire::MSG_KEEPALIVE ? 1 : 0;
    }
    EXPECT_FALSE(good.Closed());
    EXPECT_EQ(m_sim->LoggedInCount(), 1u);
}

TEST_F(RecorderSimHostilePeerTest, ConnectionsPastTheCapAreRefusedWithTheMaximumUsersCode)
{
    constexpr uint32_t kCap = 3;
    StartSim(kCap, 0);
    std::vector<std::unique_ptr<RawPeer>> held;
    for (uint32_t i = 0; i < kCap; ++i) {
        held.push_back(std::make_unique<RawPeer>(m_sim->Port()));
        ASSERT_TRUE(held.back()->Connected());
    }
    ASSERT_TRUE(WaitUntil([&] { return m_sim->ConnectionCount() == kCap; }));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"sends its login first", [] {
             Writer w(rsnetwire::MSG_LOGIN);
             w.Text(kLogin).Text(kPassword);
             return w.Finish();
         }()},
        {"says nothing", {}},
        {"claims a long message", Concat(Header(rsnetwire::kMaxMessage, rsnetwire::MSG_LOGIN), {0x01, 0x02})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer extra(m_sim->Port());
        ASSERT_TRUE(extra.Connected());
        if (!c.bytes.empty()) {
            extra.SendBytes(c.bytes);
        }
        uint16_t type = 0;
        std::vector<uint8_t> body;
        ASSERT_TRUE(extra.Read(type, body));
        EXPECT_EQ(type, rsnetwire::MSG_LOGIN_RESULT);
        rsnetwire::Reader r(body.data(), body.size());
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(RSNetMsgOverMaxUser));
        EXPECT_TRUE(extra.WaitClosed());
    }
    EXPECT_EQ(m_sim->RefusedConnections(), 3u);
    EXPECT_TRUE(Logged("past the cap of 3"));
    EXPECT_LE(ThreadsNamed("recsim-read"), static_cast<int>(kCap));

    // A freed place is taken again, and a logged-in connection holds its place.
    held.pop_back();
    ASSERT_TRUE(WaitUntil([&] { return m_sim->ConnectionCount() == kCap - 1; }));
    RawPeer next(m_sim->Port());
    ASSERT_EQ(next.Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));
    RawPeer refused(m_sim->Port());
    EXPECT_EQ(refused.Login(), static_cast<uint32_t>(RSNetMsgOverMaxUser));
    EXPECT_TRUE(refused.WaitClosed());
    EXPECT_EQ(m_sim->LoggedInCount(), 1u);
}

TEST_F(RecorderSimHostilePeerTest, ConnectionsCostThreadsAndMemoryForWhatTheyDidNotWhatTheyClaim)
{
    StartSim(0, 0);
    // Peers that never log in hold a reader each, and no sender.
    constexpr int kIdle = 20;
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<RawPeer>(m_sim->Port()));
    }
    ASSERT_TRUE(WaitUntil([&] { return m_sim->ConnectionCount() == kIdle; }));
    ASSERT_TRUE(WaitUntil([&] { return ThreadsNamed("recsim-read") == kIdle; }));
    EXPECT_EQ(ThreadsNamed("recsim-send"), 0);

    // Logged-in peers each claim the longest message and send one byte of it.
    constexpr int kClaiming = 48;
    std::vector<std::unique_ptr<RawPeer>> claiming;
    const long before = ResidentKb();
    Writer query(rsnetwire::MSG_QUERY_PARAM);
    query.U32(1).U32(RSNET_PARAM_GENERAL_INFO);
    const std::vector<uint8_t> request = query.Finish();
    const std::vector<uint8_t> claim = Concat(Header(rsnetwire::kMaxMessage, rsnetwire::MSG_SET_PARAM), {0x01});
    for (int i = 0; i < kClaiming; ++i) {
        claiming.push_back(std::make_unique<RawPeer>(m_sim->Port()));
        ASSERT_EQ(claiming.back()->Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));
        // The answer to the request shows the reader has come to the claim behind it.
        ASSERT_TRUE(claiming.back()->SendBytes(Concat(request, claim)));
        uint16_t type = 0;
        std::vector<uint8_t> body;
        do {
            ASSERT_TRUE(claiming.back()->Read(type, body));
        } while (type != rsnetwire::MSG_REPLY);
    }
    // A connection's sending thread names itself once it runs, which may come after the
    // answer its reader sent: the count is read once every one has come.
    EXPECT_TRUE(WaitUntil([&] { return ThreadsNamed("recsim-send") >= kClaiming; }));
    EXPECT_EQ(ThreadsNamed("recsim-send"), kClaiming);
    // Zero-filled to the claim, these would take 48 x 16 MB; they hold a few kB each.
    long peak = 0;
    for (int i = 0; i < 20; ++i) {
        peak = std::max(peak, ResidentKb());
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(peak - before, 128L * 1024) << "resident memory grew from " << before << " kB to " << peak << " kB";
    EXPECT_EQ(m_sim->ConnectionCount(), static_cast<size_t>(kIdle + kClaiming));
}

TEST_F(RecorderSimHostilePeerTest, ALoggedInConnectionHearsAKeepAliveWhenNothingElseIsSent)
{
    StartSim(0, 0);
    RawPeer peer(m_sim->Port());
    ASSERT_EQ(peer.Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));
    uint16_t type = 0;
    std::vector<uint8_t> body;
    ASSERT_TRUE(peer.Read(type, body));
    EXPECT_EQ(type, rsnetwire::MSG_KEEPALIVE);
    EXPECT_TRUE(body.empty());

    // A stalled recorder sends nothing at all, keep-alives included.
    recsim::Faults stall;
    stall.stall = true;
    m_sim->SetFaults(stall);
    while (peer.Read(type, body, 100ms)) {
    }
    EXPECT_FALSE(peer.Read(type, body, std::chrono::milliseconds(rsnetwire::kKeepAliveIntervalMs * 2)));
    m_sim->SetFaults(recsim::Faults{});
    ASSERT_TRUE(peer.Read(type, body));
    EXPECT_EQ(type, rsnetwire::MSG_KEEPALIVE);
}

TEST_F(RecorderSimHostilePeerTest, AThreadThatCannotStartClosesOnlyItsConnection)
{
    StartSim(0, 0);
    std::atomic<bool> failReader{false};
    std::atomic<bool> failSender{false};
    m_sim->SetThreadStarter([&](const char* name, std::function<void()> body) {
        if ((failReader.load() && std::string(name) == "recsim-read")
            || (failSender.load() && std::string(name) == "recsim-send")) {
            throw std::system_error(EAGAIN, std::generic_category(), "no thread for you");
        }
        return std::thread(std::move(body));
    });
    struct Case {
        const char* what;
        std::atomic<bool>& fail;
    } cases[] = {
        {"the reader of a new connection", failReader},
        {"the sender at login", failSender},
    };
    uint64_t failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail.store(true);
        RawPeer peer(m_sim->Port());
        ASSERT_TRUE(peer.Connected());
        EXPECT_EQ(peer.Login(), 0u);  // closed without an answer
        EXPECT_TRUE(peer.WaitClosed());
        EXPECT_EQ(m_sim->ThreadStartFailures(), ++failures);
        ASSERT_TRUE(WaitUntil([&] { return m_sim->ConnectionCount() == 0; }));
        EXPECT_EQ(m_sim->LoggedInCount(), 0u);
        c.fail.store(false);

        RawPeer next(m_sim->Port());
        EXPECT_EQ(next.Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));
    }
    EXPECT_TRUE(Logged("cannot start a thread"));
}

TEST_F(RecorderSimHostilePeerTest, RecordQueriesOverAnyYearsAreAnsweredFromTheRecords)
{
    // Asking about every day for each of many channels is what made far-off years costly.
    constexpr uint32_t kMask = 0xFFFFu;
    StartSim(0, 0, 16);
    RawPeer peer(m_sim->Port());
    ASSERT_EQ(peer.Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));
    const recsim::RecorderRecordDatabase& db = m_sim->Records();
    // What the records hold from `from` on, counted as the recorder answers.
    const auto expected = [&](uint32_t kind, int64_t from, int64_t to) {
        const int64_t now = m_sim->Now();
        size_t n = 0;
        for (int64_t day = recsim::RecorderRecordDatabase::DayStart(db.FirstDay(now)); day <= now; day += 86400) {
            if (kind == RSNET_QUERY_MONTH_DAYS) {
                n += day >= recsim::RecorderRecordDatabase::DayStart(from) && day <= to
                    && db.DayHasRecords(kMask, day, now);
                continue;
            }
            for (const recsim::RecordSpan& span : db.RecordsOfDay(0, day, now)) {
                n += span.end >= from && span.begin <= to;
            }
        }
        return n;
    };
    const int64_t kAll = 4102444800;  // 2100-01-01, past any record
    struct Case {
        const char* what;
        uint32_t kind;
        RSNetDateTime begin;
        RSNetDateTime end;
        int64_t from;
        int64_t to;
    } cases[] = {
        {"records, years 100 to 65535", RSNET_QUERY_DAY_RECORDS, T(100, 1, 1), T(65535, 12, 31, 23, 59, 59), 0, kAll},
        {"days, years 100 to 65535", RSNET_QUERY_MONTH_DAYS, T(100, 1, 1), T(65535, 12, 31, 23, 59, 59), 0, kAll},
        {"records, two-digit years 0 to 99", RSNET_QUERY_DAY_RECORDS, T(0, 1, 1), T(99, 12, 31, 23, 59, 59), 0, kAll},
        {"days, far-off fields", RSNET_QUERY_MONTH_DAYS, T(1970, 1, 255, 255, 255, 255), T(65535, 12, 255, 255), 0,
         kAll},
        {"records, only far future", RSNET_QUERY_DAY_RECORDS, T(65000, 1, 1), T(65535, 12, 31), kAll, kAll},
        {"days, end before begin", RSNET_QUERY_MONTH_DAYS, T(65535, 1, 1), T(100, 1, 1), kAll, 0},
    };
    uint32_t request = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer w(rsnetwire::MSG_QUERY_RECORDS);
        w.U32(++request).U32(c.kind).U32(c.kind == RSNET_QUERY_MONTH_DAYS ? kMask : 0u);
        w.Raw(&c.begin, sizeof(c.begin)).Raw(&c.end, sizeof(c.end));
        const size_t before = expected(c.kind, c.from, c.to);
        ASSERT_TRUE(peer.SendBytes(w.Finish()));
        uint16_t type = 0;
        std::vector<uint8_t> body;
        do {
            ASSERT_TRUE(peer.Read(type, body)) << "no answer";
        } while (type != rsnetwire::MSG_REPLY);
        const size_t after = expected(c.kind, c.from, c.to);
        rsnetwire::Reader r(body.data(), body.size());
        EXPECT_EQ(r.U32(), request);
        EXPECT_EQ(r.U32(), 1u);
        r.Block();
        const uint32_t entrySize = r.U32();
        const std::vector<uint8_t> entries = r.Block();
        ASSERT_FALSE(r.Failed());
        ASSERT_NE(entrySize, 0u);
        const size_t count = entries.size() / entrySize;
        // The records' edge may move on between the two counts.
        EXPECT_TRUE(count == before || count == after) << count << " entries, expected " << before;
        EXPECT_EQ(c.from == 0, count > 0);
    }
}

// At its midnight the recorder drops its oldest day, also from under a record play in
// it. Asked for more then, a play of that day alone says it has no more data, as at
// the end of its day, and one whose range goes on into the next day goes on at that
// day's first record: neither sends a picture of the day gone, nor of any second the
// recorder no longer lists.
TEST_F(RecorderSimHostilePeerTest, ARecordPlayOfTheDayTheRecorderDropsAtItsMidnightSendsNothingOfIt)
{
    using recsim::RecorderRecordDatabase;
    StartSim(0, 0, 1);
    const RecorderRecordDatabase& db = m_sim->Records();
    // The clock half a minute before the recorder's midnight, then just past it.
    const auto setClock = [&](int64_t at) {
        m_sim->SetClockOffset(at - (m_sim->Now() - m_sim->GetConfig().clockOffsetSeconds));
    };
    const int64_t midnight = RecorderRecordDatabase::DayStart(m_sim->Now()) + 86400;
    setClock(midnight - 30);
    const int64_t oldest = db.FirstDay(m_sim->Now());
    const int64_t from = RecorderRecordDatabase::RecordedHourFrom(oldest + 12 * 3600, {0}) + 600;
    RawPeer peer(m_sim->Port());
    ASSERT_EQ(peer.Login(), static_cast<uint32_t>(RSNetMsgLoginSuccess));

    struct Case {
        const char* what;
        uint32_t id;
        int64_t end;     // the last second asked for
        bool endsThere;  // it has nothing more within its range
    } cases[] = {
        {"a play of the oldest day to its end", 1, oldest + 86399, true},
        {"a play from the oldest day to the end of the next", 2, oldest + 2 * 86400 - 1, false},
    };
    const uint32_t burst = m_sim->GetConfig().playBurstFrames;
    struct Seen {
        std::vector<int64_t> seconds;  // of the pictures, in order
        bool noData = false;
    };
    std::map<uint32_t, Seen> seen;
    // Reads until `done` holds for what was seen; false when it does not within the wait.
    const auto readUntil = [&](const std::function<bool()>& done) {
        const auto deadline = Clock::now() + kWait;
        while (!done()) {
            uint16_t type = 0;
            std::vector<uint8_t> body;
            if (Clock::now() > deadline || !peer.Read(type, body, deadline - Clock::now())) {
                return false;
            }
            rsnetwire::Reader r(body.data(), body.size());
            if (type == rsnetwire::MSG_PLAY_STATUS) {
                const uint32_t id = r.U32();
                seen[id].noData = seen[id].noData || r.U32() == RSNetMsgRecordPlayNoData;
            } else if (type == rsnetwire::MSG_PLAY_FRAME) {
                const uint32_t id = r.U32();
                const std::vector<uint8_t> frame = r.Block();
                rsframe::FrameHeader header;
                if (rsframe::ReadHeader(frame.data(), frame.size(), header)) {
                    seen[id].seconds.push_back(static_cast<int64_t>(header.timeUs / 1000000));
                }
            }
        }
        return true;
    };
    uint32_t request = 10;
    for (const Case& c : cases) {
        Writer w(rsnetwire::MSG_PLAY_START);
        const RSNetDateTime begin = recsim::RecorderSimClient::ToSdkTime(from);
        const RSNetDateTime end = recsim::RecorderSimClient::ToSdkTime(c.end);
        w.U32(++request).U32(c.id).I32(0).Raw(&begin, sizeof(begin)).Raw(&end, sizeof(end)).U8(0);
        ASSERT_TRUE(peer.SendBytes(w.Finish()));
    }
    ASSERT_TRUE(readUntil([&] { return seen[1].seconds.size() == burst && seen[2].seconds.size() == burst; }))
        << "the plays' first pictures did not come: " << seen[1].seconds.size() << " and " << seen[2].seconds.size();

    setClock(midnight + 1);
    ASSERT_EQ(db.FirstDay(m_sim->Now()), oldest + 86400);
    std::map<uint32_t, size_t> before;
    for (const Case& c : cases) {
        before[c.id] = seen[c.id].seconds.size();
        Writer w(rsnetwire::MSG_PLAY_MORE);
        w.U32(c.id);
        ASSERT_TRUE(peer.SendBytes(w.Finish()));
    }
    // Each answers its ask: the first with its end, or else with pictures, as the second.
    ASSERT_TRUE(readUntil([&] {
        return (seen[1].noData || seen[1].seconds.size() >= 2 * burst) && seen[2].seconds.size() >= 2 * burst;
    })) << "a play did not answer its ask after the midnight";
    // And so the recorder tells, as tests that judge a picture by it read it.
    int64_t sent = 0;
    ASSERT_TRUE(m_sim->LastPlayedOfDay(0, oldest, sent));
    EXPECT_LT(sent, midnight) << "a picture of the day gone went after its midnight";
    ASSERT_TRUE(m_sim->LastPlayedOfDay(0, oldest + 86400, sent));
    EXPECT_GE(sent, midnight);
    recsim::RecordSpan next;
    ASSERT_TRUE(db.NextRecord(0, oldest + 86400, oldest + 2 * 86400 - 1, m_sim->Now(), next));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int64_t>& seconds = seen[c.id].seconds;
        const size_t held = before.at(c.id);
        EXPECT_EQ(RecorderRecordDatabase::DayStart(seconds.front()), oldest);
        EXPECT_EQ(RecorderRecordDatabase::DayStart(seconds.at(held - 1)), oldest);
        // After the midnight: pictures of seconds the recorder lists now only.
        size_t unlisted = 0;
        for (size_t i = held; i < seconds.size(); ++i) {
            unlisted += db.Covers(0, seconds[i], seconds[i], m_sim->Now()) ? 0 : 1;
        }
        EXPECT_EQ(0u, unlisted) << "of " << seconds.size() - held << " pictures after the midnight, the first of "
                                << (seconds.size() > held ? seconds[held] : 0);
        EXPECT_EQ(c.endsThere, seen[c.id].noData);
        if (c.endsThere) {
            EXPECT_EQ(held, seconds.size()) << "pictures after its day was gone";
        } else if (seconds.size() > held) {
            EXPECT_EQ(next.begin, seconds[held]) << "not at the next day's first record";
        }
    }
}

}  // namespace
