// A camera tile inside the real main window: its context menu reaches the window's
// layouts, full-screen mode and mouse mode; tabs added while PLAYBACK is checked play
// back; a snapshot's outcome reaches the tray; the PTZ panel steers the current tab's
// selected tile and, like the fisheye panel, stays hidden on a playback tab; the quick playback of a tile whose tab closes ends with that tab; a day
// clicked in the timeline's calendar brings the playing tiles to that day; each
// playback tile shows a picture of the cursor's time or "NO VIDEO"; and the tile's
// own mouse handlers steer a fisheye view and zoom.

#include "CalendarPanel.h"
#include "CalendarWidgetEx.h"
#include "CameraLayout.h"
#include "CameraLayoutPanel.h"
#include "CameraMenu.h"
#include "CameraMenuTop.h"
#include "CameraPanel.h"
#include "CameraConnection.h"
#include "CameraSubMenu.h"
#include "Client.h"
#include "CamerasView.h"
#include "FisheyePanel.h"
#include "HeldFolder.h"
#include "LeftPanel.h"
#include "MenuPanel.h"
#include "PtzPanel.h"
#include "QuorelApplication.h"
#include "PlaybackTileCheck.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimulator.h"
#include "RsPlayHooks.h"
#include "RsClientPlaybackService.h"
#include "RsServerProxy.h"
#include "TabPanel.h"
#include "../camera/TilePlayer.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineControl.h"
#include "TimelineView.h"
#include "TrayBox.h"
#include "ViewCameraPanel.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <thread>

#include "TileHostFixture.h"

