// Live previews, record queries, record play and downloads of the recorder
// network library against a simulated recorder in this process.

#include "AviFileReader.h"
#include "PacedWriteGate.h"
#include "RsNetTestSupport.h"

#include "RsFrameFormat.h"
#include "RecorderRecordDatabase.h"
#include "RsNetAviWriter.h"

#include <QImage>

#include <atomic>
#include <future>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace rsnettest;

namespace {

// The size of a JPEG picture. Decoded on a thread of its own: Qt keeps data for
// each thread it adopts until that thread ends, and the main thread ends only
// after the leak check.
QSize JpegSize(const uint8_t* data, size_t size)
{
    QSize result;
    std::thread([&] { result = QImage::fromData(data, static_cast<int>(size), "JPEG").size(); }).join();
    return result;
}

class RsNetMediaTest : public RsNetTest {
protected:
    recsim::RecorderSimulator m_sim{recsim::Config::Make(4, "admin", "secret")};
    Session m_session;
    RSNetConnHandle m_handle = 0;

    void SetUp() override
    {
        RsNetTest::SetUp();
        ASSERT_TRUE(m_sim.Start());
        m_handle = Login(m_session, m_sim);
    }
    void TearDown() override
    {
        RSNetConnectionStop(&m_handle);
        RsNetTest::TearDown();
    }

    RSNetPreviewHandle StartPreview(Session::Preview& preview, int channel, uint8_t stream)
    {
        preview.session = &m_session;
        RSNetPreviewRecord record{};
        record.channel = channel;
        record.streamType = stream;
        record.one = 1;
        record.dataCallback = &Session::OnPreviewData;
        record.user = &preview;
        return RSNetStartPreview(m_handle, &record);
    }
    size_t Frames(Session::Preview& p)
    {
        return m_session.log.Read<size_t>([&] { return p.frames.size(); });
    }
    // A recorded second of yesterday, on channel 0.
    recsim::RecordSpan YesterdaysRecord()
    {
        const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(m_sim.Now()) - 86400;
        const auto records = m_sim.Records().RecordsOfDay(0, yesterday, m_sim.Now());
        EXPECT_FALSE(records.empty());
        return records.empty() ? recsim::RecordSpan{} : records.front();
    }
};

TEST_F(RsNetMediaTest, PreviewOpensThenDeliversFramesWithValidHeaders)
{
    Session::Preview main;
    Session::Preview sub;
    RSNetPreviewHandle mainHandle = StartPreview(main, 1, 0);
    RSNetPreviewHandle subHandle = StartPreview(sub, 2, 1);
    ASSERT_NE(mainHandle, 0u);
    ASSERT_NE(subHandle, 0u);
    ASSERT_TRUE(m_session.log.WaitFor([&] { return main.frames.size() >= 30 && sub.frames.size() >= 5; }));

    const auto codes = m_session.log.Read<std::vector<uint32_t>>([&] { return main.codes; });
    EXPECT_EQ(codes, (std::vector<uint32_t>{RSNetMsgPreviewOpening, RSNetMsgPreviewOpenSuccess}));
    const auto frames = m_session.log.Read<std::vector<std::vector<uint8_t>>>([&] { return main.frames; });
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        rsframe::FrameHeader h;
        ASSERT_TRUE(rsframe::ReadHeader(frames[i].data(), frames[i].size(), h));
        EXPECT_EQ(h.kind, i % 25 == 0 ? rsframe::kKindKey : rsframe::kKindPicture);
        EXPECT_EQ(h.width, 704);
        EXPECT_EQ(h.height, 576);
        EXPECT_EQ(h.fps, 25);
        if (i > 0) {
            EXPECT_EQ(h.sequence, sequence + 1);
        }
        sequence = h.sequence;
        EXPECT_NEAR(static_cast<double>(h.timeUs) / 1e6, static_cast<double>(m_sim.Now()), 5.0);
    }
    // The picture is a JPEG of the stream's size.
    rsframe::FrameHeader h;
    rsframe::ReadHeader(frames[0].data(), frames[0].size(), h);
    EXPECT_EQ(JpegSize(frames[0].data() + rsframe::kHeaderSize, h.payloadLength), QSize(704, 576));
    rsframe::FrameHeader subHeader;
    ASSERT_TRUE(rsframe::ReadHeader(sub.frames[0].data(), sub.frames[0].size(), subHeader));
    EXPECT_EQ(subHeader.width, 352);

    // After the stop returns, nothing more for that preview, while the other goes on.
    RSNetStopPreview(m_handle, &mainHandle);
    m_session.log.Add([&] { main.stopped = true; });
    const size_t subFrames = Frames(sub);
    ASSERT_TRUE(m_session.log.WaitFor([&] { return sub.frames.size() >= subFrames + 10; }));
    EXPECT_EQ(m_session.log.Read<int>([&] { return main.afterStop; }), 0);
    RSNetStopPreview(m_handle, &subHandle);
}

TEST_F(RsNetMediaTest, PreviewRefusalsAndWaitingForLogin)
{
    Session::Preview p;
    EXPECT_EQ(StartPreview(p, 7, 0), 0u);  // no such channel
    EXPECT_EQ(StartPreview(p, 0, 2), 0u);  // no mobile stream on this channel
    recsim::Faults faults;
    faults.refusePreview = true;
    m_sim.SetFaults(faults);
    EXPECT_EQ(StartPreview(p, 0, 0), 0u);
    m_sim.SetFaults(recsim::Faults{});

    // Asked for while the connection is down: waits, then opens after the login.
    faults = recsim::Faults{};
    faults.refuseConnections = true;
    m_sim.SetFaults(faults);
    m_sim.DropConnections();
    ASSERT_TRUE(m_session.WaitForCode(RSNetMsgConnectClosed));
    Session::Preview waiting;
    RSNetPreviewHandle handle = StartPreview(waiting, 0, 0);
    ASSERT_NE(handle, 0u);
    m_sim.SetFaults(recsim::Faults{});
    ASSERT_TRUE(m_session.log.WaitFor([&] { return waiting.frames.size() >= 3; }));
    EXPECT_EQ(m_session.log.Read<std::vector<uint32_t>>([&] { return waiting.codes; }),
              (std::vector<uint32_t>{RSNetMsgPreviewWaitLogin, RSNetMsgPreviewOpening, RSNetMsgPreviewOpenSuccess}));
    RSNetStopPreview(m_handle, &handle);
}

