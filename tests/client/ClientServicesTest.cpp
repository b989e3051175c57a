// The recorder client's services as the application builds them, over one
// simulated recorder reached through the real client: live pictures drawn
// through the stream service, a day's records and the month's calendar through
// the timeline (delivered queued, as to the GUI), playback of a day's record
// from a chosen second through the playback service, an export, and every
// stream and record play closed at the recorder when the server is removed.
// An export cancelled while a download's start awaits the recorder's answer.

#include "ClientFacadeSupport.h"

#include "Conversions.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimulator.h"
#include "RsClientExportService.h"
#include "RsClientImpl.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamService.h"
#include "RsClientTimelineService.h"
#include "RsPlayHooks.h"
#include "RsVideoOutput.h"
#include "VideoOutputSinkListener.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace facadetest;

LogCapture* SuiteLog::s_capture = nullptr;

namespace {

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new SuiteLog);

const char* const kLogin = "operator";
const char* const kPassword = Secret("Sv9-services-secret");

// The picture times a tile's polls report, as its timer would see them.
class FrameTimes : public VideoOutputSinkListener
{
public:
    void VideoOutputSink_OnSnapshot(const unsigned char*, int, int, int, qint64) override {}
    void VideoOutputSink_OnFrame(qint64 timeMs, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_times.push_back(timeMs);
    }
    void VideoOutputSink_OnStreamLoss(bool) override {}
    void VideoOutputSink_OnStub(bool, bool) override {}
    void VideoOutputSink_OnBuffering() override {}
    void VideoOutputSink_OnError() override {}
    void VideoOutputSink_OnDisconnect() override {}
    void VideoOutputSink_OnResetZoom() override {}

    std::vector<qint64> Times()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times;
    }

private:
    std::mutex m_mutex;
    std::vector<qint64> m_times;
};

// A camera tile: its video output (one window of the stand-in player) and sink.
struct Tile {
    explicit Tile(RsWindow window)
        : output(RsVideoOutput::Create(window))
        , listener(boost::make_shared<FrameTimes>())
        , sink(output->CreateSink(listener, VideoRect(0, 352, 0, 288), nullptr, nullptr))
    {
        sink->SetActive(true, "test");
    }

    // Polls as the tile's timer does, and reads the window's latest picture,
    // until the condition holds on what was seen; bounded.
    bool PollUntil(const std::function<bool(const std::vector<qint64>&, const std::vector<rsplay::Surface>&)>& done)
    {
        return WaitUntil(
            [&] {
                sink->PollState();
                rsplay::Surface surface;
                if (rsplay::GetWindowSurface(output->GetWindow(), surface) &&
                    (surfaces.empty() || surfaces.back().serial != surface.serial)) {
                    surfaces.push_back(surface);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return done(listener->Times(), surfaces);
            },
            std::chrono::seconds(60));
    }

    RsVideoOutput::Ptr output;
    boost::shared_ptr<FrameTimes> listener;
    RsVideoOutput::SinkPtr sink;
    std::vector<rsplay::Surface> surfaces;  // each picture seen once, in the order seen
};

// Several pictures drawn into the window, and polled, whose times move on.
bool DrawnAndAdvanced(const std::vector<qint64>& polled, const std::vector<rsplay::Surface>& drawn)
{
    return polled.size() >= 2 && polled.back() > polled.front() && drawn.size() >= 5 &&
           drawn.back().timeUs > drawn.front().timeUs;
}

bool TimesMoveOn(const std::vector<rsplay::Surface>& drawn)
{
    for (size_t n = 1; n < drawn.size(); ++n) {
        if (drawn[n].timeUs <= drawn[n - 1].timeUs) {
            return false;
        }
    }
    return true;
}

// Runs the event loop of the test's thread, as the GUI's would, until the
// condition holds; bounded.
bool PumpUntil(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    });
}

