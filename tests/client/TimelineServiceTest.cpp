// The timeline and calendar service against simulated recorders: a day's records
// per channel, the queue's rules, a day switch while a day is loading, the
// month calendar over the timeline's channels of two recorders, and the
// plausibility filter of the day query.

#include "LogCapture.h"
#include "PlaybackTestSupport.h"
#include "RsClientTimelineService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace playbacktest;

namespace {

// What the service emitted, in order.
struct Emitted {
    struct Day {
        ChannelFullId channel;
        QDateTime day;
        RecordsList records;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Day> days;
    std::vector<CalendarInfo> calendars;

    void Connect(RsClientTimelineService& service)
    {
        QObject::connect(&service, &RsClientTimelineService::timelineDataAdded,
                         [this](ChannelFullId channel, QDateTime day, RecordsList records) {
                             std::lock_guard<std::mutex> lock(mutex);
                             days.push_back({channel, day, records});
                             changed.notify_all();
                         });
        QObject::connect(&service, &RsClientTimelineService::calendarUpdated, [this](CalendarInfo calendar) {
            std::lock_guard<std::mutex> lock(mutex);
            calendars.push_back(calendar);
            changed.notify_all();
        });
    }
    bool WaitForDays(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return days.size() >= count; });
    }
    bool WaitForCalendars(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return calendars.size() >= count; });
    }
};

// Holds every day query until the test opens the gate, and writes down the
// calendar queries it is asked.
class GatedClient : public TestClient
{
public:
    bool QueryDayRecords(const ChannelFullId& channel, const QDateTime& day, RecordsList& out) override
    {
        {
            std::unique_lock<std::mutex> lock(m_gateMutex);
            asked.push_back(channel);
            ++m_waiting;
            m_gateChanged.notify_all();
            m_gateChanged.wait_for(lock, 20s, [&] { return m_open; });
        }
        return TestClient::QueryDayRecords(channel, day, out);
    }
    void QueryCalendarMonth(const std::string& endpoint, int channelMask, int year, int month,
                            CalendarInfo& out) override
    {
        {
            std::lock_guard<std::mutex> lock(m_gateMutex);
            masks.emplace_back(endpoint, uint32_t(channelMask));
        }
        TestClient::QueryCalendarMonth(endpoint, channelMask, year, month, out);
    }
    void Open(bool open)
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_open = open;
        m_gateChanged.notify_all();
    }
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        return m_gateChanged.wait_for(lock, 20s, [&] { return m_waiting > 0; });
    }
    std::vector<std::pair<std::string, uint32_t>> Masks()
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        return masks;
    }
    // How often the channel's day was asked for.
    size_t Asked(const ChannelFullId& channel)
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        return size_t(std::count(asked.begin(), asked.end(), channel));
    }

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_open = true;
    int m_waiting = 0;
    std::vector<std::pair<std::string, uint32_t>> masks;
    std::vector<ChannelFullId> asked;
};

QDateTime DayOf(const recsim::RecorderSimulator& sim, int daysBack)
{
    const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(sim.Now()) - int64_t(daysBack) * 86400;
    return QDateTime::fromSecsSinceEpoch(dayStart, Qt::UTC);
}

recsim::Config Recorder(int recordDays, int64_t clockOffsetSeconds)
{
    recsim::Config config = recsim::Config::Make(3, kLogin, kPassword);
    config.recordDays = recordDays;
    config.clockOffsetSeconds = clockOffsetSeconds;
    config.channels[2].recording = false;
    return config;
}

class TimelineServiceTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start());
        client = boost::make_shared<GatedClient>();
        ASSERT_TRUE(client->AddServer("First", first));
        ASSERT_TRUE(client->AddServer("Second", second));
        service = std::make_unique<RsClientTimelineService>(client);
        emitted.Connect(*service);
    }
    void TearDown() override
    {
        if (client) {
            client->Open(true);
        }
        service.reset();
        client.reset();
        RecorderTest::TearDown();
    }

    // The records thread held at its first question, loading `channels` of `day`.
    void HoldLoading(const std::vector<ChannelFullId>& channels, const QDateTime& day)
    {
        client->Open(false);
        service->AddRecordsRequestToQueue(channels, day, "test");
        ASSERT_TRUE(client->WaitUntilHeld());
        EXPECT_TRUE(service->IsBusy());
    }
    // The channels and days answered so far, in order.
    std::vector<std::pair<ChannelFullId, QDateTime>> Answered()
    {
        std::lock_guard<std::mutex> lock(emitted.mutex);
        std::vector<std::pair<ChannelFullId, QDateTime>> answered;
        for (const auto& entry : emitted.days) {
            answered.emplace_back(entry.channel, entry.day);
        }
        return answered;
    }
    // Every request answered and none left.
    bool Idle() const
    {
        return Eventually([&] { return !service->IsBusy() && service->QueuedRequests() == 0; });
    }

    recsim::RecorderSimulator first{Recorder(3, 0)};
    recsim::RecorderSimulator second{Recorder(3, -9 * 86400)};
    boost::shared_ptr<GatedClient> client;
    std::unique_ptr<RsClientTimelineService> service;
    Emitted emitted;
};

TEST_F(TimelineServiceTest, EveryChannelOfADayGetsItsRecordsAlsoWhenThereAreNone)
{
    const ChannelFullId recording = client->Channel(0, 0);
    const ChannelFullId silent = client->Channel(0, 2);
    const ChannelFullId unknown(ChannelUuid(0, 9), recording.second);
    const QDateTime yesterday = DayOf(first, 1);
    service->AddRecordsRequestToQueue({recording, silent, unknown}, yesterday, "test");
    ASSERT_TRUE(emitted.WaitForDays(3));
    std::lock_guard<std::mutex> lock(emitted.mutex);
    ASSERT_EQ(emitted.days.size(), 3u);
    EXPECT_EQ(emitted.days[0].channel, recording);
    EXPECT_EQ(emitted.days[1].channel, silent);
    EXPECT_EQ(emitted.days[2].channel, unknown);
    for (const auto& day : emitted.days) {
        EXPECT_EQ(day.day, yesterday);
    }
    // The recorder's own records of that day, each inside it.
    const auto spans = first.Records().RecordsOfDay(0, yesterday.toSecsSinceEpoch(), first.Now());
    ASSERT_FALSE(spans.empty());
    const RecordsList& records = emitted.days[0].records;
    ASSERT_EQ(records.size(), spans.size());
    for (size_t n = 0; n < records.size(); ++n) {
        EXPECT_EQ(Conversions::sdkTimeToDateTime(records[n].begin).toSecsSinceEpoch(), spans[n].begin);
        EXPECT_EQ(Conversions::sdkTimeToDateTime(records[n].end).toSecsSinceEpoch(), spans[n].end);
        EXPECT_EQ(records[n].type, spans[n].type);
    }
    EXPECT_TRUE(emitted.days[1].records.empty());
    EXPECT_TRUE(emitted.days[2].records.empty());
}

