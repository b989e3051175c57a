// The tabs of the main window as the operator meets them, through the window's own
// central panel, timeline and menus, against simulated recorders and the test
// database: an export with nothing left to export, the timeline's play button in
// live mode, the export tab's timeline bookkeeping, bookmarks and the alarm tab
// asked for from the export tab, monitors closed at exit and logout, the layout
// dialog's Save after New and Reset, the client's playback mode on tab switches, the
// channels a server login takes away, a name given in playback on the way back to
// live, the only tab closed, the counted names of new tabs, the export tab's title
// in each language and the timeline bar's title after Client Setup changed the
// language; an export tab opened before a recorder told the account's rights, the
// clearing of dead exports' part files beside an export's Start, an export ended
// while its download's start awaits the recorder's answer, and the export tab's
// timeline painting no bars of the channels that left it (unticked in the explorer,
// refused when the recorder's rights came), the box of a camera that enters the
// explorer while an export tab is shown, an interval typed across days through a visit
// to another tab, the export form's fields given keys one by one, and an export whose
// recorder is deleted.

#include "CalendarClick.h"
#include "CalendarPanel.h"
#include "CameraLayoutDialog.h"
#include "Client.h"
#include "Conversions.h"
#include "CameraLayoutPanel.h"
#include "CamerasView.h"
#include "ExplorerModel.h"
#include "ExplorerPanel.h"
#include "ExportView.h"
#include "FreeSpaceProbe.h"
#include "HeldFolder.h"
#include "HeldSweeps.h"
#include "MenuPanel.h"
#include "MonitorScreens.h"
#include "QuorelApplication.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RSNet.h"
#include "RsClientExportService.h"
#include "RsServerProxy.h"
#include "TabPanel.h"
#include "TimeLinePanel.h"
#include "TimelineControl.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "RecorderWindowTest.h"
#include "ReturnWatchdog.h"
#include "ScreenTruthChecks.h"
#include "WindowTruthChecks.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <thread>

namespace {

// A test that switches the language leaves the next one in English whatever happens.
struct BackToEnglish
{
    ~BackToEnglish() { UiController::loadTranslation(0); }
};

// Two screens side by side; the window shows on the first.
class TwoScreens : public MonitorScreens
{
public:
    QList<QRect> geometries() const override { return {QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 800)}; }
    int primary() const override { return 0; }
    int screenOf(const QWidget*) const override { return 0; }
};

class TabsWindowTest : public RecorderWindowTest
{
protected:
    int storedTabs(const QString& where = QString())
    {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Views\" WHERE NOT \"IsBookmark\"%1")
                                        .arg(where.isEmpty() ? QString() : QStringLiteral(" AND ") + where))
            .toInt();
    }

    static QList<ChannelFullId> ids(const QList<ChannelInfo>& channels)
    {
        QList<ChannelFullId> out;
        for (const ChannelInfo& c : channels) {
            out << c.GetFullId();
        }
        return out;
    }

    // The channels in an order of their own, for lists whose order does not count.
    static QList<ChannelFullId> sortedIds(const QList<ChannelInfo>& channels)
    {
        QList<ChannelFullId> out = ids(channels);
        std::sort(out.begin(), out.end());
        return out;
    }

    ExportView* exportTab(MainWindow& w) { return qobject_cast<ExportView*>(w.centralPanel()->currentWidget()); }

    std::string endpoint() const { return m_stored.device.endpoint().toStdString(); }

    // The channel's item in the explorer's tree, under its recorder; null when none.
    static QStandardItem* cameraItem(MainWindow& w, const ChannelInfo& channel)
    {
        ExplorerModel* tree = w.explorerPanel()->model();
        for (int row = 0; row < tree->rowCount(); ++row) {
            QStandardItem* server = tree->item(row);
            if (server->data(ExplorerItem::ROLE_KIND).toInt() != ExplorerItem::Server) {
                continue;
            }
            for (int i = 0; i < server->rowCount(); ++i) {
                QStandardItem* item = server->child(i);
                if (item->data(ExplorerItem::ROLE_KIND).toInt() == ExplorerItem::Channel &&
                    item->data(ExplorerItem::ROLE_DATA).value<ChannelInfo>().GetFullId() == channel.GetFullId()) {
                    return item;
                }
            }
        }
        return nullptr;
    }

    // The export tab opened from the current tab once that shows the channels; null
    // when none opens.
    ExportView* exportTabOf(MainWindow& w, const QList<ChannelInfo>& channels)
    {
        w.centralPanel()->addChannelsToCurrentView(channels);
        return w.centralPanel()->addExportView() ? exportTab(w) : nullptr;
    }

    // The export tab opened from the current tab showing the first channel.
    ExportView* exportTabOfFirstChannel(MainWindow& w)
    {
        w.centralPanel()->addChannelToView(channel(0));
        return w.centralPanel()->addExportView() ? exportTab(w) : nullptr;
    }

    // The window with the recorder, the folder given as the user's export folder.
    MainWindow& withExportFolder(const QTemporaryDir& target)
    {
        EXPECT_TRUE(target.isValid());
        MainWindow& w = withRecorder();
        setting(QStringLiteral("cs_export_path"), target.path());
        return w;
    }

    // Selects the first seconds of the tab's first channel's records on the timeline
    // and waits until Start is offered.
    void selectFirstRecords(MainWindow& w, ExportView* tab, int seconds = 60)
    {
        TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
        ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }, 60000));
        const QDateTime first = scene->minDataTime(tab->channels().first().GetFullId());
        ASSERT_TRUE(first.isValid());
        w.timeLinePanel()->setSelection(first, first.addSecs(seconds));
        QPushButton* start = tab->findChild<QPushButton*>(QStringLiteral("exportButton"));
        ASSERT_NE(nullptr, start);
        ASSERT_TRUE(waitFor([&] { return start->isEnabled(); }, 60000));
    }

    // The export tab of the first channel with its first minute of records selected, and
    // the recorder sending a download's pictures trickleMs apart: a download still runs
    // when the test ends it.
    void readyFirstChannelsExport(MainWindow& w, ExportView*& tab, int trickleMs)
    {
        tab = exportTabOfFirstChannel(w);
        ASSERT_NE(nullptr, tab);
        ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
        recsim::Faults faults = m_sim->GetFaults();
        faults.downloadTrickleMs = trickleMs;
        m_sim->SetFaults(faults);
    }

    // The ways the operator ends an export running in its tab.
    enum class ExportEnd { CANCEL, CLOSE, LOGOUT };
    struct ExportEndCase {
        const char* what;
        ExportEnd way;
    };
    static constexpr ExportEndCase kExportEnds[] = {
        {"Cancel pressed", ExportEnd::CANCEL},
        {"the export tab closed", ExportEnd::CLOSE},
        {"a logout", ExportEnd::LOGOUT},
    };
    // Ends the running export of the tab that way, as the operator does.
    void endExport(MainWindow& w, ExportView* tab, ExportEnd way);

    // A channel that records on both sides of the midnight; -1 when none does.
    static int channelRecordingAcross(int64_t midnight)
    {
        for (int c = 0; c < 4; ++c) {
            if (!recsim::RecorderRecordDatabase::IsGap(c, midnight - 3600) &&
                !recsim::RecorderRecordDatabase::IsGap(c, midnight)) {
                return c;
            }
        }
        return -1;
    }

    // The names, sorted, of the files an export writes of the channel's records that
    // begin at those times.
    QStringList exportFileNames(int recording, std::initializer_list<QDateTime> begins) const
    {
        const std::string name = channel(recording).chan.name();
        QStringList names;
        for (const QDateTime& begin : begins) {
            RecordItem record;
            record.begin = Conversions::dateTimeToSdkTime(begin);
            names << QString::fromStdString(RsClientExportService::MakeFileName(name, record));
        }
        names.sort();
        return names;
    }

    // Waits until nothing is left in the export folder (no file of a download ended).
    static void expectNothingLeftIn(const QTemporaryDir& target)
    {
        const auto left = [&] { return QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
        EXPECT_TRUE(waitFor([&] { return left().isEmpty(); }, 30000)) << left().join(QStringLiteral(", ")).toStdString();
    }
};

template <typename T>
T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(nullptr, found) << name;
    return found;
}

// Chooses a language in the real Client Setup box and saves it, as the operator does.
void chooseLanguageInClientSetup(MainWindow& w, int language)
{
    ModalRunner::ScopedDialogHook hook([language](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("languageCombo"));
        auto* save = d.findChild<QPushButton*>(QStringLiteral("saveButton"));
        if (!combo || !save) {
            ADD_FAILURE() << "Client Setup without its language list or Save";
            return 0;
        }
        combo->setCurrentIndex(language);
        save->click();
        return d.result();
    });
    w.showClientSetupDialog();
}

void TabsWindowTest::endExport(MainWindow& w, ExportView* tab, ExportEnd way)
{
    switch (way) {
    case ExportEnd::CANCEL:
        child<QPushButton>(tab, "cancelButton")->click();
        EXPECT_FALSE(tab->isExportRunning());
        break;
    case ExportEnd::CLOSE:
        chooseInTabMenu(w, w.centralPanel()->indexOf(tab), QStringLiteral("Close"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(nullptr, exportTab(w));
        break;
    case ExportEnd::LOGOUT:
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
    }
}

}  // namespace

TEST_F(TabsWindowTest, AnExportWithNothingLeftToExportSaysSoAndStaysStartable)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    CentralPanel* views = w.centralPanel();
    views->addChannelToView(channel(0));
    ASSERT_EQ(1, views->currentCamerasView()->activeChannelInfos().size());
    QSignalSpy running(views, &CentralPanel::exportRunning);
    ASSERT_NE(nullptr, views->addExportView());
    ExportView* tab = exportTab(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(1, tab->channels().size());

    // The timeline shows the channel's records of the day; a selection over the first
    // of them gives the tab its interval and its need, and Start is offered.
    ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab, 600));
    QPushButton* start = child<QPushButton>(tab, "exportButton");
    std::map<ChannelFullId, RecordsList> records;
    quint64 size = 0;
    w.timeLinePanel()->collectSelectedRecords(records, size);
    ASSERT_FALSE(records.empty());

    // The channel loses its export right before the operator presses Start: nothing
    // is left to queue, the tab says so and keeps Start and Close. The press answers
    // at once.
    revoke(0, "Right_Export");
    running.clear();
    QLabel* status = child<QLabel>(tab, "statusLabel");
    start->click();
    EXPECT_EQ(QStringLiteral("Nothing to export: none of the chosen channels may be exported in this interval."),
              status->text());
    EXPECT_EQ(QStringLiteral("warning"), status->property("status").toString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(start->isChecked());
    EXPECT_EQ(QStringLiteral("Start"), start->text());
    EXPECT_EQ(QStringLiteral("Close"), child<QPushButton>(tab, "cancelButton")->text());
    EXPECT_FALSE(tab->isExportRunning());
    for (const QList<QVariant>& args : running) {
        EXPECT_FALSE(args.at(0).toBool());
    }
    EXPECT_TRUE(w.timeLinePanel()->isEnabled());
}