class ClientServices : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        RSNetSetTiming(&timing);
    }

    void SetUp() override
    {
        recsim::Config config = recsim::Config::Make(2, kLogin, kPassword);
        config.recordDays = 2;
        for (auto& channel : config.channels) {
            channel.streams[recsim::STREAM_INDEX_MAIN] = {352, 288, 25, 25};
        }
        sim = std::make_unique<recsim::RecorderSimulator>(config);
        ASSERT_TRUE(sim->Start());
        client = std::make_unique<RsClient>();
        events = std::make_unique<SignalLog>(*client);
        client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim->Port(), "", "", "Sim", kLogin, kPassword, 0,
                                                 CONNECTION_METHOD_IP));
        ASSERT_TRUE(events->WaitFor("channelsAddedLogged"));
        const ChannelFullIdList channels = events->Named("channelsAddedLogged").at(0).channels;
        ASSERT_EQ(channels.size(), 2);
        for (const ChannelFullId& id : channels) {
            (client->GetChannelById(id).chan.index() == 0 ? first : second) = id;
        }
        ASSERT_FALSE(first.first.is_nil());
        ASSERT_FALSE(second.first.is_nil());
    }

    void TearDown() override
    {
        for (const std::unique_ptr<Tile>& tile : tiles) {
            client->GetStreamService()->RemoveVideoPlayer(tile->sink);
        }
        client.reset();
        tiles.clear();
        events.reset();
        sim.reset();
    }

    // A tile registered with the stream service for the channel, playing live or recordings.
    Tile& Show(RsWindow window, const ChannelFullId& channel, bool playback)
    {
        tiles.push_back(std::make_unique<Tile>(window));
        Tile& tile = *tiles.back();
        const auto service = client->GetStreamService();
        service->AddVideoPlayer(tile.sink, client->GetChannelById(channel));
        service->UpdateVideoPlayer(tile.sink, playback, QSize(352, 288), 1.0);
        service->Play(tile.sink, channel.second, RsClientStreamService::MakeChannelAddress(channel.first, playback),
                      playback, STREAM_AUTO, 1);
        return tile;
    }

    // The first record of a whole hour on the day that starts at dayStart (recorder seconds).
    bool WholeHour(const ChannelFullId& channel, int64_t dayStart, RecordItem& out)
    {
        RecordsList records;
        if (!client->GetImpl()->QueryDayRecords(channel, QDateTime::fromSecsSinceEpoch(dayStart, Qt::UTC), records)) {
            return false;
        }
        for (const RecordItem& record : records) {
            const int64_t begin = Conversions::sdkTimeToDateTime(record.begin).toSecsSinceEpoch();
            const int64_t end = Conversions::sdkTimeToDateTime(record.end).toSecsSinceEpoch();
            if (begin >= dayStart && end - begin == 3599) {
                out = record;
                return true;
            }
        }
        return false;
    }

    // The timeline and calendar take queued calls and deliver queued signals:
    // the test's thread runs an event loop as the GUI's does.
    int argc = 1;
    char name[32] = "test_client_services";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    std::unique_ptr<recsim::RecorderSimulator> sim;
    std::unique_ptr<RsClient> client;
    std::unique_ptr<SignalLog> events;
    ChannelFullId first;   // channel 0
    ChannelFullId second;  // channel 1
    std::vector<std::unique_ptr<Tile>> tiles;  // registered with the stream service
};

TEST_F(ClientServices, LivePicturesAreDrawnIntoTheTileWithAdvancingTimes)
{
    Tile& tile = Show(0x7001, first, false);
    ASSERT_TRUE(WaitUntil([&] { return sim->Previews().Open().size() == 1; }));
    ASSERT_TRUE(tile.PollUntil(DrawnAndAdvanced));
    const std::vector<qint64> times = tile.listener->Times();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_LE(times.back(), sim->NowUs() / 1000);
    EXPECT_GT(times.back(), sim->NowUs() / 1000 - 30000) << "a live picture";
    EXPECT_TRUE(TimesMoveOn(tile.surfaces));
    EXPECT_EQ(tile.surfaces.back().picture.size(), QSize(352, 288));
    EXPECT_EQ(sim->Previews().OpenCount(0, STREAM_MAIN), 1u);
}

