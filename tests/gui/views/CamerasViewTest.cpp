// Views of tiles against the real recorder client, simulated recorders on
// loopback and the test database: the grid and its layouts, expansion, the
// stored snapshot, placing and dropping channels, the alarm tab, paging under
// the playback limit, suspend and resume, and monitor windows.

#include "CameraTestSupport.h"

#include "CamerasView.h"
#include "DatabaseManager.h"
#include "LogCapture.h"
#include "MimeHelper.h"
#include "PasswordHash.h"
#include "RsClientPlaybackService.h"
#include "RsNetPlaybackProxy.h"
#include "TestDatabase.h"
#include "UserSession.h"
#include "ViewCameraPanel.h"
#include "ViewChannelRights.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QMoveEvent>
#include <QSignalSpy>

#include <boost/uuid/nil_generator.hpp>

using namespace cameratest;

namespace {

// Pictures go beside the test in the build tree.
QString outDir()
{
    // mkpath creates missing parent folders and also succeeds when the folder is already there, so
    // any test that saves a picture can call this without an order between them.
    const QString dir = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/tests/gui/views");
    QDir().mkpath(dir);
    return dir;
}

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// The program around the views: the tiles' host and the central panel's rights.
class ViewHost : public TestHost, public ViewChannelRights
{
public:
    using TestHost::isChannelRestricted;
    // Restriction depends on the channel's full id alone; the flag and the role are ignored, so a
    // test restricts a channel for the whole host by putting its id in the set. The using
    // declaration above keeps the base's overloads visible, which this override would otherwise
    // hide by name.
    bool isChannelRestricted(const ChannelInfo& channel, bool, ViewRole) override
    {
        return restricted.count(channel.GetFullId()) != 0;
    }
};

// Each test gets a reset database, a logged-in user and a host that the views reach through a weak
// pointer. Tests build views with MakeView, start recorders through the base suite and read the
// result back as lists of tile indices, so an expectation names the tiles rather than counting
// them.
class CamerasViewTest : public ClientSuite
{
protected:
    // The base comes first, then the host is replaced before a test can make a view from it. A
    // failed ASSERT here ends the set-up and the test body is not run, but TearDown still is.
    void SetUp() override
    {
        ClientSuite::SetUp();
        // Allows layouts up to 6x6, which the test of the 36-tile layout needs.
        CameraLayout::setMaxResolution(6);
        viewHost = boost::make_shared<ViewHost>();
        // The base's pointer and the typed one share one object: MakeView hands out the former,
        // while tests edit the restricted set through the latter.
        host = viewHost;
        TestDatabase::reset();
        int adminId = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")),
                                                           QString(), 0), adminId));
        ASSERT_TRUE(DatabaseManager::addUser(UserRecord(QStringLiteral("bob"), UserSession::hashPassword(QStringLiteral("right")),
                                                        QStringLiteral("bob@x"), 0), 2));
        ASSERT_TRUE(session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
        session.update(false);
        // A plain pointer to the fixture's own member, set only after the login and update have
        // succeeded. It stays valid as long as the fixture does.
        viewHost->session = &session;
    }

    void TearDown() override
    {
        // Views go before the base's tear-down because their tiles use the client and hold the
        // host only weakly. Clearing here also lets the next line check the bracket count after
        // the views' destructors have run.
        views.clear();
        // The counter is static and so shared by the views; a bracket left open by one of them
        // during the test or its destruction shows up here.
        EXPECT_EQ(0, CamerasView::openServiceBrackets());
        ClientSuite::TearDown();
    }

    // Writes the setting to the database and then makes the session read it again. Views that
    // already exist are told separately, as the paging tests do with updateForUserSession. A
    // failed ASSERT leaves only this helper, not the calling test.
    void setSetting(const char* name, const QVariant& value)
    {
        ASSERT_TRUE(DatabaseManager::updateSetting(session.userId(), QString::fromLatin1(name), value));
        session.updateUserSettings(false);
    }

    // Builds a live-role view that the fixture owns until TearDown. The returned pointer stays
    // valid when more views are made, since growth of the vector moves the owning pointers and not
    // the widgets. The view is not shown; tests that depend on visibility or painting call show()
    // themselves.
    CamerasView* MakeView(int resolution, bool single = false, MonitorType monitor = MONITOR_NONE,
                          CamerasView* link = nullptr, QWidget* parent = nullptr)
    {
        views.emplace_back(new CamerasView(boost::weak_ptr<CameraPanelHost>(host), parent, Qt::WindowFlags(), 0, single,
                                           VIEW_ROLE_LIVE, monitor, link, CameraLayout(resolution, QStringLiteral("L")),
                                           QUuid(), QStringLiteral("View"), false));
        CamerasView* view = views.back().get();
        if (parent == nullptr) {
            // A top-level view gets a fixed size so that tile rectangles, and the drop points
            // taken from them, do not depend on the desktop.
            view->resize(640, 480);
        }
        return view;
    }

    // Channels of the started recorders, in order.
    std::vector<ChannelInfo> Channels(int count)
    {
        // Walks the recorders in the order they were started and takes channels until the count is
        // reached. A nil id marks the end of one recorder's channels: asked for 18 from two
        // recorders of nine, index 9 of the first ends its loop and the second supplies the rest.
        // With too few channels the list is simply shorter, so callers that depend on the number
        // assert its size.
        std::vector<ChannelInfo> out;
        for (auto& sim : sims) {
            for (int i = 0; static_cast<int>(out.size()) < count; ++i) {
                const ChannelInfo c = Channel(*sim, i);
                if (c.id.is_nil()) {
                    break;
                }
                out.push_back(c);
            }
        }
        return out;
    }

    // For tests that need one recorder. The login is checked with EXPECT because ASSERT can't be
    // used in a function that returns a value; a failed login is reported and the function still
    // returns what it finds.
    std::vector<ChannelInfo> StartChannels(int count)
    {
        recsim::RecorderSimulator& sim = StartRecorder(Recorder(count));
        EXPECT_TRUE(Login(sim));
        return Channels(count);
    }

    // Looks at every tile of the view, including those the current layout does not show, so a
    // channel left on a hidden tile would appear in the result. Indices come out in ascending
    // order.
    static std::vector<int> AssignedTiles(CamerasView* view)
    {
        std::vector<int> out;
        for (int i = 0; i < view->camerasCount(); ++i) {
            if (view->cameraAt(i)->isAssigned()) {
                out.push_back(i);
            }
        }
        return out;
    }

    // A tile counts as shown when it is an item of the grid, whether or not the view itself is
    // visible, so this works on views that were never shown. The call is qualified with QWidget
    // because the view has its own layout(), which returns the camera layout. Without a grid the
    // list is empty.
    static std::vector<int> ShownTiles(CamerasView* view)
    {
        std::vector<int> out;
        auto* grid = qobject_cast<QGridLayout*>(view->QWidget::layout());
        for (int i = 0; i < view->camerasCount(); ++i) {
            if (grid != nullptr && grid->indexOf(view->cameraAt(i)) >= 0) {
                out.push_back(i);
            }
        }
        return out;
    }

    // The caller must pass the result to Drop or DragEnter, which delete it. A source of 0 names
    // no tile; otherwise it is the dragSourceId of the tile the drag started from.
    static QMimeData* Drag(const ChannelInfo& channel, quint64 source) { return createChannelMimeData(channel, source); }

    // Delivers a built drop at the tile's centre; whether it was accepted.
    static bool Drop(QWidget* target, QMimeData* data)
    {
        const QPoint at = target->rect().center();
        // As a real drag: the drop goes to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Cleared so that a true result can only come from a handler that accepted the drop.
        drop.setAccepted(false);
        QCoreApplication::sendEvent(target, &drop);
        // The events only point at the data, and sendEvent returns after the handlers have run, so
        // it can be deleted here. The data must not be used for a second drop.
        delete data;
        // Reports that the drop was taken, not that the channel was assigned: a drop of a
        // restricted channel is accepted and leaves the tile empty.
        return drop.isAccepted();
    }

    // Sends only the drag's entry, to check refusals that come before any drop. It deletes the
    // data, as Drop does.
    static bool DragEnter(QWidget* target, QMimeData* data)
    {
        QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(target, &enter);
        delete data;
        return enter.isAccepted();
    }

    boost::shared_ptr<ViewHost> viewHost;
    UserSession session{0};
    // Declared after the session and the host pointer, so if TearDown did not clear it, the views
    // would still be destroyed before both.
    std::vector<std::unique_ptr<CamerasView>> views;
};

}  // namespace

