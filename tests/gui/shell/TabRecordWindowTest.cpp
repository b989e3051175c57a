// What a tab stores, through the main window against a simulated recorder and the
// test database: a tab stores what it shows in live, so that what the operator gets
// back after LIVE, a logout and a login is what was stored, whatever was changed in
// playback (a camera the user may not play back leaves the playback tab only); a
// recorder edited in playback leaves the playback tab whole; the only tab
// closed in playback starts none of its old streams and stores what follows; a
// recorder slow to tell the account's rights or its channels' status after its login
// loses none of the tab's cameras meanwhile; nor does one that logs in late, one that
// cannot log in, one moved to a new address or one that came back with fewer channels
// for a while; channels the recorder's account may not see leave the tabs when its
// rights come, never asked for; a user's first tab, given the layout of the tab closed
// last, stores it; and a deleted recorder (also one deleted at another workstation) or
// a closed tab leaves nothing behind.

#include "CameraLayoutPanel.h"
#include "CameraPanel.h"
#include "DeviceConnectionsEditDialog.h"
#include "MimeHelper.h"
#include "RecorderWindowTest.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"

#include <QSignalSpy>

namespace {

class TabRecordWindowTest : public RecorderWindowTest
{
protected:
    std::string endpoint() const { return m_stored.device.endpoint().toStdString(); }

    // The stored cameras and the grid size of the user's views of one kind.
    static QString stored(bool bookmark)
    {
        return TestDatabase::scalar(
                   QStringLiteral("SELECT string_agg(l.\"Resolution\" || ':' || (SELECT count(*) FROM "
                                  "public.\"ViewCameras\" c WHERE c.\"ViewId\" = v.id), '|' ORDER BY v.id) "
                                  "FROM public.\"Views\" v JOIN public.\"ViewLayouts\" l ON l.id = v.\"ViewLayoutId\" "
                                  "WHERE v.\"IsBookmark\" = %1")
                       .arg(bookmark ? QStringLiteral("true") : QStringLiteral("false")))
            .toString();
    }

    void relogin()
    {
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    }

    void logout()
    {
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void login() { ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm"))); }

    // In place of the user's stored tabs, `count` live 2x2 tabs holding the channels as
    // the set-up tool stores them: the messages of the recorder's login, before its
    // first status, so none of them active yet. Call it logged out.
    static void storeSetUpTabs(int userId, const std::vector<ChannelInfo>& channels, int count)
    {
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewCameras\"")));
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewLayouts\" WHERE NOT \"IsTemplate\"")));
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"Views\"")));
        appendSetUpTabs(userId, channels, count, 0);
    }

    static void appendSetUpTabs(int userId, const std::vector<ChannelInfo>& channels, int count, int firstIndex)
    {
        for (int t = 0; t < count; ++t) {
            ViewInfo tab;
            tab.uuid = QUuid::createUuid();
            tab.name = QStringLiteral("Live");
            tab.tabIndex = firstIndex + t;
            for (const CameraLayout& layout : CameraLayout::predefinedLayouts("DatabaseManager")) {
                if (layout.resolution() == 2 && layout.mergedCells().isEmpty()) {
                    tab.layout.name = layout.name();
                    tab.layout.resolution = 2;
                    break;
                }
            }
            ASSERT_EQ(2, tab.layout.resolution);
            tab.layout.uuid = QUuid::createUuid();
            for (int i = 0; i < 4; ++i) {
                ViewCameraInfo camera;
                camera.position = i;
                camera.channel = channels.at(i);
                camera.channel.chan.set_active(false);
                tab.cameras.append(camera);
            }
            ASSERT_TRUE(DatabaseManager::insertView(userId, false, tab));
        }
    }

    // The first tab shown and a second, "Yard", each holding the recorder's four
    // channels, both stored.
    void twoTabsOfAllChannels(CentralPanel* views)
    {
        const QList<ChannelInfo> all{channel(0), channel(1), channel(2), channel(3)};
        views->addChannelsToCurrentView(all);
        addCamerasTab(views, QStringLiteral("Yard"));
        views->addChannelsToCurrentView(all);
        views->setCurrentIndex(0);
        ASSERT_EQ(QStringLiteral("2:4|2:4"), stored(false));
    }

    static int playing(CamerasView* view)
    {
        int count = 0;
        for (int i = 0; i < view->shownLayout().cellsCount(); ++i) {
            count += view->cameraAt(i)->isPlaying() ? 1 : 0;
        }
        return count;
    }

    // Chooses a grid of that side for the tab, as the layout panel does, and waits until
    // what is stored has the grid and still the four cameras the tab keeps.
    void chooseGridKeepingFour(MainWindow& w, CamerasView* view, int side)
    {
        const QString layout = QStringLiteral("%1x%1").arg(side);
        emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(side, layout), QUuid());
        ASSERT_EQ(side * side, view->shownLayout().cellsCount());
        EXPECT_EQ(4, view->activeChannelInfos().size());
        const QString want = QStringLiteral("%1:4").arg(side);
        EXPECT_TRUE(waitFor([&] { return stored(false) == want; })) << stored(false).toStdString();
    }

    // Logs in again: the current tab comes back with its four cameras, and they play.
    void reloginToFourPlaying(CentralPanel* views)
    {
        ASSERT_NO_FATAL_FAILURE(relogin());
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(4, view->activeChannelInfos().size());
        EXPECT_TRUE(waitFor([&] { return playing(view) == 4; }, 60000)) << playing(view) << " tiles play";
    }

    // Whether the client holds the test's recorder connected and logged in.
    bool recorderLoggedIn() const
    {
        for (const ServerInfo& server : QuorelApplication::client()->GetServers()) {
            if (server.GetEndpoint() == endpoint()) {
                return server.IsConnected() && server.IsLoggedIn();
            }
        }
        return false;
    }
};

