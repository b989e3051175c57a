// Recordings from end to end against a simulated recorder: the timeline lists a
// day's records, the playback service plays one channel from a chosen second at
// x1 and at x4, pauses and steps it frame by frame, and the export service
// writes two records into AVI files that are read back as RIFF/AVI.

#include "PlaybackTestSupport.h"
#include "RsClientExportService.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamSource.h"
#include "RsClientTimelineService.h"
#include "RsNetStream.h"
#include "RsPlayHooks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

using namespace playbacktest;

namespace {

constexpr int kFps = 25;
constexpr uint64_t kFrameUs = 1000000 / kFps;
constexpr int kDownloadStep = 600;  // record seconds per exported picture: six per hour

// The picture time of every picture the player draws, in order.
struct DrawnTimes {
    RSPlayHandle player = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint64_t> times;

    static int Callback(RsDrawContext*, int, int, void* user, int, int)
    {
        auto* self = static_cast<DrawnTimes*>(user);
        const uint64_t time = RSPlayGetCurPlayedTime(self->player);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->times.push_back(time);
        self->changed.notify_all();
        return 0;
    }
    bool WaitForCount(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return times.size() >= count; });
    }
    std::vector<uint64_t> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<uint64_t> out;
        out.swap(times);
        return out;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
};

// The chunks of a RIFF file, read the way an AVI reader walks them.
struct Riff {
    QByteArray data;

    uint32_t U32(int at) const
    {
        uint32_t v = 0;
        std::memcpy(&v, data.constData() + at, 4);
        return v;
    }
    QByteArray Tag(int at) const { return data.mid(at, 4); }
    // The chunk with that id (or list of that type) between from and to; -1 when none.
    int Find(const char* id, int from, int to) const
    {
        for (int at = from; at + 8 <= to;) {
            const int size = int(U32(at + 4));
            if (Tag(at) == id || (Tag(at) == "LIST" && Tag(at + 8) == id)) {
                return at;
            }
            at += 8 + size + (size & 1);
        }
        return -1;
    }
};

struct AviFacts {
    bool valid = false;
    uint32_t headerFrames = 0;  // avih's total frames
    int moviFrames = 0;         // "00dc" chunks in the movi list
    int indexFrames = 0;        // idx1 entries
    int decoded = 0;            // frames a JPEG reader decodes
    QSize size;
};

AviFacts ReadAvi(const QString& path)
{
    AviFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return facts;
    }
    Riff riff{file.readAll()};
    const int end = riff.data.size();
    if (end < 12 || riff.Tag(0) != "RIFF" || riff.Tag(8) != "AVI " || int(riff.U32(4)) + 8 != end) {
        return facts;
    }
    const int hdrl = riff.Find("hdrl", 12, end);
    const int movi = riff.Find("movi", 12, end);
    const int idx1 = riff.Find("idx1", 12, end);
    if (hdrl < 0 || movi < 0 || idx1 < 0 || idx1 < movi) {
        return facts;
    }
    const int hdrlEnd = hdrl + 8 + int(riff.U32(hdrl + 4));
    const int avih = riff.Find("avih", hdrl + 12, hdrlEnd);
    const int strl = riff.Find("strl", hdrl + 12, hdrlEnd);
    if (avih < 0 || strl < 0) {
        return facts;
    }
    const int strlEnd = strl + 8 + int(riff.U32(strl + 4));
    const int strh = riff.Find("strh", strl + 12, strlEnd);
    if (strh < 0 || riff.Tag(strh + 8) != "vids" || riff.Tag(strh + 12) != "MJPG" ||
        riff.Find("strf", strl + 12, strlEnd) < 0) {
        return facts;
    }
    facts.headerFrames = riff.U32(avih + 8 + 16);
    const int moviEnd = movi + 8 + int(riff.U32(movi + 4));
    for (int at = movi + 12; at + 8 <= moviEnd;) {
        const int size = int(riff.U32(at + 4));
        if (riff.Tag(at) == "00dc") {
            ++facts.moviFrames;
            QImage picture;
            if (picture.loadFromData(riff.data.mid(at + 8, size), "JPG")) {
                ++facts.decoded;
                facts.size = picture.size();
            }
        }
        at += 8 + size + (size & 1);
    }
    facts.indexFrames = int(riff.U32(idx1 + 4) / 16);
    facts.valid = true;
    return facts;
}

class PlaybackEndToEndTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        recsim::Config config = recsim::Config::Make(2, kLogin, kPassword);
        config.recordDays = 2;
        config.downloadStepSeconds = kDownloadStep;
        for (auto& channel : config.channels) {
            channel.streams[recsim::STREAM_INDEX_MAIN] = {320, 240, uint8_t(kFps), kFps};
        }
        sim = std::make_unique<recsim::RecorderSimulator>(config);
        ASSERT_TRUE(sim->Start());
        client = boost::make_shared<TestClient>();
        ASSERT_TRUE(client->AddServer("Simulated", *sim));
        timeline = std::make_unique<RsClientTimelineService>(client);
        playback = std::make_unique<RsClientPlaybackService>(client);
        exporter = std::make_unique<RsClientExportService>(client);
        client->onDownload = [this](int code, int value) { exporter->OnDownloadStatus(code, value); };
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        playback.reset();
        if (slot) {
            slot->RemoveSink(RsWindow(0x6100), "test");
            slot.reset();
        }
        RsPlaybackManager::Instance().Update();
        exporter.reset();
        timeline.reset();
        client.reset();
        RecorderTest::TearDown();
    }

    int PlayerMode() const
    {
        rsplay::PlayerState state;
        return rsplay::GetPlayerState(drawn.player, state) ? state.mode : -1;
    }
    // Lets the playback service's latest change reach the recorder side.
    bool Sent() const
    {
        return Eventually([&] { return !playback->IsUpdatePending(); });
    }
    // Lets the player act on every change so far: a picture it took from its
    // queue before the latest one is drawn by then.
    bool Settled() const
    {
        return rsplay::WaitForState(drawn.player, [](const rsplay::PlayerState& s) { return s.settled; }, 60s);
    }

    std::unique_ptr<recsim::RecorderSimulator> sim;
    boost::shared_ptr<TestClient> client;
    std::unique_ptr<RsClientTimelineService> timeline;
    std::unique_ptr<RsClientPlaybackService> playback;
    std::unique_ptr<RsClientExportService> exporter;
    boost::shared_ptr<RsClientStreamSource> slot;
    DrawnTimes drawn;
    QTemporaryDir folder;
};

