// The export tab in the central panel, against the real recorder client, simulated
// recorders on loopback, the test database and a real timeline panel: the tab made
// from a view with its channels cut to four and to those the recorder account may
// export, one tab at a time, channels ticked while it is current reaching it and
// the timeline, Close removing it, and live or playback going to the tab's view; the
// tab's timeline rows named as the client names the channels.

#include "CameraTestSupport.h"

#include "CamerasView.h"
#include "CentralPanel.h"
#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "ExportView.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "PasswordHash.h"
#include "TestDatabase.h"
#include "TimeLinePanel.h"
#include "TimelineControl.h"
#include "TimelineControlForm.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "UiController.h"
#include "UserSession.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

class ExportCentralPanelTest : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        qRegisterMetaType<ChannelInfo>("ChannelInfo");
        TestDatabase::reset();
        int adminId = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")), QString(), 0), adminId));
        ASSERT_TRUE(DatabaseManager::addUser(
            UserRecord(QStringLiteral("eve"), UserSession::hashPassword(QStringLiteral("right")), QString(), 0), 2));
        int eveId = -1;
        ASSERT_TRUE(DatabaseManager::userIdByName(QStringLiteral("eve"), eveId));
        UserRightsRecord rights;
        rights.playback = true;
        rights.exportRight = true;
        ASSERT_TRUE(DatabaseManager::updateUserRights(eveId, rights));
        controller = boost::make_shared<UiController>(ConfigSettings());
        timeline = new TimeLinePanel(nullptr);
    }
    void TearDown() override
    {
        // The panel goes with its pages and their playing tiles, as the window closes it.
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete timeline;
        controller.reset();
        ClientSuite::TearDown();
    }

    // Five channels; the recorder account may not export the second.
    std::vector<ChannelInfo> StartChannels()
    {
        recsim::Config config = Recorder(5);
        config.accounts[0].exportChannels = ~0x2u;
        recsim::RecorderSimulator& sim = StartRecorder(config);
        EXPECT_TRUE(Login(sim));
        std::vector<ChannelInfo> out;
        for (int i = 0; i < 5; ++i) {
            out.push_back(Channel(sim, i));
        }
        return out;
    }
    void LogIn()
    {
        ASSERT_TRUE(controller->login(QStringLiteral("eve"), false, QStringLiteral("right")));
        panel.reset(new CentralPanel(controller, nullptr, timeline, nullptr));
        panel->resize(1400, 700);
        panel->show();
    }
    ExportView* Tab() const { return qobject_cast<ExportView*>(panel->currentWidget()); }
    int TimelineLines() const { return timeline->view()->timelineScene()->linesCount(); }
    // The names of the timeline rows that show a line, sorted.
    QStringList TimelineNames() const
    {
        QStringList names;
        for (QLabel* label : timeline->control()->form()->cameraNames) {
            if (!label->text().isEmpty()) {
                names.append(label->text());
            }
        }
        names.sort();
        return names;
    }

    boost::shared_ptr<UiController> controller;
    TimeLinePanel* timeline = nullptr;
    std::unique_ptr<CentralPanel> panel;
};

TEST_F(ExportCentralPanelTest, AViewsChannelsReachTheTabCutToFourAndToThoseTheAccountMayExport)
{
    const std::vector<ChannelInfo> channels = StartChannels();
    LogIn();
    CamerasView* view = panel->currentCamerasView();
    ASSERT_NE(nullptr, view);
    view->setCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), true);
    for (const ChannelInfo& channel : channels) {
        int at = -1;
        view->addCamera(channel, &at, false);
    }
    ASSERT_EQ(5, view->activeChannelInfos().size());
    QSignalSpy added(panel.get(), QOverload<int, ViewRole, QString>::of(&CentralPanel::viewAdded));
    ASSERT_NE(nullptr, panel->addExportView());
    ExportView* tab = Tab();
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(1, added.count());
    EXPECT_EQ(VIEW_ROLE_EXPORT, added.at(0).at(1).value<ViewRole>());
    EXPECT_EQ(QStringLiteral("Export View 1"), added.at(0).at(2).toString());
    EXPECT_TRUE(panel->isExportView());
    EXPECT_EQ(view, tab->linkedView());
    // The first four looked at; the second refused by the account.
    EXPECT_EQ(3, tab->channels().size());
    EXPECT_TRUE(tab->channels().contains(channels[0]));
    EXPECT_FALSE(tab->channels().contains(channels[1]));
    EXPECT_FALSE(tab->channels().contains(channels[4]));
    // Nor can a slot call bring it in.
    EXPECT_FALSE(tab->addChannel(channels[1]));

    // A second export tab is refused.
    {
        ModalRunner::ScopedDialogHook hook([](QDialog& dialog) {
            dialog.accept();
            return dialog.result();
        });
        EXPECT_EQ(nullptr, panel->addExportView());
    }
    EXPECT_EQ(2, panel->count());
}