std::unique_ptr<QMimeData> explorerDrag(const ChannelInfo& channel)
{
    // As the explorer's tree gives it.
    return std::unique_ptr<QMimeData>(createChannelMimeData(channel, 0));
}

}  // namespace

TEST_F(TabRecordWindowTest, WhatATabStoresIsWhatItShowsBackInLiveAndAfterTheNextLogin)
{
    const struct {
        const char* what;
        std::function<void(MainWindow&, CamerasView*)> inPlayback;
        const char* bookmarks;  // stored after the step
    } cases[] = {
        {"1x1 chosen",
         [](MainWindow& w, CamerasView*) {
             emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(1, QStringLiteral("1x1")), QUuid());
         },
         ""},
        {"a camera dropped on the empty tile",
         [this](MainWindow&, CamerasView* view) {
             const auto drag = explorerDrag(channel(3));
             ASSERT_TRUE(view->dropChannelData(view->cameraAt(3), drag.get(), QStringLiteral("test"), true));
             ASSERT_EQ(4, view->activeChannelInfos().size());
         },
         ""},
        {"a tile emptied", [](MainWindow&, CamerasView* view) { view->removeCameraAt(0); }, ""},
        {"1x1 chosen, then saved as a bookmark",
         [](MainWindow& w, CamerasView* view) {
             emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(1, QStringLiteral("1x1")), QUuid());
             ASSERT_EQ(1, view->shownLayout().cellsCount());
             chooseInTabMenu(w, 0, QStringLiteral("SAVE"), QStringLiteral("Gate"));
         },
         "2:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        CentralPanel* views = w.centralPanel();
        // A 2x2 tab with three cameras and its last tile empty.
        views->addChannelsToCurrentView({channel(0), channel(1), channel(2)});
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        ASSERT_EQ(4, view->shownLayout().cellsCount());
        ViewInfo before = view->viewInfo();
        ASSERT_EQ(QStringLiteral("2:3"), stored(false));

        clickModeButton(w, "playbackButton");
        ASSERT_TRUE(view->isPlaybackMode());
        ASSERT_NO_FATAL_FAILURE(c.inPlayback(w, view));
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
        EXPECT_EQ(QStringLiteral("2:3"), stored(false));
        EXPECT_EQ(QLatin1String(c.bookmarks), stored(true));
        before.name = view->name();

        clickModeButton(w, "liveButton");
        ASSERT_TRUE(view->isLiveMode());
        EXPECT_EQ(storedtabs::describe(before), storedtabs::describe(view->viewInfo()));
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

        ASSERT_NO_FATAL_FAILURE(relogin());
        ASSERT_EQ(1, views->count());
        EXPECT_EQ(storedtabs::describe(before), storedtabs::describe(views->currentCamerasView()->viewInfo()));
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

        // A tab closed goes with its cameras and its layout.
        addCamerasTab(views, QStringLiteral("Other"));
        chooseInTabMenu(w, 0, QStringLiteral("Close"));
        ASSERT_EQ(1, views->count());
        EXPECT_EQ(0, storedtabs::orphanRows());
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
        restart();
    }
}

// A camera the user may not play back leaves the tab as it goes to playback, and comes
// back with LIVE: its loss is playback's and is never stored.
TEST_F(TabRecordWindowTest, ACameraThatMayNotBePlayedBackLeavesOnlyThePlaybackTab)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2)});
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    const ViewInfo before = view->viewInfo();
    ASSERT_EQ(QStringLiteral("2:3"), stored(false));
    revoke(1, "Right_Playback");

    clickModeButton(w, "playbackButton");
    ASSERT_TRUE(view->isPlaybackMode());
    EXPECT_EQ(2, view->activeChannelInfos().size());
    EXPECT_EQ(QStringLiteral("2:3"), stored(false));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

    clickModeButton(w, "liveButton");
    ASSERT_TRUE(view->isLiveMode());
    EXPECT_EQ(storedtabs::describe(before), storedtabs::describe(view->viewInfo()));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
}

