// The main window's panels inside the window: the tab bar, the left dock and the
// control bar, the menu bar and the application menu.

#include "AppMenu.h"
#include "AppMenuButton.h"
#include "CalendarPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "Client.h"
#include "ControlPanel.h"
#include "ExplorerPanel.h"
#include "FisheyePanel.h"
#include "InputDialog.h"
#include "LeftPanel.h"
#include "MenuPanel.h"
#include "PtzPanel.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "TabPanel.h"
#include "TextFitTestSupport.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "Translations.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTranslator>
#include <QWidgetAction>

#include <algorithm>

namespace {

// Texts come back in menu order, so a comparison with an expected list checks the order of the
// entries as well as which ones are there. Hidden actions and separators are left out, which lets
// a test see the effect of rights that only hide an entry.
QStringList visibleTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* a : menu.actions()) {
        if (a->isVisible() && !a->isSeparator()) {
            texts << a->text();
        }
    }
    return texts;
}

// The image of an icon, for comparing icons.
QImage iconImage(const QIcon& icon)
{
    // QImage compares pixels, and images of differing formats are not equal, so both sides are
    // brought to one size and one format before they are compared.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The rename or save dialog answered with a text, or cancelled.
ModalRunner::DialogHook answerName(const QString& text, bool accept, QStringList* titles = nullptr)
{
    // The hook runs after this function has returned, so the text and the flag are captured by
    // copy. Only the pointer is copied for the titles: the list behind it has to live as long as
    // the hook. The label texts are collected before the dialog is closed, and the dialog must
    // hold a line edit, since the first one found is used unchecked.
    return [=](QDialog& d) {
        if (titles) {
            for (QLabel* l : d.findChildren<QLabel*>()) {
                *titles << l->text();
            }
        }
        // The text is entered for a cancelled dialog too, so that a rename which does not happen
        // is due to the cancel and not to an empty field.
        d.findChild<QLineEdit*>()->setText(text);
        if (accept) {
            d.accept();
            return static_cast<int>(QDialog::Accepted);
        }
        d.reject();
        return static_cast<int>(QDialog::Rejected);
    };
}

// The window at the size of a first start.
MainWindow& firstStartSize(MainWindow& w)
{
    // The window leaves any maximized state before it is resized. The window system may apply the
    // new size later than the call, so the size is polled until it is the one asked for.
    w.showNormal();
    w.resize(1224, 768);
    waitFor([&] { return w.size() == QSize(1224, 768); }, 10000);
    return w;
}

}  // namespace

// A brand-new tab in playback, before any camera is in it: the panel is whole and its
// calendar, time edits and ruler all stand on today, as this computer's clock has it.
TEST_F(WindowTest, EmptyPlaybackTabShowsTheWholeTimelinePanelOnToday)
{
    MainWindow& w = firstStartSize(loggedIn());
    addCamerasTab(w.centralPanel(), QStringLiteral("Empty"), true);
    TimeLinePanel* timeline = w.timeLinePanel();
    CalendarPanel* calendar = timeline->calendar();
    ASSERT_TRUE(waitFor([&] { return calendar->isVisible() && timeline->view()->isVisible(); }));
    QCalendarWidget* grid = calendar->findChild<QCalendarWidget*>();
    ASSERT_NE(nullptr, grid);
    // Laid out: the calendar has the room it asks for, and every part of it is in sight.
    ASSERT_TRUE(waitFor([&] { return calendar->width() >= calendar->sizeHint().width(); }, 10000))
        << calendar->width() << " of " << calendar->sizeHint().width();
    // The parts sit at different depths inside the calendar, each with a position relative to its
    // own parent. mapTo brings the top left corner of each into the calendar's coordinates, where
    // this rectangle begins at 0,0; a part that sticks out by even one pixel fails.
    const QRect inSight = calendar->rect();
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth", "qt_calendar_monthbutton",
                             "qt_calendar_yearbutton", "dateEdit", "timeEdit"}) {
        auto* part = calendar->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(nullptr, part) << name;
        EXPECT_TRUE(part->isVisible()) << name;
        EXPECT_TRUE(inSight.contains(QRect(part->mapTo(calendar, QPoint(0, 0)), part->size()))) << name;
    }
    // QCalendarWidget draws its days in an inner table view. Seven columns of at least 28 pixels
    // need a viewport of 196 pixels; a narrower one would squeeze or cut off weekdays.
    auto* table = grid->findChild<QAbstractItemView*>();
    ASSERT_NE(nullptr, table);
    EXPECT_LE(7 * 28, table->viewport()->width()) << "all seven weekdays";
    // The findings are joined into one string and compared with an empty one, so a failure prints
    // each text that is clipped or overlaps instead of a bare count.
    EXPECT_EQ(std::string(), TextFit::clipped(calendar).join(QStringLiteral("\n")).toStdString());
    EXPECT_EQ(std::string(), TextFit::overlapping(timeline).join(QStringLiteral("\n")).toStdString());

    // One day: today here, on the grid, in the date edit and under the ruler.
    const QDateTime now = QDateTime::currentDateTime();
    // The date is taken from the same reading of the clock as the time below, so the two cannot
    // fall on different sides of midnight.
    const QDate today = now.date();
    EXPECT_EQ(today, grid->selectedDate());
    EXPECT_EQ(today, calendar->findChild<QDateEdit*>(QStringLiteral("dateEdit"))->date());
    const QTime shown = calendar->findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->time();
    // secsTo is negative when the edit is ahead of the clock, hence the absolute value. Up to 600
    // seconds, ten minutes, of difference is accepted either way.
    EXPECT_LE(std::abs(shown.secsTo(now.time())), 600) << shown.toString().toStdString() << " at "
                                                        << now.time().toString().toStdString();
    // The ruler shows the whole of today (the recorders' wall clocks are carried as UTC).
    TimelineView* view = timeline->view();
    // Today's local date is labelled as UTC without any conversion. On a computer two hours ahead
    // of UTC, 5 May gives 5 May 00:00 UTC and not 4 May 22:00 UTC, which is what converting local
    // midnight would give and which would miss the ruler's own reckoning.
    const QDateTime midnight(today, QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(waitFor([&] {
        const QDateTime start = view->visibleStartTime(true);
        const QDateTime end = view->visibleEndTime(true);
        // The visible span has to reach from midnight to the next midnight and still be shorter
        // than 172800 seconds. The upper limit matters: a ruler zoomed out to a week would also
        // contain today.
        return start <= midnight && end >= midnight.addDays(1) && start.secsTo(end) < 2 * 24 * 3600;
    }, 10000)) << view->visibleStartTime(true).toString().toStdString() << " to "
               << view->visibleEndTime(true).toString().toStdString();
}


