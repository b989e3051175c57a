// What the main window's panels and signs say, against a simulated recorder with a
// PTZ camera and a fisheye camera: the dock's PTZ and fisheye panels follow one
// decision on every path that changes the mode, the tile, the rights or the
// recorders; a tab's icon keeps the sign of its kind when a recorder logs in anew;
// and the events leave with the user who saw them.

#include "AlarmEventSource.h"
#include "CameraIndicatorPanel.h"
#include "CameraLayout.h"
#include "ClientSetupDialog.h"
#include "EventPanel.h"
#include "EventTable.h"
#include "ExplorerPanel.h"
#include "ExportView.h"
#include "LeftPanel.h"
#include "MimeHelper.h"
#include "TabPanel.h"
#include "TileHostFixture.h"
#include "TimelineControl.h"
#include "WindowTruthChecks.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>

namespace {

class DockPanelsTest : public TileHostTest
{
protected:
    // The recorder's channel 0 a PTZ camera, channel 1 a fisheye camera.
    MainWindow& loggedInWithCameras()
    {
        return loggedInWithRecorder(2, [](recsim::Config& config) { config.channels[1].fisheye = true; });
    }

    QString dockBreach() { return truth::dockPanelsBreach(*m_window, *m_controller->userSession()); }
    QString controlsBreach() { return truth::controlsBreach(*m_window, *m_controller->userSession()); }
};

// Each step is a path an operator takes; after it the panels show as the table says,
// and as the decision says.
TEST_F(DockPanelsTest, PtzAndFisheyePanelsFollowOneDecisionOnEveryPath)
{
    MainWindow& w = loggedInWithCameras();
    setting(QStringLiteral("vs_show_ptz_panel"), true);
    CentralPanel* views = w.centralPanel();
    LeftPanel* dock = w.leftPanel();
    CamerasView* live = views->currentCamerasView();
    ASSERT_NE(nullptr, live);
    // Nine tiles, more than playback shows at once: playback pages through them.
    views->changeViewCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    ASSERT_GT(live->layout().cellsCount(), live->playbackLimit());
    const int liveIndex = views->currentIndex();
    assign(live, 0, 0);
    assign(live, 1, 1);

    const auto clickMenu = [&](const char* name) {
        QPushButton* button = w.menuPanel()->button(name);
        ASSERT_NE(nullptr, button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto applyClientSetup = [&] {
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            auto* spin = d.findChild<QSpinBox*>(QStringLiteral("alarmTimeoutSpin"));
            auto* apply = d.findChild<QPushButton*>(QStringLiteral("applyButton"));
            if (spin && apply) {
                spin->setValue(spin->value() + 1);
                QTest::mouseClick(apply, Qt::LeftButton);
            } else {
                ADD_FAILURE() << "no alarm timeout or Apply in the client setup";
            }
            d.reject();
            return static_cast<int>(QDialog::Rejected);
        });
        w.showClientSetupDialog();
    };

    const struct {
        const char* path;
        std::function<void()> step;
        bool ptz;
        bool fisheye;
    } paths[] = {
        {"live: the PTZ camera's tile selected", [&] { live->selectCamera(0); }, true, false},
        {"live: the fisheye camera's tile selected", [&] { live->selectCamera(1); }, false, true},
        {"live: an empty tile selected", [&] { live->selectCamera(2); }, false, false},
        {"live: the PTZ camera moved onto the selected empty tile",
         [&] {
             live->removeCameraAt(0);
             assign(live, 2, 0);
         },
         true, false},
        {"live: the fisheye camera's tile selected", [&] { live->selectCamera(1); }, false, true},
        {"live: the fisheye camera taken off, the PTZ camera dropped on its tile",
         [&] {
             live->removeCameraAt(2);
             live->removeCameraAt(1);
             assign(live, 1, 0);
         },
         true, false},
        {"live: the fisheye camera on another tile", [&] { assign(live, 0, 1); }, true, false},
        {"to playback", [&] { clickMenu("playbackButton"); }, false, false},
        {"playback: Client Setup's Apply", applyClientSetup, false, false},
        {"playback: the next page", [&] { clickMenu("playbackLimitNextBtn"); }, false, false},
        {"playback: a new tab, the fisheye camera dropped and selected",
         [&] {
             emit w.tabPanel()->tabAddRequested();
             ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());
             assign(views->currentCamerasView(), 0, 1);
             views->currentCamerasView()->selectCamera(0);
         },
         false, false},
        {"back to the first tab, in playback", [&] { views->setCurrentIndex(liveIndex); }, false, false},
        {"live: back to live, the PTZ camera's tile selected",
         [&] {
             clickMenu("liveButton");
             live->selectCamera(1);
         },
         true, false},
        {"live: Client Setup's Apply", applyClientSetup, true, false},
        {"live: the selected tile emptied", [&] { live->removeCameraAt(1); }, false, false},
        {"live: the fisheye camera's tile selected", [&] { live->selectCamera(0); }, false, true},
        {"live: its recorder deleted",
         [&] { QuorelApplication::client()->RemoveServer(m_stored.device.endpoint().toStdString(), true); }, false,
         false},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        ASSERT_NO_FATAL_FAILURE(p.step());
        EXPECT_TRUE(waitFor([&] {
            return dock->ptzPanel()->isHidden() != p.ptz && dock->fisheyePanel()->isHidden() != p.fisheye;
        }, 10000)) << "PTZ " << !dock->ptzPanel()->isHidden() << ", fisheye " << !dock->fisheyePanel()->isHidden();
        EXPECT_EQ(std::string(), dockBreach().toStdString());
    }
}