TEST_F(RsNetMediaTest, PreviewCarriesAudioAndShowsInjectedSequenceGaps)
{
    recsim::Config config = recsim::Config::Make(1, "admin", "secret");
    config.channels[0].audio = true;
    config.channels[0].sequenceGapEvery = 5;
    config.channels[0].streams[0] = {320, 240, 25, 10};
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());
    Session session;
    RSNetConnHandle connection = Login(session, sim);
    Session::Preview p;
    p.session = &session;
    RSNetPreviewRecord record{};
    record.one = 1;
    record.dataCallback = &Session::OnPreviewData;
    record.user = &p;
    RSNetPreviewHandle handle = RSNetStartPreview(connection, &record);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(session.log.WaitFor([&] { return p.frames.size() >= 40; }));
    RSNetStopPreview(connection, &handle);
    RSNetConnectionStop(&connection);

    int pictures = 0;
    int audio = 0;
    int gaps = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < p.frames.size(); ++i) {
        rsframe::FrameHeader h;
        ASSERT_TRUE(rsframe::ReadHeader(p.frames[i].data(), p.frames[i].size(), h));
        if (h.kind == rsframe::kKindAudio) {
            ++audio;
            EXPECT_EQ(h.width, 0);
        } else {
            EXPECT_EQ(h.kind, pictures % 10 == 0 ? rsframe::kKindKey : rsframe::kKindPicture);
            EXPECT_EQ(h.width, 320);
            ++pictures;
        }
        if (i > 0 && h.sequence != previous + 1) {
            EXPECT_EQ(h.sequence, previous + 2);
            ++gaps;
        }
        previous = h.sequence;
    }
    // Each picture is followed by its audio frame; the stop may fall between the two.
    EXPECT_GE(audio, pictures - 1);
    EXPECT_LE(audio, pictures);
    EXPECT_EQ(gaps, (pictures - 1) / 5);
}

// A preview stopped from inside its own data callback. Its status codes come
// through the session's callback, which reads the user data as a preview.
struct SelfStopping : Session::Preview {
    RSNetConnHandle connection = 0;
    RSNetPreviewHandle handle = 0;
    // Frames may come before the start has returned the handle on a loaded machine.
    std::atomic<bool> handleKnown{false};
    std::atomic<int> calls{0};
};
int64_t StopInData(const uint8_t*, uint32_t, void* user)
{
    auto* s = static_cast<SelfStopping*>(static_cast<Session::Preview*>(user));
    if (++s->calls == 3) {
        EXPECT_TRUE(WaitUntil([&] { return s->handleKnown.load(); }));
        RSNetStopPreview(s->connection, &s->handle);
    }
    return 0;
}

TEST_F(RsNetMediaTest, PreviewStoppedFromItsOwnCallback)
{
    SelfStopping self;
    self.connection = m_handle;
    RSNetPreviewRecord record{};
    record.channel = 0;
    record.one = 1;
    record.dataCallback = &StopInData;
    self.session = &m_session;
    record.user = static_cast<Session::Preview*>(&self);
    self.handle = RSNetStartPreview(m_handle, &record);
    self.handleKnown = true;
    ASSERT_NE(self.handle, 0u);
    Session::Preview witness;
    RSNetPreviewHandle w = StartPreview(witness, 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return self.calls.load() >= 3; }));
    ASSERT_TRUE(m_session.log.WaitFor([&] { return witness.frames.size() >= 25; }));
    EXPECT_EQ(self.calls.load(), 3);
    RSNetStopPreview(m_handle, &w);
}

struct DayAnswers {
    std::vector<RSNetRecordItem> items;
    std::vector<RSNetDayRecord> days;
    std::thread::id thread;
};
void OnRecord(const void* item, void* user)
{
    auto* a = static_cast<DayAnswers*>(user);
    RSNetRecordItem r;
    std::memcpy(&r, item, sizeof(r));
    a->items.push_back(r);
    a->thread = std::this_thread::get_id();
}
void OnDay(const void* day, void* user)
{
    auto* a = static_cast<DayAnswers*>(user);
    RSNetDayRecord d;
    std::memcpy(&d, day, sizeof(d));
    a->days.push_back(d);
    a->thread = std::this_thread::get_id();
}
// A query for the records of a channel's whole day, each handed to the answers.
RSNetRecordQuery DayRecordsQuery(int channel, int64_t dayStart, DayAnswers& day)
{
    RSNetRecordQuery query{};
    query.kind = RSNET_QUERY_DAY_RECORDS;
    query.channel = channel;
    query.begin = SdkTime(dayStart);
    query.end = SdkTime(dayStart + 86399);
    query.typeFilter = -1;
    query.recordCallback = &OnRecord;
    query.user = &day;
    return query;
}

TEST_F(RsNetMediaTest, RecordQueriesByDayAndByMonthAnswerBeforeReturning)
{
    const int64_t now = m_sim.Now();
    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(now) - 86400;
    DayAnswers day;
    RSNetRecordQuery query = DayRecordsQuery(2, yesterday, day);
    ASSERT_NE(RSNetQueryRecordEx(m_handle, &query), 0);
    EXPECT_EQ(day.thread, std::this_thread::get_id());
    const auto expected = m_sim.Records().RecordsOfDay(2, yesterday, now);
    ASSERT_EQ(day.items.size(), expected.size());
    ASSERT_GE(expected.size(), 20u);  // an hour a record, a few gaps
    std::set<uint32_t> types;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Seconds(day.items[i].begin), expected[i].begin);
        EXPECT_EQ(Seconds(day.items[i].end), expected[i].end);
        EXPECT_EQ(day.items[i].type, expected[i].type);
        types.insert(day.items[i].type);
        // The size is what a download of the record gives: one picture a second, all of one size.
        const uint64_t pictures = static_cast<uint64_t>(expected[i].end - expected[i].begin + 1);
        EXPECT_EQ(day.items[i].size % pictures, 0u) << i;
        EXPECT_EQ(day.items[i].size / pictures, day.items[0].size / (expected[0].end - expected[0].begin + 1)) << i;
    }
    EXPECT_GT(day.items[0].size, 0u);
    EXPECT_EQ(types, (std::set<uint32_t>{RSNET_RECORD_NORMAL, RSNET_RECORD_ALARM, RSNET_RECORD_MOTION}));

    // Months: days with records of the channels in the mask, and only those.
    const RSNetDateTime today = SdkTime(now);
    RSNetRecordQuery month{};
    month.kind = RSNET_QUERY_MONTH_DAYS;
    month.channel = 0x3;
    month.begin = today;
    month.begin.day = 1;
    month.begin.hour = month.begin.minute = month.begin.second = 0;
    month.end = today;
    month.end.day = 28;  // enough for the check below whatever the month
    month.end.hour = 23;
    month.end.minute = month.end.second = 59;
    month.dayCallback = &OnDay;
    DayAnswers days;
    month.user = &days;
    ASSERT_NE(RSNetQueryRecordEx(m_handle, &month), 0);
    EXPECT_EQ(days.thread, std::this_thread::get_id());
    std::set<int> reported;
    for (const auto& d : days.days) {
        EXPECT_EQ(d.year, today.year);
        EXPECT_EQ(d.month, today.month);
        reported.insert(d.day);
    }
    const int lastDay = std::min<int>(today.day, 28);
    for (int d = std::max(1, today.day - 6); d <= lastDay; ++d) {
        EXPECT_TRUE(reported.count(d)) << "day " << d;
    }
    EXPECT_FALSE(reported.count(today.day - 8 > 0 ? today.day - 8 : 99));

    recsim::Config quiet = recsim::Config::Make(1, "admin", "secret");
    quiet.channels[0].recording = false;
    recsim::RecorderSimulator none(quiet);
    ASSERT_TRUE(none.Start());
    Session s;
    RSNetConnHandle h = Login(s, none);
    DayAnswers empty;
    month.user = &empty;
    month.channel = 0x1;
    ASSERT_NE(RSNetQueryRecordEx(h, &month), 0);
    EXPECT_TRUE(empty.days.empty());
    RSNetConnectionStop(&h);
}