TEST_F(TabRecordWindowTest, ARecorderEditedInPlaybackLeavesThePlaybackTabAndItsRecordWhole)
{
    // The logins whose channels the panel has judged: counted once the panel's own
    // handling, queued before, has run.
    int judged = 0;
    QObject counter;
    QObject::connect(QuorelApplication::client(), &RsClient::channelsAddedLogged, &counter,
                     [&] { QMetaObject::invokeMethod(&counter, [&judged] { ++judged; }, Qt::QueuedConnection); },
                     Qt::QueuedConnection);
    MainWindow& w = withRecorder();
    ASSERT_TRUE(waitFor([&] { return judged >= 1; }, 60000));
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    clickModeButton(w, "playbackButton");
    ASSERT_TRUE(view->isPlaybackMode());
    ASSERT_EQ(4, view->activeChannelInfos().size());

    const auto proxy = QuorelApplication::client()->GetServerProxy(endpoint(), "test");
    ASSERT_TRUE(proxy);
    const int before = judged;
    {
        DeviceConnectionsEditDialog form(&w, true, proxy->GetServerInfo());
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        ASSERT_NE(nullptr, name);
        name->setText(QStringLiteral("Sim renamed"));
        auto* save = form.findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_NE(nullptr, save);
        ASSERT_TRUE(save->isEnabled());
        save->click();
    }
    ASSERT_TRUE(waitFor([&] { return judged > before; }, 60000));

    EXPECT_TRUE(view->isPlaybackMode());
    EXPECT_EQ(4, view->activeChannelInfos().size());
    EXPECT_EQ(QStringLiteral("2:4"), stored(false));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    clickModeButton(w, "liveButton");
    EXPECT_EQ(4, view->activeChannelInfos().size());
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
}

TEST_F(TabRecordWindowTest, TheOnlyTabClosedInPlaybackStartsNoOldStreamAndStoresWhatFollows)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    // 3x3 pages under the playback limit of 4.
    emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    CamerasView* view = views->currentCamerasView();
    ASSERT_EQ(9, view->shownLayout().cellsCount());
    clickModeButton(w, "playbackButton");
    ASSERT_TRUE(view->isPlaybackLimitActive());

    // A tile given a channel of a connected recorder starts its stream.
    QList<boost::uuids::uuid> started;
    QObject watch;
    for (int i = 0; i < kViewTileCount; ++i) {
        QObject::connect(view->cameraAt(i), &CameraPanel::assigned, &watch,
                         [&started](std::string, boost::uuids::uuid id) { started.append(id); });
    }
    chooseInTabMenu(w, 0, QStringLiteral("Close"));
    ASSERT_EQ(1, views->count());
    ASSERT_EQ(view, views->currentCamerasView());
    ASSERT_TRUE(view->isLiveMode());
    ASSERT_TRUE(view->activeChannelInfos().isEmpty());
    EXPECT_TRUE(started.isEmpty()) << started.size() << " streams started and stopped";

    // What is placed next is stored.
    views->addChannelsToCurrentView({channel(1), channel(2)});
    EXPECT_EQ((QList<boost::uuids::uuid>{channel(1).id, channel(2).id}), started);
    EXPECT_EQ(QStringLiteral("3:2"), stored(false));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    const QString placed = storedtabs::describe(view->viewInfo());
    ASSERT_NO_FATAL_FAILURE(relogin());
    EXPECT_EQ(placed, storedtabs::describe(views->currentCamerasView()->viewInfo()));
    EXPECT_TRUE(waitFor([&] { return views->currentCamerasView()->activeChannelInfos().size() == 2; }));
}

// A recorder deleted and added again by another user, whose answers came too late for
// its channels to be written before that user left: this user's device is back, its
// channels have no rows yet. The tab's cameras stay at the next login and play once the
// recorder reports them.
TEST_F(TabRecordWindowTest, ChannelsNotYetWrittenForARecorderAddedAgainStayInTheTab)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    ASSERT_EQ(QStringLiteral("2:4"), stored(false));
    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("DELETE FROM public.\"Channels\" WHERE \"DeviceId\" = %1").arg(m_stored.device.id)));
    recsim::Faults faults = m_sim->GetFaults();
    faults.holdUserRights = true;
    m_sim->SetFaults(faults);
    const uint64_t held = m_sim->UserRightsHeld();

    ASSERT_NO_FATAL_FAILURE(relogin());
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(4, view->activeChannelInfos().size());
    ASSERT_TRUE(waitFor([&] { return m_sim->UserRightsHeld() > held; }, 60000));
    EXPECT_EQ(4, view->activeChannelInfos().size());
    EXPECT_EQ(QStringLiteral("2:4"), stored(false));

    faults.holdUserRights = false;
    m_sim->SetFaults(faults);
    EXPECT_TRUE(waitFor([&] {
        int playing = 0;
        for (int i = 0; i < 4; ++i) {
            playing += view->cameraAt(i)->isPlaying() ? 1 : 0;
        }
        return playing == 4;
    }, 60000));
    // The recorder's report wrote the channels afresh, with every right.
    EXPECT_TRUE(waitFor([&] {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Channels\" WHERE \"DeviceId\" = %1 "
                                                   "AND \"Right_Live\"").arg(m_stored.device.id)).toInt() == 4;
    }, 60000));
    EXPECT_EQ(QStringLiteral("2:4"), stored(false));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
}

