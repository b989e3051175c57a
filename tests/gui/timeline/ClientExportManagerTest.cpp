// The export task manager against a test double of the job service.

#include "ClientExportManager.h"
#include "ExportJobsTestSupport.h"
#include "TestLog.h"

#include <QTemporaryDir>

#include <boost/make_shared.hpp>

namespace exportjobs {
namespace {

// Runs an export manager against a fake job service, with no server involved. Each test calls the
// manager, plays the server by emitting the service's reply signals, and calls Settle() before
// checking what the replies caused. Requests are compared as text in the service's call list,
// while the fixture's connected lambdas collect what the manager signals. Most tests first go
// through sizes(), since it gives every channel a known size before the export starts.
const auto* const QT_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// One hour. The expected call strings spell out both values as digits, so a change here must be
// repeated there.
const time_t FROM = 1700000000;
const time_t TO = 1700003600;
const std::string ENDPOINT = "tcp://127.0.0.1:2";

// All channels share one endpoint and differ in uuid and name. The call list shows the uuid's byte
// in decimal: 0x10 reads as 16, 0x20 as 32, 0x30 as 48.
ChannelInfo Channel(unsigned char first, const char* name)
{
    ChannelInfo channel;
    channel.endpoint = ENDPOINT;
    channel.id = Id(first);
    channel.chan.set_name(name);
    return channel;
}

// The cast is to an unsigned type, so only times from 1970 on may be passed.
boost::posix_time::ptime At(time_t t)
{
    return ExportJobService::FromSeconds(quint64(t));
}

class ClientExportManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QObject::connect(&m_manager, &ClientExportManager::spaceRequiredUpdated,
                         [this](time_t a, time_t b) { m_space.push_back({a, b}); });
        QObject::connect(&m_manager, &ClientExportManager::finished, [this] { ++m_finished; });
        QObject::connect(&m_manager, &ClientExportManager::errorOccurred, [this](const QString& e) { m_errors << e; });
        QObject::connect(&m_manager, &ClientExportManager::lostExportChannel,
                         [this](const boost::uuids::uuid& id) { m_lost.push_back(id); });
        QObject::connect(&m_manager, &ClientExportManager::stateChanged,
                         [this](ExportTaskController::ExportTaskState, const QString& m) { m_messages << m; });
        // Added out of uuid order.
        for (const ChannelInfo& c : {Channel(0x30, "Yard"), Channel(0x10, "Gate"), Channel(0x20, "Hall")})
            ASSERT_TRUE(m_manager.addChannel(c));
        // A second channel with a known uuid is refused even under another name. The first name
        // stays, as the "Export Gate" message shows later.
        EXPECT_FALSE(m_manager.addChannel(Channel(0x10, "Gate again")));
    }

    // Gives each channel a size of its own, 1600, 3200 and 4800 bytes, so that a start request
    // shows whose size it carries. It leaves one entry in m_space and three info calls in the call
    // list.
    void sizes()
    {
        m_manager.requestSpace(FROM, TO);
        for (unsigned char c : {0x10, 0x20, 0x30})
            emit m_service->info(Id(c), c * 100, At(FROM), At(TO));
        Settle();
    }

    QTemporaryDir m_dir;
    TestLog m_log;
    boost::shared_ptr<FakeExportJobService> m_service = boost::make_shared<FakeExportJobService>();
    // Initialised from m_service, which must therefore stay declared above it.
    ClientExportManager m_manager{m_service};
    std::vector<std::pair<time_t, time_t>> m_space;
    int m_finished = 0;
    QStringList m_errors;
    QStringList m_messages;
    std::vector<boost::uuids::uuid> m_lost;
};

TEST_F(ClientExportManagerTest, SizesAreAskedPerChannelAndReportedWhenAllAreKnown)
{
    m_manager.requestSpace(FROM, TO);
    EXPECT_FALSE(m_manager.allSizesKnown());
    // The requests go out within requestSpace itself, in uuid order although 0x30 was added first.
    EXPECT_EQ((std::vector<std::string>{"info 16 1700000000 1700003600", "info 32 1700000000 1700003600",
                                        "info 48 1700000000 1700003600"}),
              m_service->calls);
    emit m_service->info(Id(0x10), 1000, At(FROM), At(TO));
    // A size for another interval is logged and ignored.
    emit m_service->info(Id(0x20), 5, At(FROM - 60), At(TO));
    // Replies may come in another order than the requests; 0x20 is still without a size here, so
    // nothing is reported yet.
    emit m_service->info(Id(0x30), 3000, At(FROM), At(TO));
    Settle();
    EXPECT_TRUE(m_space.empty());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("updateSpaceRequired skipped ")));
    EXPECT_FALSE(m_manager.channels().at(Id(0x20)).sizeKnown);
    emit m_service->info(Id(0x20), 2000, At(FROM), At(TO));
    Settle();
    EXPECT_EQ((std::vector<std::pair<time_t, time_t>>{{FROM, TO}}), m_space);
    EXPECT_TRUE(m_manager.allSizesKnown());
    // 1000 + 2000 + 3000; the 5 bytes sent for the other interval are not in the sum.
    EXPECT_EQ(6000u, m_manager.requiredBytes());
}