struct PlayLog {
    CallbackLog log;
    std::vector<uint32_t> codes;
    std::vector<rsframe::FrameHeader> frames;
    bool stopped = false;
    int afterStop = 0;
    RSNetRecordPlayHandle handle = 0;
    int stopAfter = 0;  // stop from inside the data callback after this many frames
    // When set, its clock as each frame came.
    const recsim::RecorderSimulator* recorder = nullptr;
    std::vector<int64_t> cameAtUs;
};
void OnPlayStatus(uint32_t code, void* user)
{
    auto* p = static_cast<PlayLog*>(user);
    p->log.Add([&] {
        p->afterStop += p->stopped ? 1 : 0;
        p->codes.push_back(code);
    });
}
int32_t OnPlayData(const uint8_t* frame, uint32_t length, void* user)
{
    auto* p = static_cast<PlayLog*>(user);
    rsframe::FrameHeader h;
    const bool ok = rsframe::ReadHeader(frame, length, h);
    bool stopNow = false;
    p->log.Add([&] {
        p->afterStop += p->stopped ? 1 : 0;
        if (ok) {
            p->frames.push_back(h);
            if (p->recorder != nullptr) {
                p->cameAtUs.push_back(p->recorder->NowUs());
            }
        }
        stopNow = p->stopAfter != 0 && static_cast<int>(p->frames.size()) == p->stopAfter;
    });
    if (stopNow) {
        RSNetStopRecordPlay(&p->handle);
        p->log.Add([&] { p->stopped = true; });
    }
    return 1;
}

TEST_F(RsNetMediaTest, RecordPlayStartsAtTheSecondAndSendsMoreOnEachRequest)
{
    const recsim::RecordSpan span = YesterdaysRecord();
    const int64_t start = span.begin + 600;
    RSNetRecordPlayParam param{};
    param.channel = 0;
    param.minusOne = -1;
    param.begin = SdkTime(start);
    param.end = param.begin;
    param.end.hour = 23;
    param.end.minute = 59;
    param.end.second = 59;
    param.dataCallback = &OnPlayData;
    param.statusCallback = &OnPlayStatus;
    PlayLog play;
    param.UserParam = &play;
    play.handle = RSNetStartRecordPlayEx(m_handle, &param);
    ASSERT_NE(play.handle, 0u);
    ASSERT_TRUE(play.log.WaitFor([&] { return play.frames.size() == 50; }));
    EXPECT_EQ(play.log.Read<std::vector<uint32_t>>([&] { return play.codes; }),
              (std::vector<uint32_t>{RSNetMsgRecordPlayOpenStream, RSNetMsgRecordPlayOpenStreamSuccess}));
    const auto first = play.log.Read<rsframe::FrameHeader>([&] { return play.frames[0]; });
    EXPECT_EQ(first.timeUs, static_cast<uint64_t>(start) * 1000000u);
    EXPECT_EQ(first.kind, rsframe::kKindKey);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_NE(RSNetReqRecordData(play.handle), 0);
        ASSERT_TRUE(play.log.WaitFor([&] { return play.frames.size() == 50u + 50u * round; }));
    }
    const auto frames = play.log.Read<std::vector<rsframe::FrameHeader>>([&] { return play.frames; });
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].timeUs - frames[i - 1].timeUs, 40000u);
        EXPECT_EQ(frames[i].sequence, frames[i - 1].sequence + 1);
    }
    RSNetStopRecordPlay(&play.handle);
    play.log.Add([&] { play.stopped = true; });
    EXPECT_EQ(RSNetReqRecordData(play.handle), 0);

    // Stopped from inside its own data callback; and refused.
    PlayLog selfStop;
    selfStop.stopAfter = 10;
    param.UserParam = &selfStop;
    {
        // The handle is read by the data callback only after the start returned.
        std::lock_guard<std::mutex> lock(selfStop.log.Mutex());
        selfStop.handle = RSNetStartRecordPlayEx(m_handle, &param);
        ASSERT_NE(selfStop.handle, 0u);
    }
    ASSERT_TRUE(selfStop.log.WaitFor([&] { return selfStop.stopped; }));
    recsim::Faults faults;
    faults.refuseRecordPlay = true;
    m_sim.SetFaults(faults);
    PlayLog refused;
    param.UserParam = &refused;
    EXPECT_EQ(RSNetStartRecordPlayEx(m_handle, &param), 0u);
    m_sim.SetFaults(recsim::Faults{});

    // A witness play runs through a burst; the stopped ones stay silent.
    PlayLog witness;
    param.UserParam = &witness;
    witness.handle = RSNetStartRecordPlayEx(m_handle, &param);
    ASSERT_TRUE(witness.log.WaitFor([&] { return witness.frames.size() == 50; }));
    RSNetStopRecordPlay(&witness.handle);
    EXPECT_EQ(play.log.Read<int>([&] { return play.afterStop; }), 0);
    EXPECT_EQ(selfStop.log.Read<int>([&] { return selfStop.afterStop; }), 0);
    EXPECT_EQ(selfStop.log.Read<size_t>([&] { return selfStop.frames.size(); }), 10u);
    EXPECT_TRUE(refused.codes.empty() || refused.codes == std::vector<uint32_t>{RSNetMsgRecordPlayOpenStream});
}

TEST_F(RsNetMediaTest, RecordPlayReportsNoDataAfterTheLastRecord)
{
    // Starting in the last minute of the recorded time: a few frames, then 301.
    const int64_t now = m_sim.Now();
    RSNetRecordPlayParam param{};
    param.channel = 0;
    param.minusOne = -1;
    param.begin = SdkTime(now - 1);
    param.end = SdkTime(now - 1);  // one second asked for
    param.dataCallback = &OnPlayData;
    param.statusCallback = &OnPlayStatus;
    PlayLog play;
    param.UserParam = &play;
    // The current hour may be a gap; then there is nothing at all, which must also end in 301.
    play.handle = RSNetStartRecordPlayEx(m_handle, &param);
    ASSERT_NE(play.handle, 0u);
    ASSERT_TRUE(play.log.WaitFor([&] {
        return std::find(play.codes.begin(), play.codes.end(), RSNetMsgRecordPlayNoData) != play.codes.end();
    }));
    EXPECT_LE(play.log.Read<size_t>([&] { return play.frames.size(); }), 25u);
    RSNetStopRecordPlay(&play.handle);
}

