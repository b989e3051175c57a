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
#include <map>
#include <utility>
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
    // The entries of every month answer.
    std::vector<RSNetDayRecord> days;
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
    // The records the client asked to download, as it named them.
    std::vector<RSNetRecordItem> Downloads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_downloads;
    }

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
                    const uint32_t kind = r.U32();
                    rsnetwire::Writer w(rsnetwire::MSG_REPLY);
                    if (kind == RSNET_QUERY_MONTH_DAYS) {
                        w.U32(id).U32(1).U32(0).U32(sizeof(RSNetDayRecord));
                        w.Bytes(m_behaviour.days.data(), m_behaviour.days.size() * sizeof(RSNetDayRecord));
                    } else {
                        w.U32(id).U32(1).U32(0).U32(sizeof(RSNetRecordItem));
                        w.Bytes(m_behaviour.records.data(), m_behaviour.records.size() * sizeof(RSNetRecordItem));
                    }
                    link.Send(w.Finish());
                } else if (t == rsnetwire::MSG_DOWNLOAD_START) {
                    const uint32_t id = r.U32();
                    r.U32();  // the download's
                    r.I32();  // channel
                    RSNetRecordItem item{};
                    r.Raw(&item, sizeof item);
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_downloads.push_back(item);
                    }
                    link.Accept(id);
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
    std::mutex m_mutex;
    std::vector<RSNetRecordItem> m_downloads;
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
        // Generous waits for answers: a whole message of records takes its time on a loaded machine.
        RSNetTiming timing{100, 20000, 200, 10000, 10000};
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

// ---------------------------------------------------------------- day answers

RSNetDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    RSNetDateTime t{};
    t.year = uint16_t(year);
    t.month = uint8_t(month);
    t.day = uint8_t(day);
    t.hour = uint8_t(hour);
    t.minute = uint8_t(minute);
    t.second = uint8_t(second);
    return t;
}

RSNetRecordItem Record(const RSNetDateTime& begin, const RSNetDateTime& end, uint32_t type)
{
    RSNetRecordItem item{};
    std::memcpy(reinterpret_cast<uint8_t*>(&item) + 4, &begin, sizeof begin);
    std::memcpy(reinterpret_cast<uint8_t*>(&item) + 12, &end, sizeof end);
    std::memcpy(reinterpret_cast<uint8_t*>(&item) + 20, &type, sizeof type);
    return item;
}

// Asks the client for one channel's records of 2026-03-02 from a recorder that
// answers with these; then, when given, lets `then` use the client and the recorder.
RecordsList QueryDay(const std::vector<RSNetRecordItem>& answer, bool& ok,
                     const std::function<void(Client&, HostileRecorder&, const RecordsList&)>& then = nullptr)
{
    Behaviour behaviour;
    behaviour.records = answer;
    HostileRecorder recorder(behaviour);
    Client client;
    client->AddServer(recorder.Info());
    RecordsList out;
    ok = false;
    if (!WaitUntil([&] { return client.LoggedIn(recorder.Endpoint()); })) {
        ADD_FAILURE() << "no login";
        return out;
    }
    const QDateTime day(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
    ok = client->GetImpl()->QueryDayRecords(client.Channel(recorder.Endpoint(), 0), day, out);
    if (then) {
        then(client, recorder, out);
    }
    return out;
}

std::string Text(const SdkDateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(t.year), int(t.month), int(t.day),
                  int(t.hour), int(t.minute), int(t.second));
    return text;
}
std::string Text(const RSNetDateTime& t)
{
    SdkDateTime s;
    std::memcpy(static_cast<void*>(&s), &t, sizeof s);
    return Text(s);
}