TEST_F(WindowTest, TabBarShowsViewsWithRoleIconsScrollButtonsAndItsMenus)
{
    MainWindow& w = loggedIn();
    CentralPanel* views = w.centralPanel();
    TabPanel* tabs = w.tabPanel();
    // The user's first tab, then one of each other kind.
    ASSERT_EQ(1, views->count());
    // The checks below address the tabs by number and rely on this order: 0 live, 1 playback, 2
    // export, 3 alarm, 4 monitor playback.
    views->renameView(0, QStringLiteral("Live"));
    addCamerasTab(views, QStringLiteral("Play"), true);
    addRolePage(views, VIEW_ROLE_EXPORT, QStringLiteral("Export"));
    ASSERT_NE(nullptr, views->addAlarmView());
    addRolePage(views, VIEW_ROLE_MONITOR_PLAYBACK, QStringLiteral("Monitor"));
    ASSERT_EQ(5, tabs->tabBar()->count());

    // The scroll buttons depend on the panel's width, with the edge between 999 and 1000 pixels.
    // isHidden reads the button's own flag, so the result does not depend on whether the parents
    // are on screen.
    tabs->resize(999, 38);
    EXPECT_FALSE(tabs->scrollLeftButton()->isHidden());
    EXPECT_FALSE(tabs->scrollRightButton()->isHidden());
    tabs->resize(1000, 38);
    EXPECT_TRUE(tabs->scrollLeftButton()->isHidden());
    EXPECT_TRUE(tabs->scrollRightButton()->isHidden());

    // Several roles share a picture: 0, 1 and 6 all use the live icon, while the two monitor
    // roles, 3 and 4, have icons of their own.
    const struct {
        int role;
        const char* name;
    } icons[] = {{1, "live"}, {6, "live"}, {0, "live"}, {2, "playback"}, {3, "monitor_live"}, {4, "monitor_play"},
                 {5, "export"}};
    for (const auto& icon : icons) {
        // Only the icon of tab 0 is changed, not the role of its view. The loop leaves it with the
        // export icon, yet the menu of tab 0 is expected in full further down, so the menu has to
        // follow the view and not the icon.
        tabs->changeTabIcon(0, static_cast<ViewRole>(icon.role));
        EXPECT_EQ(iconImage(QIcon(skinPath + QStringLiteral("icons/tabpanel/%1_view.png").arg(QLatin1String(icon.name)))),
                  iconImage(tabs->tabBar()->tabIcon(0)))
            << icon.role;
    }

    // The tab menu by the tab's role.
    QStringList offered;
    // The hook stands in for the user while it is in scope: it notes what the menu offers and
    // returns null, which means that nothing was chosen.
    ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
        offered = visibleTexts(menu);
        return nullptr;
    });
    const auto menuAt = [&](int index) {
        // Emptied before each call, so that a menu which fails to open gives an empty list and not
        // the entries of the tab asked before.
        offered.clear();
        tabs->showTabContextMenu(tabs->tabBar()->tabRect(index).center());
        return offered;
    };
    EXPECT_EQ((QStringList{QStringLiteral("Close")}), menuAt(3));
    EXPECT_EQ((QStringList{QStringLiteral("Clear tab"), QStringLiteral("Close")}), menuAt(2));
    const QStringList full{QStringLiteral("Rename"), QStringLiteral("Clear tab"), QStringLiteral("Close"),
                           QStringLiteral("SAVE")};
    EXPECT_EQ(full, menuAt(0));
    EXPECT_EQ(full, menuAt(1));
    offered.clear();
    // Neither the corner of the bar nor a point 50 pixels beyond its right end may bring up a tab
    // menu. The list was cleared just before, so one entry offered at either point would show in
    // it.
    tabs->showTabContextMenu(QPoint(0, 0));
    tabs->showTabContextMenu(QPoint(tabs->tabBar()->width() + 50, 5));
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(WindowTest, TabMenuEntriesAskAndEmitOnlyForAnAcceptedNameAndClearTheCurrentTab)
{
    MainWindow& w = loggedIn();
    CentralPanel* views = w.centralPanel();
    TabPanel* tabs = w.tabPanel();
    ASSERT_EQ(1, views->count());
    views->renameView(0, QStringLiteral("First"));
    addCamerasTab(views, QStringLiteral("Second"));
    QSignalSpy renamed(tabs, &TabPanel::tabRenameRequested);
    QSignalSpy saved(tabs, &TabPanel::tabSaveRequested);
    QSignalSpy cleared(tabs, &TabPanel::tabClearRequested);

    // Opens the menu of the tab at the index and picks the entry by its exact text. The action is
    // both triggered and returned, which serves a handler connected to the action as well as a
    // caller that looks at the returned choice. If no entry has that text, null is returned and
    // the signal counts below give it away.
    const auto choose = [&](const QString& entry, int index) {
        ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->text() == entry) {
                    a->trigger();
                    return a;
                }
            }
            return nullptr;
        });
        tabs->showTabContextMenu(tabs->tabBar()->tabRect(index).center());
    };
    QStringList labels;
    {
        // The dialog opens while the menu entry is being handled, inside choose, so its hook has
        // to be in place before that call.
        ModalRunner::ScopedDialogHook hook(answerName(QStringLiteral("Front door"), true, &labels));
        choose(QStringLiteral("Rename"), 0);
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("RENAME TAB")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Tab name")));
    ASSERT_EQ(1, renamed.count());
    EXPECT_EQ(0, renamed.at(0).at(0).toInt());
    EXPECT_EQ(QStringLiteral("Front door"), tabs->tabBar()->tabText(0)) << "the view host answered";
    {
        ModalRunner::ScopedDialogHook hook(answerName(QString(), true));
        choose(QStringLiteral("Rename"), 0);
    }
    {
        ModalRunner::ScopedDialogHook hook(answerName(QStringLiteral("Never"), false));
        choose(QStringLiteral("Rename"), 0);
    }
    // Still one: an accepted dialog with no text and a cancelled dialog with a text both end
    // without a signal.
    EXPECT_EQ(1, renamed.count());
    // The list is only ever appended to, so without this the texts of the rename dialog would
    // still be there when the save dialog's are looked for.
    labels.clear();
    {
        ModalRunner::ScopedDialogHook hook(answerName(QStringLiteral("Night"), true, &labels));
        choose(QStringLiteral("SAVE"), 1);
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("SAVE VIEW AS BOOKMARK")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Save with name:")));
    ASSERT_EQ(1, saved.count());
    EXPECT_EQ(QStringLiteral("Night"), saved.at(0).at(1).toString());

    // "Clear tab" on a tab that is not current clears the current one.
    tabs->setCurrentIndex(1);
    choose(QStringLiteral("Clear tab"), 0);
    ASSERT_EQ(1, cleared.count());
    EXPECT_EQ(1, cleared.at(0).at(0).toInt());

    QSignalSpy moved(tabs, &TabPanel::tabMoved);
    tabs->tabBar()->moveTab(0, 1);
    ASSERT_EQ(1, moved.count());
    EXPECT_EQ(0, moved.at(0).at(0).toInt());
    EXPECT_EQ(1, moved.at(0).at(1).toInt());

    // The bar menu adds a tab.
    {
        ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
            EXPECT_EQ((QStringList{QStringLiteral("Add tab")}), visibleTexts(menu));
            menu.actions().first()->trigger();
            return menu.actions().first();
        });
        tabs->showBarContextMenu(QPoint(5, 5));
    }
    // The two tabs the test set up and the one just added from the bar menu.
    EXPECT_EQ(3, tabs->tabBar()->count());
}

