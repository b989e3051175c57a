// Logging in restores the tabs from the database. Rows that this program never
// writes (extreme integers, cameras on no tile, impossible grids) are left out
// with a WARN while loading, and the session comes up with everything else.

#include "CameraTestSupport.h"

#include "CamerasView.h"
#include "CentralPanel.h"
#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "LogCapture.h"
#include "PasswordHash.h"
#include "TestDatabase.h"
#include "UiController.h"
#include "UserSession.h"

#include <limits>

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

class StoredRowsRestoreTest : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        TestDatabase::reset();
        int adminId = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")), QString(), 0), adminId));
        ASSERT_TRUE(DatabaseManager::addUser(
            UserRecord(QStringLiteral("bob"), UserSession::hashPassword(QStringLiteral("right")), QStringLiteral("b@x"),
                       0),
            2));
        ASSERT_TRUE(DatabaseManager::userIdByName(QStringLiteral("bob"), bobId));
        controller = boost::make_shared<UiController>(ConfigSettings());
    }

    void TearDown() override
    {
        panel.reset();
        controller.reset();
        EXPECT_EQ(0, CamerasView::openServiceBrackets());
        ClientSuite::TearDown();
    }

    UserSession* session() const { return controller->userSession().get(); }

    CamerasView* View(int index) const { return qobject_cast<CamerasView*>(panel->widget(index)); }

    // A stored tab of the given layout with one channel on each of the given tiles.
    ViewInfo Tab(const QString& name, const CameraLayout& layout, const std::vector<ChannelInfo>& channels,
                 int tabIndex)
    {
        ViewInfo view;
        view.uuid = QUuid::createUuid();
        view.name = name;
        view.layout = layout.toViewLayoutInfo();
        view.tabIndex = tabIndex;
        for (size_t i = 0; i < channels.size(); ++i) {
            ViewCameraInfo camera;
            camera.position = static_cast<int>(i);
            camera.channel = channels[i];
            view.cameras.append(camera);
        }
        EXPECT_TRUE(DatabaseManager::insertView(bobId, false, view));
        return view;
    }

    static void Run(const QString& sql, int id)
    {
        ASSERT_TRUE(TestDatabase::run(sql.arg(id))) << sql.toStdString();
    }

    int bobId = -1;
    boost::shared_ptr<UiController> controller;
    std::unique_ptr<CentralPanel> panel;
};

}  // namespace

TEST_F(StoredRowsRestoreTest, DamagedRowsAreLeftOutAndTheSessionComesUp)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));
    const std::vector<ChannelInfo> channels{Channel(sim, 0), Channel(sim, 1)};
    const QList<CameraLayout> predefined = CameraLayout::predefinedLayouts();

    // "4x4 with 2x2" with a camera on each of its first two tiles, then damaged: its
    // merged cell spans the largest int, its second camera sits on tile 99 and its
    // expanded camera on tile 50, and it claims the last tab.
    const ViewInfo damaged = Tab(QStringLiteral("Damaged"), predefined[8], channels, 0);
    const int id = DatabaseManager::viewId(bobId, false, damaged.uuid);
    ASSERT_NE(-1, id);
    const QString kMax = QString::number(std::numeric_limits<int>::max());
    Run(QStringLiteral("UPDATE public.\"ViewLayoutCells\" SET width = ") + kMax + QStringLiteral(", height = ") + kMax +
            QStringLiteral(" WHERE \"LayoutId\" = (SELECT \"ViewLayoutId\" FROM public.\"Views\" WHERE id = %1)"),
        id);
    Run(QStringLiteral("UPDATE public.\"ViewCameras\" SET viewpos = 99 WHERE id = (SELECT max(id) FROM "
                       "public.\"ViewCameras\" WHERE \"ViewId\" = %1)"),
        id);
    Run(QStringLiteral("UPDATE public.\"Views\" SET \"ExpandedCameraIndex\" = 50, \"TabIndex\" = ") + kMax +
            QStringLiteral(" WHERE id = %1"),
        id);
    // A tab whose layout row has a grid no layout can have: it is not restored.
    const ViewInfo impossible = Tab(QStringLiteral("Impossible"), predefined[1], {channels[0]}, 1);
    Run(QStringLiteral("UPDATE public.\"ViewLayouts\" SET \"Resolution\" = -4 WHERE \"ViewId\" = %1"),
        DatabaseManager::viewId(bobId, false, impossible.uuid));
    // An intact tab beside them.
    Tab(QStringLiteral("Intact"), predefined[1], {channels[1]}, 2);
    // Selectable layouts of the user with the same damage.
    const int layoutId = TestDatabase::scalar(QStringLiteral("SELECT min(id) FROM public.\"ViewLayouts\" WHERE "
                                                             "\"IsTemplate\" AND \"UserId\" = %1")
                                                  .arg(bobId))
                             .toInt();
    Run(QStringLiteral("INSERT INTO public.\"ViewLayoutCells\" (\"LayoutId\", width, height, x, y) SELECT %1, 1, 1, 1, 1 "
                       "FROM generate_series(1, 200000)"),
        layoutId);
    Run(QStringLiteral("UPDATE public.\"ViewLayouts\" SET \"Resolution\" = -4 WHERE id = %1 + 1"), layoutId);

    LogCapture log;
    ASSERT_TRUE(controller->login(QStringLiteral("bob"), false, QStringLiteral("right")));
    panel.reset(new CentralPanel(controller, nullptr, nullptr, nullptr));
    panel->resize(800, 600);
    panel->show();

    ASSERT_EQ(2, panel->count());
    EXPECT_EQ(QStringLiteral("Intact"), View(0)->name());
    EXPECT_EQ(1, View(0)->activeChannelInfos().size());
    CamerasView* restored = View(1);
    EXPECT_EQ(QStringLiteral("Damaged"), restored->name());
    EXPECT_EQ(16, restored->layout().cellsCount());
    EXPECT_FALSE(restored->isExpanded());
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
        EXPECT_EQ(layout.cellsCount(), layout.cells().size()) << record.name.toStdString();
    }
    EXPECT_EQ(1, layouts.first().cells.size());
}