// A finished export's result stays through a language chosen in Client Setup, said
// again in the new language, and back in English after the next switch.
TEST_F(TabsWindowTest, AFinishedExportsResultStaysThroughALanguageSwitch)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    ExportView* tab = exportTabOfFirstChannel(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
    child<QPushButton>(tab, "exportButton")->click();
    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
    QCoreApplication::processEvents();
    QLabel* status = child<QLabel>(tab, "statusLabel");
    const QString english = status->text();
    ASSERT_TRUE(english.startsWith(QStringLiteral("Export finished: 1 records successful."))) << english.toStdString();

    const BackToEnglish back;
    const struct {
        int language;
        const char* result;
    } cases[] = {{1, nullptr}, {2, nullptr}, {0, "Export finished: 1 records successful."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        chooseLanguageInClientSetup(w, c.language);
        const QString expected = c.result ? QString::fromLatin1(c.result) : RsClientExportService::FinishedText(1);
        if (c.result == nullptr) {
            ASSERT_NE(QStringLiteral("Export finished: 1 records successful."), expected) << "no translation loaded";
        }
        EXPECT_TRUE(waitFor([&] { return status->text() == expected; }, 30000)) << status->text().toStdString();
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(expected, status->text());
        EXPECT_EQ(QStringLiteral("success"), status->property("status").toString());
    }
}

TEST_F(TabsWindowTest, PlayInLiveModeNeedsAChannelInTheTab)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    ASSERT_TRUE(views->isLiveView());
    QPushButton* play = child<QPushButton>(w.timeLinePanel()->control(), "playButton");
    // No data to play back: the button is offered only to switch a tab with channels.
    w.timeLinePanel()->setEnablePlayback(false);
    EXPECT_FALSE(play->isEnabled());
    views->addChannelToView(channel(1));
    ASSERT_TRUE(views->currentViewHasActiveChannels());
    w.timeLinePanel()->setEnablePlayback(false);
    EXPECT_TRUE(play->isEnabled());
    views->currentCamerasView()->clear(true);
    w.timeLinePanel()->setEnablePlayback(false);
    EXPECT_FALSE(play->isEnabled());
}

TEST_F(TabsWindowTest, TheExportTabSavesItsTimelineShowsTheSelectionAndTheTabLeftGetsItsOwnZoomBack)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    TimeLinePanel* timeline = w.timeLinePanel();
    views->addChannelToView(channel(0));
    const int first = views->currentIndex();
    // The cameras tab's own zoom, two steps in from the whole day, once its records are in.
    TimelineView* view = timeline->view();
    const auto recordsIn = [&] {
        return view->timelineScene()->hasData(ChannelFullId()) && view->zoomValues().size() > 4;
    };
    ASSERT_TRUE(waitFor(recordsIn, 30000));
    view->setZoom(2);
    const int ownZoom = view->zoomIndex();
    ASSERT_EQ(2, ownZoom);

    // Entering a new export tab: the timeline open, the selection shown, playback on.
    timeline->toggle(false);
    ASSERT_NE(nullptr, views->addExportView());
    ExportView* tab = exportTab(w);
    ASSERT_NE(nullptr, tab);
    EXPECT_TRUE(timeline->isOpen());
    EXPECT_TRUE(timeline->view()->isSelectionVisible());
    EXPECT_TRUE(timeline->isPositionTimerRunning());
    // The export tab zoomed further in.
    ASSERT_TRUE(waitFor(recordsIn, 30000));
    view->setZoom(4);
    ASSERT_EQ(4, view->zoomIndex());

    // Leaving it logs its state; the cameras view entered next restores its own, its
    // zoom with it.
    m_log.clear();
    views->setCurrentIndex(first);
    QString log = m_log.text();
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] TL_SAVE: SAVE EXP TAB [Export View 1]: zoom=")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" enabled=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] TL_RESTORE: RESTORE TAB [View 1]"))) << log.toStdString();
    EXPECT_TRUE(waitFor([&] { return view->zoomIndex() == ownZoom; }, 30000))
        << "zoom " << view->zoomIndex() << ", the tab's own " << ownZoom;

    // So does every entry after.
    views->setCurrentWidget(tab);
    m_log.clear();
    views->setCurrentIndex(first);
    log = m_log.text();
    EXPECT_TRUE(log.contains(QStringLiteral("SAVE EXP TAB [Export View 1]")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] TL_RESTORE: RESTORE TAB [View 1]"))) << log.toStdString();
}

TEST_F(TabsWindowTest, FromTheExportTabABookmarkReplacesItsViewAndTheAlarmTabComesAlone)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelToView(channel(0));
    CamerasView* view = views->currentCamerasView();
    ASSERT_NE(nullptr, view);
    QSignalSpy saved(views, &CentralPanel::bookmarkSaved);
    views->saveBookmarkView(views->indexOf(view), QStringLiteral("Gate"));
    ASSERT_EQ(1, saved.count());
    const QUuid bookmark = saved.at(0).at(0).toUuid();
    views->addChannelToView(channel(1));
    ASSERT_NE(nullptr, views->addExportView());
    ExportView* tab = exportTab(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(view, tab->linkedView());
    ASSERT_EQ(2, views->count());
    const int tabsBefore = storedTabs();

    views->showBookmarkView(bookmark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(2, views->count()) << "replaced, not appended";
    CamerasView* shown = qobject_cast<CamerasView*>(views->widget(0));
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(QStringLiteral("Gate"), shown->name());
    EXPECT_EQ(QList<ChannelFullId>{channel(0).GetFullId()}, ids(shown->activeChannelInfos()));
    EXPECT_EQ(tabsBefore, storedTabs());
    EXPECT_EQ(nullptr, tab->linkedView());

    // The alarm tab from the export tab: one tab more, the alarm tab, and nothing stored.
    views->setCurrentWidget(tab);
    ASSERT_TRUE(views->isExportView());
    CamerasView* alarm = views->addAlarmView();
    ASSERT_NE(nullptr, alarm);
    EXPECT_TRUE(alarm->isAlarmViewState());
    EXPECT_EQ(3, views->count());
    EXPECT_EQ(alarm, views->currentWidget());
    EXPECT_EQ(tabsBefore, storedTabs());
}

// A bookmark opened in place of the first tab puts a tab before the others: each of
// them keeps the sign of its own kind, the playback tab the playback sign.
TEST_F(TabsWindowTest, ABookmarkOpenedInPlaceOfTheFirstTabLeavesTheNextTabsSign)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    QTabBar* bar = w.tabPanel()->tabBar();
    views->addChannelToView(channel(0));
    QSignalSpy saved(views, &CentralPanel::bookmarkSaved);
    views->saveBookmarkView(0, QStringLiteral("Gate"));
    ASSERT_EQ(1, saved.count());
    const QUuid bookmark = saved.at(0).at(0).toUuid();

    w.tabPanel()->addTabButton()->click();
    ASSERT_TRUE(waitFor([&] { return bar->count() == 2 && views->currentIndex() == 1; }, 30000));
    QPushButton* playback = w.menuPanel()->button("playbackButton");
    ASSERT_NE(nullptr, playback);
    ASSERT_TRUE(waitFor([&] { return playback->isEnabled(); }, 30000));
    playback->click();
    ASSERT_TRUE(waitFor([&] { return views->viewRole(1) == VIEW_ROLE_PLAYBACK; }, 30000));
    bar->setCurrentIndex(0);
    ASSERT_TRUE(waitFor([&] { return views->currentIndex() == 0; }, 30000));
    ASSERT_EQ(QString(), truth::tabSignsBreach(w));

    emit w.explorerPanel()->model()->bookmarkSelected(bookmark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(2, views->count()) << "replaced, not appended";
    ASSERT_EQ(2, bar->count());
    auto* shown = qobject_cast<CamerasView*>(views->widget(0));
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(QStringLiteral("Gate"), shown->name());
    EXPECT_EQ(VIEW_ROLE_PLAYBACK, views->viewRole(1));
    EXPECT_EQ(QString(), truth::tabSignsBreach(w));
}

TEST_F(TabsWindowTest, AMonitorShowingTheAlarmTabIsReplacedByAPlainStoredOneWhenTheMonitorsClose)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->setScreens(new TwoScreens);
    views->addNewMonitor(true);
    ASSERT_EQ(2, views->count());
    CamerasView* monitorTab = qobject_cast<CamerasView*>(views->widget(1));
    ASSERT_NE(nullptr, monitorTab);
    ASSERT_NE(nullptr, monitorTab->monitor());
    ASSERT_EQ(1, storedTabs(QStringLiteral("\"MonitorType\" = 2")));
    views->setCurrentWidget(monitorTab);
    ASSERT_EQ(monitorTab, views->addAlarmView());
    ASSERT_TRUE(monitorTab->isAlarmViewWithMonitor());
    // Shown as the alarm tab, the monitor has no record of its own.
    ASSERT_EQ(0, storedTabs(QStringLiteral("\"MonitorType\" = 2")));

    // The close of every monitor as the window's exit does it, with the user still in:
    // a plain monitor for the same screen is stored in its place.
    views->closeAllMonitors();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(1, views->count());
    EXPECT_EQ(1, storedTabs(QStringLiteral("\"MonitorType\" = 2 AND \"MonitorScreenIndex\" = 1")));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* mon = qobject_cast<CamerasView*>(top);
        EXPECT_TRUE(!mon || !mon->isVisible()) << "no monitor window stays open";
    }

    // The next login brings it back, a plain monitor on that screen.
    m_controller->logout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
    ASSERT_EQ(2, views->count());
    CamerasView* back = qobject_cast<CamerasView*>(views->widget(1));
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, back->monitor());
    EXPECT_FALSE(back->isAlarmViewState());
    EXPECT_EQ(1, back->monitor()->screenIndex());
}