namespace {

TEST_F(TileHostTest, TileMenuSetsLayoutsFullScreenAndAMouseModeThatOutlivesTheSession)
{
    MainWindow& w = loggedIn();
    CentralPanel* views = w.centralPanel();
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraLayoutPanel* layouts = w.menuPanel()->layoutPanel();
    if (layouts->layouts().isEmpty()) {
        layouts->layouts() = CameraLayout::predefinedLayouts();
    }
    ASSERT_GE(layouts->layouts().size(), 2);
    CameraPanel* tile = view->cameraAt(0);

    // "Set Layout" offers the menu bar's layouts; one chosen changes this tab's layout.
    int target = -1;
    for (int i = 0; i < layouts->layouts().size(); ++i) {
        if (layouts->layouts()[i].cellsCount() != view->shownLayout().cellsCount()) {
            target = i;
            break;
        }
    }
    ASSERT_GE(target, 0);
    const CameraLayout wanted = layouts->layouts()[target];
    QStringList offered;
    withTileMenu(tile, [&](CameraMenu& menu) {
        for (QAction* a : menu.setLayoutMenu()->actions()) {
            offered << a->text();
        }
        menu.setLayoutMenu()->actions().value(target)->trigger();
    });
    EXPECT_EQ(layouts->layouts().size(), offered.size());
    ASSERT_TRUE(waitFor([&] { return view->shownLayout().cellsCount() == wanted.cellsCount(); }, 10000))
        << view->shownLayout().cellsCount() << " cells instead of " << wanted.cellsCount();

    // The full-screen button: its tooltip tells where it goes, and it goes both ways.
    tile = view->cameraAt(0);
    ASSERT_TRUE(w.isNormalMode());
    QString tip;
    withTileMenu(tile, [&](CameraMenu& menu) {
        QPushButton* b = menu.top()->form().fullscreenButton;
        tip = b->toolTip();
        EXPECT_FALSE(b->isChecked());
        QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(QStringLiteral("Go to fullscreen window mode"), tip);
    EXPECT_TRUE(w.isFullScreenMode());
    withTileMenu(tile, [&](CameraMenu& menu) {
        QPushButton* b = menu.top()->form().fullscreenButton;
        tip = b->toolTip();
        EXPECT_TRUE(b->isChecked());
        QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(QStringLiteral("Go to normal window mode"), tip);
    EXPECT_FALSE(w.isFullScreenMode());
    EXPECT_TRUE(w.isNormalMode());

    // A mouse mode chosen on the bar: the menu bar and every tile take it, the bar
    // shows it, and it is the user's setting at the next login.
    withTileMenu(tile, [&](CameraMenu& menu) { QTest::mouseClick(menu.top()->form().zoomInButton, Qt::LeftButton); });
    EXPECT_EQ(CAMERA_ACTION_ZOOM_IN, w.menuPanel()->camerasActionMode());
    EXPECT_EQ(CAMERA_ACTION_ZOOM_IN, view->camerasActionMode());
    EXPECT_EQ(CAMERA_ACTION_ZOOM_IN, tile->actionMode());
    withTileMenu(tile, [&](CameraMenu& menu) {
        EXPECT_TRUE(menu.top()->form().zoomInButton->isChecked());
        EXPECT_FALSE(menu.top()->form().moveButton->isChecked());
    });
    m_controller->logout();
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    EXPECT_EQ(2, m_controller->userSession()->setting(QStringLiteral("mw_cameras_action_mode")).toInt());
    EXPECT_EQ(CAMERA_ACTION_ZOOM_IN, w.menuPanel()->camerasActionMode());
    ASSERT_NE(nullptr, views->currentCamerasView());
    EXPECT_EQ(CAMERA_ACTION_ZOOM_IN, views->currentCamerasView()->camerasActionMode());
}

TEST_F(TileHostTest, TabsAddedWhilePlaybackIsCheckedPlayBack)
{
    MainWindow& w = loggedIn();
    CentralPanel* views = w.centralPanel();
    // The controller names the LIVE button's state as a property, as its meta-object says.
    EXPECT_TRUE(m_controller->property("liveMode").isValid());
    EXPECT_TRUE(m_controller->liveMode());
    QPushButton* playback = w.menuPanel()->button("playbackButton");
    QTest::mouseClick(playback, Qt::LeftButton);
    ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());
    EXPECT_FALSE(m_controller->liveMode());
    EXPECT_FALSE(views->liveMode());

    const int before = views->count();
    emit w.tabPanel()->tabAddRequested();
    ASSERT_EQ(before + 1, views->count());
    EXPECT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());

    QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
    ASSERT_EQ(VIEW_ROLE_LIVE, views->currentViewRole());
    EXPECT_TRUE(views->liveMode());
    emit w.tabPanel()->tabAddRequested();
    EXPECT_EQ(VIEW_ROLE_LIVE, views->currentViewRole());
}

QImage snapshotPicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture;
}

QStringList snapshotsIn(const QString& folder)
{
    return QDir(folder).entryList(QStringList() << QStringLiteral("*.jpg"));
}

TEST_F(TileHostTest, SnapshotOutcomeReachesTheTray)
{
    MainWindow& w = loggedInWithRecorder(2);
    CameraPanel* tile = firstTile(w);
    ASSERT_NE(nullptr, tile);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TrayBox* tray = w.trayBox();

    setting(QStringLiteral("cs_snapshot_path"), folder.path());
    const QImage picture = snapshotPicture();
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage().startsWith(QStringLiteral("Screenshot saved to file ")); }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Screenshot saved to file ") + folder.path()))
        << tray->lastMessage().toStdString();
    EXPECT_EQ(QSystemTrayIcon::Information, tray->lastIcon());
    EXPECT_EQ(1, snapshotsIn(folder.path()).size());

    // A chosen folder that is not there (a share not mounted) is not made in its place:
    // the operator hears of the failure.
    const QString missing = folder.path() + QStringLiteral("/not/yet");
    setting(QStringLiteral("cs_snapshot_path"), missing);
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage().startsWith(QStringLiteral("Error when writing")); }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Error when writing screenshot to file ") + missing))
        << tray->lastMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/not")));

    // One that cannot be made (a file in its way): the operator hears of the failure.
    QFile blocker(folder.path() + QStringLiteral("/a file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = blocker.fileName() + QStringLiteral("/below");
    setting(QStringLiteral("cs_snapshot_path"), impossible);
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage().contains(impossible); }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Error when writing screenshot to file ") + impossible))
        << tray->lastMessage().toStdString();
}

// A snapshot into a folder that hangs (a share gone mute) holds no window: the press
// returns and the window goes on while the folder hangs; the tray tells the outcome
// once the folder answers.
TEST_F(TileHostTest, ASnapshotIntoAFolderThatHangsHoldsNoWindow)
{
    MainWindow& w = loggedInWithRecorder(2);
    CameraPanel* tile = firstTile(w);
    ASSERT_NE(nullptr, tile);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TrayBox* tray = w.trayBox();
    setting(QStringLiteral("cs_snapshot_path"), folder.path());
    const QImage picture = snapshotPicture();
    const QString before = tray->lastMessage();

    HeldFolder held(&CameraPanel::SetSnapshotGate, folder.path());
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(held.waitForLooks(1));
    EXPECT_NE(std::this_thread::get_id(), held.looker());
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_TRUE(waitFor([&] { return ticked; }));
    EXPECT_EQ(before, tray->lastMessage()) << "nothing to tell while the folder hangs";
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    held.release();
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage() != before; }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Screenshot saved to file ") + folder.path()))
        << tray->lastMessage().toStdString();
    EXPECT_EQ(1, snapshotsIn(folder.path()).size());
}

