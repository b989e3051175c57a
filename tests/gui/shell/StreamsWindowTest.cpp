// What the client streams against what the operator sees, through the window's own
// central panel, tab bar and login, against a simulated recorder and the test
// database: after a login with stored tabs only the current tab's tiles stream, a
// tab switch moves the streams with it and the new tab shows pictures again, a
// monitor window streams beside the current tab, a start still queued does not
// wake a tab that was just left, and a recorder that comes back streams only to
// the tiles on screen; what another workstation deletes or refuses is not streamed
// after a logout or once the client has read it.

#include "CameraConnection.h"
#include "CameraLayoutPanel.h"
#include "Client.h"
#include "CamerasView.h"
#include "DatabaseManager.h"
#include "ExplorerItem.h"
#include "ExplorerModel.h"
#include "ExplorerPanel.h"
#include "ExportView.h"
#include "MenuPanel.h"
#include "MonitorScreens.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RecorderWindowTest.h"
#include "ReturnWatchdog.h"
#include "RsClient.h"
#include "RsServerProxy.h"
#include "StreamingTestSupport.h"
#include "TabPanel.h"
#include "WindowTestSupport.h"

#include <QSignalSpy>
#include <QTabBar>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace {

// Two screens side by side; the window shows on the first.
class TwoScreens : public MonitorScreens
{
public:
    QList<QRect> geometries() const override { return {QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 800)}; }
    int primary() const override { return 0; }
    int screenOf(const QWidget*) const override { return 0; }
};

// The waits of these tests: the pictures of several channels under the sanitizers on
// a busy machine.
constexpr int kStreamWaitMs = 60000;

class StreamsWindowTest : public RecorderWindowTest
{
protected:
    MainWindow& withRecorder(int channels) { return RecorderWindowTest::withRecorder(channels, kStreamWaitMs); }

