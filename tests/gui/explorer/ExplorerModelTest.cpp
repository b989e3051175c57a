// The explorer tree against the real client, simulated recorders and the test
// database, and fed by hand where a state is hard to reach with a recorder.

#include "ExplorerSortingProxy.h"
#include "ExplorerTestSupport.h"
#include "MimeHelper.h"
#include "UserSession.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <boost/uuid/uuid_io.hpp>

using namespace devtest;
using namespace explorertest;
using namespace ExplorerItem;

namespace {

// Drives an ExplorerModel from two sides: simulated recorders whose reports arrive through the
// real client, and ServerInfo or ChannelInfo values handed straight to its update methods. The
// tests then read back rows, icons, tooltips, item roles and emitted signals. Recorder-driven
// tests wait for a state before they check it, because reports arrive asynchronously and in
// varying order, while values fed by hand are checked at once. The model, its controller, the fake
// view queries and the log are shared through the suite, and a test that swaps the controller
// drops the model first.
class ExplorerModelTest : public ExplorerModelSuite
{
protected:
    // Looks the row up by the server's display name, so it suits servers with a name of their own;
    // a server with an empty name has to be found by its endpoint instead.
    QStandardItem* serverItem(const ServerInfo& info) { return itemNamed(*model, QString::fromStdString(info.GetName())); }
};

TEST_F(ExplorerModelTest, FollowsTheClientThroughLoginUpdatesAndLogout)
{
    // The tester rechecks the model's structure whenever rows change and, with Fatal, stops the
    // run at the first inconsistency. It is created before any server so that the inserts and
    // removals below are covered too.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    recsim::RecorderSimulator& good = startRecorder(recorder(3));
    recsim::RecorderSimulator& bad = startRecorder(recorder(2));
    // The spy has to listen before the servers are added, or a request emitted while the first
    // wait is running would be lost.
    QSignalSpy loginRequests(model.get(), &ExplorerModel::loginDialogRequested);
    client().AddServer(infoOf(good, "Good"));
    client().AddServer(infoOf(bad, "Bad", "wrong-pass"));

    // The channels can be listed before the login's own report has changed the icon.
    ASSERT_TRUE(waitFor([&] {
        QStandardItem* g = itemNamed(*model, QStringLiteral("Good"));
        return g && g->rowCount() == 3 && iconIs(g->icon(), QStringLiteral("server_loggedin.png"));
    }));
    // Fetched again because the pointer inside the wait is local to it. This one is used until the
    // recorder has stopped, which relies on the server keeping its row.
    QStandardItem* g = itemNamed(*model, QStringLiteral("Good"));
    // The refused server's row comes with its own report, which a busy machine can
    // deliver after the other server's channels.
    ASSERT_TRUE(waitFor([&] { return itemNamed(*model, QStringLiteral("Bad")) != nullptr; }));
    QStandardItem* b = itemNamed(*model, QStringLiteral("Bad"));
    // A refused password leaves the server connected but not logged in, hence the logged-out icon
    // and not the disconnected one, and no channels below it.
    ASSERT_TRUE(waitFor([&] { return iconIs(b->icon(), QStringLiteral("server_loggedout.png")); }));
    EXPECT_EQ(0, b->rowCount());
    // A single arg() call replaces both %1 marks, so the endpoint is expected twice.
    EXPECT_EQ(QStringLiteral("<nobr>Endpoint: <b>%1</b><br>IP Endpoint: <b>%1</b>").arg(QString::fromStdString(good.Endpoint())),
              g->toolTip());
    EXPECT_TRUE(log.text().contains(QStringLiteral("updateServer: SERVER %1 connected; old=0 ").arg(QString::fromStdString(bad.Endpoint()))));
    EXPECT_GE(loginRequests.count(), 1) << "the refused server asks for a login";
    // A channel is active once its status has come, which may follow its listing.
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < g->rowCount(); ++row) {
            if (!iconIs(g->child(row)->icon(), QStringLiteral("channel_active.png"))) {
                return false;
            }
        }
        return true;
    }));
    for (int row = 0; row < g->rowCount(); ++row) {
        EXPECT_EQ(QStringLiteral("\n(Active)"), g->child(row)->data(ROLE_STATUS).toString());
    }

    // Every channel of a server that goes away leaves with it.
    good.DropConnections();
    good.Stop();
    // The server's row outlives its connection: g stays valid and changes its icon, while the
    // three channel rows below it are removed.
    ASSERT_TRUE(waitFor([&] { return iconIs(g->icon(), QStringLiteral("server_disconnected.png")); }));
    EXPECT_EQ(0, g->rowCount());

    controller->logout();
    // The session is read after logout(), so the model is handed what the controller holds then,
    // and has to drop its server rows and the section item.
    model->updateForUserSession(controller->userSession().get());
    EXPECT_EQ(0, model->rowCount()) << "no server and no bookmark section after logout";
    EXPECT_EQ(nullptr, model->stubItem());
}

