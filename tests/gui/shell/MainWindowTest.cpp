// The main window: construction and layout, window modes, the lock over all windows,
// the tray notices, the wait panels, the login flow and the exit.

#include "BorderFrame.h"
#include "ControlPanel.h"
#include "ConfigFile.h"
#include "DatabaseErrorReporter.h"
#include "LeftPanel.h"
#include "LoginDialog.h"
#include "MenuPanel.h"
#include "MessageDialog.h"
#include "RecorderSimulator.h"
#include "SecretCipher.h"
#include "TabPanel.h"
#include "TimeLinePanel.h"
#include "TrayBox.h"
#include "WaitPanel.h"
#include "SkinPaths.h"
#include "ModalRunner.h"
#include "WindowLock.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest/qtestspontaneevent.h>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#include <functional>
#include <string>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace {

// A lock whose install() reports failure without trying anything. The lock tests put it into the
// window to reach the error path whatever the window system would allow.
class FailingLock : public WindowLock
{
public:
    using WindowLock::WindowLock;
    bool install() override { return false; }
};

// The whole primary screen, with the area a task bar would take. The maximized and locked
// rectangles are measured against it.
QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}


// Counts the keys that reach it.
struct KeyProbe : QWidget
{
    // Presses and releases share this counter, so a test that checks them one by one sets it back
    // to zero before each event.
    int received = 0;
    void keyPressEvent(QKeyEvent*) override { ++received; }
    void keyReleaseEvent(QKeyEvent*) override { ++received; }
};

}  // namespace

// Checks a window as it comes from construction: title, frame, the hidden control panel, the
// resizers and the order of the panels. The resizers are compared by their position in the list,
// so their order of creation matters as well as their cells in the grid.
TEST_F(WindowTest, ConstructionLaysOutThePanelsAndSixteenResizersAroundTheContent)
{
    MainWindow& w = window();
    EXPECT_EQ(QStringLiteral("Quorel Zovevaze Client"), w.windowTitle());
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(226, w.property("controlPanelWidth").toInt());
    EXPECT_TRUE(w.controlPanel()->isHidden());
    EXPECT_EQ(QStringLiteral("borderFrame"), w.borderFrame()->objectName());
    ASSERT_TRUE(w.loginShadow());
    EXPECT_EQ(QStringLiteral("loginShadow"), w.loginShadow()->objectName());

    struct Cell {
        const char* name;
        Qt::CursorShape cursor;
        int row, column;
    };
    // In the order of resizers(). Each corner takes three cells, the corner itself and one
    // neighbour along both edges, and each side takes one: 4 x 3 + 4 = 16. The cells of a corner
    // share a name and a cursor, so the corner behaves as one L-shaped handle.
    const Cell cells[] = {
        {"resizerTopLeft", Qt::SizeFDiagCursor, 0, 0},     {"resizerTopLeft", Qt::SizeFDiagCursor, 0, 1},
        {"resizerTopLeft", Qt::SizeFDiagCursor, 1, 0},     {"resizerTop", Qt::SizeVerCursor, 0, 2},
        {"resizerTopRight", Qt::SizeBDiagCursor, 0, 3},    {"resizerTopRight", Qt::SizeBDiagCursor, 0, 4},
        {"resizerTopRight", Qt::SizeBDiagCursor, 1, 4},    {"resizerRight", Qt::SizeHorCursor, 2, 4},
        {"resizerBottomLeft", Qt::SizeBDiagCursor, 3, 0},  {"resizerBottomLeft", Qt::SizeBDiagCursor, 4, 0},
        {"resizerBottomLeft", Qt::SizeBDiagCursor, 4, 1},  {"resizerBottom", Qt::SizeVerCursor, 4, 2},
        {"resizerBottomRight", Qt::SizeFDiagCursor, 3, 4}, {"resizerBottomRight", Qt::SizeFDiagCursor, 4, 3},
        {"resizerBottomRight", Qt::SizeFDiagCursor, 4, 4}, {"resizerLeft", Qt::SizeHorCursor, 2, 0},
    };
    // The checks below need the grid's row and column of a widget, so any other kind of layout
    // ends the test here.
    QGridLayout* grid = qobject_cast<QGridLayout*>(w.layout());
    ASSERT_TRUE(grid);
    // ASSERT, because the loop reads sixteen entries by index.
    ASSERT_EQ(16, w.resizers().size());
    for (int i = 0; i < 16; ++i) {
        QWidget* r = w.resizers().at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(QLatin1String(cells[i].name), r->objectName());
        EXPECT_EQ(cells[i].cursor, r->cursor().shape());
        EXPECT_EQ(QStringLiteral("Resizer"), r->property("class").toString());
        // Filled in by getItemPosition. The row and column start at -1, which is no cell of the
        // table. The spans are required by the call but not compared.
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(r), &row, &column, &rs, &cs);
        EXPECT_EQ(cells[i].row, row);
        EXPECT_EQ(cells[i].column, column);
    }
    // The content spans the middle three rows and columns: menu bar on top, then the
    // dock beside the tab bar and views, then the timeline.
    const QRect menu = w.menuPanel()->geometry();
    // Compares the panels with each other and not with fixed numbers, so a change of a panel's
    // height in the skin does not break the test.
    EXPECT_LT(menu.top(), w.tabPanel()->geometry().top());
    EXPECT_LT(w.leftPanel()->geometry().left(), w.tabPanel()->geometry().left());
    EXPECT_LT(w.tabPanel()->geometry().bottom(), w.centralPanel()->geometry().top());
    EXPECT_GT(w.timeLinePanel()->geometry().top(), w.centralPanel()->geometry().bottom());
    // The content begins right after the left resizer, which is 3 pixels wide in Normal mode.
    EXPECT_EQ(3, menu.left());
}

// Checks the rectangle as a plain function of the available size, with no window, so screen sizes
// other than that of the test display can be tried.
TEST(WindowModeTest, FirstStartWindowIsCentredOnTheAvailableAreaAndWiderOnWideScreens)
{
    // The width is 1224 only if the available width is greater than that, else 1024; the height is
    // 768. The position is half of what is left over: 1224 x 900 gives (1224 - 1024) / 2 = 100 and
    // (900 - 768) / 2 = 66, while 1225 takes the wider window and leaves x at 0. On 800 x 600 the
    // difference is negative, and the position stays at 0.
    const struct {
        QSize available;
        QRect expected;
    } cases[] = {
        {{800, 600}, {0, 0, 1024, 768}},       {{1024, 768}, {0, 0, 1024, 768}},
        {{1224, 900}, {100, 66, 1024, 768}},   {{1225, 900}, {0, 66, 1224, 768}},
        {{1920, 1040}, {348, 136, 1224, 768}}, {{1280, 768}, {28, 0, 1224, 768}},    {{1280, 770}, {28, 1, 1224, 768}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, defaultWindowRect(c.available)) << c.available.width() << "x" << c.available.height();
    }
    EXPECT_EQ(QStringLiteral("FullScreen"), windowModeName(3));
    // A number that is no mode gives an empty name.
    EXPECT_TRUE(windowModeName(5).isEmpty());
}

TEST_F(WindowTest, FirstStartPlacesTheDefaultGeometryOnTheAvailableArea)
{
    // 800 x 600: narrow, so 1024 wide at x 0.
    ConfigSettings state;
    // A first start has no stored geometry for either mode, so both are given the default here.
    state.normalGeometry = defaultWindowGeometry();
    state.miniGeometry = defaultWindowGeometry();
    // The state has to be passed when the window is created, since the placement under test
    // happens then.
    MainWindow& w = window(state);
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode());
    EXPECT_EQ(QSize(1024, 768), w.size());
    EXPECT_EQ(0, w.x());
}