    // Tab t holds channels 4t to 4t + 3 in a 2x2 grid, as the operator makes them: the
    // layout from the layout panel, the channels into the tab, a new tab for the next.
    // The tab at `current` is left current, and everything is stored.
    void makeTabs(MainWindow& w, int tabs, int current)
    {
        CentralPanel* views = w.centralPanel();
        emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(2, QStringLiteral("2x2")), QUuid());
        for (int t = 0; t < tabs; ++t) {
            if (t > 0) {
                views->addCamerasView();
            }
            views->addChannelsToCurrentView({channel(4 * t), channel(4 * t + 1), channel(4 * t + 2), channel(4 * t + 3)});
        }
        w.tabPanel()->tabBar()->setCurrentIndex(current);
        ASSERT_EQ(current, views->currentIndex());
        ASSERT_TRUE(waitFor([&] {
            return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"ViewCameras\"")).toInt() ==
                   4 * tabs;
        }));
    }

    // One 2x2 tab whose tiles' preview starts the recorder holds unanswered.
    void makeTabWhosePreviewStartsWait(MainWindow& w)
    {
        recsim::Faults faults;
        faults.holdPreviewStarts = true;
        m_sim->SetFaults(faults);
        ASSERT_NO_FATAL_FAILURE(makeTabs(w, 1, 0));
        ASSERT_TRUE(waitFor([&] { return m_sim->PreviewStartsHeld() >= 1; }, kStreamWaitMs));
    }

    // No start is held, and the recorder streams each of these channels once and no other.
    bool recorderStreamsOnce(const std::set<int>& channels) const
    {
        std::map<int, int> open;
        for (const recsim::StreamEntry& e : m_sim->Previews().Open()) {
            ++open[e.channel];
        }
        for (const auto& entry : open) {
            if (entry.second != 1) {
                return false;
            }
        }
        return m_sim->PreviewStartsHeld() == 0 && openPreviewChannels(*m_sim) == channels;
    }

    void relogin()
    {
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    }

    // The channels of tab t, and any more.
    std::set<ChannelFullId> tabChannels(int t, std::initializer_list<int> more = {}) const
    {
        std::set<ChannelFullId> out;
        for (int i = 4 * t; i < 4 * t + 4; ++i) {
            out.insert(channel(i).GetFullId());
        }
        for (int i : more) {
            out.insert(channel(i).GetFullId());
        }
        return out;
    }

    std::set<int> numbers(const std::set<ChannelFullId>& ids) const
    {
        std::set<int> out;
        for (const ChannelFullId& id : ids) {
            for (size_t i = 0; i < m_channels.size(); ++i) {
                if (m_channels[i].GetFullId() == id) {
                    out.insert(static_cast<int>(i));
                }
            }
        }
        return out;
    }

    static std::string text(const std::set<int>& numbers)
    {
        std::string out;
        for (int n : numbers) {
            out += (out.empty() ? "" : " ") + std::to_string(n);
        }
        return "{" + out + "}";
    }

    // The explorer's item of the recorder at the endpoint, or null.
    static QStandardItem* serverItem(MainWindow& w, const std::string& endpoint)
    {
        ExplorerModel* model = w.explorerPanel()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStandardItem* item = model->item(row);
            if (item->data(ExplorerItem::ROLE_KIND).toInt() == ExplorerItem::Server &&
                item->data(ExplorerItem::ROLE_DATA).value<ServerInfo>().GetEndpoint() == endpoint) {
                return item;
            }
        }
        return nullptr;
    }

    // Whether the explorer lists the channel under its recorder.
    static bool listsCamera(MainWindow& w, const ChannelInfo& channel)
    {
        QStandardItem* server = serverItem(w, channel.endpoint);
        for (int row = 0; server && row < server->rowCount(); ++row) {
            if (server->child(row)->data(ExplorerItem::ROLE_DATA).value<ChannelInfo>().GetFullId() ==
                channel.GetFullId()) {
                return true;
            }
        }
        return false;
    }

    // Every tile of every tab that holds a channel has been told its stream addresses
    // (so a start for it has run), and the tiles on screen show pictures.
    static bool settled(CentralPanel* views)
    {
        std::vector<CamerasView*> all;
        for (int i = 0; i < views->count(); ++i) {
            if (auto* view = qobject_cast<CamerasView*>(views->widget(i))) {
                all.push_back(view);
            }
        }
        for (CamerasView* mon : views->additionalMonitors()) {
            all.push_back(mon);
        }
        for (CamerasView* view : all) {
            for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
                CameraPanel* tile = view->cameraAt(i);
                if (tile->channel().id.is_nil()) {
                    continue;
                }
                if (!tile->isStreaming()) {
                    return false;
                }
                if (tile->isVisible() && !(tile->isPlaying() && tile->connection()->isReceiving())) {
                    return false;
                }
            }
        }
        return true;
    }

    // Waits until the tiles settle and then until the client and the recorder stream
    // exactly the expected channels; reports what they stream when they do not.
    void expectStreaming(CentralPanel* views, const std::set<ChannelFullId>& expected)
    {
        ASSERT_TRUE(waitFor([&] { return settled(views); }, kStreamWaitMs)) << "the tiles never settled";
        const std::set<int> want = numbers(expected);
        waitFor([&] { return streamingChannels() == expected && openPreviewChannels(*m_sim) == want; },
                kStreamWaitMs);
        EXPECT_EQ(text(want), text(numbers(streamingChannels()))) << "the client's streams";
        EXPECT_EQ(text(want), text(openPreviewChannels(*m_sim))) << "the recorder's previews";
        EXPECT_EQ(text(want), text(numbers(seenChannels()))) << "the tiles on screen";
        EXPECT_EQ(QStringList(), unseenStreamingTiles());
    }

};

}  // namespace