TEST_F(ExplorerModelTest, ServerStatesShowTheirIcons)
{
    struct Case {
        const char* name;
        int connection;
        int authentication;
        const char* icon;
    } cases[] = {
        {"disconnected", 0, 0, "server_disconnected.png"},
        {"logged out", 1, 0, "server_loggedout.png"},
        {"logging in", 1, 1, "server_in_progress1.png"},
        {"logged in", 1, 2, "server_loggedin.png"},
    };
    // Each case takes its own port, so it makes a new server instead of changing the previous one:
    // the third case, for example, is added on 20003 directly in the state 1, 1. That is why the
    // tooltip is expected to be empty every time.
    int port = 20001;
    for (const Case& c : cases) {
        const ServerInfo info = server(c.name, port++, c.connection, c.authentication);
        model->updateServerItem(info);
        QStandardItem* item = serverItem(info);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_TRUE(iconIs(item->icon(), QString::fromLatin1(c.icon))) << c.name;
        EXPECT_TRUE(item->toolTip().isEmpty()) << "a new item has no tooltip: " << c.name;
        // The whole flag set is compared, not one bit, so a flag added to server rows, such as the
        // drag flag that channel rows carry, would fail here.
        EXPECT_EQ(33, int(item->flags())) << c.name;
    }
}

TEST_F(ExplorerModelTest, LoggingInAnimatesOneFrameForAllServers)
{
    const ServerInfo a = server("A", 20011, 1, 1);
    const ServerInfo b = server("B", 20012, 1, 1);
    model->updateServerItem(a);
    model->updateServerItem(b);
    // Both servers must show the same picture after every tick, and it must be one of the three
    // known frames. The order of the frames is left open.
    for (int tick = 0; tick < 3; ++tick) {
        model->updateServerItemsAnimationIcons();
        const QImage frameA = serverItem(a)->icon().pixmap(16).toImage();
        EXPECT_EQ(frameA, serverItem(b)->icon().pixmap(16).toImage());
        bool known = false;
        for (const char* f : {"server_in_progress1.png", "server_in_progress2.png", "server_in_progress3.png"}) {
            known = known || iconIs(serverItem(a)->icon(), QString::fromLatin1(f));
        }
        EXPECT_TRUE(known);
    }
    // The copy keeps the name and endpoint of A, so the update reaches the existing row and
    // serverItem(a) still finds it.
    ServerInfo done = a;
    done.stateAuthentication = AUTHENTICATION_STATE_LOGGEDIN;
    model->updateServerItem(done);
    // One more tick after the login: if the animation ran over all servers and not just those
    // logging in, it would replace the logged-in icon here.
    model->updateServerItemsAnimationIcons();
    EXPECT_TRUE(iconIs(serverItem(a)->icon(), QStringLiteral("server_loggedin.png"))) << "a logged-in server stops turning";
}