TEST_F(TabRecordWindowTest, ARecorderSlowToTellItsRightsLosesNoCameraOfTheTab)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    ASSERT_EQ(QStringLiteral("2:4"), stored(false));

    const struct {
        const char* how;
        std::function<void()> logInAgain;
        int side;  // the grid chosen while the rights have not come
    } cases[] = {
        {"the operator logs out and in", [&] { ASSERT_NO_FATAL_FAILURE(relogin()); }, 3},
        {"the recorder's connection drops", [&] { m_sim->DropConnections(); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdUserRights = true;
        m_sim->SetFaults(faults);
        const uint64_t held = m_sim->UserRightsHeld();
        const uint64_t late = m_sim->UserRightsAnsweredLate();
        ASSERT_NO_FATAL_FAILURE(c.logInAgain());
        // The recorder has taken the login and been asked for the rights, which it holds.
        ASSERT_TRUE(waitFor([&] { return m_sim->UserRightsHeld() > held && recorderLoggedIn(); }, 60000));
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(4, view->activeChannelInfos().size());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(view->cameraAt(i)->isAccessDenied()) << i;
        }

        // A layout chosen now keeps the cameras in the tab and in what is stored.
        ASSERT_NO_FATAL_FAILURE(chooseGridKeepingFour(w, view, c.side));
        EXPECT_EQ(late, m_sim->UserRightsAnsweredLate()) << "the rights came before the layout was chosen";

        faults.holdUserRights = false;
        m_sim->SetFaults(faults);
        EXPECT_TRUE(waitFor([&] { return playing(view) == 4; }, 60000)) << playing(view) << " tiles play";
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    }

    // The next login brings the tab back whole.
    ASSERT_NO_FATAL_FAILURE(reloginToFourPlaying(views));
    EXPECT_EQ(QStringLiteral("2:4"), stored(false));
}

// A recorder logged in again that has not yet told its channels' status nor sent their
// report, with the account's rights held back or already told: until one comes the
// client's channels are placeholders that say nothing of whether a camera can be
// watched, so a layout chosen then keeps every camera in the tab and in what is
// stored, and they play once the recorder has told the rest.
TEST_F(TabRecordWindowTest, ALayoutChosenBeforeARecorderToldItsChannelsStatusKeepsTheTab)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    RsClient* client = QuorelApplication::client();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    ASSERT_EQ(QStringLiteral("2:4"), stored(false));

    const struct {
        const char* how;
        std::function<void()> logInAgain;
        bool rightsHeld;
        int side;  // the grid chosen before the status has come
    } cases[] = {
        {"the recorder's connection drops, its rights held", [&] { m_sim->DropConnections(); }, true, 3},
        {"the operator logs out and in, the rights held", [&] { ASSERT_NO_FATAL_FAILURE(relogin()); }, true, 2},
        {"the recorder's connection drops, its rights told", [&] { m_sim->DropConnections(); }, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdUserRights = c.rightsHeld;
        faults.holdChannelStatus = true;
        faults.holdChannelReports = true;
        m_sim->SetFaults(faults);
        const uint64_t rightsHeld = m_sim->UserRightsHeld();
        const uint64_t statusHeld = m_sim->ChannelStatusHeld();
        const uint64_t reportsHeld = m_sim->ChannelReportsHeld();
        ASSERT_NO_FATAL_FAILURE(c.logInAgain());
        // The recorder has taken the login and been asked for the status it holds (and
        // the rights, held or told).
        ASSERT_TRUE(waitFor([&] {
            const bool rights = c.rightsHeld ? m_sim->UserRightsHeld() > rightsHeld
                                             : !client->IsUserRightsPending(endpoint());
            return rights && m_sim->ChannelStatusHeld() > statusHeld && m_sim->ChannelReportsHeld() > reportsHeld &&
                   recorderLoggedIn();
        }, 60000));
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(4, view->activeChannelInfos().size());

        ASSERT_NO_FATAL_FAILURE(chooseGridKeepingFour(w, view, c.side));

        faults.holdUserRights = false;
        faults.holdChannelStatus = false;
        faults.holdChannelReports = false;
        m_sim->SetFaults(faults);
        EXPECT_TRUE(waitFor([&] { return playing(view) == 4; }, 60000)) << playing(view) << " tiles play";
        EXPECT_EQ(QStringLiteral("%1:4").arg(c.side), stored(false));
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    }

    ASSERT_NO_FATAL_FAILURE(reloginToFourPlaying(views));
    EXPECT_EQ(QStringLiteral("3:4"), stored(false));
}