TEST(FacadeHostileRecorder, RecordsNoRecorderWritesAreRefused)
{
    // The years a recorder may write move on with the clock: the cases follow them.
    const int last = RsRecordQuery::LastPlausibleYear();
    const std::string after = std::to_string(last + 1);
    struct Case {
        const char* what;
        RSNetDateTime begin;
        RSNetDateTime end;
        bool kept;
        std::string line;  // what the refusal logs
    };
    const Case cases[] = {
        {"a sound record", At(2026, 3, 2, 8, 0, 0), At(2026, 3, 2, 9, 0, 0), true, ""},
        {"a record of no length", At(2026, 3, 2, 9, 0, 0), At(2026, 3, 2, 9, 0, 0), true, ""},
        {"one from the day before", At(2026, 3, 1, 23, 0, 0), At(2026, 3, 2, 0, 30, 0), true, ""},
        {"one into the last plausible year", At(2026, 3, 2, 8, 0, 0), At(last, 12, 31, 23, 59, 59), true, ""},
        {"the begin after the end", At(2026, 3, 2, 10, 0, 0), At(2026, 3, 2, 9, 59, 59), false,
         "Rec.Begin=2026-03-02 10:00:00 | Rec.End=2026-03-02 09:59:59 "},
        {"a begin a day after the end", At(2026, 3, 3, 0, 0, 0), At(2026, 3, 2, 23, 0, 0), false,
         "Rec.Begin=2026-03-03 00:00:00"},
        {"month 13", At(2026, 13, 2, 8, 0, 0), At(2026, 13, 2, 9, 0, 0), false, "Rec.Begin=2026-13-02 08:00:00"},
        {"month 0", At(2026, 3, 2, 8, 0, 0), At(2026, 0, 2, 9, 0, 0), false, "Rec.Begin=2026-03-02 08:00:00 | Rec.End=2026-00-02 09:00:00 "},
        {"day 0", At(2026, 3, 0, 8, 0, 0), At(2026, 3, 2, 9, 0, 0), false, "Rec.Begin=2026-03-00 08:00:00"},
        {"the 31st of April", At(2026, 4, 31, 8, 0, 0), At(2026, 4, 31, 9, 0, 0), false, "Rec.Begin=2026-04-31"},
        {"the 29th of February of 2026", At(2026, 2, 29, 8, 0, 0), At(2026, 3, 2, 9, 0, 0), false,
         "Rec.Begin=2026-02-29"},
        {"hour 24", At(2026, 3, 2, 24, 0, 0), At(2026, 3, 2, 24, 0, 0), false, "Rec.Begin=2026-03-02 24:00:00"},
        {"minute 60", At(2026, 3, 2, 8, 60, 0), At(2026, 3, 2, 9, 0, 0), false, "Rec.Begin=2026-03-02 08:60:00"},
        {"second 255", At(2026, 3, 2, 8, 0, 0), At(2026, 3, 2, 9, 0, 255), false, "Rec.Begin=2026-03-02 08:00:00 | Rec.End=2026-03-02 09:00:255 "},
        {"the year 2009", At(2009, 3, 2, 8, 0, 0), At(2026, 3, 2, 9, 0, 0), false,
         "Rec.Begin.Year=2009 | Rec.End.Year=2026 "},
        {"the year after the last plausible one", At(2026, 3, 2, 8, 0, 0), At(last + 1, 3, 2, 9, 0, 0), false,
         "Rec.Begin.Year=2026 | Rec.End.Year=" + after + " "},
        {"the year 65535", At(65535, 255, 255, 255, 255, 255), At(65535, 255, 255, 255, 255, 255), false,
         "Rec.Begin.Year=65535"},
    };
    std::vector<RSNetRecordItem> answer;
    std::vector<uint32_t> kept;
    for (uint32_t n = 0; n < sizeof cases / sizeof cases[0]; ++n) {
        answer.push_back(Record(cases[n].begin, cases[n].end, n));
        if (cases[n].kept) {
            kept.push_back(n);
        }
    }
    LogCapture log;
    bool ok = false;
    const RecordsList out = QueryDay(answer, ok);
    EXPECT_TRUE(ok);
    std::vector<uint32_t> types;
    for (const RecordItem& record : out) {
        types.push_back(record.type);
    }
    EXPECT_EQ(types, kept);
    for (const Case& c : cases) {
        if (!c.line.empty()) {
            EXPECT_NE(log.Find(std::string("Incorrect Record: Request_Date=02/03 00:00:00 | ") + c.line), -1)
                << c.what << "\n"
                << log.Text();
        }
    }
    EXPECT_NE(log.Find("FOUND & REMOVE " + std::to_string(answer.size() - kept.size()) + " INCORRECT records"), -1);
}