// A snapshot into a folder that hangs holds up no snapshot into a folder that answers,
// and one more into the hanging folder is not kept waiting without a word: the tray
// says at once that it cannot be written. The one the folder held is told of once it answers.
TEST_F(TileHostTest, ASnapshotIntoAFolderThatHangsHoldsNoSnapshotIntoAnother)
{
    MainWindow& w = loggedInWithRecorder(2);
    CameraPanel* tile = firstTile(w);
    ASSERT_NE(nullptr, tile);
    QTemporaryDir hanging;
    QTemporaryDir answering;
    ASSERT_TRUE(hanging.isValid());
    ASSERT_TRUE(answering.isValid());
    TrayBox* tray = w.trayBox();
    const QImage picture = snapshotPicture();
    const auto jpegs = [](const QTemporaryDir& folder) { return snapshotsIn(folder.path()).size(); };

    HeldFolder held(&CameraPanel::SetSnapshotGate, hanging.path());
    setting(QStringLiteral("cs_snapshot_path"), hanging.path());
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(held.waitForLooks(1));

    setting(QStringLiteral("cs_snapshot_path"), answering.path());
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage().contains(answering.path()); }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Screenshot saved to file ") + answering.path()))
        << tray->lastMessage().toStdString();
    EXPECT_EQ(1, jpegs(answering));
    EXPECT_EQ(0, jpegs(hanging)) << "the snapshot into the folder that answers waited for the one that hangs";

    setting(QStringLiteral("cs_snapshot_path"), hanging.path());
    ASSERT_TRUE(waitFor([&] { return CameraPanel::isSnapshotFolderHanging(hanging.path()); }, 15000));
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage().contains(hanging.path()); }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Error when writing screenshot to file ") +
                                               hanging.path()))
        << tray->lastMessage().toStdString();
    const QString refused = tray->lastMessage();

    held.release();
    ASSERT_TRUE(waitFor([&] { return tray->lastMessage() != refused; }));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Screenshot saved to file ") + hanging.path()))
        << tray->lastMessage().toStdString();
    EXPECT_EQ(1, jpegs(hanging));
    // The folder answers again: the next snapshot into it goes through.
    tile->saveSnapshot(picture, QDateTime::currentDateTimeUtc().addSecs(1));
    ASSERT_TRUE(waitFor([&] { return jpegs(hanging) == 2; }));
}

// Snapshots asked for in one second while their folder still writes the one before
// (an operator's quick clicks on a busy machine): each is written in turn under the
// next free name, up to eight waiting behind the one in hand; one more is refused at
// once with the tray's message, as are those asked for once the folder has not
// answered for seconds.
TEST_F(TileHostTest, SnapshotsAskedForWhileTheFolderWritesTheOneBeforeAreWrittenInTurn)
{
    MainWindow& w = loggedInWithRecorder(1);
    CameraPanel* tile = firstTile(w);
    ASSERT_NE(nullptr, tile);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    setting(QStringLiteral("cs_snapshot_path"), folder.path());
    TrayBox* tray = w.trayBox();
    const QImage picture = snapshotPicture();
    const QDateTime at(QDate(2026, 12, 15), QTime(23, 59, 58), Qt::UTC);
    const auto jpegs = [&] { return snapshotsIn(folder.path()); };

    HeldFolder held(&CameraPanel::SetSnapshotGate, folder.path());
    const int before = tray->messageCount();
    tile->saveSnapshot(picture, at);
    ASSERT_TRUE(held.waitForLooks(1));
    for (int i = 0; i < 9; ++i) {
        tile->saveSnapshot(picture, at);
    }
    ASSERT_TRUE(waitFor([&] { return tray->messageCount() == before + 1; }));
    const QString refused = tray->lastMessage();
    const QString error = QStringLiteral("Error when writing screenshot to file ");
    ASSERT_TRUE(refused.startsWith(error + folder.path())) << refused.toStdString();
    EXPECT_FALSE(CameraPanel::isSnapshotFolderHanging(folder.path()));

    held.release();
    ASSERT_TRUE(waitFor([&] { return tray->messageCount() == before + 10 && jpegs().size() == 9; }, 60000))
        << tray->messageCount() - before << " messages, " << jpegs().join(QLatin1Char(' ')).toStdString();
    const QString base = refused.mid(error.size()).chopped(4);
    QStringList names;
    for (int i = 0; i < 9; ++i) {
        names << QFileInfo(base + (i == 0 ? QStringLiteral(".jpg") : QStringLiteral(" (%1).jpg").arg(i))).fileName();
    }
    QStringList written = jpegs();
    std::sort(names.begin(), names.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(names, written);
    EXPECT_EQ(QStringLiteral("Screenshot saved to file ") + base + QStringLiteral(" (8).jpg"), tray->lastMessage());
}

TEST_F(TileHostTest, PtzCommandsGoToTheCurrentTabsSelectedTile)
{
    MainWindow& w = loggedInWithRecorder(2);
    setting(QStringLiteral("vs_show_ptz_panel"), true);
    CentralPanel* views = w.centralPanel();
    CamerasView* first = views->currentCamerasView();
    ASSERT_NE(nullptr, first);
    const int firstIndex = views->currentIndex();
    assign(first, 0, 0);
    first->selectCamera(0);

    // A second tab whose tile, on the recorder's channel 1, reports itself selected last.
    emit w.tabPanel()->tabAddRequested();
    CamerasView* second = views->currentCamerasView();
    ASSERT_NE(first, second);
    assign(second, 0, 1);
    second->selectCamera(0);

    // Back on the first tab, a PTZ button steers that tab's selected tile (channel 0).
    views->setCurrentIndex(firstIndex);
    ASSERT_EQ(first, views->currentCamerasView());
    QTest::mouseClick(w.leftPanel()->ptzPanel()->form().zoomInButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return m_sim->PtzLog().size() >= 2; }));
    for (const recsim::PtzEntry& e : m_sim->PtzLog()) {
        EXPECT_EQ(0u, e.words[0]) << "sent to the recorder's channel " << e.words[0];
        EXPECT_EQ(11u, e.command);
    }
}