// Two record plays: one of the last second of yesterday, and one from the recorder's
// now to an hour after it. Each says "no data" once it has sent what the recorder
// holds. Asked for more then, as a player short of pictures asks, the second sends
// each picture as the recorder records it, none before the recorder's clock has
// reached it, and says nothing more; the first, whose range is over, sends nothing.
TEST_F(RsNetMediaTest, ARecordPlayThatReachesTheRecordersNowSendsWhatItRecordsNext)
{
    const int64_t lastHourOfYesterday = recsim::RecorderRecordDatabase::DayStart(m_sim.Now()) - 3600;
    int channel = 0;
    while (recsim::RecorderRecordDatabase::IsGap(channel, lastHourOfYesterday)) {
        ++channel;  // one channel in eleven has a given hour as its gap
    }
    const auto start = [&](PlayLog& play, int ch, int64_t begin, int64_t end) {
        RSNetRecordPlayParam param{};
        param.channel = ch;
        param.minusOne = -1;
        param.begin = SdkTime(begin);
        param.end = SdkTime(end);
        param.dataCallback = &OnPlayData;
        param.statusCallback = &OnPlayStatus;
        param.UserParam = &play;
        play.recorder = &m_sim;
        play.handle = RSNetStartRecordPlayEx(m_handle, &param);
        ASSERT_NE(play.handle, 0u);
    };
    const auto toldNoData = [](PlayLog& play) {
        return play.log.WaitFor([&] {
            return std::find(play.codes.begin(), play.codes.end(), RSNetMsgRecordPlayNoData) != play.codes.end();
        });
    };
    const std::vector<uint32_t> toldOnce{RSNetMsgRecordPlayOpenStream, RSNetMsgRecordPlayOpenStreamSuccess,
                                         RSNetMsgRecordPlayNoData};
    PlayLog ended;
    ASSERT_NO_FATAL_FAILURE(start(ended, channel, lastHourOfYesterday + 3599, lastHourOfYesterday + 3599));
    ASSERT_TRUE(toldNoData(ended));
    PlayLog follows;
    ASSERT_NO_FATAL_FAILURE(start(follows, 1, m_sim.Now(), m_sim.Now() + 3600));
    // Enough for the pictures up to the recorder's clock, whenever in its second it starts.
    ASSERT_NE(RSNetReqRecordData(follows.handle), 0);
    ASSERT_TRUE(toldNoData(follows));
    const int64_t caughtUpUs = m_sim.NowUs();

    for (int request = 0; request < 3; ++request) {
        ASSERT_NE(RSNetReqRecordData(ended.handle), 0);
        ASSERT_NE(RSNetReqRecordData(follows.handle), 0);
    }
    ASSERT_TRUE(follows.log.WaitFor([&] {
        return !follows.frames.empty() && int64_t(follows.frames.back().timeUs) >= caughtUpUs + 3000000;
    })) << "the record play that reached the recorder's now sends nothing it records after";

    const auto frames = follows.log.Read<std::vector<rsframe::FrameHeader>>([&] { return follows.frames; });
    const auto cameAt = follows.log.Read<std::vector<int64_t>>([&] { return follows.cameAtUs; });
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_LE(int64_t(frames[i].timeUs), cameAt[i]) << "picture " << i << " came before it was recorded";
        if (i > 0) {
            EXPECT_EQ(frames[i].timeUs - frames[i - 1].timeUs, 40000u) << i;
        }
    }
    EXPECT_EQ(follows.log.Read<std::vector<uint32_t>>([&] { return follows.codes; }), toldOnce);
    // The record play of yesterday had its requests seconds before these pictures.
    EXPECT_EQ(ended.log.Read<std::vector<uint32_t>>([&] { return ended.codes; }), toldOnce);
    const auto endedFrames = ended.log.Read<std::vector<rsframe::FrameHeader>>([&] { return ended.frames; });
    ASSERT_EQ(endedFrames.size(), 25u);
    EXPECT_EQ(endedFrames.back().timeUs, uint64_t(lastHourOfYesterday + 3599) * 1000000u + 960000u);
    RSNetStopRecordPlay(&ended.handle);
    RSNetStopRecordPlay(&follows.handle);
}

struct DownloadLog {
    CallbackLog log;
    std::vector<std::pair<uint32_t, int32_t>> codes;
    bool Ended() const
    {
        for (const auto& c : codes) {
            if (c.first >= 290 && c.first <= 294 && c.first != 291) {
                return true;
            }
        }
        return false;
    }
};
void OnDownload(uint32_t code, int32_t value, void* user)
{
    auto* d = static_cast<DownloadLog*>(user);
    d->log.Add([&] { d->codes.emplace_back(code, value); });
}

// Filled in place, because the record's path points into the record itself.
void FillDownloadRecord(RSNetDownloadRecord& record, const RSNetRecordItem& item, const std::string& path,
                        RSNetDownloadCallback callback, void* user)
{
    record = RSNetDownloadRecord{};
    record.channel = 0;
    record.record = &item;
    std::strncpy(record.pathText, path.c_str(), sizeof(record.pathText) - 1);
    record.path = record.pathText;
    record.callback = callback;
    record.user = user;
    record.two = 2;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RsNetDownloadTest : public RsNetMediaTest {
protected:
    std::string m_path;
    void SetUp() override
    {
        RsNetMediaTest::SetUp();
        m_path = "/tmp/quorel-rsnet-download-" + std::to_string(::getpid()) + ".avi";
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        RsNetMediaTest::TearDown();
    }
    RSNetDownloadHandle Start(DownloadLog& log, const RSNetRecordItem& item, const std::string& path)
    {
        RSNetDownloadRecord record;
        FillDownloadRecord(record, item, path, &OnDownload, &log);
        return RSNetStartDownloadRecord(m_handle, &record);
    }
    RSNetRecordItem TenSeconds()
    {
        const recsim::RecordSpan span = YesterdaysRecord();
        RSNetRecordItem item{};
        item.begin = SdkTime(span.begin + 100);
        item.end = SdkTime(span.begin + 109);
        item.type = span.type;
        return item;
    }
};

TEST_F(RsNetDownloadTest, WritesAPlayableMotionJpegAviWithProgressThenCompleteThenFinished)
{
    DownloadLog log;
    RSNetDownloadHandle handle = Start(log, TenSeconds(), m_path);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(log.log.WaitFor([&] { return log.Ended(); }));
    const auto codes = log.log.Read<std::vector<std::pair<uint32_t, int32_t>>>([&] { return log.codes; });
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 2].first, static_cast<uint32_t>(RSNetMsgDownloadRecordComplete));
    EXPECT_EQ(codes.back().first, static_cast<uint32_t>(RSNetMsgDownloadFinished));
    int32_t last = 0;
    for (size_t i = 0; i + 2 < codes.size(); ++i) {
        EXPECT_EQ(codes[i].first, static_cast<uint32_t>(RSNetMsgDownloadProgress));
        EXPECT_GT(codes[i].second, last);
        last = codes[i].second;
    }
    EXPECT_EQ(last, 100);
    RSNetStopDownloadRecord(&handle);  // after the end: harmless

    const std::vector<uint8_t> avi = ReadFile(m_path);
    const AviFile file = ReadAviFile(avi);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.riffs.size(), 1u);
    EXPECT_EQ(file.riffs[0].size, avi.size() - 8);
    EXPECT_EQ(file.handler, "vidsMJPG");
    EXPECT_EQ(file.avihFrames, 10u);
    EXPECT_EQ(file.strhLength, 10u);
    EXPECT_EQ(file.dmlhFrames, 10u);
    EXPECT_EQ(file.width, 704u);
    EXPECT_EQ(file.height, 576u);
    EXPECT_EQ(file.microsPerFrame, 1000000u);  // one picture per second
    EXPECT_EQ(file.scale, 1u);
    EXPECT_EQ(file.rate, 1u);
    EXPECT_NE(Word(avi, 44) & 0x10u, 0u);  // has an index
    EXPECT_EQ(Word(avi, 56), 1u);          // streams
    // Both indexes name the ten key pictures of the movi list, each a JPEG.
    ASSERT_EQ(file.movi.size(), 10u);
    EXPECT_EQ(file.indexed, file.movi);
    EXPECT_EQ(file.idx1, file.movi);
    for (const AviFile::Picture& p : file.movi) {
        EXPECT_EQ(avi[p.data], 0xFF);
        EXPECT_EQ(avi[p.data + 1], 0xD8);
    }
    EXPECT_EQ(JpegSize(avi.data() + file.movi.back().data, file.movi.back().size), QSize(704, 576));
}