TEST_F(ExplorerModelTest, ConnectingWithoutLoginAsksForOneAndAnEmptyNameShowsTheEndpoint)
{
    QSignalSpy requests(model.get(), &ExplorerModel::loginDialogRequested);
    ServerInfo info = server("", 20021, 0, 0);
    model->updateServerItem(info);
    const QString endpoint = QString::fromStdString(info.GetEndpoint());
    ASSERT_NE(itemNamed(*model, endpoint), nullptr);
    // The request comes from the step from connection state 0 to 1. Sending the same state again
    // below is no such step, so the count stays at 1.
    info.stateConnection = CONNECTION_STATE_CONNECTED;
    model->updateServerItem(info);
    ASSERT_EQ(1, requests.count());
    // value(0) yields a default server if the list is empty, so the comparison fails cleanly
    // instead of reading past the end.
    EXPECT_EQ(info.GetEndpoint(), requests[0][0].value<ServerInfoList>().value(0).GetEndpoint());
    EXPECT_TRUE(requests[0][1].toBool());
    EXPECT_TRUE(log.text().contains(QStringLiteral("updateServer: SERVER %1 connected; old=0 ").arg(endpoint)));
    model->updateServerItem(info);
    EXPECT_EQ(1, requests.count()) << "a server already connected asks nothing";
}

TEST_F(ExplorerModelTest, ChannelStatesIconsStatusesAndTooltips)
{
    const ServerInfo owner = server("Owner", 20031, 1, 2);
    model->updateServerItem(owner);
    struct Case {
        bool active;
        int liveStream;
        const char* icon;
        const char* status;
    } cases[] = {
        {false, 1, "channel_not_active.png", "\n(Offline)"},
        {true, 1, "channel_active.png", "\n(Active)"},
        {true, 0, "channel_warning.png", "\n(No recording)"},
        {true, -1, "channel_warning.png", "\n(No recording)"},
    };
    // The counter gives each case its own name, Cam 0 to Cam 3, so that itemNamed finds the row
    // just added and not an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        // The active flag is looked at first: an inactive channel is offline even with live stream
        // 1. For an active one, 0 and -1 both lead to the warning icon and the no-recording
        // status.
        const ChannelInfo ch = channel(owner, "Cam " + std::to_string(n++), c.active, c.liveStream);
        model->updateChannelItem(ch);
        QStandardItem* item = itemNamed(*model, QString::fromStdString(ch.chan.name()));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(iconIs(item->icon(), QString::fromLatin1(c.icon))) << c.icon;
        EXPECT_EQ(QString::fromLatin1(c.status), item->data(ROLE_STATUS).toString());
        EXPECT_TRUE(item->toolTip().isEmpty());
        EXPECT_TRUE(item->flags() & Qt::ItemIsDragEnabled);
    }

    // The tooltip changes only when status and name change together; outside text stays text.
    ChannelInfo ch = channel(owner, "Plain", true, 1);
    model->updateChannelItem(ch);
    ch.chan.set_name("Renamed");
    model->updateChannelItem(ch);
    QStandardItem* item = itemNamed(*model, QStringLiteral("Renamed"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->toolTip().isEmpty());
    // This name holds characters that rich text would interpret. The row keeps it raw, which is
    // how itemNamed finds it, while the tooltip must carry the angle brackets and the ampersand as
    // entities.
    ch.chan.set_name("<b>x</b>&");
    ch.chan.set_active(false);
    model->updateChannelItem(ch);
    item = itemNamed(*model, QStringLiteral("<b>x</b>&"));
    ASSERT_NE(item, nullptr);
    const QString uuid = QString::fromStdString(boost::uuids::to_string(ch.id));
    // 32 hex digits and 4 hyphens make 36, so the id comes without the braces that QUuid would put
    // around it.
    EXPECT_EQ(36, uuid.size());
    EXPECT_EQ(QStringLiteral("<nobr><b>&lt;b&gt;x&lt;/b&gt;&amp;</b></nobr><br><nobr>ID: <b>%1</b></nobr><br>"
                             "<nobr>status: <b><i>\n(Offline)</i></b></nobr>")
                  .arg(uuid.toLower()),
              item->toolTip());
}