// The tabs of a new install, as the set-up tool writes them, whose recorder answers its
// login a second late while another recorder logs in at once: each tab keeps its four
// cameras, the tab shown plays them once the late recorder is in, and its next change
// stores them all.
TEST_F(TabRecordWindowTest, TabsOfARecorderThatLogsInLateKeepTheirCameras)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    recsim::Config onTimeConfig = recsim::Config::Make(4, kRecorderLogin, kRecorderPassword);
    onTimeConfig.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-03";
    recsim::RecorderSimulator onTime(onTimeConfig);
    ASSERT_TRUE(onTime.Start());
    StoredRecorder onTimeStored;
    ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("On time"), onTime.Port(), 0,
                                          [](int, ChannelRecord&) {}, onTimeStored));
    ASSERT_NO_FATAL_FAILURE(logout());
    ASSERT_NO_FATAL_FAILURE(storeSetUpTabs(m_adminId, m_channels, 4));
    recsim::Faults faults = m_sim->GetFaults();
    faults.answerDelayMs = 1000;
    m_sim->SetFaults(faults);

    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_EQ(4, views->count());
    CamerasView* first = views->currentCamerasView();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(4, first->activeChannelInfos().size());
    EXPECT_TRUE(waitFor([&] { return playing(first) == 4; }, 60000)) << playing(first) << " tiles play";
    EXPECT_EQ(QStringLiteral("2:4|2:4|2:4|2:4"), stored(false));

    emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    EXPECT_EQ(4, first->activeChannelInfos().size());
    EXPECT_TRUE(waitFor([&] { return stored(false) == QStringLiteral("3:4|2:4|2:4|2:4"); }))
        << stored(false).toStdString();
    for (int i = 1; i < views->count(); ++i) {
        views->setCurrentIndex(i);
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_TRUE(waitFor([&] { return playing(view) == 4; }, 60000)) << i << ": " << playing(view) << " tiles play";
    }
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
}

// A recorder edited to a new port in the device form: the tab playing its channels keeps
// them, plays them from the new address and stores them there. Beside it a tab of another
// recorder, which cannot log in (its stored password cannot be read), keeps its cameras
// through the edit and when it is left.
TEST_F(TabRecordWindowTest, CamerasFollowTheirRecorderToItsNewAddress)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    CamerasView* gate = views->currentCamerasView();
    ASSERT_NE(nullptr, gate);
    views->renameView(views->currentIndex(), QStringLiteral("Gate"));

    recsim::Config yardConfig = recsim::Config::Make(4, kRecorderLogin, kRecorderPassword);
    yardConfig.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-02";
    recsim::RecorderSimulator yard(yardConfig);
    ASSERT_TRUE(yard.Start());
    StoredRecorder yardStored;
    ASSERT_NO_FATAL_FAILURE(
        storeRecorder(QStringLiteral("Yard"), yard.Port(), 4, [](int, ChannelRecord&) {}, yardStored));
    std::vector<ChannelInfo> yardChannels;
    for (int i = 0; i < 4; ++i) {
        ChannelInfo c = channel(i);
        c.endpoint = yardStored.device.endpoint().toStdString();
        c.id = yardStored.channels[i];
        c.chan.set_id(std::string(reinterpret_cast<const char*>(c.id.data), c.id.size()));
        yardChannels.push_back(c);
    }
    ASSERT_NO_FATAL_FAILURE(logout());
    ASSERT_NO_FATAL_FAILURE(appendSetUpTabs(m_adminId, yardChannels, 1, 1));
    // Damaged past reading: the recorder is tried without its password.
    const QString pass =
        TestDatabase::scalar(QStringLiteral("SELECT pass FROM public.\"Devices\" WHERE id = %1").arg(yardStored.device.id))
            .toString();
    ASSERT_GT(pass.size(), 12);
    QString damaged = pass;
    damaged[damaged.size() - 6] = damaged.at(damaged.size() - 6) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Devices\" SET pass = '%1' WHERE id = %2")
                                      .arg(damaged)
                                      .arg(yardStored.device.id)));

    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_EQ(2, views->count());
    gate = qobject_cast<CamerasView*>(views->widget(0));
    CamerasView* yardTab = qobject_cast<CamerasView*>(views->widget(1));
    ASSERT_TRUE(gate && yardTab);
    views->setCurrentIndex(1);
    EXPECT_EQ(4, yardTab->liveViewInfo().cameras.size());
    views->setCurrentIndex(0);
    EXPECT_TRUE(waitFor([&] { return playing(gate) == 4; }, 60000)) << playing(gate) << " tiles play";
    EXPECT_EQ(4, yardTab->liveViewInfo().cameras.size());
    EXPECT_EQ(QStringLiteral("2:4|2:4"), stored(false));

    // The recorder, moved to another port.
    recsim::Config movedConfig = m_sim->GetConfig();
    movedConfig.port = 0;
    recsim::RecorderSimulator moved(movedConfig);
    ASSERT_TRUE(moved.Start());
    const std::string movedEndpoint = moved.Endpoint();
    const auto proxy = QuorelApplication::client()->GetServerProxy(endpoint(), "test");
    ASSERT_TRUE(proxy);
    // The old address's removal, counted once the window's own handling, queued before,
    // has run.
    int removals = 0;
    QObject counter;
    QObject::connect(QuorelApplication::client(), &RsClient::serverRemoved, &counter,
                     [&](const std::string& gone, bool) { removals += gone == endpoint() ? 1 : 0; },
                     Qt::QueuedConnection);
    {
        DeviceConnectionsEditDialog form(&w, true, proxy->GetServerInfo(), m_controller);
        auto* port = form.findChild<QLineEdit*>(QStringLiteral("portEdit"));
        ASSERT_NE(nullptr, port);
        port->setText(QString::number(moved.Port()));
        auto* save = form.findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_NE(nullptr, save);
        save->click();
    }
    EXPECT_TRUE(waitFor(
        [&] {
            int there = 0;
            for (int i = 0; i < 4; ++i) {
                there += gate->cameraAt(i)->isPlaying() && gate->cameraAt(i)->channel().endpoint == movedEndpoint ? 1 : 0;
            }
            return there == 4;
        },
        60000))
        << playing(gate) << " tiles play";
    EXPECT_TRUE(waitFor([&] { return removals > 0; }));
    EXPECT_EQ(QStringLiteral("2:4|2:4"), stored(false));
    EXPECT_EQ(4, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"ViewCameras\" WHERE endpoint = '%1'")
                                          .arg(QString::fromStdString(movedEndpoint)))
                     .toInt());
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

    views->setCurrentIndex(1);
    EXPECT_EQ(4, yardTab->liveViewInfo().cameras.size());
    views->setCurrentIndex(0);
    EXPECT_EQ(4, yardTab->liveViewInfo().cameras.size());
    EXPECT_EQ(QStringLiteral("2:4|2:4"), stored(false));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

    // The next login finds the tab at the new address.
    ASSERT_NO_FATAL_FAILURE(relogin());
    gate = qobject_cast<CamerasView*>(views->widget(0));
    ASSERT_NE(nullptr, gate);
    views->setCurrentIndex(0);
    EXPECT_TRUE(waitFor([&] { return playing(gate) == 4; }, 60000)) << playing(gate) << " tiles play";
    EXPECT_EQ(QStringLiteral("2:4|2:4"), stored(false));
}