// Walks one window through the modes in a fixed order. The mode a step ends in depends on the mode
// before it, so a step cannot be moved or removed without looking at the following ones.
TEST_F(WindowTest, ModesFollowTheTransitionTableWithTheirMinimumSizesAndResizers)
{
    MainWindow& w = window();
    w.setGeometry(10, 20, 1100, 720);
    // Remembered to show that leaving Maximized brings back this very geometry, not a default one.
    const QRect normal = w.geometry();
    QSignalSpy changed(&w, &MainWindow::changed);
    QSignalSpy modes(&w, &MainWindow::windowModeChanged);

    // Read from the first resizer anew at each call: 3 pixels wide where the window can be
    // resized, 0 in Maximized, where it cannot.
    const auto resizerSize = [&] { return w.resizers().first()->minimumWidth(); };
    EXPECT_EQ(3, resizerSize());
    EXPECT_EQ(QSize(1024, 718), w.minimumSize());

    w.showMaximized();
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode());
    EXPECT_EQ(0, resizerSize());
    // No task bar on this screen: one pixel short of it (the window keeps its minimum
    // size on this small screen).
    EXPECT_EQ(screenRect().adjusted(0, 0, 0, -1), w.maximizedRect());
    EXPECT_EQ(screenRect().topLeft(), w.pos());
    // Asked for a second time, Maximized acts as a toggle and returns to Normal.
    w.showMaximized();
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode());
    EXPECT_EQ(normal, w.geometry());

    w.showMiniMode();
    EXPECT_EQ(WINDOW_MODE_MINI, w.windowMode());
    // Mini has a smaller minimum than the 1024 x 718 of Normal mode; without that change the
    // window could not shrink.
    EXPECT_EQ(QSize(320, 240), w.minimumSize());
    EXPECT_EQ(3, resizerSize());
    EXPECT_TRUE(w.tabPanel()->isHidden());
    EXPECT_TRUE(w.menuPanel()->button("stickButton")->isChecked());
    // In Mini the same call goes back to the mode Mini was entered from. That was Normal, so the
    // window does not become maximized.
    w.showMaximized();
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode()) << "Mini came from Normal";
    EXPECT_FALSE(w.tabPanel()->isHidden());
    EXPECT_FALSE(w.menuPanel()->button("stickButton")->isChecked());

    // Full screen needs a cameras view as the current tab.
    changed.clear();
    // Both spies are emptied, so the zero counts below speak of the refused full-screen request
    // alone: a refusal must not report a change.
    modes.clear();
    w.showFullScreen();
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode());
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(0, modes.count());
    // A logged-in user has a cameras view as the current tab.
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_NE(nullptr, w.centralPanel()->currentCamerasView());
    // Full screen is entered from Maximized on purpose: Escape then has to return to Maximized,
    // which a plain fallback to Normal would not pass.
    w.showMaximized();
    w.showFullScreen();
    EXPECT_EQ(WINDOW_MODE_FULLSCREEN, w.windowMode());
    EXPECT_TRUE(w.leftPanel()->isHidden());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode()) << "Escape outside full screen changes nothing";

    // Export tab current: no full screen.
    w.centralPanel()->setCurrentIndex(addRolePage(w.centralPanel(), VIEW_ROLE_EXPORT, QStringLiteral("Export")));
    // The window stays Maximized, so the refusal leaves the present mode alone and does not fall
    // back to Normal.
    w.showFullScreen();
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode());
}

// The property "class" can be matched by selectors in a style sheet, so the moment it is written
// decides when a panel changes its look. Between Normal and Maximized it is left as it is.
TEST_F(WindowTest, WindowClassIsWrittenOnlyWhenFullScreenOrMiniIsEnteredOrLeft)
{
    MainWindow& w = window();
    // Still unset after construction: isValid() tells a property that was never written from one
    // holding an empty text.
    EXPECT_FALSE(w.menuPanel()->property("class").isValid());
    w.showMaximized();
    EXPECT_FALSE(w.menuPanel()->property("class").isValid());
    w.showMiniMode();
    EXPECT_EQ(QStringLiteral("Mini"), w.borderFrame()->property("class").toString());
    EXPECT_EQ(QStringLiteral("Mini"), w.tabPanel()->property("class").toString());
    w.showNormal();
    EXPECT_EQ(QStringLiteral("Normal"), w.menuPanel()->property("class").toString());
    // Maximized leaves the "Normal" written on the way out of Mini; there is no class of its own
    // for it here.
    w.showMaximized();
    EXPECT_EQ(QStringLiteral("Normal"), w.menuPanel()->property("class").toString());
}

// Saves the state of one window and opens another with it. Both geometries have to survive, also
// the one of the mode that was not on when the state was taken.
TEST_F(WindowTest, StateRoundTripsAndAStoredFullScreenOpensMaximized)
{
    MainWindow& w = window();
    w.setGeometry(30, 40, 1050, 730);
    w.showMiniMode();
    // A second rectangle, different from the Normal one, so that a mix-up of the two stored
    // geometries shows.
    w.setGeometry(50, 60, 400, 300);
    const MainWindowState saved = w.state();
    EXPECT_EQ(WINDOW_MODE_MINI, saved.windowMode);
    EXPECT_EQ(QStringLiteral("eng"), saved.language);

    // A new window gets the state from a controller that started with it.
    ConfigSettings stored;
    stored.normalGeometry = saved.normalGeometry;
    stored.miniGeometry = saved.miniGeometry;
    stored.windowMode = saved.windowMode;
    // The controller has to let go of the window before the window is destroyed, or it would be
    // left with a pointer to a dead object.
    m_controller->setMainWindow(nullptr);
    m_window.reset();
    MainWindow& again = window(stored);
    EXPECT_EQ(WINDOW_MODE_MINI, again.windowMode());
    EXPECT_EQ(QRect(50, 60, 400, 300), again.geometry());
    // Leaving Mini brings up the Normal geometry, which the new window knows from the stored state
    // alone.
    again.showNormal();
    EXPECT_EQ(QRect(30, 40, 1050, 730), again.geometry());

    // The same stored state with another mode. Full screen is not restored; the window opens
    // Maximized and visible, with the maximize button unchecked.
    stored.windowMode = WINDOW_MODE_FULLSCREEN;
    m_controller->setMainWindow(nullptr);
    m_window.reset();
    MainWindow& full = window(stored);
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, full.windowMode());
    EXPECT_TRUE(full.isVisible());
    EXPECT_FALSE(full.menuPanel()->button("maximizeButton")->isChecked());
}

