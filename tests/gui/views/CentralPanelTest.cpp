// The central panel against the real recorder client, simulated recorders on
// loopback and the test database: tabs made, restored, stored, moved, renamed,
// cleared and removed; channels placed and grown into larger grids; the alarm
// tab; live and playback; the rights decision and the rights gates; bookmarks.

#include "CameraTestSupport.h"

#include "AbstractView.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "InputDialog.h"
#include "LogCapture.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "MonitorScreens.h"
#include "PasswordHash.h"
#include "TestDatabase.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "UiController.h"
#include "UserSession.h"

#include <QLabel>
#include <QSignalSpy>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <limits>

using namespace cameratest;
using ModalRunner::ScopedDialogHook;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// Screens from a table; the panel shows on the first.
class TableScreens : public MonitorScreens
{
public:
    QList<QRect> geometries() const override { return rects; }
    int primary() const override { return primaryIndex; }
    // The widget is ignored: as long as the table has a screen, the panel and its monitors are all
    // reported on screen 0. An empty table gives -1.
    int screenOf(const QWidget*) const override { return rects.isEmpty() ? -1 : 0; }
    // Builds a row of equal screens side by side, so screen i starts at x = i * 1280: set(4) gives
    // left edges 0, 1280, 2560 and 3840. It emits nothing; a test that changes the table under a
    // running panel must emit screenCountChanged itself.
    void set(int count, int primaryScreen = 0)
    {
        rects.clear();
        for (int i = 0; i < count; ++i) {
            rects.append(QRect(i * 1280, 0, 1280, 800));
        }
        primaryIndex = primaryScreen;
    }

    QList<QRect> rects;
    int primaryIndex = 0;
};

// A page with the export tab's role (the export tab itself comes with the export area).
class ExportRolePage : public QWidget, public AbstractView
{
public:
    // The null id and the fixed name are enough here, because the tests only need the panel to see
    // the export role on a page that is not a CamerasView.
    ExportRolePage() : AbstractView(VIEW_ROLE_EXPORT, QUuid(), QStringLiteral("Export View 1")) {}
    void clear(bool) override {}
};

// What AnswerDialogs notes of one dialog: title is the text of the first label found, text is the
// text of all labels joined with '|'. Checks therefore use contains() on text.
struct Dialog {
    QString title;
    QString text;
};

// Fixture for the panel tests. SetUp resets the database and creates the controller but no panel;
// the first LogIn builds the panel, so a test can still change rights, stored rows or the timeline
// pointer before anything is loaded. LogOut and a further LogIn keep the same panel object and
// only give it the changed session, which is how the tests check what is stored and restored.
class CentralPanelTest : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        TestDatabase::reset();
        int adminId = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")), QString(), 0), adminId));
        // Bob's hash is made from the password that LogIn sends for whatever user it is given, so
        // a test that adds its own users has to store the same one.
        ASSERT_TRUE(DatabaseManager::addUser(
            UserRecord(QStringLiteral("bob"), UserSession::hashPassword(QStringLiteral("right")), QStringLiteral("b@x"),
                       0),
            2));
        ASSERT_TRUE(DatabaseManager::userIdByName(QStringLiteral("bob"), bobId));
        // Bob starts with the rights for playback, export and several monitors, so the gates stay
        // out of the way. A test of a refusal overwrites this record before LogIn.
        UserRightsRecord rights;
        rights.playback = true;
        rights.exportRight = true;
        rights.multiMonitor = true;
        ASSERT_TRUE(DatabaseManager::updateUserRights(bobId, rights));
        controller = boost::make_shared<UiController>(ConfigSettings());
    }

    void TearDown() override
    {
        // The panel was built on the controller and goes first. The bracket count is read only
        // after both are gone, so a bracket that a view opened and did not close by its
        // destruction shows up as a number other than 0.
        panel.reset();
        controller.reset();
        EXPECT_EQ(0, CamerasView::openServiceBrackets());
        ClientSuite::TearDown();
    }

    // A failed ASSERT_TRUE in here ends only this helper, not the calling test, which would then
    // go on without a usable panel.
    void LogIn(const QString& user = QStringLiteral("bob"))
    {
        ASSERT_TRUE(controller->login(user, false, QStringLiteral("right")));
        if (!panel) {
            // The timeline pointer is read only at this point, so a test that wants one must set
            // it before its first LogIn.
            panel.reset(new CentralPanel(controller, nullptr, timeline, nullptr));
            panel->resize(800, 600);
            panel->show();
        } else {
            panel->updateForUserSession(session());
        }
    }

    void LogOut()
    {
        // The controller ends the session first, so that the panel is updated with the state after
        // the logout and not with the session that is just ending.
        controller->logout();
        panel->updateForUserSession(session());
    }

    // A plain pointer out of the controller's shared pointer. Fetch it anew after each LogIn or
    // LogOut instead of keeping it.
    UserSession* session() const { return controller->userSession().get(); }

    // Writes to bob's row whichever user is logged in, then makes the running session read its
    // settings again. It needs a session, so call it after LogIn.
    void SetSetting(const char* name, const QVariant& value)
    {
        ASSERT_TRUE(DatabaseManager::updateSetting(bobId, QString::fromLatin1(name), value));
        session()->updateUserSettings(false);
    }

    // Gives null for a page that is not a CamerasView, such as ExportRolePage, so the index must
    // be known to hold a camera tab before the result is used.
    CamerasView* View(int index) const { return qobject_cast<CamerasView*>(panel->widget(index)); }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < panel->count(); ++i) {
            // Works only while each tab is a CamerasView; with an export page among the tabs,
            // View(i) would be null here.
            names << View(i)->name();
        }
        return names;
    }

    std::vector<ChannelInfo> StartChannels(int count)
    {
        recsim::RecorderSimulator& sim = StartRecorder(Recorder(count));
        // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void. The
        // same holds for the lambda that stores tabs further down.
        EXPECT_TRUE(Login(sim));
        std::vector<ChannelInfo> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(Channel(sim, i));
        }
        return out;
    }

    // Every dialog is answered at once with the given result and noted with its texts.
    ScopedDialogHook AnswerDialogs(int result)
    {
        // The lambda writes to the fixture's dialogs list, which grows over the whole test; clear
        // it before counting the dialogs of a later step. Tests keep the returned hook in a local
        // variable, inside a block where a later step needs another answer.
        return ScopedDialogHook([this, result](QDialog& dialog) {
            QStringList texts;
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                texts << label->text();
            }
            // value(0) gives an empty string for a dialog without labels, where an index access
            // would fail.
            dialogs.push_back({texts.value(0), texts.join(QLatin1Char('|'))});
            // Only a MessageDialog is answered. Any result other than destruct or reject counts as
            // accept. Another kind of dialog is just noted and returns the result it already has,
            // which for an untouched QDialog is Rejected.
            if (auto* message = qobject_cast<MessageDialog*>(&dialog)) {
                if (result == MessageDialog::RESULT_DESTRUCT) {
                    message->destruct();
                } else if (result == MessageDialog::RESULT_REJECT) {
                    message->reject();
                } else {
                    message->accept();
                }
            }
            return dialog.result();
        });
    }

    int bobId = -1;
    boost::shared_ptr<UiController> controller;
    // Not owned by the fixture. The object must outlive the panel, so a test with a local timeline
    // has to reset the panel before it returns.
    QObject* timeline = nullptr;  // the panel's timeline, when a test gives one
    std::unique_ptr<CentralPanel> panel;
    std::vector<Dialog> dialogs;
};

}  // namespace