TEST_F(RsNetDownloadTest, FailuresEndWithTheirCodeAndLeaveNoFile)
{
    struct Case {
        const char* what;
        uint32_t failCode;  // injected by the recorder
        bool outsideRecords;
        bool unwritablePath;
        uint32_t code;
    } cases[] = {
        {"no such record", 0, true, false, RSNetMsgDownloadNoFile},
        {"recorder reports missing file", RSNetMsgDownloadNoFile, false, false, RSNetMsgDownloadNoFile},
        {"download failed", RSNetMsgDownloadFailed, false, false, RSNetMsgDownloadFailed},
        {"recorder reports store failure", RSNetMsgDownloadStoreFailed, false, false, RSNetMsgDownloadStoreFailed},
        {"file cannot be written", 0, false, true, RSNetMsgDownloadStoreFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recsim::Faults faults;
        faults.downloadFailCode = c.failCode;
        m_sim.SetFaults(faults);
        RSNetRecordItem item = TenSeconds();
        if (c.outsideRecords) {
            item.begin = SdkTime(m_sim.Now() - 40 * 86400);
            item.end = SdkTime(m_sim.Now() - 40 * 86400 + 10);
        }
        const std::string path = c.unwritablePath ? "/nonexistent-dir/x.avi" : m_path;
        DownloadLog log;
        RSNetDownloadHandle handle = Start(log, item, path);
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(log.log.WaitFor([&] { return log.Ended(); }));
        const auto codes = log.log.Read<std::vector<std::pair<uint32_t, int32_t>>>([&] { return log.codes; });
        EXPECT_EQ(codes.back().first, c.code);
        for (const auto& code : codes) {
            EXPECT_NE(code.first, static_cast<uint32_t>(RSNetMsgDownloadRecordComplete));
            EXPECT_NE(code.first, static_cast<uint32_t>(RSNetMsgDownloadFinished));
        }
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        RSNetStopDownloadRecord(&handle);
    }
    recsim::Faults faults;
    faults.refuseDownload = true;
    m_sim.SetFaults(faults);
    DownloadLog refused;
    EXPECT_EQ(Start(refused, TenSeconds(), m_path), 0u);
    EXPECT_NE(::access(m_path.c_str(), F_OK), 0);
}

TEST_F(RsNetDownloadTest, StoppedDownloadCallsNoMoreAndRemovesItsFile)
{
    const recsim::RecordSpan span = YesterdaysRecord();
    RSNetRecordItem item{};
    item.begin = SdkTime(span.begin);
    item.end = SdkTime(span.end);  // an hour: far longer than this test
    DownloadLog log;
    RSNetDownloadHandle handle = Start(log, item, m_path);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(log.log.WaitFor([&] { return !log.codes.empty(); }));
    RSNetStopDownloadRecord(&handle);
    const size_t seen = log.log.Read<size_t>([&] { return log.codes.size(); });
    // A second, short download runs to its end meanwhile.
    DownloadLog witness;
    const std::string other = m_path + ".2";
    RSNetDownloadHandle w = Start(witness, TenSeconds(), other);
    ASSERT_TRUE(witness.log.WaitFor([&] { return witness.Ended(); }));
    RSNetStopDownloadRecord(&w);
    std::remove(other.c_str());
    EXPECT_EQ(log.log.Read<size_t>([&] { return log.codes.size(); }), seen);
    // The file goes once the disk has taken what was on its way to it.
    EXPECT_TRUE(WaitUntil([&] { return ::access(m_path.c_str(), F_OK) != 0; }));
}

// A callback that, once it runs, keeps its thread until released.
struct HeldCallback : Session::Preview {
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false;
    bool released = false;

    void Hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (released) {
            return;
        }
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
        inside = false;
        cv.notify_all();
    }
    bool WaitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, kWait, [&] { return inside; });
    }
    bool Inside()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return inside;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }
};
int64_t HoldInPreview(const uint8_t*, uint32_t, void* user)
{
    static_cast<HeldCallback*>(static_cast<Session::Preview*>(user))->Hold();
    return 0;
}
int32_t HoldInPlay(const uint8_t*, uint32_t, void* user)
{
    static_cast<HeldCallback*>(user)->Hold();
    return 0;
}
void HoldInPlayStatus(uint32_t, void*) {}
void HoldInDownload(uint32_t, int32_t, void* user)
{
    static_cast<HeldCallback*>(user)->Hold();
}