TEST_F(TileHostTest, PtzAndFisheyePanelsStayHiddenWhenThePlaybackTabComesBack)
{
    MainWindow& w = loggedInWithRecorder(2, [](recsim::Config& config) { config.channels[1].fisheye = true; });
    setting(QStringLiteral("vs_show_ptz_panel"), true);
    CentralPanel* views = w.centralPanel();
    LeftPanel* left = w.leftPanel();
    const struct {
        const char* name;
        int channel;
        QWidget* panel;
    } cases[] = {
        {"PTZ camera", 0, left->ptzPanel()},
        {"fisheye camera", 1, left->fisheyePanel()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A live tab and a tab switched to playback, each with the camera's tile selected.
        emit w.tabPanel()->tabAddRequested();
        ASSERT_EQ(VIEW_ROLE_LIVE, views->currentViewRole());
        const int liveIndex = views->currentIndex();
        assign(views->currentCamerasView(), 0, c.channel);
        views->currentCamerasView()->selectCamera(0);
        EXPECT_FALSE(c.panel->isHidden());
        emit w.tabPanel()->tabAddRequested();
        const int playbackIndex = views->currentIndex();
        assign(views->currentCamerasView(), 0, c.channel);
        views->currentCamerasView()->selectCamera(0);
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());
        EXPECT_TRUE(c.panel->isHidden());

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            views->setCurrentIndex(liveIndex);
            ASSERT_EQ(VIEW_ROLE_LIVE, views->currentViewRole());
            EXPECT_FALSE(c.panel->isHidden()) << "the live tab's selected tile shows its panel";
            views->setCurrentIndex(playbackIndex);
            ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());
            EXPECT_TRUE(left->ptzPanel()->isHidden());
            EXPECT_TRUE(left->fisheyePanel()->isHidden());
        }
        // The next case adds its tabs from a live tab.
        views->setCurrentIndex(liveIndex);
    }
}