TEST_F(CentralPanelTest, TabsTakeDefaultNamesInheritTheLayoutAndTheLastOneIsClearedNotRemoved)
{
    LogIn();
    ASSERT_EQ(1, panel->count());
    EXPECT_EQ(QStringList{QStringLiteral("View 1")}, Names());
    // 3 x 3 gives the 9 cells that the second tab must show below without having had a layout set
    // itself.
    panel->changeViewCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    QSignalSpy roles(panel.get(), &CentralPanel::viewRoleChanged);
    panel->addCamerasView();
    ASSERT_EQ(2, panel->count());
    EXPECT_EQ((QStringList{QStringLiteral("View 1"), QStringLiteral("View 2")}), Names());
    EXPECT_EQ(1, panel->currentIndex());
    EXPECT_EQ(9, View(1)->layout().cellsCount());
    EXPECT_FALSE(roles.isEmpty());

    panel->removeView(0);
    ASSERT_EQ(1, panel->count());
    // After the first removal the tab left is "View 2". Giving it a name of its own makes the
    // check meaningful: finding "View 1" after the next removal proves that the tab was reset to
    // the first default name and not just left alone.
    panel->renameView(0, QStringLiteral("Mine"));
    panel->removeView(0);
    ASSERT_EQ(1, panel->count());
    EXPECT_EQ(QStringLiteral("View 1"), View(0)->name());
    EXPECT_TRUE(View(0)->isLiveMode());
    EXPECT_EQ(1u, session()->tabViewList().size());
}

TEST_F(CentralPanelTest, StoredTabsComeBackInOrderWithTheCurrentTabAndTheirChannels)
{
    const std::vector<ChannelInfo> channels = StartChannels(4);
    LogIn();
    panel->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), QUuid());
    for (const ChannelInfo& c : channels) {
        panel->addChannelToView(c);
    }
    panel->addCamerasView();
    panel->addCamerasView();
    panel->renameView(2, QStringLiteral("Third"));
    // Moving the last tab to the front turns View 1, View 2, Third into Third, View 1, View 2.
    // Index 1 is then View 1, the tab with the four channels.
    panel->moveView(2, 0);
    panel->setCurrentIndex(1);
    // The alarm tab is never stored.
    panel->addAlarmView();
    const QStringList before = Names();
    ASSERT_EQ(4, before.size());

    // Four tabs are open but three records exist, and their tabIndex values follow the order after
    // the move, not the order in which the tabs were made.
    const std::vector<ViewRecord> stored = session()->tabViewList();
    ASSERT_EQ(3u, stored.size());
    EXPECT_EQ(QStringLiteral("Third"), stored[0].name);
    EXPECT_EQ(0, stored[0].tabIndex);
    EXPECT_EQ(QStringLiteral("View 1"), stored[1].name);

    // Adding the alarm tab made it the current one, so View 1 is selected again; the index checked
    // after the login is this one.
    panel->setCurrentIndex(1);
    LogOut();
    EXPECT_EQ(0, panel->count());

    // Set up before LogIn so that the lines written during the restore are caught. Find gives -1
    // for a text that was not logged, so a result of 0 or more means it was.
    LogCapture log;
    LogIn();
    ASSERT_EQ(3, panel->count());
    EXPECT_EQ((QStringList{QStringLiteral("Third"), QStringLiteral("View 1"), QStringLiteral("View 2")}), Names());
    EXPECT_EQ(1, panel->currentIndex());
    EXPECT_GE(log.Find("Restore tab: "), 0);
    CamerasView* first = View(1);
    EXPECT_EQ(4, first->layout().cellsCount());
    EXPECT_EQ(4, first->activeChannelInfos().size());
    // No save happened while restoring: the stored records are the ones written before.
    EXPECT_EQ(3u, session()->tabViewList().size());
}