// A preview, record play or download stopped while its connection is being stopped
// on another thread, with one of its callbacks under way: the stop call returns only
// once that callback is over, as it does when it comes first. Its owner frees what
// the callback reaches as soon as the stop returns (a tile's stream ending at a logout).
TEST_F(RsNetDownloadTest, AStopWhileItsConnectionStopsReturnsOnlyOnceItsCallbackIsOver)
{
    const recsim::RecordSpan span = YesterdaysRecord();
    const struct {
        const char* what;
        std::function<uint64_t(HeldCallback&, RSNetConnHandle)> start;
        std::function<void(uint64_t, RSNetConnHandle)> stop;
    } cases[] = {
        {"a preview",
         [](HeldCallback& held, RSNetConnHandle connection) -> uint64_t {
             RSNetPreviewRecord record{};
             record.channel = 0;
             record.one = 1;
             record.dataCallback = &HoldInPreview;
             record.user = static_cast<Session::Preview*>(&held);
             return RSNetStartPreview(connection, &record);
         },
         [](uint64_t handle, RSNetConnHandle connection) {
             RSNetPreviewHandle h = handle;
             RSNetStopPreview(connection, &h);
         }},
        {"a record play",
         [&](HeldCallback& held, RSNetConnHandle connection) -> uint64_t {
             RSNetRecordPlayParam param{};
             param.channel = 0;
             param.minusOne = -1;
             param.begin = SdkTime(span.begin);
             param.end = SdkTime(span.end);
             param.dataCallback = &HoldInPlay;
             param.statusCallback = &HoldInPlayStatus;
             param.UserParam = &held;
             return RSNetStartRecordPlayEx(connection, &param);
         },
         [](uint64_t handle, RSNetConnHandle) {
             RSNetRecordPlayHandle h = handle;
             RSNetStopRecordPlay(&h);
         }},
        {"a download",
         [&](HeldCallback& held, RSNetConnHandle connection) -> uint64_t {
             RSNetRecordItem item{};
             item.begin = SdkTime(span.begin);
             item.end = SdkTime(span.end);
             RSNetDownloadRecord record;
             FillDownloadRecord(record, item, m_path, &HoldInDownload, &held);
             return RSNetStartDownloadRecord(connection, &record);
         },
         [](uint64_t handle, RSNetConnHandle) {
             RSNetDownloadHandle h = handle;
             RSNetStopDownloadRecord(&h);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        const RSNetConnHandle connection = Login(session, m_sim);
        ASSERT_NE(connection, 0u);
        HeldCallback held;
        held.session = &session;
        const uint64_t handle = c.start(held, connection);
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(held.WaitInside());

        // The connection's stop waits for the callback under way.
        std::thread stopping([connection] {
            RSNetConnHandle stopped = connection;
            RSNetConnectionStop(&stopped);
        });
        uint8_t info[RSNET_DEVICE_INFO_SIZE];
        EXPECT_TRUE(WaitUntil([&] { return RSNetGetDevInfo(connection, info, sizeof info) == 0; }));

        std::atomic<bool> returned{false};
        std::atomic<bool> returnedWhileInside{false};
        std::thread stop([&] {
            c.stop(handle, connection);
            returnedWhileInside = held.Inside();
            returned = true;
        });
        // It must not return while the callback holds its thread: given a while to do so
        // wrongly, then the callback is let go.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!returned && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        held.Release();
        stop.join();
        stopping.join();
        EXPECT_FALSE(returnedWhileInside.load()) << "the stop returned while its callback ran";
        std::remove(m_path.c_str());
    }
}

// A download whose disk takes nothing for a while fills its queue and holds
// the recorder's sending of it; live pictures and answers of the same recorder
// go on meanwhile, and the download is written whole once the disk takes again.
TEST_F(RsNetDownloadTest, LivePicturesAndAnswersOfTheRecorderGoOnWhileADownloadWaitsForItsDisk)
{
    Session::Preview live;
    RSNetPreviewHandle preview = StartPreview(live, 1, 1);
    ASSERT_NE(preview, 0u);
    ASSERT_TRUE(m_session.log.WaitFor([&] { return !live.frames.empty(); }));

    // An hour of record: more than the queue and the sockets hold.
    const recsim::RecordSpan span = YesterdaysRecord();
    RSNetRecordItem item{};
    item.begin = SdkTime(span.begin);
    item.end = SdkTime(span.end);
    auto disk = PacedWriteGate::Install();
    disk->Hold();
    DownloadLog log;
    RSNetDownloadHandle handle = Start(log, item, m_path);
    ASSERT_NE(handle, 0u);
    RSNetQueueStats stats{};
    ASSERT_TRUE(WaitUntil([&] {
        RSNetGetQueueStats(m_handle, &stats);
        return stats.queuedBytes > RSNET_QUEUE_MAX_DATA_BYTES / 10 * 9;
    })) << stats.queuedBytes;
    const uint64_t sentWhenFull = m_sim.DownloadBytesSent();

    // Fifty more live pictures, and a day's records, while the disk holds.
    const size_t seen = Frames(live);
    EXPECT_TRUE(m_session.log.WaitFor([&] { return live.frames.size() >= seen + 50; }))
        << "live pictures stopped behind the download";
    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(m_sim.Now()) - 86400;
    for (int channel = 0; channel < 4; ++channel) {
        DayAnswers day;
        RSNetRecordQuery query = DayRecordsQuery(channel, yesterday, day);
        EXPECT_NE(RSNetQueryRecordEx(m_handle, &query), 0) << "channel " << channel;
        EXPECT_FALSE(day.items.empty()) << "channel " << channel;
    }
    EXPECT_EQ(disk->Waiting(), 1) << "the disk still holds the download";
    EXPECT_FALSE(log.log.Read<bool>([&] { return log.Ended(); }));

    disk->Release();
    PacedWriteGate::Uninstall();
    ASSERT_TRUE(log.log.WaitFor([&] { return log.Ended(); }));
    EXPECT_GT(m_sim.DownloadBytesSent(), sentWhenFull);
    const auto codes = log.log.Read<std::vector<std::pair<uint32_t, int32_t>>>([&] { return log.codes; });
    EXPECT_EQ(codes.back().first, static_cast<uint32_t>(RSNetMsgDownloadFinished));
    const AviFile file = ReadAviFile(ReadFile(m_path));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.movi.size(), size_t(span.end - span.begin + 1)) << "every picture of the record";
    RSNetGetQueueStats(m_handle, &stats);
    EXPECT_EQ(stats.droppedPictures, 0u);
    EXPECT_LE(stats.peakQueuedBytes, RSNET_QUEUE_MAX_DATA_BYTES);
    RSNetStopDownloadRecord(&handle);
    RSNetStopPreview(m_handle, &preview);
}

// A disk that stops answering holds no caller: the download's stop, the
// connection's stop and the library's release return while a write hangs, no
// callback of the download comes after, and its file goes once the disk answers.
TEST_F(RsNetDownloadTest, StopsReturnWhileTheDiskHangsAndTheFileGoesWhenItAnswers)
{
    enum Way { STOP_DOWNLOAD, STOP_CONNECTION, RELEASE };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"the download is stopped", STOP_DOWNLOAD},
        {"the connection is stopped", STOP_CONNECTION},
        {"the library is released", RELEASE},
    };
    const recsim::RecordSpan span = YesterdaysRecord();
    RSNetRecordItem item{};
    item.begin = SdkTime(span.begin);
    item.end = SdkTime(span.end);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        RSNetConnHandle connection = Login(session, m_sim);
        auto disk = PacedWriteGate::Install();
        disk->Hold();
        DownloadLog log;
        RSNetDownloadRecord record;
        FillDownloadRecord(record, item, m_path, &OnDownload, &log);
        RSNetDownloadHandle handle = RSNetStartDownloadRecord(connection, &record);
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(WaitUntil([&] { return disk->Waiting() == 1; }));
        const size_t seen = log.log.Read<size_t>([&] { return log.codes.size(); });

        // Should the stop wait for the disk, a watchdog lets the disk answer
        // after a while, so that the test ends.
        std::promise<void> stopReturned;
        std::future<void> returned = stopReturned.get_future();
        std::atomic<bool> waited{false};
        std::thread watchdog([&] {
            if (returned.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                waited = true;
                disk->Release();
            }
        });
        switch (c.way) {
        case STOP_DOWNLOAD:
            RSNetStopDownloadRecord(&handle);
            break;
        case STOP_CONNECTION:
            RSNetConnectionStop(&connection);
            break;
        case RELEASE:
            RSNetRelease();
            break;
        }
        stopReturned.set_value();
        watchdog.join();
        EXPECT_FALSE(waited) << "the stop waited for the disk";

        disk->Release();
        PacedWriteGate::Uninstall();
        EXPECT_TRUE(WaitUntil([&] { return ::access(m_path.c_str(), F_OK) != 0; })) << "the file is left";
        EXPECT_EQ(log.log.Read<size_t>([&] { return log.codes.size(); }), seen) << "a callback after the stop";
        RSNetStopDownloadRecord(&handle);
        RSNetConnectionStop(&connection);
        if (c.way == RELEASE) {
            m_handle = 0;  // released with the rest
            RsNetTest::SetUp();
        }
    }
}

struct StopOnComplete {
    DownloadLog log;
    RSNetDownloadHandle handle = 0;
};
void StopOnCompleteCallback(uint32_t code, int32_t value, void* user)
{
    auto* s = static_cast<StopOnComplete*>(user);
    s->log.log.Add([&] { s->log.codes.emplace_back(code, value); });
    if (code == RSNetMsgDownloadRecordComplete) {
        RSNetStopDownloadRecord(&s->handle);
    }
}

