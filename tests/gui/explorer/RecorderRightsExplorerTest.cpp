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

// The recorder user sees the second to the fourth channel live and plays back the
// second and the fourth. The tree holds the three, also after the recorder's
// channel information and status named and updated all four; the three go into
// the tab; in playback the third leaves the tree and the tab, and the recorder is
// never asked for a channel outside the user's rights.
TEST_F(RecorderRightsExplorerTest, TheTreeAndTheTabHoldOnlyTheChannelsOfTheRecorderUsersRights)
{
    recsim::Config config = recorder(4);
    config.accounts[0].liveChannels = 0xE;
    config.accounts[0].playbackChannels = 0xA;
    recsim::RecorderSimulator& sim = startRecorder(config);
    client().AddServer(infoOf(sim, "Limited"));

    // The recorder's channel information names the channels in their order, the
    // first (hidden) one before the others; its status made them active before.
    QStandardItem* server = nullptr;
    ASSERT_TRUE(waitFor([&] {
        server = itemNamed(*model, QStringLiteral("Limited"));
        const QStandardItem* last = itemNamed(*model, QStringLiteral("Camera 04"));
        return server && last && last->data(ROLE_DATA).value<ChannelInfo>().chan.active();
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