// A recorder logs in again and is slow to report which of its cameras are fisheye
// cameras. The fisheye camera, dropped or double-clicked into a tile and selected in
// that gap, gets no PTZ panel (nor the fisheye panel, its kind not known yet); when
// the report comes, the fisheye panel shows for it and steers its tile.
TEST_F(DockPanelsTest, FisheyeCameraPlacedBeforeItsKindIsReportedGetsTheFisheyePanel)
{
    MainWindow& w = loggedInWithCameras();
    setting(QStringLiteral("vs_show_ptz_panel"), true);
    LeftPanel* dock = w.leftPanel();
    CentralPanel* views = w.centralPanel();
    Client* client = QuorelApplication::client();

    const struct {
        const char* how;
        std::function<void()> logInAgain;
    } logins[] = {
        {"the recorder's connection drops", [&] { m_sim->DropConnections(); }},
        {"the operator logs out and in",
         [&] {
             m_controller->logout();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
         }},
    };
    const struct {
        const char* how;
        bool drop;
    } placings[] = {{"dropped on a tile", true}, {"double-clicked in the tree", false}};

    for (const auto& login : logins) {
        for (const auto& placing : placings) {
            SCOPED_TRACE(std::string(login.how) + ", the fisheye camera " + placing.how);
            recsim::Faults faults = m_sim->GetFaults();
            faults.holdChannelReports = true;
            m_sim->SetFaults(faults);
            const uint64_t held = m_sim->ChannelReportsHeld();
            QSignalSpy logged(client, &RsClient::serverLogged);
            ASSERT_NO_FATAL_FAILURE(login.logInAgain());
            ChannelInfo fisheye;
            ASSERT_TRUE(waitFor([&] {
                fisheye = channel(1);
                return !logged.isEmpty() && m_sim->ChannelReportsHeld() > held && !fisheye.id.is_nil() &&
                       fisheye.chan.live_stream();
            }, 60000)) << logged.size() << " logins, " << m_sim->ChannelReportsHeld() - held << " reports held";
            ASSERT_FALSE(fisheye.chan.has_fisheye()) << "the camera's kind is not known in the gap";

            // In the gap: an empty tab, the fisheye camera placed and its tile selected.
            views->clearCamerasView(views->currentIndex());
            CamerasView* view = views->currentCamerasView();
            ASSERT_NE(nullptr, view);
            ASSERT_EQ(VIEW_ROLE_LIVE, views->currentViewRole());
            if (placing.drop) {
                std::unique_ptr<QMimeData> data(createChannelMimeData(fisheye, 0));
                ASSERT_TRUE(view->dropChannelData(view->cameraAt(0), data.get(), QStringLiteral("test"), true));
            } else {
                emit w.explorerPanel()->addChannelRequested(fisheye);
            }
            int index = -1;
            ASSERT_TRUE(waitFor([&] { return (index = view->indexOfChannel(fisheye.GetFullId())) >= 0; }));
            view->selectCamera(index);
            CameraPanel* tile = view->cameraAt(index);
            bool ptzSeen = false;
            bool fisheyeSeen = false;
            const auto watch = [&] {
                ptzSeen = ptzSeen || !dock->ptzPanel()->isHidden();
                fisheyeSeen = fisheyeSeen || !dock->fisheyePanel()->isHidden();
            };
            watch();
            EXPECT_TRUE(waitFor([&] {
                watch();
                return tile->isPlaying();
            }, 30000));
            EXPECT_FALSE(ptzSeen) << "the PTZ panel for a camera of unknown kind";
            EXPECT_FALSE(fisheyeSeen) << "the fisheye panel for a camera of unknown kind";
            EXPECT_EQ(std::string(), dockBreach().toStdString());

            faults.holdChannelReports = false;
            m_sim->SetFaults(faults);
            EXPECT_TRUE(waitFor([&] {
                watch();
                return !dock->fisheyePanel()->isHidden() && tile->isFisheye();
            }, 30000));
            EXPECT_FALSE(ptzSeen) << "the PTZ panel for a fisheye camera";
            EXPECT_TRUE(dock->ptzPanel()->isHidden());
            EXPECT_EQ(tile, dock->fisheyePanel()->camera());
            EXPECT_TRUE(waitFor([&] { return dockBreach().isEmpty(); }, 10000)) << dockBreach().toStdString();
        }
    }
}