// Rows that this program never writes (extreme integers, cameras on no tile,
// impossible grids) are left out with a WARN while loading, and the login restores
// everything else.
TEST_F(CentralPanelTest, DamagedStoredRowsAreLeftOutAndTheSessionComesUp)
{
    const std::vector<ChannelInfo> channels = StartChannels(2);
    // The test picks layouts by position in this list: index 8 must be the one with a merged cell
    // in a 4x4 grid. A change in the order of the predefined layouts breaks the setup.
    const QList<CameraLayout> predefined = CameraLayout::predefinedLayouts();
    // A stored tab with one channel on each of its first tiles; the row id of its view.
    auto storeTab = [this](const QString& name, const CameraLayout& layout, const std::vector<ChannelInfo>& tiles,
                           int tabIndex) {
        ViewInfo view;
        view.uuid = QUuid::createUuid();
        view.name = name;
        view.layout = layout.toViewLayoutInfo();
        view.tabIndex = tabIndex;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            ViewCameraInfo camera;
            // The position is the index in the list, so the first channel sits on tile 0 and the
            // second on tile 1.
            camera.position = static_cast<int>(i);
            camera.channel = tiles[i];
            view.cameras.append(camera);
        }
        EXPECT_TRUE(DatabaseManager::insertView(bobId, false, view));
        return DatabaseManager::viewId(bobId, false, view.uuid);
    };
    // Fills %1 with the id and prints the statement on failure. The largest int is joined into the
    // SQL as text beforehand, which leaves %1 free for the id.
    auto run = [](const QString& sql, int id) { EXPECT_TRUE(TestDatabase::run(sql.arg(id))) << sql.toStdString(); };
    // With this value, adding even 1 to it overflows an int, so loading has to reject the number
    // before it calculates with it.
    const QString kMax = QString::number(std::numeric_limits<int>::max());

    // "4x4 with 2x2" with a camera on each of its first two tiles, then damaged: its
    // merged cell spans the largest int, its second camera sits on tile 99, its
    // expanded camera on tile 50, and it claims the last tab.
    const int damaged = storeTab(QStringLiteral("Damaged"), predefined[8], channels, 0);
    run(QStringLiteral("UPDATE public.\"ViewLayoutCells\" SET width = ") + kMax + QStringLiteral(", height = ") + kMax +
            QStringLiteral(" WHERE \"LayoutId\" = (SELECT \"ViewLayoutId\" FROM public.\"Views\" WHERE id = %1)"),
        damaged);
    // The cameras were inserted in tile order, so the highest id is the second channel's row. Tile
    // 99 lies outside a grid of 4 x 4 = 16 tiles.
    run(QStringLiteral("UPDATE public.\"ViewCameras\" SET viewpos = 99 WHERE id = (SELECT max(id) FROM "
                       "public.\"ViewCameras\" WHERE \"ViewId\" = %1)"),
        damaged);
    // The huge tab index is kept as a sort key and not as a position: this tab simply ends up
    // behind the others.
    run(QStringLiteral("UPDATE public.\"Views\" SET \"ExpandedCameraIndex\" = 50, \"TabIndex\" = ") + kMax +
            QStringLiteral(" WHERE id = %1"),
        damaged);
    // A tab whose layout row has a grid no layout can have is not restored.
    run(QStringLiteral("UPDATE public.\"ViewLayouts\" SET \"Resolution\" = -4 WHERE \"ViewId\" = %1"),
        storeTab(QStringLiteral("Impossible"), predefined[1], {channels[0]}, 1));
    // Stored with tab index 2, yet it becomes the first tab: index 1 is not restored, and the
    // damaged tab has moved from 0 to the end.
    storeTab(QStringLiteral("Intact"), predefined[1], {channels[1]}, 2);
    // Selectable layouts of the user: 200,000 cells in "One camera", an impossible grid in the next.
    const int first = TestDatabase::scalar(QStringLiteral("SELECT min(id) FROM public.\"ViewLayouts\" WHERE "
                                                          "\"IsTemplate\" AND \"UserId\" = %1")
                                               .arg(bobId))
                          .toInt();
    // One statement makes 200,000 identical cell rows for the first selectable layout. The check
    // at the end wants a single cell there, so the surplus must not reach the session.
    run(QStringLiteral("INSERT INTO public.\"ViewLayoutCells\" (\"LayoutId\", width, height, x, y) SELECT %1, 1, 1, 1, 1 "
                       "FROM generate_series(1, 200000)"),
        first);
    // Relies on the user's selectable layouts having consecutive ids, so that id + 1 is the next
    // one of the same user.
    run(QStringLiteral("UPDATE public.\"ViewLayouts\" SET \"Resolution\" = -4 WHERE id = %1 + 1"), first);

    LogCapture log;
    LogIn();
    ASSERT_EQ(2, panel->count());
    EXPECT_EQ((QStringList{QStringLiteral("Intact"), QStringLiteral("Damaged")}), Names());
    EXPECT_EQ(1, View(0)->activeChannelInfos().size());
    CamerasView* restored = View(1);
    // 16 is the full 4 x 4 grid: the oversized merged cell is dropped, but the tab and its grid
    // stay.
    EXPECT_EQ(16, restored->layout().cellsCount());
    EXPECT_FALSE(restored->isExpanded());
    // The camera on tile 99 is gone and the one on tile 0 remains. A bad camera row costs only
    // that camera, not the whole tab.
    ASSERT_EQ(1, restored->activeChannelInfos().size());
    EXPECT_TRUE(restored->activeChannelInfos().first() == channels[0]);
    for (const char* line : {"[WARN] DatabaseManager: Layout row", "[WARN] DatabaseManager: View row"}) {
        EXPECT_GE(log.Find(line), 0) << line << "\n" << log.Text();
    }
    // The selectable layouts that loaded are whole; the one of an impossible grid is gone.
    const QList<ViewLayoutRecord> layouts = session()->userLayouts();
    EXPECT_EQ(10, layouts.size());
    for (const ViewLayoutRecord& record : layouts) {
        const CameraLayout layout(record);
        // The number of cells that the grid announces must match the cells that exist; a loader
        // that dropped a row without filling the gap would fail here.
        EXPECT_EQ(layout.cellsCount(), layout.cells().size()) << record.name.toStdString();
    }
    EXPECT_EQ(1, layouts.first().cells.size());
}