// A recorder account that may not see the third channel, whose rights come well after
// its login: no tile asks for a stream before they have come, and then the third channel
// leaves the tab shown and the tab not shown, for good, and is never asked for. A tab with
// a tile expanded when they come stores it no more while it stays expanded; a tab in
// playback gives it up from what LIVE brings back and from what it stores.
TEST_F(TabRecordWindowTest, ChannelsTheRecorderAccountMayNotSeeLeaveTheTabsWhenItsRightsCome)
{
    const struct {
        const char* what;
        bool expanded;    // the tab shown, its first tile, when the rights come
        bool inPlayback;  // the tab shown, when the rights come
    } cases[] = {
        {"both tabs live", false, false},
        {"the tab shown has its first tile expanded when the rights come, then collapsed", true, false},
        {"the tab shown is in playback when the rights come, then LIVE", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        CentralPanel* views = w.centralPanel();
        ASSERT_NO_FATAL_FAILURE(twoTabsOfAllChannels(views));
        ASSERT_NO_FATAL_FAILURE(logout());

        recsim::Account limited;
        limited.name = kRecorderLogin;
        limited.password = kRecorderPassword;
        limited.liveChannels = ~(1u << 2);
        m_sim->SetAccount(limited);
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdUserRights = true;
        m_sim->SetFaults(faults);
        const uint64_t held = m_sim->UserRightsHeld();
        const size_t previews = m_sim->Previews().All().size();
        // Counted once the tiles have had the recorder's news of its login.
        int reports = 0;
        QObject counter;
        QObject::connect(QuorelApplication::client(), &RsClient::serverUpdated, &counter,
                         [&](const ServerInfo& info) {
                             if (info.GetEndpoint() == endpoint() && info.IsConnected()) {
                                 ++reports;
                             }
                         },
                         Qt::QueuedConnection);

        ASSERT_NO_FATAL_FAILURE(login());
        CamerasView* gate = views->currentCamerasView();
        ASSERT_NE(nullptr, gate);
        auto* yard = qobject_cast<CamerasView*>(views->widget(1));
        ASSERT_NE(nullptr, yard);
        ASSERT_TRUE(
            waitFor([&] { return m_sim->UserRightsHeld() > held && recorderLoggedIn() && reports > 0; }, 60000));
        QCoreApplication::processEvents();
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(gate->cameraAt(i)->isPending()) << i << " is in state " << gate->cameraAt(i)->state();
        }
        EXPECT_EQ(previews, m_sim->Previews().All().size()) << "streams asked for before the rights came";
        EXPECT_EQ(4, gate->activeChannelInfos().size());
        EXPECT_EQ(QStringLiteral("2:4|2:4"), stored(false));
        if (c.expanded) {
            gate->expandCameraAt(0);
            ASSERT_TRUE(gate->isExpanded());
        }
        if (c.inPlayback) {
            clickModeButton(w, "playbackButton");
            ASSERT_TRUE(gate->isPlaybackMode());
        }

        faults.holdUserRights = false;
        m_sim->SetFaults(faults);
        if (c.inPlayback) {
            EXPECT_TRUE(waitFor([&] { return yard->liveViewInfo().cameras.size() == 3; }, 60000))
                << yard->liveViewInfo().cameras.size() << " cameras in the tab not shown";
            EXPECT_TRUE(gate->isPlaybackMode());
            EXPECT_EQ(3, gate->liveViewInfo().cameras.size());
            EXPECT_TRUE(waitFor([&] { return stored(false) == QStringLiteral("2:3|2:3"); }))
                << stored(false).toStdString();
            EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
            clickModeButton(w, "liveButton");
            ASSERT_TRUE(gate->isLiveMode());
        }
        if (c.expanded) {
            EXPECT_TRUE(waitFor([&] { return playing(gate) == 1; }, 60000)) << playing(gate) << " tiles play";
            EXPECT_TRUE(waitFor([&] { return stored(false) == QStringLiteral("2:3|2:3"); }))
                << stored(false).toStdString();
            EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
            gate->expandCameraAt(0);
            ASSERT_FALSE(gate->isExpanded());
        }
        EXPECT_TRUE(waitFor([&] { return playing(gate) == 3; }, 60000)) << playing(gate) << " tiles play";
        EXPECT_EQ(3, gate->activeChannelInfos().size());
        EXPECT_FALSE(gate->cameraAt(2)->isAssigned());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(gate->cameraAt(i)->isPending()) << i << " waits";
        }
        EXPECT_EQ(3, yard->liveViewInfo().cameras.size());
        EXPECT_TRUE(waitFor([&] { return stored(false) == QStringLiteral("2:3|2:3"); })) << stored(false).toStdString();
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

        views->setCurrentIndex(1);
        EXPECT_TRUE(waitFor([&] { return playing(yard) == 3; }, 60000)) << playing(yard) << " tiles play";
        EXPECT_TRUE(m_sim->RightsRefusals().empty()) << m_sim->RightsRefusals().size() << " streams refused";
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));

        restart();
    }
}