// An export tab in the background reports its state again when a recorder logs in
// anew; the live tab in front keeps its sign, and so does the export tab.
TEST_F(DockPanelsTest, TabIconsKeepTheirKindWhenARecorderLogsInAnew)
{
    MainWindow& w = loggedInWithCameras();
    CentralPanel* views = w.centralPanel();
    const int liveIndex = views->currentIndex();
    assign(views->currentCamerasView(), 0, 0);
    auto* exportView = dynamic_cast<ExportView*>(views->addExportView());
    ASSERT_NE(nullptr, exportView);
    const int exportIndex = views->indexOf(exportView);
    ASSERT_NE(liveIndex, exportIndex);
    views->setCurrentIndex(liveIndex);
    ASSERT_EQ(VIEW_ROLE_LIVE, views->currentViewRole());
    EXPECT_EQ(std::string(), controlsBreach().toStdString());

    QSignalSpy reports(exportView, &ExportView::exportRunning);
    Client* client = QuorelApplication::client();
    const std::string endpoint = m_stored.device.endpoint().toStdString();
    QSignalSpy logins(client, &RsClient::serverLogged);
    m_sim->DropConnections();
    ASSERT_TRUE(waitFor([&] { return logins.size() >= 1 && reports.size() >= 1; }, 60000))
        << logins.size() << " logins, " << reports.size() << " reports";
    // A few animation ticks: nothing may start turning.
    const int ticks = 3;
    QElapsedTimer elapsed;
    elapsed.start();
    waitFor([&] { return elapsed.elapsed() > ticks * 300; }, 5000);
    EXPECT_TRUE(w.tabPanel()->animatedTabs().isEmpty());
    EXPECT_EQ(std::string(), controlsBreach().toStdString());
}

// A quick replay that ends while its recorder is away leaves the tile live, and its
// quick-replay button says so, as the tile's menu does.
TEST_F(DockPanelsTest, QuickReplaySignFollowsTheTileWhenItsRecorderIsAway)
{
    MainWindow& w = loggedInWithCameras();
    w.resize(1400, 900);
    CamerasView* view = w.centralPanel()->currentCamerasView();
    CameraPanel* tile = assign(view, 0, 0);
    ASSERT_TRUE(waitFor([&] { return tile->isPlaying(); }, 30000));
    CameraIndicatorPanel* overlay = tile->indicatorPanel();
    QPushButton* quick = overlay->form().quickPlaybackButton;
    overlay->showButtons(true, "test");
    ASSERT_TRUE(quick->isVisibleTo(overlay)) << "tile " << tile->width() << " wide";

    // The replay's start and end reach the tile as they do from the timeline.
    tile->setPlayback();
    EXPECT_TRUE(quick->isChecked());
    EXPECT_EQ(std::string(), controlsBreach().toStdString());
    m_sim->Stop();
    ASSERT_TRUE(waitFor([&] { return !tile->hasConnection(); }, 30000));
    tile->setLive();
    EXPECT_FALSE(tile->isPlayback());
    EXPECT_FALSE(quick->isChecked()) << "a live tile shows no replay";
    EXPECT_EQ(std::string(), controlsBreach().toStdString());
}