// A day's query that the recorder refuses or leaves unanswered says nothing of the
// channel's records: no empty day is given for it, it is asked again at a pace while
// it keeps failing, and its records come once the recorder answers. Channels that
// were answered are not asked again; a channel no recorder holds has no records.
TEST_F(TimelineServiceTest, ADayQueryThatFailedIsAskedAgainAndNeverGivenAsNoRecords)
{
    const ChannelFullId answered = client->Channel(0, 0);
    const ChannelFullId failing = client->Channel(0, 1);
    const ChannelFullId unknown(ChannelUuid(0, 9), answered.second);
    const QDateTime day = DayOf(first, 1);
    service->SetChannels({answered, failing, unknown});
    recsim::Faults faults;
    faults.refuseDayRecords = 1u << 1;
    first.SetFaults(faults);
    service->AddRecordsRequestToQueue({answered, failing, unknown}, day, "test");
    ASSERT_TRUE(emitted.WaitForDays(2));
    // Asked three times: at once and twice again, a second and then two apart.
    ASSERT_TRUE(Eventually([&] { return client->Asked(failing) >= 3; }, 60s));
    {
        std::lock_guard<std::mutex> lock(emitted.mutex);
        ASSERT_EQ(emitted.days.size(), 2u) << "a failed query is given as a day without records";
        EXPECT_EQ(emitted.days[0].channel, answered);
        EXPECT_FALSE(emitted.days[0].records.empty());
        EXPECT_EQ(emitted.days[1].channel, unknown);
        EXPECT_TRUE(emitted.days[1].records.empty());
    }
    EXPECT_EQ(client->Asked(answered), 1u);

    first.SetFaults(recsim::Faults());
    ASSERT_TRUE(emitted.WaitForDays(3)) << "the failed query is never asked again";
    std::lock_guard<std::mutex> lock(emitted.mutex);
    EXPECT_EQ(emitted.days[2].channel, failing);
    EXPECT_EQ(emitted.days[2].day, day);
    const auto spans = first.Records().RecordsOfDay(1, day.toSecsSinceEpoch(), first.Now());
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(emitted.days[2].records.size(), spans.size());
}