// Starts in a stored Mini state and then changes geometry and mode step by step, reading the
// settings file after the steps. The file is what counts here, not what the window says of itself.
TEST_F(WindowTest, TheStoredStateShowsTheWindowAndEachChangeReachesTheSettingsFile)
{
    // saveGeometry() gives an opaque byte array. Restoring it into a widget that is not shown
    // turns it back into a rectangle that can be compared.
    const auto geometryOf = [](const QByteArray& geometry) {
        QWidget probe;
        probe.restoreGeometry(geometry);
        return probe.geometry();
    };
    // Loads the file anew at each call, so a waiting check sees a save as soon as it is written.
    const auto stored = [] {
        ConfigSettings s;
        ConfigFile::load(s);
        return s;
    };
    QWidget probe;
    probe.setGeometry(60, 50, 1040, 720);
    ConfigSettings state;
    state.normalGeometry = probe.saveGeometry();
    probe.setGeometry(70, 80, 400, 300);
    state.miniGeometry = probe.saveGeometry();
    state.windowMode = WINDOW_MODE_MINI;

    MainWindow& w = window(state);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(WINDOW_MODE_MINI, w.windowMode());
    EXPECT_EQ(QRect(70, 80, 400, 300), w.geometry());
    w.showNormal();
    EXPECT_EQ(QRect(60, 50, 1040, 720), w.geometry());

    w.setGeometry(20, 30, 1050, 730);
    // The save need not be done when setGeometry returns, so the file is polled. Mode and geometry
    // are taken from one load, so they are known to stand in the file together.
    EXPECT_TRUE(waitFor([&] {
        const ConfigSettings s = stored();
        return s.windowMode == WINDOW_MODE_NORMAL && geometryOf(s.normalGeometry) == QRect(20, 30, 1050, 730);
    }));
    // The Mini geometry is still the one the window was started with: a change in Normal mode must
    // not touch it.
    EXPECT_EQ(QRect(70, 80, 400, 300), geometryOf(stored().miniGeometry));
    w.showMaximized();
    EXPECT_TRUE(waitFor([&] { return stored().windowMode == WINDOW_MODE_MAXIMIZED; }));
    EXPECT_EQ(QRect(20, 30, 1050, 730), geometryOf(stored().normalGeometry)) << "Maximized keeps the normal geometry";
    w.showMiniMode();
    // In Mini the change has to reach the Mini entry.
    w.setGeometry(90, 100, 500, 320);
    EXPECT_TRUE(waitFor([&] {
        const ConfigSettings s = stored();
        return s.windowMode == WINDOW_MODE_MINI && geometryOf(s.miniGeometry) == QRect(90, 100, 500, 320);
    }));
}

// With the settings folder gone (a file in its place: a share gone, a full or read-only
// disk), every move, resize and maximise saves and fails. The operator hears it in one
// box, not in one box more per resize; once a save has succeeded again, the next
// failure gets its box, unless the first is still open: then that one tells it.
TEST_F(WindowTest, ASettingsFolderThatFailsGetsOneBoxAcrossResizesAndMaximiseAndOneMoreAfterItMended)
{
    MainWindow& w = window();
    w.showNormal();
    // The reporter gets a function and not a pointer, so the parent of a box is looked up when the
    // box is needed and a window replaced meanwhile is not used.
    installSettingsErrorReporter([this]() -> QWidget* { return m_window.get(); });
    QStringList boxes;
    // Collects the label texts of each box and rejects it at once. A dialog of another type is
    // noted as "?", so it still counts but cannot pass the text checks.
    ModalRunner::ScopedDialogHook hook([&boxes](QDialog& dialog) {
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            texts << label->text();
        }
        boxes << (qobject_cast<MessageDialog*>(&dialog) ? texts.join(QLatin1Char('|')) : QStringLiteral("?"));
        return int(QDialog::Rejected);
    });
    const QString folder = ConfigFile::directory();
    const QString movedAway = folder + QStringLiteral(".away");
    // Moves the folder aside and puts a plain file under its name, so saving into it fails
    // whatever rights the tests run with; read-only permissions would not stop root. An old
    // moved-away copy is removed first, because the rename fails if its target exists.
    const auto breakFolder = [&] {
        QDir(movedAway).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().rename(folder, movedAway));
        QFile inTheWay(folder);
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    };
    // Takes the file out of the way before the folder moves back to its name. The folder returns
    // with the settings it held, so a later load starts from the last good save.
    const auto mendFolder = [&] {
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(movedAway, folder));
    };
    // Counts the failure lines in the log. They come for each failed save, also for those without
    // a box, which is what lets the test wait for a failure the operator does not see.
    const auto failures = [this] { return m_log.text().count(QStringLiteral("CONFIG: The settings were not saved")); };
    // Let the saves of the window's showing settle first.
    EXPECT_TRUE(waitFor([&] {
        ConfigSettings s;
        ConfigFile::load(s);
        return s.windowMode == WINDOW_MODE_NORMAL;
    }));

    ASSERT_NO_FATAL_FAILURE(breakFolder());
    // Each a size the window takes (none below its minimum).
    const std::function<void()> changes[] = {
        [&] { w.setGeometry(20, 30, 1100, 760); }, [&] { w.setGeometry(25, 30, 1110, 770); },
        [&] { w.showMaximized(); },                [&] { w.showNormal(); },
        [&] { w.setGeometry(30, 35, 1120, 780); }, [&] { w.setGeometry(35, 40, 1130, 790); },
    };
    // Waits for the failure of one change before making the next. Made in one go, the changes
    // could be saved together, and one box would then prove nothing about repeated failures.
    for (const auto& change : changes) {
        const int before = failures();
        change();
        EXPECT_TRUE(waitFor([&] { return failures() > before; }));
    }
    // Six changes failed by now and one box came. The texts are printed on a mismatch to show
    // which boxes were too many.
    ASSERT_EQ(1, boxes.size()) << boxes.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Settings file error"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("The settings were not saved"))) << boxes[0].toStdString();

    // Mended, the next change is saved without a word; failing again is told again.
    ASSERT_NO_FATAL_FAILURE(mendFolder());
    // Finding this rectangle in the file proves a save succeeded, which is what allows the next
    // failure to have a box again.
    w.setGeometry(40, 45, 1140, 800);
    EXPECT_TRUE(waitFor([&] {
        ConfigSettings s;
        ConfigFile::load(s);
        QWidget probe;
        probe.restoreGeometry(s.normalGeometry);
        return probe.geometry() == QRect(40, 45, 1140, 800);
    }));
    EXPECT_EQ(1, boxes.size());
    ASSERT_NO_FATAL_FAILURE(breakFolder());
    // Taken after the folder is broken and before the change, so the wait ends with the failure
    // this change causes.
    const int before = failures();
    w.setGeometry(45, 50, 1150, 810);
    EXPECT_TRUE(waitFor([&] { return failures() > before; }));
    EXPECT_EQ(2, boxes.size());

    // Mended and failing again while the operator has not closed the box yet: the
    // open box says the new failure, and no second box is stacked over it.
    const auto savedAs = [](const QRect& geometry) {
        // Tells whether the file holds the given Normal geometry; used to be sure of a successful
        // save, both before the box opens and while it is open.
        ConfigSettings s;
        ConfigFile::load(s);
        QWidget probe;
        probe.restoreGeometry(s.normalGeometry);
        return probe.geometry() == geometry;
    };
    ASSERT_NO_FATAL_FAILURE(mendFolder());
    w.setGeometry(50, 55, 1160, 820);
    ASSERT_TRUE(waitFor([&] { return savedAs(QRect(50, 55, 1160, 820)); }));
    ASSERT_NO_FATAL_FAILURE(breakFolder());
    // Counts the dialogs in the block below, apart from boxes: the inner hook takes them over from
    // the outer one, so boxes must still be 2 afterwards.
    int opened = 0;
    QString updated;
    {
        // Plays the operator who leaves the box open: the folder is mended, a save succeeds, the
        // folder breaks and a save fails, all before the hook returns. A second dialog would call
        // the hook again while it is still running; it is counted and rejected at once.
        ModalRunner::ScopedDialogHook open([&](QDialog& dialog) {
            if (++opened > 1) {
                return int(QDialog::Rejected);
            }
            QLabel* message = dialog.findChild<QLabel*>(QStringLiteral("messageLabel"));
            EXPECT_NE(nullptr, message);
            if (!message) {
                return int(QDialog::Rejected);
            }
            EXPECT_TRUE(message->text().contains(QStringLiteral("The settings were not saved")))
                << message->text().toStdString();
            // Emptied, so that a text found here later can come only from the new failure.
            message->clear();
            mendFolder();
            w.setGeometry(55, 60, 1170, 830);
            // A successful save has to lie between the two failures; without it the second one
            // would be a repeat and not need telling.
            EXPECT_TRUE(waitFor([&] { return savedAs(QRect(55, 60, 1170, 830)); }));
            breakFolder();
            const int failed = failures();
            w.setGeometry(60, 65, 1180, 840);
            EXPECT_TRUE(waitFor([&] { return failures() > failed; }));
            // Read before the hook returns, while the dialog is still there for certain.
            updated = message->text();
            return int(QDialog::Rejected);
        });
        const int failed = failures();
        // The failure that opens the box. The wait asks for both signs, since the box and the log
        // line are separate effects of it.
        w.setGeometry(65, 70, 1190, 850);
        EXPECT_TRUE(waitFor([&] { return opened > 0 && failures() > failed; }));
    }
    EXPECT_EQ(1, opened);
    EXPECT_TRUE(updated.contains(QStringLiteral("The settings were not saved"))) << updated.toStdString();
    EXPECT_EQ(2, boxes.size());

    // Leaves the settings folder in place for the tests that follow, and takes the reporter away:
    // it is not owned by the fixture, yet its function uses the fixture's window.
    ASSERT_NO_FATAL_FAILURE(mendFolder());
    ConfigFile::setErrorReporter(nullptr);
}