// Beside the open PTZ panel the tiles of a 3x3 tab in the smallest window are narrow;
// each keeps its camera's name, its time and its recorder, and an offline one its
// "NO VIDEO".
TEST_F(DockPanelsTest, NarrowTilesBesideThePtzPanelKeepTheirStatusTexts)
{
    MainWindow& w = loggedInWithCameras();
    setting(QStringLiteral("vs_show_ptz_panel"), true);
    w.showNormal();
    w.resize(w.minimumSize());
    ASSERT_TRUE(waitFor([&] { return w.size() == w.minimumSize(); }, 10000));
    CentralPanel* views = w.centralPanel();
    CamerasView* view = views->currentCamerasView();
    views->changeViewCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    ASSERT_EQ(9, view->layout().cellsCount());
    CameraPanel* ptz = assign(view, 0, 0);
    CameraPanel* fisheye = assign(view, 1, 1);
    view->selectCamera(0);
    ASSERT_TRUE(waitFor([&] { return w.leftPanel()->ptzPanel()->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return ptz->isPlaying() && fisheye->isPlaying(); }, 30000));
    ASSERT_TRUE(ptz->indicatorPanel()->isSmallCamerasMode()) << "tiles " << ptz->width() << " wide";
    EXPECT_TRUE(waitFor([&] { return controlsBreach().isEmpty(); }, 10000)) << controlsBreach().toStdString();

    m_sim->Stop();
    QLabel* status = ptz->indicatorPanel()->form().timestampLabel;
    EXPECT_TRUE(waitFor([&] {
        return status->text() == QStringLiteral("NO VIDEO") && status->isVisibleTo(ptz->indicatorPanel());
    }, 30000)) << status->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return controlsBreach().isEmpty(); }, 10000)) << controlsBreach().toStdString();
}

// The event panel open beside an export tab in the smallest window: the export form's
// disk space and space needed keep their labels and their figures whole.
TEST_F(DockPanelsTest, EventPanelBesideAnExportTabLeavesItsFiguresWhole)
{
    MainWindow& w = loggedInWithCameras();
    w.showNormal();
    w.resize(w.minimumSize());
    ASSERT_TRUE(waitFor([&] { return w.size() == w.minimumSize(); }, 10000));
    auto* exportView = dynamic_cast<ExportView*>(w.centralPanel()->addExportView());
    ASSERT_NE(nullptr, exportView);
    w.centralPanel()->setCurrentIndex(w.centralPanel()->indexOf(exportView));
    QTest::mouseClick(w.menuPanel()->button("eventButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.eventPanel()->isVisible() && exportView->isVisible(); }));

    QCoreApplication::processEvents();
    for (const char* name : {"spaceAvailable", "spaceRequired"}) {
        SCOPED_TRACE(name);
        auto* label = exportView->findChild<QLabel*>(QStringLiteral("%1Label").arg(QLatin1String(name)));
        auto* figure = exportView->findChild<QLineEdit*>(QStringLiteral("%1Edit").arg(QLatin1String(name)));
        ASSERT_TRUE(label && figure);
        ASSERT_TRUE(waitFor([&] { return !figure->text().isEmpty() && figure->isVisible(); }, 10000));
        // The folder's answer comes off the GUI thread: the form is laid out anew for it.
        ASSERT_TRUE(waitFor([&] { return !exportView->isCheckingSpace() && !exportView->isCollectingRecords(); }));
        QCoreApplication::processEvents();
        // Both lie inside the tab, the label at its full width.
        for (QWidget* part : {static_cast<QWidget*>(label), static_cast<QWidget*>(figure)}) {
            const QRect inView(part->mapTo(exportView, QPoint(0, 0)), part->size());
            EXPECT_TRUE(exportView->rect().contains(inView)) << part->objectName().toStdString();
        }
        const QRect room = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), 10000), (label->wordWrap() ? Qt::TextWordWrap : 0) | label->alignment(),
            label->text());
        EXPECT_TRUE(needed.width() <= room.width() && needed.height() <= room.height())
            << label->text().toStdString() << " needs " << needed.width() << " x " << needed.height() << ", has "
            << room.width() << " x " << room.height();
        // The figure's first letter is in sight with the cursor at its end: nothing scrolled away.
        figure->setCursorPosition(figure->text().size());
        const int start = figure->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() - figure->fontMetrics().horizontalAdvance(figure->text());
        EXPECT_GE(start, 0) << figure->text().toStdString() << " in " << figure->width();
    }
}