TEST_F(StreamsWindowTest, AfterALoginOnlyTheCurrentTabStreamsAndASwitchMovesTheStreams)
{
    const struct {
        const char* what;
        int current;
        std::vector<int> walk;  // the tabs chosen in the tab bar, one after the other
    } cases[] = {
        {"the first tab current", 0, {2, 1, 0}},
        {"the third tab current", 2, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder(13);
        CentralPanel* views = w.centralPanel();
        ASSERT_NO_FATAL_FAILURE(makeTabs(w, 3, c.current));
        ASSERT_NO_FATAL_FAILURE(relogin());
        ASSERT_EQ(3, views->count());
        ASSERT_EQ(c.current, views->currentIndex());
        {
            SCOPED_TRACE("after the login");
            expectStreaming(views, tabChannels(c.current));
        }
        for (int t : c.walk) {
            SCOPED_TRACE("tab " + std::to_string(t) + " chosen");
            w.tabPanel()->tabBar()->setCurrentIndex(t);
            ASSERT_EQ(t, views->currentIndex());
            expectStreaming(views, tabChannels(t));
        }

        // A monitor window on the second screen is seen beside whichever tab is current.
        views->setScreens(new TwoScreens);
        views->addNewMonitor(false);
        ASSERT_EQ(1, views->additionalMonitors().size());
        CamerasView* mon = views->additionalMonitors().first();
        int at = -1;
        ASSERT_NE(nullptr, mon->addCamera(channel(12), &at, false));
        const int last = c.walk.back();
        {
            SCOPED_TRACE("with a monitor");
            expectStreaming(views, tabChannels(last, {12}));
        }
        const int other = (last + 1) % 3;
        w.tabPanel()->tabBar()->setCurrentIndex(other);
        {
            SCOPED_TRACE("with a monitor, tab " + std::to_string(other) + " chosen");
            expectStreaming(views, tabChannels(other, {12}));
        }
        views->closeAllMonitors();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        restart();
    }
}

TEST_F(StreamsWindowTest, AStartStillQueuedDoesNotWakeATabThatWasJustLeft)
{
    MainWindow& w = withRecorder(4);
    CentralPanel* views = w.centralPanel();
    CamerasView* first = views->currentCamerasView();
    ASSERT_NE(nullptr, first);
    views->addCamerasView();
    w.tabPanel()->tabBar()->setCurrentIndex(0);
    ASSERT_EQ(first, views->currentCamerasView());

    // A channel into the first tab and, before the client answers with its stream, the
    // second tab chosen.
    views->addChannelToView(channel(0));
    CameraPanel* tile = first->cameraAt(0);
    ASSERT_EQ(channel(0).GetFullId(), tile->channel().GetFullId());
    w.tabPanel()->tabBar()->setCurrentIndex(1);
    ASSERT_NE(first, views->currentCamerasView());
    ASSERT_TRUE(waitFor([&] { return tile->isStreaming(); }, kStreamWaitMs)) << "the start never came";
    QCoreApplication::processEvents();
    EXPECT_TRUE(tile->isSuspended());
    EXPECT_EQ(std::string(), tile->connection()->currentUri());
    expectStreaming(views, {});

    // Shown again, the tab shows its picture.
    w.tabPanel()->tabBar()->setCurrentIndex(0);
    ASSERT_EQ(first, views->currentCamerasView());
    expectStreaming(views, {channel(0).GetFullId()});
    EXPECT_FALSE(tile->isSuspended());
}

TEST_F(StreamsWindowTest, ARecorderThatComesBackStreamsOnlyToTheTilesOnScreen)
{
    MainWindow& w = withRecorder(8);
    CentralPanel* views = w.centralPanel();
    ASSERT_NO_FATAL_FAILURE(makeTabs(w, 2, 0));
    expectStreaming(views, tabChannels(0));

    // The recorder's connections drop and it logs in again: the tiles on screen play
    // again by themselves, the other tab's stay quiet until it is chosen.
    QSignalSpy logged(QuorelApplication::client(), &RsClient::serverLogged);
    m_sim->DropConnections();
    ASSERT_TRUE(waitFor([&] { return logged.count() > 0; }, kStreamWaitMs));
    {
        SCOPED_TRACE("after the recorder came back");
        expectStreaming(views, tabChannels(0));
    }
    w.tabPanel()->tabBar()->setCurrentIndex(1);
    {
        SCOPED_TRACE("the other tab chosen");
        expectStreaming(views, tabChannels(1));
    }
}

TEST_F(StreamsWindowTest, ARecorderThatLogsInAfterTheRestoreFillsTheTilesTheTabHolds)
{
    MainWindow& w = withRecorder(4);
    CentralPanel* views = w.centralPanel();
    ASSERT_NO_FATAL_FAILURE(makeTabs(w, 1, 0));
    expectStreaming(views, tabChannels(0));

    // The recorder is out of reach while the next login restores the tab.
    m_controller->logout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    recsim::Faults faults;
    faults.refuseConnections = true;
    m_sim->SetFaults(faults);
    m_sim->DropConnections();
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(channel(i).GetFullId(), view->cameraAt(i)->channel().GetFullId()) << "tile " << i;
    }

    // It logs in later: the tiles play what the tab holds.
    QSignalSpy logged(QuorelApplication::client(), &RsClient::serverLogged);
    m_sim->SetFaults(recsim::Faults());
    ASSERT_TRUE(waitFor([&] { return logged.count() > 0; }, kStreamWaitMs));
    expectStreaming(views, tabChannels(0));
}