// Covers two ways the geometry changes from outside: a desktop that became smaller, and the mouse.
// The mouse events are built by hand, because the position on the screen decides where a dragged
// window goes.
TEST_F(WindowTest, DesktopResizeShrinksWithoutMovingAndTheMouseMovesAndResizesInNormalModeOnly)
{
    MainWindow& w = window();
    // Mini, because the minimum size of Normal mode is wider and higher than this 800 x 600
    // screen, and the window could not shrink to it.
    w.showMiniMode();
    w.setGeometry(100, 50, 900, 700);
    w.onDesktopResized();
    // The size is cut from 900 x 700 to the 800 x 600 of the screen. The position stays, even
    // though the window now reaches past the right and lower edge.
    EXPECT_EQ(QRect(100, 50, 800, 600), w.geometry());
    w.showNormal();

    w.setGeometry(10, 10, 1030, 730);
    // A press at the window's (0, 0) starts no drag.
    QMouseEvent press0(QEvent::MouseButtonPress, QPoint(0, 0), w.mapToGlobal(QPoint(0, 0)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press0);
    QMouseEvent move0(QEvent::MouseMove, QPoint(40, 40), w.mapToGlobal(QPoint(40, 40)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The move is sent with the left button held, as in a drag; the window stays because the press
    // before it did not start one.
    QApplication::sendEvent(&w, &move0);
    EXPECT_EQ(QPoint(10, 10), w.pos());
    // Ends the first press, so that the next one is judged by itself.
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));

    // A press inside the content drags the window.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(500, 300), w.mapToGlobal(QPoint(500, 300)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    // Where the window's corner should end up. The press was at (500, 300) in the window, so the
    // mouse has to be at (560, 335) on the screen for the corner to land on (60, 35), 50 right of
    // and 25 below its start at (10, 10).
    const QPoint target(60, 35);
    QMouseEvent move(QEvent::MouseMove, QPoint(550, 325), target + QPoint(500, 300), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    EXPECT_EQ(target, w.pos());
    QTest::mouseRelease(&w, Qt::LeftButton);

    w.showMaximized();
    const QRect maximized = w.geometry();
    // The same two events that moved the window above now have no effect, so the difference lies
    // in the mode.
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &move);
    EXPECT_EQ(maximized, w.geometry());
}

// Switches the lock by its setting, as the setup does, and checks what comes with it: mode,
// geometry, close button, staying on top and the swallowed keys. Then it is switched off, tried
// from Maximized, and tried with a lock that fails.
TEST_F(WindowTest, LockOverAllWindowsFollowsTheSettingAndAFailedLockLeavesEverythingOff)
{
    MainWindow& w = loggedIn();
    w.setGeometry(20, 20, 1040, 720);
    // The geometry to come back to: the lock maximizes the window, and switching it off has to
    // undo that.
    const QRect normal = w.geometry();
    QPushButton* close = w.menuPanel()->button("closeButton");

    setting(QStringLiteral("vs_enable_over_all_windows_mode"), true);
    EXPECT_TRUE(w.isOverAllWindowsMode());
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode());
    // Without the lock the maximized window ends one pixel short of the screen; locked, it covers
    // that last row too.
    EXPECT_EQ(screenRect(), w.maximizedRect()) << "the whole screen while locked";
    EXPECT_EQ(screenRect().topLeft(), w.pos());
    EXPECT_TRUE(close->isHidden());
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Elsewhere this call would toggle back to Normal.
    w.showMaximized();
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode()) << "stays maximized while locked";

    // The lock swallows the combinations that would leave the window, and refuses the
    // window manager's close request.
    KeyProbe probe;
    // The last three rows are the counter-examples: Alt by itself, a plain letter and Escape
    // without a modifier still reach the widget. Escape is swallowed only together with Ctrl or
    // Alt, so the modifier matters as well as the key.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool swallowed;
    } keys[] = {
        {Qt::Key_F4, Qt::AltModifier, true},          {Qt::Key_Tab, Qt::AltModifier, true},
        {Qt::Key_Escape, Qt::ControlModifier, true},  {Qt::Key_Escape, Qt::AltModifier, true},
        {Qt::Key_Delete, Qt::AltModifier, true},      {Qt::Key_Super_L, Qt::NoModifier, true},
        {Qt::Key_Super_R, Qt::NoModifier, true},      {Qt::Key_Alt, Qt::AltModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},           {Qt::Key_Escape, Qt::NoModifier, false},
    };
    // The release is tried as well as the press; a widget that got one without the other would see
    // half a key stroke. The probe is no part of the main window, so the lock is shown to work
    // across the program's widgets.
    for (const auto& k : keys) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            probe.received = 0;
            QKeyEvent event(type, k.key, k.modifiers);
            QApplication::sendEvent(&probe, &event);
            EXPECT_EQ(k.swallowed ? 0 : 1, probe.received) << k.key;
        }
    }
    QCloseEvent request;
    // As the window system delivers it.
    QSpontaneKeyEvent::setSpontaneous(&request);
    QApplication::instance()->notify(&w, &request);
    EXPECT_TRUE(w.isVisible());

    // Switching off undoes the steps of switching on: the mode and geometry from before come back,
    // the close button shows again and the hook is gone.
    setting(QStringLiteral("vs_enable_over_all_windows_mode"), false);
    EXPECT_FALSE(w.isOverAllWindowsMode());
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode());
    EXPECT_EQ(normal, w.geometry());
    EXPECT_FALSE(close->isHidden());
    EXPECT_FALSE(w.windowLock()->isInstalled());

    // From Maximized: on and off leaves it Maximized.
    w.showMaximized();
    // The mode before the lock is Maximized this time, so switching off must not end in Normal.
    // The maximized area is again one pixel short of the screen.
    setting(QStringLiteral("vs_enable_over_all_windows_mode"), true);
    setting(QStringLiteral("vs_enable_over_all_windows_mode"), false);
    EXPECT_EQ(WINDOW_MODE_MAXIMIZED, w.windowMode());
    EXPECT_EQ(screenRect().adjusted(0, 0, 0, -1), w.maximizedRect());
    w.showNormal();

    // A lock that cannot be set: the error, and nothing switched on.
    w.setWindowLock(std::make_unique<FailingLock>(&w));
    QStringList shown;
    {
        // Stands in for the operator while the setting is changed; the block ends the hook right
        // after it.
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            QStringList texts;
            for (const QLabel* label : d.findChildren<QLabel*>()) {
                texts << label->text();
            }
            shown << texts.join(QStringLiteral("|"));
            return 0;
        });
        setting(QStringLiteral("vs_enable_over_all_windows_mode"), true);
    }
    // One error box, and the window as it was before: a failed hook must not leave a maximized
    // window without a close button.
    ASSERT_EQ(1, shown.size());
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Error|")));
    EXPECT_TRUE(shown.first().contains(QStringLiteral("|Can't set low-level hook")));
    EXPECT_FALSE(w.isOverAllWindowsMode());
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode());
    EXPECT_FALSE(close->isHidden());
    // Switching off after the failure ends nothing.
    setting(QStringLiteral("vs_enable_over_all_windows_mode"), false);
    EXPECT_FALSE(w.isOverAllWindowsMode());
}