// In playback the play button shows playing only while the tab's recorder can play:
// the recorder down, the tile says "NO VIDEO" and the button shows no playing; back up,
// the button shows the playing again by itself.
TEST_F(DockPanelsTest, PlayButtonShowsPlayingOnlyWhileTheRecorderCanPlay)
{
    MainWindow& w = loggedInWithCameras();
    CameraPanel* tile = tileInPlayback(w);
    ASSERT_NE(nullptr, tile);
    auto* play = w.timeLinePanel()->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    if (!play->isChecked()) {
        ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
        QTest::mouseClick(play, Qt::LeftButton);
    }
    ASSERT_TRUE(waitFor([&] { return play->isChecked(); }));
    EXPECT_EQ(std::string(), controlsBreach().toStdString());

    m_sim->Stop();
    QLabel* status = tile->indicatorPanel()->form().timestampLabel;
    ASSERT_TRUE(waitFor([&] { return status->text() == QStringLiteral("NO VIDEO"); }, 30000))
        << status->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return !play->isChecked() && !play->isEnabled(); }, 10000));
    EXPECT_EQ(std::string(), controlsBreach().toStdString());
    // Asked, the button says what it shows, not the playing it holds for the return.
    EXPECT_FALSE(w.timeLinePanel()->control()->isPlaybackButtonChecked());

    ASSERT_TRUE(m_sim->Start());
    EXPECT_TRUE(waitFor([&] { return play->isChecked() && play->isEnabled(); }, 60000));
    EXPECT_TRUE(w.timeLinePanel()->control()->isPlaybackButtonChecked());
    EXPECT_EQ(std::string(), controlsBreach().toStdString());
}

// The events a user saw leave with that user: at logout the event panel closes empty
// behind the login dialog, and the next user opens it empty.
TEST_F(DockPanelsTest, EventsLeaveWithTheUserAtLogout)
{
    addAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), allRights());
    MainWindow& w = loggedInWithCameras();
    QPushButton* menuButton = w.menuPanel()->button("eventButton");
    ASSERT_NE(nullptr, menuButton);
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EventPanel* panel = w.eventPanel();
    auto* table = panel->findChild<EventTable*>(QStringLiteral("eventTable"));
    ASSERT_NE(nullptr, table);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    // The events the table lists (its model adds a row of its own below them).
    const auto listed = [&] {
        const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(table->model());
        return proxy && proxy->sourceModel() ? proxy->sourceModel()->rowCount() : 0;
    };

    ASSERT_TRUE(waitFor([&] {
        m_sim->RaiseAlarm(RSNetAlarmMotion, 0x3, true);
        return waitFor([&] { return listed() > 0; }, 1000);
    }, 30000));
    EXPECT_EQ(2, panel->serverNames().size()) << "all recorders, and this one";

    bool hiddenBehindLogin = false;
    int listedBehindLogin = -1;
    ModalRunner::ScopedDialogHook hook([&](QDialog&) {
        hiddenBehindLogin = panel->isHidden() && !menuButton->isChecked();
        listedBehindLogin = listed();
        EXPECT_TRUE(m_controller->login(QStringLiteral("bob"), false, QStringLiteral("bob-pw")));
        return static_cast<int>(QDialog::Accepted);
    });
    w.logout();
    EXPECT_TRUE(hiddenBehindLogin);
    EXPECT_EQ(0, listedBehindLogin);
    EXPECT_TRUE(w.alarmEventSource()->events().isEmpty());

    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    EXPECT_EQ(0, listed());
    EXPECT_EQ(1, panel->serverNames().size()) << "all recorders only";
}

}  // namespace