// Records and calendar reach receivers on the test's thread through queued
// connections, and the timeline's channels come through a queued call, as the
// application's timeline scene and calendar panel connect them.
TEST_F(ClientServices, DayRecordsAndCalendarReachTheGuiThroughQueuedConnections)
{
    const auto timeline = client->GetTimelineService();
    QObject gui;
    std::map<ChannelFullId, RecordsList> days;
    std::vector<CalendarInfo> calendars;
    QObject::connect(timeline.get(), &RsClientTimelineService::timelineDataAdded, &gui,
                     [&](ChannelFullId channel, QDateTime, RecordsList records) { days[channel] = records; });
    QObject::connect(timeline.get(), &RsClientTimelineService::calendarUpdated, &gui,
                     [&](CalendarInfo calendar) { calendars.push_back(calendar); });

    const int64_t today = recsim::RecorderRecordDatabase::DayStart(sim->Now());
    const QDateTime day = QDateTime::fromSecsSinceEpoch(today - 86400, Qt::UTC);
    ASSERT_TRUE(QMetaObject::invokeMethod(timeline.get(), "SetChannels", Qt::QueuedConnection,
                                          Q_ARG(std::vector<ChannelFullId>, std::vector<ChannelFullId>{first})));
    ASSERT_TRUE(QMetaObject::invokeMethod(timeline.get(), "AddRecordsRequestToQueue", Qt::QueuedConnection,
                                          Q_ARG(std::vector<ChannelFullId>, std::vector<ChannelFullId>({first, second})),
                                          Q_ARG(QDateTime, day), Q_ARG(QString, "test")));
    ASSERT_TRUE(PumpUntil([&] { return days.size() == 2; }));
    for (const ChannelFullId& channel : {first, second}) {
        RecordsList direct;
        EXPECT_TRUE(client->GetImpl()->QueryDayRecords(channel, day, direct));
        EXPECT_FALSE(days[channel].empty());
        EXPECT_EQ(days[channel].size(), direct.size());
    }

    // The recorder drops the client and takes it back: the client's logged-in
    // channels bring the timeline's one channel its records of the day on screen.
    days.clear();
    sim->DropConnections();
    ASSERT_TRUE(events->WaitFor("channelsAddedLogged", 2));
    ASSERT_TRUE(PumpUntil([&] { return !days.empty(); }));
    EXPECT_EQ(days.size(), 1u);
    EXPECT_EQ(days.count(first), 1u);
    EXPECT_FALSE(days[first].empty());

    // The calendar of the month the panel shows: yesterday and today hold records.
    const QDate yesterday = day.date();
    ASSERT_TRUE(QMetaObject::invokeMethod(timeline.get(), "setCurrentCalendarMonth", Qt::QueuedConnection,
                                          Q_ARG(int, yesterday.year()), Q_ARG(int, yesterday.month())));
    ASSERT_TRUE(PumpUntil([&] {
        if (calendars.empty()) {
            return false;
        }
        const auto year = calendars.back().years.find(yesterday.year());
        return year != calendars.back().years.end() &&
               (year->second[yesterday.month() - 1] & (1u << yesterday.day())) != 0;
    }));
    CalendarInfo direct;
    client->GetImpl()->QueryCalendarMonth(first.second, 0x1, yesterday.year(), yesterday.month(), direct);
    EXPECT_EQ(calendars.back().years, direct.years);

    // No timeline channels: the next computation asks nobody and the calendar is empty.
    const size_t before = calendars.size();
    ASSERT_TRUE(QMetaObject::invokeMethod(timeline.get(), "SetChannels", Qt::QueuedConnection,
                                          Q_ARG(std::vector<ChannelFullId>, std::vector<ChannelFullId>())));
    ASSERT_TRUE(PumpUntil([&] { return calendars.size() > before && calendars.back().years.empty(); }));
}