TEST_F(CentralPanelTest, ChannelsFillTheViewThenGrowItOrSpillIntoANewTab)
{
    const std::vector<ChannelInfo> channels = StartChannels(6);
    LogIn();
    panel->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), QUuid());
    // Five channels for four tiles: the first four fill the 2x2 grid, and the fifth makes it grow
    // to 3 x 3 = 9 cells under a new layout name, in the same tab.
    for (int i = 0; i < 5; ++i) {
        panel->addChannelToView(channels[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(1, panel->count());
    EXPECT_EQ(9, View(0)->layout().cellsCount());
    EXPECT_EQ(QStringLiteral("New Layout"), View(0)->layout().name());
    EXPECT_EQ(5, View(0)->activeChannelInfos().size());

    // With this setting a full view is no longer grown. Going back to 2x2 leaves the tab full
    // again, so the sixth channel opens a second tab, which becomes the current one.
    SetSetting("cp_create_new_tab_when_current_full", true);
    panel->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), QUuid());
    panel->addChannelToView(channels[5]);
    ASSERT_EQ(2, panel->count());
    EXPECT_EQ(1, panel->currentIndex());
    EXPECT_EQ(1, View(1)->activeChannelInfos().size());

    // In playback nothing is placed.
    panel->setPlaybackView();
    ASSERT_TRUE(View(1)->isPlaybackMode());
    // This channel is not in tab 1, so an unchanged count of 1 shows that the call was ignored and
    // not that it met a duplicate.
    panel->addChannelToView(channels[0]);
    EXPECT_EQ(2, panel->count());
    EXPECT_EQ(1, View(1)->activeChannelInfos().size());
}

TEST_F(CentralPanelTest, LiveAndPlaybackSwitchTheClientAndTheRoleAndTheAlarmTabAnnouncesSix)
{
    LogIn();
    LogCapture log;
    QSignalSpy roles(panel.get(), &CentralPanel::viewRoleChanged);
    panel->setPlaybackView();
    EXPECT_TRUE(View(0)->isPlaybackMode());
    EXPECT_EQ(VIEW_ROLE_PLAYBACK, panel->currentViewRole());
    ASSERT_FALSE(roles.isEmpty());
    EXPECT_EQ(VIEW_ROLE_PLAYBACK, roles.last().at(1).value<ViewRole>());
    // The same panel seen through the interface, to check that its answers follow the switch as
    // those of the panel itself do.
    ExplorerViewQueries& asked = *panel;
    EXPECT_FALSE(asked.isLiveView());
    EXPECT_EQ(VIEW_ROLE_PLAYBACK, asked.currentViewRole());
    panel->setLiveView();
    EXPECT_EQ(VIEW_ROLE_LIVE, panel->currentViewRole());
    EXPECT_TRUE(asked.isLiveView());
    EXPECT_TRUE(asked.hasCurrentCamerasView());

    // Earlier role signals are dropped, so the loop below looks only at what adding the alarm tab
    // sends.
    roles.clear();
    CamerasView* alarm = panel->addAlarmView();
    ASSERT_NE(nullptr, alarm);
    EXPECT_TRUE(alarm->isAlarmViewState());
    // The alarm tab itself has the live role; only the signal carries VIEW_ROLE_ALARM. Code that
    // wants to recognise this tab has to ask isAlarmViewState() and not role().
    EXPECT_EQ(VIEW_ROLE_LIVE, alarm->role());
    bool sawAlarm = false;
    for (const QList<QVariant>& args : roles) {
        sawAlarm = sawAlarm || args.at(1).value<ViewRole>() == VIEW_ROLE_ALARM;
    }
    EXPECT_TRUE(sawAlarm);
    // Asking again returns the existing alarm tab, so the count stays at 2.
    EXPECT_EQ(alarm, panel->addAlarmView());
    EXPECT_EQ(2, panel->count());
}