TEST_F(CamerasViewTest, IdsAreNeverNullAndActiveChannelsNeedUuidAndEndpoint)
{
    CamerasView* view = MakeView(2);
    EXPECT_FALSE(view->id().isNull());
    // Setting a null id must leave some valid id in place; the test does not fix which one. A
    // valid id, as below, has to be taken exactly as given.
    view->setId(QUuid());
    EXPECT_FALSE(view->id().isNull());
    const QUuid given = QUuid::createUuid();
    view->setId(given);
    EXPECT_EQ(given, view->id());
    // The single flag wins over the resolution: a 3x3 layout still gives one tile.
    EXPECT_EQ(1, MakeView(3, true)->camerasCount());
    // An ordinary view has its full set of tiles from the start, here with a 2x2 layout. The
    // layout only decides which of them are in the grid, and that is why later tests can address
    // hidden tiles by index.
    EXPECT_EQ(CamerasView::kMaxTiles, view->camerasCount());

    const std::vector<ChannelInfo> channels = StartChannels(2);
    ASSERT_EQ(2u, channels.size());
    ASSERT_TRUE(view->assignCameraAt(0, channels[0], 0, true, "test"));
    EXPECT_TRUE(view->containsActiveChannel(channels[0].GetFullId()));
    // The same uuid at another endpoint must not match, as a channel's identity is the pair of
    // both.
    EXPECT_FALSE(view->containsActiveChannel(ChannelFullId(channels[0].id, "127.0.0.1:1")));
    EXPECT_FALSE(view->containsActiveChannel(channels[1].GetFullId()));
}

TEST_F(CamerasViewTest, TimelineStateKeepsItsDayAndZoomButNoSelection)
{
    CamerasView* view = MakeView(2);
    // These are the values before anything is stored. Selection is disabled here, unlike after a
    // state has been stored, as the end of the test shows.
    const TimelineState fresh = view->timelineState();
    EXPECT_TRUE(fresh.day.isNull());
    EXPECT_TRUE(fresh.visibleStart.isNull());
    EXPECT_TRUE(fresh.playbackPosition.isNull());
    EXPECT_EQ(0.0, fresh.zoom);
    EXPECT_EQ(1.0, fresh.playbackSpeed);
    EXPECT_FALSE(fresh.selectionEnabled);

    TimelineState state;
    state.day = QDate(2026, 3, 14);
    state.visibleStart = QDateTime(state.day, QTime(8, 0), Qt::UTC);
    state.visibleEnd = QDateTime(state.day, QTime(9, 30), Qt::UTC);
    state.zoom = 3.5;
    state.playbackPosition = QDateTime(state.day, QTime(8, 15, 7), Qt::UTC);
    state.playbackSpeed = 4.0;
    // Given as false together with a start and an end, so the checks below can tell that the
    // setter overwrites all three: the range comes back null and the flag comes back true.
    state.selectionEnabled = false;
    state.selectionStart = QDateTime(state.day, QTime(8, 10), Qt::UTC);
    state.selectionEnd = QDateTime(state.day, QTime(8, 20), Qt::UTC);
    state.recordsGroup = Timeline::RECORDS_GROUP_ALARM;
    // Through the base, as the central panel stores it when the tab is left.
    static_cast<AbstractView*>(view)->setTimelineState(state);

    const TimelineState kept = view->timelineState();
    EXPECT_EQ(state.day, kept.day);
    EXPECT_EQ(state.visibleStart, kept.visibleStart);
    EXPECT_EQ(state.visibleEnd, kept.visibleEnd);
    EXPECT_EQ(state.zoom, kept.zoom);
    EXPECT_EQ(state.playbackPosition, kept.playbackPosition);
    EXPECT_EQ(state.playbackSpeed, kept.playbackSpeed);
    EXPECT_EQ(state.recordsGroup, kept.recordsGroup);
    EXPECT_TRUE(kept.selectionStart.isNull());
    EXPECT_TRUE(kept.selectionEnd.isNull());
    EXPECT_TRUE(kept.selectionEnabled);
    // Each view keeps its own copy.
    EXPECT_TRUE(MakeView(2)->timelineState().day.isNull());
}

TEST_F(CamerasViewTest, PredefinedLayoutsPlaceTilesByTheirCells)
{
    // One view goes through all the layouts in turn, so tiles left in the grid by the previous
    // layout would be noticed by the count at the end of the loop.
    CamerasView* view = MakeView(2);
    for (const CameraLayout& layout : CameraLayout::predefinedLayouts()) {
        SCOPED_TRACE(layout.name().toStdString());
        view->setCamerasLayout(layout, false);
        EXPECT_EQ(0, CamerasView::openServiceBrackets());
        auto* grid = qobject_cast<QGridLayout*>(view->QWidget::layout());
        ASSERT_NE(nullptr, grid);
        const QList<CameraLayoutCell> cells = layout.cells();
        for (int k = 0; k < cells.size(); ++k) {
            // Cell k belongs to tile k. indexOf gives -1 for a widget outside the grid, and the
            // ASSERT stops before getItemPosition would leave the four numbers unset.
            const int item = grid->indexOf(view->cameraAt(k));
            ASSERT_GE(item, 0) << "tile " << k;
            int row, column, rows, columns;
            grid->getItemPosition(item, &row, &column, &rows, &columns);
            // Layout cells count from 1 with x as the column, while the grid counts from 0 with
            // the row first. A cell at (1, 1) is therefore expected at row 0, column 0, and one at
            // x 3, y 2 at row 1, column 2.
            EXPECT_EQ(cells[k].position.y() - 1, row);
            EXPECT_EQ(cells[k].position.x() - 1, column);
            EXPECT_EQ(cells[k].span.height(), rows);
            EXPECT_EQ(cells[k].span.width(), columns);
        }
        EXPECT_EQ(static_cast<size_t>(cells.size()), ShownTiles(view).size());
    }
}