TEST_F(TileHostTest, QuickPlaybackOfATileWhoseTabClosesEndsAndTheNextOneRuns)
{
    MainWindow& w = loggedInWithRecorder(2);
    CentralPanel* views = w.centralPanel();
    TimelineView* timeline = w.timeLinePanel()->view();
    ModalBoxCloser boxes;
    CamerasView* first = views->currentCamerasView();
    ASSERT_NE(nullptr, first);
    const int firstIndex = views->currentIndex();
    CameraPanel* next = assign(first, 0, 1);
    emit w.tabPanel()->tabAddRequested();
    CamerasView* doomed = views->currentCamerasView();
    ASSERT_NE(first, doomed);
    const int doomedIndex = views->currentIndex();
    CameraPanel* tile = assign(doomed, 0, 0);
    const QDate today = recorderNow().date();
    ASSERT_TRUE(waitFor([&] { return tile->isPlaying() && w.timeLinePanel()->calendar()->hasRecords(today); }, 30000));

    // The tile's quick replay, as its indicator's buttons ask it; asked again while the
    // timeline has not yet loaded the records of its last seconds (it says so then).
    const auto quickReplay = [&](CameraPanel* camera) {
        return waitFor([&] {
            if (!timeline->isQuickPlaybackMode()) {
                camera->quickPlayback(30);
            }
            return timeline->isQuickPlaybackStarted();
        }, 30000);
    };
    ASSERT_TRUE(quickReplay(tile)) << boxes.closed() << " boxes";
    EXPECT_EQ(tile, timeline->quickPlaybackCamera());

    // Its tab closes (the tab bar's close button): the quick playback ends with the tile.
    QPointer<CameraPanel> gone(tile);
    emit w.tabPanel()->tabCloseRequested(doomedIndex);
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    EXPECT_FALSE(timeline->isQuickPlaybackMode());
    EXPECT_EQ(nullptr, timeline->quickPlaybackCamera());

    // A new quick replay in the remaining tab runs on its own tile.
    views->setCurrentIndex(firstIndex);
    ASSERT_EQ(first, views->currentCamerasView());
    ASSERT_TRUE(waitFor([&] { return next->isPlaying() && w.timeLinePanel()->calendar()->hasRecords(today); }, 60000));
    ASSERT_TRUE(waitFor([&] { return next->isPlaying(); }, 30000));
    ASSERT_TRUE(quickReplay(next)) << boxes.closed() << " boxes; calendar "
                                   << w.timeLinePanel()->calendar()->hasRecords(today) << " scene day "
                                   << timeline->timelineScene()->currentDay().toString().toStdString() << " records "
                                   << timeline->timelineScene()->hasRecordsInInterval(
                                          recorderNow(-30), recorderNow(), next->channel().GetFullId())
                                   << " active " << first->activeChannelInfos().size();
    EXPECT_EQ(next, timeline->quickPlaybackCamera());
    // A playback tab ends it and lets the tile go.
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !timeline->isQuickPlaybackMode(); }));
}

TEST_F(TileHostTest, ADayClickedInTheCalendarBringsThePlayingTilesToThatDay)
{
    MainWindow& w = loggedInWithRecorder(1);
    CentralPanel* views = w.centralPanel();
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* tile = tileInPlayback(w);
    ASSERT_NE(nullptr, tile);
    ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());
    ASSERT_EQ(view, views->currentCamerasView());
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    TimelineScene* scene = timeline->timelineScene();
    // Where the tiles stand, as the timeline reads them: -1 until a picture of the
    // latest command is shown.
    const auto tilesAt = [&] {
        bool noData = false;
        return view->currentPlaybackPosition(&noData);
    };
    const auto tileState = [&] {
        bool flag1 = false, tileNoData = false, awaiting = false, busy = false;
        int counters[2] = {-1, -1};
        const QDateTime time = tile->currentTime(&flag1, &tileNoData, &awaiting, &busy, counters);
        const auto playback = QuorelApplication::client()->GetPlaybackService();
        return QStringLiteral("tile at %1 noData %2 awaiting %3 busy %4 counter %5 of %6 state %7")
            .arg(time.toString(Qt::ISODate)).arg(tileNoData).arg(awaiting).arg(busy).arg(counters[0])
            .arg(playback->GetRequestCounter()).arg(playback->GetState().state).toStdString();
    };
    const auto dateOf = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date(); };
    CalendarPanel* calendar = panel->calendar();
    // The timeline starts on the local date; the recorder's day is shown should the two differ.
    const QDate today = recorderNow().date();
    ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid(); }));
    if (scene->currentDay().date() != today) {
        ASSERT_NO_FATAL_FAILURE(showDay(panel, today));
    }
    ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }, 30000));

    // The operator plays the day shown.
    QPushButton* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_FALSE(timeline->isPaused());
    qint64 started = -1;
    ASSERT_TRUE(waitFor([&] {
        started = tilesAt();
        return started != -1;
    }, 30000)) << "cursor " << timeline->playbackPosition().toString(Qt::ISODate).toStdString() << ", "
               << tileState();
    ASSERT_EQ(today, dateOf(started));

    // The day before, clicked in the calendar.
    const QDate day = today.addDays(-1);
    ASSERT_NO_FATAL_FAILURE(showDay(panel, day));

    // The timeline pauses and goes five minutes before the end of that day's records;
    // the tiles show that place, and the cursor and the calendar's edits stay with them.
    const qint64 wanted = scene->maxRecordTime(ChannelFullId()).addSecs(-300).toMSecsSinceEpoch();
    qint64 at = -1;
    EXPECT_TRUE(waitFor([&] {
        at = tilesAt();
        return at != -1 && std::llabs(at - wanted) < 30000;
    }, 30000)) << "tiles at " << QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate).toStdString()
               << ", wanted " << QDateTime::fromMSecsSinceEpoch(wanted, Qt::UTC).toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(timeline->isPaused());
    EXPECT_TRUE(waitFor([&] {
        return std::llabs(timeline->playbackPosition().toMSecsSinceEpoch() - wanted) < 30000 &&
               calendar->dateTime() == timeline->playbackPosition();
    })) << timeline->playbackPosition().toString(Qt::ISODate).toStdString() << " on the timeline, "
        << calendar->dateTime().toString(Qt::ISODate).toStdString() << " in the calendar";
}