TEST_F(CentralPanelTest, PlaybackLimitPagesABigGridAndIgnoresALayoutAboveIt)
{
    LogIn();
    SetSetting("cs_playback_limit", 4);
    // The session has already reloaded the setting; this call lets the panel take it over as well.
    panel->updateForUserSession(session());
    // 4 x 4 = 16 cells against a limit of 4, so playback has to page. The later 3x3 layout has 9
    // cells, still above the limit, and is refused.
    panel->changeViewCamerasLayout(CameraLayout(4, QStringLiteral("4x4")), QUuid());
    QSignalSpy buttons(panel.get(), &CentralPanel::playbackLimitButtonsRequired);
    panel->setPlaybackView();
    EXPECT_TRUE(panel->isPlaybackLimitActive());
    LogCapture log;
    panel->changeViewCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), QUuid());
    EXPECT_GE(log.Find(" Layout_cells=9 | Limit=4 -> IGNORE LAYOUT"), 0);
}

// The decision: a stored record (none, all rights, each right off) for a
// channel whose recorder is connected (it grants everything), per role.
TEST_F(CentralPanelTest, ChannelRestrictionFollowsTheStoredRecordPerRole)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));
    const ChannelInfo channel = Channel(sim, 0);
    // With record false nothing is stored and the three rights after it are not used. The last
    // three fields are the expected refusals for live, playback and export.
    struct Case {
        bool record;
        bool live, playback, exportRight;
        bool restrictedLive, restrictedPlayback, restrictedExport;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false},
        {true, true, true, true, false, false, false},
        {true, false, true, true, true, false, false},
        {true, true, false, true, false, true, false},
        {true, true, true, false, false, false, true},
    };
    int n = 0;
    // Each case gets a user of its own, u1 to u5, so that no stored right of one case can affect
    // the next.
    for (const Case& c : cases) {
        const QString user = QStringLiteral("u%1").arg(++n);
        ASSERT_TRUE(DatabaseManager::addUser(
            UserRecord(user, UserSession::hashPassword(QStringLiteral("right")), QString(), 0), 2));
        int userId = -1;
        ASSERT_TRUE(DatabaseManager::userIdByName(user, userId));
        if (c.record) {
            int deviceId = -1;
            ASSERT_TRUE(DatabaseManager::insertDevice(userId, Info(sim), deviceId));
            ChannelRecord record;
            record.uuid = QString::fromStdString(boost::lexical_cast<std::string>(channel.id));
            record.name = QStringLiteral("c");
            record.rightLive = c.live;
            record.rightPlayback = c.playback;
            record.rightExport = c.exportRight;
            int channelId = -1;
            ASSERT_TRUE(DatabaseManager::insertChannel(deviceId, record, channelId));
            record.id = channelId;
            // The rights are written in a separate step that finds the row by its id, so the id
            // returned by the insert has to be put into the record first.
            ASSERT_TRUE(DatabaseManager::updateChannelRights(record));
        }
        // In the first round there is no panel yet, as LogIn makes it; later rounds must end the
        // previous user's session first.
        if (panel) {
            LogOut();
        }
        LogIn(user);
        // The connected recorder grants everything, so the answer must be the same for both values
        // of this argument and come from the stored record alone.
        for (bool server : {false, true}) {
            SCOPED_TRACE(testing::Message() << "record=" << c.record << " live=" << c.live << " pb=" << c.playback
                                            << " exp=" << c.exportRight << " server=" << server);
            EXPECT_EQ(c.restrictedLive, panel->isChannelRestricted(channel, server, VIEW_ROLE_LIVE, "t"));
            EXPECT_EQ(c.restrictedLive, panel->isChannelRestricted(channel, server, VIEW_ROLE_MONITOR_LIVE, "t"));
            EXPECT_EQ(c.restrictedPlayback, panel->isChannelRestricted(channel, server, VIEW_ROLE_PLAYBACK, "t"));
            EXPECT_EQ(c.restrictedPlayback,
                      panel->isChannelRestricted(channel, server, VIEW_ROLE_MONITOR_PLAYBACK, "t"));
            EXPECT_EQ(c.restrictedExport, panel->isChannelRestricted(channel, server, VIEW_ROLE_EXPORT, "t"));
            // Role 0 is the current tab's (live).
            EXPECT_EQ(c.restrictedLive, panel->isChannelRestricted(channel, server, VIEW_ROLE_NONE, "t"));
            // The alarm role is not refused in any of the five cases, not even where a single
            // right is off.
            EXPECT_FALSE(panel->isChannelRestricted(channel, server, VIEW_ROLE_ALARM, "t"));
        }
    }
    // Activity is the client's alone: a channel out of a stored view is judged by the
    // recorder's message, and one the client does not know (its recorder gone) is never
    // refused for the flag it was stored with.
    ChannelInfo stored = channel;
    stored.chan.set_active(false);
    // The user of the last case, u5, is still logged in. That record allows live and playback and
    // withholds only export, so a refusal here or below could not come from the stored rights.
    EXPECT_FALSE(panel->isChannelRestricted(stored, false, VIEW_ROLE_LIVE, "t"));
    sim.Stop();
    // Stopping the recorder takes effect in the client with a delay. Without the wait, the next
    // checks might still run against a channel that the client knows.
    ASSERT_TRUE(WaitFor([&] {
        ChannelInfo now;
        const auto proxy = client->GetServerProxy(sim.Endpoint(), "test");
        return !proxy || !proxy->GetChannel(channel.GetFullId(), now);
    }));
    EXPECT_FALSE(panel->isChannelRestricted(stored, false, VIEW_ROLE_LIVE, "t"));
    EXPECT_FALSE(panel->isChannelRestricted(stored, false, VIEW_ROLE_PLAYBACK, "t"));
}

