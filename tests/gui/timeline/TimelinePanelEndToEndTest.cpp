// The timeline panel over the real recorder client and a simulated recorder of four
// channels: the lines fill through the client's timeline service, a click into the
// records puts the playback service's position at that second, play, speed, pause
// and a frame step reach the service's state and go out to the recorder, and the
// panel is grabbed to a picture in which the records' colours show. The rows' names
// follow the names the client holds for the channels.

#include "TimelineClientTestSupport.h"
#include "TimelineViewTestSupport.h"

#include "CalendarPanel.h"
#include "TimeLinePanel.h"
#include "TimelineControl.h"
#include "TimelineControlForm.h"
#include "TimelineDataItem.h"

#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientImpl.h"
#include "RsClientPlaybackService.h"
#include "ServerInfo.h"
#include "SkinPaths.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include <mutex>
#include <set>

using namespace timelinetest;

namespace {

const char* const kLogin = "operator";
const char* const kPassword = "Tl30-end-to-end";

// A recorder of four channels with two days of records, the real client logged in to
// it and the panel over that client, open.
class TimelinePanelEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareClientRun();
        registerTimelineMetaTypes();
        initSkinPaths();
        loadStyleSheets();
        recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
        config.recordDays = 2;
        sim.reset(new recsim::RecorderSimulator(config));
        ASSERT_TRUE(sim->Start());
    }
    void TearDown() override
    {
        delete panel;
        if (client) {
            client->RemoveServer(sim->Endpoint(), true);
            client.reset();
        }
    }
    void start(const RsClient::Timing& timing = RsClient::Timing())
    {
        client.reset(new RsClient(timing));
        channels = loggedChannels(client.get(), *sim, kLogin, kPassword, 4);
        ASSERT_EQ(channels.size(), 4);
        TimeLinePanelTiming panelTiming;
        panelTiming.view.syncMs = 60000;
        panel = new TimeLinePanel(nullptr, panelTiming);
        panel->setClient(client.get());
        panel->resize(1800, 230);
        panel->show();
        panel->toggle(true);
    }
    // The day before the recorder's today: wholly recorded.
    QDate yesterday() const { return QDateTime::fromSecsSinceEpoch(sim->Now(), Qt::UTC).date().addDays(-1); }

    std::unique_ptr<recsim::RecorderSimulator> sim;
    std::unique_ptr<RsClient> client;
    QList<ChannelInfo> channels;
    TimeLinePanel* panel = nullptr;
};

TEST_F(TimelinePanelEndToEnd, AClickPlaysFromThatSecondAndTheCommandsReachTheService)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(panel->connectionCount(), 32);

    const QDate day = yesterday();
    const QDateTime dayStart(day, QTime(0, 0), Qt::UTC);
    TimelineView* view = panel->view();
    TimelineScene* scene = view->timelineScene();
    panel->setChannels(channels, "test");
    scene->setCurrentDay(day, true, "test");
    ASSERT_TRUE(waitForRecordsInLines(scene));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->zoomIndex(), 0);
    ASSERT_TRUE(waitFor([&] { return !panel->calendar()->isCalendarEmpty(); }, 20000));
    EXPECT_TRUE(panel->calendar()->hasRecords(day));

    boost::shared_ptr<RsClientPlaybackService> playback = client->GetPlaybackService();
    auto settled = [&] { return waitFor([&] { return !playback->IsUpdatePending(); }, 5000); };

    // A click at 10:00 of the day: the service's position is that second.
    const QDateTime target = dayStart.addSecs(10 * 3600);
    ASSERT_TRUE(scene->hasRecordAt(target));
    const int x = int(std::lround(view->sceneXToViewportX(Conversions::toSecs(target))));
    const QPoint local(x, 40);
    QMouseEvent press(QEvent::MouseButtonPress, local, view->viewport()->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, view->viewport()->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    const qint64 clicked = view->playbackPosition().toMSecsSinceEpoch();
    EXPECT_NEAR(double(clicked - target.toMSecsSinceEpoch()), 0, 1000.0 / view->zoom() + 1000);
    EXPECT_EQ(playback->GetState().position, clicked);
    EXPECT_FALSE(view->isSeeking());
    ASSERT_TRUE(settled());

    // Play at four times the speed.
    const uint32_t before = playback->GetState().requestCounter;
    panel->startPlayback(true);
    view->setPlaybackSpeed(4.0);
    RsClientPlaybackService::State state = playback->GetState();
    EXPECT_EQ(state.state, STREAM_MODE_PLAY);
    EXPECT_DOUBLE_EQ(state.speed, 4.0);
    EXPECT_EQ(state.position, clicked);
    ASSERT_TRUE(settled());
    EXPECT_GT(playback->GetState().requestCounter, before);

    // Pause, then a frame step goes out.
    panel->startPlayback(false);
    EXPECT_EQ(playback->GetState().state, STREAM_MODE_PAUSE);
    ASSERT_TRUE(settled());
    view->setPlaybackStep();
    state = playback->GetState();
    EXPECT_EQ(state.nextFrames, 1);
    EXPECT_TRUE(state.changed);
    ASSERT_TRUE(settled());  // carried to the recorder by the update thread

    // The picture: the records in their colours and the cursor.
    QCoreApplication::processEvents();
    const QImage image = panel->grab().toImage();
    const QString path = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + "/timeline_panel_records.png";
    EXPECT_TRUE(image.save(path));
    std::set<QRgb> recordColours;
    for (QGraphicsItem* item : scene->items()) {
        if (item->type() == TimelineDataItem::Type && item->isVisible()) {
            recordColours.insert(static_cast<TimelineDataItem*>(item)->brush().color().rgb());
        }
    }
    ASSERT_FALSE(recordColours.empty());
    int recordPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int px = 0; px < image.width(); ++px) {
            recordPixels += recordColours.count(image.pixel(px, y) | 0xff000000u) ? 1 : 0;
        }
    }
    EXPECT_GT(recordPixels, 1000);
}

