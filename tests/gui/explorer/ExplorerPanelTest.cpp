// The explorer panel over the real client and simulated recorders: its menus by the
// item under the cursor, its requests, the camera rename into the database, and a
// picture of the panel.

#include "ExplorerPanel.h"
#include "ExplorerSortingProxy.h"
#include "ExplorerTestSupport.h"
#include "ModalRunner.h"
#include "UserSession.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeView>

#include <boost/uuid/uuid_io.hpp>

#include <set>

using namespace devtest;
using namespace explorertest;
using namespace ExplorerItem;

namespace {

// Shows an ExplorerPanel over an ExplorerModel and plays the user: it opens context menus at a
// row's position, picks entries, double-clicks, and checks the signals, the database or the pixels
// that result. Menus and dialogs are answered by ModalRunner hooks, so no test waits for a person.
// setUser builds the chain of controller, model and panel anew for a login, and queries plays the
// host that tells which tab is current. Tests hand over indexes of the source model, which have to
// be mapped through the panel's sorting proxy before the tree view can use them.
class ExplorerPanelTest : public DeviceSuite
{
protected:
    void SetUp() override
    {
        DeviceSuite::SetUp();
        setUser(QStringLiteral("admin"), QStringLiteral("adm-pw"));
    }
    // Takes things down against the order of building: the panel shows the model, so it goes
    // first, and both are gone before the base suite cleans up.
    void TearDown() override
    {
        panel.reset();
        model.reset();
        DeviceSuite::TearDown();
    }

    // Can be called again within a test to change the user. The old panel and model are dropped
    // before the controller they were built on is replaced.
    void setUser(const QString& name, const QString& password)
    {
        panel.reset();
        model.reset();
        controller = loginAs(name, password);
        model.reset(new ExplorerModel(controller, nullptr));
        model->setViewQueries(&queries);
        panel.reset(new ExplorerPanel());
        panel->setUiController(controller);
        panel->setModel(model.get());
        panel->resize(300, 400);
        // The panel is sized and shown so that the tree has a layout; the row rectangles used to
        // aim the menus come from it.
        panel->show();
    }

    // The entries of the menu the panel would show over the item, and the one chosen.
    QStringList menuOver(const QModelIndex& sourceIndex, const QString& choose = QString())
    {
        QStringList entries;
        // Receives the filled menu in place of showing it, notes the texts and returns the entry
        // to be treated as clicked. Null, when no text matches, means the menu was closed without
        // a choice.
        ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                entries << a->text();
                chosen = a->text() == choose ? a : chosen;
            }
            return chosen;
        });
        QPoint point(5, 395);  // empty space below the rows
        if (sourceIndex.isValid()) {
            // The view knows proxy indexes only. Scrolling comes before visualRect because the
            // rectangle depends on the scroll position, and a row out of sight would give a point
            // outside the view.
            const QModelIndex shown = panel->proxy()->mapFromSource(sourceIndex);
            panel->treeView()->scrollTo(shown);
            point = panel->treeView()->visualRect(shown).center();
        }
        // The hook has run by the time this returns, so the entries are complete. If no menu is
        // opened the list stays empty, which is what the cases without entries expect.
        panel->showContextMenu(point);
        return entries;
    }

    QStandardItem* connected(const recsim::RecorderSimulator& sim, const QString& name, int channels)
    {
        QStandardItem* item = nullptr;
        // A timeout is recorded as a failure but does not leave the function, so callers check the
        // returned item for null before they use it.
        EXPECT_TRUE(waitFor([&] {
            item = itemNamed(*model, name);
            // The channels can reach the tree before the login does; the menus go by the login.
            return item && item->rowCount() == channels && item->data(ROLE_DATA).value<ServerInfo>().IsLoggedIn();
        }));
        // Rows below a collapsed server have an empty rectangle, so no menu could be aimed at a
        // channel without this.
        panel->treeView()->expandAll();
        (void)sim;
        return item;
    }

    // Members are destroyed in reverse order, so the panel goes before the model, and the model
    // before the queries it points to and the controller.
    boost::shared_ptr<UiController> controller;
    FakeViewQueries queries;
    std::unique_ptr<ExplorerModel> model;
    std::unique_ptr<ExplorerPanel> panel;
};