TEST_F(ExportCentralPanelTest, TickedChannelsReachTheTabAndTheTimelineAndCloseRemovesTheTab)
{
    const std::vector<ChannelInfo> channels = StartChannels();
    LogIn();
    ASSERT_NE(nullptr, panel->addExportView(QList<ChannelInfo>()));
    ExportView* tab = Tab();
    ASSERT_NE(nullptr, tab);
    EXPECT_TRUE(tab->channels().isEmpty());
    QSignalSpy active(panel.get(), &CentralPanel::activeChannelsListChanged);
    QMetaObject::invokeMethod(panel.get(), "updateExportChannel", Q_ARG(ChannelInfo, channels[2]), Q_ARG(bool, true));
    QMetaObject::invokeMethod(panel.get(), "updateExportChannel", Q_ARG(ChannelInfo, channels[0]), Q_ARG(bool, true));
    ASSERT_EQ(2, tab->channels().size());
    EXPECT_EQ(2, active.count());
    EXPECT_EQ(tab->channels().size(), TimelineLines());
    EXPECT_FALSE(panel->isExportViewFull());
    QMetaObject::invokeMethod(panel.get(), "updateExportChannel", Q_ARG(ChannelInfo, channels[2]), Q_ARG(bool, false));
    EXPECT_EQ(QList<ChannelInfo>{channels[0]}, tab->channels());
    EXPECT_EQ(tab->channels().size(), TimelineLines());

    // Running exports animate the tab; the tab's Close removes it.
    QSignalSpy removed(panel.get(), &CentralPanel::viewRemoved);
    tab->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    ASSERT_EQ(1, removed.count());
    EXPECT_FALSE(panel->isExportView());
    EXPECT_EQ(1, panel->count());
}

// The tab keeps the records its channels had when they joined it, at login often
// before the recorder's channel report named them; its timeline rows show the names
// the client holds, also after the recorder renames a channel.
TEST_F(ExportCentralPanelTest, TheTabsTimelineRowsShowTheNamesTheClientHolds)
{
    timeline->setClient(client.get());
    const std::vector<ChannelInfo> channels = StartChannels();
    LogIn();
    QList<ChannelInfo> taken{channels[0], channels[2]};
    taken[0].chan.set_name("Channel #01");
    taken[1].chan.set_name("Channel #03");
    ASSERT_NE(nullptr, panel->addExportView(taken));
    ASSERT_NE(nullptr, Tab());
    ASSERT_EQ(2, TimelineLines());
    const QStringList reported{QStringLiteral("Camera 01"), QStringLiteral("Camera 03")};
    EXPECT_TRUE(WaitFor([&] { return TimelineNames() == reported; })) << TimelineNames().join(", ").toStdString();

    sims[0]->SetChannelName(2, "Hall <b>3</b>");
    const QStringList renamed{QStringLiteral("Camera 01"), QStringLiteral("Hall <b>3</b>")};
    EXPECT_TRUE(WaitFor([&] { return TimelineNames() == renamed; })) << TimelineNames().join(", ").toStdString();
    for (QLabel* label : timeline->control()->form()->cameraNames) {
        EXPECT_EQ(Qt::PlainText, label->textFormat());
    }
}

TEST_F(ExportCentralPanelTest, PlaybackFromTheTabGoesToItsViewOrToANewTwoByTwoTabWithItsChannels)
{
    const std::vector<ChannelInfo> channels = StartChannels();
    LogIn();
    CamerasView* view = panel->currentCamerasView();
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, panel->addExportView(QList<ChannelInfo>{channels[0], channels[2]}));
    panel->setPlaybackView();
    EXPECT_EQ(view, panel->currentCamerasView());
    EXPECT_TRUE(view->isPlaybackMode());

    panel->setLiveView();
    panel->setCurrentIndex(1);
    ExportView* tab = Tab();
    ASSERT_NE(nullptr, tab);
    panel->removeView(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(nullptr, tab->linkedView());
    panel->setCurrentWidget(tab);
    panel->setPlaybackView();
    CamerasView* made = panel->currentCamerasView();
    ASSERT_NE(nullptr, made);
    EXPECT_NE(view, made);
    EXPECT_TRUE(made->isPlaybackMode());
    EXPECT_EQ(4, made->layout().cellsCount());
    EXPECT_EQ(2, made->activeChannelInfos().size());
    EXPECT_EQ(made, tab->linkedView());
}

}  // namespace
