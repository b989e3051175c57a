// The recorder client's services as the application builds them, over one
// simulated recorder: live pictures through the stream service, a day's
// records through the timeline, the month calendar, an export, and the
// recorder's streams closed when the server is removed.

#include "ClientFacadeSupport.h"

#include "RecorderSimulator.h"
#include "RsClientExportService.h"
#include "RsClientImpl.h"
#include "RsClientStreamService.h"
#include "RsClientTimelineService.h"
#include "RsVideoOutput.h"
#include "VideoOutputSinkListener.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>

using namespace facadetest;

LogCapture* SuiteLog::s_capture = nullptr;

namespace {

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new SuiteLog);

const char* const kLogin = "operator";
const char* const kPassword = Secret("Sv9-services-secret");

class CountingSink : public VideoOutputSinkListener
{
public:
    void VideoOutputSink_OnSnapshot(const unsigned char*, int, int, int, qint64) override {}
    void VideoOutputSink_OnFrame(qint64, bool) override { ++frames; }
    void VideoOutputSink_OnStreamLoss(bool) override {}
    void VideoOutputSink_OnStub(bool, bool) override {}
    void VideoOutputSink_OnBuffering() override {}
    void VideoOutputSink_OnError() override {}
    void VideoOutputSink_OnDisconnect() override {}
    void VideoOutputSink_OnResetZoom() override {}

    std::atomic<int> frames{0};  // drawn pictures; the stand-in player draws only into real windows
};

TEST(ClientServices, LiveRecordsCalendarExportAndRemoval)
{
    RSNetTiming timing = {};
    timing.reconnectIntervalMs = 100;
    timing.connectTimeoutMs = 2000;
    RSNetSetTiming(&timing);
    // The timeline takes the logged-in channels through a queued connection,
    // as in the application: an event loop delivers them.
    int argc = 1;
    char name[] = "test_client_services";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    recsim::RecorderSimulator sim(recsim::Config::Make(2, kLogin, kPassword));
    ASSERT_TRUE(sim.Start());
    std::unique_ptr<RsClient> client(new RsClient());
    std::unique_ptr<SignalLog> events(new SignalLog(*client));

    std::mutex mutex;
    std::vector<RecordsList> days;
    std::vector<CalendarInfo> calendars;
    const auto timeline = client->GetTimelineService();
    QObject::connect(timeline.get(), &RsClientTimelineService::timelineDataAdded,
                     [&](ChannelFullId, QDateTime, RecordsList records) {
                         std::lock_guard<std::mutex> lock(mutex);
                         days.push_back(records);
                     });
    QObject::connect(timeline.get(), &RsClientTimelineService::calendarUpdated, [&](CalendarInfo calendar) {
        std::lock_guard<std::mutex> lock(mutex);
        calendars.push_back(calendar);
    });
    std::atomic<int> exportSuccess{0};
    QObject::connect(client->GetExportService().get(), &RsClientExportService::exportStatus,
                     [&](ExportStatusType type, QString) { exportSuccess += type == EXPORT_STATUS_TYPE_SUCCESS; });

    client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Sim", kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    ASSERT_TRUE(events->WaitFor("channelsAddedLogged"));
    QCoreApplication::processEvents();
    const ChannelFullIdList channels = events->Named("channelsAddedLogged").at(0).channels;
    ASSERT_EQ(channels.size(), 2);
    ChannelFullId first = channels[0];
    for (const ChannelFullId& id : channels) {
        if (client->GetChannelById(id).chan.index() == 0) {
            first = id;
        }
    }

    // Live pictures of channel 0 through the stream service and the stream manager.
    const auto service = client->GetStreamService();
    const RsVideoOutput::Ptr output = RsVideoOutput::Create(0x7001);
    const auto listener = boost::make_shared<CountingSink>();
    const auto sink = output->CreateSink(listener, VideoRect(0, 640, 0, 480), nullptr, nullptr);
    sink->SetActive(true, "test");
    service->AddVideoPlayer(sink, client->GetChannelById(first));
    service->Play(sink, first.second, RsClientStreamService::MakeChannelAddress(first.first, false), false,
                  STREAM_AUTO, 1);
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().Open().size() == 1; }));

    // Today's records of channel 0, and the month's calendar.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    timeline->AddRecordsRequestToQueue({first}, today, "test");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !days.empty() && !days.back().empty();
    }));
    RecordsList records;
    {
        std::lock_guard<std::mutex> lock(mutex);
        records = days.back();
    }
    RecordsList direct;
    EXPECT_TRUE(client->GetImpl()->QueryDayRecords(first, today, direct));
    EXPECT_EQ(direct.size(), records.size());
    // The month's days with records, as the calendar asks for them.
    CalendarInfo calendar;
    client->GetImpl()->QueryCalendarMonth(first.second, 0x3, today.date().year(), today.date().month(), calendar);
    const auto year = calendar.years.find(today.date().year());
    ASSERT_NE(year, calendar.years.end());
    EXPECT_NE(year->second[today.date().month() - 1] & (1u << today.date().day()), 0u);

    // An export of the day's first record.
    QTemporaryDir folder;
    std::map<ChannelFullId, RecordsList> exported;
    exported[first] = RecordsList(1, records.front());
    client->GetExportService()->StartExport(exported, folder.path().toStdString());
    EXPECT_TRUE(WaitUntil([&] { return exportSuccess > 0; }));
    EXPECT_EQ(QDir(folder.path()).entryList({"*.avi"}, QDir::Files).size(), 1);

    // Removal closes what the recorder serves.
    client->RemoveServer(sim.Endpoint(), true);
    ASSERT_TRUE(events->WaitFor("serverRemoved"));
    EXPECT_TRUE(WaitUntil([&] { return sim.Previews().Open().empty() && sim.ConnectionCount() == 0; }));
    service->RemoveVideoPlayer(sink);
    sink->SetVideoSource(RsVideoOutputSink::SourcePtr());
    client.reset();
    events.reset();
}

}  // namespace
