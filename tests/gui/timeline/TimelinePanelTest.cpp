// The timeline panel with its calendar, control bar and view, offscreen, its scene
// fed by the stand-in of the timeline service and its commands recorded: the wiring,
// the position tick and what holds it back, the calendar timer, the tab roles with
// the "show_on_playback_only" switch, quick playback gated by the calendar, and the
// control bar's mask over the view. The calendar alone: colours, cells, clicks,
// typed positions and month turns.

#include "TimelineViewTestSupport.h"

#include "CalendarPanel.h"
#include "CalendarWidgetEx.h"
#include "TimeLinePanel.h"

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "MessageDialog.h"
#include "RsClient.h"
#include "SkinPaths.h"
#include "Translations.h"

#include <QApplication>
#include <QDateEdit>
#include <QGraphicsItem>
#include <QHeaderView>
#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>
#include <QTranslator>

using namespace timelinetest;

namespace {

const QDateTime kDay = utc(2031, 5, 6);

// The program's skin beside the tests: style sheets and the tile's pictures.
void loadSkinOnce()
{
    static bool loaded = false;
    if (!loaded) {
        initSkinPaths();
        loadStyleSheets();
        initCameraPanelImages();
        loaded = true;
    }
}

CalendarInfo calendarWith(const QDate& day)
{
    CalendarInfo info;
    CalendarInfo::Months months{};
    months[size_t(day.month() - 1)] = 1u << day.day();
    info.years[day.year()] = months;
    return info;
}

class TimelinePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTimelineMetaTypes();
        loadSkinOnce();
        TimeLinePanelTiming timing;
        timing.positionMs = 5;
        timing.calendarMs = 5;
        timing.view.restoreMs = 60000;
        timing.view.syncMs = 60000;
        timing.view.messageCloseMs = 50;
        panel = new TimeLinePanel(nullptr, timing);
        commands = std::make_shared<RecordingCommands>();
        panel->setTimelineService(&service);
        panel->setPlaybackCommands(commands);
        panel->setTimeBiasQuery([](const std::string&, int& bias) {
            bias = 0;
            return true;
        });
        panel->setCalendarRequest([this] { ++calendarRequests; });
        panel->setPlaybackPositionQuery([this](CameraPanel*, qint64& position, bool& noData, bool& ranOut) {
            ++ticks;
            position = tilePosition + (tileMoving ? ticks * 40 : 0);
            noData = tileNoData;
            ranOut = tileRanOut;
            return hasCamerasView;
        });
        for (int i = 0; i < 4; ++i) {
            channels.append(makeChannel("tcp://127.0.0.1:7003", "Camera " + std::to_string(i + 1)));
        }
        panel->resize(1800, 216);
        panel->show();
    }
    void TearDown() override { delete panel; }

    void load(const QDateTime& day = kDay, int lastRecordEnd = 17 * 3600)
    {
        TimelineScene* scene = panel->view()->timelineScene();
        panel->setChannels(channels.mid(0, 1), "test");
        scene->setCurrentDay(day.date(), true, "test");
        ASSERT_TRUE(waitFor([&] { return service.currentDay == day; }));
        service.answer(channels[0].GetFullId(), day,
                       {record(day.addSecs(2 * 3600), day.addSecs(6 * 3600), 1, 1000),
                        record(day.addSecs(9 * 3600), day.addSecs(lastRecordEnd), 2, 500)});
        ASSERT_TRUE(waitFor([&] { return scene->recordsCount() > 0; }));
        QCoreApplication::processEvents();
    }
    int ticksAfter(int n)
    {
        const int until = ticks + n;
        waitFor([&] { return ticks >= until; });
        return ticks;
    }

    FakeTimelineService service;
    TimeLinePanel* panel = nullptr;
    std::shared_ptr<RecordingCommands> commands;
    QList<ChannelInfo> channels;
    int calendarRequests = 0;
    int ticks = 0;
    qint64 tilePosition = -1;
    bool tileMoving = false;
    bool tileNoData = false;
    bool tileRanOut = false;
    bool hasCamerasView = true;
};