TEST(FacadeHostileRecorder, OneDaysAnswerHoldsNoMoreThanADayCan)
{
    // As many sound records as one message can carry.
    const size_t sent = 590000;
    std::vector<RSNetRecordItem> answer(sent, Record(At(2026, 3, 2, 8, 0, 0), At(2026, 3, 2, 8, 0, 1), 1));
    LogCapture log;
    bool ok = false;
    const RecordsList out = QueryDay(answer, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.size(), size_t(RsRecordQuery::MAX_DAY_RECORDS));
    EXPECT_NE(log.Find("the answer holds more records than a day can, " +
                       std::to_string(sent - RsRecordQuery::MAX_DAY_RECORDS) + " left out"),
              -1)
        << log.Text();
}

TEST(FacadeHostileRecorder, ADaysRecordsAreHeldToTheDayAndDownloadedAsShown)
{
    struct Case {
        const char* what;
        RSNetDateTime begin;
        RSNetDateTime end;
        bool kept;
        RSNetDateTime shownBegin;  // when kept: as the day shows it
        RSNetDateTime shownEnd;
    };
    const Case cases[] = {
        {"within the day", At(2026, 3, 2, 8, 0, 0), At(2026, 3, 2, 9, 0, 0), true, At(2026, 3, 2, 8, 0, 0),
         At(2026, 3, 2, 9, 0, 0)},
        {"from the day before", At(2026, 3, 1, 23, 0, 0), At(2026, 3, 2, 0, 30, 0), true, At(2026, 3, 2, 0, 0, 0),
         At(2026, 3, 2, 0, 30, 0)},
        {"into the day after", At(2026, 3, 2, 23, 30, 0), At(2026, 3, 3, 0, 30, 0), true, At(2026, 3, 2, 23, 30, 0),
         At(2026, 3, 2, 23, 59, 59)},
        {"from 2010 to 2027", At(2010, 1, 1, 0, 0, 0), At(2027, 6, 1, 0, 0, 0), true, At(2026, 3, 2, 0, 0, 0),
         At(2026, 3, 2, 23, 59, 59)},
        {"ending in the day's first second", At(2026, 3, 1, 23, 0, 0), At(2026, 3, 2, 0, 0, 0), true,
         At(2026, 3, 2, 0, 0, 0), At(2026, 3, 2, 0, 0, 0)},
        {"a later day of a plausible year", At(2030, 6, 1, 8, 0, 0), At(2030, 6, 1, 9, 0, 0), false, {}, {}},
        {"the day before", At(2026, 3, 1, 8, 0, 0), At(2026, 3, 1, 23, 59, 59), false, {}, {}},
        {"the day after", At(2026, 3, 3, 0, 0, 0), At(2026, 3, 3, 0, 0, 1), false, {}, {}},
    };
    std::vector<RSNetRecordItem> answer;
    std::vector<const Case*> kept;
    for (uint32_t n = 0; n < sizeof cases / sizeof cases[0]; ++n) {
        answer.push_back(Record(cases[n].begin, cases[n].end, n));
        if (cases[n].kept) {
            kept.push_back(&cases[n]);
        }
    }
    LogCapture log;
    bool ok = false;
    std::vector<RSNetRecordItem> asked;
    const std::string path = ::testing::TempDir() + "quorel-cut-record-" + std::to_string(::getpid()) + ".avi";
    const RecordsList out = QueryDay(answer, ok, [&](Client& client, HostileRecorder& recorder, const RecordsList& records) {
        // An export of what the day shows asks the recorder for that much: a
        // record of many years is not years of pictures.
        for (const RecordItem& record : records) {
            const size_t before = recorder.Downloads().size();
            EXPECT_TRUE(client->GetImpl()->StartDownloadRecord(client.Channel(recorder.Endpoint(), 0), &record, path));
            EXPECT_TRUE(WaitUntil([&] { return recorder.Downloads().size() > before; }));
            client->GetImpl()->StopDownloadRecord();
        }
        asked = recorder.Downloads();
    });
    std::remove(path.c_str());
    EXPECT_TRUE(ok);
    ASSERT_EQ(out.size(), kept.size());
    ASSERT_EQ(asked.size(), kept.size());
    for (size_t n = 0; n < kept.size(); ++n) {
        SCOPED_TRACE(kept[n]->what);
        EXPECT_EQ(Text(out[n].begin), Text(kept[n]->shownBegin));
        EXPECT_EQ(Text(out[n].end), Text(kept[n]->shownEnd));
        EXPECT_EQ(Text(out[n].Whole().begin), Text(kept[n]->begin));
        EXPECT_EQ(Text(out[n].Whole().end), Text(kept[n]->end));
        EXPECT_EQ(Text(asked[n].begin), Text(kept[n]->shownBegin));
        EXPECT_EQ(Text(asked[n].end), Text(kept[n]->shownEnd));
        EXPECT_EQ(asked[n].type, out[n].type);
    }
    for (const Case& c : cases) {
        if (!c.kept) {
            EXPECT_NE(log.Find("Record outside the day: Request_Date=02/03 00:00:00 | Rec.Begin=" + Text(c.begin) +
                               " | Rec.End=" + Text(c.end) + " "),
                      -1)
                << c.what << "\n"
                << log.Text();
        }
    }
    EXPECT_NE(log.Find("FOUND & REMOVE 3 records outside the day"), -1) << log.Text();
}

