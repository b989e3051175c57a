// The context menu of a real view's tile: "Set Camera" puts the chosen channel
// on that tile through its view, "Set Layout" changes that view's layout once.

#include "CameraLayout.h"
#include "CameraMenuTestSupport.h"
#include "CameraSubMenu.h"
#include "CamerasView.h"
#include "ViewCameraPanel.h"

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// Builds a real view on the menu host of the base suite, so a menu opened on one of its tiles asks
// that host for the layout panel.
class CameraMenuViewTest : public MenuSuite
{
protected:
    void SetUp() override
    {
        // Must come first: it replaces the plain host with the MenuHost, and the view below is
        // given a weak pointer to whatever host is set by then.
        MenuSuite::SetUp();
        view.reset(new CamerasView(boost::weak_ptr<CameraPanelHost>(host), nullptr, Qt::WindowFlags(), 0, false,
                                   VIEW_ROLE_LIVE, MONITOR_NONE, nullptr, CameraLayout(2, QStringLiteral("L")),
                                   QUuid::createUuid(), QStringLiteral("View"), false));
        view->resize(640, 480);
        view->show();
    }

    void TearDown() override
    {
        // The view goes before the base class releases the layout panel and the host that its
        // tiles' menus use.
        view.reset();
        MenuSuite::TearDown();
    }

    std::unique_ptr<CamerasView> view;
};

TEST_F(CameraMenuViewTest, SetCameraPutsTheChosenChannelOnThatTile)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(3));
    ASSERT_TRUE(Store(sim));
    ASSERT_TRUE(StatusKnown(sim, 0));
    int index = -1;
    ASSERT_NE(nullptr, view->addCamera(Channel(sim, 0), &index, true));
    auto* tile = qobject_cast<ViewCameraPanel*>(view->cameraAt(index));
    ASSERT_NE(nullptr, tile);
    // "Camera 01" is disabled because the tile already shows it. "Set Layout" has no entries since
    // this test gives the host no panel.
    EXPECT_EQ(QStringLiteral("Set Camera[-Camera 01,Camera 02,Camera 03],Set Layout[]") +
                  QStringLiteral(",Set main stream,Set sub stream,Auto select stream"),
              Show(tile, [](CameraMenu& menu) { return Find(*menu.setCameraMenu(), QStringLiteral("Camera 03")); }));
    EXPECT_TRUE(tile->channel() == Channel(sim, 2));
    EXPECT_EQ(tile, view->cameraAt(index));
}

TEST_F(CameraMenuViewTest, SetLayoutChangesThatViewOnce)
{
    layoutPanel.reset(new CameraLayoutPanel(&session()));
    layoutPanel->layouts() = CameraLayout::predefinedLayouts();
    menuHost->panel = layoutPanel.get();
    std::vector<std::pair<QUuid, QUuid>> changed;
    QObject::connect(layoutPanel.get(), &CameraLayoutPanel::layoutChanged,
                     [&](const CameraLayout& layout, const QUuid& id) { changed.emplace_back(layout.uuid(), id); });
    CameraPanel* tile = view->cameraAt(1);
    ASSERT_NE(nullptr, tile);
    // Shown once without a choice: if each showing connected the entries again, the choice in the
    // second one would be reported twice.
    Show(tile);
    Show(tile, [](CameraMenu& menu) { return menu.setLayoutMenu()->actions().value(0); });
    ASSERT_TRUE(WaitFor([&] { return !changed.empty(); }));
    // The wait above ends at the first signal; this gives a second one time to arrive.
    Spin(50);
    ASSERT_EQ(1u, changed.size());
    EXPECT_EQ(layoutPanel->layouts()[0].uuid(), changed[0].first);
    EXPECT_EQ(view->id(), changed[0].second);
}

}  // namespace