TEST_F(ExplorerModelTest, RightsOfTheTabRoleEnableAndRemoveChannels)
{
    recsim::RecorderSimulator& sim = startRecorder(recorder(2));
    client().AddServer(infoOf(sim, "Rights"));
    ASSERT_TRUE(waitFor([&] {
        QStandardItem* s = itemNamed(*model, QStringLiteral("Rights"));
        return s && s->rowCount() == 2;
    }));
    // A channel can be listed before its database record is known to the session. Without this
    // wait the UPDATE below could match no row and the rights would stay as they were.
    ASSERT_TRUE(waitFor([&] {
        ChannelRecord r;
        return controller->userSession()->channelRecord(model->allChannels().value(1), r) && r.id != -1;
    }));
    // The second camera may be watched live only.
    const ChannelInfo second = model->allChannels().value(1);
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Playback\" = false, "
                                                 "\"Right_Export\" = false WHERE \"Uuid\" = '%1'")
                                      .arg(QString::fromStdString(boost::uuids::to_string(second.id)))));
    // The rights were changed directly in the database, so the session has to be told to take them
    // up before the roles are tried.
    controller->userSession()->updateUserDevices(false);
    const QString secondName = QString::fromStdString(second.chan.name());
    struct Case {
        ViewRole role;
        bool secondEnabled;
    } cases[] = {{VIEW_ROLE_LIVE, true},           {VIEW_ROLE_MONITOR_LIVE, true}, {VIEW_ROLE_PLAYBACK, false},
                 {VIEW_ROLE_MONITOR_PLAYBACK, false}, {VIEW_ROLE_EXPORT, false},      {VIEW_ROLE_ALARM, true}};
    // The cases run on the same item one after another, so the last one also shows that a channel
    // disabled for export is enabled again for a role it has the right to.
    for (const Case& c : cases) {
        model->enableChannelsForViewRole(c.role);
        EXPECT_EQ(c.secondEnabled, itemNamed(*model, secondName)->isEnabled()) << int(c.role);
    }
    model->enableChannelsForViewRole(VIEW_ROLE_NONE);
    EXPECT_TRUE(itemNamed(*model, secondName)->isEnabled()) << "role 0 changes nothing";
    // Disables the channel although its live right is intact; the call with false goes back to
    // what the current role allows.
    model->disableCheckingChannels(true);  // the current role of the fake host is live
    EXPECT_FALSE(itemNamed(*model, secondName)->isEnabled());
    model->disableCheckingChannels(false);
    EXPECT_TRUE(itemNamed(*model, secondName)->isEnabled());

    // A playback tab removes what it may not show; the next update brings it back.
    queries.playbackRestricted.insert(second.chan.name());
    // The fake host's current role and the reported change are set together, because the model can
    // both ask the host and be told, and the two must agree.
    queries.current = VIEW_ROLE_PLAYBACK;
    model->onViewRoleChanged(0, VIEW_ROLE_PLAYBACK);
    EXPECT_EQ(nullptr, itemNamed(*model, secondName));
    queries.current = VIEW_ROLE_LIVE;
    model->onViewRoleChanged(0, VIEW_ROLE_LIVE);
    EXPECT_EQ(nullptr, itemNamed(*model, secondName));
    model->updateChannelItem(second.GetFullId());
    EXPECT_NE(nullptr, itemNamed(*model, secondName));
}

TEST_F(ExplorerModelTest, NonAdministratorNeverSeesADeviceWithoutLiveChannels)
{
    recsim::RecorderSimulator& sim = startRecorder(recorder(1));
    client().AddServer(infoOf(sim, "Hidden"));
    ASSERT_TRUE(waitFor([&] {
        QStandardItem* s = itemNamed(*model, QStringLiteral("Hidden"));
        return s && s->rowCount() == 1;
    }));
    // The UPDATE below reaches only rows that exist already, so the recorder's data must be stored
    // before the right is taken away.
    ASSERT_TRUE(waitFor([&] { return storedRows(sim.Endpoint()) >= 2; }));
    removeAllServers();
    // Without a WHERE clause this takes the live right from every stored channel, so the device is
    // left with none that a guest could watch.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Live\" = false")));
    // The model was built on the old controller, so it goes before that controller is replaced.
    model.reset();
    controller = loginAs(QStringLiteral("guest"), QStringLiteral("guest-pw"));
    model.reset(new ExplorerModel(controller, nullptr));
    // The port is the simulator's own and the state is logged in, which normally gives a row, so a
    // missing row here comes from the rights and not from the state.
    ServerInfo info = server("Hidden", sim.Port(), 1, 2);
    model->updateServerItem(info);
    EXPECT_EQ(nullptr, itemNamed(*model, QStringLiteral("Hidden")));
}