TEST_F(TabsWindowTest, SaveAfterNewAndResetLeavesTheLayoutListAsItIs)
{
    MainWindow& w = loggedIn();
    CameraLayoutPanel* panel = w.menuPanel()->layoutPanel();
    ASSERT_NE(nullptr, panel);
    QString chosenId;
    QString chosenName;
    QString listedAfter;
    bool ran = false;
    {
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            auto* dialog = qobject_cast<CameraLayoutDialog*>(&d);
            if (!dialog) {
                return 0;
            }
            ran = true;
            QListWidget* list = child<QListWidget>(dialog, "layoutsList");
            list->setCurrentRow(1);
            chosenId = list->currentItem()->data(Qt::UserRole).toString();
            chosenName = list->currentItem()->text();
            // New, an edit of the new layout's name, Reset: the chosen layout is back
            // in the editor, and nothing is selected in the list.
            child<QPushButton>(dialog, "newBtn")->click();
            QLineEdit* name = child<QLineEdit>(dialog, "editName");
            QTest::keyClicks(name, QStringLiteral("x"));
            QPushButton* reset = child<QPushButton>(dialog, "resetBtn");
            EXPECT_TRUE(reset->isEnabled());
            reset->click();
            EXPECT_EQ(chosenName, name->text());
            EXPECT_EQ(nullptr, list->currentItem());
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Renamed"));
            QPushButton* save = child<QPushButton>(dialog, "saveBtn");
            EXPECT_TRUE(save->isEnabled());
            save->click();
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toString() == chosenId) {
                    listedAfter = list->item(i)->text();
                }
            }
            return 0;
        });
        child<QPushButton>(panel, "layoutEdit")->click();
        ASSERT_TRUE(waitFor([&] { return ran; }));
    }
    ASSERT_FALSE(chosenId.isEmpty());
    // Stored under the new name, listed under the old one.
    EXPECT_EQ(chosenName, listedAfter);
    EXPECT_EQ(1, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"ViewLayouts\" WHERE \"Name\" = 'Renamed'"))
                     .toInt());
}

TEST_F(TabsWindowTest, TabSwitchesTellTheClientItsPlaybackModeWithTheirTexts)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    const int live = views->currentIndex();
    const int playback = addCamerasTab(views, QStringLiteral("Replay"), true);
    ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());

    const struct {
        const char* what;
        std::function<void()> act;
        const char* line;
    } steps[] = {
        {"to the live tab", [&] { views->setCurrentIndex(live); },
         "SetPlaybackMode(0) [from CP: processActivatedCamerasView]"},
        {"to the playback tab", [&] { views->setCurrentIndex(playback); },
         "SetPlaybackMode(1) [from CP: processActivatedCamerasView]"},
        {"LIVE on the playback tab", [&] { views->setLiveView(); }, "SetPlaybackMode(0) [from CP: doSetStreamMode]"},
        {"PLAYBACK on it again", [&] { views->setPlaybackView(); }, "SetPlaybackMode(1) [from CP: doSetStreamMode]"},
        {"the export tab", [&] { views->addExportView(); },
         "SetPlaybackMode(1) [from CP: processActivatedExportView]"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        m_log.clear();
        step.act();
        const QStringList lines = m_log.text().split(QLatin1Char('\n')).filter(QStringLiteral("SetPlaybackMode("));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(QLatin1String(step.line))) << lines.last().toStdString();
    }
}

TEST_F(TabsWindowTest, AServerLoginTakesAwayTheChannelsThatLostPlaybackOrExport)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelsToCurrentView({channel(0), channel(1), channel(2)});
    CamerasView* view = views->currentCamerasView();
    ASSERT_EQ(3, view->activeChannelInfos().size());
    ASSERT_NE(nullptr, views->addExportView());
    ExportView* tab = exportTab(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(3, tab->channels().size());
    views->setPlaybackView();
    ASSERT_EQ(view, views->currentCamerasView());
    ASSERT_TRUE(view->isPlaybackMode());

    // Rights lost while the recorder is away; its next login applies them.
    revoke(1, "Right_Playback");
    revoke(2, "Right_Export");
    ASSERT_EQ(3, view->activeChannelInfos().size());
    QSignalSpy logged(QuorelApplication::client(), &RsClient::serverLogged);
    m_sim->DropConnections();
    ASSERT_TRUE(waitFor([&] { return logged.count() > 0; }, 60000));
    ASSERT_TRUE(waitFor([&] { return view->activeChannelInfos().size() == 2 && tab->channels().size() == 2; }));
    EXPECT_EQ((QList<ChannelFullId>{channel(0).GetFullId(), channel(2).GetFullId()}),
              ids(view->activeChannelInfos()));
    EXPECT_FALSE(ids(tab->channels()).contains(channel(2).GetFullId()));
    EXPECT_TRUE(ids(tab->channels()).contains(channel(1).GetFullId()));
}


TEST_F(TabsWindowTest, ANameGivenInPlaybackOutlivesTheWayBackToLiveASaveAndTheNextLogin)
{
    const struct {
        const char* what;
        const char* entry;
        bool bookmark;
    } cases[] = {
        {"renamed", "Rename", false},
        {"saved as a bookmark", "SAVE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        CentralPanel* views = w.centralPanel();
        CameraLayoutPanel* layouts = w.menuPanel()->layoutPanel();
        views->addChannelToView(channel(0));
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        const int index = views->indexOf(view);
        clickModeButton(w, "playbackButton");
        ASSERT_TRUE(view->isPlaybackMode());

        chooseInTabMenu(w, index, QLatin1String(c.entry), QStringLiteral("Gate"));
        clickModeButton(w, "liveButton");
        ASSERT_TRUE(view->isLiveMode());
        // A layout change stores the tab.
        emit layouts->layoutChanged(CameraLayout(2, QStringLiteral("2x2")), QUuid());
        ASSERT_TRUE(waitFor([&] {
            return TestDatabase::scalar(QStringLiteral("SELECT l.\"Resolution\" FROM public.\"ViewLayouts\" l "
                                                       "JOIN public.\"Views\" v ON v.id = l.\"ViewId\" "
                                                       "WHERE NOT v.\"IsBookmark\""))
                       .toInt() == 2;
        }));

        EXPECT_EQ(QStringLiteral("Gate"), view->name());
        EXPECT_EQ(QStringLiteral("Gate"), w.tabPanel()->tabBar()->tabText(index));
        EXPECT_EQ(QStringLiteral("Gate"),
                  TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Name\", '|') FROM public.\"Views\" "
                                                      "WHERE NOT \"IsBookmark\""))
                      .toString());
        EXPECT_EQ(c.bookmark ? 1 : 0,
                  TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Views\" "
                                                      "WHERE \"IsBookmark\" AND \"Name\" = 'Gate'"))
                      .toInt());

        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
        ASSERT_EQ(1, views->count());
        EXPECT_EQ(QStringLiteral("Gate"), views->currentCamerasView()->name());
        EXPECT_EQ(QStringLiteral("Gate"), w.tabPanel()->tabBar()->tabText(0));
        EXPECT_EQ(4, views->currentCamerasView()->shownLayout().cellsCount());
        restart();
    }
}

TEST_F(TabsWindowTest, ClosingTheOnlyTabLeavesAnEmptyLiveView1InEitherMode)
{
    for (const bool playback : {false, true}) {
        SCOPED_TRACE(playback ? "in playback" : "in live");
        MainWindow& w = withRecorder();
        CentralPanel* views = w.centralPanel();
        views->addChannelsToCurrentView({channel(0), channel(1)});
        views->renameView(0, QStringLiteral("Yard"));
        if (playback) {
            clickModeButton(w, "playbackButton");
            ASSERT_TRUE(views->currentCamerasView()->isPlaybackMode());
        }
        ASSERT_EQ(1, views->count());

        chooseInTabMenu(w, 0, QStringLiteral("Close"));
        ASSERT_EQ(1, views->count());
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_TRUE(view->isLiveMode());
        EXPECT_TRUE(views->isLiveView());
        EXPECT_TRUE(view->activeChannelInfos().isEmpty());
        EXPECT_FALSE(views->currentViewHasActiveChannels());
        EXPECT_EQ(QStringLiteral("View 1"), view->name());
        EXPECT_EQ(QStringLiteral("View 1"), w.tabPanel()->tabBar()->tabText(0));
        EXPECT_EQ(QStringLiteral("View 1"),
                  TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Name\", '|') FROM public.\"Views\" "
                                                      "WHERE NOT \"IsBookmark\""))
                      .toString());
        EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"ViewCameras\"")).toInt());
        restart();
    }
}

TEST_F(TabsWindowTest, ACountedNameSkipsTheNamesOfTheTabsThere)
{
    const struct {
        const char* what;
        QString taken;
        std::function<void(MainWindow&)> add;
        QString expected;
    } cases[] = {
        // The tab added as "View 2" and renamed leaves the count at 2.
        {"the add-tab button", QStringLiteral("View 3"),
         [](MainWindow& w) { w.tabPanel()->addTabButton()->click(); }, QStringLiteral("View 4")},
        {"an export tab", QStringLiteral("Export View 1"),
         [](MainWindow& w) { ASSERT_NE(nullptr, w.centralPanel()->addExportView()); }, QStringLiteral("Export View 2")},
        {"an independent monitor", QStringLiteral("Monitor 1"),
         [](MainWindow& w) {
             w.centralPanel()->setScreens(new TwoScreens);
             w.centralPanel()->addNewMonitor(true);
         },
         QStringLiteral("Monitor 2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        CentralPanel* views = w.centralPanel();
        views->addChannelToView(channel(0));
        // "View 1", and a tab named as the next counted name would be.
        addCamerasTab(views, c.taken);
        ASSERT_EQ(2, views->count());
        c.add(w);
        ASSERT_EQ(3, views->count());
        EXPECT_EQ(c.expected, views->currentWidget() ? dynamic_cast<AbstractView*>(views->currentWidget())->name()
                                                     : QString());
        EXPECT_EQ(c.expected, w.tabPanel()->tabBar()->tabText(2));
        // No two stored tabs share a name.
        EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM (SELECT \"Name\" FROM public.\"Views\" "
                                                         "WHERE NOT \"IsBookmark\" GROUP BY \"Name\" "
                                                         "HAVING count(*) > 1) AS twice"))
                         .toInt());
        restart();
    }
}