// A recorder that comes back at a login with two of its four channels, then with all four
// again while the session lasts: the tab not shown meanwhile keeps all four, plays them in
// live and in playback, and stores them with its next change.
TEST_F(TabRecordWindowTest, ATabNotShownKeepsTheChannelsARecorderCameBackWithout)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    ASSERT_NO_FATAL_FAILURE(twoTabsOfAllChannels(views));
    auto* yard = qobject_cast<CamerasView*>(views->widget(1));
    ASSERT_NE(nullptr, yard);

    // The same recorder at the same address, with this many channels.
    const uint16_t port = m_sim->Port();
    const auto comeBackWith = [&](int channels) {
        m_sim.reset();
        recsim::Config config = recsim::Config::Make(channels, kRecorderLogin, kRecorderPassword);
        config.port = port;
        m_sim.reset(new recsim::RecorderSimulator(config));
        ASSERT_TRUE(m_sim->Start());
        std::vector<ChannelInfo> known;
        ASSERT_TRUE(waitForKnownChannels(endpoint(), channels, known, 60000)) << channels << " channels do not come";
    };
    ASSERT_NO_FATAL_FAILURE(logout());
    m_sim.reset();
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_NO_FATAL_FAILURE(comeBackWith(2));
    CamerasView* gate = views->currentCamerasView();
    ASSERT_NE(nullptr, gate);
    yard = qobject_cast<CamerasView*>(views->widget(1));
    ASSERT_NE(nullptr, yard);
    EXPECT_TRUE(waitFor([&] { return playing(gate) == 2; }, 60000)) << playing(gate) << " tiles play";
    EXPECT_EQ(4, gate->liveViewInfo().cameras.size());
    EXPECT_EQ(4, yard->liveViewInfo().cameras.size());

    ASSERT_NO_FATAL_FAILURE(comeBackWith(4));
    EXPECT_TRUE(waitFor([&] { return playing(gate) == 4; }, 60000)) << playing(gate) << " tiles play";
    EXPECT_EQ(4, yard->liveViewInfo().cameras.size());
    EXPECT_EQ(QStringLiteral("2:4|2:4"), stored(false));

    views->setCurrentIndex(1);
    ASSERT_EQ(yard, views->currentCamerasView());
    EXPECT_TRUE(waitFor([&] { return playing(yard) == 4; }, 60000)) << playing(yard) << " tiles play";
    clickModeButton(w, "playbackButton");
    ASSERT_TRUE(yard->isPlaybackMode());
    EXPECT_EQ(4, yard->activeChannelInfos().size());
    clickModeButton(w, "liveButton");
    ASSERT_TRUE(yard->isLiveMode());
    EXPECT_EQ(4, yard->activeChannelInfos().size());
    emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    EXPECT_TRUE(waitFor([&] { return stored(false) == QStringLiteral("2:4|3:4"); })) << stored(false).toStdString();
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
}