TEST_F(TimelineServiceTest, QueueRulesAndADaySwitchWhileADayIsLoading)
{
    const ChannelFullId a = client->Channel(0, 0);
    const ChannelFullId b = client->Channel(0, 1);
    const QDateTime day1 = DayOf(first, 1);
    const QDateTime day2 = DayOf(first, 0);
    ASSERT_NO_FATAL_FAILURE(HoldLoading({a}, day1));

    struct Step {
        const char* what;
        std::vector<ChannelFullId> channels;
        size_t queued;
    };
    const Step steps[] = {
        {"a new request", {a, b}, 1},
        {"the same channels again", {a, b}, 1},
        {"a subset of a queued request", {b}, 1},
        {"one channel more is queued", {b, a, ChannelFullId(ChannelUuid(0, 2), a.second)}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        service->AddRecordsRequestToQueue(step.channels, day1, "test");
        EXPECT_EQ(service->QueuedRequests(), step.queued);
    }
    // Another day while the first is loading: remembered, the queue kept for now.
    service->AddRecordsRequestToQueue({b}, day2, "test");
    EXPECT_EQ(service->CurrentDay(), day1);
    EXPECT_EQ(service->QueuedRequests(), 2u);
    client->Open(true);

    // The loading day ends; the new day replaces everything queued for the old one.
    ASSERT_TRUE(emitted.WaitForDays(2));
    ASSERT_TRUE(Idle());
    std::this_thread::sleep_for(100ms);  // lets a wrongly kept request show
    std::lock_guard<std::mutex> lock(emitted.mutex);
    ASSERT_EQ(emitted.days.size(), 2u);
    EXPECT_EQ(emitted.days[0].channel, a);
    EXPECT_EQ(emitted.days[0].day, day1);
    EXPECT_EQ(emitted.days[1].channel, b);
    EXPECT_EQ(emitted.days[1].day, day2);
    EXPECT_EQ(service->CurrentDay(), day2);
}

// The operator goes to another day and back while the first loads: the day asked for
// last is the one loaded, and the one left in between is not.
TEST_F(TimelineServiceTest, ADayLeftAndChosenAgainWhileItLoadsIsTheDayLoaded)
{
    const ChannelFullId a = client->Channel(0, 0);
    const ChannelFullId b = client->Channel(0, 1);
    const QDateTime day1 = DayOf(first, 1);
    const QDateTime day2 = DayOf(first, 0);
    ASSERT_NO_FATAL_FAILURE(HoldLoading({a}, day1));
    service->AddRecordsRequestToQueue({a, b}, day2, "test");
    service->AddRecordsRequestToQueue({a, b}, day1, "test");
    client->Open(true);

    ASSERT_TRUE(emitted.WaitForDays(3));
    ASSERT_TRUE(Idle());
    using Answer = std::pair<ChannelFullId, QDateTime>;
    EXPECT_EQ(Answered(), (std::vector<Answer>{{a, day1}, {a, day1}, {b, day1}}));
    EXPECT_EQ(service->CurrentDay(), day1);
}

// A tab's change takes channels off the timeline while their records are asked for:
// the recorders are no longer asked for them, neither in the pass under way nor from
// the queue; a channel asked for after the change is answered as asked.
TEST_F(TimelineServiceTest, ChannelsThatLeftTheTimelineAreNoLongerAskedFor)
{
    const ChannelFullId a = client->Channel(0, 0);
    const ChannelFullId b = client->Channel(0, 1);
    const ChannelFullId c = client->Channel(1, 0);
    const QDateTime day = DayOf(first, 1);
    service->SetChannels({a, b, c});
    ASSERT_NO_FATAL_FAILURE(HoldLoading({a, b}, day));
    service->AddRecordsRequestToQueue({a, b, c}, day, "test");
    ASSERT_EQ(service->QueuedRequests(), 1u);
    service->SetChannels({a});
    client->Open(true);
    ASSERT_TRUE(emitted.WaitForDays(2));
    ASSERT_TRUE(Idle());
    service->AddRecordsRequestToQueue({b}, day, "test");
    ASSERT_TRUE(emitted.WaitForDays(3));
    ASSERT_TRUE(Idle());
    using Answer = std::pair<ChannelFullId, QDateTime>;
    EXPECT_EQ(Answered(), (std::vector<Answer>{{a, day}, {a, day}, {b, day}}));
}

TEST_F(TimelineServiceTest, LoggedChannelsOfTheTimelineAreFetchedForTheDayShown)
{
    const ChannelFullId a = client->Channel(0, 0);
    const ChannelFullId other = client->Channel(1, 0);
    service->SetChannels({a, client->Channel(0, 1)});
    service->AddRecordsRequestToQueue({a}, DayOf(first, 1), "test");
    ASSERT_TRUE(emitted.WaitForDays(1));
    service->OnLoggedChannels(ChannelFullIdList{other, client->Channel(0, 1)});
    ASSERT_TRUE(emitted.WaitForDays(2));
    std::lock_guard<std::mutex> lock(emitted.mutex);
    EXPECT_EQ(emitted.days[1].channel, client->Channel(0, 1));
    EXPECT_EQ(emitted.days[1].day, DayOf(first, 1));
}

TEST_F(TimelineServiceTest, TheCalendarIsTheUnionOfTheTimelineChannelsRecorders)
{
    // The month of the second recorder's newest records; the first recorder's
    // records of that month, if any, are in the union too.
    const QDate month = DayOf(second, 0).date();
    service->setCurrentCalendarMonth(month.year(), month.month());
    service->SetChannels({client->Channel(0, 0), client->Channel(1, 0), client->Channel(1, 2)});
    ASSERT_TRUE(emitted.WaitForCalendars(1));
    ASSERT_TRUE(Eventually([&] { return service && !client->Masks().empty(); }));

    CalendarInfo expected;
    for (size_t server = 0; server < 2; ++server) {
        CalendarInfo share;
        RsRecordQuery::QueryCalendarMonth(client->Session(server)->GetConnection(), server == 0 ? 0x1 : 0x5,
                                          month.year(), month.month(), share);
        expected.Merge(share);
    }
    const uint32_t newest = expected.years[month.year()][month.month() - 1];
    EXPECT_NE(newest & (1u << month.day()), 0u) << "the second recorder's newest day";
    // Ask again so that a computation started before both channels were set does not count.
    service->RequestCalendarUpdate(true);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(emitted.mutex);
        return emitted.calendars.back().ToString() == expected.ToString();
    })) << expected.ToString();
    // Each server is asked with the mask of its timeline channels.
    std::map<std::string, uint32_t> lastMask;
    for (const auto& asked : client->Masks()) {
        lastMask[asked.first] = asked.second;
    }
    EXPECT_EQ(lastMask[client->Session(0)->GetEndpoint()], 0x1u);
    EXPECT_EQ(lastMask[client->Session(1)->GetEndpoint()], 0x5u);
}