TEST_F(TabsWindowTest, TheExportTabsTitleSpeaksTheLanguageOfTheMoment)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    views->addChannelToView(channel(0));
    views->renameView(0, QStringLiteral("Gate"));
    ASSERT_NE(nullptr, views->addExportView());
    const int index = views->currentIndex();
    const BackToEnglish english;
    const struct {
        int language;
        const char* title;
    } languages[] = {{1, "Export-Ansicht 1"}, {2, "Экспорт 1"}, {3, "Експорт 1"}, {0, "Export View 1"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        UiController::loadTranslation(l.language);
        QCoreApplication::processEvents();
        const QString expected = QString::fromUtf8(l.title);
        EXPECT_EQ(expected, dynamic_cast<AbstractView*>(views->widget(index))->name());
        EXPECT_EQ(expected, w.tabPanel()->tabBar()->tabText(index));
        // The operator's own name stays as it is.
        EXPECT_EQ(QStringLiteral("Gate"), w.tabPanel()->tabBar()->tabText(0));
    }
}

// The control bar lies over the ruler and shows only where its mask lets it: a mask
// taken from the bar's old words shows only their pixels of the new ones.
TEST_F(TabsWindowTest, ALanguageChosenInClientSetupLeavesTheTimelineBarWholeOnceTheBoxCloses)
{
    MainWindow& w = withRecorder();
    w.centralPanel()->addChannelToView(channel(0));
    TimelineControl* control = w.timeLinePanel()->control();
    auto* title = control->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(nullptr, title);
    const BackToEnglish english;
    const struct {
        int language;
        const char* title;
        bool inPlayback;
    } cases[] = {{2, "ШКАЛА ВРЕМЕНИ", true}, {1, "ZEITLEISTE", true}, {3, "ШКАЛА ЧАСУ", false},
                 {0, "TIMELINE", false}, {2, "ШКАЛА ВРЕМЕНИ", false}, {0, "TIMELINE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        clickModeButton(w, c.inPlayback ? "playbackButton" : "liveButton");
        chooseLanguageInClientSetup(w, c.language);
        clickModeButton(w, "playbackButton");
        ASSERT_TRUE(waitFor([&] { return control->isVisible() && title->text() == QString::fromUtf8(c.title); }));
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
        // What the operator sees, before the check's own drawing lays anything out.
        const QRegion shown = control->mask();
        QPixmap drawn(control->size());
        drawn.fill(Qt::transparent);
        control->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        const QRegion titleArea(QRect(title->mapTo(control, QPoint()), title->size()));
        EXPECT_EQ(QRegion(drawn.mask()).intersected(titleArea), shown.intersected(titleArea))
            << "the title is shown through a mask of other words";
        EXPECT_EQ(QRegion(drawn.mask()), shown);
    }
}

// A logout while an export tab is current: the next user, with no stored tabs, starts
// in a live "View 1" and the menu bar says LIVE, whichever mode the export tab's own
// cameras tab was in.
TEST_F(TabsWindowTest, ALogoutFromAnExportTabLeavesTheNextSessionInLive)
{
    const struct {
        const char* what;
        bool fromPlayback;
        bool tabClosed;  // the tab it was made from is closed before the logout
    } cases[] = {
        {"an export tab made from a live tab", false, false},
        {"an export tab made from a playback tab", true, false},
        {"an export tab whose playback tab was closed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        addAccount(QStringLiteral("guard"), QStringLiteral("grd"), allRights());
        CentralPanel* views = w.centralPanel();
        views->addChannelToView(channel(0));
        if (c.fromPlayback) {
            clickModeButton(w, "playbackButton");
            ASSERT_TRUE(views->currentCamerasView()->isPlaybackMode());
        }
        ASSERT_NE(nullptr, views->addExportView());
        ASSERT_NE(nullptr, exportTab(w));
        if (c.tabClosed) {
            ASSERT_EQ(2, views->count());
            chooseInTabMenu(w, 0, QStringLiteral("Close"));
            ASSERT_EQ(1, views->count());
            ASSERT_NE(nullptr, exportTab(w));
        }

        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_controller->login(QStringLiteral("guard"), false, QStringLiteral("grd")));
        ASSERT_EQ(1, views->count());
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(QStringLiteral("View 1"), view->name());
        EXPECT_TRUE(view->isLiveMode());
        EXPECT_TRUE(views->isLiveView());
        EXPECT_TRUE(w.menuPanel()->isLiveMode());
        EXPECT_FALSE(w.menuPanel()->isPlaybackMode());
        restart();
    }
}

// An export tab whose recorder has taken the login but not yet told the account's
// rights keeps every chosen channel: none is refused, and none exported on a right not
// told. Start waits and the tab says why; when the rights come they judge the channels:
// the refused one leaves the tab, the allowed ones are exported. So whether the tab is
// opened in that gap or was open before the recorder's connection dropped.
TEST_F(TabsWindowTest, AnExportTabWhoseRecorderHasNotToldItsRightsJudgesItsChannelsWhenTheyCome)
{
    for (const bool openedInTheGap : {true, false}) {
        SCOPED_TRACE(openedInTheGap ? "opened while the rights are held" : "open before the connection dropped");
        if (!openedInTheGap) {
            restart();
        }
        QTemporaryDir target;
        MainWindow& w = withExportFolder(target);
        CentralPanel* views = w.centralPanel();
        RsClient* client = QuorelApplication::client();
        views->addChannelsToCurrentView({channel(0), channel(1), channel(2)});
        ASSERT_EQ(3, views->currentCamerasView()->activeChannelInfos().size());
        ExportView* tab = nullptr;
        const auto openTab = [&] {
            ASSERT_NE(nullptr, views->addExportView());
            tab = exportTab(w);
            ASSERT_NE(nullptr, tab);
        };
        if (!openedInTheGap) {
            ASSERT_NO_FATAL_FAILURE(openTab());
            ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
        }

        // The recorder's account may no longer export the third channel; at the next
        // login the recorder holds the rights back.
        recsim::Account account = m_sim->GetConfig().accounts.at(0);
        account.exportChannels &= ~(1u << channel(2).chan.index());
        m_sim->SetAccount(account);
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdUserRights = true;
        m_sim->SetFaults(faults);
        const uint64_t held = m_sim->UserRightsHeld();
        m_sim->DropConnections();
        ASSERT_TRUE(waitFor([&] { return m_sim->UserRightsHeld() > held && client->IsUserRightsPending(endpoint()); },
                            60000));
        if (openedInTheGap) {
            ASSERT_NO_FATAL_FAILURE(openTab());
        }
        QPushButton* start = child<QPushButton>(tab, "exportButton");
        QLabel* status = child<QLabel>(tab, "statusLabel");
        const QString waiting = QStringLiteral(
            "Waiting for the recorder to tell the export rights: the chosen channels cannot be exported yet.");
        EXPECT_TRUE(waitFor([&] { return status->text() == waiting; })) << status->text().toStdString();
        EXPECT_EQ(sortedIds({channel(0), channel(1), channel(2)}), sortedIds(tab->channels()));
        EXPECT_FALSE(start->isEnabled());
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(client->IsUserRightsPending(endpoint())) << "the rights came before the tab was looked at";
        EXPECT_FALSE(start->isEnabled());
        EXPECT_EQ(3, tab->channels().size());

        faults.holdUserRights = false;
        m_sim->SetFaults(faults);
        ASSERT_TRUE(waitFor([&] { return sortedIds(tab->channels()) == sortedIds({channel(0), channel(1)}); }, 60000))
            << tab->channels().size() << " channels";
        ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
        EXPECT_NE(waiting, status->text());
        start->click();
        ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("Export finished: "))) << status->text().toStdString();
        EXPECT_EQ(QStringLiteral("success"), status->property("status").toString()) << status->text().toStdString();
        const QString refused = QString::fromStdString(channel(2).chan.name());
        const QStringList written = QDir(target.path()).entryList({QStringLiteral("*.avi")}, QDir::Files);
        EXPECT_FALSE(written.isEmpty());
        for (const QString& file : written) {
            EXPECT_FALSE(file.startsWith(refused)) << file.toStdString();
        }
    }
}