TEST_F(WindowTest, TabAnimationAndTheAddTabButtonSetting)
{
    MainWindow& w = loggedIn();
    TabPanel* tabs = w.tabPanel();
    for (int i = 0; i < 3; ++i) {
        addCamerasTab(w.centralPanel(), QStringLiteral("T%1").arg(i));
    }
    // The button is hidden until the setting turns it on, and a change of the setting takes effect
    // at once, without a new login.
    EXPECT_TRUE(tabs->addTabButton()->isHidden());
    setting(QStringLiteral("vs_show_add_tab_button"), true);
    EXPECT_FALSE(tabs->addTabButton()->isHidden());
    QSignalSpy added(tabs, &TabPanel::tabAddRequested);
    tabs->addTabButton()->click();
    EXPECT_EQ(1, added.count());
    // It shows its "+": light pixels across the middle of the button, both ways.
    {
        QPushButton* add = tabs->addTabButton();
        const QImage picture = add->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint c(picture.width() / 2, picture.height() / 2);
        // Gray runs from 0 to 255. The centre and the points four pixels away along both axes must
        // be light, while two diagonal points five pixels out must not be. Without the diagonal
        // points a plain light square would pass for a plus.
        const auto light = [&](int dx, int dy) { return qGray(picture.pixel(c.x() + dx, c.y() + dy)) > 180; };
        EXPECT_TRUE(light(0, 0) && light(0, -4) && light(0, 4) && light(-4, 0) && light(4, 0));
        EXPECT_FALSE(light(-5, -5) || light(5, 5));
    }

    // Started twice on purpose: the list of animated tabs must hold the index once, or a single
    // stop could leave a second entry running.
    tabs->runAnimation(1, true);
    tabs->runAnimation(1, true);
    EXPECT_EQ(QList<int>{1}, tabs->animatedTabs());
    // The icon is captured first and then polled until it differs, which shows that the animation
    // advances by itself as the event loop runs.
    const QImage before = iconImage(tabs->tabBar()->tabIcon(1));
    EXPECT_TRUE(waitFor([&] { return iconImage(tabs->tabBar()->tabIcon(1)) != before; }));
    tabs->runAnimation(2, false);
    // Stopping puts the frame with index 3 on the tab, and does so even for tab 2, whose animation
    // was never started here.
    EXPECT_EQ(iconImage(QIcon(tabs->animationFrames().at(3))), iconImage(tabs->tabBar()->tabIcon(2)));
    // An index left behind by a removed tab is skipped, not fatal.
    tabs->runAnimation(QList<int>{1, 7});
    // The wait runs the event loop, so the animation ticks while index 7, for which there is no
    // tab, is in its list. A tick that used the index without checking it would fail here.
    QTest::qWait(700);
    tabs->runAnimation(1, false);
    // Stopping tab 1 takes out that index only; the one without a tab stays listed until it is
    // stopped itself.
    EXPECT_TRUE(tabs->animatedTabs().contains(7));
}