TEST(FacadeHostileRecorder, AMonthsDaysOfImplausibleYearsAreLeftOut)
{
    const int last = RsRecordQuery::LastPlausibleYear();
    const auto day = [](int year, int month, int d) {
        RSNetDayRecord r{};
        r.channelMask = 1;
        r.year = uint16_t(year);
        r.month = uint8_t(month);
        r.day = uint8_t(d);
        return r;
    };
    Behaviour behaviour;
    behaviour.days = {day(2026, 12, 14), day(last, 6, 1), day(last + 1, 1, 1), day(65535, 1, 1), day(2009, 12, 31),
                      day(2010, 1, 1)};
    HostileRecorder recorder(behaviour);
    Client client;
    client->AddServer(recorder.Info());
    ASSERT_TRUE(WaitUntil([&] { return client.LoggedIn(recorder.Endpoint()); }));
    LogCapture log;
    CalendarInfo calendar;
    client->GetImpl()->QueryCalendarMonth(recorder.Endpoint(), 1, 2026, 12, calendar);
    std::map<int32_t, CalendarInfo::Months> expected;
    expected[2010][0] = 1u << 1;
    expected[2026][11] = 1u << 14;
    expected[last][5] |= 1u << 1;
    EXPECT_EQ(calendar.years, expected) << calendar.ToString();
    EXPECT_NE(log.Find("Request_Month=2026-12: 3 days that are no plausible dates left out"), -1) << log.Text();
}

// ---------------------------------------------------------------- alarm floods

// Runs this thread's event loop, as the GUI's would, until the condition holds; bounded.
bool PumpUntil(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    });
}

// Numbers in the log's "(<n> similar lines left out)" of lines that contain what.
std::vector<long> LeftOutCounts(const LogCapture& log, const std::string& what)
{
    std::vector<long> counts;
    for (const std::string& line : log.Lines()) {
        const size_t at = line.find(" similar lines left out)");
        if (line.find(what) == std::string::npos || at == std::string::npos) {
            continue;
        }
        const size_t open = line.rfind('(', at);
        counts.push_back(std::atol(line.c_str() + open + 1));
    }
    return counts;
}