TEST_F(RsNetDownloadTest, StoppedFromItsCompleteCallbackGetsNoFinishedAndKeepsTheFile)
{
    StopOnComplete stopper;
    RSNetRecordItem item = TenSeconds();
    RSNetDownloadRecord record;
    FillDownloadRecord(record, item, m_path, &StopOnCompleteCallback, &stopper);
    {
        // The handle is read by the callback only after the start returned.
        std::lock_guard<std::mutex> lock(stopper.log.log.Mutex());
        stopper.handle = RSNetStartDownloadRecord(m_handle, &record);
        ASSERT_NE(stopper.handle, 0u);
    }
    ASSERT_TRUE(stopper.log.log.WaitFor([&] {
        return !stopper.log.codes.empty() && stopper.log.codes.back().first == RSNetMsgDownloadRecordComplete;
    }));
    // A second download runs to its end meanwhile; the stopped one hears nothing more.
    DownloadLog witness;
    const std::string other = m_path + ".2";
    RSNetDownloadHandle w = Start(witness, TenSeconds(), other);
    ASSERT_TRUE(witness.log.WaitFor([&] { return witness.Ended(); }));
    RSNetStopDownloadRecord(&w);
    std::remove(other.c_str());
    EXPECT_EQ(stopper.log.log.Read<uint32_t>([&] { return stopper.log.codes.back().first; }),
              static_cast<uint32_t>(RSNetMsgDownloadRecordComplete));
    // The record was reported complete: its file stays.
    EXPECT_EQ(::access(m_path.c_str(), F_OK), 0);
}

TEST_F(RsNetDownloadTest, StartRefusedBeforeLoginLeavesAnExistingFileAlone)
{
    {
        std::ofstream out(m_path, std::ios::binary);
        out << "kept";
    }
    Session refused;
    ConnectionStartRecord r = MakeRecord(refused, m_sim.Port(), "admin", "wrong");
    RSNetConnHandle h = RSNetConnectionStartEx(&r);
    ASSERT_TRUE(refused.WaitForCode(RSNetMsgLoginPasswordError));
    DownloadLog log;
    RSNetRecordItem item = TenSeconds();
    RSNetDownloadRecord record;
    FillDownloadRecord(record, item, m_path, &OnDownload, &log);
    EXPECT_EQ(RSNetStartDownloadRecord(h, &record), 0u);
    RSNetConnectionStop(&h);
    const std::vector<uint8_t> content = ReadFile(m_path);
    EXPECT_EQ(std::string(content.begin(), content.end()), "kept");
}

TEST_F(RsNetDownloadTest, ConnectionLossClosesRecordPlaysAndFailsDownloads)
{
    const recsim::RecordSpan span = YesterdaysRecord();
    RSNetRecordPlayParam param{};
    param.minusOne = -1;
    param.begin = SdkTime(span.begin);
    param.end = SdkTime(span.end);
    param.dataCallback = &OnPlayData;
    param.statusCallback = &OnPlayStatus;
    PlayLog play;
    param.UserParam = &play;
    play.handle = RSNetStartRecordPlayEx(m_handle, &param);
    ASSERT_NE(play.handle, 0u);
    RSNetRecordItem item{};
    item.begin = SdkTime(span.begin);
    item.end = SdkTime(span.end);
    DownloadLog download;
    RSNetDownloadHandle handle = Start(download, item, m_path);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(play.log.WaitFor([&] { return !play.frames.empty(); }));
    ASSERT_TRUE(download.log.WaitFor([&] { return !download.codes.empty(); }));

    m_sim.DropConnections();
    ASSERT_TRUE(play.log.WaitFor([&] {
        return std::find(play.codes.begin(), play.codes.end(), RSNetMsgRecordPlayClosed) != play.codes.end();
    }));
    ASSERT_TRUE(download.log.WaitFor([&] { return download.Ended(); }));
    EXPECT_EQ(download.log.Read<uint32_t>([&] { return download.codes.back().first; }),
              static_cast<uint32_t>(RSNetMsgDownloadFailed));
    EXPECT_NE(::access(m_path.c_str(), F_OK), 0);
    RSNetStopRecordPlay(&play.handle);
    RSNetStopDownloadRecord(&handle);
}

// The recorder keeps to the logged-in account's rights: a preview, record play,
// download or PTZ command on a channel outside them is refused and noted; the
// same request on a channel inside them is served.
TEST_F(RsNetDownloadTest, RequestsOutsideTheAccountsChannelsAreRefused)
{
    recsim::Config config = recsim::Config::Make(3, "admin", "secret");
    recsim::Account& account = config.accounts[0];
    account.liveChannels = 0x5;  // channels 0 and 2
    account.playbackChannels = 0x1;
    account.exportChannels = 0x1;
    account.ptzChannels = 0x1;
    recsim::RecorderSimulator restricted(config);
    ASSERT_TRUE(restricted.Start());
    Session session;
    RSNetConnHandle handle = Login(session, restricted);
    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(restricted.Now()) - 86400;

    const struct {
        recsim::AccountRight right;
        int channel;
        bool allowed;
    } cases[] = {
        {recsim::RIGHT_LIVE, 0, true},      {recsim::RIGHT_LIVE, 1, false},     {recsim::RIGHT_LIVE, 2, true},
        {recsim::RIGHT_PLAYBACK, 0, true},  {recsim::RIGHT_PLAYBACK, 2, false}, {recsim::RIGHT_EXPORT, 0, true},
        {recsim::RIGHT_EXPORT, 2, false},   {recsim::RIGHT_PTZ, 0, true},       {recsim::RIGHT_PTZ, 2, false},
    };
    size_t refusals = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "right " << c.right << " channel " << c.channel);
        const auto records = restricted.Records().RecordsOfDay(c.channel, yesterday, restricted.Now());
        ASSERT_FALSE(records.empty());
        RSNetRecordItem item{};
        item.begin = SdkTime(records.front().begin);
        item.end = SdkTime(records.front().begin + 2);
        bool served = false;
        if (c.right == recsim::RIGHT_LIVE) {
            Session::Preview preview;
            preview.session = &session;
            RSNetPreviewRecord record{};
            record.channel = c.channel;
            record.one = 1;
            record.dataCallback = &Session::OnPreviewData;
            record.user = &preview;
            RSNetPreviewHandle opened = RSNetStartPreview(handle, &record);
            served = opened != 0;
            RSNetStopPreview(handle, &opened);
        } else if (c.right == recsim::RIGHT_PLAYBACK) {
            RSNetRecordPlayParam param{};
            param.channel = c.channel;
            param.minusOne = -1;
            param.begin = item.begin;
            param.end = item.end;
            param.dataCallback = &OnPlayData;
            param.statusCallback = &OnPlayStatus;
            PlayLog play;
            param.UserParam = &play;
            play.handle = RSNetStartRecordPlayEx(handle, &param);
            served = play.handle != 0;
            RSNetStopRecordPlay(&play.handle);
        } else if (c.right == recsim::RIGHT_EXPORT) {
            DownloadLog log;
            RSNetDownloadRecord record;
            FillDownloadRecord(record, item, m_path, &OnDownload, &log);
            record.channel = c.channel;
            RSNetDownloadHandle download = RSNetStartDownloadRecord(handle, &record);
            served = download != 0;
            if (served) {
                EXPECT_TRUE(log.log.WaitFor([&] { return log.Ended(); }));
            }
            RSNetStopDownloadRecord(&download);
            std::remove(m_path.c_str());
        } else {
            PtzCommandRecord ptz{};
            ptz.words[0] = static_cast<uint32_t>(c.channel);
            served = RSNetPTZControl(handle, RSNET_PTZ_LEFT, &ptz) != 0;
        }
        EXPECT_EQ(served, c.allowed);
        const std::vector<recsim::RightsRefusal> noted = restricted.RightsRefusals();
        refusals += c.allowed ? 0 : 1;
        ASSERT_EQ(noted.size(), refusals);
        if (!c.allowed) {
            EXPECT_EQ(noted.back().right, c.right);
            EXPECT_EQ(noted.back().channel, c.channel);
        }
    }
    ASSERT_EQ(restricted.PtzLog().size(), 1u);
    EXPECT_EQ(restricted.PtzLog()[0].words[0], 0u);
    RSNetConnectionStop(&handle);
}