TEST_F(TabRecordWindowTest, AUsersFirstTabGivenTheLastClosedLayoutIsStoredAsItShows)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1)});
    ASSERT_EQ(4, views->currentCamerasView()->shownLayout().cellsCount());
    const int second = addAccount(QStringLiteral("second"), QStringLiteral("snd"), allRights());
    const auto logInAs = [&](const QString& name, const QString& password) {
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_controller->login(name, false, password));
    };

    // A user with no stored tab gets one in the layout of the tab closed last.
    ASSERT_NO_FATAL_FAILURE(logInAs(QStringLiteral("second"), QStringLiteral("snd")));
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(4, view->shownLayout().cellsCount());
    EXPECT_EQ(QString(), storedtabs::differences(views, second));
    const QString shown = storedtabs::describe(view->liveViewInfo());

    ASSERT_NO_FATAL_FAILURE(logInAs(QStringLiteral("second"), QStringLiteral("snd")));
    ASSERT_NE(nullptr, views->currentCamerasView());
    EXPECT_EQ(shown, storedtabs::describe(views->currentCamerasView()->liveViewInfo()));
}

TEST_F(TabRecordWindowTest, ADeletedRecorderLeavesNoTileLineRecordOrBookmarkBehind)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1)});
    chooseInTabMenu(w, 0, QStringLiteral("SAVE"), QStringLiteral("Gate"));
    CamerasView* gate = views->currentCamerasView();
    addCamerasTab(views, QStringLiteral("Yard"));
    views->addChannelsToCurrentView({channel(2), channel(3)});
    CamerasView* yard = views->currentCamerasView();
    ASSERT_NE(gate, yard);
    yard->selectCamera(0);
    clickModeButton(w, "playbackButton");
    ASSERT_TRUE(yard->isPlaybackMode());
    TimelineScene* timeline = w.timeLinePanel()->view()->timelineScene();
    ASSERT_TRUE(waitFor([&] { return timeline->linesCount() == 2; }));
    ASSERT_EQ(QStringLiteral("2:2"), stored(true));

    // As Manage Device Connections deletes it.
    QuorelApplication::client()->RemoveServer(endpoint(), true);
    ASSERT_TRUE(waitFor([&] { return gate->activeChannelInfos().isEmpty() && yard->activeChannelInfos().isEmpty(); }));
    for (CamerasView* view : {gate, yard}) {
        for (int i = 0; i < view->shownLayout().cellsCount(); ++i) {
            EXPECT_FALSE(view->cameraAt(i)->isAssigned()) << i;
        }
    }
    EXPECT_TRUE(views->selectedCamera() == nullptr || !views->selectedCamera()->isAssigned());
    EXPECT_TRUE(waitFor([&] { return timeline->linesCount() == 0; }));
    EXPECT_EQ(QStringLiteral("2:0|2:0"), stored(false));
    EXPECT_EQ(QStringLiteral("2:0"), stored(true));
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    // Back in live the playback tab's snapshot holds none of them either.
    clickModeButton(w, "liveButton");
    EXPECT_TRUE(yard->activeChannelInfos().isEmpty());
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    EXPECT_EQ(0, storedtabs::orphanRows());
}

// Another workstation deletes the recorder while this one's two tabs show its cameras,
// and this session is not told. A layout chosen here and a bookmark saved before the
// next login store none of its cameras, and that login shows no tile waiting for them.
TEST_F(TabRecordWindowTest, CamerasOfARecorderDeletedAtAnotherWorkstationAreNotStoredAgain)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    ASSERT_NO_FATAL_FAILURE(twoTabsOfAllChannels(views));
    ASSERT_TRUE(DatabaseManager::deleteDevice(m_stored.device.endpoint()));
    ASSERT_EQ(QStringLiteral("2:0|2:0"), stored(false));

    CamerasView* first = views->currentCamerasView();
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(4, first->activeChannelInfos().size());
    emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    ASSERT_TRUE(waitFor([&] { return stored(false).startsWith(QLatin1String("3:")); }));
    EXPECT_EQ(QStringLiteral("3:0|2:0"), stored(false));
    chooseInTabMenu(w, 0, QStringLiteral("SAVE"), QStringLiteral("Gate"));
    EXPECT_EQ(QStringLiteral("3:0"), stored(true));

    ASSERT_NO_FATAL_FAILURE(relogin());
    for (int i = 0; i < views->count(); ++i) {
        if (auto* view = qobject_cast<CamerasView*>(views->widget(i))) {
            for (const ViewCameraInfo& camera : view->viewInfo().cameras) {
                EXPECT_NE(endpoint(), camera.channel.endpoint) << "tab " << i << " tile " << camera.position;
            }
        }
    }
}