TEST_F(ExplorerPanelTest, MenusByItemAndTab)
{
    recsim::Config withOffline = recorder(3);
    // The third camera is offline, so that adding all cameras to the tab can be seen to leave one
    // out.
    withOffline.channels[2].active = false;
    recsim::RecorderSimulator& good = startRecorder(withOffline);
    recsim::RecorderSimulator& bad = startRecorder(recorder(1));
    client().AddServer(infoOf(good, "Good"));
    client().AddServer(infoOf(bad, "Bad", "wrong-pass"));
    QStandardItem* g = connected(good, QStringLiteral("Good"), 3);
    ASSERT_NE(g, nullptr);
    QStandardItem* b = nullptr;
    ASSERT_TRUE(waitFor([&] {
        b = itemNamed(*model, QStringLiteral("Bad"));
        // Waits until the refusal is settled: connected and no longer logging in. Until then the
        // row would not yet count as a logged-out server.
        return b && b->data(ROLE_DATA).value<ServerInfo>().IsConnected() && !b->data(ROLE_DATA).value<ServerInfo>().IsLoggingIn();
    }));
    const QUuid mark = QUuid::createUuid();
    model->addBookmarkItem(mark, QStringLiteral("Mark"));
    const QModelIndex channel0 = g->child(0)->index();

    QSignalSpy none(panel.get(), &ExplorerPanel::toggled);
    panel->showContextMenu(QPoint(0, 0));  // at (0, 0) nothing, whatever lies there

    struct Case {
        const char* what;
        QModelIndex index;
        ViewRole tab;
        bool playbackLimit;
        QStringList entries;
    } cases[] = {
        {"empty space", QModelIndex(), VIEW_ROLE_LIVE, false, {"Manage device connections"}},
        {"logged-out server", b->index(), VIEW_ROLE_LIVE, false, {"Manage device"}},
        {"logged-in server, playback tab", g->index(), VIEW_ROLE_PLAYBACK, false,
         {"Set main stream", "Set sub stream", "Set mobile stream", "Set auto select stream", "Manage device"}},
        {"logged-in server, live tab", g->index(), VIEW_ROLE_LIVE, false,
         {"Add cameras to tab", "Set main stream", "Set sub stream", "Set mobile stream", "Set auto select stream",
          "Manage device"}},
        {"channel, live tab", channel0, VIEW_ROLE_LIVE, false, {"Add to view", "Rename"}},
        {"channel, playback tab", channel0, VIEW_ROLE_PLAYBACK, false, {"Rename"}},
        {"channel under paging", channel0, VIEW_ROLE_PLAYBACK, true, {}},
        {"bookmark", itemNamed(*model, QStringLiteral("Mark"))->index(), VIEW_ROLE_LIVE, false, {"Remove", "Rename"}},
        {"section item", model->stubItem()->index(), VIEW_ROLE_LIVE, false, {}},
    };
    // The fake host's answers are set before each menu is opened, so the same row can be tried
    // under different tabs: channel0 offers two entries on live, one on playback and none under
    // paging.
    for (const Case& c : cases) {
        queries.current = c.tab;
        queries.playbackLimit = c.playbackLimit;
        EXPECT_EQ(c.entries, menuOver(c.index)) << c.what;
    }
    // Left on, the playback limit would go on keeping the channel's menu empty in the steps that
    // follow.
    queries.playbackLimit = false;
    queries.current = VIEW_ROLE_LIVE;

    // What the entries ask for.
    std::vector<std::pair<int, std::string>> streams;
    QObject::connect(panel.get(), &ExplorerPanel::changeStreamTypeRequested,
                     [&](StreamType type, std::string endpoint) { streams.emplace_back(int(type), endpoint); });
    QSignalSpy addMany(panel.get(), &ExplorerPanel::addChannelsToCurrentRequested);
    QSignalSpy addOne(panel.get(), &ExplorerPanel::addChannelRequested);
    // QOverload picks the form of the signal that carries a ServerInfo.
    QSignalSpy manage(panel.get(), QOverload<ServerInfo>::of(&ExplorerPanel::deviceConnectionsDialogRequested));
    QSignalSpy removeMark(panel.get(), &ExplorerPanel::bookmarkRemoveRequested);
    const struct {
        const char* entry;
        int stream;
    } streamCases[] = {{"Set main stream", 0}, {"Set sub stream", 1}, {"Set mobile stream", 2},
                       {"Set auto select stream", -1}};
    for (const auto& c : streamCases) {
        menuOver(g->index(), QString::fromLatin1(c.entry));
        // Guards back(), which must not be called on an empty vector.
        ASSERT_FALSE(streams.empty());
        EXPECT_EQ(c.stream, streams.back().first) << c.entry;
        EXPECT_EQ(good.Endpoint(), streams.back().second);
    }
    menuOver(g->index(), QStringLiteral("Add cameras to tab"));
    ASSERT_EQ(1, addMany.count());
    const QList<ChannelInfo> added = addMany[0][0].value<QList<ChannelInfo>>();
    ASSERT_EQ(2, added.size()) << "the offline camera stays out";
    // The expected list is taken from the source model's rows, not from the sorted proxy, so the
    // comparison fixes the order as well as the content.
    QList<ChannelInfo> arrival;
    for (int row = 0; row < g->rowCount(); ++row) {
        const ChannelInfo ch = g->child(row)->data(ROLE_DATA).value<ChannelInfo>();
        if (ch.chan.active()) {
            arrival << ch;
        }
    }
    EXPECT_TRUE(added == arrival) << "in the order of arrival";
    menuOver(channel0, QStringLiteral("Add to view"));
    EXPECT_EQ(1, addOne.count());
    menuOver(b->index(), QStringLiteral("Manage device"));
    menuOver(QModelIndex(), QStringLiteral("Manage device connections"));
    // One request comes from the row of Bad and one from the empty space, in that order; the
    // second has no server to name and carries a default one.
    ASSERT_EQ(2, manage.count());
    EXPECT_EQ(bad.Endpoint(), manage[0][0].value<ServerInfo>().GetEndpoint());
    EXPECT_EQ(ServerInfo().GetEndpoint(), manage[1][0].value<ServerInfo>().GetEndpoint()) << "a default server";
    menuOver(itemNamed(*model, QStringLiteral("Mark"))->index(), QStringLiteral("Remove"));
    ASSERT_EQ(1, removeMark.count());
    EXPECT_EQ(mark, removeMark[0][0].toUuid());

    // Double click adds only while a grid of cameras is current.
    const QModelIndex shown = panel->proxy()->mapFromSource(channel0);
    panel->doDoubleClick(shown);
    // One request from the menu entry above and one from this double click make 2. The double
    // click on the export tab must leave it there.
    EXPECT_EQ(2, addOne.count());
    queries.current = VIEW_ROLE_EXPORT;
    panel->doDoubleClick(shown);
    EXPECT_EQ(2, addOne.count());
    queries.current = VIEW_ROLE_LIVE;

    grabPicture(*panel, QStringLiteral("explorer_panel"));
}