// Start clears what dead exports left in the export folder beside the export, never on
// the GUI thread: with the sweep held on its way (a share that hangs) the press has
// returned and the download writes. Let go beside the running download, the sweep takes
// the dead part files of this machine and user, this process's one that no download
// writes among them, and leaves the export's own file, another machine's part and
// another user's.
TEST_F(TabsWindowTest, StartClearsWhatDeadExportsLeftBesideTheExportAndNeverItsFile)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    const std::string host = RsClientExportService::HostTag();
    const auto part = [](const char* name, const std::string& machine, int64_t pid) {
        return QString::fromStdString(RsClientExportService::PartFileName(name, machine, pid));
    };
    const int64_t gone = std::numeric_limits<int32_t>::max();  // above any process number
    const int64_t self = QCoreApplication::applicationPid();
    const QStringList swept = {part("Camera 01_dead.avi", host, gone), part("Camera 01_dropped.avi", host, self)};
    QStringList kept = {part("Camera 01_theirs.avi", "elsewhere" + host, gone)};
    const QString anotherUsers = part("Camera 01_users.avi", host, gone - 1);
    for (const QString& name : swept + kept + QStringList{anotherUsers}) {
        QFile file(QDir(target.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left");
    }
    if (::chown(QDir(target.path()).filePath(anotherUsers).toLocal8Bit().constData(), ::getuid() + 4242,
                ::getgid()) == 0) {
        kept.append(anotherUsers);
    } else {
        std::cout << "another user's part file left out: chown refused: " << std::strerror(errno) << std::endl;
        ASSERT_TRUE(QFile::remove(QDir(target.path()).filePath(anotherUsers)));
    }
    const auto exists = [&](const QString& name) { return QFileInfo::exists(QDir(target.path()).filePath(name)); };

    // A download slow enough to be running when the sweep goes on.
    ExportView* tab = nullptr;
    ASSERT_NO_FATAL_FAILURE(readyFirstChannelsExport(w, tab, 50));

    // The sweep of the target folder is held before it looks at the folder.
    HeldSweeps held(target.path());

    child<QPushButton>(tab, "exportButton")->click();
    ASSERT_TRUE(held.waitForSweeps(1)) << "one sweep of the folder, beside the export";
    EXPECT_NE(std::this_thread::get_id(), held.sweeper());
    // The download writes (or has already written) while the sweep waits.
    const QString mine = QStringLiteral(".quorel-%1-%2.part").arg(QString::fromStdString(host)).arg(self);
    const auto downloading = [&] {
        for (const QString& name : QDir(target.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name.endsWith(mine) && !swept.contains(name)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return downloading() || !tab->isExportRunning(); }, 60000));
    for (const QString& name : swept + kept) {
        EXPECT_TRUE(exists(name)) << name.toStdString() << " is swept only once the sweep goes on";
    }
    held.release();

    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
    QCoreApplication::processEvents();
    QLabel* status = child<QLabel>(tab, "statusLabel");
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Export finished: 1 records successful.")))
        << status->text().toStdString();
    EXPECT_EQ(QStringLiteral("success"), status->property("status").toString());
    EXPECT_TRUE(waitFor([&] { return !exists(swept[0]) && !exists(swept[1]); }, 60000));
    for (const QString& name : kept) {
        EXPECT_TRUE(exists(name)) << name.toStdString();
    }
    const QFileInfoList written = QDir(target.path()).entryInfoList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(1, written.size());
    EXPECT_GT(written.first().size(), 0);
    EXPECT_FALSE(downloading()) << "no part file of the export is left";
}

// A recorder that ends a download as over without having told that the record was
// written leaves no file: the result counts no record written, names the record and
// why, and says so as an error.
TEST_F(TabsWindowTest, ADownloadOverBeforeItsRecordWasWrittenCountsNoRecordWritten)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    ExportView* tab = exportTabOfFirstChannel(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
    recsim::Faults faults = m_sim->GetFaults();
    faults.downloadFailCode = RSNetMsgDownloadFinished;
    m_sim->SetFaults(faults);
    m_log.clear();

    child<QPushButton>(tab, "exportButton")->click();
    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
    QCoreApplication::processEvents();
    QLabel* status = child<QLabel>(tab, "statusLabel");
    const QStringList lines = status->text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << status->text().toStdString();
    EXPECT_EQ(QStringLiteral("Export finished: 0 records successful."), lines[0]);
    EXPECT_EQ(QStringLiteral("Records not written: 1"), lines[1]);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(".avi: The file download failed."))) << lines[2].toStdString();
    EXPECT_EQ(QStringLiteral("error"), status->property("status").toString());
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("[WARN]"))) << "the record not written is logged as a warning";
}

// A deleted recorder's channels leave the export tab with the recorder: nothing of it
// is tried at Start, the timeline lists none of them, and the cameras tab that LIVE
// makes from the export tab, once the tab it came from is closed, holds none either.
TEST_F(TabsWindowTest, ADeletedRecordersChannelsLeaveTheExportTabAndTheTabLiveMakesFromIt)
{
    MainWindow& w = withRecorder();
    CentralPanel* views = w.centralPanel();
    ExportView* tab = exportTabOf(w, {channel(0), channel(1)});
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(2, tab->channels().size());
    TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 2; }));
    chooseInTabMenu(w, 0, QStringLiteral("Close"));
    ASSERT_EQ(1, views->count());
    ASSERT_EQ(tab, exportTab(w));

    // As Manage Device Connections deletes it.
    QuorelApplication::client()->RemoveServer(endpoint(), true);
    ASSERT_TRUE(waitFor([&] { return tab->channels().isEmpty(); }));
    EXPECT_TRUE(tab->activeChannels().isEmpty());
    EXPECT_TRUE(waitFor([&] { return scene->linesCount() == 0; }));
    EXPECT_FALSE(child<QPushButton>(tab, "exportButton")->isEnabled());

    clickModeButton(w, "liveButton");
    CamerasView* made = views->currentCamerasView();
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->activeChannelInfos().isEmpty());
    EXPECT_EQ(QString(), storedtabs::differences(views, m_adminId));
    EXPECT_EQ(0, storedtabs::orphanRows());
}

// The export tab looks at its folder's room off the GUI thread: with the folder hanging
// (a share gone mute) the tab opens and the window goes on; the room shows, and Start
// is offered, once the folder answers.
TEST_F(TabsWindowTest, TheExportTabsLookAtAFolderThatHangsHoldsNoWindow)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    HeldFolder held(&FreeSpaceProbe::SetGate, target.path());
    ExportView* tab = exportTabOfFirstChannel(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_TRUE(held.waitForLooks(1));
    EXPECT_NE(std::this_thread::get_id(), held.looker());
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_TRUE(waitFor([&] { return ticked; }));
    QLineEdit* available = child<QLineEdit>(tab, "spaceAvailableEdit");
    EXPECT_TRUE(available->text().isEmpty()) << available->text().toStdString();
    EXPECT_FALSE(child<QPushButton>(tab, "exportButton")->isEnabled());
    EXPECT_EQ(target.path(), child<QLineEdit>(tab, "pathEdit")->text()) << "a folder that hangs is no failure";

    held.release();
    ASSERT_TRUE(waitFor([&] { return available->text().endsWith(QStringLiteral(" GiB")); }));
    ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
}

// While the look at one folder hangs, a folder the operator types is looked at on its
// own, and Start is offered for it once it answers. While the folder asked for does not
// answer, the form says why Start is off.
TEST_F(TabsWindowTest, AFolderThatAnswersIsLookedAtWhileAnotherHangs)
{
    QTemporaryDir hanging;
    QTemporaryDir answering;
    ASSERT_TRUE(answering.isValid());
    MainWindow& w = withExportFolder(hanging);
    // The looks at the folder that hangs are held until released, and counted once over.
    const QString heldPath = QDir::cleanPath(hanging.path());
    auto returned = std::make_shared<std::atomic<int>>(0);
    HeldFolder held(
        [heldPath, returned](std::function<void(const QString&)> gate) {
            if (!gate) {
                FreeSpaceProbe::SetGate(nullptr);
                return;
            }
            FreeSpaceProbe::SetGate([gate, heldPath, returned](const QString& looked) {
                gate(looked);
                if (QDir::cleanPath(looked) == heldPath) {
                    ++*returned;
                }
            });
        },
        hanging.path());
    ExportView* tab = exportTabOfFirstChannel(w);
    ASSERT_NE(nullptr, tab);
    ASSERT_TRUE(held.waitForLooks(1));
    QLabel* status = child<QLabel>(tab, "statusLabel");
    QPushButton* start = child<QPushButton>(tab, "exportButton");
    QLineEdit* path = child<QLineEdit>(tab, "pathEdit");
    const QString silent = QStringLiteral("The folder %1 does not answer: Start waits for it.").arg(hanging.path());
    ASSERT_TRUE(waitFor([&] { return status->text() == silent; })) << status->text().toStdString();
    EXPECT_EQ(QStringLiteral("warning"), status->property("status").toString());
    EXPECT_FALSE(start->isEnabled());

    path->setText(answering.path());
    ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab));
    EXPECT_TRUE(child<QLineEdit>(tab, "spaceAvailableEdit")->text().endsWith(QStringLiteral(" GiB")));
    EXPECT_NE(silent, status->text());
    EXPECT_EQ(0, returned->load()) << "the folder that answers was looked at only once the other answered";

    // Back to the folder that hangs, whose first look is still held: Start waits for
    // it again, and says so.
    path->setText(hanging.path());
    EXPECT_FALSE(start->isEnabled());
    ASSERT_TRUE(waitFor([&] { return status->text() == silent; })) << status->text().toStdString();
    EXPECT_FALSE(start->isEnabled());
    held.release();
    ASSERT_TRUE(waitFor([&] { return start->isEnabled(); }));
    EXPECT_NE(silent, status->text());
    EXPECT_EQ(hanging.path(), path->text());
}

// Channels whose records the recorder does not give (a link that loses their queries)
// are not left out unsaid: Start offers the others, the form names the ones left out,
// and so does the export's result, as an error. Once their records come, the form
// counts them too.
TEST_F(TabsWindowTest, AnExportNamesTheChannelsWhoseRecordsCouldNotBeHad)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    ExportView* tab = exportTabOf(w, {channel(0), channel(1), channel(2), channel(3)});
    ASSERT_NE(nullptr, tab);
    const QList<ChannelInfo> chosen = tab->channels();
    ASSERT_EQ(4, chosen.size());
    // The timeline may have all four lines' records by now; the last two channels'
    // queries are lost from here on.
    recsim::Faults faults = m_sim->GetFaults();
    faults.refuseDayRecords = (1u << chosen[2].chan.index()) | (1u << chosen[3].chan.index());
    m_sim->SetFaults(faults);
    ASSERT_NO_FATAL_FAILURE(selectFirstRecords(w, tab, 20));
    QLabel* status = child<QLabel>(tab, "statusLabel");
    const QDate day = w.timeLinePanel()->view()->timelineScene()->currentDay().date();
    const QString leftOut = QStringLiteral("%1 %2, %3 %2")
                                .arg(QString::fromStdString(chosen[2].chan.name()), day.toString(Qt::ISODate),
                                     QString::fromStdString(chosen[3].chan.name()));
    EXPECT_EQ(QStringLiteral("These records could not be had and are left out: ") + leftOut, status->text());
    EXPECT_EQ(QStringLiteral("warning"), status->property("status").toString());
    const quint64 twoChannels = tab->requiredSpace();

    child<QPushButton>(tab, "exportButton")->click();
    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
    QCoreApplication::processEvents();
    const QStringList lines = status->text().split(QLatin1Char('\n'));
    EXPECT_EQ(QStringLiteral("Export finished: 2 records successful."), lines.value(0)) << status->text().toStdString();
    EXPECT_EQ(QStringLiteral("Left out, their records could not be had: ") + leftOut, lines.value(1));
    EXPECT_EQ(QStringLiteral("error"), status->property("status").toString());

    // The link mended, the same form asks again and counts all four.
    m_sim->SetFaults(recsim::Faults());
    const QDateTime from(child<QDateEdit>(tab, "fromDateEdit")->date(), child<QTimeEdit>(tab, "fromTimeEdit")->time(),
                         Qt::UTC);
    const QDateTime to(child<QDateEdit>(tab, "toDateEdit")->date(), child<QTimeEdit>(tab, "toTimeEdit")->time(), Qt::UTC);
    tab->setExportInterval(from, to.addSecs(-1));
    tab->setExportInterval(from, to);
    ASSERT_TRUE(waitFor([&] { return !tab->isCollectingRecords() && child<QPushButton>(tab, "exportButton")->isEnabled(); }));
    EXPECT_GT(tab->requiredSpace(), twoChannels + twoChannels / 2);
}