// The names of the control bar's four rows as they show.
QStringList rowNames(TimeLinePanel* panel)
{
    QStringList names;
    for (QLabel* label : panel->control()->form()->cameraNames) {
        names.append(label->text());
    }
    return names;
}

// A tab hands the timeline the channel records it took when the channels joined it,
// at login often before the recorder's channel report named them. The rows show the
// names the client holds: those of the report, and a rename the recorder reports
// while the day is shown, at once and as plain text, leaving the day's records, the
// cursor and the requests alone.
// The recorder's clock is read at its login, before its channels are shown: the window's
// first question (the window of a quick replay) has the recorder's answer at once, here
// two hours ahead of UTC, and the recorder is not asked again.
TEST_F(TimelinePanelEndToEnd, TheFirstQuestionForTheRecordersClockHasTheLoginsAnswer)
{
    recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
    config.recordDays = 2;
    config.clockOffsetSeconds = 2 * 3600;
    sim.reset(new recsim::RecorderSimulator(config));
    ASSERT_TRUE(sim->Start());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string endpoint = sim->Endpoint();
    int bias = 12345;
    ASSERT_TRUE(panel->view()->serverTimeBias(endpoint, bias)) << "the first question had no answer";
    const qint64 expected = sim->Now() - QDateTime::currentSecsSinceEpoch();
    EXPECT_NEAR(double(bias), double(expected), 5.0);
    EXPECT_NEAR(double(bias), 2.0 * 3600, 60.0);
}

// When the login could not read the recorder's clock, it is read on the timeline
// service's thread: the window's question returns at once, unanswered, and the answer
// is the scene's when it comes. A recorder that is slow or mute to the question thus
// holds up no window.
TEST_F(TimelinePanelEndToEnd, TheRecordersClockIsReadOffTheWindowsThread)
{
    recsim::Faults faults;
    faults.refuseClockQueries = 1;  // the login's
    sim->SetFaults(faults);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(sim->GetFaults().refuseClockQueries, 0u);
    const std::string endpoint = sim->Endpoint();
    TimelineView* view = panel->view();
    int bias = 12345;
    EXPECT_FALSE(view->serverTimeBias(endpoint, bias)) << "the window waited for the recorder";
    EXPECT_EQ(bias, 12345);
    ASSERT_TRUE(waitFor([&] { return view->serverTimeBias(endpoint, bias); }, 60000));
    const qint64 expected = sim->Now() - QDateTime::currentSecsSinceEpoch();
    EXPECT_NEAR(double(bias), double(expected), 5.0);
    // Known now: asked again, it is answered at once, without another question.
    int again = 0;
    EXPECT_TRUE(view->serverTimeBias(endpoint, again));
    EXPECT_EQ(again, bias);
}

TEST_F(TimelinePanelEndToEnd, RowsShowTheNamesTheClientReports)
{
    RsClient::Timing timing;
    timing.sessionUpdatePeriod = std::chrono::milliseconds(300);  // the recorder's reports come often
    ASSERT_NO_FATAL_FAILURE(start(timing));
    const QStringList reported = {"Camera 01", "Camera 02", "Camera 03", "Camera 04"};
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i) {
            if (client->GetChannelById(channels[i].GetFullId()).chan.name() != reported[i].toStdString()) {
                return false;
            }
        }
        return true;
    }, 20000));
    // What the tab took at login: the client's default names.
    QList<ChannelInfo> taken = channels;
    for (int i = 0; i < 4; ++i) {
        taken[i].chan.set_name(QStringLiteral("Channel #%1").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString());
    }
    TimelineView* view = panel->view();
    TimelineScene* scene = view->timelineScene();
    const QDate day = yesterday();
    panel->setChannels(taken, "test");
    scene->setCurrentDay(day, true, "test");
    ASSERT_TRUE(waitForRecordsInLines(scene));
    ASSERT_TRUE(waitFor([&] { return rowNames(panel) == reported; }, 20000)) << rowNames(panel).join(", ").toStdString();

    // The recorder renames a channel while the day is shown and the cursor stands in it.
    const QDateTime cursor(day, QTime(10, 0), Qt::UTC);
    view->setPlaybackPosition("test", false, cursor, false, false);
    const QDateTime position = view->playbackPosition();
    const int records = scene->recordsCount();
    QSignalSpy requests(scene, QOverload<QDateTime>::of(&TimelineScene::dayRequested));
    QSignalSpy lineRequests(
        scene, QOverload<std::vector<ChannelFullId>, QDateTime, QString>::of(&TimelineScene::dayRequested));
    const QString renamed = QStringLiteral("Hall <b>2</b>");
    sim->SetChannelName(1, renamed.toStdString());
    QStringList expected = reported;
    expected[1] = renamed;
    EXPECT_TRUE(waitFor([&] { return rowNames(panel) == expected; }, 20000)) << rowNames(panel).join(", ").toStdString();
    QLabel* label = panel->control()->form()->cameraNames[1];
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(scene->linesCount(), 4);
    EXPECT_EQ(scene->recordsCount(), records);
    EXPECT_EQ(view->playbackPosition(), position);
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(lineRequests.count(), 0);

    // The tab's old records handed over again do not bring the old names back.
    panel->setChannels(taken, "test");
    EXPECT_EQ(rowNames(panel), expected);
}

}  // namespace
