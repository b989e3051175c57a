// The explorer tree of a recorder user limited to some channels, with the real
// client, a simulated recorder that keeps to the user's rights, and the central
// panel answering the tree's rights questions and switching the tab to playback,
// wired as the main window wires them.

#include "CameraPanelHost.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "DatabaseManager.h"
#include "ExplorerPanel.h"
#include "ExplorerSortingProxy.h"
#include "ExplorerTestSupport.h"
#include "ModalRunner.h"

#include <QMenu>
#include <QTreeView>

#include <algorithm>

using namespace devtest;
using namespace explorertest;
using namespace ExplorerItem;

namespace {

class RecorderRightsExplorerTest : public DeviceSuite
{
protected:
    void SetUp() override
    {
        DeviceSuite::SetUp();
        UserRightsRecord rights;
        rights.devices = true;
        rights.playback = true;
        ASSERT_TRUE(DatabaseManager::updateUserRights(adminId, rights));
        CameraPanelHost::setClient(&client());
        controller = loginAdmin();
        model.reset(new ExplorerModel(controller, nullptr));
        views.reset(new CentralPanel(controller, nullptr, nullptr, model.get()));
        views->resize(800, 600);
        views->show();
        model->setViewQueries(views.get());
        QObject::connect(views.get(), &CentralPanel::viewRoleChanged, model.get(), &ExplorerModel::onViewRoleChanged);
        panel.reset(new ExplorerPanel());
        panel->setUiController(controller);
        panel->setModel(model.get());
        QObject::connect(panel.get(), &ExplorerPanel::addChannelsToCurrentRequested, views.get(),
                         &CentralPanel::addChannelsToCurrentView);
        panel->resize(300, 400);
        panel->show();
    }
    void TearDown() override
    {
        panel.reset();
        model->setViewQueries(nullptr);
        views.reset();
        model.reset();
        DeviceSuite::TearDown();
        CameraPanelHost::setClient(nullptr);
    }

    // The channels under the server's item, by the recorder's channel number.
    static std::vector<uint32_t> TreeChannels(QStandardItem* server)
    {
        std::vector<uint32_t> numbers;
        for (int row = 0; server && row < server->rowCount(); ++row) {
            numbers.push_back(server->child(row)->data(ROLE_DATA).value<ChannelInfo>().chan.index());
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    std::vector<uint32_t> ViewChannels() const
    {
        std::vector<uint32_t> numbers;
        for (const ChannelInfo& channel : views->currentCamerasView()->activeChannelInfos()) {
            numbers.push_back(channel.chan.index());
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    // Chooses the entry of the menu over the item.
    void ChooseOver(QStandardItem* item, const QString& entry)
    {
        ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->text() == entry) {
                    return a;
                }
            }
            return nullptr;
        });
        panel->treeView()->expandAll();
        const QModelIndex shown = panel->proxy()->mapFromSource(item->index());
        panel->treeView()->scrollTo(shown);
        panel->showContextMenu(panel->treeView()->visualRect(shown).center());
    }

    boost::shared_ptr<UiController> controller;
    std::unique_ptr<ExplorerModel> model;
    std::unique_ptr<CentralPanel> views;
    std::unique_ptr<ExplorerPanel> panel;
};

// The recorder user, whose channels were all stored at a first login, has since
// been limited by the recorder to the second to the fourth channel live, and the
// second and the fourth in playback. The stored records still allow everything:
// the recorder's rights alone keep the first channel out of the tree, also when
// the recorder's status and alarms update it; the three go into the tab; in
// playback the third leaves the tree and the tab; and the recorder is never asked
// for a channel outside the user's rights.
TEST_F(RecorderRightsExplorerTest, TheTreeAndTheTabHoldOnlyTheChannelsOfTheRecorderUsersRights)
{
    recsim::RecorderSimulator& sim = startRecorder(recorder(4));
    client().AddServer(infoOf(sim, "Limited"));
    QStandardItem* server = nullptr;
    ASSERT_TRUE(waitFor([&] {
        server = itemNamed(*model, QStringLiteral("Limited"));
        return server && server->rowCount() == 4;
    }));
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < server->rowCount(); ++row) {
            ChannelRecord record;
            const ChannelInfo channel = server->child(row)->data(ROLE_DATA).value<ChannelInfo>();
            if (!controller->userSession()->channelRecord(channel, record) || record.id < 0 || !record.rightLive) {
                return false;
            }
        }
        return true;
    }));

    recsim::Account limited = sim.GetConfig().accounts.at(0);
    limited.liveChannels = 0xE;
    limited.playbackChannels = 0xA;
    sim.SetAccount(limited);
    sim.DropConnections();
    // The rights are read, and the channels reach the tree, before the login's end
    // does (the client still asks for the device's setup then); the server's menu
    // goes by its item's login.
    ASSERT_TRUE(waitFor([&] {
        server = itemNamed(*model, QStringLiteral("Limited"));
        const QStandardItem* last = itemNamed(*model, QStringLiteral("Camera 04"));
        return server && server->data(ROLE_DATA).value<ServerInfo>().IsLoggedIn() && last &&
               last->data(ROLE_DATA).value<ChannelInfo>().chan.active() &&
               client().GetUserRights(sim.Endpoint()).liveChannels == 0xE;
    }));
    // Updates of the hidden channel may come before the server's item is online;
    // one after it: a motion alarm on the first channel, then one on the second.
    // Once the second shows it, the first one's update has been through the tree.
    sim.RaiseAlarm(RSNetAlarmMotion, 0x1, true);
    sim.RaiseAlarm(RSNetAlarmMotion, 0x2, true);
    ASSERT_TRUE(waitFor([&] {
        const QStandardItem* second = itemNamed(*model, QStringLiteral("Camera 02"));
        return second && second->data(ROLE_DATA).value<ChannelInfo>().chan.motion();
    }));
    EXPECT_EQ(TreeChannels(server), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(itemNamed(*model, QStringLiteral("Camera 01")), nullptr);

    ChooseOver(server, QStringLiteral("Add cameras to tab"));
    ASSERT_EQ(ViewChannels(), (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_TRUE(waitFor([&] {
        for (int n : {1, 2, 3}) {
            if (sim.Previews().OfChannel(n).empty()) {
                return false;
            }
        }
        return true;
    }));

    views->setPlaybackView();
    ASSERT_TRUE(views->currentCamerasView()->isPlaybackMode());
    EXPECT_EQ(ViewChannels(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(TreeChannels(server), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(itemNamed(*model, QStringLiteral("Camera 03")), nullptr);
    EXPECT_TRUE(sim.RightsRefusals().empty());
}

}  // namespace