TEST_F(TimelineServiceTest, ChannelNumbersShareMaskBitsModulo32AndNoChannelsAskNoServer)
{
    const ChannelFullId a = client->Channel(0, 0);
    const ChannelFullId b = client->Channel(0, 1);
    // Make channel b the recorder's channel 33: it shares bit 1 with channel 1.
    client->ExecuteInContext(a.second, [&](const RsClientInterface::SessionContextPtr& context) {
        context->channels[b.first].info.chan.set_index(33);
    });
    service->setCurrentCalendarMonth(2024, 2);
    service->SetChannels({b});
    ASSERT_TRUE(Eventually([&] { return !client->Masks().empty(); }));
    EXPECT_EQ(client->Masks().back(), std::make_pair(a.second, 0x2u));

    const size_t asked = client->Masks().size();
    const size_t calendars = [&] {
        std::lock_guard<std::mutex> lock(emitted.mutex);
        return emitted.calendars.size();
    }();
    service->SetChannels({});
    ASSERT_TRUE(emitted.WaitForCalendars(calendars + 1));
    std::lock_guard<std::mutex> lock(emitted.mutex);
    EXPECT_TRUE(emitted.calendars.back().years.empty());
    EXPECT_EQ(client->Masks().size(), asked);
}

TEST(RecordFilter, ImplausibleYearsAreDroppedAndLogged)
{
    const int last = RsRecordQuery::LastPlausibleYear();
    EXPECT_EQ(last, std::max(2030, QDateTime::currentDateTimeUtc().date().year() + 1));
    struct Case {
        int begin;
        int end;
        bool kept;
    };
    const Case cases[] = {{2009, 2010, false}, {2010, 2010, true}, {2020, 2021, true},
                          {last, last, true},  {last, last + 1, false}, {last + 1, last + 1, false}};
    RecordsList records;
    for (const Case& c : cases) {
        RecordItem item;
        item.begin.year = uint16_t(c.begin);
        item.end.year = uint16_t(c.end);
        item.begin.month = item.end.month = 1;
        item.begin.day = item.end.day = 1;
        item.type = uint32_t(records.size());
        records.push_back(item);
    }
    LogCapture log;
    const QDateTime day = QDateTime(QDate(2021, 3, 3), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(RsRecordQuery::RemoveIncorrectRecords(day, records, last), 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, 1u);
    EXPECT_EQ(records[1].type, 2u);
    EXPECT_EQ(records[2].type, 3u);
    EXPECT_NE(log.Find("Incorrect Record: Request_Date=03/03 00:00:00 | Rec.Begin.Year=2009 | Rec.End.Year=2010 "), -1);
    EXPECT_NE(log.Find("FOUND & REMOVE 3 INCORRECT records"), -1);
    RecordsList plausible(2);
    plausible[0].begin.year = plausible[0].end.year = 2015;
    plausible[1].begin.year = plausible[1].end.year = 2016;
    for (RecordItem& item : plausible) {
        item.begin.month = item.end.month = 1;
        item.begin.day = item.end.day = 1;
    }
    EXPECT_EQ(RsRecordQuery::RemoveIncorrectRecords(day, plausible, last), 0);
}

TEST(RecordFilter, MonthLengths)
{
    EXPECT_EQ(RsRecordQuery::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(RsRecordQuery::DaysInMonth(2100, 2), 28);
    EXPECT_EQ(RsRecordQuery::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(RsRecordQuery::DaysInMonth(2023, 12), 31);
    EXPECT_EQ(RsRecordQuery::DaysInMonth(2023, 13), 0);
}

}  // namespace