// Tiles the grid hides while their tab is on screen (the others while one tile is
// expanded, the tiles past the playback page) keep their channels but stream nothing
// until the grid shows them again.
TEST_F(StreamsWindowTest, TilesTheGridHidesStreamNothingUntilItShowsThemAgain)
{
    MainWindow& w = withRecorder(5);
    CentralPanel* views = w.centralPanel();
    emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3), channel(4)});
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* fifth = view->cameraAt(4);
    ASSERT_EQ(channel(4).GetFullId(), fifth->channel().GetFullId());
    std::set<ChannelFullId> all;
    for (int i = 0; i < 5; ++i) {
        all.insert(channel(i).GetFullId());
    }
    expectStreaming(views, all);

    view->expandCameraAt(4);
    {
        SCOPED_TRACE("one tile expanded");
        expectStreaming(views, {channel(4).GetFullId()});
    }
    view->expandCameraAt(4);
    {
        SCOPED_TRACE("the tile brought back");
        expectStreaming(views, all);
    }

    // Playback pages the grid four tiles at a time: the fifth tile is on the second page.
    clickModeButton(w, "playbackButton");
    ASSERT_TRUE(view->isPlaybackMode());
    ASSERT_FALSE(view->isTileVisible(4));
    EXPECT_TRUE(waitFor([&] { return fifth->isSuspended() && unseenStreamingTiles().isEmpty(); }, kStreamWaitMs))
        << unseenStreamingTiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(channel(4).GetFullId(), fifth->channel().GetFullId());
    for (const recsim::StreamEntry& e : m_sim->RecordPlays().Open()) {
        EXPECT_NE(4, e.channel) << "the recorder plays the record of the tile on the next page";
    }
}

// An export tab left for another before its preview's start has come streams nothing
// there; chosen again, its preview plays.
TEST_F(StreamsWindowTest, AnExportTabLeftStreamsNothingAlsoWithAStartStillQueued)
{
    MainWindow& w = withRecorder(4);
    CentralPanel* views = w.centralPanel();
    views->addChannelToView(channel(1));
    expectStreaming(views, {channel(1).GetFullId()});
    const int liveIndex = views->currentIndex();

    auto* exportView = dynamic_cast<ExportView*>(views->addExportView());
    ASSERT_NE(nullptr, exportView);
    ASSERT_EQ(exportView, views->currentWidget());
    CameraPanel* preview = exportView->previewView()->cameraAt(0);
    ASSERT_EQ(channel(1).GetFullId(), preview->channel().GetFullId());
    w.tabPanel()->tabBar()->setCurrentIndex(liveIndex);
    ASSERT_NE(exportView, views->currentWidget());
    ASSERT_TRUE(waitFor([&] { return preview->isStreaming(); }, kStreamWaitMs)) << "the start never came";
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->isSuspended());
    EXPECT_EQ(QStringList(), unseenStreamingTiles());
    expectStreaming(views, {channel(1).GetFullId()});

    w.tabPanel()->tabBar()->setCurrentIndex(views->indexOf(exportView));
    EXPECT_TRUE(waitFor([&] { return !preview->isSuspended() && !preview->connection()->currentUri().empty(); },
                        kStreamWaitMs));
}