TEST_F(TimelinePanelTest, AllThirtyTwoConnectionsHoldThreeOfThemQueued)
{
    EXPECT_EQ(panel->connectionCount(), 32);
    EXPECT_EQ(panel->queuedConnectionCount(), 3);
    EXPECT_FALSE(panel->isOpen());
    EXPECT_FALSE(panel->sizeButton()->isChecked());
    EXPECT_EQ(panel->view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(TimelinePanelTest, ThePositionTickSkipsWhatMustNotMoveTheCursor)
{
    load();
    panel->onViewRoleChanged(0, VIEW_ROLE_PLAYBACK);
    ASSERT_TRUE(panel->isPositionTimerRunning());
    TimelineView* view = panel->view();
    const QDateTime start = view->playbackPosition();
    ASSERT_TRUE(start.isValid());
    commands->calls.clear();

    struct Case {
        const char* what;
        qint64 position;
        bool pending;
        bool cameras;
        bool moves;
    };
    const qint64 p = kDay.addSecs(10 * 3600).toMSecsSinceEpoch();
    const Case cases[] = {
        {"no tile plays", -1, false, true, false},
        {"no cameras view", p, false, false, false},
        {"a command waits", p, true, true, false},
        {"free", p, false, true, true},
    };
    for (const Case& c : cases) {
        view->setPlaybackPosition("test", false, start, true, false);
        tilePosition = c.position;
        commands->pending = c.pending;
        hasCamerasView = c.cameras;
        ticksAfter(3);
        EXPECT_EQ(view->playbackPosition() != start, c.moves) << c.what;
    }
    // A report moves the cursor without a command going back.
    EXPECT_TRUE(commands->calls.empty());
    EXPECT_EQ(panel->calendar()->dateTime(), kDay.addSecs(10 * 3600));

    // While the user drags the cursor, the tick leaves it alone.
    const int x = int(view->sceneXToViewportX(Conversions::toSecs(kDay.addSecs(12 * 3600))));
    const QPoint local(x, 40);
    QMouseEvent press(QEvent::MouseButtonPress, local, view->viewport()->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    ASSERT_TRUE(view->isSeeking());
    const QDateTime dragged = view->playbackPosition();
    ticksAfter(3);
    EXPECT_EQ(view->playbackPosition(), dragged);
    QMouseEvent release(QEvent::MouseButtonRelease, local, view->viewport()->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    ticksAfter(3);
    EXPECT_EQ(view->playbackPosition(), kDay.addSecs(10 * 3600));

    // A typed position of the epoch's first second is ignored, not fatal.
    panel->setPlaybackPosition(0, false);
    EXPECT_EQ(view->playbackPosition(), kDay.addSecs(10 * 3600));
}

// On a busy machine the player can lose a day's last minute of pictures: they stand
// short of the end for good. Once the recorder has sent all of the record plays,
// pictures that stand are at the end of what there is, and playback pauses with the
// play button showing it; pictures still moving, or a day still going on, play on.
TEST_F(TimelinePanelTest, PicturesStandingOnceTheRecorderHasSentAllPauseTheDaysPlayback)
{
    const QDateTime pastDay = utc(2025, 5, 6);
    const struct {
        const char* what;
        QDateTime day;
        bool moving;
        bool ranOut;
        bool pauses;
    } cases[] = {
        {"a day that is over, the pictures standing, all sent", pastDay, false, true, true},
        {"a day that is over, the pictures standing, more to come", pastDay, false, false, false},
        {"a day that is over, the pictures moving, all sent", pastDay, true, true, false},
        {"a day still to come, the pictures standing, all sent", kDay, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.day, 86399);
        panel->onViewRoleChanged(0, VIEW_ROLE_PLAYBACK);
        TimelineView* view = panel->view();
        // A minute short of the day's end, where the lost pictures left them.
        const QDateTime shortOfEnd = c.day.addSecs(86399 - 60);
        view->setPlaybackPosition("test", false, shortOfEnd.addSecs(-60), false, false);
        tilePosition = -1;
        panel->control()->setPlaybackSpeed(16.0);
        view->startPlayback(true, true, true);
        ASSERT_FALSE(view->isPaused());
        ASSERT_TRUE(panel->control()->isPlaybackButtonChecked());
        tileMoving = c.moving;
        tileRanOut = c.ranOut;
        tilePosition = shortOfEnd.toMSecsSinceEpoch();
        ticksAfter(4 * TimelineView::END_STANDING_REPORTS);
        EXPECT_EQ(view->isPaused(), c.pauses);
        EXPECT_EQ(panel->control()->isPlaybackButtonChecked(), !c.pauses) << "the play button";
        if (c.pauses) {
            // The pause keeps the pictures where they stand.
            EXPECT_EQ(view->playbackPosition(), shortOfEnd);
        }
        tilePosition = -1;
        view->stopPlayback();
    }
}

TEST_F(TimelinePanelTest, TheCalendarIsAskedOnlyWhileEmptyAndLinesExist)
{
    spin(40);
    EXPECT_EQ(calendarRequests, 0);  // no lines yet
    load();
    ASSERT_TRUE(waitFor([&] { return calendarRequests >= 2; }));
    emit service.calendarUpdated(calendarWith(kDay.date()));
    ASSERT_TRUE(waitFor([&] { return !panel->calendar()->isCalendarEmpty(); }));
    const int asked = calendarRequests;
    spin(40);
    EXPECT_EQ(calendarRequests, asked);
}

TEST_F(TimelinePanelTest, RolesOpenAndCloseThePanelWithTheSwitchOnAndOff)
{
    load();
    QSignalSpy toggled(panel, SIGNAL(toggled(bool)));
    for (const bool showOnPlaybackOnly : {true, false}) {
        panel->setShowOnPlaybackOnly(showOnPlaybackOnly);
        panel->sizeButton()->setEnabled(true);  // as a panel made with this switch
        const std::string tag = showOnPlaybackOnly ? "switch on" : "switch off";
        for (ViewRole role : {VIEW_ROLE_PLAYBACK, VIEW_ROLE_MONITOR_PLAYBACK, VIEW_ROLE_EXPORT}) {
            panel->onViewRoleChanged(0, VIEW_ROLE_LIVE);
            panel->onViewRoleChanged(0, role);
            EXPECT_TRUE(panel->isOpen()) << tag << role;
            EXPECT_TRUE(panel->isPositionTimerRunning()) << tag << role;
            EXPECT_TRUE(panel->sizeButton()->isEnabled()) << tag << role;
        }
        panel->control()->setPlaybackSpeed(4.0);
        panel->view()->startPlayback(true, true, true);
        panel->onViewRoleChanged(0, VIEW_ROLE_LIVE);
        EXPECT_FALSE(panel->isOpen()) << tag;
        EXPECT_FALSE(panel->isPositionTimerRunning()) << tag;
        EXPECT_TRUE(panel->view()->isPaused()) << tag;
        EXPECT_EQ(panel->view()->playbackSpeed(), 1.0) << tag;
        EXPECT_EQ(panel->sizeButton()->isEnabled(), !showOnPlaybackOnly) << tag;
        // Any other role: only the switch acts.
        panel->toggle(true);
        panel->onViewRoleChanged(0, VIEW_ROLE_NONE);
        EXPECT_EQ(panel->isOpen(), !showOnPlaybackOnly) << tag;
        panel->toggle(false);
    }
    // toggle with the current state emits nothing.
    toggled.clear();
    panel->toggle(false);
    EXPECT_EQ(toggled.count(), 0);
}

TEST_F(TimelinePanelTest, QuickPlaybackIsGatedByTheCalendarBitOfTheEndsDay)
{
    load();
    // A tile needs the program's client, even one without recorders.
    std::unique_ptr<RsClient> client(new RsClient());
    CameraPanelHost::setClient(client.get());
    std::unique_ptr<CameraPanel> owned(new CameraPanel(nullptr, nullptr, boost::weak_ptr<CameraPanelHost>(), false));
    CameraPanel& tile = *owned;
    QString shown;
    QSize dialogSize;
    bool textFits = false;
    auto watchDialog = [&] {
        QTimer::singleShot(20, [&] {
            if (auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget())) {
                for (QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (label->text() == "No events for this time interval.") {
                        shown = label->text();
                        // The whole text within the label, the label within the dialog.
                        dialogSize = dialog->size();
                        textFits = label->heightForWidth(label->width()) <= label->height() &&
                                   label->fontMetrics().horizontalAdvance(QStringLiteral("interval.")) <=
                                       label->contentsRect().width() &&
                                   QRect(QPoint(), dialog->size())
                                       .contains(QRect(label->mapTo(dialog, QPoint()), label->size()));
                        dialog->grab().save(QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) +
                                            "/quick_playback_info.png");
                    }
                }
            }
        });
    };
    // Before any calendar: the information, nothing else.
    watchDialog();
    panel->quickPlayback(30, &tile);
    EXPECT_EQ(shown, "No events for this time interval.");
    EXPECT_EQ(dialogSize, QSize(150, 150));
    EXPECT_TRUE(textFits);
    EXPECT_FALSE(panel->view()->isQuickPlaybackMode());
    EXPECT_FALSE(panel->isPositionTimerRunning());

    // The calendar marks the recorder's today: the view switches to it and plays
    // the last 30 seconds once the day's records are in.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime today(now.date(), QTime(0, 0), Qt::UTC);
    panel->calendar()->updateCalendar(calendarWith(today.date()));
    QSignalSpy started(panel->view(), SIGNAL(quickPlaybackStarted()));
    panel->quickPlayback(30, &tile);
    EXPECT_TRUE(panel->view()->isQuickPlaybackMode());
    EXPECT_TRUE(panel->isPositionTimerRunning());
    ASSERT_TRUE(waitFor([&] { return service.currentDay == today; }));
    service.answer(channels[0].GetFullId(), today, {record(std::max(today, now.addSecs(-3600)), now.addSecs(-5), 1)});
    ASSERT_TRUE(waitFor([&] { return started.count() == 1; }));
    EXPECT_TRUE(panel->view()->isQuickPlaybackStarted());
    EXPECT_EQ(panel->view()->quickPlaybackCamera(), &tile);
    EXPECT_FALSE(panel->view()->isPaused());
    // The tile leaving playback ends it.
    emit tile.cameraModeChanged(false);
    EXPECT_FALSE(panel->view()->isQuickPlaybackMode());
    owned.reset();
    CameraPanelHost::setClient(nullptr);
    client.reset();
}

TEST_F(TimelinePanelTest, TheControlBarsTransparentPartLetsTheViewTakeTheMouse)
{
    load();
    panel->toggle(true);
    QCoreApplication::processEvents();
    TimelineControl* control = panel->control();
    ASSERT_FALSE(control->mask().isEmpty());
    // A point of the overlap the bar does not draw: the view takes it.
    const QRect overlap(control->geometry().right() - 160, control->geometry().top(), 150, control->height());
    bool foundView = false;
    for (int y = overlap.top(); y < overlap.bottom() && !foundView; y += 3) {
        for (int x = overlap.left(); x < overlap.right() && !foundView; x += 3) {
            QWidget* child = panel->sizeFrame()->childAt(QPoint(x, y));
            while (child && child != panel->view()) {
                child = child->parentWidget();
            }
            foundView = child == panel->view();
        }
    }
    EXPECT_TRUE(foundView);
    // The rows are the bar's: a line scrolled left passes under the names.
    auto* name = control->findChild<QLabel*>(QStringLiteral("camera1Name"));
    ASSERT_NE(nullptr, name);
    const QPoint rowPoint = name->parentWidget()->mapTo(panel->sizeFrame(), QPoint(control->width() - 40, 11));
    QWidget* atRow = panel->sizeFrame()->childAt(rowPoint);
    EXPECT_TRUE(atRow == control || control->isAncestorOf(atRow));

    // Zoomed fully out, the day starts right of the bar, so no record lies under it.
    TimelineView* fullView = panel->view();
    panel->control()->setZoom(0, Timeline::ZOOM_CHANGE_POSITION, false);
    QCoreApplication::processEvents();
    const int dayStart =
        fullView->viewport()->mapTo(panel, fullView->mapFromScene(QPointF(kDay.toSecsSinceEpoch(), 0))).x();
    EXPECT_GT(dayStart, control->mapTo(panel, QPoint(control->width(), 0)).x());

    // The picture: records, the cursor at 11:00 and a selection, zoomed in a little.
    TimelineView* view = panel->view();
    view->setPlaybackPosition("test", false, kDay.addSecs(11 * 3600));
    panel->control()->setZoom(2, Timeline::ZOOM_CHANGE_POSITION, false);
    view->centerOnTime(kDay.addSecs(11 * 3600));
    view->showSelection(true);
    panel->setSelection(kDay.addSecs(10 * 3600), kDay.addSecs(13 * 3600));
    panel->calendar()->updateCalendar(calendarWith(kDay.date()));
    panel->updateMask();
    QCoreApplication::processEvents();
    const QImage image = panel->grab().toImage();
    const QString path = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + "/timeline_panel.png";
    EXPECT_TRUE(image.save(path));
    // The cursor's colour where the cursor stands.
    QFrame* cursor = view->cursorWidget();
    ASSERT_TRUE(cursor->isVisible());
    const QPoint at = cursor->mapTo(panel, cursor->rect().center());
    EXPECT_EQ(image.pixelColor(at), QColor("#f0b429")) << at.x() << "," << at.y();
}

// In the window the ruler was squeezed to a few pixels, so its labels were drawn outside
// it, and the channel names got 4 px of their 22 px rows.
TEST_F(TimelinePanelTest, RulerLabelsAndChannelNamesLieWithinTheirWidgets)
{
    load();
    panel->toggle(true);
    QCoreApplication::processEvents();
    auto* scale = panel->view()->findChild<QWidget*>(QStringLiteral("timelineScale"));
    ASSERT_NE(nullptr, scale);
    int labels = 0;
    for (QPushButton* label : scale->findChildren<QPushButton*>()) {
        if (label->isVisibleTo(scale) && !label->text().isEmpty() && label->geometry().left() >= 0 &&
            label->geometry().right() < scale->width()) {
            ++labels;
            EXPECT_TRUE(label->geometry().top() >= 0 && label->geometry().bottom() < scale->height())
                << label->text().toStdString() << " at y " << label->y() << " in a ruler " << scale->height()
                << " px high";
        }
    }
    EXPECT_GT(labels, 2);
    for (int i = 1; i <= 4; ++i) {
        auto* name = panel->control()->findChild<QLabel*>(QStringLiteral("camera%1Name").arg(i));
        ASSERT_NE(nullptr, name);
        EXPECT_GE(name->height(), name->fontMetrics().height()) << "camera" << i << "Name";
    }
}

// Each channel's name sits on its line's record row: the control bar's part above the
// rows is as high as the ruler's band above the scene, whatever height the panel has.
TEST_F(TimelinePanelTest, EachChannelNameSitsOnItsRecordRow)
{
    TimelineScene* scene = panel->view()->timelineScene();
    panel->setChannels(channels, "test");
    scene->setCurrentDay(kDay.date(), true, "test");
    ASSERT_TRUE(waitFor([&] { return service.currentDay == kDay; }));
    for (int i = 0; i < 4; ++i) {
        service.answer(channels[i].GetFullId(), kDay, {record(kDay.addSecs((i + 1) * 3600), kDay.addSecs(20 * 3600), 1)});
    }
    ASSERT_TRUE(waitFor([&] { return scene->recordsCount() == 4; }));
    panel->toggle(true);
    TimelineView* view = panel->view();
    for (int height : {216, 260, 320}) {
        panel->resize(1800, height);
        QCoreApplication::processEvents();
        for (int i = 0; i < 4; ++i) {
            auto* name = panel->control()->findChild<QLabel*>(QStringLiteral("camera%1Name").arg(i + 1));
            ASSERT_NE(nullptr, name);
            ASSERT_EQ(name->text(), QString::fromStdString("Camera " + std::to_string(i + 1)));
            const QList<QGraphicsItem*> items = scene->items(QPointF(kDay.toSecsSinceEpoch() + 12 * 3600, i * 22 + 3));
            ASSERT_FALSE(items.isEmpty());
            // The record's rectangle as the panel shows it.
            const QRect record = view->mapFromScene(items.first()->sceneBoundingRect()).boundingRect();
            const QRect row(view->viewport()->mapTo(panel, QPoint(0, record.top())),
                            view->viewport()->mapTo(panel, QPoint(0, record.top() + 21)));
            const int centre = name->mapTo(panel, name->rect().center()).y();
            EXPECT_TRUE(centre >= row.top() && centre <= row.bottom())
                << "panel " << height << " px high: name " << i + 1 << " centred at " << centre << ", its row "
                << row.top() << ".." << row.bottom();
        }
    }
}

// The bar's mask is its drawing: names that arrive after it was taken (an export tab's
// lines, set once the tab is open) must show in full, and so must a new speed.
TEST_F(TimelinePanelTest, NamesAndSpeedSetAfterTheBarOpenedShowInFull)
{
    load();
    panel->toggle(true);
    panel->onViewRoleChanged(0, VIEW_ROLE_EXPORT);
    QCoreApplication::processEvents();
    TimelineControl* control = panel->control();
    QList<ChannelInfo> exportChannels;
    for (int i = 0; i < 4; ++i) {
        exportChannels.append(makeChannel("tcp://127.0.0.1:7003", "Export camera " + std::to_string(i + 1)));
    }
    panel->setChannels(exportChannels, "test");
    control->setPlaybackSpeed(16);
    QCoreApplication::processEvents();
    for (int i = 1; i <= 4; ++i) {
        auto* name = control->findChild<QLabel*>(QStringLiteral("camera%1Name").arg(i));
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(name->text(), QStringLiteral("Export camera %1").arg(i));
        const QRect text = QRect(name->mapTo(control, QPoint()), name->size());
        EXPECT_EQ(control->mask().intersected(text), QRegion(text)) << "camera" << i << "Name is masked";
    }
    // What the bar draws now, and nothing else, takes the mouse and shows.
    QPixmap drawn(control->size());
    drawn.fill(Qt::transparent);
    control->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    EXPECT_EQ(control->mask(), QRegion(drawn.mask()));
    auto* speed = control->findChild<QLabel*>(QStringLiteral("speedLabel"));
    ASSERT_NE(nullptr, speed);
    EXPECT_EQ(speed->text(), "16x");
}

// A bar squeezed below the size its texts want need not change its size when they
// change: the mask, its drawing, is taken again all the same, or new words show only
// where the old ones had pixels.
TEST_F(TimelinePanelTest, NewWordsInASqueezedBarShowInFull)
{
    load();
    panel->toggle(true);
    TimelineControl* control = panel->control();
    auto* title = control->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(nullptr, title);
    panel->resize(panel->minimumSizeHint().width(), 216);
    ASSERT_TRUE(waitFor([&] { return control->width() < control->sizeHint().width(); }))
        << control->width() << " of " << control->sizeHint().width();
    QTranslator translator;
    const struct {
        int language;
        const char* title;
    } languages[] = {{2, "ШКАЛА ВРЕМЕНИ"}, {1, "ZEITLEISTE"}, {3, "ШКАЛА ЧАСУ"}, {0, "TIMELINE"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.title);
        QCoreApplication::removeTranslator(&translator);
        if (l.language != 0) {
            ASSERT_TRUE(loadTranslationFile(translator, l.language));
            QCoreApplication::installTranslator(&translator);
        }
        ASSERT_TRUE(waitFor([&] { return title->text() == QString::fromUtf8(l.title); }));
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
        EXPECT_LT(control->width(), control->sizeHint().width());
        // What shows, before this check's own drawing lays anything out.
        const QRegion shown = control->mask();
        QPixmap drawn(control->size());
        drawn.fill(Qt::transparent);
        control->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        EXPECT_EQ(QRegion(drawn.mask()), shown);
    }
    QCoreApplication::removeTranslator(&translator);
}

// ---------------------------------------------------------------- calendar

class CalendarPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadSkinOnce();
        calendar = new CalendarPanel();
        calendar->resize(220, 200);
        calendar->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { delete calendar; }

    QColor textOf(const QDate& date) const
    {
        return calendar->calendarWidget()->dateTextFormat(date).foreground().color();
    }
    void clickDay(const QDate& date)
    {
        calendar->calendarWidget()->setSelectedDate(date);
        emit calendar->calendarWidget()->clicked(date);
    }

    CalendarPanel* calendar = nullptr;
};

TEST_F(CalendarPanelTest, DaysWithRecordsAreWhiteTheOthersGreyAndClicksFollowThem)
{
    CalendarWidgetEx* grid = calendar->calendarWidget();
    grid->setCurrentPage(2031, 5);
    const QDate recordDay(2031, 5, 6);
    const QDate greyDay(2031, 5, 7);
    QSignalSpy interval(calendar, SIGNAL(intervalSelected(QDateTime, QDateTime)));
    QSignalSpy clicked(calendar, SIGNAL(dateClicked(QDate)));
    // Before the first calendar: all grey, clicks emit nothing.
    EXPECT_EQ(textOf(recordDay), QColor("#808080"));
    clickDay(recordDay);
    EXPECT_EQ(interval.count(), 0);

    calendar->updateCalendar(calendarWith(recordDay));
    EXPECT_EQ(textOf(recordDay), QColor(Qt::white));
    EXPECT_EQ(textOf(greyDay), QColor("#808080"));
    EXPECT_TRUE(calendar->hasRecords(recordDay));
    EXPECT_FALSE(calendar->hasRecords(greyDay));
    EXPECT_FALSE(calendar->hasRecords(QDate()));

    clickDay(recordDay);
    ASSERT_EQ(interval.count(), 1);
    EXPECT_EQ(interval[0][0].toDateTime(), utc(2031, 5, 6));
    EXPECT_EQ(interval[0][1].toDateTime(), utc(2031, 5, 7));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toDate(), recordDay);
    clickDay(greyDay);
    EXPECT_EQ(interval.count(), 1);
    EXPECT_EQ(clicked.count(), 1);

    // A calendar without the year paints the month grey.
    calendar->updateCalendar(calendarWith(QDate(2029, 1, 1)));
    EXPECT_EQ(textOf(recordDay), QColor("#808080"));
}