// The login errors share one list of servers already told about, kept by endpoint and not by kind
// of error. The alarm balloon and the tray menu are checked on the same window afterwards.
TEST_F(WindowTest, LoginErrorNoticesOncePerEndpointUntilTheTimerClearsAndOtherBalloons)
{
    MainWindow& w = window();
    TrayBox* tray = w.trayBox();
    EXPECT_EQ(QStringLiteral("QuorelDirurodo Client application"), tray->trayIcon()->toolTip());
    ServerInfo a;
    a.connection = ServerConnectionInfoEx("127.0.0.1", 9001, "", "", "A", "l", "p", 0, 0);
    ServerInfo b;
    b.connection = ServerConnectionInfoEx("127.0.0.1", 9002, "", "", "B", "l", "p", 0, 0);
    // Both servers have the same address and differ in the port. The test makes sense only if that
    // gives two endpoints.
    ASSERT_NE(a.GetEndpoint(), b.GetEndpoint());
    const QString ea = QString::fromStdString(a.GetEndpoint());
    const QString eb = QString::fromStdString(b.GetEndpoint());

    w.notifyPasswordError(a);
    EXPECT_EQ(ea + QStringLiteral(": Password error"), tray->lastMessage());
    EXPECT_EQ(QStringLiteral("QuorelDirurodo Client"), tray->lastTitle());
    EXPECT_EQ(QSystemTrayIcon::Information, tray->lastIcon());
    // Another error of the same server is held back: the count stays at 1, although "Too many
    // users" was not shown for it before.
    w.notifyMaxUsers(a);
    EXPECT_EQ(1, tray->messageCount());
    w.notifyMaxUsers(b);
    EXPECT_EQ(eb + QStringLiteral(": Too many users"), tray->lastMessage());
    EXPECT_EQ(2, tray->messageCount());
    // Makes the servers count as not told yet, so the next error of the first one is shown again.
    w.clearNotifiedServers();
    w.notifyUserHasNoRights(a);
    EXPECT_EQ(ea + QStringLiteral(": User has no rights to connect to this DVR"), tray->lastMessage());

    w.notifyAlarmMessage(QStringLiteral("Motion on 1"));
    EXPECT_EQ(QStringLiteral("ALARM TAB"), tray->lastTitle());
    EXPECT_EQ(QSystemTrayIcon::Warning, tray->lastIcon());
    // Emits the tray box's signal as a click on the balloon would. The text of the last alarm then
    // has to be on the clipboard.
    tray->messageClicked();
    EXPECT_EQ(QStringLiteral("Motion on 1"), QGuiApplication::clipboard()->text());

    // The tray menu: mini mode, maximize, separator, quit, enabled by mode.
    const QList<QAction*> entries = tray->menu()->actions();
    // ASSERT, since the entries are read by position below.
    ASSERT_EQ(4, entries.size());
    EXPECT_EQ(QStringLiteral("Mi&ni mode"), entries.at(0)->text());
    EXPECT_EQ(QStringLiteral("Ma&ximize"), entries.at(1)->text());
    EXPECT_TRUE(entries.at(2)->isSeparator());
    EXPECT_EQ(QStringLiteral("&Quit"), entries.at(3)->text());
    w.showMiniMode();
    // The entries are brought up to date just before the menu shows, so a test has to call this
    // after each change of mode. The entry of the present mode is disabled.
    tray->prepareBeforeShow();
    EXPECT_FALSE(entries.at(0)->isEnabled());
    EXPECT_TRUE(entries.at(1)->isEnabled());
    // Twice on purpose: from Mini the first call only returns to Normal, and the second one
    // maximizes.
    w.showMaximized();
    w.showMaximized();
    ASSERT_TRUE(w.isMaximizedMode());
    tray->prepareBeforeShow();
    EXPECT_TRUE(entries.at(0)->isEnabled());
    EXPECT_FALSE(entries.at(1)->isEnabled());
    entries.at(0)->trigger();
    EXPECT_EQ(WINDOW_MODE_MINI, w.windowMode());
}

// Two kinds of waiting with opposite timing: the UI panel shows at once and a timer takes it away,
// while the device panel waits for its timer before it shows, so that quick answers do not make it
// flicker.
TEST_F(WindowTest, WaitPanelsShowAroundBlockingWorkAndTheDeviceWaitOnlyAfterASecond)
{
    MainWindow& w = window();
    w.execWaitPanel("test");
    EXPECT_TRUE(w.uiWaitPanel()->isVisible());
    EXPECT_TRUE(w.isUiWaitTimerRunning());
    // A second call while the panel is still open must not show it anew; the log counts below
    // would be 2 if it did.
    w.execWaitPanel("test");
    EXPECT_TRUE(waitFor([&] { return !w.isUiWaitTimerRunning(); }));
    EXPECT_FALSE(w.uiWaitPanel()->isVisible());
    // The log tells when the panel, which swallows the clicks on the window, shows and goes.
    EXPECT_EQ(1, m_log.text().count(QStringLiteral("MAINWINDOW: UI wait panel shown")));
    EXPECT_EQ(1, m_log.text().count(QStringLiteral("MAINWINDOW: UI wait panel closed")));

    w.showWaitDeviceResponsePanel(true);
    // Asking twice keeps one wait running, which a single false ends.
    w.showWaitDeviceResponsePanel(true);
    EXPECT_TRUE(w.isDvrWaitTimerRunning());
    w.showWaitDeviceResponsePanel(false);
    EXPECT_FALSE(w.isDvrWaitTimerRunning());
    // Longer than the second the timer takes, so a timer that had survived the cancel would have
    // shown the panel by now.
    QTest::qWait(1200);
    EXPECT_FALSE(w.dvrWaitPanel()->isVisible());

    // The same request without a cancel, as the counterpart: now the panel does come.
    w.showWaitDeviceResponsePanel(true);
    EXPECT_TRUE(waitFor([&] { return w.dvrWaitPanel()->isVisible(); }));
    w.showWaitDeviceResponsePanel(false);
}