TEST_F(WindowTest, DockShowsThePtzOrFisheyePanelByRightsSettingAndTheRecorderAccount)
{
    recsim::Config config = recsim::Config::Make(2, kRecorderLogin, kRecorderPassword);
    for (auto& account : config.accounts) {
        account.ptzChannels = 0x1;  // PTZ on the recorder's channel 0 only
    }
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());
    StoredRecorder stored;
    ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Sim"), sim.Port(), 3,
                                          [](int i, ChannelRecord& record) { record.rightPtz = i != 2; }, stored));
    // The third has no stored PTZ right.
    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"Channels\" SET \"Right_PTZ\" = false WHERE id = %1").arg(stored.channelIds[2])));
    MainWindow& w = loggedIn();
    const std::string endpoint = stored.device.endpoint().toStdString();
    // The recorder reports the rights of its account only after the client has connected. Cases
    // judged before that would not be measuring the recorder's answer.
    ASSERT_TRUE(waitFor([&] { return QuorelApplication::client()->GetUserRights(endpoint).ptzRight; }));
    LeftPanel* dock = w.leftPanel();

    // Tiles of the user's tab (or of the alarm tab) given the channel.
    CentralPanel* views = w.centralPanel();
    CamerasView* tab = views->currentCamerasView();
    ASSERT_NE(nullptr, tab);
    // Puts one channel into the first tile of an emptied view, selects the tile and returns it.
    // The stored row, chosen by i, and the recorder's channel number, given by index, are set
    // separately, so a case can combine a row with a number of its choice. The tile belongs to the
    // view.
    const auto tile = [&](int i, unsigned index, bool fisheye, CamerasView* view) {
        ChannelInfo channel;
        channel.endpoint = endpoint;
        channel.id = stored.channels[i];
        channel.chan.set_index(index);
        channel.chan.set_fisheye(fisheye);
        channel.chan.set_active(true);
        view->clear(true);
        // The alarm tab takes a channel only when forced (as its alarms do).
        EXPECT_TRUE(view->assignCamera(view->cameraAt(0), channel, 0, false, true, QStringLiteral("test")));
        view->selectCamera(0);
        return view->cameraAt(0);
    };
    // A panel can be shown and still be disabled: the setting and the kind of camera decide which
    // panel appears, the rights decide whether it can be used. The channel field picks the stored
    // row and index is the channel number on the recorder.
    struct Case {
        const char* what;
        bool setting;
        int channel;
        unsigned index;
        bool fisheye;
        bool ptzShown, ptzEnabled, fisheyeShown, fisheyeEnabled;
    };
    // Each refusal is tested alone. Row 1 has the stored right but uses recorder channel 1, whose
    // bit is not set in the mask 0x1. Row 2 uses channel 0, which the recorder allows, but its
    // stored right is false. Either one is enough to disable the panel.
    const Case cases[] = {
        {"setting off", false, 0, 0, false, false, false, false, false},
        {"PTZ channel allowed", true, 0, 0, false, true, true, false, false},
        {"recorder account refuses channel 1", true, 1, 1, false, true, false, false, false},
        {"no stored PTZ right", true, 2, 0, false, true, false, false, false},
        {"fisheye allowed", true, 0, 0, true, false, false, true, true},
        {"fisheye refused by the recorder", true, 1, 1, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setting(QStringLiteral("vs_show_ptz_panel"), c.setting);
        CameraPanel* camera = tile(c.channel, c.index, c.fisheye, tab);
        w.onSelectedCameraChanged(camera);
        EXPECT_EQ(c.ptzShown, !dock->ptzPanel()->isHidden());
        EXPECT_EQ(c.fisheyeShown, !dock->fisheyePanel()->isHidden());
        // The enabled state is compared only for a panel that is shown; for a hidden one the
        // table's false is not a requirement.
        if (c.ptzShown) {
            EXPECT_EQ(c.ptzEnabled, dock->ptzPanel()->isEnabled());
        }
        if (c.fisheyeShown) {
            EXPECT_EQ(c.fisheyeEnabled, dock->fisheyePanel()->isEnabled());
            EXPECT_EQ(camera, dock->fisheyePanel()->camera());
        }
        // Deselected before the next case clears the view, so that no case starts with the
        // previous camera still chosen in the dock.
        w.onSelectedCameraChanged(nullptr);
    }

    // A tile of the alarm tab hides both; back on the live tab its selected tile shows
    // them, in playback nothing does, and back in live the tile shows them again.
    setting(QStringLiteral("vs_show_ptz_panel"), true);
    // Remembered now, because adding the alarm view and making it current moves away from this
    // tab, and the test comes back to it by index.
    const int tabIndex = views->indexOf(tab);
    CamerasView* alarm = views->addAlarmView();
    ASSERT_NE(nullptr, alarm);
    views->setCurrentWidget(alarm);
    w.onSelectedCameraChanged(tile(0, 0, false, alarm));
    EXPECT_TRUE(alarm->cameraAt(0)->isAlarmView());
    EXPECT_TRUE(dock->ptzPanel()->isHidden());
    views->setCurrentIndex(tabIndex);
    w.onSelectedCameraChanged(tile(0, 0, false, tab));
    EXPECT_FALSE(tab->cameraAt(0)->isAlarmView());
    EXPECT_FALSE(dock->ptzPanel()->isHidden());
    views->setPlaybackView();
    EXPECT_TRUE(dock->ptzPanel()->isHidden());
    views->setLiveView();
    EXPECT_FALSE(dock->ptzPanel()->isHidden());
    // Without the user's PTZ right both are hidden.
    UserRightsRecord rights = allRights();
    rights.ptz = false;
    ASSERT_TRUE(m_controller->updateUserRights(m_adminId, rights));
    // The changed rights are stored first and then taken into the running session. The dock has to
    // react to that without a new login and without another camera being selected.
    m_controller->userSession()->updateUserRights(true);
    EXPECT_TRUE(dock->ptzPanel()->isHidden());
    // No camera on the tab: both hidden.
    tab->clear(true);
    w.onViewRoleChanged(0, VIEW_ROLE_LIVE);
    EXPECT_TRUE(dock->ptzPanel()->isHidden());
    EXPECT_TRUE(dock->fisheyePanel()->isHidden());
    m_controller->logout();
}