TEST_F(CamerasViewTest, InvalidLayoutsAreMadeValidBeforeTheGrid)
{
    LogCapture log;
    CamerasView* view = MakeView(2);
    // On this 4x4 grid the first cell covers columns 1 to 2 and rows 1 to 2, so the second shares
    // (2, 2) with it. The third starts in column 4 and is two wide, which would need a column 5.
    CameraLayout broken(4, QStringLiteral("broken"));
    broken.addCell(CameraLayoutCell{QPoint(1, 1), QSize(2, 2)});
    broken.addCell(CameraLayoutCell{QPoint(2, 2), QSize(2, 2)});  // overlaps the first
    broken.addCell(CameraLayoutCell{QPoint(4, 4), QSize(2, 1)});  // off the grid
    view->setCamerasLayout(broken, false);
    EXPECT_EQ(1, view->shownLayout().mergedCells().size());
    // One merged cell survives: it replaces four of the 16 cells with one, and 16 - 4 + 1 = 13.
    EXPECT_EQ(13, view->shownLayout().cellsCount());
    EXPECT_EQ(13u, ShownTiles(view).size());
    EXPECT_GE(log.Find("dropped (overlaps an earlier cell)"), 0);
    EXPECT_GE(log.Find("dropped (off the grid)"), 0);
}

TEST_F(CamerasViewTest, ShrinkingHidesAndRemembersAndGrowingRestoresPermittedChannels)
{
    const std::vector<ChannelInfo> channels = StartChannels(9);
    ASSERT_EQ(9u, channels.size());
    CamerasView* view = MakeView(3);
    view->show();
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(view->assignCameraAt(i, channels[i], 0, true, "test"));
    }
    // Tiles 4 to 8 leave the grid and give up their channels, but the view remembers which channel
    // stood where. The snapshot taken from the view lists just the four still assigned.
    view->setCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), false);
    EXPECT_EQ(0, CamerasView::openServiceBrackets());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), AssignedTiles(view));
    EXPECT_EQ(4, view->viewInfo().cameras.size());

    // Restricted while its tile is hidden, so the permission has to be checked when the layout
    // grows and not when the channel was first placed. Tile 6 stays empty and its neighbours
    // return to their own positions.
    viewHost->restricted.insert(channels[6].GetFullId());
    view->setCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), false);
    EXPECT_EQ(0, CamerasView::openServiceBrackets());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8}), AssignedTiles(view));
    for (int i : {4, 5, 7, 8}) {
        EXPECT_EQ(channels[i].GetFullId(), view->cameraAt(i)->channel().GetFullId());
    }
    // Still remembered: allowed again, it returns with the next growth.
    viewHost->restricted.clear();
    // Lifting the restriction alone changes nothing; channels return when the layout grows.
    // Shrinking first makes the next call such a growth, and also shows that a shrink does not
    // forget a channel that was held back earlier.
    view->setCamerasLayout(CameraLayout(1, QStringLiteral("1x1")), false);
    view->setCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), false);
    EXPECT_EQ(channels[6].GetFullId(), view->cameraAt(6)->channel().GetFullId());
}

TEST_F(CamerasViewTest, ExpandingShowsOneTileWithItsFrameAndKeepsTheLayout)
{
    const std::vector<ChannelInfo> channels = StartChannels(6);
    CamerasView* view = MakeView(3);
    view->show();
    ASSERT_TRUE(view->assignCameraAt(5, channels[5], 0, true, "test"));
    // Expansion is kept apart from the layout: the resolution stays 3 while the grid holds tile 5
    // alone.
    view->expandCameraAt(5);
    EXPECT_EQ(0, CamerasView::openServiceBrackets());
    EXPECT_EQ(3, view->layout().resolution());
    EXPECT_EQ(5, view->viewInfo().expandedCameraIndex);
    EXPECT_EQ((std::vector<int>{5}), ShownTiles(view));
    auto* tile = qobject_cast<ViewCameraPanel*>(view->cameraAt(5));
    ASSERT_TRUE(tile->isExpanded());
    // Lets pending layout and resize events run; the tile's size and the grabbed picture are
    // compared only after that.
    Spin(100);
    EXPECT_EQ(view->size(), tile->size());
    const QImage expanded = tile->grab().toImage();
    // Samples one pixel in from the left edge at half height and, below, one pixel in from the top
    // edge at half width. These points meet the frame without depending on what the picture in the
    // middle shows.
    EXPECT_EQ(QColor(QStringLiteral("#59595C")).rgb(), expanded.pixel(1, expanded.height() / 2));
    EXPECT_EQ(QColor(QStringLiteral("#59595C")).rgb(), expanded.pixel(expanded.width() / 2, 1));
    expanded.save(outDir() + QStringLiteral("/views_expanded_tile.png"));

    // A double click in the drag mode toggles the expansion back.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &dbl);
    EXPECT_FALSE(view->isExpanded());
    EXPECT_EQ(9u, ShownTiles(view).size());
    // The same left-edge point is read again after the collapse; the frame colour must be gone
    // from it.
    const QImage collapsed = tile->grab().toImage();
    EXPECT_NE(QColor(QStringLiteral("#59595C")).rgb(), collapsed.pixel(1, collapsed.height() / 2));

    CamerasView* single = MakeView(1);
    // In a 1x1 layout the tile already fills the view, so the request is ignored.
    single->expandCameraAt(0);
    EXPECT_FALSE(single->isExpanded());
}