TEST_F(ExplorerModelTest, ExportCheckBoxes)
{
    const ServerInfo owner = server("Owner", 20041, 1, 2);
    model->updateServerItem(owner);
    const ChannelInfo a = channel(owner, "A");
    const ChannelInfo b = channel(owner, "B");
    model->updateChannelItem(a);
    model->updateChannelItem(b);
    // Listening starts before the boxes appear, so the count of 0 below shows that making channels
    // checkable is not reported as a check.
    QSignalSpy checked(model.get(), &ExplorerModel::channelChecked);
    model->setChannelsCheckable(true);
    QStandardItem* itemA = itemNamed(*model, QStringLiteral("A"));
    QStandardItem* itemB = itemNamed(*model, QStringLiteral("B"));
    EXPECT_TRUE(itemA->isCheckable());
    EXPECT_EQ(Qt::Unchecked, itemA->checkState());
    EXPECT_EQ(0, checked.count());

    itemA->setCheckState(Qt::Checked);
    ASSERT_EQ(1, checked.count());
    EXPECT_TRUE(checked[0][1].toBool());
    // With the tab full, the model puts the box back to unchecked and reports nothing, so the
    // count stays at 1 from A's check.
    queries.exportFull = true;
    itemB->setCheckState(Qt::Checked);
    EXPECT_EQ(Qt::Unchecked, itemB->checkState()) << "a full export tab refuses";
    EXPECT_EQ(1, checked.count());
    itemA->setCheckState(Qt::Unchecked);
    ASSERT_EQ(2, checked.count());
    EXPECT_FALSE(checked[1][1].toBool());
    // The fake host still says the tab is full, yet checking through this call succeeds: the
    // refusal applies to checks made on the item, not to those set for the tab.
    model->checkChannel(b.GetFullId());
    EXPECT_EQ(Qt::Checked, itemB->checkState());
    EXPECT_EQ(2, checked.count()) << "checking for the tab tells nobody";

    model->selectChannelsBold(ChannelFullIdList() << b.GetFullId());
    EXPECT_TRUE(itemB->font().bold());
    EXPECT_FALSE(itemA->font().bold());
    model->setChannelsCheckable(false);
    EXPECT_FALSE(itemA->isCheckable());
    // A view draws a box wherever the check state role holds a value, even if the item is not
    // checkable, so the value itself has to be gone.
    EXPECT_FALSE(itemA->data(Qt::CheckStateRole).isValid());
}

TEST_F(ExplorerModelTest, BookmarksAndTheirSection)
{
    EXPECT_NE(nullptr, model->stubItem()) << "made after login with the section item";
    controller->logout();
    model->updateForUserSession(controller->userSession().get());
    EXPECT_EQ(nullptr, model->stubItem());
    QSignalSpy selected(model.get(), &ExplorerModel::bookmarkSelected);
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // The section item went with the logout, and the first bookmark added has to bring it back.
    model->addBookmarkItem(first, QStringLiteral("One"));
    ASSERT_NE(nullptr, model->stubItem());
    model->addBookmarkItem(second, QStringLiteral("Two"));
    model->addBookmarkItem(first, QStringLiteral("One again"));
    // The section item and two bookmarks make 3. The third call used the id of the first bookmark,
    // so it changed that row's text and added none.
    EXPECT_EQ(3, model->rowCount()) << "re-adding renames";
    EXPECT_NE(nullptr, itemNamed(*model, QStringLiteral("One again")));
    model->processActivatedItem(itemNamed(*model, QStringLiteral("Two"))->index());
    // Activating the section item must emit nothing, so the single signal counted below belongs to
    // Two.
    model->processActivatedItem(model->stubItem()->index());
    ASSERT_EQ(1, selected.count());
    EXPECT_EQ(second, selected[0][0].toUuid());
    model->removeBookmarkItem(first);
    model->removeBookmarkItem(second);
    EXPECT_EQ(1, model->rowCount()) << "the section item stays";
}