TEST_F(WindowTest, DockCollapsesOnlyByItsSizeButtonAndTheControlBarFollows)
{
    MainWindow& w = loggedIn();
    LeftPanel* dock = w.leftPanel();
    ExplorerPanel* explorer = dock->explorerPanel();
    EXPECT_TRUE(dock->isExpanded());
    EXPECT_TRUE(dock->property("Expand").toBool());
    EXPECT_EQ(226, dock->sizeHint().width());

    explorer->toggle(false, true);
    EXPECT_TRUE(dock->isExpanded()) << "a child that collapses leaves the dock open";
    dock->sizeButton()->click();
    EXPECT_FALSE(dock->isExpanded());
    EXPECT_FALSE(dock->property("Expand").toBool());
    // The explorer is collapsed while the dock is closed, so the reopening below has to expand it
    // again by itself.
    explorer->toggle(false, false);
    dock->sizeButton()->click();
    EXPECT_TRUE(dock->isExpanded());
    EXPECT_TRUE(explorer->isExpanded()) << "reopening expands the explorer again";
    // Closed again first, so that it is the explorer's opening, and not an earlier click, that
    // opens the dock.
    dock->sizeButton()->click();
    explorer->toggle(true, true);
    EXPECT_TRUE(dock->isExpanded()) << "a child that opens opens the dock";

    ControlPanel* bar = w.controlPanel();
    // All four are checked beforehand, which gives the close button something to undo for each of
    // them.
    for (QPushButton* b : {bar->explorerButton(), bar->ptzButton(), bar->timeLineButton(), bar->eventButton()}) {
        b->setChecked(true);
    }
    QSignalSpy hidden(bar, &ControlPanel::hideAllPanels);
    bar->closeButton()->click();
    EXPECT_EQ(1, hidden.count());
    EXPECT_FALSE(bar->closeButton()->isEnabled());
    for (QPushButton* b : {bar->explorerButton(), bar->ptzButton(), bar->timeLineButton(), bar->eventButton()}) {
        EXPECT_FALSE(b->isChecked());
    }
    bar->explorerButton()->click();
    EXPECT_TRUE(bar->closeButton()->isEnabled()) << "the dock is open";
    // The panel's signal is emitted directly, without toggling the panel, to show that the button
    // follows the signal.
    emit w.timeLinePanel()->toggled(true);
    EXPECT_TRUE(bar->timeLineButton()->isChecked());
}