TEST_F(ClientExportManagerTest, ChannelsRunOneAfterAnotherInUuidOrder)
{
    sizes();
    // Drops the info calls so that the comparison below sees start requests only.
    m_service->calls.clear();
    m_manager.startExport(m_dir.path());
    EXPECT_TRUE(m_manager.isRunning());
    for (unsigned char c : {0x10, 0x20, 0x30}) {
        ASSERT_TRUE(m_manager.runningTask());
        EXPECT_EQ(Id(c), m_manager.runningTask()->info().channelId);
        EXPECT_EQ(ClientExportManager::CHUNK_SIZE, m_manager.runningTask()->info().chunkSize);
        // A no-data reply ends the channel's task without an error, and after Settle() the next
        // channel's task is the running one.
        emit m_service->noData(CantStart(Bytes(Id(c)), rpc::quorel::EXPORT_START_NO_DATA, FROM, TO));
        Settle();
    }
    EXPECT_EQ((std::vector<std::string>{"start 16 1700000000 1700003600 1600", "start 32 1700000000 1700003600 3200",
                                        "start 48 1700000000 1700003600 4800"}),
              m_service->calls);
    // Signalled once for the whole export, not once per channel.
    EXPECT_EQ(1, m_finished);
    EXPECT_FALSE(m_manager.isRunning());
    EXPECT_FALSE(m_manager.runningTask());
    EXPECT_TRUE(m_errors.isEmpty());
    EXPECT_TRUE(m_messages.contains(QStringLiteral("Export Gate")));
    EXPECT_TRUE(m_messages.contains(QStringLiteral("Export Yard")));
    for (const auto& item : m_manager.channels())
        EXPECT_TRUE(item.second.done);
    // Nothing is left to run.
    EXPECT_FALSE(m_manager.runNextTask());
}

TEST_F(ClientExportManagerTest, TaskErrorEndsTheExportWithItsText)
{
    sizes();
    m_manager.startExport(m_dir.path());
    emit m_service->created(Id(0x10), Id(0x90));
    Settle();
    // From here the reply names the job, 0x90, which the created signal tied to channel 0x10.
    emit m_service->invalid(Id(0x90));
    Settle();
    EXPECT_EQ(QStringList{"Export fault: No export task on server"}, m_errors);
    EXPECT_FALSE(m_manager.isRunning());
    EXPECT_FALSE(m_manager.runningTask());
    // A failed export gives an error in place of the finished signal, and the two remaining
    // channels are not started.
    EXPECT_EQ(0, m_finished);
}

TEST_F(ClientExportManagerTest, ChannelLostDuringTheExportKillsTheTask)
{
    sizes();
    m_manager.startExport(m_dir.path());
    emit m_service->created(Id(0x10), Id(0x90));
    Settle();
    m_service->calls.clear();

    // Another server's channel of the same uuid changes nothing.
    m_manager.removeChannel("tcp://127.0.0.1:3", Id(0x10));
    EXPECT_TRUE(m_lost.empty());
    EXPECT_EQ(3u, m_manager.channels().size());
    EXPECT_TRUE(m_manager.isRunning());

    m_manager.removeChannel(ENDPOINT, Id(0x10));
    // No Settle() comes before these checks: the removal takes effect within the call.
    EXPECT_EQ(std::vector<boost::uuids::uuid>{Id(0x10)}, m_lost);
    EXPECT_EQ(QStringList{"Export fault due channel loss"}, m_errors);
    EXPECT_FALSE(m_manager.isRunning());
    EXPECT_FALSE(m_manager.runningTask());
    EXPECT_EQ(2u, m_manager.channels().size());
    EXPECT_EQ(std::vector<std::string>{"finish 144"}, m_service->calls);  // the job ends on the server
    // The first entry came from sizes(), the second from the removal, which leaves 3200 + 4800
    // bytes.
    EXPECT_EQ(2u, m_space.size());  // sizes known: the sum changed
    // The killed task's late replies reach nobody.
    emit m_service->cleared(FinishReply(Bytes(Id(0x90))));
    Settle();
    EXPECT_EQ(0, m_finished);
    EXPECT_EQ(1, m_errors.size());
}

TEST_F(ClientExportManagerTest, CallsWithoutATaskOrFromElsewhereAreNoOps)
{
    m_manager.stopExport();
    m_manager.pauseExport(true);
    m_manager.onTaskFinish(false);  // no controller sent it
    m_manager.onTaskFinish(true);
    EXPECT_EQ(0, m_finished);
    EXPECT_TRUE(m_errors.isEmpty());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("onTaskFinish from something that is not the running task")));
    // An export of an empty set ends at once without a task.
    ClientExportManager empty(m_service);
    empty.startExport(m_dir.path());
    EXPECT_FALSE(empty.isRunning());
}

}  // namespace
}  // namespace exportjobs