TEST_F(CamerasViewTest, SnapshotsStoreWithoutPermissionAndReadBack)
{
    const std::vector<ChannelInfo> channels = StartChannels(3);
    CamerasView* view = MakeView(2);
    ChannelInfo permitted = channels[1];
    // A non-zero permission is set on purpose, so that the zero found in the snapshot below proves
    // it was cleared.
    permitted.chan.set_permission(7);
    ASSERT_TRUE(view->assignCameraAt(0, channels[0], 0, true, "test"));
    ASSERT_TRUE(view->assignCameraAt(2, permitted, 0, true, "test"));
    view->cameraAt(2)->setZoom(VideoRect(0.25, 0.75, 0.25, 0.75));
    const ViewInfo info = view->viewInfo();
    // The snapshot lists assigned tiles only, each with its own position: tiles 0 and 2 give
    // entries 0 and 1, and entry 1 carries position 2.
    ASSERT_EQ(2, info.cameras.size());
    EXPECT_EQ(0u, info.cameras[1].channel.chan.permission());
    EXPECT_EQ(2, info.cameras[1].position);

    ASSERT_TRUE(session.addView(false, info));
    // The session reads its views from the database again, so findView returns what was stored and
    // not the object just passed in.
    session.updateUserTabViews(false);
    ViewRecord record;
    ASSERT_TRUE(session.findView(false, view->id(), record));
    const ViewInfo back = UserSession::toViewInfo(record);
    EXPECT_EQ(info.uuid, back.uuid);
    EXPECT_EQ(info.name, back.name);
    EXPECT_EQ(2, back.layout.resolution);
    ASSERT_EQ(2, back.cameras.size());
    EXPECT_EQ(2, back.cameras[1].position);
    EXPECT_EQ(channels[1].GetFullId(), back.cameras[1].channel.GetFullId());
    // The zoom set on the tile does not survive storing: the record reads back with the default
    // rectangle, and the stream type as -1.
    EXPECT_EQ(VideoRect(), back.cameras[1].zoom);
    EXPECT_EQ(-1, back.cameras[1].streamType);

    // A damaged channel is dropped; the rest restores into a fresh view.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"ViewCameras\" SET chandata = '\\x0102ff' WHERE viewpos = 0")));
    // The row was changed behind the session's back, so it has to load the views again to see the
    // damage.
    session.updateUserTabViews(false);
    ASSERT_TRUE(session.findView(false, view->id(), record));
    const ViewInfo damaged = UserSession::toViewInfo(record);
    ASSERT_EQ(1, damaged.cameras.size());
    // Made as 4x4 to show that restoring takes the layout from the stored view, which is 2x2.
    CamerasView* restored = MakeView(4);
    ViewInfo withBadPosition = damaged;
    ViewCameraInfo outside = damaged.cameras[0];
    // Neither 40 nor the expanded index 77 below is a tile of the view. Both must be logged and
    // skipped without stopping the restore of the valid camera at position 2.
    outside.position = 40;
    withBadPosition.cameras.append(outside);
    withBadPosition.expandedCameraIndex = 77;
    LogCapture log;
    restored->restore(withBadPosition, false);
    EXPECT_EQ((std::vector<int>{2}), AssignedTiles(restored));
    EXPECT_EQ(2, restored->layout().resolution());
    EXPECT_FALSE(restored->isExpanded());
    EXPECT_GE(log.Find("camera position 40 is no tile"), 0);
    EXPECT_GE(log.Find("expanded index 77 is no tile"), 0);
}

TEST_F(CamerasViewTest, PlacingTable)
{
    const std::vector<ChannelInfo> channels = StartChannels(5);
    CamerasView* view = MakeView(2);
    ASSERT_TRUE(view->assignCameraAt(0, channels[0], 0, true, "t"));
    ASSERT_TRUE(view->assignCameraAt(2, channels[1], 0, true, "t"));
    // Starts at -2, a value the checks never expect, so the later -1 is known to have been written
    // by addCamera.
    int index = -2;
    // Tiles 0 and 2 are taken, so unforced placing fills the first gap, 1, and then 3. The fifth
    // channel finds the 2x2 layout full and is refused, although the view has more tiles outside
    // the grid.
    EXPECT_EQ(view->cameraAt(1), view->addCamera(channels[2], &index, false));
    EXPECT_EQ(1, index);
    EXPECT_EQ(view->cameraAt(3), view->addCamera(channels[3], &index, false));
    EXPECT_EQ(nullptr, view->addCamera(channels[4], &index, false));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(nullptr, view->addCamera(ChannelInfo(), &index, false));

    CamerasView* single = MakeView(1, true);
    ASSERT_NE(nullptr, single->addCamera(channels[0], &index, false));
    // A single-tile view never counts as full: the second channel replaces the first.
    ASSERT_NE(nullptr, single->addCamera(channels[1], &index, false));
    EXPECT_EQ(channels[1].GetFullId(), single->cameraAt(0)->channel().GetFullId());

    // Active channels: the selected tile first, then the visible ones, each once.
    view->selectCamera(2);
    const ChannelFullIdList active = view->activeChannels();
    // Tile 2 is selected, so its channel, number 1, leads the list; tile 0 follows. It is not
    // repeated at its own place, so the length is four.
    ASSERT_EQ(4, active.size());
    EXPECT_EQ(channels[1].GetFullId(), active[0]);
    EXPECT_EQ(channels[0].GetFullId(), active[1]);

    QSignalSpy changed(view, SIGNAL(camerasChanged(QString)));
    QSignalSpy removedSpy(view, SIGNAL(removed(std::string, boost::uuids::uuid)));
    // The tile's name, which is the client's: the copy placed may carry an older one.
    const QString removedName = view->cameraAt(0)->channelName();
    view->removeCamera(view->cameraAt(0));
    EXPECT_EQ(1, removedSpy.count());
    bool named = false;
    // Other changes may be reported along with the removal, so the loop looks for the one text
    // instead of relying on a position in the spy.
    for (const auto& args : changed) {
        named = named || args.at(0).toString() == QStringLiteral("removeCamera ") + removedName;
    }
    EXPECT_TRUE(named);

    LogCapture log;
    view->setMainCamera(ChannelInfo());
    EXPECT_GE(log.Find("Set camera: Null uuid"), 0);
    EXPECT_NE(log.Find("WARN"), -1);

    // The alarm tab refuses what is not forced.
    CamerasView* alarm = MakeView(2);
    alarm->setAlarmViewState();
    // The last argument of addCamera is what forces a channel into the alarm tab. Without it
    // addCamera and assignCameraAt both refuse, and even a forced channel is refused the second
    // time because it is already there.
    EXPECT_EQ(nullptr, alarm->addCamera(channels[0], &index, false));
    EXPECT_FALSE(alarm->assignCameraAt(0, channels[0], 0, true, "t"));
    ASSERT_NE(nullptr, alarm->addCamera(channels[0], &index, true));
    EXPECT_EQ(nullptr, alarm->addCamera(channels[0], &index, true));
}