TEST_F(WindowTest, AutologinLogsInWithoutTheDialogAndTheDialogAsksOtherwise)
{
    // The last argument marks this account for the automatic login.
    addAccount(QStringLiteral("guard"), QStringLiteral("g-pw"), UserRightsRecord(), true);
    MainWindow& w = window();
    int asked = 0;
    bool shadowWhileShown = false;
    // Counts the login dialogs and shows each for a moment, because the shadow behind it is tied
    // to the dialog being shown. Returning 0 leaves the login undone.
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        ++asked;
        d.show();
        shadowWhileShown = w.loginShadow()->isVisible();
        d.hide();
        return 0;
    });
    w.showLoginDialog();
    // The marked account logs in without a dialog.
    EXPECT_EQ(0, asked);
    EXPECT_EQ(QStringLiteral("guard"), m_controller->currentUserName());
    EXPECT_EQ(QStringLiteral("Logged as guard"), w.menuPanel()->button("eventButton")->text());

    // The argument asks for the dialog even though an account is marked for automatic login.
    w.showLoginDialog(true);
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(shadowWhileShown);
    EXPECT_FALSE(w.loginShadow()->isVisible());

    // Logout offers the autologin user again with the box checked.
    w.logout();
    // Logging out brings the dialog up by itself, hence the second count. The automatic login must
    // not run here, or the user could not get out.
    EXPECT_EQ(2, asked);
    EXPECT_TRUE(m_controller->currentUserName().isEmpty());
    EXPECT_EQ(QStringLiteral("guard"), w.loginDialog()->findChild<QLineEdit*>(QStringLiteral("loginEdit"))->text());
    EXPECT_TRUE(w.loginDialog()->findChild<QCheckBox*>(QStringLiteral("autologinCheck"))->isChecked());

}

// A stored recorder password that this workstation cannot read (stored with another
// workstation's key): the login through the login dialog shows one error box over the
// window, naming that recorder once, while the other recorder's channels come and the
// recorders are read again for each of them.
TEST_F(WindowTest, ARecorderPasswordThatCannotBeReadIsToldInOneBoxAtTheLogin)
{
    // Four channels against one: the number 4 identifies Yard's channels when the session is
    // checked later.
    recsim::RecorderSimulator yard(recsim::Config::Make(4, kRecorderLogin, kRecorderPassword));
    recsim::RecorderSimulator gate(recsim::Config::Make(1, kRecorderLogin, kRecorderPassword));
    ASSERT_TRUE(yard.Start());
    ASSERT_TRUE(gate.Start());
    const auto noRights = [](int, ChannelRecord&) {};
    StoredRecorder readable;
    ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Yard"), yard.Port(), 0, noRights, readable));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The key file is switched only around storing Gate. Its password is then encrypted with a key
    // that the login does not have, while Yard was stored before the switch and stays readable.
    SecretCipher::setKeyFile(elsewhere.path() + QStringLiteral("/device.key"));
    StoredRecorder unreadable;
    storeRecorder(QStringLiteral("Gate"), gate.Port(), 0, noRights, unreadable);
    SecretCipher::setKeyFile(QString());
    // Checked after the key file is set back, and not wrapped around storeRecorder: a failure
    // there would otherwise end the test with the foreign key file still set for the tests that
    // follow.
    ASSERT_FALSE(HasFatalFailure());

    MainWindow& w = window();
    installDatabaseErrorReporter([this]() -> QWidget* { return m_window.get(); });
    // Takes the reporter away also when an ASSERT below leaves the test early.
    struct Reset {
        ~Reset() { DatabaseManager::setErrorReporter(nullptr); }
    } reset;
    QStringList boxes;
    // Sees both kinds of dialog: the login dialog is filled in and submitted as a user would do
    // it, and whatever else comes is taken as a message box and recorded.
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        if (auto* login = qobject_cast<LoginDialog*>(&d)) {
            login->findChild<QLineEdit*>(QStringLiteral("loginEdit"))->setText(QStringLiteral("admin"));
            login->findChild<QLineEdit*>(QStringLiteral("passEdit"))->setText(QStringLiteral("adm"));
            login->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
            return login->result();
        }
        const QLabel* message = d.findChild<QLabel*>(QStringLiteral("messageLabel"));
        boxes << (message ? message->text() : d.objectName());
        // The box has to belong to the main window, not to the login dialog that is about to
        // close.
        EXPECT_EQ(&w, d.parentWidget());
        return 0;
    });
    w.showLoginDialog(true);
    ASSERT_EQ(QStringLiteral("admin"), m_controller->currentUserName());
    // The number of channels the session holds for Yard, or -1 while the recorder is not in the
    // session, so "not there" differs from "no channels yet".
    const auto sessionChannels = [&] {
        for (const DeviceRecord& d : m_controller->userSession()->userDevices()) {
            if (d.name == QLatin1String("Yard")) {
                return d.channels.size();
            }
        }
        return -1;
    };
    // The channels come over a connection to the simulator, so this may take a while. By then the
    // recorders have been read again, which is when a second box could appear.
    ASSERT_TRUE(waitFor([&] { return sessionChannels() == 4; }, 60000));
    // Lets events that are already queued run, so a late box is counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(1, boxes.size()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("cannot be read"))) << boxes[0].toStdString();
    EXPECT_EQ(1, boxes[0].count(QStringLiteral("Gate"))) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("Yard"))) << boxes[0].toStdString();
}

// Tries the three setup dialogs first with an account without rights, then as admin. The hook
// closes each dialog at once and keeps its object name, so the list shows which ones opened and in
// what order.
TEST_F(WindowTest, SetupDialogsOpenOnlyWithTheirRights)
{
    addAccount(QStringLiteral("viewer"), QStringLiteral("v-pw"), UserRightsRecord());
    MainWindow& w = loggedIn(QStringLiteral("viewer"), QStringLiteral("v-pw"));
    QStringList opened;
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        opened << d.objectName();
        return 0;
    });
    w.showUserSetupDialog();
    w.showClientSetupDialog();
    w.showDeviceConnectionsDialog();
    EXPECT_TRUE(opened.isEmpty());
    // A refusal is silent on screen but leaves a warning in the log, one for each of the three
    // calls.
    EXPECT_EQ(3, m_log.text().count(QStringLiteral("[WARN] MAINWINDOW:")));

    m_controller->logout();
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    w.showUserSetupDialog();
    w.showClientSetupDialog();
    // Opened a second time, since a dialog has to open again after it was closed.
    w.showClientSetupDialog();
    w.showDeviceConnectionsDialog();
    EXPECT_EQ((QStringList{QStringLiteral("UserSetupDialog"), QStringLiteral("ClientSetupDialog"),
                           QStringLiteral("ClientSetupDialog"), QStringLiteral("DeviceConnectionsDialog")}),
              opened);
}