TEST_F(WindowTest, MenuBarFollowsViewRolesRightsAndActionModes)
{
    UserRightsRecord limited;
    limited.ptz = true;
    addAccount(QStringLiteral("viewer"), QStringLiteral("v-pw"), limited);
    MainWindow& w = loggedIn();
    MenuPanel* menu = w.menuPanel();
    QPushButton* live = menu->button("liveButton");
    QPushButton* playback = menu->button("playbackButton");
    QPushButton* exportButton = menu->button("exportButton");

    // The slot is called with each role directly, so no view of that role is needed. Role 5,
    // export, checks neither LIVE nor PLAYBACK and disables the window modes; role 6 checks LIVE
    // but disables the three main buttons.
    const struct {
        int role;
        bool live, playback, mainEnabled, windowModes;
    } roles[] = {{1, true, false, true, true},  {2, false, true, true, true},  {3, true, false, true, true},
                 {4, false, true, true, true},  {5, false, false, true, false}, {6, true, false, false, true}};
    for (const auto& r : roles) {
        SCOPED_TRACE(r.role);
        menu->onViewRoleChanged(0, static_cast<ViewRole>(r.role));
        EXPECT_EQ(r.live, live->isChecked());
        EXPECT_EQ(r.playback, playback->isChecked());
        for (QPushButton* b : {live, playback, exportButton}) {
            EXPECT_EQ(r.mainEnabled, b->isEnabled());
        }
        EXPECT_EQ(r.windowModes, menu->button("fullScreenButton")->isEnabled());
        EXPECT_EQ(r.windowModes, menu->button("miniModeButton")->isEnabled());
    }

    menu->onViewRoleChanged(0, VIEW_ROLE_LIVE);
    QSignalSpy liveRequests(menu, &MenuPanel::liveViewRequested);
    QSignalSpy playbackRequests(menu, &MenuPanel::playbackViewRequested);
    // LIVE is already checked at this point. Clicking it again must neither uncheck it nor ask for
    // a view that is already there.
    live->click();
    EXPECT_TRUE(live->isChecked());
    EXPECT_EQ(0, liveRequests.count());
    playback->click();
    EXPECT_EQ(1, playbackRequests.count());

    QSignalSpy modes(menu, &MenuPanel::camerasActionModeChanged);
    // The last mode is set twice: five calls are expected to give five signals, so a repeated mode
    // is announced as well.
    for (int mode : {0, 1, 2, 3, 3}) {
        menu->setCamerasActionMode(static_cast<CameraActionMode>(mode));
        EXPECT_EQ(mode, static_cast<int>(menu->camerasActionMode()));
    }
    EXPECT_EQ(5, modes.count());
    // Values 4 and 5 lie outside the modes the panel accepts. They are ignored without a signal,
    // which is why the count stays at five.
    menu->setCamerasActionMode(static_cast<CameraActionMode>(4));
    menu->setCamerasActionMode(static_cast<CameraActionMode>(5));
    EXPECT_EQ(5, modes.count());
    setting(QStringLiteral("mw_cameras_action_mode"), 2);
    EXPECT_EQ(2, static_cast<int>(menu->camerasActionMode()));

    // Rights: the admin sees LIVE, PLAYBACK and EXPORT; the viewer none of them.
    EXPECT_FALSE(live->isHidden());
    EXPECT_FALSE(exportButton->isHidden());
    EXPECT_TRUE(menu->button("quickReplayButton")->isHidden());
    EXPECT_EQ(QStringLiteral("Logged as admin"), menu->button("eventButton")->text());
    EXPECT_EQ(QStringLiteral("Logged as admin"), menu->button("eventButton")->toolTip());
    {
        QTranslator german;
        ASSERT_TRUE(loadTranslationFile(german, 1));
        QCoreApplication::installTranslator(&german);
        // Installing a translator posts language change events to the widgets. They are delivered
        // here at once, so the new text can be read in the next line. The same is done after the
        // removal, so that the rest of the test reads English again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        EXPECT_NE(QStringLiteral("Logged as admin"), menu->button("eventButton")->text());
        EXPECT_TRUE(menu->button("eventButton")->text().endsWith(QStringLiteral("admin")));
        QCoreApplication::removeTranslator(&german);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    m_controller->logout();
    EXPECT_TRUE(menu->button("eventButton")->text().isEmpty());
    // This account has only the PTZ right, so the three view buttons disappear, while the layout
    // button does not depend on those rights.
    ASSERT_TRUE(m_controller->login(QStringLiteral("viewer"), false, QStringLiteral("v-pw")));
    EXPECT_TRUE(live->isHidden());
    EXPECT_TRUE(playback->isHidden());
    EXPECT_TRUE(exportButton->isHidden());
    EXPECT_FALSE(menu->button("layoutButton")->isHidden());

    // Window modes: Mini keeps the mini title and the window buttons only.
    w.showMiniMode();
    EXPECT_TRUE(menu->part("mainMenu")->isHidden());
    EXPECT_TRUE(menu->part("actionMenu")->isHidden());
    EXPECT_TRUE(menu->part("titleMenuEventFrame")->isHidden());
    EXPECT_FALSE(menu->part("miniIcon")->isHidden());
    EXPECT_FALSE(menu->part("miniLabel")->isHidden());
    EXPECT_FALSE(menu->button("closeButton")->isHidden());
    w.showNormal();
    EXPECT_FALSE(menu->button("maximizeButton")->isChecked());
    EXPECT_TRUE(menu->part("miniLabel")->isHidden());
    // Mini mode is entered once from the normal and once from the maximized window. The maximize
    // button must show the state the window ends in and not one kept from before.
    w.showMiniMode();
    w.showNormal();
    w.showMaximized();
    w.showMiniMode();
    w.showMaximized();
    EXPECT_TRUE(menu->button("maximizeButton")->isChecked());

    menu->setOverAllWindowsMode(true);
    for (const char* name : {"closeButton", "maximizeButton", "stickButton", "minimizeButton", "miniModeButton"}) {
        EXPECT_TRUE(menu->button(name)->isHidden()) << name;
    }
    menu->setOverAllWindowsMode(false);
    EXPECT_FALSE(menu->button("miniModeButton")->isHidden());

    menu->adjustLayoutPanelHeight(71);
    // The layout menu is five pixels higher than the height passed in: 71 gives 76.
    EXPECT_EQ(76, menu->layoutMenu()->height());
}

TEST_F(WindowTest, ApplicationMenuOffersEntriesByRightsAndActsOnTheRest)
{
    UserRightsRecord devicesOnly;
    devicesOnly.devices = true;
    addAccount(QStringLiteral("installer"), QStringLiteral("i-pw"), devicesOnly);
    addAccount(QStringLiteral("viewer"), QStringLiteral("v-pw"), UserRightsRecord());
    MainWindow& w = loggedIn();
    AppMenu* menu = w.menuPanel()->appMenu();

    // Visibility is worked out in prepareBeforeShow, so it is called before each reading;
    // otherwise the list would still reflect the previous user or setting. The actions are asked
    // in a fixed order, top entries and setup entries together, and the results keep that order.
    const auto visible = [&] {
        menu->prepareBeforeShow();
        QStringList shown;
        for (QWidgetAction* a : {menu->viewAction(), menu->setupAction(), menu->deviceConnectionsAction(),
                                 menu->clientSetupAction(), menu->userSetupAction(), menu->logoutAction(),
                                 menu->closeAction()}) {
            if (a->isVisible()) {
                shown << menu->entryButton(a)->title();
            }
        }
        return shown;
    };
    EXPECT_EQ((QStringList{QStringLiteral("View"), QStringLiteral("Setup"), QStringLiteral("Manage device connections"),
                           QStringLiteral("Client Setup"), QStringLiteral("User Setup"), QStringLiteral("Logout"),
                           QStringLiteral("Close")}),
              visible());
    EXPECT_EQ(skinPath + QStringLiteral("icons/appmenu/.png"), menu->entryButton(menu->clientSetupAction())->iconFile());

    // Sizes: every entry 210 x 90; the menu counts all four top entries.
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(QSize(210, 90), menu->entryButton(menu->logoutAction())->size());
    // Four top entries, View, Setup, Logout and Close, of 90 pixels each make 360. The entries of
    // the setup submenu do not add to this height.
    EXPECT_EQ(QSize(210, 360), menu->sizeHint());

    // Hovering a setup entry keeps "Setup" lit; leaving clears.
    AppMenuButton* device = menu->entryButton(menu->deviceConnectionsAction());
    // Placed at x 220, to the right of the 210 pixel wide menu, so the two do not cover each
    // other.
    menu->setupMenu()->popup(QPoint(220, 0));
    EXPECT_TRUE(waitFor([&] { return menu->setupMenu()->isVisible(); }));
    // Enter and leave are sent as events, which makes the test independent of where the real mouse
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(device, &enter);
    EXPECT_TRUE(device->isChecked());
    EXPECT_TRUE(menu->entryButton(menu->setupAction())->isChecked());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(device, &leave);
    EXPECT_FALSE(device->isChecked());
    menu->setupMenu()->hide();
    menu->hide();
    EXPECT_TRUE(menu->highlighted().isEmpty());

    // View and Setup do nothing by themselves; the others close the menu and act.
    QSignalSpy deviceRequests(menu, &AppMenu::deviceConnectionsDialogRequested);
    QSignalSpy userRequests(menu, &AppMenu::userSetupRequested);
    QStringList opened;
    // Every dialog opened from here on is noted by its object name and answered with 0, which is
    // Rejected, so it closes without any effect. The list is declared before the hook because the
    // hook writes into it.
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        opened << d.objectName();
        return 0;
    });
    menu->popup(QPoint(0, 0));
    QTest::mouseClick(menu->entryButton(menu->setupAction()), Qt::LeftButton);
    EXPECT_TRUE(menu->isVisible());
    menu->entryButton(menu->userSetupAction())->click();
    EXPECT_FALSE(menu->isVisible());
    // The click closes the menu first, and the request follows only when the event loop runs. A
    // dialog opened straight from the click would come up with the menu still on its way out.
    EXPECT_EQ(0, userRequests.count()) << "queued";
    EXPECT_TRUE(waitFor([&] { return userRequests.count() == 1; }));
    EXPECT_EQ(QStringList{QStringLiteral("UserSetupDialog")}, opened);
    menu->entryButton(menu->deviceConnectionsAction())->click();
    EXPECT_TRUE(waitFor([&] { return deviceRequests.count() == 1; }));

    // Logout (queued) brings the login dialog back.
    menu->entryButton(menu->logoutAction())->click();
    EXPECT_TRUE(waitFor([&] { return opened.contains(QStringLiteral("LoginDialog")); }));
    // The login dialog was answered with a rejection by the hook, so nobody is logged in after it.
    EXPECT_TRUE(m_controller->currentUserName().isEmpty());

    ASSERT_TRUE(m_controller->login(QStringLiteral("installer"), false, QStringLiteral("i-pw")));
    // Setup stays for this user because one of its entries is allowed. The next user has none of
    // the setup rights, and there the Setup entry goes too, so it never opens an empty submenu.
    EXPECT_EQ((QStringList{QStringLiteral("Setup"), QStringLiteral("Manage device connections"), QStringLiteral("Logout"),
                           QStringLiteral("Close")}),
              visible());
    m_controller->logout();
    ASSERT_TRUE(m_controller->login(QStringLiteral("viewer"), false, QStringLiteral("v-pw")));
    EXPECT_EQ((QStringList{QStringLiteral("Logout"), QStringLiteral("Close")}), visible());
    setting(QStringLiteral("vs_enable_over_all_windows_mode"), true);
    // In this mode Close is withdrawn and Logout is all that is left for a user without rights.
    EXPECT_EQ((QStringList{QStringLiteral("Logout")}), visible());
    setting(QStringLiteral("vs_enable_over_all_windows_mode"), false);
}