TEST_F(CamerasViewTest, IndependentMonitorMirrorsOnlyWhileLive)
{
    const std::vector<ChannelInfo> channels = StartChannels(2);
    CamerasView* window = MakeView(2, false, MONITOR_INDEPENDENT);
    // The tab is given the window as its link, so the window has to exist first.
    CamerasView* tab = MakeView(2, false, MONITOR_INDEPENDENT, window);
    EXPECT_EQ(tab, window->linkedTab());
    ASSERT_TRUE(tab->assignCameraAt(1, channels[0], 0, true, "t"));
    // The window copies the tab at the same tile index. It does not report the copied channel as
    // active, as the next check shows.
    EXPECT_EQ(channels[0].GetFullId(), window->cameraAt(1)->channel().GetFullId());
    EXPECT_TRUE(window->activeChannels().isEmpty());
    // Mode 1 is playback and 0 is live. From here on a channel placed in the tab stays out of the
    // window.
    tab->setCameraMode(1);
    ASSERT_TRUE(tab->assignCameraAt(2, channels[1], 1, true, "t"));
    EXPECT_TRUE(window->cameraAt(2)->isEmpty());
    // The second bracketed field is cut out of the description: the search stops at the first "]
    // [", three characters are skipped and the next four are compared.
    EXPECT_EQ("MTAB", tab->description().substr(tab->description().find("] [") + 3, 4));
    EXPECT_NE(std::string::npos, window->description().find("[MONI]"));
}

TEST_F(CamerasViewTest, BuiltDropsFollowTheDragSource)
{
    const std::vector<ChannelInfo> channels = StartChannels(4);
    CamerasView* view = MakeView(2);
    view->show();
    CameraPanel* t0 = view->cameraAt(0);
    CameraPanel* t1 = view->cameraAt(1);

    // Another process's drag is refused at drag enter; garbage does not decode.
    QMimeData* foreign = Drag(channels[0], 0);
    // Replaces the process number in otherwise good data, so the refusal can only come from that
    // field. The unchanged data below is accepted.
    foreign->setData(APPLICATION_MIME_FORMAT, QByteArray("1"));
    EXPECT_FALSE(DragEnter(t0, foreign));
    EXPECT_TRUE(DragEnter(t0, Drag(channels[0], 0)));
    QMimeData* garbage = new QMimeData;
    garbage->setData(CHANNEL_MIME_FORMAT, QByteArray("\x01\x02", 2));
    // This time the process number is right, so the refusal comes from the two bytes that do not
    // decode to a channel.
    garbage->setData(APPLICATION_MIME_FORMAT, QByteArray::number(QCoreApplication::applicationPid()));
    EXPECT_FALSE(DragEnter(t0, garbage));

    // Source 0 assigns with the target's stream mode and selects it.
    EXPECT_TRUE(Drop(t0, Drag(channels[0], 0)));
    EXPECT_EQ(channels[0].GetFullId(), t0->channel().GetFullId());
    EXPECT_TRUE(t0->isSelected());
    // A refused assignment (a restricted channel) still selects the tile.
    viewHost->restricted.insert(channels[3].GetFullId());
    // Tile 1 is empty before this drop and remains so; accepting the event and selecting the tile
    // do not depend on the assignment.
    EXPECT_TRUE(Drop(t1, Drag(channels[3], 0)));
    EXPECT_TRUE(t1->isEmpty());
    EXPECT_TRUE(t1->isSelected());
    ASSERT_TRUE(Drop(t1, Drag(channels[1], 0)));

    // A live tile id swaps: the entries follow their tiles and a save is asked.
    QSignalSpy saves(view, SIGNAL(saveRequested(CamerasView*, QString)));
    // Within one view the panels themselves change places, not their channels. Afterwards t1 sits
    // at index 0 and t0 at index 1, so code that keeps a panel pointer must not assume its index.
    EXPECT_TRUE(Drop(t1, Drag(channels[0], t0->dragSourceId())));
    EXPECT_EQ(t1, view->cameraAt(0));
    EXPECT_EQ(t0, view->cameraAt(1));
    bool swapSave = false;
    for (const auto& args : saves) {
        swapSave = swapSave || args.at(1).toString() == QStringLiteral("swapCameras");
    }
    EXPECT_TRUE(swapSave);

    // Two views: the channels exchange; onto an empty tile the channel moves.
    CamerasView* other = MakeView(2);
    other->show();
    ASSERT_TRUE(other->assignCameraAt(0, channels[2], 0, true, "t"));
    // Index 0 of the first view is now t1 with channel 1, and the other view's tile holds channel
    // 2. After the drop each view has the other's channel.
    EXPECT_TRUE(Drop(other->cameraAt(0), Drag(channels[1], view->cameraAt(0)->dragSourceId())));
    EXPECT_EQ(channels[1].GetFullId(), other->cameraAt(0)->channel().GetFullId());
    EXPECT_EQ(channels[2].GetFullId(), view->cameraAt(0)->channel().GetFullId());
    // The source tile now holds channel 2 from the exchange. The target is empty, so nothing comes
    // back and the source tile ends up empty.
    EXPECT_TRUE(Drop(other->cameraAt(3), Drag(channels[2], view->cameraAt(0)->dragSourceId())));
    EXPECT_EQ(channels[2].GetFullId(), other->cameraAt(3)->channel().GetFullId());
    EXPECT_TRUE(view->cameraAt(0)->isEmpty());

    // An unknown id counts as a drop from the explorer.
    EXPECT_TRUE(Drop(view->cameraAt(2), Drag(channels[2], 0xFFFFFFF0ull)));
    EXPECT_EQ(channels[2].GetFullId(), view->cameraAt(2)->channel().GetFullId());
    const std::vector<int> before = AssignedTiles(view);
    // The view's background (no tile under the point) takes nothing.
    view->setCamerasLayout(CameraLayout(1, QStringLiteral("1")), false);
    // The drop is aimed at the centre of the view, where the only shown tile lies; hiding it
    // leaves the bare background there. The tile was emptied by the move above, so it must still
    // be empty afterwards.
    view->cameraAt(0)->hide();
    Drop(view, Drag(channels[3], 0));
    EXPECT_TRUE(view->cameraAt(0)->isEmpty());
    (void)before;
}

TEST_F(CamerasViewTest, FisheyeKindsAndNoMenuInTheAlarmTab)
{
    const std::vector<ChannelInfo> channels = StartChannels(1);
    CamerasView* alarm = MakeView(2);
    alarm->setAlarmViewState();
    auto* tile = qobject_cast<ViewCameraPanel*>(alarm->cameraAt(0));
    ASSERT_NE(nullptr, tile);
    // The menu stays shut in the alarm tab; a tab's tile shows it (closed by a timer).
    auto menuShown = [](ViewCameraPanel* t) {
        t->menu()->addAction(QStringLiteral("x"));
        bool shown = false;
        // The timer is started before the menu is asked for, as showing a menu may block in its
        // own event loop. The timer then fires inside that loop and closes the popup, without
        // which the test would hang.
        QTimer::singleShot(300, [&shown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = true;
                popup->close();
            }
        });
        t->showContextMenu(QPoint(5, 5));
        // Longer than the timer's 300 ms. If the menu call returns at once, the callback still has
        // to run before this function ends, because it writes to a local variable by reference.
        Spin(500);
        return shown;
    };
    EXPECT_FALSE(menuShown(tile));
    CamerasView* tab = MakeView(2);
    tab->show();
    EXPECT_TRUE(menuShown(qobject_cast<ViewCameraPanel*>(tab->cameraAt(0))));
    // A press on a plain channel reaches the tile, which drops it quietly.
    ASSERT_NE(nullptr, alarm->addCamera(channels[0], nullptr, true));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &press);
    EXPECT_FALSE(tile->isFisheye());
}