TEST_F(ClientServices, PlaybackPlaysADaysRecordFromTheChosenSecond)
{
    RecordItem record;
    ASSERT_TRUE(WholeHour(first, recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400, record));
    const int64_t chosen = Conversions::sdkTimeToDateTime(record.begin).toSecsSinceEpoch() + 607;

    client->SetPlaybackMode(true, "test");
    Tile& tile = Show(0x7101, first, true);
    client->GetPlaybackService()->Play(chosen * 1000, 1.0f, false, true, "test");
    ASSERT_TRUE(WaitUntil([&] { return !sim->RecordPlays().Open().empty(); }));
    ASSERT_TRUE(tile.PollUntil(DrawnAndAdvanced));

    const auto plays = sim->RecordPlays().OfChannel(0);
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().beginSecond, chosen);
    const std::vector<qint64> times = tile.listener->Times();
    EXPECT_GE(*std::min_element(times.begin(), times.end()), chosen * 1000);
    EXPECT_LT(times.front(), (chosen + 5) * 1000) << "the pictures start at the chosen second";
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_TRUE(TimesMoveOn(tile.surfaces));
    EXPECT_GE(tile.surfaces.front().timeUs, uint64_t(chosen) * 1000000);
    EXPECT_LT(tile.surfaces.front().timeUs, uint64_t(chosen + 5) * 1000000);
    EXPECT_TRUE(sim->Previews().Open().empty()) << "a playback tile opens no live preview";
}

TEST_F(ClientServices, ExportWritesTheDaysFirstRecord)
{
    std::atomic<int> success{0};
    QObject::connect(client->GetExportService().get(), &RsClientExportService::exportStatus,
                     [&](ExportStatusType type, QString) { success += type == EXPORT_STATUS_TYPE_SUCCESS; });
    RecordItem record;
    ASSERT_TRUE(WholeHour(first, recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400, record));
    QTemporaryDir folder;
    std::map<ChannelFullId, RecordsList> exported;
    exported[first] = RecordsList(1, record);
    client->GetExportService()->StartExport(exported, folder.path().toStdString());
    // An hour of record: many seconds under the sanitizers, minutes on a busy machine.
    EXPECT_TRUE(WaitUntil([&] { return success > 0; }, std::chrono::seconds(300)));
    EXPECT_EQ(QDir(folder.path()).entryList({"*.avi"}, QDir::Files).size(), 1);
}