TEST_F(CalendarPanelTest, HeaderMondayFirstWeekendsAsWeekdaysAndSmallCells)
{
    CalendarWidgetEx* grid = calendar->calendarWidget();
    EXPECT_EQ(grid->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(grid->headerTextFormat().foreground().color(), QColor("#1e89fe"));
    EXPECT_EQ(grid->weekdayTextFormat(Qt::Saturday).foreground().color(),
              grid->weekdayTextFormat(Qt::Thursday).foreground().color());
    EXPECT_EQ(grid->weekdayTextFormat(Qt::Sunday).foreground().color(),
              grid->weekdayTextFormat(Qt::Thursday).foreground().color());
    auto* table = grid->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(table->columnWidth(i), 28);
        EXPECT_EQ(table->rowHeight(i), 13);
    }
    grid->setCurrentPage(2031, 5);
    calendar->updateCalendar(calendarWith(QDate(2031, 5, 6)));
    calendar->setDateTime(utc(2031, 5, 6, 10, 0, 0));
    const QString path = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + "/timeline_calendar.png";
    EXPECT_TRUE(calendar->grab().toImage().save(path));
}

TEST_F(CalendarPanelTest, ShownPositionsEmitNothingTypedOnesAPositionInUtcMilliseconds)
{
    QSignalSpy position(calendar, SIGNAL(positionSelected(qlonglong, bool)));
    QSignalSpy month(calendar, SIGNAL(monthSelected(int, int)));
    calendar->setDateTime(utc(2031, 5, 6, 10, 0, 0));
    calendar->setDateTime(utc(2031, 5, 6, 10, 0, 0));
    calendar->setDateTime(utc(2030, 2, 1, 8, 0, 0));  // another month: repainted, not announced
    EXPECT_EQ(position.count(), 0);
    EXPECT_EQ(month.count(), 0);
    EXPECT_EQ(calendar->dateEdit()->date(), QDate(2030, 2, 1));
    EXPECT_EQ(calendar->calendarWidget()->monthShown(), 2);

    calendar->timeEdit()->setTime(QTime(9, 30, 15));
    ASSERT_EQ(position.count(), 1);
    EXPECT_EQ(position[0][0].toLongLong(), utc(2030, 2, 1, 9, 30, 15).toMSecsSinceEpoch());
    EXPECT_FALSE(position[0][1].toBool());

    calendar->calendarWidget()->setCurrentPage(2030, 3);
    ASSERT_EQ(month.count(), 1);
    EXPECT_EQ(month[0][0].toInt(), 2030);
    EXPECT_EQ(month[0][1].toInt(), 3);
}