TEST_F(ExplorerModelTest, DragDataCarriesTheFirstChannelOnly)
{
    const ServerInfo owner = server("Owner", 20051, 1, 2);
    model->updateServerItem(owner);
    const ChannelInfo a = channel(owner, "A");
    const ChannelInfo b = channel(owner, "B");
    model->updateChannelItem(a);
    model->updateChannelItem(b);
    model->addBookmarkItem(QUuid::createUuid(), QStringLiteral("Mark"));
    const QModelIndex s = serverItem(owner)->index();
    // The order of the list passed in decides, not the order of the rows: the server is passed
    // over and B, named before A, is the channel carried. The caller owns the returned data, hence
    // the unique_ptr.
    std::unique_ptr<QMimeData> data(model->mimeData(
        {s, itemNamed(*model, QStringLiteral("B"))->index(), itemNamed(*model, QStringLiteral("A"))->index()}));
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("Quorel.Channel")));
    EXPECT_TRUE(isOwnProcessMimeData(data.get()));
    ChannelInfo read;
    // Starts at a value other than the expected 0, so the check below proves that reading has
    // really set it.
    quint64 source = 1;
    ASSERT_TRUE(readChannelMimeData(data.get(), read, source));
    EXPECT_TRUE(read == b);
    EXPECT_EQ(0u, source);
    // Without a channel in the selection the result is null and not an empty data object, and a Qt
    // view starts no drag on null.
    EXPECT_EQ(nullptr, model->mimeData({s, itemNamed(*model, QStringLiteral("Mark"))->index(), model->stubItem()->index()}));
}

TEST_F(ExplorerModelTest, SortingOrder)
{
    ExplorerSortingProxy proxy(nullptr);
    proxy.setSourceModel(model.get());
    // Rows are added after sort(0), so the proxy has to place each one as it arrives; sort is not
    // called again.
    proxy.setDynamicSortFilter(true);
    proxy.sort(0);
    // The names run against the states: by name alone Aaron and Abe would lead, but they are the
    // logged-out and the disconnected server and so must come last among the servers.
    const ServerInfo names[] = {server("beta", 20061, 1, 2), server("Alpha", 20062, 1, 2),
                                server("Zulu", 20063, 1, 1), server("Aaron", 20064, 1, 0),
                                server("Abe", 20065, 0, 0)};
    for (const ServerInfo& s : names) {
        model->updateServerItem(s);
    }
    const ServerInfo& owner = names[0];
    for (const char* n : {"camera 1", "Camera 2", "\xc3\x84rger", "Camera 10"}) {
        model->updateChannelItem(channel(owner, n));
    }
    model->addBookmarkItem(QUuid::createUuid(), QStringLiteral("b"));
    model->addBookmarkItem(QUuid::createUuid(), QStringLiteral("B"));
    QStringList top;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        top << proxy.index(row, 0).data().toString();
    }
    // Servers are grouped as logged in, logging in, logged out and disconnected, then come the
    // section item and the bookmarks, where capital B precedes small b.
    EXPECT_EQ((QStringList{"Alpha", "beta", "Zulu", "Aaron", "Abe", "", "B", "b"}), top);
    // Row 1 of the sorted order just checked is beta, the owner of the four channels.
    const QModelIndex parent = proxy.index(1, 0);
    QStringList channels;
    for (int row = 0; row < proxy.rowCount(parent); ++row) {
        channels << proxy.index(row, 0, parent).data().toString();
    }
    // Digits are compared as characters, so Camera 10 comes before Camera 2, and the small-letter
    // camera 1 follows both. The umlaut leads although its code point is higher than that of the
    // other initials.
    EXPECT_EQ((QStringList{QString::fromUtf8("\xc3\x84rger"), "Camera 10", "Camera 2", "camera 1"}), channels);
    EXPECT_EQ(model->rowCount(), proxy.rowCount()) << "every row passes";
}

}  // namespace