// A recorder whose answers to preview starts wait behind what its link carries: the
// window never waits for them. With the starts of a tab's four tiles awaiting their
// answers, an export tab opened and closed again, a logout, or the program's end,
// each returns at once. Once the answers come, the recorder streams each channel a
// tile shows once, and nothing else: the starts given up are stopped there.
TEST_F(StreamsWindowTest, TileStartsAwaitingTheRecordersAnswerNeverHoldTheWindow)
{
    enum Way { EXPORT_TAB, LOGOUT, EXIT };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"an export tab opened and closed", EXPORT_TAB},
        {"a logout", LOGOUT},
        {"the program's end", EXIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder(4);
        CentralPanel* views = w.centralPanel();
        ASSERT_NO_FATAL_FAILURE(makeTabWhosePreviewStartsWait(w));

        // Should the window wait for the answers, a watchdog lets them go after a
        // while, so that the test ends.
        ReturnWatchdog watchdog([this] { m_sim->SetFaults(recsim::Faults()); });
        bool opened = true;
        switch (c.way) {
        case EXPORT_TAB: {
            auto* exportView = dynamic_cast<ExportView*>(views->addExportView());
            opened = exportView != nullptr;
            if (opened) {
                chooseInTabMenu(w, views->indexOf(exportView), QStringLiteral("Close"));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            break;
        }
        case LOGOUT:
            m_controller->logout();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        case EXIT:
            // As the program ends: the window goes, with its tiles.
            w.exit();
            m_controller->setMainWindow(nullptr);
            m_window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        }
        const uint64_t heldAtReturn = m_sim->PreviewStartsHeld();
        const bool waited = watchdog.returned();
        EXPECT_TRUE(opened);
        EXPECT_FALSE(waited) << "the window waited for the starts' answers";
        if (c.way != LOGOUT) {
            // (A logout ends the connection, and the starts on it with it.)
            EXPECT_GE(heldAtReturn, 1u);
        }

        m_sim->SetFaults(recsim::Faults());
        if (c.way == EXPORT_TAB) {
            // The tab's tiles stream, one stream a channel at the recorder.
            EXPECT_TRUE(waitFor([&] { return settled(views) && recorderStreamsOnce({0, 1, 2, 3}); }, kStreamWaitMs))
                << "the recorder streams " << m_sim->Previews().Open().size() << " previews";
            expectStreaming(views, tabChannels(0));
        } else {
            // Nobody holds a stream of the recorder any more.
            EXPECT_TRUE(waitFor([&] { return m_sim->Previews().Open().empty(); }, kStreamWaitMs))
                << m_sim->Previews().Open().size() << " previews left streaming";
        }
        restart();
    }
}