TEST_F(CentralPanelTest, RightsGatesRefuseWithoutTheRight)
{
    // Replaces bob's rights with a default record before LogIn, so that the session starts without
    // them.
    ASSERT_TRUE(DatabaseManager::updateUserRights(bobId, UserRightsRecord()));
    LogIn();
    LogCapture log;
    auto hook = AnswerDialogs(MessageDialog::RESULT_ACCEPT);
    panel->setPlaybackView();
    EXPECT_TRUE(View(0)->isLiveMode());
    panel->addNewMonitor(false);
    EXPECT_EQ(nullptr, panel->addExportView());
    // A missing right is refused silently, with a log line only. This differs from a missing free
    // screen or a second export tab, where the user gets a message.
    EXPECT_TRUE(dialogs.empty());
    EXPECT_GE(log.Find("setPlaybackView refused"), 0);
    EXPECT_GE(log.Find("addNewMonitor refused"), 0);
    EXPECT_GE(log.Find("addExportView refused"), 0);
}

TEST_F(CentralPanelTest, OneScreenRefusesAMonitorWithTheMessage)
{
    LogIn();
    auto hook = AnswerDialogs(MessageDialog::RESULT_ACCEPT);
    // No screen table is set here, so the panel asks the real platform; the test needs a display
    // with exactly one screen.
    panel->addNewMonitor(false);
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("Monitor")));
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("No free extern screens available")));
    EXPECT_EQ(1, panel->count());
}

TEST_F(CentralPanelTest, BookmarksSaveShowRemoveAndRename)
{
    const std::vector<ChannelInfo> channels = StartChannels(2);
    LogIn();
    panel->addChannelToView(channels[0]);
    QSignalSpy saved(panel.get(), &CentralPanel::bookmarkSaved);
    panel->saveBookmarkView(0, QStringLiteral("Mark"));
    ASSERT_EQ(1, saved.size());
    // The first argument of the signal is the id of the bookmark. The saved tab takes over both
    // this id and the bookmark's name.
    const QUuid markId = saved.at(0).at(0).toUuid();
    EXPECT_EQ(QStringLiteral("Mark"), View(0)->name());
    EXPECT_EQ(markId, View(0)->id());
    ASSERT_EQ(1, session()->bookmarkViews().size());

    panel->addCamerasView();
    panel->addChannelToView(channels[1]);
    // Shows the bookmark in the current tab: the count stays at 2 and channel 0 replaces channel
    // 1. The tab takes the bookmark's name but not its id, which tab 0 still carries.
    panel->showBookmarkView(markId);
    ASSERT_EQ(2, panel->count());
    EXPECT_EQ(1, panel->currentIndex());
    EXPECT_EQ(QStringLiteral("Mark"), View(1)->name());
    EXPECT_NE(markId, View(1)->id());
    ASSERT_EQ(1, View(1)->activeChannelInfos().size());
    EXPECT_EQ(channels[0].GetFullId(), View(1)->activeChannelInfos().at(0).GetFullId());

    {
        auto hook = AnswerDialogs(MessageDialog::RESULT_REJECT);
        panel->removeBookmarkView(markId);
    }
    EXPECT_EQ(1, session()->bookmarkViews().size());
    {
        // Accepts the rename dialog without typing anything, which must leave the old name in
        // place.
        auto hook = ScopedDialogHook([](QDialog&) { return int(QDialog::Accepted); });
        panel->renameBookmarkView(markId);
    }
    EXPECT_EQ(QStringLiteral("Mark"), session()->bookmarkViews().value(markId).name);

    // Connected before the new login, because the panel announces the stored bookmark while it
    // takes over the session, once for the one bookmark.
    QSignalSpy updated(panel.get(), &CentralPanel::bookmarkUpdated);
    LogOut();
    LogIn();
    ASSERT_EQ(1, updated.size());
    EXPECT_EQ(markId, updated.at(0).at(0).toUuid());

    QSignalSpy removed(panel.get(), &CentralPanel::bookmarkRemoved);
    {
        // Only the destruct answer deletes; the reject answer further up left the bookmark where
        // it was.
        auto hook = AnswerDialogs(MessageDialog::RESULT_DESTRUCT);
        panel->removeBookmarkView(markId);
    }
    EXPECT_EQ(1, removed.size());
    EXPECT_TRUE(session()->bookmarkViews().isEmpty());
    // A bookmark that is gone is announced, not a failed check.
    dialogs.clear();
    {
        auto hook = AnswerDialogs(MessageDialog::RESULT_ACCEPT);
        panel->showBookmarkView(markId);
    }
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("Restoring bookmark")));
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("Can't restore this bookmark view.")));
}