// Runs the whole exit: the quit signal, the saved state in the settings file, and the log of the
// steps up to the window's destruction.
TEST_F(WindowTest, ExitSavesTheStateLogsItsStepsAndTheQuitAnswerEndsTheProgram)
{
    MainWindow& w = loggedIn();
    w.setGeometry(40, 30, 1060, 740);
    // Emitted directly, in place of the user answering the quit question with yes.
    emit w.loginDialog()->quitRequested();
    // The exit does not run within the signal alone, so the test waits. A disabled window is taken
    // as the sign that it has run.
    EXPECT_TRUE(waitFor([&] { return !w.isEnabled(); }));
    EXPECT_EQ(QStringLiteral("Closing application..."), w.trayBox()->lastMessage());
    EXPECT_EQ(nullptr, w.uiWaitPanel());
    EXPECT_EQ(nullptr, w.dvrWaitPanel());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(m_controller->userSession()->isReady());

    ConfigSettings stored;
    // Reads the file before the window is destroyed, so the state must have been saved by the exit
    // itself.
    ConfigFile::load(stored);
    EXPECT_EQ(WINDOW_MODE_NORMAL, stored.windowMode);
    QWidget probe;
    probe.restoreGeometry(stored.normalGeometry);
    EXPECT_EQ(QRect(40, 30, 1060, 740), probe.geometry());

    m_controller->setMainWindow(nullptr);
    // The last two log lines are written when the window is destroyed, so the log is read after
    // this.
    m_window.reset();
    const QString log = m_log.text();
    // Each search starts where the last line was found, which checks the order and not just the
    // presence. A line that is not found leaves the position alone, so the following ones are
    // still tested.
    int at = 0;
    for (const char* line : {"START EXIT!!!!!!!!", "CLOSE", "FINAL SAVING:", "~FINAL SAVING", "~CLOSE", "~EXIT!!!!!!",
                             "START DESTROYING", "XXX DESTROYED XXX"}) {
        const int next = log.indexOf(QLatin1String(line), at);
        EXPECT_GE(next, 0) << line;
        at = next < 0 ? at : next;
    }
}

// Tabs that change while a mode without the tab bar is on (a login in Mini mode, a tab
// added, renamed or closed meanwhile) are shown whole once the mode is left, each within
// the bar, in rounds: the bar kept the size it had before, so that it showed one tab
// with arrows until the next login.
TEST_F(WindowTest, TabsChangedInAModeWithoutTheTabBarAreShownWholeOnceItIsLeft)
{
    MainWindow& w = window();
    w.showNormal();
    QTabBar* bar = w.tabPanel()->tabBar();
    QPushButton* mini = w.menuPanel()->button("miniModeButton");
    QPushButton* maximize = w.menuPanel()->button("maximizeButton");
    QPushButton* fullScreen = w.menuPanel()->button("fullScreenButton");
    ASSERT_TRUE(mini && maximize && fullScreen);
    CentralPanel* views = w.centralPanel();
    // Every tab at its full width, side by side within the bar (the tabs tried here
    // fit the bar of this screen).
    const auto whole = [&] {
        int sum = 0;
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            if (!bar->rect().contains(tab)) {
                return false;
            }
            sum += tab.width();
        }
        return bar->count() > 0 && sum == bar->sizeHint().width() && bar->isVisible();
    };
    // Describes the bar for the failure message: its width against the wanted one, then each tab
    // with its x and width.
    const auto said = [&] {
        QString text = QStringLiteral("bar %1 of %2:").arg(bar->width()).arg(bar->sizeHint().width());
        for (int i = 0; i < bar->count(); ++i) {
            text += QStringLiteral(" [%1 %2+%3]").arg(bar->tabText(i)).arg(bar->tabRect(i).x()).arg(bar->tabRect(i).width());
        }
        return text.toStdString();
    };

    // The order matters: the login comes first because full screen needs a cameras view, and each
    // "closed" removes the last tab. In both modes one tab is added and one closed, so the number
    // of tabs does not grow from round to round.
    const struct {
        const char* change;
        bool fullScreen;  // else Mini
        std::function<void()> act;
    } cases[] = {
        {"a login", false, [&] { ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm"))); }},
        {"a tab added", false, [&] { addCamerasTab(views, QStringLiteral("Yard")); }},
        {"a tab renamed longer", false, [&] { views->renameView(0, QStringLiteral("Entrance and parking")); }},
        {"a tab closed", false, [&] { views->removeView(views->count() - 1); }},
        {"a tab added", true, [&] { addCamerasTab(views, QStringLiteral("Gate")); }},
        {"a tab renamed longer", true, [&] { views->renameView(1, QStringLiteral("Gate and loading bay")); }},
        {"a tab closed", true, [&] { views->removeView(views->count() - 1); }},
    };
    for (int round = 1; round <= 3; ++round) {
        for (const auto& c : cases) {
            // The user stays logged in after the first round, so the login cannot be repeated.
            if (round > 1 && std::string(c.change) == "a login") {
                continue;
            }
            SCOPED_TRACE(std::string(c.change) + (c.fullScreen ? " in full screen" : " in Mini") + ", round " +
                         std::to_string(round));
            QTest::mouseClick(c.fullScreen ? fullScreen : mini, Qt::LeftButton);
            ASSERT_EQ(c.fullScreen ? WINDOW_MODE_FULLSCREEN : WINDOW_MODE_MINI, w.windowMode());
            ASSERT_TRUE(w.tabPanel()->isHidden());
            // An ASSERT inside the function only leaves that function; this wrapper makes the test
            // stop as well.
            ASSERT_NO_FATAL_FAILURE(c.act());
            // Lets the changes work through while the bar is still hidden; that is the situation
            // under test, not a change that arrives after the mode is left.
            QCoreApplication::processEvents();
            if (c.fullScreen) {
                QTest::keyClick(&w, Qt::Key_Escape);
            } else {
                // Mini came from Normal: the maximize button goes back there.
                QTest::mouseClick(maximize, Qt::LeftButton);
            }
            ASSERT_EQ(WINDOW_MODE_NORMAL, w.windowMode());
            // The layout settles after the mode has changed, so the bar is polled; the description
            // is added if it does not get there.
            EXPECT_TRUE(waitFor(whole, 30000)) << said();
        }
    }
}

// The members that do one step of the modes by themselves: the mode slot of a mode
// (a full-screen request without a cameras tab does nothing, unlike a stored state's),
// the minimum size of a mode, and the Normal geometry kept only in Normal mode.
TEST_F(WindowTest, ModeStepsByThemselves)
{
    MainWindow& w = window();
    w.showNormal();
    // Each row starts in the mode the row before it ended in. NONE leads from Mini to Normal; the
    // full-screen request and the unknown number 7 both find Normal and leave it there.
    const struct {
        WindowMode asked;
        WindowMode shown;
    } modes[] = {
        {WINDOW_MODE_MAXIMIZED, WINDOW_MODE_MAXIMIZED}, {WINDOW_MODE_NORMAL, WINDOW_MODE_NORMAL},
        {WINDOW_MODE_MINI, WINDOW_MODE_MINI},           {WINDOW_MODE_NONE, WINDOW_MODE_NORMAL},
        {WINDOW_MODE_FULLSCREEN, WINDOW_MODE_NORMAL},   {static_cast<WindowMode>(7), WINDOW_MODE_NORMAL},
    };
    for (const auto& m : modes) {
        w.showMode(m.asked);
        EXPECT_EQ(m.shown, w.windowMode()) << m.asked;
    }

    w.applyMinimumSize(WINDOW_MODE_MINI);
    EXPECT_EQ(QSize(320, 240), w.minimumSize());
    // Full screen shares the minimum size of Normal mode; Mini is the one with its own.
    w.applyMinimumSize(WINDOW_MODE_FULLSCREEN);
    EXPECT_EQ(QSize(1024, 718), w.minimumSize());
    EXPECT_EQ(WINDOW_MODE_NORMAL, w.windowMode()) << "the size only";

    // Normal mode given again returns to the geometry kept last.
    w.setGeometry(30, 40, 1050, 730);
    w.saveNormalGeometry();
    // Moved away from the geometry just kept, and not kept itself, so the two can be told apart
    // below.
    w.setGeometry(60, 70, 1100, 740);
    // The mode is Normal already; the second argument has it applied all the same, which brings
    // back (30, 40).
    w.setWindowMode(WINDOW_MODE_NORMAL, true);
    EXPECT_EQ(QRect(30, 40, 1050, 730), w.geometry());
    // Maximized, the geometry it came from stays the one to return to.
    w.setGeometry(50, 60, 1060, 735);
    w.showMaximized();
    // In Maximized this must not overwrite the kept geometry, or leaving the mode would give a
    // window as large as the maximized one.
    w.saveNormalGeometry();
    w.showNormal();
    EXPECT_EQ(QRect(50, 60, 1060, 735), w.geometry());

    // The controller shows the window in a state it is given.
    QWidget probe;
    probe.setGeometry(70, 80, 400, 300);
    // The Normal geometry is left out here; only what Mini needs is given.
    MainWindowState mini;
    mini.miniGeometry = probe.saveGeometry();
    mini.windowMode = WINDOW_MODE_MINI;
    m_controller->applyMainWindowState(mini);
    EXPECT_EQ(WINDOW_MODE_MINI, w.windowMode());
    EXPECT_EQ(QRect(70, 80, 400, 300), w.geometry());
    // From here on the controller has no window, so the default state applied next must change
    // nothing, and the window stays in Mini.
    m_controller->setMainWindow(nullptr);
    MainWindowState normal;
    m_controller->applyMainWindowState(normal);
    EXPECT_EQ(WINDOW_MODE_MINI, w.windowMode()) << "a controller without a window shows nothing";
}

// The lock's flag alone: the hook follows it, and nothing else of the lock does (the
// mode, the menu's buttons, being on top); a lock that cannot be set leaves it off
// without a word.
TEST_F(WindowTest, TheLockFlagAloneSetsTheHookOnly)
{
    MainWindow& w = loggedIn();
    QPushButton* close = w.menuPanel()->button("closeButton");
    int boxes = 0;
    ModalRunner::ScopedDialogHook hook([&](QDialog&) {
        ++boxes;
        return 0;
    });
    const struct {
        const char* what;
        WindowMode mode;
        bool lockWorks;
    } cases[] = {
        {"normal", WINDOW_MODE_NORMAL, true},
        {"maximized", WINDOW_MODE_MAXIMIZED, true},
        {"no lock", WINDOW_MODE_NORMAL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lockWorks) {
            // A fresh lock for each case, so none starts with a hook left over from the one
            // before.
            w.setWindowLock(std::make_unique<WindowLock>(&w));
        } else {
            w.setWindowLock(std::make_unique<FailingLock>(&w));
        }
        w.showMode(c.mode);
        EXPECT_EQ(c.lockWorks, w.setOverAllWindowsFlag(true));
        EXPECT_EQ(c.lockWorks, w.isOverAllWindowsMode());
        EXPECT_EQ(c.lockWorks, w.windowLock()->isInstalled());
        // Asks for the state the flag already has, which is on with a working lock and off with a
        // failing one; both answer false.
        EXPECT_FALSE(w.setOverAllWindowsFlag(c.lockWorks)) << "no change";
        EXPECT_EQ(c.mode, w.windowMode());
        EXPECT_FALSE(close->isHidden());
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Switching off counts as a change only if the lock had been on before.
        EXPECT_EQ(c.lockWorks, w.setOverAllWindowsFlag(false));
        EXPECT_FALSE(w.isOverAllWindowsMode());
        EXPECT_FALSE(w.windowLock()->isInstalled());
        EXPECT_EQ(c.mode, w.windowMode());
    }
    // The counter runs over the three cases together, so the two working locks must not open a
    // box.
    EXPECT_EQ(1, boxes) << "the failed hook tells it as the lock does";
}

// The wait panels at once, without their timers.
TEST_F(WindowTest, WaitPanelsShownAndClosedAtOnce)
{
    MainWindow& w = window();
    // Pairs each panel with the call that switches it, so both go through the same checks.
    const struct {
        const char* what;
        WaitPanel* panel;
        std::function<void(bool)> show;
    } panels[] = {
        {"device", w.dvrWaitPanel(), [&](bool on) { w.showDvrWaitPanelNow(on); }},
        {"UI", w.uiWaitPanel(), [&](bool on) { w.showUiWaitPanel(on); }},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.what);
        p.show(true);
        EXPECT_TRUE(p.panel->isVisible());
        EXPECT_FALSE(w.isDvrWaitTimerRunning());
        EXPECT_FALSE(w.isUiWaitTimerRunning());
        p.show(false);
        EXPECT_FALSE(p.panel->isVisible());
    }
}