TEST(FacadeHostileRecorder, AnAlarmFloodWaitsForABusyThreadAsOneReportPerChannel)
{
    // The client's receivers take its reports on this thread, queued, as the GUI's do.
    int argc = 1;
    char name[] = "test_client_facade_hostile";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    enum Phase { IDLE, FLOOD, QUIET, LAST };
    const int flood = 20000;
    std::atomic<int> phase{IDLE};
    std::atomic<long> sent{0};
    Behaviour behaviour;
    behaviour.send = [&](HostilePeer::Link& link) {
        const auto alarm = [&](uint32_t mask, bool on) {
            const RSNetAlarmData data{mask, on ? 1u : 0u};
            const auto* bytes = reinterpret_cast<const uint8_t*>(&data);
            std::vector<uint8_t> message = Alarm(RSNetAlarmMotion, std::vector<uint8_t>(bytes, bytes + sizeof data));
            sent += link.Send(message) ? 1 : 0;
            return !link.Closed();
        };
        while (phase == IDLE) {
            if (!link.Pause(5ms)) {
                return;
            }
        }
        // Channels 0 and 1 on and off by turns, ending off.
        for (int n = 0; n < flood; ++n) {
            if (!alarm(0x3, n % 2 == 0)) {
                return;
            }
        }
        // Channels 0 and 1 off, then channel 3 on, mark the end; sent until
        // seen, as the library's queue may have dropped the flood's last alarms.
        while (phase == FLOOD) {
            if (!alarm(0x3, false) || !alarm(0x8, true) || !link.Pause(20ms)) {
                return;
            }
        }
        while (phase == QUIET) {
            if (!link.Pause(5ms)) {
                return;
            }
        }
        while (phase == LAST) {
            if (!alarm(0x4, true) || !link.Pause(50ms)) {
                return;
            }
        }
    };
    HostileRecorder recorder(behaviour);
    Client client;
    std::atomic<bool> announced{false};
    QObject::connect(&*client, &RsClient::channelsAddedLogged, [&](ChannelFullIdList) { announced = true; });
    client->AddServer(recorder.Info());
    ASSERT_TRUE(PumpUntil([&] { return announced.load(); }));

    QObject receiver;
    long reports = 0;
    std::map<uint32_t, bool> motion;  // by channel number, as read when its alarm report was taken
    QObject::connect(&*client, &RsClient::channelUpdated, &receiver, [&](ChannelFullId) { ++reports; },
                     Qt::QueuedConnection);
    QObject::connect(
        &*client, &RsClient::channelAlarm, &receiver,
        [&](ChannelFullId id, AlarmType) {
            ++reports;
            const ChannelInfo channel = client->GetChannelById(id);
            motion[channel.chan.index()] = channel.chan.motion();
        },
        Qt::QueuedConnection);
    // Whatever the login brought is taken first.
    long settled = -1;
    PumpUntil([&] { return std::exchange(settled, reports) == reports; });
    reports = 0;

    LogCapture log;
    const auto start = Clock::now();
    phase = FLOOD;
    // This thread is busy: it takes nothing until the client has handled the flood.
    const auto motionOf = [&](int index) {
        return client->GetChannelById(client.Channel(recorder.Endpoint(), index)).chan.motion();
    };
    ASSERT_TRUE(WaitUntil([&] { return motionOf(3) && !motionOf(0) && !motionOf(1); }));
    phase = QUIET;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long alarms = sent.load();

    // The latest state reaches the receivers. The client's state changes before
    // its report is on its way, and the thread that changed it may not run again
    // for a while on a loaded machine: taken reports are waited for, never a
    // quiet moment of the queue.
    const auto taken = [&](uint32_t index, bool on) {
        const auto it = motion.find(index);
        return it != motion.end() && it->second == on;
    };
    EXPECT_TRUE(PumpUntil([&] { return taken(0, false) && taken(1, false) && taken(3, true); }))
        << "channel 0: " << (motion.count(0) ? int(motion[0]) : -1)
        << ", channel 1: " << (motion.count(1) ? int(motion[1]) : -1)
        << ", channel 3: " << (motion.count(3) ? int(motion[3]) : -1);
    // What waited for this thread: one report of each channel and kind at most,
    // and those sent as the waiting ones were taken. How many times the client adds
    // to them while this thread takes them depends on the scheduler (a loaded round
    // saw a fourth time); one report per alarm would be thousands.
    settled = -1;
    ASSERT_TRUE(PumpUntil([&] { return std::exchange(settled, reports) == reports; }));
    EXPECT_LE(reports, 4 * 2 * 8) << "of " << alarms << " alarms";

    // The per-alarm line is written some times a second, the rest counted.
    const auto written = [&] {
        long lines = 0;
        for (const std::string& line : log.Lines()) {
            lines += line.find("OnMotion:") != std::string::npos ? 1 : 0;
        }
        return lines;
    };
    const long duringFlood = written();
    EXPECT_LE(duringFlood, long(10 * (seconds + 2))) << "of " << alarms << " alarms";
    // The first line written after the flood (an alarm of channel 2) carries the count still held.
    phase = LAST;
    ASSERT_TRUE(WaitUntil([&] { return log.Find("OnMotion: 4") != -1; }, 50ms));
    phase = QUIET;
    EXPECT_NE(log.Find("similar lines left out)"), -1);
    long leftOut = 0;
    for (long count : LeftOutCounts(log, "OnMotion:")) {
        leftOut += count;
    }
    // The library's queue holds 4096 alarms: at least that many reached the client.
    EXPECT_GE(leftOut + duringFlood, 4096);
    EXPECT_LE(leftOut + duringFlood, sent.load());
}

}  // namespace