TEST_F(CentralPanelTest, MonitorsTakeFreeScreensAreNamedPlacedMovedAndComeBackAtLogin)
{
    LogIn();
    // The test keeps the pointer so that it can change the table later while the panel is using
    // it.
    auto* screens = new TableScreens;
    screens->set(1);
    panel->setScreens(screens);
    {
        // The panel occupies the only screen, so neither kind of monitor finds a place. Each call
        // must bring its own message and leave no window or tab behind.
        auto hook = AnswerDialogs(MessageDialog::RESULT_ACCEPT);
        panel->addNewMonitor(false);
        panel->addNewMonitor(true);
    }
    ASSERT_EQ(2u, dialogs.size());
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("No free extern screens available")));
    EXPECT_TRUE(panel->additionalMonitors().isEmpty());
    EXPECT_EQ(1, panel->count());

    screens->set(4);
    dialogs.clear();
    auto hook = AnswerDialogs(MessageDialog::RESULT_ACCEPT);
    // Screen 0 belongs to the panel, so the two monitors take 1 and 2, the lowest free ones.
    panel->addNewMonitor(false);
    panel->addNewMonitor(false);
    ASSERT_EQ(2, panel->additionalMonitors().size());
    CamerasView* first = panel->additionalMonitors().at(0);
    CamerasView* second = panel->additionalMonitors().at(1);
    EXPECT_EQ(QStringLiteral("Additional Monitor 1"), first->name());
    EXPECT_EQ(QStringLiteral("Additional Monitor 2"), second->name());
    EXPECT_EQ(1, first->screenIndex());
    EXPECT_EQ(2, second->screenIndex());
    // The window frame's top-left (an additional monitor has a frame).
    EXPECT_EQ(QPoint(1280, 30), first->pos());
    // The frame takes 30 pixels at the top, which leaves 800 - 30 = 770 for the content.
    EXPECT_EQ(QSize(1280, 770), first->size());

    // With true, the monitor belongs to a new tab and does not count among the additional
    // monitors. It takes the last free screen, 3, whose left edge is 3 * 1280 = 3840, and covers
    // it completely without a frame.
    panel->addNewMonitor(true);
    ASSERT_EQ(2, panel->count());
    CamerasView* tab = View(1);
    ASSERT_NE(nullptr, tab->monitor());
    EXPECT_EQ(QStringLiteral("Monitor 1"), tab->name());
    EXPECT_NE(tab->id(), tab->monitor()->id());
    EXPECT_EQ(3, tab->monitor()->screenIndex());
    EXPECT_EQ(QRect(3840, 0, 1280, 800), tab->monitor()->geometry());
    EXPECT_TRUE(dialogs.empty());

    // Screen 1 becomes the primary one: its monitor moves to a free screen, and with
    // none free it goes.
    screens->set(5, 1);
    emit screens->screenCountChanged(5);
    EXPECT_EQ(QPoint(5120, 30), first->pos());
    EXPECT_EQ(2, panel->additionalMonitors().size());

    // Logout keeps the records, the next login brings the windows back.
    LogOut();
    EXPECT_TRUE(panel->additionalMonitors().isEmpty());
    EXPECT_EQ(0, panel->count());
    // Back to four screens with screen 0 as the primary one, which leaves exactly three for the
    // three stored monitors.
    screens->set(4);
    LogIn();
    EXPECT_EQ(2, panel->additionalMonitors().size());
    ASSERT_EQ(2, panel->count());
    ASSERT_NE(nullptr, View(1)->monitor());
    EXPECT_EQ(QStringLiteral("Monitor 1"), View(1)->name());

    // A monitor the user closes loses its record.
    CamerasView* closed = panel->additionalMonitors().at(0);
    // The id is read before the signal, because the view may no longer be usable once the panel
    // has handled the closing.
    const QUuid closedId = closed->id();
    emit closed->monitorClosed(closed, true);
    EXPECT_EQ(1, panel->additionalMonitors().size());
    ViewRecord record;
    EXPECT_FALSE(session()->findView(false, closedId, record));

    // With one screen left every monitor goes.
    screens->set(1);
    emit screens->screenCountChanged(1);
    // Lets posted events run before the counts are checked, in case part of the removal goes
    // through the event queue.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->additionalMonitors().isEmpty());
    // The tab that belongs to a monitor goes together with it; only the first camera tab is left.
    EXPECT_EQ(1, panel->count());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(CentralPanelTest, EachTabKeepsItsTimelineStateAndANewTabKeepsTheTimelineOnItsFirstActivation)
{
    LogIn();
    LogCapture log;
    panel->addCamerasView();
    // The tab just added: its first activation restores nothing.
    EXPECT_EQ(-1, log.Find("RESTORE TAB [View 2]"));
    EXPECT_GE(log.Find("SAVE TAB [View 1]"), 0);
    panel->setCurrentIndex(0);
    EXPECT_GE(log.Find("SAVE TAB [View 2]"), 0);
    EXPECT_GE(log.Find("RESTORE TAB [View 1]"), 0);
    panel->setCurrentIndex(1);
    // The log was not cleared, but the check at the start showed that this line was missing then,
    // so it can only come from this second activation.
    EXPECT_GE(log.Find("RESTORE TAB [View 2]"), 0);
}