// An interval across days exports the records of every day of it, each day asked of
// the recorder as the timeline asks for the one it shows; "Space needed" counts them
// all and follows the interval's begin into an earlier day.
TEST_F(TabsWindowTest, AnExportAcrossMidnightWritesTheRecordsOfBothDays)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    // The start of yesterday, with a recorded hour on each side of it on some channel.
    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(m_sim->Now()) - 86400;
    const int recording = channelRecordingAcross(yesterday);
    ASSERT_GE(recording, 0) << "no channel records across yesterday's midnight";
    CentralPanel* views = w.centralPanel();
    views->addChannelToView(channel(recording));
    ASSERT_NE(nullptr, views->addExportView());
    ExportView* tab = exportTab(w);
    ASSERT_NE(nullptr, tab);
    TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }, 60000));
    const QDateTime midnight = QDateTime::fromSecsSinceEpoch(yesterday, Qt::UTC);
    ASSERT_NE(midnight.date(), scene->currentDay().date()) << "the timeline holds neither day of the interval";
    // The fields show the timeline's selection of its day before the operator types.
    ASSERT_TRUE(waitFor([&] { return child<QDateEdit>(tab, "toDateEdit")->date() == scene->currentDay().date(); }));

    // Typed into the fields as the operator does, one field after the other.
    const auto type = [&](const QDateTime& from, const QDateTime& to) {
        child<QDateEdit>(tab, "fromDateEdit")->setDate(from.date());
        child<QTimeEdit>(tab, "fromTimeEdit")->setTime(from.time());
        child<QDateEdit>(tab, "toDateEdit")->setDate(to.date());
        child<QTimeEdit>(tab, "toTimeEdit")->setTime(to.time());
    };
    QPushButton* start = child<QPushButton>(tab, "exportButton");
    type(midnight.addSecs(-120), midnight.addSecs(119));
    ASSERT_TRUE(waitFor([&] { return !tab->isCollectingRecords() && start->isEnabled(); }, 60000));
    const quint64 across = tab->requiredSpace();
    EXPECT_GT(across, 0u);
    // A day earlier: a whole day's records more.
    type(midnight.addSecs(-86400 - 120), midnight.addSecs(119));
    ASSERT_TRUE(waitFor([&] { return !tab->isCollectingRecords() && start->isEnabled(); }, 60000));
    EXPECT_GT(tab->requiredSpace(), across * 50);
    type(midnight.addSecs(-120), midnight.addSecs(119));
    ASSERT_TRUE(waitFor([&] { return !tab->isCollectingRecords() && start->isEnabled(); }, 60000));
    EXPECT_EQ(across, tab->requiredSpace());

    start->click();
    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
    QCoreApplication::processEvents();
    QLabel* status = child<QLabel>(tab, "statusLabel");
    EXPECT_EQ(QStringLiteral("Export finished: 2 records successful."), status->text());
    EXPECT_EQ(QStringLiteral("success"), status->property("status").toString());
    const QStringList expected = exportFileNames(recording, {midnight.addSecs(-120), midnight});
    EXPECT_EQ(expected, QDir(target.path()).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name));
}

// An interval typed across days is the operator's: a visit to another tab and back,
// after which the timeline restores its one day of it, leaves the form, "Space needed"
// and what Start writes as typed, at every moment until Start is offered again.
TEST_F(TabsWindowTest, AnIntervalTypedAcrossDaysOutlivesAVisitToAnotherTabAndStartWritesWhatTheFormShows)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    const int64_t yesterday = recsim::RecorderRecordDatabase::DayStart(m_sim->Now()) - 86400;
    const int recording = channelRecordingAcross(yesterday);
    ASSERT_GE(recording, 0) << "no channel records across yesterday's midnight";
    CentralPanel* views = w.centralPanel();
    views->addChannelToView(channel(recording));
    const int camerasTab = views->currentIndex();
    ASSERT_NE(nullptr, views->addExportView());
    ExportView* tab = exportTab(w);
    ASSERT_NE(nullptr, tab);
    TimelineView* timeline = w.timeLinePanel()->view();
    TimelineScene* scene = timeline->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }, 60000));
    // The timeline shows the interval's second day, picked in the calendar; the fields
    // show its selection there before the operator types.
    const QDateTime midnight = QDateTime::fromSecsSinceEpoch(yesterday, Qt::UTC);
    ASSERT_TRUE(waitFor([&] { return w.timeLinePanel()->calendar()->hasRecords(midnight.date()); }, 60000));
    ASSERT_TRUE(clickCalendarDay(w.timeLinePanel()->calendar()->calendarWidget(), midnight.date()));
    auto* fromDate = child<QDateEdit>(tab, "fromDateEdit");
    auto* fromTime = child<QTimeEdit>(tab, "fromTimeEdit");
    auto* toDate = child<QDateEdit>(tab, "toDateEdit");
    auto* toTime = child<QTimeEdit>(tab, "toTimeEdit");
    ASSERT_TRUE(waitFor([&] {
        return scene->currentDay().date() == midnight.date() && scene->lineHasRecords(0) &&
               fromDate->date() == midnight.date() && toDate->date() == midnight.date();
    }, 60000));

    const QDateTime from = midnight.addSecs(-120);
    const QDateTime to = midnight.addSecs(119);
    fromDate->setDate(from.date());
    fromTime->setTime(from.time());
    toDate->setDate(to.date());
    toTime->setTime(to.time());
    QPushButton* start = child<QPushButton>(tab, "exportButton");
    ASSERT_TRUE(waitFor([&] { return !tab->isCollectingRecords() && start->isEnabled(); }, 60000));
    const quint64 need = tab->requiredSpace();
    auto* needed = child<QLineEdit>(tab, "spaceRequiredEdit");
    const QString neededText = needed->text();
    const auto shown = [&] {
        return QStringLiteral("%1 -- %2")
            .arg(QDateTime(fromDate->date(), fromTime->time(), Qt::UTC).toString(Qt::ISODate),
                 QDateTime(toDate->date(), toTime->time(), Qt::UTC).toString(Qt::ISODate));
    };
    const QString typed = shown();
    ASSERT_EQ(QStringLiteral("%1 -- %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)), typed);

    views->setCurrentIndex(camerasTab);
    ASSERT_TRUE(waitFor([&] { return !timeline->isRestorePending(); }, 60000));
    views->setCurrentWidget(tab);
    ASSERT_EQ(tab, exportTab(w));
    QStringList seen;
    ASSERT_TRUE(waitFor([&] {
        if (shown() != typed && !seen.contains(shown())) {
            seen << shown();
        }
        return !timeline->isRestorePending() && !tab->isCollectingRecords() && start->isEnabled();
    }, 60000));
    EXPECT_TRUE(seen.isEmpty()) << "the form showed " << seen.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(typed, shown());
    EXPECT_EQ(need, tab->requiredSpace());
    EXPECT_EQ(neededText, needed->text());

    start->click();
    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning(); }, 120000));
    QCoreApplication::processEvents();
    QLabel* status = child<QLabel>(tab, "statusLabel");
    EXPECT_EQ(QStringLiteral("Export finished: 2 records successful."), status->text());
    const QStringList expected = exportFileNames(recording, {from, midnight});
    EXPECT_EQ(expected, QDir(target.path()).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name));
}