// The recorder's answer to a download's start can wait behind a busy slow
// link for half a minute. A cancel that comes meanwhile, on the GUI's thread,
// returns while the answer is still held back; once it comes, the download is
// stopped at the recorder, nothing of it is written or reported, and the next
// export is written as ever.
TEST_F(ClientServices, ACancelNeverWaitsForADownloadStartsAnswerAndNothingOfThatDownloadIsWritten)
{
    const boost::shared_ptr<RsClientExportService> service = client->GetExportService();
    std::mutex mutex;
    std::vector<std::string> reported;
    const auto note = [&](const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        reported.push_back(event);
    };
    const auto count = [&](const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::count(reported.begin(), reported.end(), event);
    };
    QObject::connect(service.get(), &RsClientExportService::exportRecordStarted,
                     [&](QString) { note("record started"); });
    QObject::connect(service.get(), &RsClientExportService::exportRecordFinished, [&] { note("record finished"); });
    QObject::connect(service.get(), &RsClientExportService::exportRecordFailed,
                     [&](QString, int) { note("record failed"); });
    QObject::connect(service.get(), &RsClientExportService::exportStatus, [&](ExportStatusType type, QString text) {
        note("status " + std::to_string(int(type)) + " " + text.toStdString());
    });
    QObject::connect(service.get(), &RsClientExportService::exportTaskCancelled, [&] { note("task cancelled"); });
    QObject::connect(service.get(), &RsClientExportService::exportTaskFinished,
                     [&](QString text) { note("task finished " + text.toStdString()); });

    RecordItem hour;
    ASSERT_TRUE(WholeHour(first, recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400, hour));
    const QDateTime begin = Conversions::sdkTimeToDateTime(hour.begin);
    const auto stretch = [&](int from, int seconds) {
        RecordItem record = hour;
        record.begin = Conversions::dateTimeToSdkTime(begin.addSecs(from));
        record.end = Conversions::dateTimeToSdkTime(begin.addSecs(from + seconds - 1));
        return record;
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exportFolder = folder.filePath("export");

    // The cancelled download, once answered, sends a picture every 20 ms for 600
    // seconds of record: it still runs when its stop comes.
    recsim::Faults held;
    held.holdDownloadStarts = true;
    held.downloadTrickleMs = 20;
    sim->SetFaults(held);
    std::map<ChannelFullId, RecordsList> cancelled;
    cancelled[first] = RecordsList(1, stretch(0, 600));
    // Live pictures keep the link busy: the library waits for the start's answer
    // behind them for as long as it may.
    Show(0x7002, second, false);
    ASSERT_TRUE(WaitUntil([&] { return sim->Previews().Open().size() == 1; }));
    service->StartExport(cancelled, exportFolder.toStdString());
    ASSERT_TRUE(WaitUntil([&] { return sim->DownloadStartsHeld() == 1; }));
    const uint64_t stops = sim->DownloadStopsTaken();

    // The cancel on this thread, as the GUI's; should it wait for the answer, a
    // watchdog lets the answer go after a while, so that the test ends.
    std::promise<void> cancelReturned;
    std::future<void> returned = cancelReturned.get_future();
    std::atomic<bool> waited{false};
    std::thread watchdog([&] {
        if (returned.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            waited = true;
            recsim::Faults answered = held;
            answered.holdDownloadStarts = false;
            sim->SetFaults(answered);
        }
    });
    const auto pressed = std::chrono::steady_clock::now();
    service->CancelExport();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    const uint64_t heldAtReturn = sim->DownloadStartsHeld();
    cancelReturned.set_value();
    watchdog.join();
    EXPECT_FALSE(waited) << "the cancel waited " << took.count() << " ms, until the start was answered";
    EXPECT_EQ(heldAtReturn, 1u);
    EXPECT_FALSE(service->IsRunning());
    EXPECT_EQ(count("task cancelled"), 1);

    held.holdDownloadStarts = false;
    sim->SetFaults(held);
    EXPECT_TRUE(WaitUntil([&] { return sim->DownloadStopsTaken() > stops; }, std::chrono::seconds(60)))
        << "the download whose start was answered after the cancel still runs at the recorder";
    sim->SetFaults(recsim::Faults());
    const auto entries = [&] { return QDir(exportFolder).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    EXPECT_TRUE(WaitUntil([&] { return entries().isEmpty(); })) << entries().join(", ").toStdString();

    // The next export starts once the cancelled one is over, and is all that is written.
    std::map<ChannelFullId, RecordsList> next;
    next[first] = RecordsList(1, stretch(700, 3));
    service->StartExport(next, exportFolder.toStdString());
    ASSERT_TRUE(WaitUntil([&] { return count("task finished Export finished: 1 records successful.") == 1; },
                          std::chrono::seconds(120)));
    EXPECT_EQ(count("record started"), 2);
    EXPECT_EQ(count("record finished"), 1);
    EXPECT_EQ(count("record failed"), 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& event : reported) {
            EXPECT_NE(event.rfind("status 0 ", 0), 0u) << event;
        }
    }
    const QStringList files = entries();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    EXPECT_EQ(files.front().toStdString(),
              RsClientExportService::MakeFileName(client->GetChannelById(first).chan.name(), stretch(700, 3)));
}

// A recorder whose answers to preview starts come only after the client gave them
// up: each start the client gave up, and each one it asked again, is stopped at the
// recorder once taken, and each tile ends with one stream that it shows. The log says
// the recorder did not answer in time, never that it refused.
TEST_F(ClientServices, PreviewStartsAnsweredLateAreStoppedAndEachTileKeepsOneStream)
{
    recsim::Faults held;
    held.holdPreviewStarts = true;
    sim->SetFaults(held);
    const int fromLine = static_cast<int>(SuiteLog::Capture().Lines().size());
    Tile& one = Show(0x7101, first, false);
    Tile& two = Show(0x7102, second, false);
    // Each tile's start given up and asked for again.
    ASSERT_TRUE(WaitUntil([&] { return sim->PreviewStartsHeld() >= 4; }, std::chrono::seconds(60)));
    EXPECT_TRUE(sim->Previews().All().empty());

    sim->SetFaults(recsim::Faults());
    const auto settled = [&](int channel) {
        const std::vector<recsim::StreamEntry> all = sim->Previews().OfChannel(channel);
        size_t open = 0;
        for (const recsim::StreamEntry& e : all) {
            open += e.open ? 1 : 0;
            if (!e.open && e.end != recsim::STREAM_END_STOPPED) {
                return false;
            }
        }
        return open == 1 && all.size() >= 2;
    };
    EXPECT_TRUE(WaitUntil([&] { return sim->PreviewStartsHeld() == 0 && settled(0) && settled(1); },
                          std::chrono::seconds(60)))
        << "streams at the recorder: " << sim->Previews().Open().size() << " open of " << sim->Previews().All().size();
    EXPECT_TRUE(one.PollUntil(DrawnAndAdvanced));
    EXPECT_TRUE(two.PollUntil(DrawnAndAdvanced));
    EXPECT_EQ(sim->Previews().OpenCount(0, recsim::STREAM_INDEX_MAIN), 1u);
    EXPECT_EQ(sim->Previews().OpenCount(1, recsim::STREAM_INDEX_MAIN), 1u);
    const LogCapture& log = SuiteLog::Capture();
    EXPECT_GE(log.Find("the recorder did not answer the preview's start in time", fromLine), 0);
    EXPECT_LT(log.Find("the recorder refused the preview", fromLine), 0);
}

// Removing the server stops its live previews and record plays at the
// recorder before the connection goes.
TEST_F(ClientServices, RemovingTheServerClosesEveryStreamAndRecordPlay)
{
    RecordItem record;
    ASSERT_TRUE(WholeHour(second, recsim::RecorderRecordDatabase::DayStart(sim->Now()) - 86400, record));
    const int64_t chosen = Conversions::sdkTimeToDateTime(record.begin).toSecsSinceEpoch() + 60;
    Show(0x7201, first, false);
    client->SetPlaybackMode(true, "test");
    Show(0x7202, second, true);
    client->GetPlaybackService()->Play(chosen * 1000, 1.0f, false, true, "test");
    ASSERT_TRUE(WaitUntil([&] {
        return sim->Previews().Open().size() == 1 && sim->RecordPlays().Open().size() == 1;
    }));

    client->RemoveServer(sim->Endpoint(), true);
    ASSERT_TRUE(events->WaitFor("serverRemoved"));
    EXPECT_TRUE(WaitUntil([&] {
        return sim->Previews().Open().empty() && sim->RecordPlays().Open().empty() && sim->ConnectionCount() == 0;
    }));
    for (const recsim::StreamEntry& entry : sim->Previews().All()) {
        EXPECT_EQ(entry.end, recsim::STREAM_END_STOPPED) << "preview of channel " << entry.channel;
    }
    for (const recsim::StreamEntry& entry : sim->RecordPlays().All()) {
        EXPECT_EQ(entry.end, recsim::STREAM_END_STOPPED) << "record play of channel " << entry.channel;
    }
}

}  // namespace