TEST_F(WindowTest, FullScreenButtonDrawsALightMarkOnTheDarkBar)
{
    MainWindow& w = loggedIn();
    QPushButton* full = w.menuPanel()->button("fullScreenButton");
    ASSERT_NE(nullptr, full);
    // A fixed size keeps the number of light pixels independent of the layout the window happens
    // to have.
    full->resize(32, 32);
    const QImage picture = full->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int light = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            light += qGray(picture.pixel(x, y)) > 180 ? 1 : 0;
        }
    }
    // The corner marks of a 20 x 20 picture: dozens of light pixels on the bar's dark.
    EXPECT_GE(light, 40);
    // A point at the left edge, halfway down, lies between the corner marks and must be dark.
    // Without it a button painted light all over would pass the count above.
    EXPECT_LT(qGray(picture.pixel(1, picture.height() / 2)), 80);
}

TEST_F(WindowTest, SetupSubmenuHoldsOnlyTheEntriesOfTheUsersRightsEachOpeningItsDialog)
{
    UserRightsRecord operatorRights;
    // Two of the three setup rights are given. The missing one is the last entry of the submenu,
    // whose row must vanish and not just go blank.
    operatorRights.devices = true;
    operatorRights.clientSetup = true;
    addAccount(QStringLiteral("operator"), QStringLiteral("o-pw"), operatorRights);
    MainWindow& w = loggedIn(QStringLiteral("operator"), QStringLiteral("o-pw"));
    AppMenu* menu = w.menuPanel()->appMenu();
    QMenu* setup = menu->setupMenu();

    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    // Both menus have to be on screen before the rows are checked: isVisible is true for a button
    // only when its parents are shown as well.
    setup->popup(QPoint(220, 0));
    ASSERT_TRUE(waitFor([&] { return setup->isVisible(); }));

    // Every row of the submenu is an entry the user sees; no row is left empty.
    QStringList shown;
    int rows = 0;
    for (QAction* action : setup->actions()) {
        auto* entry = qobject_cast<QWidgetAction*>(action);
        ASSERT_NE(nullptr, entry);
        // The action and the button inside it have separate visibility, and both are compared. A
        // hidden action with its button still showing, or the reverse, would leave a stray or an
        // empty row.
        AppMenuButton* button = menu->entryButton(entry);
        if (entry->isVisible()) {
            EXPECT_TRUE(button->isVisible()) << button->title().toStdString();
            shown << button->title();
            rows += button->height();
        } else {
            EXPECT_FALSE(button->isVisible()) << button->title().toStdString();
        }
    }
    EXPECT_EQ((QStringList{QStringLiteral("Manage device connections"), QStringLiteral("Client Setup")}), shown);
    // The menu must be as high as its visible rows together, for instance 180 pixels for two
    // entries of 90. Room kept for the hidden entry would make it higher.
    EXPECT_EQ(rows, setup->height());
    const QImage picture = setup->grab().toImage();
    EXPECT_EQ(rows, picture.height());

    // What is shown acts: each entry opens its dialog.
    QStringList opened;
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        opened << d.objectName();
        return 0;
    });
    menu->entryButton(menu->deviceConnectionsAction())->click();
    EXPECT_TRUE(waitFor([&] { return opened.size() == 1; }));
    menu->entryButton(menu->clientSetupAction())->click();
    EXPECT_TRUE(waitFor([&] { return opened.size() == 2; }));
    EXPECT_FALSE(opened.contains(QString()));
    setup->hide();
    menu->hide();
}