TEST_F(CamerasViewTest, AlarmTabGrowsRefusesOverTheMaximumAndShrinksOnExpiry)
{
    // Set before the view is made, so the one-second expiry applies to the channels added below.
    setSetting("cs_alarm_timeout", 1);
    // The test needs 17 channels to go past a full 4x4 grid; two recorders of nine give 18.
    recsim::RecorderSimulator& a = StartRecorder(Recorder(9));
    recsim::RecorderSimulator& b = StartRecorder(Recorder(9));
    ASSERT_TRUE(Login(a));
    ASSERT_TRUE(Login(b));
    const std::vector<ChannelInfo> channels = Channels(18);
    ASSERT_EQ(18u, channels.size());
    CamerasView* alarm = MakeView(2);
    alarm->setAlarmViewState();
    // Entering the alarm state drops the 2x2 layout the view was made with: an empty alarm tab is
    // 1x1.
    EXPECT_EQ(1, alarm->shownLayout().resolution());
    QSignalSpy messages(alarm, SIGNAL(alarmMessageRequested(QString)));
    // Pairs of channel count and expected resolution, taken on both sides of the growth steps. The
    // resolution is the smallest n with n * n at least the count: 4 channels fit 2x2, the fifth
    // makes it 3x3 and the tenth 4x4.
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {16, 4}};
    int added = 0;
    for (const auto& step : sizes) {
        while (added < step.first) {
            alarm->addAlarmChannel(channels[added++].GetFullId(), AlarmType());
        }
        EXPECT_EQ(step.second, alarm->shownLayout().resolution()) << step.first << " channels";
        EXPECT_EQ(step.first, alarm->visibleAssignedCount());
    }
    // The seventeenth channel finds 4x4 full. The tab asks for one message and keeps its 16
    // channels, even though the set-up allows layouts up to 6x6.
    alarm->addAlarmChannel(channels[16].GetFullId(), AlarmType());
    ASSERT_EQ(1, messages.count());
    EXPECT_EQ(QStringLiteral("Too many alarms / motions at the moment.\nPlease wait or check videos on other tabs."),
              messages.at(0).at(0).toString());
    EXPECT_EQ(16, alarm->visibleAssignedCount());
    EXPECT_EQ(0, CamerasView::openServiceBrackets());

    // Expiry after a second empties the tab and shrinks it; a hidden channel never returns.
    ASSERT_TRUE(WaitFor([&] { return alarm->visibleAssignedCount() == 0; }, 10000));
    EXPECT_EQ(1, alarm->shownLayout().resolution());
    // Waits past another full timeout, so a channel that came back late would be seen.
    Spin(1500);
    EXPECT_TRUE(AssignedTiles(alarm).empty());
}

TEST_F(CamerasViewTest, PagingUnderThePlaybackLimit)
{
    const std::vector<ChannelInfo> channels = StartChannels(16);
    setSetting("cs_playback_limit", 4);
    CamerasView* view = MakeView(4);
    // Hands the changed limit to a view that already exists; the session knowing it is not enough.
    view->updateForUserSession(&session);
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(view->assignCameraAt(i, channels[i], 0, true, "t"));
    }
    QSignalSpy enable(view, SIGNAL(playbackLimitButtonsEnableRequest(bool, bool)));
    QSignalSpy required(view, SIGNAL(playbackLimitButtonsRequired(bool)));
    // The live state is saved while the view is still live, before the mode changes and paging
    // rearranges the grid.
    view->saveLiveState("test");
    view->setCameraMode(1);
    view->setPlaybackLimit(false, true, 0);
    // 16 tiles with four to a page make four pages.
    EXPECT_EQ(4, view->pagesCount());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ShownTiles(view));
    ASSERT_FALSE(enable.isEmpty());
    // The first argument is for the button to the previous page and the second for the next. On
    // the first page only the way forward is open; on the last one, below, only the way back.
    EXPECT_FALSE(enable.last().at(0).toBool());
    EXPECT_TRUE(enable.last().at(1).toBool());
    for (int i = 0; i < 3; ++i) {
        view->moveNextPlaybackLimitView();
    }
    // Three steps lead to page 3, which starts at tile 3 * 4 = 12.
    EXPECT_EQ((std::vector<int>{12, 13, 14, 15}), ShownTiles(view));
    EXPECT_TRUE(enable.last().at(0).toBool());
    EXPECT_FALSE(enable.last().at(1).toBool());
    view->moveNextPlaybackLimitView();  // past the last page: refused
    EXPECT_EQ(3, view->pageIndex());

    // Expanding tile 6 pages tile by tile; collapsing returns to the page holding it.
    view->movePrevPlaybackLimitView();
    // The two steps back go from page 3 to page 1, tiles 4 to 7, so the tile expanded next is on
    // the current page.
    view->movePrevPlaybackLimitView();
    view->expandCameraAt(6);
    // While a tile is expanded a page is one tile, so the page index equals the tile index and
    // there are 16 pages. Collapsing divides back: 6 / 4 gives page 1.
    EXPECT_EQ(1, view->pageStep());
    EXPECT_EQ(6, view->pageIndex());
    EXPECT_EQ(16, view->pagesCount());
    EXPECT_EQ((std::vector<int>{6}), ShownTiles(view));
    view->expandCameraAt(6);
    EXPECT_EQ(4, view->pageStep());
    EXPECT_EQ(1, view->pageIndex());
    EXPECT_EQ((std::vector<int>{4, 5, 6, 7}), ShownTiles(view));
    EXPECT_EQ(0, CamerasView::openServiceBrackets());

    // Back to live: paging off and the buttons hidden.
    view->setCameraMode(0);
    EXPECT_FALSE(view->isPlaybackLimitActive());
    EXPECT_FALSE(required.last().at(0).toBool());

    // Limit 5 pages by five but shows 2x2.
    setSetting("cs_playback_limit", 5);
    view->updateForUserSession(&session);
    view->setCameraMode(1);
    view->setPlaybackLimit(true, true, 0);
    // The grid takes the largest square that fits the limit, 2x2 for five, but a page still
    // advances by five. The second page therefore starts at tile 5 and shows four tiles.
    EXPECT_EQ(2, view->shownLayout().resolution());
    view->moveNextPlaybackLimitView();
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), ShownTiles(view));
}