TEST_F(CentralPanelTest, ARestoredPlaybackTabHandsItsTimelineStateToTheTimelinePanel)
{
    TimeLinePanelTiming timing;
    // Shortens the delay before a restore so that the test does not have to sit out the normal
    // one.
    timing.view.restoreMs = 20;
    std::unique_ptr<TimeLinePanel> panelTimeline(new TimeLinePanel(nullptr, timing));
    // Must come before LogIn, which hands the pointer to the panel's constructor.
    timeline = panelTimeline.get();
    TimelineScene* scene = panelTimeline->view()->timelineScene();
    auto shownDay = [&] { return scene->currentDay().date(); };
    const QDate first(2026, 3, 4);
    const QDate second(2026, 5, 6);

    LogIn();
    panel->setPlaybackView();
    ASSERT_TRUE(View(0)->isPlaybackMode());
    scene->setCurrentDay(first, true, "test");
    ASSERT_EQ(first, shownDay());

    // Leaving the playback tab keeps the day it showed; the new tab keeps the timeline.
    panel->addCamerasView();
    ASSERT_EQ(2, panel->count());
    EXPECT_EQ(first, View(0)->timelineState().day);
    EXPECT_FALSE(panelTimeline->view()->isRestorePending());
    EXPECT_EQ(first, shownDay());
    // The new tab is current now, so this day belongs to it and must not change the one kept for
    // the playback tab.
    scene->setCurrentDay(second, true, "test");

    // Back on the playback tab its day returns to the timeline; the other tab keeps its own.
    panel->setCurrentIndex(0);
    EXPECT_EQ(second, View(1)->timelineState().day);
    // The day returns only after the restore delay, so it is waited for; 5000 ms is an upper bound
    // that is reached only on failure.
    EXPECT_TRUE(WaitFor([&] {
        return shownDay() == first;
    }, 5000)) << shownDay().toString(Qt::ISODate).toStdString();
    panel->setCurrentIndex(1);
    EXPECT_TRUE(WaitFor([&] {
        return shownDay() == second;
    }, 5000)) << shownDay().toString(Qt::ISODate).toStdString();
    // The timeline is local to this test, while the fixture would keep the panel until TearDown.
    // Without this line the panel would outlive the timeline it points to.
    panel.reset();
}

TEST(MonitorScreensTest, ASplitScreenCountsAsSideBySideScreens)
{
    // Measured before the variable is set, as the whole screen is the reference for the halves.
    const QList<QRect> whole = MonitorScreens().geometries();
    ASSERT_EQ(1, whole.size());
    qputenv("QUOREL_SCREEN_SPLIT", "2");
    MonitorScreens split;
    const QList<QRect> halves = split.geometries();
    const int primary = split.primary();
    // Everything that depends on the variable has been read by now. It is removed again because
    // the environment is shared by the whole test process.
    qunsetenv("QUOREL_SCREEN_SPLIT");
    // For a screen 1280 wide, each half is 640 wide and the second one starts 640 to the right.
    // With an odd width the division drops the last pixel column.
    const int width = whole.at(0).width() / 2;
    EXPECT_EQ((QList<QRect>{QRect(whole.at(0).topLeft(), QSize(width, whole.at(0).height())),
                            QRect(whole.at(0).topLeft() + QPoint(width, 0), QSize(width, whole.at(0).height()))}),
              halves);
    EXPECT_EQ(0, primary);
    // Values that make no split leave the screen whole.
    for (const char* value : {"1", "0", "-2", "x", "99"}) {
        qputenv("QUOREL_SCREEN_SPLIT", value);
        EXPECT_EQ(whole, MonitorScreens().geometries()) << value;
    }
    qunsetenv("QUOREL_SCREEN_SPLIT");
}

TEST_F(CentralPanelTest, FromAnExportPageChannelsAndTheAlarmTabOpenALiveTabAndASecondExportIsRefused)
{
    const std::vector<ChannelInfo> channels = StartChannels(1);
    LogIn();
    // The export page becomes index 1, next to the camera tab from the login. From here on View(1)
    // is null and Names() must not be used.
    panel->setCurrentIndex(panel->addWidget(new ExportRolePage));
    ASSERT_TRUE(panel->isExportView());
    {
        auto hook = AnswerDialogs(MessageDialog::RESULT_ACCEPT);
        EXPECT_EQ(nullptr, panel->addExportView());
    }
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("Add Export Tab")));
    EXPECT_TRUE(dialogs[0].text.contains(QStringLiteral("closing existing export tab")));
    EXPECT_EQ(2, panel->count());

    // An export page cannot take a channel, so a live tab is opened for it at the end, index 2,
    // and made current.
    panel->addChannelToView(channels[0]);
    ASSERT_EQ(3, panel->count());
    EXPECT_EQ(2, panel->currentIndex());
    EXPECT_TRUE(View(2)->isLiveMode());
    EXPECT_EQ(1, View(2)->activeChannelInfos().size());

    // Returns to the export page first, so that the alarm tab too is opened from a page that shows
    // no cameras.
    panel->setCurrentIndex(1);
    CamerasView* alarm = panel->addAlarmView();
    ASSERT_NE(nullptr, alarm);
    EXPECT_TRUE(alarm->isAlarmViewState());
    EXPECT_EQ(alarm, panel->currentCamerasView());

    // Logout with the export page current ends nothing: every page goes.
    panel->setCurrentIndex(1);
    LogOut();
    EXPECT_EQ(0, panel->count());
}