TEST_F(ExplorerPanelTest, WithoutTheDeviceRightNoDeviceEntries)
{
    // Replaces the administrator from SetUp. Over empty space he was offered the device
    // connections entry; for the guest the list must be empty.
    setUser(QStringLiteral("guest"), QStringLiteral("guest-pw"));
    EXPECT_EQ(QStringList(), menuOver(QModelIndex()));
}

TEST_F(ExplorerPanelTest, RenameStoresTheNameForTheUserAndTheClient)
{
    recsim::RecorderSimulator& sim = startRecorder(recorder(1));
    client().AddServer(infoOf(sim, "Named"));
    QStandardItem* s = connected(sim, QStringLiteral("Named"), 1);
    ASSERT_NE(s, nullptr);
    const ChannelInfo ch = s->child(0)->data(ROLE_DATA).value<ChannelInfo>();
    const QString uuid = QString::fromStdString(boost::uuids::to_string(ch.id));
    // The stored name is read back at the end, so the camera's row has to be in the database
    // before the rename starts.
    ASSERT_TRUE(waitFor([&] {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Channels\" WHERE \"Uuid\" = '%1'").arg(uuid)).toInt() > 0;
    }));

    QString title;
    int maxLength = 0;
    {
        // Both hooks must be in place before the menu is opened, because choosing the entry brings
        // up the dialog before showContextMenu returns. The block ends them before the next dialog
        // hook is set.
        ModalRunner::ScopedDialogHook hook([&](QDialog& dialog) {
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                title += label->text() + QLatin1Char('|');
            }
            QLineEdit* edit = dialog.findChild<QLineEdit*>();
            // Copied out here and checked later, since the line edit belongs to the dialog and may
            // not outlive it.
            maxLength = edit->maxLength();
            // The angle brackets show that the name is stored as typed, without escaping.
            edit->setText(QStringLiteral("Gate <1>"));
            dialog.accept();
            return int(QDialog::Accepted);
        });
        // Rename is the last entry of a channel's menu, whichever tab is current.
        ModalRunner::ScopedMenuHook menu([](QMenu& m, const QPoint&) { return m.actions().last(); });
        const QModelIndex shown = panel->proxy()->mapFromSource(s->child(0)->index());
        panel->showContextMenu(panel->treeView()->visualRect(shown).center());
    }
    EXPECT_EQ(64, maxLength);
    EXPECT_TRUE(title.contains(QStringLiteral("RENAME CAMERA")) && title.contains(QStringLiteral("Camera name:"))) << title.toStdString();
    // The join to the device narrows the row to the administrator's own, since a camera's name is
    // kept per user and the uuid alone does not say whose it is.
    EXPECT_EQ(QStringLiteral("Gate <1>"),
              TestDatabase::scalar(QStringLiteral("SELECT \"Name\" FROM public.\"Channels\" c JOIN public.\"Devices\" d "
                                                  "ON c.\"DeviceId\" = d.id WHERE c.\"Uuid\" = '%1' AND d.\"UserId\" = %2")
                                       .arg(uuid)
                                       .arg(adminId))
                  .toString());

    // A nil uuid asks nothing.
    bool asked = false;
    // Notes that a dialog came up and rejects it, so the test would fail on the check below
    // instead of waiting for an answer.
    ModalRunner::ScopedDialogHook hook([&](QDialog&) {
        asked = true;
        return int(QDialog::Rejected);
    });
    panel->renameCamera(ChannelInfo());
    EXPECT_FALSE(asked);
}