TEST_F(PlaybackEndToEndTest, ListPlayPauseStepAndExportADay)
{
    // 1. The records of yesterday on both channels.
    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400;
    const QDateTime day = QDateTime::fromSecsSinceEpoch(yesterday, Qt::UTC);
    std::mutex listedMutex;
    std::condition_variable listedChanged;
    std::map<ChannelFullId, RecordsList> listed;
    QObject::connect(timeline.get(), &RsClientTimelineService::timelineDataAdded,
                     [&](ChannelFullId channel, QDateTime, RecordsList records) {
                         std::lock_guard<std::mutex> lock(listedMutex);
                         listed[channel] = records;
                         listedChanged.notify_all();
                     });
    const std::vector<ChannelFullId> channels = {client->Channel(0, 0), client->Channel(0, 1)};
    timeline->AddRecordsRequestToQueue(channels, day, "test");
    {
        std::unique_lock<std::mutex> lock(listedMutex);
        ASSERT_TRUE(listedChanged.wait_for(lock, 60s, [&] { return listed.size() == 2; }));
    }
    // Each channel's first record of a whole hour.
    std::map<ChannelFullId, RecordItem> chosen;
    for (const auto& entry : listed) {
        SCOPED_TRACE(entry.first.second);
        ASSERT_FALSE(entry.second.empty());
        for (const RecordItem& record : entry.second) {
            const int64_t begin = Conversions::sdkTimeToDateTime(record.begin).toSecsSinceEpoch();
            const int64_t end = Conversions::sdkTimeToDateTime(record.end).toSecsSinceEpoch();
            EXPECT_GE(begin, yesterday);
            EXPECT_LT(end, yesterday + 86400);
            if (end - begin == 3599 && chosen.count(entry.first) == 0) {
                chosen[entry.first] = record;
            }
        }
        ASSERT_EQ(chosen.count(entry.first), 1u);
    }

    // 2. Channel 0 played at x1 from a chosen second: the pictures drawn start
    // at that second and follow one another frame by frame.
    const int64_t recordBegin = Conversions::sdkTimeToDateTime(chosen[channels[0]].begin).toSecsSinceEpoch();
    const int64_t first = recordBegin + 607;
    const auto session = client->Session(0);
    slot = boost::make_shared<RsClientStreamSource>(session->GetEndpoint(), true, session->GetConnection(), 0,
                                                    STREAM_MAIN, false, false, 1);
    const auto stream = slot->GetPlayerStream();
    ASSERT_TRUE(stream);
    drawn.player = stream->GetPlayer();
    slot->AddSink(RsWindow(0x6100), &DrawnTimes::Callback, &drawn, "test");
    playback->Play(first * 1000, 1.0f, false, true, "test");
    ASSERT_TRUE(drawn.WaitForCount(30));
    EXPECT_EQ(PlayerMode(), RSPLAY_MODE_NORMAL);

    // 3. Paused: the picture stays.
    playback->Play(first * 1000, 1.0f, true, false, "test");
    ASSERT_TRUE(Sent());
    ASSERT_TRUE(Eventually([&] { return PlayerMode() == RSPLAY_MODE_PAUSE; }));
    // A picture on its way when the pause came is still drawn: it belongs to the play.
    ASSERT_TRUE(Settled());
    std::vector<uint64_t> times = drawn.Take();
    ASSERT_GE(times.size(), 30u);
    EXPECT_EQ(times[0], uint64_t(first) * 1000000);
    for (size_t n = 1; n < times.size(); ++n) {
        ASSERT_EQ(times[n], times[n - 1] + kFrameUs) << "picture " << n;
    }
    const uint64_t pausedAt = times.back();

    // 4. Stepped frame by frame: one picture per step, the next one each time.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        playback->NextFrame();
        ASSERT_TRUE(drawn.WaitForCount(size_t(step)));
        ASSERT_TRUE(Sent());
        EXPECT_EQ(PlayerMode(), RSPLAY_MODE_SINGLE_FRAME);
    }
    ASSERT_TRUE(Settled());
    times = drawn.Take();
    ASSERT_EQ(times.size(), 3u);
    for (size_t n = 0; n < times.size(); ++n) {
        EXPECT_EQ(times[n], pausedAt + (n + 1) * kFrameUs);
    }
    EXPECT_EQ(sim->RecordPlays().OfChannel(0).size(), 1u) << "pause and steps restart nothing";

    // 5. x4 from another second: the record play restarts there (and once more
    // for the trick mode's repeat); every picture drawn from now on lies at or
    // after that second.
    const int64_t second = recordBegin + 1800;
    playback->Play(second * 1000, 4.0f, false, true, "test");
    ASSERT_TRUE(drawn.WaitForCount(4 * kFps * 2));
    ASSERT_TRUE(Sent());
    EXPECT_EQ(PlayerMode(), RSPLAY_MODE_FAST4);
    times = drawn.Take();
    EXPECT_EQ(times.front(), uint64_t(second) * 1000000);
    EXPECT_GE(*std::min_element(times.begin(), times.end()), uint64_t(second) * 1000000);
    EXPECT_GE(times.back(), uint64_t(second + 2) * 1000000) << "x4 went on through the record";
    const auto plays = sim->RecordPlays().OfChannel(0);
    ASSERT_GE(plays.size(), 2u);
    EXPECT_EQ(plays.back().beginSecond, second);
    EXPECT_TRUE(plays.back().open);
    EXPECT_GE(sim->RecordPlays().DataRequests(), 1u) << "the player asked for more as it went";
    playback->Play(second * 1000, 4.0f, true, false, "test");
    ASSERT_TRUE(Sent());

    // 6. One record of each channel exported, with progress, into AVI files.
    std::mutex exportMutex;
    std::condition_variable exportChanged;
    std::vector<std::pair<int, int>> progress;
    QString finished;
    QObject::connect(exporter.get(), &RsClientExportService::exportProgress, [&](int total, int record) {
        std::lock_guard<std::mutex> lock(exportMutex);
        progress.emplace_back(total, record);
    });
    QObject::connect(exporter.get(), &RsClientExportService::exportTaskFinished, [&](QString msg) {
        std::lock_guard<std::mutex> lock(exportMutex);
        finished = msg;
        exportChanged.notify_all();
    });
    std::map<ChannelFullId, RecordsList> toExport;
    for (const auto& entry : chosen) {
        toExport[entry.first] = {entry.second};
    }
    const std::string target = folder.path().toStdString() + "/export";
    exporter->StartExport(toExport, target);
    {
        std::unique_lock<std::mutex> lock(exportMutex);
        ASSERT_TRUE(exportChanged.wait_for(lock, 120s, [&] { return !finished.isEmpty(); }));
    }
    EXPECT_EQ(finished, "Export finished: 2 records successful.");
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(exportMutex);
        return !progress.empty() && progress.back() == std::make_pair(100, 100);
    }));
    {
        std::lock_guard<std::mutex> lock(exportMutex);
        // Within the first record the task stands at 0 and the record's per cent
        // grows; the first record's end is half the task.
        std::vector<int> firstRecord;
        for (const auto& p : progress) {
            if (p.first == 0) {
                firstRecord.push_back(p.second);
            }
        }
        ASSERT_GE(firstRecord.size(), 2u);
        EXPECT_TRUE(std::is_sorted(firstRecord.begin(), firstRecord.end()));
        EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_pair(50, 100)), progress.end());
    }
    for (const auto& entry : chosen) {
        ChannelInfo info;
        ASSERT_TRUE(client->GetChannel(entry.first, info));
        const QString name = QString::fromStdString(RsClientExportService::MakeFileName(info.chan.name(), entry.second));
        SCOPED_TRACE(name.toStdString());
        const AviFacts avi = ReadAvi(QDir(QString::fromStdString(target)).filePath(name));
        ASSERT_TRUE(avi.valid);
        const int frames = 3600 / kDownloadStep;
        EXPECT_EQ(avi.headerFrames, uint32_t(frames));
        EXPECT_EQ(avi.moviFrames, frames);
        EXPECT_EQ(avi.indexFrames, frames);
        EXPECT_EQ(avi.decoded, frames);
        EXPECT_EQ(avi.size, QSize(320, 240));
    }
}

}  // namespace