// A recorder whose answers hold far more pictures than a player takes, as they meet a
// busy machine whose players fall behind: the day's last pictures are lost, and the
// tile stands short of the day's end for good. The recorder has said it sent all
// there is: playback pauses where the pictures stand, and the play button shows it.
TEST_F(TileHostTest, PlaybackOfADayPausesWhereTheRecorderHasSentAllThoughItsLastPicturesWereLost)
{
    // One answer holds the rest of the day, more than the player's queue takes.
    MainWindow& w = loggedInWithRecorder(1, [](recsim::Config& config) { config.playBurstFrames = 2000; });
    CameraPanel* tile = tileInPlayback(w);
    ASSERT_NE(nullptr, tile);
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    ASSERT_TRUE(waitFor([&] { return timeline->timelineScene()->currentDay().isValid(); }));
    const QDate day = recorderNow().date().addDays(-1);
    ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
    const QDateTime end(day, QTime(23, 59, 59), Qt::UTC);
    ASSERT_TRUE(waitFor([&] { return std::llabs(timeline->playbackPosition().secsTo(end) - 300) < 30; }))
        << timeline->playbackPosition().toString(Qt::ISODate).toStdString();

    // x16 from a minute before the day's end.
    timeline->setPlaybackPosition(end.addSecs(-60), QStringLiteral("test"));
    ASSERT_EQ(end.addSecs(-60), timeline->playbackPosition());
    panel->control()->setPlaybackSpeed(16.0);
    ASSERT_EQ(16.0, timeline->playbackSpeed());
    QPushButton* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
    // The player's clock stands, as for a player far behind: it shows the first
    // picture and holds what its queue takes; the rest of the answer is lost, the
    // day's last pictures with it, whatever the machine's pace.
    struct StandingPlayerClock {
        StandingPlayerClock() { rsplay::UseManualClock(true); }
        ~StandingPlayerClock() { rsplay::UseManualClock(false); }
    } standingClock;
    const uint64_t sentBefore = m_sim->FramesSent();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_FALSE(timeline->isPaused());
    ASSERT_TRUE(play->isChecked());
    // The recorder sends the rest of the day, a minute of it; the player's queue takes
    // what it holds. Then the player goes on, behind: it shows what it holds, and no
    // more comes. While it holds pictures, it has not run out.
    const uint64_t rest = 60 * recsim::StreamSettings().fps;
    ASSERT_TRUE(waitFor([&] {
        rsplay::PlayerState state;
        return m_sim->FramesSent() - sentBefore >= rest && rsplay::GetPlayerState(PlayerOf(tile), state) &&
               state.queued > 0 && state.settled;
    }, 60000)) << m_sim->FramesSent() - sentBefore << " pictures sent";
    ASSERT_TRUE(play->isChecked());
    rsplay::UseManualClock(false);
    EXPECT_TRUE(waitFor([&] { return !play->isChecked(); }, 60000))
        << "cursor " << timeline->playbackPosition().toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(timeline->isPaused());
    // The pause is where the pictures stand: short of the end where the lost ones never
    // came, at it where the network held back what the full queue refused until the
    // player took it after all.
    EXPECT_LE(timeline->playbackPosition(), end) << timeline->playbackPosition().toString(Qt::ISODate).toStdString();
    EXPECT_LE(std::llabs(timeline->playbackPosition().msecsTo(tile->currentTime())), 1000)
        << "cursor " << timeline->playbackPosition().toString(Qt::ISODate).toStdString() << ", pictures "
        << tile->currentTime().toString(Qt::ISODate).toStdString();
}

