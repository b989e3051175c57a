// What a tab stores, through the main window against a simulated recorder and the
// test database: a tab stores what it shows in live, so that what the operator gets
// back after LIVE, a logout and a login is what was stored, whatever was changed in
// playback (a camera the user may not play back leaves the playback tab only); a
// recorder edited in playback leaves the playback tab whole; the only tab
// closed in playback starts none of its old streams and stores what follows; a
// recorder slow to tell the account's rights after its login loses none of the tab's
// cameras meanwhile; a user's first tab, given the layout of the tab closed last,
// stores it; and a deleted recorder or a closed tab leaves nothing behind.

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
    RsClient* client = QuorelApplication::client();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
    ASSERT_EQ(QStringLiteral("2:4"), stored(false));
    const auto loggedIn = [&] {
        for (const ServerInfo& server : client->GetServers()) {
            if (server.GetEndpoint() == endpoint()) {
                return server.IsConnected() && server.IsLoggedIn();
            }
        }
        return false;
    };
    const auto playing = [&](CamerasView* view) {
        int count = 0;
        for (int i = 0; i < view->shownLayout().cellsCount(); ++i) {
            count += view->cameraAt(i)->isPlaying() ? 1 : 0;
        }
        return count;
    };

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
        ASSERT_TRUE(waitFor([&] { return m_sim->UserRightsHeld() > held && loggedIn(); }, 60000));
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(4, view->activeChannelInfos().size());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(view->cameraAt(i)->isAccessDenied()) << i;
        }

        // A layout chosen now keeps the cameras in the tab and in what is stored.
        const QString layout = QStringLiteral("%1x%1").arg(c.side);
        emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(c.side, layout), QUuid());
        ASSERT_EQ(c.side * c.side, view->shownLayout().cellsCount());
        EXPECT_EQ(4, view->activeChannelInfos().size());
        const QString want = QStringLiteral("%1:4").arg(c.side);
        EXPECT_TRUE(waitFor([&] { return stored(false) == want; })) << stored(false).toStdString();
        EXPECT_EQ(late, m_sim->UserRightsAnsweredLate()) << "the rights came before the layout was chosen";

        faults.holdUserRights = false;
        m_sim->SetFaults(faults);
        EXPECT_TRUE(waitFor([&] { return playing(view) == 4; }, 60000)) << playing(view) << " tiles play";
        EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    }

    // The next login brings the tab back whole.
    ASSERT_NO_FATAL_FAILURE(relogin());
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(4, view->activeChannelInfos().size());
    EXPECT_TRUE(waitFor([&] { return playing(view) == 4; }, 60000)) << playing(view) << " tiles play";
    EXPECT_EQ(QStringLiteral("2:4"), stored(false));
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