// Positions shown, as the cursor runs, while the operator types in the time or the date
// field leave what is typed alone, the other field going on with them. What is typed
// goes out once, as one position, when the operator is done with the field: Enter or
// the focus leaving sends it, not a section completed nor a Tab on to the next section,
// and Escape sends nothing; either way the last position shown comes back. Up and Down
// send theirs at once and the positions after them are shown at once.
TEST_F(CalendarPanelTest, PositionsShownWhileAFieldIsTypedInWaitTillTheTypingEnds)
{
    calendar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(calendar));
    QSignalSpy position(calendar, &CalendarPanel::positionSelected);
    // The cursor runs between two seconds; the fields show whole seconds, and what they
    // send is the second they show.
    QDateTime running = utc(2031, 5, 16, 12, 34, 56).addMSecs(480);
    // The cursor moving on by a second, shown.
    const auto tick = [&] {
        running = running.addSecs(1);
        calendar->setDateTime(running);
    };
    const auto text = [](const QDateTime& t) { return t.toString(Qt::ISODate).toStdString(); };
    const auto second = [](const QDateTime& t) { return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC); };
    const auto sent = [&] {
        std::string all;
        for (const QList<QVariant>& s : position) {
            all += (all.empty() ? "" : ", ") +
                   QDateTime::fromMSecsSinceEpoch(s[0].toLongLong(), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
        }
        return all.empty() ? std::string("nothing") : all;
    };
    QDateEdit* dateField = calendar->dateEdit();
    QTimeEdit* timeField = calendar->timeEdit();
    auto* dateLine = dateField->findChild<QLineEdit*>();
    auto* timeLine = timeField->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, dateLine);
    ASSERT_NE(nullptr, timeLine);
    // What the fields show, as the operator reads them, a section not filled up yet
    // included ("01:02:3"): while a field is typed in, its value is the one from before.
    const auto inFields = [&] {
        return text(QDateTime(QDate::fromString(dateLine->text(), dateField->displayFormat()),
                              QTime::fromString(timeLine->text(), QStringLiteral("H:m:s")), Qt::UTC));
    };
    // The fields and the panel's position, as one text.
    const auto shown = [&] {
        return text(QDateTime(dateField->date(), timeField->time(), Qt::UTC)) + " / " + text(calendar->dateTime());
    };
    const auto showing = [&](const QDateTime& t) { return text(t) + " / " + text(t); };
    const struct {
        const char* what;
        bool date;  // typed in the date field, else in the time field
        const char* keys;
        Qt::Key end;
        bool sends;  // else nothing goes out, and the typing is not checked
        QTime time;  // typed; invalid: the one the cursor runs at
        QDate day;   // typed; invalid: the one the cursor runs on
    } cases[] = {
        {"a time, then Enter", false, "081520", Qt::Key_Enter, true, QTime(8, 15, 20), QDate()},
        {"a time, then the focus leaves", false, "174005", Qt::Key_Tab, true, QTime(17, 40, 5), QDate()},
        {"a time a section at a time, then Enter", false, "1\t2\t3", Qt::Key_Enter, true, QTime(1, 2, 3), QDate()},
        {"a day, then Enter", true, "7", Qt::Key_Enter, true, QTime(), QDate(2031, 5, 7)},
        {"an hour, then Escape", false, "3", Qt::Key_Escape, false, QTime(), QDate()},
        {"an hour and on to the minutes, then Escape", false, "1\t2", Qt::Key_Escape, false, QTime(), QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tick();
        ASSERT_EQ(showing(running), shown());
        position.clear();
        QAbstractSpinBox* field = c.date ? static_cast<QAbstractSpinBox*>(dateField)
                                         : static_cast<QAbstractSpinBox*>(timeField);
        // A double click at the start of the field's text selects its first section.
        QLineEdit* line = c.date ? dateLine : timeLine;
        QTest::mouseDClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(4, line->height() / 2));
        ASSERT_TRUE(field->hasFocus());
        for (const char key : QByteArray(c.keys)) {
            QTest::keyClick(field, key);
            tick();
        }
        tick();
        const QDateTime typed(c.day.isValid() ? c.day : running.date(), c.time.isValid() ? c.time : running.time(),
                              Qt::UTC);
        if (c.sends) {
            EXPECT_EQ(text(typed), inFields()) << dateLine->text().toStdString() << " " << timeLine->text().toStdString()
                                               << ": the position shown was written over the typing";
        }
        EXPECT_EQ(running.date(), calendar->calendarWidget()->selectedDate());

        QTest::keyClick(field, c.end);
        EXPECT_FALSE(c.end == Qt::Key_Tab && field->hasFocus());
        EXPECT_EQ(c.sends ? second(typed).toString(Qt::ISODateWithMs).toStdString() : std::string("nothing"), sent());
        EXPECT_EQ(showing(running), shown());
        tick();
        EXPECT_EQ(showing(running), shown());
    }

    // Down and Up on the hours step an hour at once, and the cursor is followed at once.
    const struct {
        const char* what;
        Qt::Key key;
        int hours;
    } steps[] = {
        {"Down on the hours", Qt::Key_Down, -1},
        {"Up on the hours", Qt::Key_Up, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        tick();
        position.clear();
        QTest::mouseDClick(timeLine, Qt::LeftButton, Qt::NoModifier, QPoint(4, timeLine->height() / 2));
        QTest::keyClick(timeField, step.key);
        EXPECT_EQ(second(running.addSecs(step.hours * 3600)).toString(Qt::ISODateWithMs).toStdString(), sent());
        running = running.addSecs(step.hours * 3600);
        tick();
        EXPECT_EQ(showing(running), shown());
    }
}

}  // namespace