// Each playback tile shows a picture of the cursor's time, or "NO VIDEO" on black:
// a channel in a gap between its records, and one without records that day, show
// "NO VIDEO" on black while the cursor stands there, whatever picture of a later or
// earlier time their record plays hold; where the gap's next record begins, its tile
// plays in step with the others.
TEST_F(TileHostTest, EachPlaybackTileShowsAPictureOfTheCursorsTimeOrNoVideo)
{
    // Channel 3 records nothing; the others have a gap one hour in eleven.
    MainWindow& w = loggedInWithRecorder(4, [](recsim::Config& config) { config.channels[3].recording = false; });
    CentralPanel* views = w.centralPanel();
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    views->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
    // Tile 0: a channel recorded all the hour and the next; tile 1: one in a gap that
    // hour, recorded the next; tile 2: the channel without records.
    const QDate day = recorderNow().date().addDays(-1);
    const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const auto gap = [&](int channel, int hour) { return recsim::RecorderRecordDatabase::IsGap(channel, dayStart + hour * 3600); };
    int hour = 1;
    while (hour < 22 && !(gap(1, hour) && !gap(1, hour + 1) && !gap(2, hour) && !gap(2, hour + 1))) {
        ++hour;
    }
    ASSERT_LT(hour, 22);
    CameraPanel* steady = assign(view, 0, 2);
    CameraPanel* gapped = assign(view, 1, 1);
    CameraPanel* none = assign(view, 2, 3);
    ASSERT_TRUE(waitFor([&] { return steady->isPlaying() && gapped->isPlaying() && none->isPlaying(); }, 30000));
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return steady->isPlayback() && gapped->isPlayback() && none->isPlayback(); }));
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    TimelineScene* scene = timeline->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid(); }));
    ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
    ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 3 && !scene->isLoading(ChannelFullId()); }, 30000));
    const auto stampOf = [](CameraPanel* tile) {
        return tile->existingIndicatorPanel()->form().timestampLabel->text().toStdString();
    };
    const auto timeOf = [](CameraPanel* tile) { return tile->currentTime().toString(Qt::ISODate).toStdString(); };

    // Paused half an hour into the gap.
    const QDateTime inGap = QDateTime(day, QTime(hour, 30), Qt::UTC);
    timeline->setPlaybackPosition(inGap, QStringLiteral("test"));
    ASSERT_TRUE(timeline->isPaused());
    std::string broken;
    EXPECT_TRUE(waitFor([&] {
        broken = playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()});
        return broken.empty() && steady->currentTime().isValid();
    }, 30000)) << broken << "the gap's tile at " << timeOf(gapped) << " shows " << stampOf(gapped);
    EXPECT_EQ("NO VIDEO", stampOf(gapped));
    EXPECT_EQ("NO VIDEO", stampOf(none));
    EXPECT_TRUE(playbacktiles::showsBlack(gapped));
    EXPECT_TRUE(playbacktiles::showsBlack(none));

    // Played across the gap's end: there the gap's tile comes in, in step.
    const QDateTime recordBegins = QDateTime(day, QTime(hour + 1, 0), Qt::UTC);
    timeline->setPlaybackPosition(recordBegins.addSecs(-40), QStringLiteral("test"));
    QPushButton* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_FALSE(timeline->isPaused());
    ASSERT_TRUE(waitFor([&] { return timeline->playbackPosition() > recordBegins.addSecs(5); }, 120000)) << timeline->playbackPosition().toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(waitFor([&] {
        const QDateTime shown = gapped->currentTime();
        return !gapped->isOutOfTime() && shown.isValid() && std::llabs(shown.msecsTo(steady->currentTime())) < 3000;
    }, 30000)) << "the gap's tile at " << timeOf(gapped) << ", the other at " << timeOf(steady);
    EXPECT_TRUE(waitFor([&] {
        broken = playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()});
        return broken.empty();
    }, 30000)) << broken;
    EXPECT_EQ("NO VIDEO", stampOf(none));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return timeline->isPaused(); }));
}

