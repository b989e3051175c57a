// Camera views of the setup kind against the real recorder client and a simulated
// recorder on loopback: their tiles are setup tiles with a poll of their own, keep the
// mouse to themselves and show the recorder's live pictures.

#include "CameraTestSupport.h"

#include "CamerasView.h"
#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "SetupCameraPanel.h"
#include "TestDatabase.h"
#include "UserSession.h"
#include "ViewCameraPanel.h"

#include <QAbstractEventDispatcher>
#include <QDir>

#include <memory>

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// The timers the object runs itself, as (interval, kind) pairs.
std::vector<std::pair<int, Qt::TimerType>> ownTimers(QObject* object)
{
    // A QTimer child registers under itself, not under its parent, so the list holds just the
    // timers started on the object with startTimer() or its like.
    std::vector<std::pair<int, Qt::TimerType>> timers;
    for (const QAbstractEventDispatcher::TimerInfo& info :
         QAbstractEventDispatcher::instance()->registeredTimers(object)) {
        timers.emplace_back(info.interval, info.timerType);
    }
    return timers;
}

// Logs bob in against a freshly reset database, hands his session to the host and owns the views
// that the tests build on that host.
class SetupTileTest : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        TestDatabase::reset();
        int id = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm"), 1000), QString(), 0), id));
        ASSERT_TRUE(DatabaseManager::addUser(
            UserRecord(QStringLiteral("bob"), UserSession::hashPassword(QStringLiteral("right")), QString(), 0), 2));
        // Needs the row added just above; a failed ASSERT in SetUp() keeps the test body from
        // running.
        ASSERT_TRUE(m_session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
        m_session.update(false);
        // The host gets a plain address, so m_session has to outlive whatever reaches it through
        // the host.
        host->session = &m_session;
    }

    void TearDown() override
    {
        // The views go first because they were built on the host and its session, which the base
        // fixture takes down afterwards.
        m_views.clear();
        ClientSuite::TearDown();
    }

    // m_views keeps ownership; the returned pointer stays valid until TearDown(). Views from
    // earlier calls stay alive beside the new one.
    CamerasView* makeView(int kind, int resolution)
    {
        m_views.emplace_back(new CamerasView(boost::weak_ptr<CameraPanelHost>(host), nullptr, Qt::WindowFlags(), kind,
                                             false, VIEW_ROLE_LIVE, MONITOR_NONE, nullptr,
                                             CameraLayout(resolution, QStringLiteral("Setup")), QUuid(),
                                             QStringLiteral("Setup"), false));
        return m_views.back().get();
    }

    UserSession m_session{0};
    std::vector<std::unique_ptr<CamerasView>> m_views;
};

TEST_F(SetupTileTest, TilesOfTheViewKindsTable)
{
    struct Case {
        int kind;
        const char* className;
        bool ownTimer;
    };
    const Case cases[] = {{CamerasView::PANEL_VIEW, "ViewCameraPanel", false},
                          {CamerasView::PANEL_SETUP, "SetupCameraPanel", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        CamerasView* view = makeView(c.kind, 2);
        // Without this, a view with no tiles would pass the loop below unchecked.
        ASSERT_GT(view->camerasCount(), 0);
        for (int i = 0; i < view->camerasCount(); ++i) {
            CameraPanel* tile = view->cameraAt(i);
            // Compares the exact class, where qobject_cast would also accept a subclass. The next
            // check demands CameraPanel as the direct base, so a setup tile cannot be a kind of
            // ViewCameraPanel.
            EXPECT_STREQ(c.className, tile->metaObject()->className());
            EXPECT_STREQ("CameraPanel", tile->metaObject()->superClass()->className());
            const auto timers = ownTimers(tile);
            // Looks for a coarse 100 ms timer and ignores others; a view tile must have none with
            // that pair.
            const bool polls = std::find(timers.begin(), timers.end(), std::make_pair(100, Qt::CoarseTimer)) != timers.end();
            EXPECT_EQ(c.ownTimer, polls) << "tile " << i;
            if (c.kind == CamerasView::PANEL_SETUP) {
                EXPECT_NE(nullptr, qobject_cast<SetupCameraPanel*>(tile));
                EXPECT_EQ(CAMERA_ACTION_NONE, tile->actionMode());
            }
        }
    }
}

TEST_F(SetupTileTest, SetupTilesShowTheRecordersLivePictures)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    // The channels asked for below come from the recorder, so the login has to succeed first.
    ASSERT_TRUE(Login(sim));
    CamerasView* view = makeView(CamerasView::PANEL_SETUP, 2);
    view->resize(800, 600);
    view->show();
    for (int i = 0; i < 2; ++i) {
        const ChannelInfo channel = Channel(sim, i);
        ASSERT_FALSE(channel.id.is_nil());
        ASSERT_NE(nullptr, view->addCamera(channel, nullptr, false));
    }
    // Both tiles must play at the same moment, not one after the other.
    ASSERT_TRUE(WaitFor([&] { return view->cameraAt(0)->isPlaying() && view->cameraAt(1)->isPlaying(); }, 60000));
    // Playing does not yet prove that a picture was painted, so the event loop runs on before the
    // grab.
    Spin(800);
    const QImage image = view->grab().toImage();
    const QString dir = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/tests/gui/setup");
    // QImage::save() does not create folders.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/setup_tiles.png")));
    for (int i = 0; i < 2; ++i) {
        CameraPanel* tile = view->cameraAt(i);
        ASSERT_NE(nullptr, qobject_cast<SetupCameraPanel*>(tile));
        // The inset of 6 pixels on each side leaves the tile's edge out, so a frame around a blank
        // picture cannot pass for content.
        EXPECT_TRUE(NotUniform(image.copy(tile->geometry().adjusted(6, 6, -6, -6)))) << "tile " << i;
    }
}

}  // namespace