// The tiles' streams end while their preview starts wait for the recorder's answer (a
// layout of one tile, the tab's close, a dropped connection, a logout), then the answers
// come: the client lives on, and the recorder streams what the window shows, each
// channel once, and nothing to nobody.
TEST_F(StreamsWindowTest, StreamsEndedWhileTheirStartsAwaitTheAnswerLeaveNothingStreamingToNobody)
{
    enum Way { ONE_TILE, TAB_CLOSE, DROP, LOGOUT };
    const struct {
        const char* what;
        Way way;
        std::set<int> shown;  // the channels the window shows once the answers came
    } cases[] = {
        {"a layout of one tile", ONE_TILE, {0}},
        {"the tab's close", TAB_CLOSE, {}},
        {"a dropped connection", DROP, {0, 1, 2, 3}},
        {"a logout", LOGOUT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder(4);
        CentralPanel* views = w.centralPanel();
        ASSERT_NO_FATAL_FAILURE(makeTabWhosePreviewStartsWait(w));

        switch (c.way) {
        case ONE_TILE:
            emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(1, QStringLiteral("1x1")), QUuid());
            break;
        case TAB_CLOSE:
            chooseInTabMenu(w, views->currentIndex(), QStringLiteral("Close"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        case DROP:
            m_sim->DropConnections();
            break;
        case LOGOUT:
            m_controller->logout();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        }
        m_sim->SetFaults(recsim::Faults());

        std::set<ChannelFullId> shown;
        for (int i : c.shown) {
            shown.insert(channel(i).GetFullId());
        }
        EXPECT_TRUE(waitFor([&] { return recorderStreamsOnce(c.shown); }, kStreamWaitMs))
            << "the recorder streams " << m_sim->Previews().Open().size() << " previews, for "
            << text(openPreviewChannels(*m_sim)) << "; the window shows " << text(c.shown);
        if (c.way != LOGOUT) {
            expectStreaming(views, shown);
        }
        restart();
    }
}

// Another workstation deletes the recorder while this one streams from it, and this
// session reads its recorders again (as it does at the next channel report), so the
// database no longer lists it: the logout still ends the client's session with it, and
// the next login neither holds it nor streams from it.
TEST_F(StreamsWindowTest, ALogoutEndsTheSessionOfARecorderDeletedAtAnotherWorkstation)
{
    MainWindow& w = withRecorder(4);
    CentralPanel* views = w.centralPanel();
    ASSERT_NO_FATAL_FAILURE(makeTabs(w, 1, 0));
    expectStreaming(views, tabChannels(0));

    const std::string endpoint = m_stored.device.endpoint().toStdString();
    ASSERT_TRUE(DatabaseManager::deleteDevice(m_stored.device.endpoint()));
    m_controller->userSession()->updateUserDevices(false);
    ASSERT_TRUE(m_controller->userSession()->userDevices().isEmpty());

    const auto held = [&] {
        for (const ServerInfo& server : QuorelApplication::client()->GetServers()) {
            if (server.GetEndpoint() == endpoint) {
                return true;
            }
        }
        return false;
    };
    m_controller->logout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(held()) << "the client still holds the deleted recorder after the logout";
    EXPECT_TRUE(waitFor([&] { return m_sim->ConnectionPeerPorts().empty(); }, kStreamWaitMs))
        << m_sim->ConnectionPeerPorts().size() << " connections to the recorder outlive the logout";

    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(held()) << "the next login holds the deleted recorder";
    EXPECT_EQ(nullptr, serverItem(w, endpoint));
    EXPECT_TRUE(openPreviewChannels(*m_sim).empty());
    EXPECT_TRUE(m_sim->ConnectionPeerPorts().empty());
}

// Another workstation deletes the recorder just as this one logs in, before the client
// has told the window of the connection the login made: that late report stores nothing
// again, so the deletion holds for every user and the next login does not bring the
// recorder back.
TEST_F(StreamsWindowTest, ADeletionAtAnotherWorkstationRightAfterALoginHolds)
{
    MainWindow& w = withRecorder(4);
    const std::string endpoint = m_stored.device.endpoint().toStdString();
    const QString rows = QStringLiteral("SELECT count(*) FROM public.\"Devices\" WHERE \"Endpoint\" = '%1'")
                             .arg(m_stored.device.endpoint());
    m_controller->logout();
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_TRUE(DatabaseManager::deleteDevice(m_stored.device.endpoint()));
    ASSERT_EQ(0, TestDatabase::scalar(rows).toInt());

    // The login's own reports of the connection reach the window now.
    ASSERT_TRUE(waitFor([&] { return serverItem(w, endpoint) != nullptr; }, kStreamWaitMs));
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(0, TestDatabase::scalar(rows).toInt()) << "the login's report stored the deleted recorder again";

    m_controller->logout();
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    QCoreApplication::processEvents();
    for (const ServerInfo& server : QuorelApplication::client()->GetServers()) {
        EXPECT_NE(endpoint, server.GetEndpoint()) << "the next login holds the deleted recorder";
    }
}

// A recorder added in the window just before a logout, before the client has told the
// window of it: the logout ends its session as it ends the stored ones, so nothing of it
// goes on for whoever logs in next, and the addition is stored all the same, for the
// next login to connect.
TEST_F(StreamsWindowTest, ARecorderAddedJustBeforeALogoutEndsWithIt)
{
    withRecorder(4);
    recsim::RecorderSimulator added(recsim::Config::Make(2, kRecorderLogin, kRecorderPassword));
    ASSERT_TRUE(added.Start());
    const ServerConnectionInfoEx info("127.0.0.1", added.Port(), std::string(), std::string(), "Added",
                                      kRecorderLogin, kRecorderPassword, 0, CONNECTION_METHOD_IP);
    const std::string endpoint = info.GetEndpoint();
    const QString rows =
        QStringLiteral("SELECT count(*) FROM public.\"Devices\" WHERE \"Endpoint\" = '%1'").arg(QString::fromStdString(endpoint));
    const auto held = [&] {
        for (const ServerInfo& server : QuorelApplication::client()->GetServers()) {
            if (server.GetEndpoint() == endpoint) {
                return true;
            }
        }
        return false;
    };

    // As the device form saves it, and the logout at once.
    QuorelApplication::client()->AddServer(info);
    ASSERT_TRUE(held());
    m_controller->logout();
    EXPECT_FALSE(held()) << "the logout left the added recorder's session running";
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(held()) << "the added recorder's session runs with nobody logged in";

    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    EXPECT_LT(0, TestDatabase::scalar(rows).toInt()) << "the addition was not stored";
    EXPECT_TRUE(held()) << "the next login does not connect the added recorder";
}

// Another workstation takes away this user's live right on a channel that a tab
// streams, and the recorder restarts. Once the client has read the refusal (the
// explorer lists the camera no more), no tile asks for that channel's stream, while
// the others play again.
TEST_F(StreamsWindowTest, AChannelWhoseLiveRightWasTakenAwayIsNotStreamedAfterItsRecorderRestarts)
{
    MainWindow& w = withRecorder(4);
    CentralPanel* views = w.centralPanel();
    ASSERT_NO_FATAL_FAILURE(makeTabs(w, 1, 0));
    expectStreaming(views, tabChannels(0));
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* refused = view->cameraAt(1);
    ASSERT_EQ(channel(1).GetFullId(), refused->channel().GetFullId());

    // Written at the other workstation: this session is not told.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Live\" = false WHERE id = %1")
                                      .arg(m_stored.channelIds[1])));
    const size_t opened = m_sim->Previews().OfChannel(1).size();
    QSignalSpy logged(QuorelApplication::client(), &RsClient::serverLogged);
    m_sim->DropConnections();
    ASSERT_TRUE(waitFor([&] { return logged.count() > 0; }, kStreamWaitMs));

    const std::set<int> others{0, 2, 3};
    const auto settledWithoutIt = [&] {
        const bool tileQuiet = refused->channel().id.is_nil() || !refused->isStreaming();
        return !listsCamera(w, channel(1)) && openPreviewChannels(*m_sim) == others && tileQuiet;
    };
    waitFor(settledWithoutIt, kStreamWaitMs);
    EXPECT_FALSE(listsCamera(w, channel(1))) << "the explorer still lists the camera";
    EXPECT_EQ(text(others), text(openPreviewChannels(*m_sim))) << "the recorder's previews";
    EXPECT_EQ(opened, m_sim->Previews().OfChannel(1).size()) << "the channel was streamed again";
    EXPECT_FALSE(!refused->channel().id.is_nil() && refused->isStreaming()) << "its tile streams";
}