// The download's AVI writer gathers pictures into large writes: whatever the
// pictures' sizes against its buffer, every picture lies whole at the offset
// the index gives, behind its chunk header and padded to an even length.

// A picture's bytes that differ from every other picture's at every place.
std::vector<uint8_t> PatternPicture(size_t size, int seed)
{
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i) {
        p[i] = static_cast<uint8_t>(i * 7 + size_t(seed) * 13 + (i >> 9));
    }
    if (size >= 2) {
        p[0] = 0xFF;
        p[1] = 0xD8;
    }
    return p;
}

TEST(RsNetAviWriterTest, EveryPictureLiesWholeWhereTheIndexesSayInAsManyRiffChunksAsTheLimitNeeds)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        uint64_t riffLimit;
        size_t riffs;
    };
    const uint64_t kDefault = RsNetAviWriter::DEFAULT_RIFF_LIMIT;
    const Case cases[] = {
        {"a few short pictures, odd and even", {1, 2, 30001, 30000}, kDefault, 1},
        {"many pictures past several buffers' worth", std::vector<size_t>(120, 29999), kDefault, 1},
        {"one picture longer than the buffer between short ones", {1001, (3u << 19) + 1, 17, (1u << 20) - 8}, kDefault, 1},
        // A small limit stands for the 4 GiB one chunk can span: the same
        // chunks and indexes as in a file of many GiB, in a few hundred KiB.
        {"pictures past one RIFF chunk's limit", std::vector<size_t>(40, 9999), 64 * 1024, 7},
        {"a picture larger than the limit has a chunk of its own", {100, 200 * 1024 + 1, 100, 100}, 64 * 1024, 3},
        {"a limit each picture fills alone", {5000, 5001, 5002}, 1, 3},
    };
    const std::string path = "/tmp/quorel-rsnet-avi-writer-" + std::to_string(::getpid()) + ".avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> pictures;
        RsNetAviWriter writer(c.riffLimit);
        ASSERT_TRUE(writer.Open(path));
        for (size_t n = 0; n < c.sizes.size(); ++n) {
            pictures.push_back(PatternPicture(c.sizes[n], int(n)));
            ASSERT_TRUE(writer.AddPicture(pictures.back().data(), uint32_t(pictures.back().size()), 640, 480, 1));
        }
        ASSERT_TRUE(writer.Close());
        const std::vector<uint8_t> avi = ReadFile(path);
        const ProbeVerdict probe = ProbeAvi(path);
        std::remove(path.c_str());

        const AviFile file = ReadAviFile(avi);
        ASSERT_EQ(file.error, "");
        ASSERT_EQ(file.riffs.size(), c.riffs);
        ASSERT_EQ(file.indexFrames.size(), c.riffs);
        uint64_t riffBytes = 0;
        for (size_t n = 0; n < file.riffs.size(); ++n) {
            riffBytes += 8 + uint64_t(file.riffs[n].size);
            // Only a picture that alone exceeds the limit makes a chunk larger.
            if (file.indexFrames[n] > 1) {
                EXPECT_LE(8 + uint64_t(file.riffs[n].size), c.riffLimit) << n;
            }
        }
        EXPECT_EQ(riffBytes, avi.size());
        // Every picture lies whole in a movi list, in order, and the standard
        // indexes name each once; idx1 names those of the first RIFF chunk.
        ASSERT_EQ(file.movi.size(), pictures.size());
        EXPECT_EQ(file.indexed, file.movi);
        ASSERT_LE(file.idx1.size(), file.movi.size());
        EXPECT_EQ(file.idx1, std::vector<AviFile::Picture>(file.movi.begin(), file.movi.begin() + long(file.idx1.size())));
        EXPECT_EQ(file.idx1.size(), file.indexFrames[0]);
        EXPECT_EQ(file.avihFrames, file.indexFrames[0]);
        EXPECT_EQ(file.strhLength, pictures.size());
        EXPECT_EQ(file.dmlhFrames, pictures.size());
        for (size_t n = 0; n < pictures.size(); ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(file.movi[n].size, pictures[n].size());
            EXPECT_TRUE(std::equal(pictures[n].begin(), pictures[n].end(), avi.begin() + long(file.movi[n].data)));
            if (pictures[n].size() & 1) {
                EXPECT_EQ(avi[file.movi[n].data + pictures[n].size()], 0);
            }
        }
        // A reader that owes nothing to ours finds every picture and nothing amiss.
        ASSERT_TRUE(probe.ran) << probe.complaints;
        EXPECT_EQ(probe.frames, long(pictures.size()));
        EXPECT_EQ(probe.complaints, "");
    }
}

// The gate of tests and benchmarks sees every byte the file system gets, and
// the file it lets through is the same as one written without it; a file begun
// before the gate came is never held by it.
TEST(RsNetAviWriterTest, AWriteGateSeesEveryByteOfTheFileAndChangesNothing)
{
    const std::string path = "/tmp/quorel-rsnet-avi-gate-" + std::to_string(::getpid()) + ".avi";
    std::vector<std::vector<uint8_t>> pictures;
    for (int n = 0; n < 40; ++n) {
        pictures.push_back(PatternPicture(size_t(60001 + n), n));
    }
    auto write = [&](RsNetAviWriter& writer) {
        for (const auto& p : pictures) {
            if (!writer.AddPicture(p.data(), uint32_t(p.size()), 640, 480, 1)) {
                return false;
            }
        }
        return writer.Close();
    };
    RsNetAviWriter plain;
    ASSERT_TRUE(plain.Open(path));
    ASSERT_TRUE(write(plain));
    const std::vector<uint8_t> expected = ReadFile(path);

    RsNetAviWriter before;
    ASSERT_TRUE(before.Open(path + ".before"));
    auto gate = PacedWriteGate::Install();
    RsNetAviWriter gated;
    ASSERT_TRUE(gated.Open(path));
    ASSERT_TRUE(write(gated));
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_GE(gate->BytesPassed(), uint64_t(expected.size()));
    EXPECT_GE(gate->Writes(), 2u);

    // Held, a write waits in the gate until released, on the writer's thread only.
    RsNetAviWriter held;
    ASSERT_TRUE(held.Open(path + ".held"));
    gate->Hold();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_TRUE(write(held));
        done = true;
    });
    ASSERT_TRUE(rsnettest::WaitUntil([&] { return gate->Waiting() == 1; }));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(write(before));  // opened before the gate: never held
    gate->Release();
    writer.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(ReadFile(path + ".held"), expected);
    EXPECT_EQ(ReadFile(path + ".before"), expected);
    PacedWriteGate::Uninstall();
    for (const char* suffix : {"", ".before", ".held"}) {
        std::remove((path + suffix).c_str());
    }
}

}  // namespace