// The calendar's debug dump: per year and month of the range its mask, then each day
// of that month with or without records (day d in bit d of the mask).
TEST_F(WindowTest, CalendarDumpTellsEachDayOfTheMonthsAsked)
{
    CalendarInfo calendar;
    CalendarInfo::Months months{};
    // Months count from 0 in the array, and bit d stands for day d, so bit 0 is unused. Here 2 +
    // 268435456 gives 268435458, the number expected in the dump.
    months[1] = (1u << 1) | (1u << 28);  // February: the 1st and the 28th
    // Day 31 takes the top bit of 32, which is why the literal is unsigned. The dump prints the
    // mask as a signed number, so this month appears as -2147483648.
    months[2] = 1u << 31;                 // March: the 31st
    calendar.years[2026] = months;
    // A leap year without any records: its February must still list 29 days, each with no.
    calendar.years[2028] = CalendarInfo::Months{};
    // first and last are months counted from 1, both included. The range 0 to 13 is cut to the
    // months 1 to 12, and 5 to 4 is empty and prints nothing.
    const struct {
        int first, last;
        QStringList lines;  // in order
        // The number of day lines over both years: February gives 28 + 29 = 57, March 31 + 31 =
        // 62, and the whole years 365 + 366 = 731.
        int dayLines;
    } cases[] = {
        {2, 2,
         {"MONTH = 2 DAYS = 268435458", "DAY 01 - yes", "DAY 02 - no", "DAY 28 - yes", "MONTH = 2 DAYS = 0",
          "DAY 29 - no"},
         28 + 29},
        {3, 3, {"MONTH = 3 DAYS = -2147483648", "DAY 30 - no", "DAY 31 - yes", "MONTH = 3 DAYS = 0"}, 31 + 31},
        {0, 13, {"MONTH = 1 DAYS = 0", "MONTH = 12 DAYS = 0"}, 2 * 365 + 1},
        {5, 4, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Cleared for each case, since the counts below are taken over the whole log.
        m_log.clear();
        CalendarPanel::dumpCalendar(calendar, c.first, c.last);
        const QString log = m_log.text();
        int from = 0;
        for (const QString& line : c.lines) {
            const int at = log.indexOf(line, from);
            EXPECT_GE(at, 0) << line.toStdString() << " after " << from << " in\n" << log.toStdString();
            // Each search starts at the line found before, which is what enforces the order. If a
            // line is missing, indexOf gives -1 and max keeps the old position; a negative start
            // would make QString count from the end of the log.
            from = std::max(from, at);
        }
        EXPECT_EQ(c.dayLines, log.count(QStringLiteral("CalendarPanel: DAY ")));
        EXPECT_EQ(0, log.count(QStringLiteral("MONTH = 0 ")) + log.count(QStringLiteral("MONTH = 13 ")));
    }
}