// A recorder that drops its connection and then holds back, for the new login, the
// account's rights, its channels' status and its channel report (which streams each
// camera has): in a grid of many tiles the client asks for the smallest stream, which
// these cameras lack. Every tile of the live tab plays again once the rights and the
// status have come, and still once the report comes late, whether the grid was chosen
// before the drop or while the login waited.
TEST_F(StreamsWindowTest, EveryTileOfABigGridPlaysAgainAfterADropWhileTheRecorderHoldsItsReports)
{
    struct Case {
        const char* name;
        bool gridWhileHeld;
    };
    const Case cases[] = {
        {"the grid chosen before the drop", false},
        {"the grid chosen while the login waits for the rights", true},
    };
    MainWindow& w = withRecorder(4);
    CentralPanel* views = w.centralPanel();
    CameraLayoutPanel* layouts = w.menuPanel()->layoutPanel();
    const CameraLayout small(3, QStringLiteral("3x3"));
    const CameraLayout big(5, QStringLiteral("5x5"));
    emit layouts->layoutChanged(small, QUuid());
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emit layouts->layoutChanged(c.gridWhileHeld ? small : big, QUuid());
        expectStreaming(views, tabChannels(0));

        const uint64_t rights = m_sim->UserRightsHeld();
        const uint64_t status = m_sim->ChannelStatusHeld();
        const uint64_t reports = m_sim->ChannelReportsHeld();
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdUserRights = true;
        faults.holdChannelStatus = true;
        faults.holdChannelReports = true;
        m_sim->SetFaults(faults);
        m_sim->DropConnections();
        ASSERT_TRUE(waitFor([&] {
            return m_sim->UserRightsHeld() > rights && m_sim->ChannelStatusHeld() > status &&
                   m_sim->ChannelReportsHeld() > reports;
        }, kStreamWaitMs)) << "the new login asked for no rights, status or report";
        if (c.gridWhileHeld) {
            emit layouts->layoutChanged(big, QUuid());
        }
        faults.holdUserRights = false;
        faults.holdChannelStatus = false;
        m_sim->SetFaults(faults);
        {
            SCOPED_TRACE("the rights and the status come, the report is still held");
            expectStreaming(views, tabChannels(0));
        }
        faults.holdChannelReports = false;
        m_sim->SetFaults(faults);
        ASSERT_TRUE(waitFor([&] {
            return !QuorelApplication::client()->IsChannelKindPending(channel(0).GetFullId());
        }, kStreamWaitMs)) << "the report never came";
        {
            SCOPED_TRACE("the report came late");
            expectStreaming(views, tabChannels(0));
        }
        if (HasFailure()) {
            return;  // the next case starts from tiles that do not play
        }
    }
}