// The export form's date and time fields given keys as the operator gives them, into
// the section the focus brings them to. Typed digits may pass through a value whose
// end is not after its start (the 1 of a 16 typed over 17, or a section left with Tab
// or Shift+Tab for the next): the field keeps what is typed, and the interval Start
// exports becomes exactly that once the operator is done with the field, by Enter or
// by leaving it (a Tab past its last section leaves it too), unless what is done ends
// no later than it begins, when the fields go back to the interval. An arrow key or a
// spin button changes a whole value and is judged at once.
TEST_F(TabsWindowTest, TheExportFormJudgesATypedFieldWhenTheOperatorIsDoneWithIt)
{
    enum Field { FROM_DATE, FROM_TIME, TO_DATE, TO_TIME };
    enum Keys { TYPED_THEN_ENTER, TYPED_THEN_LEFT, TYPED_THEN_TAB, ARROW_UP, ARROW_DOWN, SPIN_UP };
    // In what is typed, \t stands for Tab and this for Shift+Tab.
    const QChar backtab(0x21e4);
    // The short name of December where the date shows month names.
    const QString december = QLocale().dateFormat(QLocale::ShortFormat).contains(QLatin1String("MMM"))
                                 ? QLocale().monthName(12, QLocale::ShortFormat)
                                 : QStringLiteral("12");
    struct Case {
        const char* what;
        QDateTime from, to;  // the interval before
        Field field;
        Keys keys;
        QString typed;
        QDateTime shown;  // what the field shows after the keys (its date or its time)
        QDateTime heldFrom, heldTo;  // the interval Start exports once the field is done
    };
    const auto at = [](int day, int hour, int minute, int month = 12) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
    };
    const QDateTime day15 = at(15, 10, 0), day17 = at(17, 12, 0);
    const QDateTime early = at(16, 1, 45), late = at(16, 2, 30);
    const Case cases[] = {
        {"To's day 16 typed over 17, From on the 15th, then Enter", day15, day17, TO_DATE, TYPED_THEN_ENTER,
         QStringLiteral("16"), at(16, 12, 0), day15, at(16, 12, 0)},
        {"To's day 16 typed over 17, From on the 15th, then the field left", day15, day17, TO_DATE, TYPED_THEN_LEFT,
         QStringLiteral("16"), at(16, 12, 0), day15, at(16, 12, 0)},
        {"From's hour 02 typed while To is 02:30, From at :10, then Enter", at(16, 1, 10), late, FROM_TIME,
         TYPED_THEN_ENTER, QStringLiteral("02"), at(16, 2, 10), at(16, 2, 10), late},
        {"From's hour 02 and minutes 15 typed while To is 02:30, then Enter", early, late, FROM_TIME,
         TYPED_THEN_ENTER, QStringLiteral("0215"), at(16, 2, 15), at(16, 2, 15), late},
        {"From's hour 02 and minutes 15 typed while To is 02:30, then the field left", early, late, FROM_TIME,
         TYPED_THEN_LEFT, QStringLiteral("0215"), at(16, 2, 15), at(16, 2, 15), late},
        {"To's day 14 typed over 17, From on the 15th: the interval back", day15, day17, TO_DATE, TYPED_THEN_ENTER,
         QStringLiteral("14"), at(14, 12, 0), day15, day17},
        {"From's hour 02 typed while To is 02:30, From at :45: the interval back", early, late, FROM_TIME,
         TYPED_THEN_LEFT, QStringLiteral("02"), at(16, 2, 45), early, late},
        // Once the minutes are whole the field moves on to the seconds: the second Tab
        // leaves it, and the last keys go to the next field, the date, as no day.
        {"From's 2 Tab 00 Tab 00 typed while To is 02:30, From at 00:30, then Enter", at(16, 0, 30), late,
         FROM_TIME, TYPED_THEN_ENTER, QStringLiteral("2\t00\t00"), at(16, 2, 0), at(16, 2, 0), late},
        {"To's minutes 05 typed, Shift+Tab back to the hour 3, while From is 02:15, then Enter", at(16, 2, 15),
         late, TO_TIME, TYPED_THEN_ENTER, QStringLiteral("\t05") + backtab + backtab + QStringLiteral("3"),
         at(16, 3, 5), at(16, 2, 15), at(16, 3, 5)},
        {"To's day 1 Tab December typed over the 22nd of November, From on the 20th, then Tab out", at(20, 10, 0, 11),
         at(22, 12, 0, 11), TO_DATE, TYPED_THEN_TAB, QStringLiteral("1\t") + december, at(1, 12, 0),
         at(20, 10, 0, 11), at(1, 12, 0)},
        {"the up arrow on To's hour", early, late, TO_TIME, ARROW_UP, QString(), at(16, 3, 30), early,
         at(16, 3, 30)},
        {"the down arrow on To's hour, past From: the interval back", early, late, TO_TIME, ARROW_DOWN, QString(),
         late, early, late},
        {"To's up spin button with its hour chosen", early, late, TO_TIME, SPIN_UP, QString(), at(16, 3, 30), early,
         at(16, 3, 30)},
    };

    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    ExportView* tab = exportTabOfFirstChannel(w);
    ASSERT_NE(nullptr, tab);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QDateTimeEdit* const fields[] = {child<QDateEdit>(tab, "fromDateEdit"), child<QTimeEdit>(tab, "fromTimeEdit"),
                                     child<QDateEdit>(tab, "toDateEdit"), child<QTimeEdit>(tab, "toTimeEdit")};
    QLineEdit* path = child<QLineEdit>(tab, "pathEdit");
    ASSERT_TRUE(waitFor([&] { return fields[TO_TIME]->isEnabled() && !w.timeLinePanel()->view()->isRestorePending(); },
                        60000));
    const auto interval = [&] {
        return QStringLiteral("%1 -- %2")
            .arg(QDateTime(fields[FROM_DATE]->date(), fields[FROM_TIME]->time(), Qt::UTC).toString(Qt::ISODate),
                 QDateTime(fields[TO_DATE]->date(), fields[TO_TIME]->time(), Qt::UTC).toString(Qt::ISODate));
    };
    const auto text = [](const QDateTime& from, const QDateTime& to) {
        return QStringLiteral("%1 -- %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    };
    const auto held = [&] { return text(tab->exportInterval().first, tab->exportInterval().second); };
    // A click there reaches the widget, not one over it or the window's edge.
    const auto reachable = [&](QWidget* widget, const QPoint& point) {
        QWidget* hit = w.childAt(widget->mapTo(&w, point));
        return hit && (hit == widget || widget->isAncestorOf(hit));
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From elsewhere, so that the Tab below brings the focus in.
        path->setFocus(Qt::MouseFocusReason);
        tab->setExportInterval(c.from, c.to);
        ASSERT_EQ(text(c.from, c.to), interval());
        ASSERT_EQ(text(c.from, c.to), held());
        QDateTimeEdit* edit = fields[c.field];
        // Tabbed into: its first section, the day or the hour, takes the keys.
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(edit, QApplication::focusWidget());
        ASSERT_EQ(edit->sectionAt(0), edit->currentSection());
        QSignalSpy reported(tab, &ExportView::exportIntervalChanged);
        const QString shown = edit->locale().toString(c.shown, edit->displayFormat());
        const QString done = text(c.heldFrom, c.heldTo);

        switch (c.keys) {
        case TYPED_THEN_ENTER:
        case TYPED_THEN_LEFT:
        case TYPED_THEN_TAB: {
            // The first key after which the interval changed while the field still had the focus.
            int early = -1;
            for (int i = 0; i < c.typed.size(); ++i) {
                const QChar key = c.typed.at(i);
                if (key == QLatin1Char('\t')) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                } else if (key == backtab) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                } else {
                    QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
                }
                if (early < 0 && edit->hasFocus() && held() != text(c.from, c.to)) {
                    early = i;
                }
            }
            EXPECT_EQ(-1, early) << "judged before the operator was done, at key " << early + 1;
            EXPECT_EQ(shown, edit->text());
            if (c.keys == TYPED_THEN_ENTER) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (c.keys == TYPED_THEN_TAB) {
                ASSERT_EQ(edit, QApplication::focusWidget());
                QTest::keyClick(edit, Qt::Key_Tab);
                ASSERT_NE(edit, QApplication::focusWidget());
            } else {
                ASSERT_TRUE(reachable(path, path->rect().center()));
                QTest::mouseClick(path, Qt::LeftButton);
                ASSERT_EQ(path, QApplication::focusWidget());
            }
            break;
        }
        case ARROW_UP:
        case ARROW_DOWN:
            QTest::keyClick(QApplication::focusWidget(), c.keys == ARROW_UP ? Qt::Key_Up : Qt::Key_Down);
            break;
        case SPIN_UP: {
            QStyleOptionSpinBox option;
            option.initFrom(edit);
            option.buttonSymbols = edit->buttonSymbols();
            option.frame = edit->hasFrame();
            option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                                 QStyle::SC_SpinBoxEditField;
            option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            const QRect up = edit->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, edit);
            ASSERT_TRUE(up.isValid());
            ASSERT_TRUE(reachable(edit, up.center()));
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, up.center());
            break;
        }
        }
        // Arrows and spin buttons at once; typing once done with the field.
        EXPECT_EQ(done, held());
        EXPECT_EQ(done, interval());
        // The timeline hears of the interval Start exports and of nothing on the way.
        for (const QList<QVariant>& report : reported) {
            EXPECT_EQ(done, text(report.at(0).toDateTime(), report.at(1).toDateTime()));
        }
        if (c.heldFrom != c.from || c.heldTo != c.to) {
            EXPECT_EQ(shown, edit->text());
            EXPECT_FALSE(reported.isEmpty());
        }
    }
}

// An export whose recorder is deleted meanwhile (as Manage Device Connections deletes
// it) ends at once, and the tab says why, whatever its service still reports after.
TEST_F(TabsWindowTest, AnExportStoppedByItsRecordersDeletionSaysWhy)
{
    QTemporaryDir target;
    MainWindow& w = withExportFolder(target);
    // A picture every 200 ms: the minute's download runs on when the recorder goes.
    ExportView* tab = nullptr;
    ASSERT_NO_FATAL_FAILURE(readyFirstChannelsExport(w, tab, 200));
    child<QPushButton>(tab, "exportButton")->click();
    ASSERT_TRUE(tab->isExportRunning());
    QLabel* status = child<QLabel>(tab, "statusLabel");
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(QStringLiteral("Exporting ")); }, 60000))
        << status->text().toStdString();

    QuorelApplication::client()->RemoveServer(endpoint(), true);
    ASSERT_TRUE(waitFor([&] { return !tab->isExportRunning() && tab->channels().isEmpty(); }, 60000));
    const QString why = QStringLiteral("Export stopped: a recorder of the export was deleted. Records written: 0");
    EXPECT_TRUE(waitFor([&] { return status->text() == why; }, 30000)) << status->text().toStdString();
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(why, status->text());
    EXPECT_EQ(QStringLiteral("error"), status->property("status").toString());
    EXPECT_EQ(QStringLiteral("Start"), child<QPushButton>(tab, "exportButton")->text());
    EXPECT_EQ(QStringLiteral("Close"), child<QPushButton>(tab, "cancelButton")->text());
}

// Over a busy slow link the recorder's answer to a download's start can wait for half
// a minute. Cancel pressed in the export tab, the tab's close and a logout in that
// time return while the answer is still held back; once it comes, the download is
// stopped at the recorder (where the connection still stands) and leaves no file.
TEST_F(TabsWindowTest, AnExportEndedWhileItsDownloadsStartAwaitsTheAnswerNeverWaitsForIt)
{
    for (const ExportEndCase& c : kExportEnds) {
        SCOPED_TRACE(c.what);
        QTemporaryDir target;
        MainWindow& w = withExportFolder(target);
        // Once answered, the download sends a picture every 200 ms for its minute of
        // record: it still runs when its stop comes.
        ExportView* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(readyFirstChannelsExport(w, tab, 200));
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdDownloadStarts = true;
        m_sim->SetFaults(faults);

        child<QPushButton>(tab, "exportButton")->click();
        ASSERT_TRUE(waitFor([&] { return m_sim->DownloadStartsHeld() == 1; }, 60000));
        const uint64_t stops = m_sim->DownloadStopsTaken();
        // Should the window wait for the answer, a watchdog lets it go after a while,
        // so that the test ends.
        ReturnWatchdog watchdog([this, faults] {
            recsim::Faults answered = faults;
            answered.holdDownloadStarts = false;
            m_sim->SetFaults(answered);
        });
        endExport(w, tab, c.way);
        const uint64_t heldAtReturn = m_sim->DownloadStartsHeld();
        EXPECT_FALSE(watchdog.returned()) << "the window waited for the start's answer";
        EXPECT_EQ(1u, heldAtReturn);

        faults.holdDownloadStarts = false;
        m_sim->SetFaults(faults);
        if (c.way != ExportEnd::LOGOUT) {
            EXPECT_TRUE(waitFor([&] { return m_sim->DownloadStopsTaken() > stops; }, 60000))
                << "the download whose start was answered late still runs at the recorder";
        }
        // After a logout the start ends with its connection, and its file with it.
        expectNothingLeftIn(target);
        restart();
    }
}