TEST_F(CamerasViewTest, LastPageOfASixBySixLiveLayoutStaysPartlyEmpty)
{
    setSetting("cs_playback_limit", 16);
    CamerasView* view = MakeView(6);
    view->updateForUserSession(&session);
    view->saveLiveState("test");
    view->setCameraMode(1);
    view->setPlaybackLimit(false, true, 0);
    // 36 tiles at 16 to a page round up to three pages. The last starts at 2 * 16 = 32, which
    // leaves four tiles for a grid with room for 16.
    EXPECT_EQ(3, view->pagesCount());
    view->moveNextPlaybackLimitView();
    view->moveNextPlaybackLimitView();
    EXPECT_EQ((std::vector<int>{32, 33, 34, 35}), ShownTiles(view));
    // Counts tiles in the grid whether or not they hold a channel; none is assigned in this test.
    EXPECT_EQ(4, view->visibleCount());
    bool noData = false;
    // With nothing playing there is no position, and the flag says that this is for lack of data.
    // Later checks use the same -1 with the flag false, for tiles that have data but can't yet
    // give a position.
    EXPECT_EQ(-1, view->currentPlaybackPosition(&noData));
    EXPECT_TRUE(noData);
}

TEST_F(CamerasViewTest, PlaybackPositionWaitsUntilEveryPlayingTileAppliedTheLatestCommand)
{
    if (RsNetPlaybackProxy::IsShuttingDown()) {
        GTEST_SKIP() << "a client ended earlier in this process; test_views_cameras_view_playback_position runs it alone";
    }
    recsim::Config config = Recorder(2);
    // Two days of records, so that the day before the recorder's current one can be played from
    // start to end.
    config.recordDays = 2;
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Login(sim));
    const std::vector<ChannelInfo> channels = Channels(2);
    ASSERT_EQ(2u, channels.size());
    CamerasView* view = MakeView(2);
    view->show();
    // The client goes into playback before the view and before the channels are placed, which are
    // then assigned in playback mode as well.
    client->SetPlaybackMode(true, "test");
    view->setCameraMode(1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(view->assignCameraAt(i, channels[i], 1, true, "t"));
    }
    ASSERT_TRUE(view->cameraAt(0)->isPlayback());

    // Yesterday on the recorder's clock is wholly recorded.
    const QDate day = QDateTime::fromSecsSinceEpoch(sim.Now(), Qt::UTC).date().addDays(-1);
    const qint64 first = QDateTime(day, QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 second = first + 3600 * 1000;
    const boost::shared_ptr<RsClientPlaybackService> playback = client->GetPlaybackService();
    bool noData = true;
    qint64 position = -1;
    // The position moves on while it is being polled, so a 20-second window is accepted after the
    // target. It is far shorter than the hour between the two targets, so one can't be taken for
    // the other.
    auto reaches = [&](qint64 target) {
        return WaitFor([&] {
            position = view->currentPlaybackPosition(&noData);
            return position >= target && position < target + 20000;
        });
    };

    // Builds the text for a failed check. The streamed part of a gtest check is evaluated only on
    // failure, so it describes the tiles at that moment.
    auto state = [&] {
        bool tileRanOut = false, tileNoData = false, awaiting = false, busy = false;
        int counters[2] = {-1, -1};
        const QDateTime time = view->cameraAt(0)->currentTime(&tileRanOut, &tileNoData, &awaiting, &busy, counters);
        return QStringLiteral("position %1, tile at %2 noData %3 awaiting %4 ran out %5 counter %6 of %7")
            .arg(position).arg(time.toString(Qt::ISODate)).arg(tileNoData).arg(awaiting).arg(tileRanOut).arg(counters[0])
            .arg(playback->GetRequestCounter()).toStdString();
    };
    playback->Play(first, 1.0, false, true, "test");
    ASSERT_TRUE(reaches(first)) << state();
    EXPECT_FALSE(noData);

    // A command the tiles have not applied yet: no position, though they have data.
    playback->DisableUpdates();
    // With updates held back the service's request counter moves on while the tiles stay on the
    // earlier command. The view must not give out their old time as the answer to the new command.
    playback->Play(second, 1.0, false, true, "test");
    EXPECT_EQ(-1, view->currentPlaybackPosition(&noData));
    EXPECT_FALSE(noData);
    playback->EnableUpdates();
    EXPECT_TRUE(reaches(second)) << state();
    bool ranOut = true;
    view->currentPlaybackPosition(&noData, &ranOut);
    EXPECT_FALSE(ranOut) << "the recorder has more of the day to send";

    // Played across the day's last second, every tile's record play runs out: the
    // recorder has sent all of the day, and the position says so. A play started
    // again has more to send.
    const qint64 nearEnd = QDateTime(day, QTime(23, 59, 50), Qt::UTC).toMSecsSinceEpoch();
    // Ten seconds of the day are left, and at 16 times speed they take well under a second, so the
    // end is reached quickly.
    playback->Play(nearEnd, 16.0, false, true, "test");
    EXPECT_TRUE(WaitFor([&] {
        position = view->currentPlaybackPosition(&noData, &ranOut);
        return ranOut;
    })) << state();
    EXPECT_GE(position, nearEnd);
    EXPECT_FALSE(noData);
    playback->Play(first, 1.0, false, true, "test");
    ASSERT_TRUE(reaches(first)) << state();
    view->currentPlaybackPosition(&noData, &ranOut);
    EXPECT_FALSE(ranOut);

    // A tile whose line holds no record at the cursor counts only with a picture past
    // the cursor (its record play run on through a gap); one before it is from before
    // the cursor was put there.
    // Cursors after and before every picture of the day the tiles play.
    const qint64 after = QDateTime(day.addDays(1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 before = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // Each row sets a flag per tile and a cursor, and says whether a position is expected. The
    // pictures stand near 10:00: with the cursor at noon of the next day they lie before it, with
    // the cursor at midnight they lie past it. A cursor of -1 stands for none.
    const struct {
        const char* what;
        bool outOfTime[2];
        qint64 cursor;
        bool counted;  // the position is the tiles' pictures, else none
    } cases[] = {
        {"both with a record at the cursor", {false, false}, after, true},
        {"one without, its picture before the cursor", {true, false}, after, true},
        {"both without, their pictures before the cursor", {true, true}, after, false},
        {"both without, their pictures past the cursor", {true, true}, before, true},
        {"both without, no cursor", {true, true}, -1, false},
    };
    // Paused there, so that the tiles stand on their pictures.
    playback->Play(first, 1.0, true, true, "test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read right after each tile, with a record at the cursor, gave its picture of the
        // pause. The position alone would do with one: a tile still waiting for its record
        // play's first picture is left out of it.
        ASSERT_TRUE(WaitFor([&] {
            // Tiles report the number of the command they have applied; one that differs from the
            // service's latest is still showing an earlier play.
            const qint64 counter = static_cast<qint64>(playback->GetRequestCounter());
            for (int i = 0; i < 2; ++i) {
                // The flag may be left over from the previous row and has to be cleared before the
                // tile is asked for its time.
                view->cameraAt(i)->setOutOfTime(false);
                bool tileRanOut = false, tileNoData = false, awaiting = false, busy = false;
                int counters[2] = {-1, -1};
                const QDateTime time =
                    view->cameraAt(i)->currentTime(&tileRanOut, &tileNoData, &awaiting, &busy, counters);
                if (!time.isValid() || time.toMSecsSinceEpoch() < first || tileNoData || awaiting ||
                    counters[0] != counter) {
                    return false;
                }
            }
            return view->currentPlaybackPosition(&noData, nullptr, c.cursor) >= first;
        })) << state();
        for (int i = 0; i < 2; ++i) {
            // Set only after the wait, so the sole difference between the two readings is the
            // flags.
            view->cameraAt(i)->setOutOfTime(c.outOfTime[i]);
        }
        position = view->currentPlaybackPosition(&noData, nullptr, c.cursor);
        if (c.counted) {
            EXPECT_GE(position, first) << state();
        } else {
            EXPECT_EQ(-1, position) << state();
        }
        // Even when no position is given the tiles have data, so the flag stays false in every
        // row.
        EXPECT_FALSE(noData);
    }
    // The last row leaves both flags set, which would disturb the checks that follow.
    for (int i = 0; i < 2; ++i) {
        view->cameraAt(i)->setOutOfTime(false);
    }

    // Asked where the recorder holds nothing yet (past its clock): it says so before any
    // picture of the play, and the tiles tell no time for the picture they still hold
    // from before, which would pass for the one asked.
    const qint64 ahead = (sim.Now() + 1800) * 1000;
    // The target is 1800 seconds, half an hour, past the recorder's clock, converted to
    // milliseconds.
    playback->Play(ahead, 1.0, false, true, "test");
    // All of it must hold in the same poll: neither tile tells a time, both report that their
    // record ran out, and the view has no position.
    EXPECT_TRUE(WaitFor([&] {
        bool out[2] = {false, false};
        const bool none = !view->cameraAt(0)->currentTime(&out[0]).isValid() &&
                          !view->cameraAt(1)->currentTime(&out[1]).isValid();
        position = view->currentPlaybackPosition(&noData);
        return none && out[0] && out[1] && position == -1;
    })) << state();
    playback->Play(first, 1.0, false, true, "test");
    ASSERT_TRUE(reaches(first)) << state();

    // A tile back to live no longer counts.
    view->setCameraMode(0);
    // Both tiles have left playback, so nothing is counted and the answer is the same as for a
    // view without channels.
    EXPECT_EQ(-1, view->currentPlaybackPosition(&noData));
    EXPECT_TRUE(noData);
}

TEST_F(CamerasViewTest, HideSuspendsShowResumesAndMonitorWindowsStayAndClose)
{
    const std::vector<ChannelInfo> channels = StartChannels(2);
    CamerasView* view = MakeView(2);
    view->show();
    ASSERT_TRUE(view->assignCameraAt(0, channels[0], 0, true, "t"));
    ASSERT_TRUE(WaitFor([&] { return view->cameraAt(0)->isPlaying(); }));
    view->hide();
    // Suspension follows the view's visibility at once, so it is checked without waiting. Playing
    // again takes new pictures from the recorder and is waited for.
    EXPECT_TRUE(view->cameraAt(0)->isSuspended());
    view->show();
    EXPECT_FALSE(view->cameraAt(0)->isSuspended());
    EXPECT_TRUE(WaitFor([&] { return view->cameraAt(0)->isPlaying(); }));
    EXPECT_NE(std::string::npos, view->description().find("[TAB] [View]"));

    CamerasView* window = MakeView(2, false, MONITOR_ADDITIONAL);
    window->setFixedPosition(QPoint(10, 20));
    window->move(10, 20);
    window->show();
    ASSERT_TRUE(window->assignCameraAt(0, channels[0], 0, true, "t"));
    ASSERT_TRUE(window->assignCameraAt(1, channels[1], 0, true, "t"));
    window->move(200, 200);
    // A window with a fixed position undoes a move to anywhere else.
    EXPECT_EQ(QPoint(10, 20), window->pos());
    EXPECT_NE(std::string::npos, window->description().find("[MONA]"));
    QSignalSpy closed(window, SIGNAL(monitorClosed(CamerasView*, bool)));
    QSignalSpy removedSpy(window, SIGNAL(removed(std::string, boost::uuids::uuid)));
    window->close();
    // Closing is announced once. The window also reports one removal for each of its two channels,
    // so the spies have to be in place before close().
    ASSERT_EQ(1, closed.count());
    EXPECT_FALSE(closed.at(0).at(1).toBool());
    EXPECT_EQ(2, removedSpy.count());
}

TEST_F(CamerasViewTest, PlayingGridsGrabbed)
{
    recsim::RecorderSimulator& a = StartRecorder(Recorder(8));
    recsim::RecorderSimulator& b = StartRecorder(Recorder(8));
    ASSERT_TRUE(Login(a));
    ASSERT_TRUE(Login(b));
    const std::vector<ChannelInfo> channels = Channels(16);
    ASSERT_EQ(16u, channels.size());
    for (int resolution : {2, 4}) {
        CamerasView* view = MakeView(resolution);
        view->resize(800, 600);
        view->show();
        const int n = resolution * resolution;
        for (int i = 0; i < n; ++i) {
            // Placing fills the first empty tile, so channel i lands on tile i and the n channels
            // exactly fill the layout.
            ASSERT_NE(nullptr, view->addCamera(channels[i], nullptr, false));
        }
        // All tiles must be playing in the same poll. The long limit is for the larger grid, where
        // 16 streams start together.
        ASSERT_TRUE(WaitFor([&] {
            for (int i = 0; i < n; ++i) {
                if (!view->cameraAt(i)->isPlaying()) {
                    return false;
                }
            }
            return true;
        }, 60000));
        // Playing does not yet mean painted; this gives the tiles time to draw before the view is
        // grabbed.
        Spin(800);
        const QImage image = view->grab().toImage();
        // Both %1 marks are replaced by the one argument, giving names such as views_grid_2x2.png.
        const QString path = outDir() + QStringLiteral("/views_grid_%1x%1.png").arg(resolution);
        EXPECT_TRUE(image.save(path));
        // Every tile area shows a picture, not one colour.
        for (int i = 0; i < n; ++i) {
            // Tile geometry is relative to the view and so fits the grabbed image. Six pixels are
            // cut from every side so that a border alone can't make a blank tile look like a
            // picture.
            const QRect r = view->cameraAt(i)->geometry().adjusted(6, 6, -6, -6);
            EXPECT_TRUE(NotUniform(image.copy(r))) << "tile " << i << " of " << resolution << "x" << resolution;
        }
    }
}