// A playback tile says "NO VIDEO" or "SYNCING..." in the language chosen in Client
// Setup, also while its recorder is away and sends nothing that would write its stamp
// again (it once showed the form's sample time, "00:00:00 00.00.00 0000000000").
TEST_F(TileHostTest, APlaybackTilesWordFollowsTheLanguageWhileItsRecorderIsAway)
{
    MainWindow& w = loggedInWithRecorder(1);
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* tile = assign(view, 0, 0);
    ASSERT_TRUE(waitFor([&] { return tile->isPlaying(); }, 30000));
    m_sim.reset();
    ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 0; }, 30000));
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tile->isPlayback(); }));
    const QStringList words = {QStringLiteral("NO VIDEO"), QStringLiteral("SYNCING...")};
    QString word;
    // At rest: no picture to poll the time of.
    ASSERT_TRUE(waitFor([&] {
        word = stamp(tile);
        return words.contains(word) && !tile->isShowingVideo();
    }, 30000)) << stamp(tile).toStdString();

    // The next tests start in English.
    struct English
    {
        ~English()
        {
            UiController::loadTranslation(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        }
    } english;
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("languageCombo"));
        auto* save = d.findChild<QPushButton*>(QStringLiteral("saveButton"));
        if (!combo || !save) {
            return 0;
        }
        combo->setCurrentIndex(1);
        save->click();
        return d.result();
    });
    w.showClientSetupDialog();
    const QString german = QCoreApplication::translate("CameraIndicatorPanel", word.toUtf8().constData());
    ASSERT_NE(word, german) << "no German words";
    EXPECT_TRUE(waitFor([&] { return stamp(tile) == german; }, 10000))
        << "\"" << stamp(tile).toStdString() << "\" where \"" << german.toStdString() << "\" was due";
}

TEST_F(TileHostTest, TileMouseHandlersSteerTheFisheyeViewAndZoomWithoutExpanding)
{
    MainWindow& w = loggedInWithRecorder(2, [](recsim::Config& config) { config.channels[1].fisheye = true; });
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    // Four tiles shown.
    w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
    ASSERT_EQ(2, view->shownLayout().resolution());

    // A plain tile in a zoom mode: a double click resets the zoom and does not expand;
    // in the drag mode the same double click expands the tile, and again collapses it.
    CameraPanel* plain = assign(view, 1, 0);
    ASSERT_TRUE(waitFor([&] { return plain->isShowingVideo(); }));
    const QPointF centre(plain->width() / 2.0, plain->height() / 2.0);
    const auto doubleClick = [&](CameraPanel* tile, const QPointF& at, Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, tile->mapToGlobal(at.toPoint()), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &event);
    };
    w.menuPanel()->setCamerasActionMode(CAMERA_ACTION_ZOOM_IN);
    ASSERT_EQ(CAMERA_ACTION_ZOOM_IN, plain->actionMode());
    QSignalSpy cleared(plain, &CameraPanel::zoomCleared);
    doubleClick(plain, centre, Qt::LeftButton);
    EXPECT_EQ(-1, view->expandedCameraIndex());
    EXPECT_TRUE(waitFor([&] { return cleared.count() > 0; }, 5000));
    w.menuPanel()->setCamerasActionMode(CAMERA_ACTION_DRAG);
    ASSERT_EQ(CAMERA_ACTION_DRAG, plain->actionMode());
    doubleClick(plain, centre, Qt::LeftButton);
    EXPECT_EQ(1, view->expandedCameraIndex()) << "layout resolution " << view->shownLayout().resolution();
    doubleClick(plain, centre, Qt::LeftButton);
    EXPECT_EQ(-1, view->expandedCameraIndex());

    // The fisheye tile in its interactive mode: each mouse report reaches its player
    // with its kind and the position as fractions of the tile.
    CameraPanel* tile = assign(view, 0, 1);
    ASSERT_TRUE(waitFor([&] { return tile->isPlaying() && tile->isFisheye() && PlayerOf(tile) != 0; }));
    // Selected first: the dock's fisheye panel then gives the tile its mode; the
    // interactive one is chosen after that.
    view->selectCamera(0);
    QCoreApplication::processEvents();
    tile->setFisheyeMode(26);
    const RSPlayHandle player = PlayerOf(tile);
    const QSize size = tile->size();
    const QPointF at(size.width() * 0.25, size.height() * 0.75);
    const auto sent = [&](int kind, float delta) {
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(player, state));
        EXPECT_TRUE(state.fishControlled);
        EXPECT_EQ(kind, state.fishControl.command);
        EXPECT_NEAR(0.25, state.fishControl.values[0], 0.01);
        EXPECT_NEAR(0.75, state.fishControl.values[1], 0.01);
        EXPECT_FLOAT_EQ(delta, state.fishControl.values[2]);
    };
    const auto mouse = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, at, tile->mapToGlobal(at.toPoint()), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &event);
    };
    {
        SCOPED_TRACE("left press");
        mouse(QEvent::MouseButtonPress, Qt::LeftButton);
        sent(2, 0);
    }
    {
        SCOPED_TRACE("left release");
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
        sent(3, 0);
    }
    {
        SCOPED_TRACE("right double click");
        doubleClick(tile, at, Qt::RightButton);
        sent(5, 0);
    }
    {
        SCOPED_TRACE("wheel");
        QWheelEvent wheel(at, tile->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tile, &wheel);
        sent(1, 120);
    }
}

}  // namespace