// The export folder on a share that stops answering while a download is written into
// it: Cancel pressed in the export tab, the tab's close and a logout return while the
// look at the download's file still hangs, and the export ends at once in the window.
// Once the share answers, the download's file is dealt with: nothing is left of it.
TEST_F(TabsWindowTest, AnExportEndedWhileItsFolderHangsNeverWaitsForTheFolder)
{
    for (const ExportEndCase& c : kExportEnds) {
        SCOPED_TRACE(c.what);
        QTemporaryDir target;
        MainWindow& w = withExportFolder(target);
        // A picture every 200 ms for its minute of record: the download still runs
        // when the export is ended.
        ExportView* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(readyFirstChannelsExport(w, tab, 200));
        // Every look at the folder or at a file in it hangs until released; counted once over.
        const QString folder = QDir::cleanPath(target.path());
        auto returned = std::make_shared<std::atomic<int>>(0);
        HeldFolder held(
            [folder, returned](std::function<void(const QString&)> gate) {
                if (!gate) {
                    RsClientExportService::SetFolderGate(nullptr);
                    return;
                }
                RsClientExportService::SetFolderGate([gate, folder, returned](const std::string& looked) {
                    const QString path = QDir::cleanPath(QString::fromStdString(looked));
                    const QString in = path == folder ? path : QFileInfo(path).path();
                    gate(in);
                    if (in == folder) {
                        ++*returned;
                    }
                });
            },
            folder);

        child<QPushButton>(tab, "exportButton")->click();
        ASSERT_TRUE(held.waitForLooks(1));
        EXPECT_NE(std::this_thread::get_id(), held.looker());
        endExport(w, tab, c.way);
        if (c.way == ExportEnd::CANCEL) {
            EXPECT_EQ(QStringLiteral("Start"), child<QPushButton>(tab, "exportButton")->text());
        }
        EXPECT_EQ(0, returned->load()) << "the window waited for the folder";
        if (const boost::shared_ptr<RsClientExportService> service = QuorelApplication::client()->GetExportService()) {
            EXPECT_FALSE(service->IsRunning());
        }

        held.release();
        ASSERT_TRUE(waitFor([&] { return returned->load() > 0; }, 60000));
        expectNothingLeftIn(target);
        restart();
    }
}

// An export tab of four channels, one of them unticked in the explorer's tree: the
// timeline lists three lines and no bars stay painted on the fourth row, whichever
// of the channels went (the last line, or one whose rows below move up).
TEST_F(TabsWindowTest, AChannelUntickedInTheExplorerLeavesNoBarsOfItsLineOnTheTimeline)
{
    enum Before { NOTHING, ZOOMED, PLAYING, FROM_PLAYBACK };
    const struct {
        const char* what;
        QList<int> unticked;
        Before before;
    } cases[] = {
        {"the last channel", {3}, NOTHING},
        {"the second channel", {1}, NOTHING},
        {"the first channel, zoomed in", {0}, ZOOMED},
        {"two channels, playing", {1, 2}, PLAYING},
        {"the third channel, from a playback tab", {2}, FROM_PLAYBACK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        CentralPanel* views = w.centralPanel();
        views->addChannelsToCurrentView({channel(0), channel(1), channel(2), channel(3)});
        TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
        if (c.before == FROM_PLAYBACK) {
            clickModeButton(w, "playbackButton");
            ASSERT_TRUE(waitFor([&] {
                return scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(3);
            }, 60000));
        }
        ASSERT_NE(nullptr, views->addExportView());
        ExportView* tab = exportTab(w);
        ASSERT_NE(nullptr, tab);
        ASSERT_EQ(4, tab->channels().size());
        ASSERT_TRUE(waitFor([&] {
            return scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(0) &&
                   scene->lineHasRecords(3);
        }, 60000));
        TimelineView* timeline = w.timeLinePanel()->view();
        if (c.before == ZOOMED) {
            const QDateTime first = scene->minDataTime(ChannelFullId());
            timeline->zoomToInterval(first, first.addSecs(3600), false);
        } else if (c.before == PLAYING) {
            w.timeLinePanel()->startPlayback(true);
        }
        ASSERT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 30000));

        for (int unticked : c.unticked) {
            QStandardItem* item = nullptr;
            ASSERT_TRUE(waitFor([&] {
                item = cameraItem(w, channel(unticked));
                return item && item->checkState() == Qt::Checked;
            })) << (item ? "the camera's box is not ticked" : "the camera is not in the tree");
            item->setCheckState(Qt::Unchecked);
        }
        const int left = 4 - c.unticked.size();
        ASSERT_TRUE(waitFor([&] { return scene->linesCount() == left && tab->channels().size() == left; }));
        for (int unticked : c.unticked) {
            EXPECT_FALSE(ids(tab->channels()).contains(channel(unticked).GetFullId()));
        }
        EXPECT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 10000));
        restart();
    }
}

// An export tab of four channels whose recorder, at its next login, tells rights that
// refuse two of them, held back a while or at once: the refused channels leave the tab
// and the timeline, which lists two lines and paints no bars on the two rows below.
TEST_F(TabsWindowTest, ChannelsRefusedWhenTheRightsComeLeaveNoBarsOnTheExportTabsTimeline)
{
    const struct {
        const char* what;
        uint32_t recsim::Account::*mask;
        bool held;
    } cases[] = {
        {"may not view them, told late", &recsim::Account::liveChannels, true},
        {"may not export them, told late", &recsim::Account::exportChannels, true},
        {"may not view them, told at once", &recsim::Account::liveChannels, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = withRecorder();
        RsClient* client = QuorelApplication::client();
        ExportView* tab = exportTabOf(w, {channel(0), channel(1), channel(2), channel(3)});
        ASSERT_NE(nullptr, tab);
        ASSERT_EQ(4, tab->channels().size());
        TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
        ASSERT_TRUE(waitFor([&] {
            return scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(0) &&
                   scene->lineHasRecords(3);
        }, 60000));
        ASSERT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 30000));

        recsim::Account account = m_sim->GetConfig().accounts.at(0);
        account.*c.mask &= ~((1u << channel(0).chan.index()) | (1u << channel(2).chan.index()));
        m_sim->SetAccount(account);
        recsim::Faults faults = m_sim->GetFaults();
        faults.holdUserRights = c.held;
        m_sim->SetFaults(faults);
        const uint64_t held = m_sim->UserRightsHeld();
        m_sim->DropConnections();
        if (c.held) {
            ASSERT_TRUE(waitFor(
                [&] { return m_sim->UserRightsHeld() > held && client->IsUserRightsPending(endpoint()); }, 60000));
            EXPECT_EQ(4, tab->channels().size());
            faults.holdUserRights = false;
            m_sim->SetFaults(faults);
        }
        ASSERT_TRUE(waitFor([&] {
            return sortedIds(tab->channels()) == sortedIds({channel(1), channel(3)}) && scene->linesCount() == 2 &&
                   !scene->isLoading(ChannelFullId());
        }, 60000)) << tab->channels().size() << " channels, " << scene->linesCount() << " lines";
        EXPECT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 10000));
        restart();
    }
}

// The export tab ticks the channels it holds in the explorer. A camera that enters the
// tree while the tab is shown (its recorder back after a dropped connection) has its box
// as it appears, not a moment later: ticked when the tab holds it, empty otherwise, so
// that the operator can tick it.
TEST_F(TabsWindowTest, ACameraEnteringTheTreeWhileTheExportTabIsShownHasItsBoxAtOnceTickedWhenTheTabHoldsIt)
{
    MainWindow& w = withRecorder();
    ExportView* tab = exportTabOf(w, {channel(0), channel(1)});
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(sortedIds({channel(0), channel(1)}), sortedIds(tab->channels()));
    const auto ticked = [&](int i) {
        QStandardItem* item = cameraItem(w, channel(i));
        return item && item->checkState() == Qt::Checked;
    };
    ASSERT_TRUE(waitFor([&] { return ticked(0) && ticked(1); }, 30000));

    // Each camera item that enters the tree is looked at once the event that added it
    // is over, before anything else the loop holds.
    ExplorerModel* tree = w.explorerPanel()->model();
    const auto onEntry = std::make_shared<QMap<ChannelFullId, QVariant>>();
    const QMetaObject::Connection entering = QObject::connect(
        tree, &QAbstractItemModel::rowsInserted, tree, [tree, onEntry](const QModelIndex& parent, int first, int last) {
            for (int row = first; row <= last; ++row) {
                const QPersistentModelIndex index(tree->index(row, 0, parent));
                if (index.data(ExplorerItem::ROLE_KIND).toInt() != ExplorerItem::Channel) {
                    continue;
                }
                const ChannelFullId id = index.data(ExplorerItem::ROLE_DATA).value<ChannelInfo>().GetFullId();
                QMetaObject::invokeMethod(
                    tree,
                    [onEntry, index, id] {
                        if (index.isValid() && !onEntry->contains(id)) {
                            onEntry->insert(id, index.data(Qt::CheckStateRole));
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    m_sim->DropConnections();
    ASSERT_TRUE(waitFor([&] { return onEntry->size() == 4; }, 60000)) << onEntry->size() << " cameras came back";
    QObject::disconnect(entering);
    for (int i = 0; i < 4; ++i) {
        const QVariant box = onEntry->value(channel(i).GetFullId());
        EXPECT_TRUE(box.isValid()) << "camera " << i << " came without a box";
        EXPECT_EQ(i < 2 ? Qt::Checked : Qt::Unchecked, box.toInt()) << "camera " << i;
    }
    EXPECT_TRUE(ticked(0) && ticked(1));
    EXPECT_EQ(sortedIds({channel(0), channel(1)}), sortedIds(tab->channels()));
}