// The skin: the tree on the dock's dark ground, names in light text, a disabled channel
// dimmed yet drawn. A colour of the sheet is looked for in each row's pixels.
TEST_F(ExplorerPanelTest, SkinDrawsTheTreeDarkWithLightNamesAndDimmedDisabledChannels)
{
    recsim::RecorderSimulator& sim = startRecorder(recorder(2));
    client().AddServer(infoOf(sim, "Styled"));
    QStandardItem* s = connected(sim, QStringLiteral("Styled"), 2);
    ASSERT_NE(s, nullptr);
    // Disabled on the item itself, without going through rights or tabs, as just the drawing is of
    // interest here. Pending events are then handled so that the change is in the picture.
    s->child(1)->setEnabled(false);
    QCoreApplication::processEvents();
    const QImage picture = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row rectangles are in viewport coordinates but the picture is of the whole panel, so the
    // corner is mapped first. Each line of the row is then read across the full width and its
    // colours gathered in a set.
    auto coloursOf = [&](const QModelIndex& sourceIndex) {
        QTreeView* view = panel->treeView();
        const QRect row = view->visualRect(panel->proxy()->mapFromSource(sourceIndex));
        const QRect inPanel(view->viewport()->mapTo(panel.get(), row.topLeft()), row.size());
        std::set<QRgb> colours;
        for (int y = inPanel.top(); y <= inPanel.bottom(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The top byte of an RGB32 pixel is not meaningful; setting it to opaque makes the
                // value comparable with QColor::rgb().
                colours.insert(picture.pixel(x, y) | 0xff000000u);
            }
        }
        return colours;
    };
    const QRgb light = QColor(QStringLiteral("#e8ebf0")).rgb();
    const QRgb dimmed = QColor(QStringLiteral("#6b7483")).rgb();
    const QRgb ground = QColor(QStringLiteral("#1b1f25")).rgb();
    struct Row {
        const char* what;
        QModelIndex index;
        bool light;
        bool dimmed;
    };
    for (const Row& r : {Row{"server", s->index(), true, false}, Row{"channel", s->child(0)->index(), true, false},
                         Row{"disabled channel", s->child(1)->index(), false, true}}) {
        const std::set<QRgb> colours = coloursOf(r.index);
        // Both text colours are checked both ways: a disabled row must show the dimmed colour and
        // none of the light one, and the other rows the reverse. One exact pixel is enough, as
        // smoothed letter edges blend into other shades.
        EXPECT_EQ(r.light, colours.count(light) > 0) << r.what;
        EXPECT_EQ(r.dimmed, colours.count(dimmed) > 0) << r.what;
        EXPECT_GT(colours.count(ground), 0u) << r.what;
    }
    // Below the rows the tree is the dock's ground, not a white sheet.
    const QPoint below = panel->treeView()->viewport()->mapTo(panel.get(), QPoint(5, panel->treeView()->viewport()->height() - 5));
    // The point lies 5 pixels in from the lower left corner of the viewport, well below the three
    // rows of this tree.
    EXPECT_EQ(ground, picture.pixel(below) | 0xff000000u);
    grabPicture(*panel, QStringLiteral("explorer_panel_disabled"));
}

}  // namespace