// The window's style sheet comes from the skin folder it is given, with or without a
// slash at its end; a folder without the sheet keeps the one shown.
TEST_F(WindowTest, TheStyleSheetFollowsTheSkinFolder)
{
    MainWindow& w = window();
    // The sheet of the real skin, which the last case has to bring back.
    const QString own = w.styleSheet();
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir empty;
    // The third folder is left without a sheet on purpose. The border is 1 pixel in the first
    // sheet and 2 in the second, so the sheet in use tells which folder it came from.
    for (const QTemporaryDir* dir : {&first, &second}) {
        ASSERT_TRUE(QDir(dir->path()).mkpath(QStringLiteral("styles")));
        QFile sheet(dir->filePath(QStringLiteral("styles/mainwindow.css")));
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        sheet.write(QStringLiteral("QLabel#MainWindow { border: %1px solid red; }")
                        .arg(dir == &first ? 1 : 2)
                        .toUtf8());
    }
    // The empty folder comes after the second one, so the sheet that stays is the one with 2
    // pixels.
    const struct {
        QString folder;
        QString sheet;
    } cases[] = {
        {first.path(), QStringLiteral("QLabel#MainWindow { border: 1px solid red; }")},
        {second.path() + QLatin1Char('/'), QStringLiteral("QLabel#MainWindow { border: 2px solid red; }")},
        {empty.path(), QStringLiteral("QLabel#MainWindow { border: 2px solid red; }")},
        {skinPath, own},
    };
    for (const auto& c : cases) {
        w.setSkinFolder(c.folder);
        // The folder is kept as it was given, with its slash or without, and also when it holds no
        // sheet.
        EXPECT_EQ(c.folder, w.skinFolder());
        EXPECT_EQ(c.sheet, w.styleSheet()) << c.folder.toStdString();
    }
}

// The system's text of the last failed call, a line break after it.
TEST(WindowSystemErrorTest, TheLastFailedCallIsToldInTheSystemsWords)
{
    // The code 0 is among them: with no error set, the system's text for that is given as well,
    // not an empty string.
    for (int code : {ENOENT, EACCES, EINVAL, 0}) {
        // Sets the error by hand, so the text for codes that are hard to provoke can be checked
        // too.
        errno = code;
        EXPECT_EQ(QString::fromLocal8Bit(std::strerror(code)) + QLatin1Char('\n'), MainWindow::lastSystemErrorText())
            << code;
    }
    // What a failed call leaves behind.
    EXPECT_EQ(-1, ::open("/nonexistent/quorel", O_RDONLY));
    EXPECT_EQ(QString::fromLocal8Bit(std::strerror(ENOENT)) + QLatin1Char('\n'), MainWindow::lastSystemErrorText());
}
