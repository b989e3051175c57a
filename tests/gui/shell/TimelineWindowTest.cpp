// The playback timeline across the window's modes, through the real main window
// against a simulated recorder and the test database: after a layout of fewer tiles
// its lines are the tab's channels alone, a camera dropped into a new playback tab
// brings its records of the day chosen, and a long run of day choices, month pages,
// tabs and recorder restarts leaves it showing the chosen day's records; a quick replay
// the operator left before a late recorder's clock came starts nowhere, and one whose
// tab the operator leaves for another ends there; the cursor goes on with the playing
// tiles beside a tile whose recorder gives it no stream; PLAYBACK after a new login opens
// where it does after a start, whatever day the session before showed, and the calendar
// follows the recorder's days across its midnight and at a return to PLAYBACK, its grid
// staying on the timeline's day at a click that opens none; a camera without its own
// playback right offers and gives no quick replay; a time typed into the calendar while
// playback runs is where playback goes; tiles played fast up to the recorder's now go on
// as it records; the window repaints while the recorder is slow to begin a record play anew,
// and a tile whose record play it left unanswered says it has no picture and plays again
// once it answers, where the cursor stood and in step with the others, a round of such
// asks ending at a halt, LIVE or a logout; beside a recorder whose clock stands apart, a
// tile with no record at the cursor's time says so and never pulls the cursor back to the
// picture it held.

#include "TileHostFixture.h"
#include "../camera/TilePlayer.h"
#include "PlaybackTileCheck.h"
#include "ScreenTruthChecks.h"
#include "WindowTruthChecks.h"

#include "CameraIndicatorPanel.h"
#include "CameraLayoutPanel.h"
#include "CameraSubMenu.h"
#include "Conversions.h"
#include "DatabaseManager.h"
#include "ExplorerPanel.h"
#include "MimeHelper.h"
#include "RecorderRecordDatabase.h"
#include "QuorelApplication.h"
#include "RsClientPlaybackService.h"
#include "RsClientTimelineService.h"
#include "RsPlaybackManager.h"
#include "RsVideoOutputSink.h"
#include "RsPlayHooks.h"
#include "TabPanel.h"
#include "TimelineControl.h"
#include "TimelineControlForm.h"
#include "TimelineDataItem.h"
#include "TimelineTypes.h"
#include "WaitPanel.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QLineEdit>
#include <QTimer>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

namespace {

std::string text(const QDateTime& t)
{
    return t.toString(Qt::ISODate).toStdString();
}
std::string textMs(const QDateTime& t)
{
    return t.toString(Qt::ISODateWithMs).toStdString();
}

// The log's lines that name the timeline's records of a channel without a line.
int linesNotFound(const TestLog& log)
{
    return log.text().count(QStringLiteral("NOT FOUND"));
}

// The log's lines of the timeline's day requests and records, for a failure's message.
std::string timelineLines(const TestLog& log)
{
    QStringList lines;
    for (const QString& line : log.text().split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("TL_")) || line.contains(QLatin1String("AddRecordsRequestToQueue"))) {
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

class TimelineWindowTest : public TileHostTest
{
protected:
    void walkDaysTabsAndRestarts(int64_t clockOffset, int rounds);

    // A day of this month off its ends: a recorder on it has its week of record days and
    // the day after in the month the calendar shows.
    static QDate midMonth()
    {
        const QDate local = QDate::currentDate();
        return local.day() >= 8 && local.day() <= 26 ? local : QDate(local.year(), local.month(), 15);
    }

    // For the next case of a table: no window, no recorder, a fresh database.
    void restart()
    {
        TearDown();
        m_stored = StoredRecorder();
        m_log.clear();
        SetUp();
    }

    static std::set<ChannelFullId> shownChannels(CamerasView* view) { return truth::shownTileChannels(view); }

    // The current tab in 2x2 with channels 0 and 1 live in its first two tiles; the
    // first tile once both play, null when they do not.
    CameraPanel* twoLiveTiles(MainWindow& w)
    {
        CamerasView* view = w.centralPanel()->currentCamerasView();
        if (view == nullptr) {
            return nullptr;
        }
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
        CameraPanel* first = assign(view, 0, 0);
        CameraPanel* second = assign(view, 1, 1);
        const bool playing = waitFor([&] { return first->isPlaying() && second->isPlaying(); }, 60000);
        EXPECT_TRUE(playing) << "the two tiles do not play";
        return playing ? first : nullptr;
    }

    // Empty when the timeline's lines are the shown tiles' channels and every bar
    // drawn lies on one of those lines; otherwise what differs.
    static std::string linesAgainstTab(TimelineScene* scene, CamerasView* view)
    {
        std::set<ChannelFullId> lines;
        for (int i = 0; i < scene->linesCount(); ++i) {
            lines.insert(scene->lineChannel(i));
        }
        std::ostringstream out;
        const std::set<ChannelFullId> tiles = shownChannels(view);
        if (lines != tiles) {
            out << scene->linesCount() << " lines for " << tiles.size() << " channels shown; ";
        }
        int stray = 0;
        for (QGraphicsItem* item : scene->items()) {
            if (item->type() != TimelineDataItem::Type || !item->isVisible()) {
                continue;
            }
            const auto* row = dynamic_cast<const QGraphicsRectItem*>(item->parentItem());
            const int index = row ? int(row->rect().top() / Timeline::ROW_HEIGHT) : -1;
            if (index < 0 || index >= scene->linesCount() ||
                tiles.count(scene->lineChannel(index)) == 0) {
                ++stray;
            }
        }
        if (stray > 0) {
            out << stray << " bars off the tab's lines";
        }
        return out.str();
    }

    // The current tab made a 2x2 of the recorder's four channels, playing, then turned
    // to playback with the menu bar's PLAYBACK; its tiles in order.
    std::vector<CameraPanel*> fourTilesInPlayback(MainWindow& w) { return tilesInPlayback(w, 2, 4); }

    // The same with a grid of that size and its first `cameras` tiles given the
    // recorder's first channels.
    std::vector<CameraPanel*> tilesInPlayback(MainWindow& w, int grid, int cameras)
    {
        CamerasView* view = w.centralPanel()->currentCamerasView();
        EXPECT_NE(nullptr, view);
        std::vector<CameraPanel*> tiles;
        if (!view) {
            return tiles;
        }
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(grid, QStringLiteral("%1x%1").arg(grid)), view->id());
        for (int i = 0; i < cameras; ++i) {
            tiles.push_back(assign(view, i, i));
        }
        EXPECT_TRUE(waitFor([&] {
            return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t->isPlaying(); });
        }, 30000));
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        return tiles;
    }

    // The operator's playback limit, as the settings dialog stores it; the current tab
    // takes it.
    void setPlaybackLimit(MainWindow& w, int limit)
    {
        UserSession* session = m_controller->userSession().get();
        ASSERT_TRUE(DatabaseManager::updateSetting(session->userId(), QStringLiteral("cs_playback_limit"), limit));
        session->updateUserSettings(false);
        ASSERT_EQ(limit, session->setting(QStringLiteral("cs_playback_limit")).toInt());
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        view->updateForUserSession(session);
        ASSERT_EQ(limit, view->playbackLimit());
    }

    static std::unique_ptr<QMimeData> explorerDrag(const ChannelInfo& channel)
    {
        return std::unique_ptr<QMimeData>(createChannelMimeData(channel, 0));
    }

    // Empty when every line has records of `day` drawn; otherwise what differs.
    static std::string linesShowDay(TimelineScene* scene, const QDate& day)
    {
        std::ostringstream out;
        if (scene->currentDay().date() != day) {
            out << "the timeline shows " << text(scene->currentDay()) << "; ";
        }
        for (int i = 0; i < scene->linesCount(); ++i) {
            if (!scene->lineHasRecords(i) || scene->lineDay(i).date() != day) {
                out << "line " << i << " has " << (scene->lineHasRecords(i) ? "records of " : "no records ")
                    << text(scene->lineDay(i)) << (scene->isLoading(scene->lineChannel(i)) ? " (loading)" : "")
                    << "; ";
            }
        }
        return out.str();
    }

    // Two tiles (or `cameras`) of the recorder's channels in playback, their lines' records
    // of the day drawn, and PLAY pressed: what the tests that type or seek while playback
    // runs read.
    struct TwoTilesPlaying {
        std::vector<CameraPanel*> tiles;
        TimeLinePanel* panel = nullptr;
        TimelineView* timeline = nullptr;
        TimelineScene* scene = nullptr;
        QTimeEdit* field = nullptr;
        QLineEdit* line = nullptr;
    };

    // The speed's scale clicked at one end, a step a click.
    static void clickSpeedScale(const TwoTilesPlaying& p, bool faster, int clicks)
    {
        QSlider* speed = p.panel->control()->form()->speedSlider;
        for (int click = 0; click < clicks; ++click) {
            QTest::mouseClick(speed, Qt::LeftButton, Qt::NoModifier,
                              QPoint(faster ? speed->width() - 2 : 2, speed->height() / 2));
        }
    }

    // Each tile's picture time and stamp as shown, for a failure's message.
    static std::string tilesShown(const std::vector<CameraPanel*>& tiles)
    {
        std::ostringstream out;
        for (size_t i = 0; i < tiles.size(); ++i) {
            out << "; tile " << i << (tiles[i]->isPlayback() ? "" : " live") << " at "
                << textMs(tiles[i]->currentTime()) << " \"" << stamp(tiles[i]).toStdString() << "\"";
        }
        return out.str();
    }

    // Every change the timeline asked of the playback service has gone out to its sources.
    static bool playbackHandedOver()
    {
        const boost::shared_ptr<RsClientPlaybackService> service = QuorelApplication::client()->GetPlaybackService();
        if (!service) {
            return false;
        }
        const RsClientPlaybackService::State state = service->GetState();
        return !state.changed && !state.sending;
    }

    void playTwoTiles(MainWindow& w, TwoTilesPlaying& p, int cameras = 2)
    {
        p.tiles = tilesInPlayback(w, 2, cameras);
        ASSERT_EQ(size_t(cameras), p.tiles.size());
        p.panel = w.timeLinePanel();
        p.timeline = p.panel->view();
        p.scene = p.timeline->timelineScene();
        p.field = p.panel->calendar()->timeEdit();
        p.line = p.field->findChild<QLineEdit*>();
        ASSERT_NE(nullptr, p.line);
        TimelineView* timeline = p.timeline;
        TimelineScene* scene = p.scene;
        std::string seen;
        ASSERT_TRUE(waitFor([&] {
            seen = "cursor " + text(timeline->playbackPosition()) + ", " + std::to_string(scene->linesCount()) +
                   " lines" + (scene->isLoading(ChannelFullId()) ? ", loading" : "");
            bool recorded = scene->linesCount() == cameras;
            for (int i = 0; i < scene->linesCount(); ++i) {
                seen += scene->lineHasRecords(i) ? "" : ", line " + std::to_string(i) + " empty";
                recorded = recorded && scene->lineHasRecords(i);
            }
            return timeline->playbackPosition().isValid() && recorded && !scene->isLoading(ChannelFullId());
        }, 60000)) << seen;
        ASSERT_TRUE(p.field->isVisible());
        auto* play = p.panel->findChild<QPushButton*>(QStringLiteral("playButton"));
        ASSERT_NE(nullptr, play);
        ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }, 30000));
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));
    }

    // While it lives the players' clock stands: a player shows a record play's first
    // picture and holds the rest until the clock is moved.
    struct StandingPlayerClock {
        StandingPlayerClock() { rsplay::UseManualClock(true); }
        ~StandingPlayerClock() { rsplay::UseManualClock(false); }
    };

    // The playback service has handed its last request to every tile, and they play. A
    // click on the timeline goes out as a still at the new second, then PLAY: a first
    // picture shown before the PLAY is that still's, and a clock moved then is spent on
    // a pause.
    static bool lastAskPlayed(const std::vector<CameraPanel*>& tiles)
    {
        const boost::shared_ptr<RsClientPlaybackService> service = QuorelApplication::client()->GetPlaybackService();
        if (!service) {
            return false;
        }
        const RsClientPlaybackService::State state = service->GetState();
        if (state.changed || state.sending || state.state != STREAM_MODE_PLAY) {
            return false;
        }
        return std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
            int counters[2] = {-1, -1};
            tile->currentTime(nullptr, nullptr, nullptr, nullptr, counters);
            return counters[0] == int(state.requestCounter);
        });
    }

    // A quarter past an hour of the recorder's morning on the timeline's day that both
    // channels recorded; invalid when there is none.
    static QDateTime recordedMorningMoment(const TwoTilesPlaying& p)
    {
        const QDate day = p.scene->currentDay().date();
        const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        for (int hour = 2; hour < 11; ++hour) {
            if (!recsim::RecorderRecordDatabase::IsGap(0, dayStart + hour * 3600) &&
                !recsim::RecorderRecordDatabase::IsGap(1, dayStart + hour * 3600)) {
                return QDateTime(day, QTime(hour, 15, 20), Qt::UTC);
            }
        }
        return QDateTime();
    }

    // How a test has every record play of the tab begun anew.
    enum AnewBy { BACK_AT_1X, PAUSED_AT_1X_THEN_PLAY, CLICK_ON_THE_TIMELINE };

    // Every tile on a picture, then where `by` begins their record plays anew: at 16x,
    // each tile played on by 16 s and more (then paused, and 1x chosen, for a PLAY to
    // come); for a click, `moment` the time it asks for. `times` tells where the tiles
    // stand, for a failure.
    void readyToBeginAnew(const TwoTilesPlaying& p, AnewBy by, QDateTime& moment,
                          const std::function<std::string()>& times)
    {
        const std::vector<CameraPanel*>& tiles = p.tiles;
        std::string seen;
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t->currentTime().isValid(); });
        }, 60000)) << "the tiles show no picture: " << seen;
        if (by == CLICK_ON_THE_TIMELINE) {
            moment = recordedMorningMoment(p);
            ASSERT_TRUE(moment.isValid());
            return;
        }
        std::vector<QDateTime> from(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            from[i] = tiles[i]->currentTime();
        }
        clickSpeedScale(p, true, 4);
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            bool on = p.timeline->playbackSpeed() == 16.0 && playbackHandedOver();
            for (size_t i = 0; i < tiles.size(); ++i) {
                const QDateTime t = tiles[i]->currentTime();
                on = on && t.isValid() && t >= from[i].addSecs(16);
            }
            return on;
        }, 120000)) << "the tiles do not play on at 16x: " << seen;
        if (by == PAUSED_AT_1X_THEN_PLAY) {
            auto* play = p.panel->findChild<QPushButton*>(QStringLiteral("playButton"));
            ASSERT_NE(nullptr, play);
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return p.timeline->isPaused(); }));
            clickSpeedScale(p, false, 4);
            ASSERT_TRUE(waitFor([&] { return p.timeline->playbackSpeed() == 1.0 && playbackHandedOver(); }, 60000))
                << times();
        }
    }

    // Whether every tile has played on by 2 s from the first picture of its record play
    // begun anew: the lowest it has shown since `lowest` was empty, which this keeps.
    static bool playedOnFromTheirFirst(const std::vector<CameraPanel*>& tiles, std::vector<QDateTime>& lowest)
    {
        bool on = true;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const QDateTime t = tiles[i]->currentTime();
            if (t.isValid() && (!lowest[i].isValid() || t < lowest[i])) {
                lowest[i] = t;
            }
            on = on && t.isValid() && t >= lowest[i].addSecs(2);
        }
        return on;
    }

    // Where each tile's pictures stand against the window's clock. Once every tile has
    // played on by a second and a half from the lowest picture it shows from the call on
    // (the first of a record play begun anew; `lowest`, and when it came by `since`):
    // over each tile's next 25 pictures at least, how far its picture stands ahead of the
    // clock at most (`ahead`), where its pictures are due. Tiles in step stand as far
    // ahead. `each` runs at every look, `seen` keeps the last `times`; false when the
    // tiles do not play on.
    struct Leads {
        std::vector<QDateTime> lowest;
        std::vector<qint64> arrived;
        std::vector<qint64> ahead;
        qint64 spread() const
        {
            const auto [least, most] = std::minmax_element(ahead.begin(), ahead.end());
            return *most - *least;
        }
        std::string text() const
        {
            const qint64 least = *std::min_element(ahead.begin(), ahead.end());
            std::ostringstream out;
            for (size_t i = 0; i < ahead.size(); ++i) {
                out << " tile " << i << " " << ahead[i] - least << " ms;";
            }
            return out.str();
        }
    };
    static bool readLeads(const std::vector<CameraPanel*>& tiles, const QElapsedTimer& since, Leads& out,
                          const std::function<std::string()>& times, std::string& seen,
                          const std::function<void()>& each = [] {})
    {
        out.lowest.assign(tiles.size(), QDateTime());
        out.arrived.assign(tiles.size(), 0);
        out.ahead.assign(tiles.size(), std::numeric_limits<qint64>::min());
        const bool on = waitFor([&] {
            seen = times();
            bool played = true;
            for (size_t i = 0; i < tiles.size(); ++i) {
                const QDateTime t = tiles[i]->currentTime();
                if (t.isValid() && (!out.lowest[i].isValid() || t < out.lowest[i])) {
                    out.lowest[i] = t;
                    out.arrived[i] = since.elapsed();
                }
                played = played && t.isValid() && t >= out.lowest[i].addMSecs(1500);
            }
            each();
            return played;
        }, 60000);
        if (!on) {
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        std::vector<QDateTime> last(tiles.size());
        std::vector<int> pictures(tiles.size(), 0);
        return waitFor([&] {
            seen = times();
            const qint64 now = clock.elapsed();
            bool enough = true;
            for (size_t i = 0; i < tiles.size(); ++i) {
                const QDateTime t = tiles[i]->currentTime();
                if (t.isValid() && t != last[i]) {
                    ++pictures[i];
                    last[i] = t;
                }
                if (t.isValid()) {
                    out.ahead[i] = std::max(out.ahead[i], t.toMSecsSinceEpoch() - now);
                }
                enough = enough && pictures[i] >= 25;
            }
            each();
            return enough;
        }, 60000);
    }

    // A tile whose record play's start went unanswered: no picture where its channel has
    // a record, no time, "NO VIDEO" on black.
    static bool showsNoVideo(CameraPanel* t)
    {
        const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
        return !t->isOutOfTime() && !t->currentTime().isValid() && stamp(t) == noVideo &&
               playbacktiles::showsBlack(t);
    }

    // Every record play of the tab begun anew by a click on the timeline while the
    // recorder holds its starts, until every tile says it has no picture; `asked`: the
    // recorder's count of starts before the click.
    void clickWhileStartsAreHeld(const TwoTilesPlaying& p, uint64_t& asked, const std::function<std::string()>& times)
    {
        QDateTime moment;
        ASSERT_NO_FATAL_FAILURE(readyToBeginAnew(p, CLICK_ON_THE_TIMELINE, moment, times));
        recsim::Faults held;
        held.holdRecordPlayStarts = true;
        m_sim->SetFaults(held);
        asked = m_sim->RecordPlayStartsAsked();
        beginAnew(p, CLICK_ON_THE_TIMELINE, moment);
        std::string seen;
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            return std::all_of(p.tiles.begin(), p.tiles.end(), showsNoVideo);
        }, 120000)) << "the tiles did not all leave their pictures: " << seen;
    }

    // The operator's step that begins every record play anew, from where readyToBeginAnew left.
    static void beginAnew(const TwoTilesPlaying& p, AnewBy by, const QDateTime& moment)
    {
        if (by == BACK_AT_1X) {
            clickSpeedScale(p, false, 4);
        } else if (by == PAUSED_AT_1X_THEN_PLAY) {
            QTest::mouseClick(p.panel->findChild<QPushButton*>(QStringLiteral("playButton")), Qt::LeftButton);
        } else {
            TimelineView* timeline = p.timeline;
            const int x = int(std::lround(timeline->sceneXToViewportX(Conversions::toSecs(moment))));
            QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, timeline->viewport()->height() / 2));
        }
    }

    // The operator's window active, with no busy notice over it, so that keys reach it.
    static bool readyForKeys(MainWindow& w)
    {
        return waitFor([&] {
            const QList<WaitPanel*> notices = w.findChildren<WaitPanel*>();
            if (std::any_of(notices.begin(), notices.end(), [](WaitPanel* n) { return n->isVisible(); })) {
                return false;
            }
            if (QApplication::activeWindow() != &w) {
                w.activateWindow();
            }
            return QApplication::activeWindow() == &w;
        }, 30000);
    }

    // A time typed into the calendar's time field as the operator types it: the window
    // active with no busy notice over it, the hours selected by a double click at the
    // start of the field's text, the digits, Enter.
    static void typeTime(MainWindow& w, const TwoTilesPlaying& p, const QTime& time)
    {
        EXPECT_TRUE(readyForKeys(w));
        QTest::mouseDClick(p.line, Qt::LeftButton, Qt::NoModifier, QPoint(4, p.line->height() / 2));
        EXPECT_TRUE(p.field->hasFocus());
        for (const QChar key : time.toString(QStringLiteral("HHmmss"))) {
            QTest::keyClick(p.field, key.toLatin1());
        }
        QTest::keyClick(p.field, Qt::Key_Enter);
    }
};

}  // namespace

// A layout of fewer tiles chosen in playback, paused or playing: the timeline keeps
// the lines, and bars, of the tiles that remain, and none of the tiles gone.
TEST_F(TimelineWindowTest, ALayoutOfFewerTilesInPlaybackLeavesTheTimelineTheTabsLinesAlone)
{
    const struct {
        const char* what;
        bool playing;
        int cells;
        int selected;  // the tile the operator clicked last, -1 for none
        bool tileMenu;  // chosen in the tile menu's "Set Layout", else on the menu bar
    } cases[] = {
        {"paused, 1x1", false, 1, -1, false},
        {"playing, 1x1", true, 1, -1, false},
        {"paused, 1x1, the last tile clicked", false, 1, 3, false},
        {"playing, 1x1, the last tile clicked", true, 1, 3, false},
        {"paused, 1x1 from the first tile's menu", false, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(4);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        const std::vector<CameraPanel*> tiles = fourTilesInPlayback(w);
        ASSERT_EQ(4u, tiles.size());
        TimeLinePanel* panel = w.timeLinePanel();
        TimelineView* timeline = panel->view();
        TimelineScene* scene = timeline->timelineScene();
        ASSERT_TRUE(waitFor([&] {
            return scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(3);
        }, 60000)) << scene->linesCount() << " lines";
        if (c.selected >= 0) {
            QTest::mouseClick(tiles[c.selected], Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            ASSERT_TRUE(waitFor([&] { return tiles[c.selected]->isSelected(); }));
        }
        if (c.playing) {
            QPushButton* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
            ASSERT_NE(nullptr, play);
            ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_FALSE(timeline->isPaused());
        } else {
            ASSERT_TRUE(timeline->isPaused());
        }

        if (c.tileMenu) {
            CameraLayoutPanel* layouts = w.menuPanel()->layoutPanel();
            if (layouts->layouts().isEmpty()) {
                layouts->layouts() = CameraLayout::predefinedLayouts();
            }
            int target = -1;
            for (int i = 0; i < layouts->layouts().size() && target < 0; ++i) {
                target = layouts->layouts()[i].cellsCount() == c.cells * c.cells ? i : -1;
            }
            ASSERT_GE(target, 0);
            withTileMenu(tiles[c.selected], [&](CameraMenu& menu) {
                menu.setLayoutMenu()->actions().value(target)->trigger();
            });
        } else {
            emit w.menuPanel()->layoutPanel()->layoutChanged(
                CameraLayout(c.cells, QStringLiteral("%1x%1").arg(c.cells)), QUuid());
        }
        ASSERT_EQ(c.cells * c.cells, view->shownLayout().cellsCount());
        ASSERT_EQ(size_t(c.cells * c.cells), shownChannels(view).size());
        std::string broken;
        EXPECT_TRUE(waitFor([&] {
            broken = linesAgainstTab(scene, view);
            return broken.empty();
        }, 30000)) << broken;
        EXPECT_EQ(c.playing, !timeline->isPaused());
        // The lines that remain keep their records.
        EXPECT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }, 30000));
        restart();
    }
}

// A paused playback tab of more cameras than the playback limit, paged with the menu
// bar's buttons: the cursor stays where the operator put it, on every page, and the
// tiles of each page show that time.
TEST_F(TimelineWindowTest, PagingAPausedPlaybackTabKeepsTheCursor)
{
    const struct {
        const char* what;
        int daysBack;
        QTime at;  // the recorder's wall clock; invalid: an hour before its now
    } cases[] = {
        {"the day before, in the morning", 1, QTime(10, 6, 48)},
        {"today, an hour ago", 0, QTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An hour before the recorder's now stays on its day whenever the test runs.
        MainWindow& w = loggedInWithRecorder(6, atRecordersNoon);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_EQ(6u, tilesInPlayback(w, 3, 6).size());
        ASSERT_TRUE(waitFor([&] { return view->isPlaybackLimitActive(); }));
        TimeLinePanel* panel = w.timeLinePanel();
        TimelineView* timeline = panel->view();
        TimelineScene* scene = timeline->timelineScene();
        ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid() && scene->linesCount() == 4; }, 30000));
        const QDateTime now = recorderNow();
        const QDate day = now.date().addDays(-c.daysBack);
        if (scene->currentDay().date() != day) {
            ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
        }
        ASSERT_TRUE(timeline->isPaused());
        const QDateTime cursor = c.at.isValid() ? QDateTime(day, c.at, Qt::UTC) : now.addSecs(-3600);
        ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(0); }, 60000));
        timeline->setPlaybackPosition(cursor, QStringLiteral("test"));
        ASSERT_EQ(cursor, timeline->playbackPosition());

        // The page settled: its lines' records in, its tiles at the cursor's time or
        // without a picture there, and the cursor where it was.
        const auto settled = [&](const char* step, int lines) {
            SCOPED_TRACE(step);
            std::string broken;
            EXPECT_TRUE(waitFor([&] {
                broken = linesAgainstTab(scene, view);
                if (broken.empty()) {
                    broken = playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()}, {1500});
                }
                if (broken.empty() && std::llabs(timeline->playbackPosition().msecsTo(cursor)) > 1000) {
                    broken = "the cursor is at " + text(timeline->playbackPosition());
                }
                return broken.empty() && scene->linesCount() == lines && !scene->isLoading(ChannelFullId());
            }, 60000)) << broken;
            EXPECT_EQ(text(cursor), text(timeline->playbackPosition()));
            EXPECT_TRUE(timeline->isPaused());
        };
        ASSERT_NO_FATAL_FAILURE(settled("page 1", 4));
        QPushButton* next = w.menuPanel()->button("playbackLimitNextBtn");
        QPushButton* prev = w.menuPanel()->button("playbackLimitPrevBtn");
        ASSERT_NE(nullptr, next);
        ASSERT_NE(nullptr, prev);
        ASSERT_TRUE(next->isVisible() && next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_EQ(1, view->pageIndex());
        ASSERT_NO_FATAL_FAILURE(settled("page 2", 2));
        ASSERT_TRUE(prev->isEnabled());
        QTest::mouseClick(prev, Qt::LeftButton);
        ASSERT_EQ(0, view->pageIndex());
        ASSERT_NO_FATAL_FAILURE(settled("page 1 again", 4));
        restart();
    }
}

namespace {

// Counts the timer events an object gets: a timeline panel's position ticks among them.
class TimerEvents : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Timer ? 1 : 0;
        return false;
    }
};

}  // namespace

// PLAY pressed right after the day before is chosen in the calendar, while the tiles
// still show their last pictures of today (the recorder has taken the new record plays
// but sent nothing of them yet): playback goes on, the cursor stays in the chosen
// hour, and the tiles come to it once the pictures come. Read as the played place,
// today's pictures stopped playback at once as if the day's records had run out and
// put the cursor at the day's end.
TEST_F(TimelineWindowTest, PlayRightAfterTheDayBeforeIsChosenPlaysOnWhileTheTilesStillShowToday)
{
    MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
    const std::vector<CameraPanel*> tiles = tilesInPlayback(w, 2, 2);
    ASSERT_EQ(2u, tiles.size());
    CamerasView* view = w.centralPanel()->currentCamerasView();
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    TimelineScene* scene = timeline->timelineScene();
    const QDate today = recorderNow().date();
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
            return tile->isPlayback() && tile->currentTime().isValid() && tile->currentTime().date() == today;
        });
    }, 60000));

    recsim::Faults faults;
    faults.holdRecordPlays = true;
    m_sim->SetFaults(faults);
    const QDate day = today.addDays(-1);
    ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
    ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(0); }, 60000));
    const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    int64_t hour = -1;
    for (int64_t h = dayStart + 6 * 3600; hour < 0 && h < dayStart + 23 * 3600; h += 3600) {
        if (!recsim::RecorderRecordDatabase::IsGap(0, h) && !recsim::RecorderRecordDatabase::IsGap(1, h)) {
            hour = h;
        }
    }
    ASSERT_GE(hour, 0);
    const QDateTime cursor = QDateTime::fromSecsSinceEpoch(hour + 20 * 60, Qt::UTC);
    timeline->setPlaybackPosition(cursor, QStringLiteral("test"));
    auto* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));

    // The tiles have taken the plays the recorder holds and report today's pictures
    // as where they stand; the position ticks that read them come and go.
    ASSERT_TRUE(waitFor([&] {
        bool noData = false;
        const qint64 at = view->currentPlaybackPosition(&noData);
        return at != -1 && QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).date() == today;
    }, 60000));
    TimerEvents ticks;
    panel->installEventFilter(&ticks);
    ASSERT_TRUE(waitFor([&] { return ticks.count >= 10; }, 60000));
    panel->removeEventFilter(&ticks);
    EXPECT_FALSE(timeline->isPaused());
    EXPECT_LT(std::llabs(timeline->playbackPosition().secsTo(cursor)), 600) << text(timeline->playbackPosition());

    faults.holdRecordPlays = false;
    m_sim->SetFaults(faults);
    std::string broken;
    EXPECT_TRUE(waitFor([&] {
        broken = playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()}, {3000});
        if (broken.empty() && timeline->playbackPosition() <= cursor) {
            broken = "the cursor stands at " + text(timeline->playbackPosition());
        }
        return broken.empty();
    }, 60000)) << broken;
    EXPECT_FALSE(timeline->isPaused());
    EXPECT_EQ(day, timeline->playbackPosition().date());
}

// A tab added in playback, a camera dropped into it: the timeline shows that
// channel's records of the day chosen before, today's or another's.
TEST_F(TimelineWindowTest, ACameraDroppedIntoANewPlaybackTabShowsItsRecordsOfTheChosenDay)
{
    const struct {
        const char* what;
        int daysBack;
    } cases[] = {
        {"today", 0},
        {"the day before", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(4);
        CentralPanel* views = w.centralPanel();
        CamerasView* first = views->currentCamerasView();
        ASSERT_EQ(4u, fourTilesInPlayback(w).size());
        TimeLinePanel* panel = w.timeLinePanel();
        TimelineScene* scene = panel->view()->timelineScene();
        ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid() && scene->linesCount() == 4; }, 30000));
        const QDate day = recorderNow().date().addDays(-c.daysBack);
        if (scene->currentDay().date() != day) {
            ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
        }

        // The tab bar's "Add tab", while the four lines' records may still be coming.
        emit w.tabPanel()->tabAddRequested();
        ASSERT_EQ(VIEW_ROLE_PLAYBACK, views->currentViewRole());
        CamerasView* added = views->currentCamerasView();
        ASSERT_NE(first, added);
        ASSERT_NE(nullptr, added);
        const ChannelInfo dropped = channel(2);
        const auto drag = explorerDrag(dropped);
        ASSERT_TRUE(added->dropChannelData(added->cameraAt(0), drag.get(), QStringLiteral("test"), true));

        std::string broken;
        EXPECT_TRUE(waitFor([&] {
            broken = linesShowDay(scene, day);
            return scene->linesCount() == 1 && scene->lineChannel(0) == dropped.GetFullId() && broken.empty();
        }, 60000)) << scene->linesCount() << " lines: " << broken;
        EXPECT_EQ(day, panel->calendar()->dateTime().date());
        EXPECT_EQ(0, linesNotFound(m_log)) << timelineLines(m_log);
        restart();
    }
}

// One long run of an operator in playback, with the recorder's clock as this
// computer's and days away from it: days chosen one after another, the calendar paged
// to other months and back, tabs added, closed and a day chosen as one comes back, the
// recorder restarted, this computer's clock past midnight. After each step the timeline shows the chosen day's records on
// every line, and what it asks the recorders for, once settled, is that day alone.
TEST_F(TimelineWindowTest, ALongRunOfDayChoicesTabsAndRecorderRestartsKeepsTheChosenDaysRecords)
{
    const struct {
        const char* what;
        int64_t clockOffset;
        int rounds;
    } cases[] = {
        {"the recorder's clock as this computer's", 0, 2},
        {"the recorder's clock a day and a half behind", -36 * 3600, 1},
        {"the recorder's clock twenty hours ahead", 20 * 3600, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(walkDaysTabsAndRestarts(c.clockOffset, c.rounds));
        restart();
    }
}

void TimelineWindowTest::walkDaysTabsAndRestarts(int64_t clockOffset, int rounds)
{
    MainWindow& w =
        loggedInWithRecorder(4, [&](recsim::Config& config) { config.clockOffsetSeconds += clockOffset; });
    CentralPanel* views = w.centralPanel();
    CamerasView* first = views->currentCamerasView();
    ASSERT_EQ(4u, fourTilesInPlayback(w).size());
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineScene* scene = panel->view()->timelineScene();
    CalendarWidgetEx* grid = panel->calendar()->calendarWidget();
    const auto service = QuorelApplication::client()->GetTimelineService();
    std::vector<QDateTime> asked;
    QObject::connect(scene, qOverload<std::vector<ChannelFullId>, QDateTime, QString>(&TimelineScene::dayRequested),
                     scene, [&](std::vector<ChannelFullId>, QDateTime day, QString) { asked.push_back(day); });
    ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid() && scene->linesCount() == 4; }, 30000));
    const QDate today = recorderNow().date();

    // The step's end: the day's records on every line of the tab, the recorder's
    // answers all in, and then no question for another day.
    QDate chosen;
    const auto settled = [&](const char* step) {
        SCOPED_TRACE(step);
        std::string broken;
        ASSERT_TRUE(waitFor([&] {
            broken = linesShowDay(scene, chosen) + linesAgainstTab(scene, views->currentCamerasView());
            return broken.empty() && !service->IsBusy() && service->QueuedRequests() == 0;
        }, 60000)) << broken << "\n" << timelineLines(m_log);
        EXPECT_EQ(QDateTime(chosen, QTime(0, 0), Qt::UTC), service->CurrentDay());
        EXPECT_EQ(chosen, panel->calendar()->dateTime().date());
        asked.clear();
        // The records of the day, asked for again as the timeline does after a while,
        // are still those of the chosen day.
        scene->requestChannelsData(false);
        ASSERT_TRUE(waitFor([&] {
            return !scene->isLoading(ChannelFullId()) && !service->IsBusy() && service->QueuedRequests() == 0;
        }, 60000));
        for (const QDateTime& day : asked) {
            EXPECT_EQ(chosen, day.date()) << "asked for " << text(day);
        }
        EXPECT_EQ("", linesShowDay(scene, chosen));
    };

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (int back : {1, 3, 0, 6, 2}) {
            chosen = today.addDays(-back);
            ASSERT_NO_FATAL_FAILURE(showDay(panel, chosen));
            ASSERT_NO_FATAL_FAILURE(settled("a day chosen"));
        }
        // The calendar paged a month back and forth, as the operator browses.
        grid->setCurrentPage(chosen.addMonths(-1).year(), chosen.addMonths(-1).month());
        grid->setCurrentPage(chosen.addMonths(1).year(), chosen.addMonths(1).month());
        grid->setCurrentPage(chosen.year(), chosen.month());
        ASSERT_NO_FATAL_FAILURE(settled("the calendar paged"));

        // A tab added and given a camera, then closed: the first tab is back with
        // the day it showed.
        const QDate firstTabsDay = chosen;
        emit w.tabPanel()->tabAddRequested();
        CamerasView* added = views->currentCamerasView();
        ASSERT_NE(first, added);
        const auto drag = explorerDrag(channel(1));
        ASSERT_TRUE(added->dropChannelData(added->cameraAt(0), drag.get(), QStringLiteral("test"), true));
        ASSERT_NO_FATAL_FAILURE(settled("a camera in a new tab"));
        chosen = today.addDays(-4);
        ASSERT_NO_FATAL_FAILURE(showDay(panel, chosen));
        ASSERT_NO_FATAL_FAILURE(settled("a day chosen in the new tab"));
        views->removeView(views->currentIndex());
        ASSERT_EQ(first, views->currentCamerasView());
        chosen = firstTabsDay;
        ASSERT_NO_FATAL_FAILURE(settled("the new tab closed"));

        // Another tab and back, a day chosen as soon as the first tab shows: the day
        // chosen stays.
        emit w.tabPanel()->tabAddRequested();
        ASSERT_NE(first, views->currentCamerasView());
        views->setCurrentWidget(first);
        chosen = today.addDays(-5);
        ASSERT_NO_FATAL_FAILURE(showDay(panel, chosen));
        ASSERT_NO_FATAL_FAILURE(settled("a day chosen as the tab came back"));
        views->removeView(views->indexOf(views->widget(views->count() - 1)));
        ASSERT_EQ(first, views->currentCamerasView());

        // The recorder restarts on its port: its channels come back, and so do the
        // chosen day's records.
        const uint16_t port = m_sim->Port();
        recsim::Config config = m_sim->GetConfig();
        m_sim.reset();
        ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 0; }, 30000));
        config.port = port;
        m_sim.reset(new recsim::RecorderSimulator(config));
        ASSERT_TRUE(m_sim->Start());
        ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 1; }, 60000));
        ASSERT_NO_FATAL_FAILURE(settled("the recorder restarted"));

        // This computer's midnight passes (its clock a day on, the recorder's as it
        // was): the days chosen still bring their records.
        scene->setClock([round] { return QDateTime::currentDateTimeUtc().addDays(round + 1); });
        chosen = today.addDays(-1);
        ASSERT_NO_FATAL_FAILURE(showDay(panel, chosen));
        ASSERT_NO_FATAL_FAILURE(settled("a day chosen past this computer's midnight"));
        chosen = today;
        ASSERT_NO_FATAL_FAILURE(showDay(panel, chosen));
        ASSERT_NO_FATAL_FAILURE(settled("the recorder's today chosen past this computer's midnight"));
    }
}

// A quick replay of a recorder whose clock runs two hours ahead of this computer's,
// which answers its login and questions two seconds late and whose first answers
// about its clock fail: the replay begins the chosen span before the recorder's now,
// asked at once as the tile plays and again later.
TEST_F(TimelineWindowTest, AQuickReplayOfALateRecorderWithItsClockAheadReplaysItsOwnLastSeconds)
{
    recsim::Faults late;
    late.answerDelayMs = 2000;
    late.refuseClockQueries = 2;
    MainWindow& w = loggedInWithRecorder(
        2, [](recsim::Config& config) { config.clockOffsetSeconds += 2 * 3600; }, late);
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
    TimelineView* timeline = w.timeLinePanel()->view();
    ModalBoxCloser boxes;
    const struct {
        const char* what;
        int tile;
        uint secs;
    } replays[] = {
        {"as soon as the tile plays", 0, 60},
        {"of the other channel", 1, 15},
        {"of the first channel again", 0, 30},
    };
    for (const auto& r : replays) {
        SCOPED_TRACE(r.what);
        CameraPanel* tile = view->cameraAt(r.tile);
        if (!tile->isAssigned()) {
            tile = assign(view, r.tile, r.tile);
        }
        ASSERT_TRUE(waitFor([&] { return tile->isPlaying() && !tile->isPlayback(); }, 60000));
        if (timeline->isQuickPlaybackMode()) {
            timeline->finishQuickPlayback(QStringLiteral("test"), true);
        }
        // Asked again when the timeline had not the records of the last seconds yet
        // and said so.
        qint64 askedAt = 0;
        int seen = -1;
        ASSERT_TRUE(waitFor([&] {
            if (!timeline->isQuickPlaybackMode() && seen != boxes.closed()) {
                seen = boxes.closed();
                askedAt = m_sim->Now();
                tile->quickPlayback(r.secs);
            }
            return timeline->isQuickPlaybackStarted();
        }, 60000)) << boxes.closed() << " boxes";
        // Its start by the recorder's clock, with room for the late answers and a
        // loaded machine, but far from this computer's clock hours behind.
        const qint64 start = timeline->playbackPosition().toSecsSinceEpoch();
        const qint64 want = askedAt - qint64(r.secs);
        EXPECT_LE(std::llabs(start - want), 15) << "replay from " << text(timeline->playbackPosition()) << ", "
                                               << want - start << " s before the span's start";
    }
}

namespace {

// The tile's quick-replay icon menu, shown as its icon shows it, and its entry of that
// many seconds triggered.
bool quickReplayFromIcon(CameraPanel* tile, uint secs)
{
    auto* menu = tile->indicatorPanel()->findChild<QMenu*>(QStringLiteral("playbackMenu"));
    if (!menu) {
        return false;
    }
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->property("seconds").toUInt() == secs) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// A replay of the tile's last minute from its icon, asked for again while the timeline
// has not taken it (a box said it had not the records of the last seconds yet, as on a
// loaded machine): true once the timeline holds the replay, waiting for its records or
// running, and when `running` once it runs on the tile.
bool replayLastMinute(TimelineView* timeline, CameraPanel* tile, bool running)
{
    return waitFor([&] {
        if (!timeline->isQuickPlaybackMode()) {
            quickReplayFromIcon(tile, 60);
        }
        return running ? timeline->isQuickPlaybackStarted() && tile->isPlayback() : timeline->isQuickPlaybackMode();
    }, 60000);
}

}  // namespace

// A quick replay asked for on a live tile of a recorder whose clock is not known yet
// (a far link: the login's clock question refused, every answer a second late), the
// operator at once on PLAYBACK and the day before, and, as soon as the clock comes,
// back on LIVE: the replay the operator left starts nowhere, and the tile stays live,
// its quick-replay icon not active.
TEST_F(TimelineWindowTest, AQuickReplayLeftForPlaybackAndLiveBeforeItsRecordersClockCameLeavesTheTileLive)
{
    // Every clock question refused until the operator is on the day before: on a loaded
    // machine the background's next question could otherwise be answered before the
    // replay is asked for, which then has no clock to wait for.
    recsim::Faults late;
    late.answerDelayMs = 1000;
    late.refuseClockQueries = 1000000;
    MainWindow& w = loggedInWithRecorder(
        2, [](recsim::Config& config) { config.clockOffsetSeconds += 2 * 3600; }, late);
    ModalBoxCloser boxes;
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* replayed = twoLiveTiles(w);
    ASSERT_NE(nullptr, replayed);
    TimelineView* timeline = w.timeLinePanel()->view();
    // The recorder's clock as the window hears it, after the timeline panel has.
    bool armed = false;
    bool clockCame = false;
    QObject listener;
    QObject::connect(QuorelApplication::client()->GetTimelineService().get(),
                     &RsClientTimelineService::serverTimeBiasAnswered, &listener,
                     [&](QString, bool answered, int) { clockCame = clockCame || (armed && answered); },
                     Qt::QueuedConnection);

    // In playback the operator looks at the day before, so that the replay's own day
    // still loads when the clock comes.
    CalendarWidgetEx* calendar = w.timeLinePanel()->calendar()->calendarWidget();
    const QDate yesterday = recorderNow().date().addDays(-1);
    calendar->setCurrentPage(yesterday.year(), yesterday.month());
    ASSERT_TRUE(waitFor([&] { return w.timeLinePanel()->calendar()->hasRecords(yesterday); }, 60000));

    ASSERT_TRUE(quickReplayFromIcon(replayed, 15));
    ASSERT_FALSE(timeline->isQuickPlaybackMode()) << "the replay did not wait for the clock";
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    ASSERT_TRUE(view->isPlaybackMode());
    ASSERT_TRUE(clickCalendarDay(calendar, yesterday));
    armed = true;
    late.refuseClockQueries = 0;
    m_sim->SetFaults(late);
    ASSERT_TRUE(waitFor([&] { return clockCame; }, 60000));
    QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
    ASSERT_TRUE(view->isLiveMode());

    // Once the tab's records are in, a replay under way would have started.
    TimelineScene* scene = timeline->timelineScene();
    waitFor([&] {
        return replayed->isPlayback() || (!timeline->isQuickPlaybackMode() && !scene->isLoading(ChannelFullId()) &&
                                          replayed->isPlaying());
    }, 60000);
    EXPECT_FALSE(timeline->isQuickPlaybackMode());
    EXPECT_TRUE(waitFor([&] { return replayed->isPlaying(); }, 60000));
    EXPECT_FALSE(replayed->isPlayback());
    // As the operator sees it with the pointer on the tile.
    replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
    const QPushButton* icon = replayed->indicatorPanel()->form().quickPlaybackButton;
    EXPECT_FALSE(icon->isChecked());
}

// A quick replay running on a live tile when the operator opens an export tab from the
// menu bar: back on the live tab, the tile plays live and its quick-replay icon is not
// active.
TEST_F(TimelineWindowTest, AQuickReplayLeftForAnExportTabLeavesTheTileLiveOnItsTab)
{
    MainWindow& w = loggedInWithRecorder(2);
    ModalBoxCloser boxes;
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* replayed = twoLiveTiles(w);
    ASSERT_NE(nullptr, replayed);
    TimelineView* timeline = w.timeLinePanel()->view();
    ASSERT_TRUE(replayLastMinute(timeline, replayed, true));

    QTest::mouseClick(w.menuPanel()->button("exportButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<ExportView*>(w.centralPanel()->currentWidget()) != nullptr; }));
    w.tabPanel()->tabBar()->setCurrentIndex(0);
    ASSERT_EQ(view, w.centralPanel()->currentCamerasView());
    ASSERT_TRUE(view->isLiveMode());
    EXPECT_FALSE(timeline->isQuickPlaybackMode());
    EXPECT_FALSE(replayed->isPlayback());
    EXPECT_TRUE(waitFor([&] { return replayed->isPlaying(); }, 60000));
    replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
    EXPECT_FALSE(replayed->indicatorPanel()->form().quickPlaybackButton->isChecked());
}

// A quick replay running, or still waiting for its records, on the second tile of a live
// 2x2 tab when the operator picks a layout of one tile, which ends it (with no word of
// records missing from a line no longer shown), and then shows the tile again: by a layout of four
// in the menu bar, or by a double-click on a camera in the explorer with the one tile
// full, which makes the grid four again. The tile comes back live with its camera, its
// quick-replay icon not active.
TEST_F(TimelineWindowTest, ATileWhoseQuickReplayEndedWithALayoutOfOneComesBackLive)
{
    const struct {
        const char* what;
        bool doubleClick;
        bool started;
    } cases[] = {
        {"a layout of four chosen", false, true},
        {"a camera double-clicked in the explorer", true, true},
        {"a replay still waiting for its records, a layout of four chosen", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(3);
        ModalBoxCloser boxes;
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        ASSERT_NE(nullptr, twoLiveTiles(w));
        CameraPanel* replayed = view->cameraAt(1);
        const ChannelInfo camera = replayed->channel();
        TimelineView* timeline = w.timeLinePanel()->view();
        // Not asked to run, it most often still waits for the records of its last
        // seconds when the layout comes; where they came first, the case runs as the
        // others.
        ASSERT_TRUE(replayLastMinute(timeline, replayed, c.started));
        const bool waiting = !timeline->isQuickPlaybackStarted();
        // The boxes of the replay's own tries (its records not there yet) are not the ones
        // looked for.
        const int boxesBefore = boxes.closed();

        emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(1, QStringLiteral("1x1")), QUuid());
        ASSERT_EQ(1, view->layout().resolution());
        EXPECT_FALSE(timeline->isQuickPlaybackMode()) << "waiting " << waiting;
        // Once the records are in, a replay still waiting would have started.
        ASSERT_TRUE(waitFor([&] { return !timeline->timelineScene()->isLoading(ChannelFullId()); }, 60000));
        QTest::qWait(0);
        EXPECT_FALSE(timeline->isQuickPlaybackMode()) << "waiting " << waiting;
        EXPECT_EQ(boxesBefore, boxes.closed()) << "waiting " << waiting;

        if (c.doubleClick) {
            ChannelInfo third;
            ASSERT_TRUE(waitFor([&] {
                third = channel(2);
                return !third.id.is_nil();
            }));
            emit w.explorerPanel()->addChannelRequested(third);
        } else {
            emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(2, QStringLiteral("2x2")), QUuid());
        }
        ASSERT_EQ(2, view->layout().resolution());
        ASSERT_EQ(replayed, view->cameraAt(1));
        ASSERT_TRUE(replayed->channel() == camera);
        ASSERT_TRUE(view->isLiveMode());
        EXPECT_FALSE(timeline->isQuickPlaybackMode());
        EXPECT_FALSE(replayed->isPlayback());
        EXPECT_TRUE(waitFor([&] { return replayed->isPlaying(); }, 60000));
        EXPECT_FALSE(replayed->isPlayback());
        replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
        EXPECT_FALSE(replayed->indicatorPanel()->form().quickPlaybackButton->isChecked());
        restart();
    }
}

// A quick replay on a live tile, running or still waiting for the records of its last
// seconds, when the operator clicks another live tab that shows the same camera, or
// closes the replay's tab from its tab menu so that the other is shown: it ends with
// the switch and starts nowhere once the records come; back on its tab the tile plays
// live, its quick-replay icon not active.
TEST_F(TimelineWindowTest, AQuickReplayEndsWhenTheOperatorSwitchesToAnotherLiveTab)
{
    const struct {
        const char* what;
        bool started;
        bool closed;
    } cases[] = {
        {"a replay still waiting for its records, another tab clicked", false, false},
        {"a replay running, another tab clicked", true, false},
        {"a replay still waiting for its records, its tab closed", false, true},
        {"a replay running, its tab closed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(2);
        ModalBoxCloser boxes;
        CentralPanel* views = w.centralPanel();
        CamerasView* view = views->currentCamerasView();
        ASSERT_NE(nullptr, view);
        const int replayTab = views->currentIndex();
        QPointer<CameraPanel> replayed = twoLiveTiles(w);
        ASSERT_NE(nullptr, replayed.data());
        emit w.tabPanel()->tabAddRequested();
        CamerasView* other = views->currentCamerasView();
        ASSERT_NE(view, other);
        const int otherTab = views->currentIndex();
        CameraPanel* same = assign(other, 0, 0);
        ASSERT_TRUE(waitFor([&] { return same->isPlaying(); }, 60000));
        w.tabPanel()->tabBar()->setCurrentIndex(replayTab);
        ASSERT_EQ(view, views->currentCamerasView());
        TimelineView* timeline = w.timeLinePanel()->view();
        TimelineScene* scene = timeline->timelineScene();
        ASSERT_TRUE(waitFor([&] { return replayed->isPlaying() && !scene->isLoading(ChannelFullId()); }, 60000));

        // Not running, it most often waits for the records of the last seconds.
        ASSERT_TRUE(replayLastMinute(timeline, replayed.data(), c.started)) << boxes.closed() << " boxes";
        if (c.closed) {
            bool offered = false;
            ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
                for (QAction* a : menu.actions()) {
                    if (a->isVisible() && a->isEnabled() && a->text() == QLatin1String("Close")) {
                        offered = true;
                        return a;
                    }
                }
                return nullptr;
            });
            TabPanel* tabs = w.tabPanel();
            tabs->showTabContextMenu(tabs->tabBar()->tabRect(replayTab).center());
            ASSERT_TRUE(offered);
            ASSERT_EQ(1, views->count());
        } else {
            w.tabPanel()->tabBar()->setCurrentIndex(otherTab);
        }
        ASSERT_EQ(other, views->currentCamerasView());
        EXPECT_FALSE(timeline->isQuickPlaybackMode());

        // Once the other tab's records are in, a replay still waiting would have started.
        ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()) && same->isPlaying(); }, 60000));
        QTest::qWait(0);
        EXPECT_FALSE(timeline->isQuickPlaybackMode());
        EXPECT_EQ(nullptr, timeline->quickPlaybackCamera());
        if (!c.started && replayed) {
            EXPECT_FALSE(replayed->isPlayback()) << "the replay started on the tab left";
        }
        EXPECT_FALSE(same->isPlayback());

        if (!c.closed) {
            w.tabPanel()->tabBar()->setCurrentIndex(replayTab);
            ASSERT_EQ(view, views->currentCamerasView());
            EXPECT_TRUE(waitFor([&] { return replayed->isPlaying() && !replayed->isPlayback(); }, 60000));
            EXPECT_FALSE(timeline->isQuickPlaybackMode());
            replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
            EXPECT_FALSE(replayed->indicatorPanel()->form().quickPlaybackButton->isChecked());
        }
        restart();
    }
}

// A playback tile of a channel without records, after the tab went to live and back
// to playback: "NO VIDEO", and no wait sign that never ends beside it.
TEST_F(TimelineWindowTest, AChannelWithoutRecordsShowsNoVideoWithoutAWaitSignAfterAReturnToPlayback)
{
    MainWindow& w = loggedInWithRecorder(2, [](recsim::Config& config) { config.channels[1].recording = false; });
    CameraPanel* recorded = twoLiveTiles(w);
    ASSERT_NE(nullptr, recorded);
    CameraPanel* none = w.centralPanel()->currentCamerasView()->cameraAt(1);
    TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    const auto waitSign = [](CameraPanel* tile) {
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        return overlay && (overlay->isConnectingAnimationActive() || overlay->isBufferingAnimationActive());
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first turn to playback" : "a return to playback");
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return none->isPlayback() && recorded->isPlayback(); }));
        ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 2 && !scene->isLoading(ChannelFullId()); }, 60000));
        EXPECT_TRUE(waitFor([&] {
            const CameraIndicatorPanel* overlay = none->existingIndicatorPanel();
            return overlay && overlay->form().timestampLabel->text() == noVideo && !waitSign(none);
        }, 30000)) << "connecting " << none->isConnecting() << ", buffering " << none->isBuffering()
                   << ", wait sign " << waitSign(none);
        QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return none->isPlaying() && recorded->isPlaying() && !none->isPlayback(); }, 30000));
    }
}

// Playback tiles of a recorder slow to answer their record plays wait with their sign
// for as long as it says nothing, and no longer: the recorded channel's tile until
// its first picture, the other's until the recorder tells it holds no record there,
// "NO VIDEO" then.
TEST_F(TimelineWindowTest, PlaybackTilesOfALateRecorderWaitWithTheirSignUntilItAnswers)
{
    MainWindow& w = loggedInWithRecorder(2, [](recsim::Config& config) { config.channels[1].recording = false; });
    CameraPanel* recorded = twoLiveTiles(w);
    ASSERT_NE(nullptr, recorded);
    CameraPanel* none = w.centralPanel()->currentCamerasView()->cameraAt(1);
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    const QString syncing = QCoreApplication::translate("CameraIndicatorPanel", "SYNCING...");
    const auto stamp = [](CameraPanel* tile) {
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        return overlay ? overlay->form().timestampLabel->text() : QString();
    };
    const auto waitSign = [](CameraPanel* tile) {
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        return overlay && (overlay->isConnectingAnimationActive() || overlay->isBufferingAnimationActive());
    };
    const auto picture = [&](CameraPanel* tile) {
        return tile->currentTime().isValid() && stamp(tile) != noVideo && stamp(tile) != syncing;
    };
    // The requests for more data of the channel's open record play; -1 while none is open.
    const auto asked = [&](int channel) {
        int requests = -1;
        for (const recsim::StreamEntry& play : m_sim->RecordPlays().OfChannel(channel)) {
            requests = play.open ? int(play.dataRequests) : requests;
        }
        return requests;
    };
    const auto describe = [&](CameraPanel* tile) {
        return tile->stateName() + ", \"" + stamp(tile).toStdString() + "\", wait sign " +
               (waitSign(tile) ? "on" : "off");
    };
    struct Stage {
        const char* what;
        bool holdRecordPlays;
        bool lateNoData;
        // What the recorder has sent by the end of the stage.
        bool recordedPicture;
        bool noRecordsTold;
    };
    const Stage stages[] = {
        {"the record plays open, nothing sent", true, true, false, false},
        {"the recorded channel's pictures sent, the other's answer held back", false, true, true, false},
        {"the other's answer sent", false, false, true, true},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.what);
        recsim::Faults faults;
        faults.holdRecordPlays = s.holdRecordPlays;
        faults.lateRecordPlayNoData = s.lateNoData;
        m_sim->SetFaults(faults);
        if (&s == &stages[0]) {
            QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return none->isPlayback() && recorded->isPlayback(); }));
            // The recorded channel's player has asked for more and had nothing.
            ASSERT_TRUE(waitFor([&] { return asked(0) >= 2 && asked(1) >= 0; }, 60000)) << asked(0) << ", " << asked(1);
        }
        if (s.recordedPicture) {
            EXPECT_TRUE(waitFor([&] { return picture(recorded) && !waitSign(recorded); }, 60000))
                << describe(recorded);
        } else {
            EXPECT_TRUE(waitFor([&] { return recorded->isBuffering() && waitSign(recorded); }, 30000))
                << describe(recorded);
            EXPECT_FALSE(picture(recorded)) << describe(recorded);
        }
        if (s.noRecordsTold) {
            EXPECT_TRUE(waitFor([&] { return stamp(none) == noVideo && !waitSign(none); }, 60000)) << describe(none);
        } else {
            // Held back by now, and the tile has polled its stream since: the other
            // tile's picture came through the same polls.
            if (s.lateNoData && !s.holdRecordPlays) {
                ASSERT_TRUE(waitFor([&] { return m_sim->LateNoDataHeld() > 0; }, 60000));
            }
            EXPECT_TRUE(waitFor([&] { return none->isBuffering() && waitSign(none); }, 30000)) << describe(none);
        }
    }
    EXPECT_FALSE(picture(none)) << describe(none);
    EXPECT_TRUE(picture(recorded) && !waitSign(recorded)) << describe(recorded);
}

namespace {

// The recorder's seconds of the hour of `day` that is one of the channel's gaps, the
// first from 01:00 on; -1 when the day has none.
int64_t gapHourOf(int channel, const QDate& day)
{
    const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    for (int hour = 1; hour < 23; ++hour) {
        if (recsim::RecorderRecordDatabase::IsGap(channel, dayStart + hour * 3600)) {
            return dayStart + hour * 3600;
        }
    }
    return -1;
}

}  // namespace

// A playback tab of more tiles than the timeline has lines (six under a limit of nine,
// the timeline's four lines), paused in an hour one of them has no record: every tile
// shows the cursor's time, or "NO VIDEO" on black where its own channel has no record,
// on a line or not; as the cursor plays into its next record it plays in step again.
TEST_F(TimelineWindowTest, PlaybackTilesWithoutALineKeepToTheCursorAndToTheirOwnGaps)
{
    const struct {
        const char* what;
        int selected;  // the tile clicked, which puts its channel first; -1 for none
    } cases[] = {
        {"the last two tiles without a line", -1},
        {"the last tile clicked, the fourth without a line", 5},
    };
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(6);
        ASSERT_NO_FATAL_FAILURE(setPlaybackLimit(w, 9));
        CamerasView* view = w.centralPanel()->currentCamerasView();
        const std::vector<CameraPanel*> tiles = tilesInPlayback(w, 3, 6);
        ASSERT_EQ(6u, tiles.size());
        ASSERT_FALSE(view->isPlaybackLimitActive());
        TimeLinePanel* panel = w.timeLinePanel();
        TimelineView* timeline = panel->view();
        TimelineScene* scene = timeline->timelineScene();
        ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid() && scene->linesCount() == 4; }, 30000));
        if (c.selected >= 0) {
            QTest::mouseClick(tiles[c.selected], Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            ASSERT_TRUE(waitFor([&] {
                return scene->linesCount() == 4 && scene->lineChannel(0) == tiles[c.selected]->channel().GetFullId();
            }, 30000));
        }
        const QDate day = recorderNow().date().addDays(-1);
        ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
        ASSERT_TRUE(timeline->isPaused());
        std::vector<int> unlined;
        for (int i = 0; i < 6; ++i) {
            bool lined = false;
            for (int l = 0; l < scene->linesCount(); ++l) {
                lined = lined || scene->lineChannel(l) == tiles[i]->channel().GetFullId();
            }
            if (!lined) {
                unlined.push_back(i);
            }
        }
        ASSERT_EQ(2u, unlined.size());
        for (int i : unlined) {
            SCOPED_TRACE("tile " + std::to_string(i));
            const int64_t gap = gapHourOf(i, day);
            ASSERT_GT(gap, 0);
            // Paused in the middle of the gap.
            const QDateTime cursor = QDateTime::fromSecsSinceEpoch(gap + 1800, Qt::UTC);
            timeline->setPlaybackPosition(cursor, QStringLiteral("test"));
            std::string broken;
            EXPECT_TRUE(waitFor([&] {
                broken = screentruth::playbackTileTimesBreach(w, 1500, false).toStdString();
                if (broken.empty() && stamp(tiles[i]) != noVideo) {
                    broken = "the tile shows \"" + stamp(tiles[i]).toStdString() + "\"";
                }
                if (broken.empty()) {
                    broken = playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()}, {1500});
                }
                if (broken.empty() && waitSign(tiles[i])) {
                    broken = "the tile shows a wait sign";
                }
                return broken.empty();
            }, 60000)) << "at " << text(cursor) << ": " << broken;

            // Played from shortly before the gap's end: at the next record the tile
            // shows the cursor's time with the others.
            timeline->setPlaybackPosition(QDateTime::fromSecsSinceEpoch(gap + 3600 - 8, Qt::UTC), QStringLiteral("test"));
            QPushButton* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
            ASSERT_NE(nullptr, play);
            ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_FALSE(timeline->isPaused());
            EXPECT_TRUE(waitFor([&] {
                broken.clear();
                if (timeline->playbackPosition().toSecsSinceEpoch() < gap + 3600 + 4) {
                    return false;
                }
                broken = screentruth::playbackTileTimesBreach(w, 3000, false).toStdString();
                if (broken.empty() && stamp(tiles[i]) == noVideo) {
                    broken = "the tile says \"NO VIDEO\" in its record";
                }
                return broken.empty();
            }, 60000)) << "at " << text(timeline->playbackPosition()) << ": " << broken;
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return timeline->isPaused(); }));
        }
        restart();
    }
}

// A paged playback tab whose second page holds a single camera (five cameras in 3x3
// under a limit of four), paged paused or playing: the page's tile is given a record
// play, shows the cursor's time and plays on with it, or says "NO VIDEO" without a wait
// sign where it has nothing.
TEST_F(TimelineWindowTest, APageOfOneCameraPlaysItsRecords)
{
    const struct {
        const char* what;
        int cell;  // the fifth camera's
        bool playing;
    } cases[] = {
        {"in the page's first cell, paused", 4, false},
        {"in the page's last cell, paused", 7, false},
        {"in the page's first cell, playing", 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(5);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(3, QStringLiteral("3x3")), view->id());
        std::vector<CameraPanel*> tiles;
        for (int i = 0; i < 5; ++i) {
            tiles.push_back(assign(view, i < 4 ? i : c.cell, i));
        }
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t->isPlaying(); });
        }, 30000));
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->isPlaybackLimitActive(); }));
        TimeLinePanel* panel = w.timeLinePanel();
        TimelineView* timeline = panel->view();
        TimelineScene* scene = timeline->timelineScene();
        QPushButton* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
        ASSERT_NE(nullptr, play);
        ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()); }, 60000));
        if (c.playing) {
            ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
            QTest::mouseClick(play, Qt::LeftButton);
            ASSERT_FALSE(timeline->isPaused());
        }
        QPushButton* next = w.menuPanel()->button("playbackLimitNextBtn");
        ASSERT_NE(nullptr, next);
        ASSERT_TRUE(waitFor([&] { return next->isVisible() && next->isEnabled(); }));
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_EQ(1, view->pageIndex());
        CameraPanel* tile = tiles[4];
        ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 1 && !scene->isLoading(ChannelFullId()); }, 60000));
        const auto asked = [&] { return m_sim->RecordPlays().OfChannel(4).size(); };
        std::string broken;
        EXPECT_TRUE(waitFor([&] {
            broken = screentruth::playbackTileTimesBreach(w, 3000, false).toStdString() +
                     playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()}, {3000});
            return broken.empty() && !waitSign(tile) && asked() > 0;
        }, 60000)) << broken << ", \"" << stamp(tile).toStdString() << "\", wait sign " << waitSign(tile) << ", "
                   << asked() << " record plays";

        // Played: the tile's time goes on with the cursor's.
        if (!c.playing) {
            ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }));
            QTest::mouseClick(play, Qt::LeftButton);
        }
        const QDateTime from = timeline->playbackPosition();
        EXPECT_TRUE(waitFor([&] {
            broken = screentruth::playbackTileTimesBreach(w, 3000, false).toStdString();
            return broken.empty() && timeline->playbackPosition().toSecsSinceEpoch() > from.toSecsSinceEpoch() + 4 &&
                   tile->currentTime().isValid() &&
                   tile->currentTime().toSecsSinceEpoch() > from.toSecsSinceEpoch() + 3;
        }, 60000)) << broken << "; from " << text(from) << " the cursor is at " << text(timeline->playbackPosition())
                   << ", the tile at " << text(tile->currentTime());
        restart();
    }
}

// A quick replay after the recorder's clock moved while connected (summer time, a time
// server) or after it came back from a restart with another clock: the replay's span
// ends at the recorder's now as it is, not as the login read it.
TEST_F(TimelineWindowTest, AQuickReplayAfterTheRecordersClockMovedReplaysItsLastSeconds)
{
    const struct {
        const char* what;
        int64_t move;
        bool restart;
    } cases[] = {
        {"an hour forward while connected", 3600, false},
        {"an hour back while connected", -3600, false},
        {"an hour forward over a restart", 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder's clock at its noon, so that an hour's move stays within its day
        // whenever the test runs (a replay does not reach into another day).
        MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
        ModalBoxCloser boxes;
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        CameraPanel* tile = twoLiveTiles(w);
        ASSERT_NE(nullptr, tile);
        TimelineView* timeline = w.timeLinePanel()->view();
        // A replay until it starts, asked again after a box said the timeline had not the
        // last seconds yet; its start against the recorder's clock when asked.
        const auto replay = [&](uint secs) {
            qint64 askedAt = 0;
            int seen = -1;
            EXPECT_TRUE(waitFor([&] {
                if (!timeline->isQuickPlaybackMode() && seen != boxes.closed()) {
                    seen = boxes.closed();
                    askedAt = m_sim->Now();
                    tile->quickPlayback(secs);
                }
                return timeline->isQuickPlaybackStarted();
            }, 60000)) << boxes.closed() << " boxes";
            const qint64 start = timeline->playbackPosition().toSecsSinceEpoch();
            const qint64 off = start - (askedAt - qint64(secs));
            timeline->finishQuickPlayback(QStringLiteral("test"), true);
            EXPECT_TRUE(waitFor([&] { return tile->isPlaying() && !tile->isPlayback(); }, 60000));
            return off;
        };
        EXPECT_LE(std::llabs(replay(15)), 15);

        const int64_t offset = m_sim->GetConfig().clockOffsetSeconds + c.move;
        if (c.restart) {
            const uint16_t port = m_sim->Port();
            recsim::Config config = m_sim->GetConfig();
            m_sim.reset();
            ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 0; }, 30000));
            config.port = port;
            config.clockOffsetSeconds = offset;
            m_sim.reset(new recsim::RecorderSimulator(config));
            ASSERT_TRUE(m_sim->Start());
            ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 1; }, 60000));
        } else {
            m_sim->SetClockOffset(offset);
        }
        // The live picture shows the recorder's new time.
        ASSERT_TRUE(waitFor([&] {
            const QDateTime shown = tile->currentTime();
            return tile->isPlaying() && shown.isValid() &&
                   std::llabs(QDateTime(shown.date(), shown.time(), Qt::UTC).toSecsSinceEpoch() - m_sim->Now()) < 10;
        }, 60000)) << text(tile->currentTime()) << " against " << text(recorderNow());
        const qint64 off = replay(60);
        EXPECT_LE(std::llabs(off), 15) << "the replay starts " << off << " s after the span's start";
        restart();
    }
}

// A layout of one tile chosen in paused playback on a tab of six cameras, under the
// playback limits of four and nine: the timeline's rows of the lines gone are painted
// empty, as the window shows them.
TEST_F(TimelineWindowTest, ALayoutOfOneTileLeavesNoBarsOfTheLinesGoneOnScreen)
{
    const struct {
        const char* what;
        int limit;
    } cases[] = {
        {"a limit of four", 4},
        {"a limit of nine", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(6);
        ASSERT_NO_FATAL_FAILURE(setPlaybackLimit(w, c.limit));
        ASSERT_EQ(6u, tilesInPlayback(w, 3, 6).size());
        TimelineView* timeline = w.timeLinePanel()->view();
        TimelineScene* scene = timeline->timelineScene();
        ASSERT_TRUE(waitFor([&] {
            return scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(3);
        }, 60000));
        ASSERT_TRUE(timeline->isPaused());
        ASSERT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 30000));

        emit w.menuPanel()->layoutPanel()->layoutChanged(CameraLayout(1, QStringLiteral("1x1")), QUuid());
        ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 1; }, 30000));
        EXPECT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 30000));
        restart();
    }
}

// Two lines' records of the day drawn in one turn of the event loop, as two answers that
// came together are, and a sliver of the view painted before the scene's change reaches
// it (the cursor, the control bar's mask): the picture shows both lines' bars, the
// second's too, which went in while a change of the whole scene was still on its way.
TEST_F(TimelineWindowTest, TwoLinesRecordsDrawnInOneTurnAreBothPaintedAfterAPaintOfASliver)
{
    MainWindow& w = loggedInWithRecorder(4);
    ASSERT_EQ(2u, tilesInPlayback(w, 2, 2).size());
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    TimelineScene* scene = timeline->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid() && scene->linesCount() == 2; }, 30000));
    // A day gone, whose records stay as they are while the test runs.
    const QDate day = recorderNow().date().addDays(-1);
    ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
    ASSERT_TRUE(waitFor([&] {
        return !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(0) && scene->lineHasRecords(1);
    }, 60000));
    ASSERT_TRUE(timeline->isPaused());
    std::string broken;
    ASSERT_TRUE(waitFor([&] {
        broken = screentruth::timelineBarsBreach(w).toStdString();
        return broken.empty();
    }, 30000)) << broken;

    const QDateTime midnight = scene->currentDay();
    std::map<ChannelFullId, RecordsList> records;
    quint64 bytes = 0;
    scene->collectRecordsInInterval(midnight, midnight.addSecs(Timeline::DAY_SECONDS), records, bytes);
    const ChannelFullId first = scene->lineChannel(0);
    const ChannelFullId second = scene->lineChannel(1);
    ASSERT_FALSE(records[first].empty());
    ASSERT_FALSE(records[second].empty());
    // The first line's answer for a while a record of no length, which it holds and
    // draws as nothing: its row painted bare (and not asked again as an empty line is).
    const auto barColumns = [&](int row) {
        const QImage shot = screentruth::onScreen(timeline->viewport());
        const double x = timeline->mapToScene(timeline->viewport()->rect().center()).x();
        const int y = timeline->mapFromScene(QPointF(x, row * Timeline::ROW_HEIGHT + 5)).y();
        int columns = 0;
        for (int c = 0; !shot.isNull() && y >= 0 && y < shot.height() && c < shot.width(); ++c) {
            columns += screentruth::isBarColour(shot.pixel(c, y)) ? 1 : 0;
        }
        return columns;
    };
    // The first line's bars in the scene.
    const auto firstLineBars = [&] {
        int bars = 0;
        for (QGraphicsItem* item : scene->items()) {
            const auto* row = dynamic_cast<const QGraphicsRectItem*>(item->parentItem());
            bars += item->type() == TimelineDataItem::Type && row && row->rect().top() == 0 ? 1 : 0;
        }
        return bars;
    };
    ASSERT_GT(barColumns(0), 0);
    RecordItem instant = records[first].front();
    instant.end = instant.begin;
    // Given again should an answer asked for before come after it.
    ASSERT_TRUE(waitFor([&] {
        if (firstLineBars() > 0) {
            scene->channelDataAdd(first, midnight, RecordsList{instant});
        }
        return barColumns(0) < 6 && barColumns(1) > 0;  // the cursor's few columns aside
    }, 30000)) << barColumns(0) << " " << barColumns(1);

    // In one turn: the second line's answer again, then the first's with its records,
    // then a paint of one corner of the view.
    scene->channelDataAdd(second, midnight, records[second]);
    scene->channelDataAdd(first, midnight, records[first]);
    timeline->viewport()->repaint(QRect(0, 0, 1, 1));
    ASSERT_TRUE(scene->lineHasRecords(0));
    EXPECT_TRUE(waitFor([&] {
        broken = screentruth::timelineBarsBreach(w).toStdString();
        return broken.empty();
    }, 30000)) << broken;
}

// The ways another mode ends a quick replay on a live tile: PLAYBACK and LIVE on the
// menu bar, or the export tab and back.
struct ReplayEnd {
    const char* what;
    bool exportTab;
};
constexpr ReplayEnd kReplayEnds[] = {
    {"PLAYBACK, then LIVE", false},
    {"the export tab, then the live tab", true},
};

// A quick replay running on a live tile, ended by PLAYBACK and LIVE on the menu bar or
// by opening the export tab and coming back: the tile plays live, its replay icon drawn
// as not active.
TEST_F(TimelineWindowTest, AReplayEndedByAnotherModeLeavesTheIconOfALiveTile)
{
    for (const ReplayEnd& c : kReplayEnds) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(2);
        ModalBoxCloser boxes;
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        CameraPanel* replayed = twoLiveTiles(w);
        ASSERT_NE(nullptr, replayed);
        TimelineView* timeline = w.timeLinePanel()->view();
        // The pointer on the tile, as the operator opens its icon's menu.
        replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
        ASSERT_TRUE(replayLastMinute(timeline, replayed, true));
        ASSERT_EQ("", screentruth::replayIconBreach(w).toStdString());
        ASSERT_TRUE(screentruth::drawnChecked(replayed->indicatorPanel()->form().quickPlaybackButton));
        // The pointer leaves the tile for the menu bar.
        replayed->indicatorPanel()->showButtons(false, QStringLiteral("test"));

        if (c.exportTab) {
            QTest::mouseClick(w.menuPanel()->button("exportButton"), Qt::LeftButton);
            ASSERT_TRUE(
                waitFor([&] { return qobject_cast<ExportView*>(w.centralPanel()->currentWidget()) != nullptr; }));
            w.tabPanel()->tabBar()->setCurrentIndex(0);
        } else {
            QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
            ASSERT_TRUE(view->isPlaybackMode());
            QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
        }
        ASSERT_EQ(view, w.centralPanel()->currentCamerasView());
        ASSERT_TRUE(view->isLiveMode());
        ASSERT_TRUE(waitFor([&] { return replayed->isPlaying() && !replayed->isPlayback(); }, 60000));
        EXPECT_EQ("", waitForNoBreach([&] { return screentruth::replayIconBreach(w); }, 10000));
        // And with the pointer back on the tile, its icon shown.
        replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
        EXPECT_EQ("", waitForNoBreach([&] { return screentruth::replayIconBreach(w); }, 10000));
        restart();
    }
}

// The user has the common playback right but not the second camera's own (its row:
// live yes, playback no, export no). Its live tile offers no quick replay, and a replay
// asked of it anyway is refused; the first camera's tile offers and gives one.
TEST_F(TimelineWindowTest, OnlyACameraWithItsOwnPlaybackRightOffersAndGivesAQuickReplay)
{
    MainWindow& w = loggedInWithRecorder(2);
    ModalBoxCloser boxes;
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    CameraPanel* allowed = twoLiveTiles(w);
    ASSERT_NE(nullptr, allowed);
    CameraPanel* refused = view->cameraAt(1);
    TimelineView* timeline = w.timeLinePanel()->view();
    // The record plays the recorder has had of a channel, and how many of them still run.
    const auto plays = [&](int index) { return m_sim->RecordPlays().OfChannel(index).size(); };
    const auto running = [&](int index) {
        const std::vector<recsim::StreamEntry> all = m_sim->RecordPlays().OfChannel(index);
        return std::count_if(all.begin(), all.end(), [](const recsim::StreamEntry& e) { return e.open; });
    };
    // A first replay, ended by PLAYBACK and LIVE, so that the recorder's clock and days
    // are known and a replay asked for next starts at once. The counts below are read
    // once the recorder has had what was asked (the replay's play, PLAYBACK's play of the
    // second camera) and LIVE has stopped it all, so that none of it comes later.
    ASSERT_TRUE(replayLastMinute(timeline, allowed, true));
    ASSERT_TRUE(waitFor([&] { return plays(0) > 0; }, 60000)) << "the first replay does not reach the recorder";
    const size_t beforePlayback = plays(1);
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return refused->isPlayback() && plays(1) > beforePlayback; }, 60000))
        << "PLAYBACK's play of the second camera does not reach the recorder";
    QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        return allowed->isPlaying() && !allowed->isPlayback() && refused->isPlaying() && running(0) == 0 &&
               running(1) == 0;
    }, 60000)) << running(0) << " and " << running(1) << " record plays still run after LIVE";
    ASSERT_FALSE(timeline->isQuickPlaybackMode());

    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Playback\" = false, \"Right_Export\" = false "
                       "WHERE \"DeviceId\" = %1 AND \"Uuid\" = '%2'")
            .arg(m_stored.device.id)
            .arg(QString::fromStdString(boost::uuids::to_string(refused->channel().id)))));
    m_controller->userSession()->updateUserDevices(false);
    ASSERT_TRUE(m_controller->userSession()->userRights().playback);
    const size_t allowedBefore = plays(0);
    const size_t refusedBefore = plays(1);

    const struct {
        const char* what;
        CameraPanel* tile;
        bool offered;
    } tiles[] = {
        {"the camera with its playback right", allowed, true},
        {"the camera without it", refused, false},
    };
    for (const auto& t : tiles) {
        SCOPED_TRACE(t.what);
        // The pointer on the tile, as the operator looks for its icon.
        t.tile->indicatorPanel()->showButtons(true, QStringLiteral("test"));
        EXPECT_EQ(t.offered, !t.tile->indicatorPanel()->form().quickPlaybackButton->isHidden());
        t.tile->indicatorPanel()->showButtons(false, QStringLiteral("test"));
    }

    // Asked for anyway, with the entry of its icon's menu.
    ASSERT_TRUE(quickReplayFromIcon(refused, 30));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timeline->isQuickPlaybackMode()) << "a replay of the camera without its playback right was taken";
    EXPECT_FALSE(refused->isPlayback());

    // The other camera replays as before. A replay of the refused camera, asked for before
    // it, would have reached the recorder by the time this one does: once this one has,
    // the recorder has had no play of the refused camera, nor does one come for a while.
    ASSERT_TRUE(replayLastMinute(timeline, allowed, true));
    EXPECT_FALSE(refused->isPlayback());
    ASSERT_TRUE(waitFor([&] { return plays(0) > allowedBefore; }, 60000)) << "the replay does not reach the recorder";
    EXPECT_FALSE(waitFor([&] { return plays(1) != refusedBefore; }, 5000))
        << "the recorder played the camera without its playback right: " << plays(1) << " plays, "
        << refusedBefore << " before";
}

namespace {

// The button's picture as the window would paint it now.
QImage pictureOf(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pointer moved onto the widget (its middle by default), as the platform reports a move.
void pointAt(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    QCursor::setPos(widget->mapToGlobal(at.x() < 0 ? widget->rect().center() : at));
    QCoreApplication::processEvents();
}

// A click of the pointer on the middle of a widget of the window, through the window.
void clickThroughWindow(QWidget* window, QWidget* widget)
{
    pointAt(widget);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

}  // namespace

// A quick replay chosen with the pointer from the live tile's own icon menu in the
// active window, then ended by PLAYBACK and LIVE or by the export tab and back: the
// icon, shown again with the pointer away from it, looks as it did before the replay.
TEST_F(TimelineWindowTest, AReplayChosenFromTheIconsMenuLeavesTheIconAsItWasOnceLiveAgain)
{
    for (const ReplayEnd& c : kReplayEnds) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(2);
        ModalBoxCloser boxes;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        CameraPanel* replayed = twoLiveTiles(w);
        ASSERT_NE(nullptr, replayed);
        TimelineView* timeline = w.timeLinePanel()->view();
        QPushButton* icon = replayed->indicatorPanel()->form().quickPlaybackButton;
        QPushButton* live = w.menuPanel()->button("liveButton");
        pointAt(live);
        pointAt(replayed, QPoint(replayed->width() / 2, replayed->height() - 10));
        ASSERT_TRUE(waitFor([&] { return icon->isVisible(); }));
        const QImage before = pictureOf(icon);

        // The menu opened by a press on the icon, its last-minute entry clicked.
        QMenu* menu = replayed->indicatorPanel()->findChild<QMenu*>(QStringLiteral("playbackMenu"));
        ASSERT_NE(nullptr, menu);
        int chosen = 0;
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            if (QApplication::activePopupWidget() != menu) {
                return;
            }
            for (QAction* action : menu->actions()) {
                if (action->property("seconds").toUInt() == 60 && action->isEnabled()) {
                    const QPoint at = menu->actionGeometry(action).center();
                    pointAt(menu, at);
                    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                    ++chosen;
                    return;
                }
            }
        });
        chooser.start(50);
        ASSERT_TRUE(waitFor([&] {
            if (!timeline->isQuickPlaybackMode() && QApplication::activePopupWidget() == nullptr) {
                pointAt(icon);
                const QPoint at = icon->mapTo(&w, icon->rect().center());
                QTest::mousePress(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
            }
            return timeline->isQuickPlaybackStarted() && replayed->isPlayback();
        }, 60000)) << chosen << " choices";
        chooser.stop();
        // The menu gone, the window now under the pointer is told it entered, as a
        // display server tells it.
        pointAt(menu, menu->mapFromGlobal(QCursor::pos()));

        if (c.exportTab) {
            clickThroughWindow(&w, w.menuPanel()->button("exportButton"));
            ASSERT_TRUE(
                waitFor([&] { return qobject_cast<ExportView*>(w.centralPanel()->currentWidget()) != nullptr; }));
            w.tabPanel()->tabBar()->setCurrentIndex(0);
        } else {
            clickThroughWindow(&w, w.menuPanel()->button("playbackButton"));
            ASSERT_TRUE(waitFor([&] { return view->isPlaybackMode(); }));
            // Clicked again should a click come while the window still turns to playback.
            QElapsedTimer sinceClick;
            ASSERT_TRUE(waitFor([&] {
                if (!view->isLiveMode() && (!sinceClick.isValid() || sinceClick.elapsed() > 2000)) {
                    clickThroughWindow(&w, live);
                    sinceClick.start();
                }
                return view->isLiveMode();
            }, 30000));
        }
        ASSERT_EQ(view, w.centralPanel()->currentCamerasView());
        ASSERT_TRUE(view->isLiveMode());
        ASSERT_TRUE(waitFor([&] { return replayed->isPlaying() && !replayed->isPlayback(); }, 60000));
        // The pointer back on the tile (away from the icon), its icons shown.
        pointAt(replayed, QPoint(replayed->width() / 2, replayed->height() - 10));
        replayed->indicatorPanel()->showButtons(true, QStringLiteral("test"));
        ASSERT_TRUE(waitFor([&] { return icon->isVisible(); }));
        const QImage after = pictureOf(icon);
        EXPECT_TRUE(after == before) << "the icon looks otherwise than before the replay"
                                     << (icon->underMouse() ? ", hovered with the pointer elsewhere" : "");
        restart();
    }
}

// A playing tab with a tile of a second recorder that refuses its login or is down:
// that tile gets no stream, and the cursor goes on with the pictures of the others.
TEST_F(TimelineWindowTest, TheCursorFollowsThePlayingTilesBesideATileWithoutAStream)
{
    const struct {
        const char* what;
        bool refuses;  // started again with another password; else left down
    } cases[] = {
        {"its recorder refuses the login", true},
        {"its recorder is down", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recsim::Config gateConfig = recsim::Config::Make(1, kRecorderLogin, kRecorderPassword);
        gateConfig.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-03";
        gateConfig.name = "Gate";
        atRecordersNoon(gateConfig);
        auto gate = std::make_unique<recsim::RecorderSimulator>(gateConfig);
        ASSERT_TRUE(gate->Start());
        gateConfig.port = gate->Port();
        StoredRecorder gateStored;
        ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Gate"), gate->Port(), 0, [](int, ChannelRecord&) {},
                                              gateStored));
        MainWindow& w = loggedInWithRecorder(1, atRecordersNoon);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
        CameraPanel* tile = assign(view, 0, 0);
        ChannelInfo gateChannel;
        ASSERT_TRUE(waitFor([&] {
            std::map<boost::uuids::uuid, DeviceInfo> devices;
            std::map<boost::uuids::uuid, ChannelInfo> channels;
            if (const auto proxy = QuorelApplication::client()->GetServerProxy(gate->Endpoint(), "test")) {
                proxy->GetDevicesAndChannels(devices, channels);
            }
            ChannelRecord record;
            for (const auto& entry : channels) {
                if (m_controller->userSession()->channelRecord(entry.second, record) && record.rightLive) {
                    gateChannel = entry.second;
                }
            }
            return !gateChannel.id.is_nil();
        }, 30000));
        ASSERT_TRUE(view->assignCamera(view->cameraAt(1), gateChannel, 0, false, true, QStringLiteral("test")));
        CameraPanel* gateTile = view->cameraAt(1);
        ASSERT_TRUE(waitFor([&] { return tile->isPlaying() && gateTile->isPlaying(); }, 60000));

        gate.reset();
        if (c.refuses) {
            gateConfig.accounts.front().password = "changed-on-the-recorder";
            gate = std::make_unique<recsim::RecorderSimulator>(gateConfig);
            ASSERT_TRUE(gate->Start());
        }
        ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 1; }, 30000));
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        TimelineView* timeline = w.timeLinePanel()->view();
        ASSERT_TRUE(waitFor([&] { return tile->isPlayback() && timeline->playbackPosition().isValid(); }, 30000));
        QPushButton* play = w.timeLinePanel()->findChild<QPushButton*>(QStringLiteral("playButton"));
        ASSERT_NE(nullptr, play);
        ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }, 30000));
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_FALSE(timeline->isPaused());
        const QDateTime entered = timeline->playbackPosition();
        // Twenty seconds played: the cursor is where the picture is, not where playback began.
        ASSERT_TRUE(waitFor([&] {
            const QDateTime picture = tile->currentTime();
            return picture.isValid() && picture.secsTo(entered) < -20;
        }, 60000)) << text(tile->currentTime()) << " from " << text(entered);
        EXPECT_FALSE(gateTile->isStreaming());
        EXPECT_TRUE(waitFor([&] {
            return std::llabs(tile->currentTime().msecsTo(timeline->playbackPosition())) < 3000;
        }, 10000)) << "the cursor is at " << text(timeline->playbackPosition()) << ", the picture at "
                   << text(tile->currentTime()) << " (playback began at " << text(entered) << ")";
        restart();
    }
}

// A logout and a new login in the running program: PLAYBACK opens the tab five minutes
// before the latest record its recorder holds, as it does after a start, not on a day the
// session before left behind: another day chosen in the calendar, or the recorder's
// oldest day, which its midnight has dropped since.
TEST_F(TimelineWindowTest, PlaybackAfterANewLoginOpensBeforeTheLatestRecordAsAfterAStart)
{
    enum class Before { Today, ThreeDaysBack, OldestDropped };
    const struct {
        const char* what;
        bool playedBack;  // the tab was in PLAYBACK before the logout
        bool fromPlayback;  // logged out from PLAYBACK, else from LIVE
        Before day;  // the day shown at the logout
    } cases[] = {
        {"live only", false, false, Before::Today},
        {"logged out from LIVE after a playback", true, false, Before::Today},
        {"logged out from PLAYBACK", true, true, Before::Today},
        {"a day three days back clicked in the calendar", true, true, Before::ThreeDaysBack},
        {"the recorder's oldest day clicked, its midnight passing before the logout", true, true,
         Before::OldestDropped},
    };
    // How far behind five minutes before the latest record the cursor may be found: the
    // recorder records on while the records come and the test looks.
    const int slackSecs = 120;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that fails ends alone: the next one runs in a world of its own.
        [&] {
            // The recorder's midnight that drops its oldest day is this computer's: past it,
            // both are on the same day, the one a start opens.
            const QDateTime midnight(QDate::currentDate(), QTime(0, 0), Qt::UTC);
            MainWindow& w = loggedInWithRecorder(4, [&](recsim::Config& config) {
                config.clockOffsetSeconds =
                    offsetTo(c.day == Before::OldestDropped ? midnight.addSecs(-1800) : localNoon());
            });
            TimeLinePanel* panel = w.timeLinePanel();
            TimelineScene* scene = panel->view()->timelineScene();
            CalendarPanel* calendar = panel->calendar();
            std::string seen;
            // The cursor where a playback opens, once the lines' records are in and nothing
            // kept waits to move it: on the day of the latest record the recorder holds of the
            // tab's channels, five minutes before it (at that day's first record where that
            // comes later), give or take what the recorder has recorded since.
            const auto opensBeforeTheLatestRecord = [&] {
                const playbacktiles::LatestHeld held =
                    playbacktiles::latestHeld(*m_sim, 0xF, std::numeric_limits<int64_t>::max());
                const QDateTime latest = QDateTime::fromSecsSinceEpoch(held.end, Qt::UTC);
                const QDateTime expected =
                    std::max(QDateTime::fromSecsSinceEpoch(held.dayFirst, Qt::UTC), latest.addSecs(-300));
                const QDateTime cursor = panel->currentPlaybackTime();
                seen = "cursor at " + text(cursor) + ", the recorder's latest record ends at " + text(latest) +
                       ", day shown " + text(scene->currentDay()) +
                       (panel->view()->isRestorePending() ? ", a restore pending" : "");
                return held.end != 0 && cursor.isValid() && !scene->isLoading(ChannelFullId()) &&
                       !panel->view()->isRestorePending() && scene->currentDay().date() == latest.date() &&
                       cursor.date() == latest.date() && cursor >= expected.addSecs(-slackSecs) && cursor <= latest;
            };
            CamerasView* view = w.centralPanel()->currentCamerasView();
            ASSERT_NE(nullptr, view);
            w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
            for (int i = 0; i < 4; ++i) {
                assign(view, i, i);
            }
            const auto fourPlay = [&] {
                CamerasView* shown = w.centralPanel()->currentCamerasView();
                for (int i = 0; i < 4; ++i) {
                    if (!shown || !shown->cameraAt(i) || !shown->cameraAt(i)->isPlaying()) {
                        return false;
                    }
                }
                return true;
            };
            ASSERT_TRUE(waitFor(fourPlay, 60000));
            if (c.playedBack) {
                QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
                if (c.day == Before::OldestDropped) {
                    // The recorder is still on this computer's day before, which a start does
                    // not open.
                    ASSERT_TRUE(waitFor([&] { return view->cameraAt(0)->isPlayback(); }, 30000));
                } else {
                    ASSERT_TRUE(waitFor(opensBeforeTheLatestRecord, 60000)) << "after the start: " << seen;
                }
            }
            const QDate today = recorderNow().date();
            if (c.day != Before::Today) {
                const QDate day =
                    c.day == Before::ThreeDaysBack
                        ? today.addDays(-3)
                        : QDateTime::fromSecsSinceEpoch(m_sim->Records().FirstDay(m_sim->Now()), Qt::UTC).date();
                ASSERT_TRUE(waitFor([&] { return calendar->hasRecords(day); }, 30000))
                    << day.toString(Qt::ISODate).toStdString();
                ASSERT_TRUE(clickCalendarDay(calendar->calendarWidget(), day));
                ASSERT_TRUE(waitFor([&] { return linesShowDay(scene, day).empty(); }, 30000))
                    << linesShowDay(scene, day);
                if (c.day == Before::OldestDropped) {
                    // Its clock set to a few seconds before its midnight, which drops the day shown.
                    m_sim->SetClockOffset(offsetTo(midnight.addSecs(-10)));
                    ASSERT_TRUE(waitFor([&] {
                        return m_sim->Records().FirstDay(m_sim->Now()) >
                               QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
                    }, 60000)) << "the recorder at " << text(recorderNow());
                }
            }
            if (c.playedBack && !c.fromPlayback) {
                QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
            }
            m_controller->logout();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
            ASSERT_TRUE(waitFor(fourPlay, 60000)) << "the tab's four cameras do not play after the login";
            view = w.centralPanel()->currentCamerasView();
            QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return view->cameraAt(0)->isPlayback(); }, 30000));
            ASSERT_TRUE(waitFor(opensBeforeTheLatestRecord, 60000)) << "after the new login: " << seen << "\n"
                                                                   << timelineLines(m_log);
            // Still there once the tiles show their pictures (a tile whose channel did not
            // record at the cursor's time shows none).
            ASSERT_TRUE(waitFor([&] {
                for (int i = 0; i < 4; ++i) {
                    if (view->cameraAt(i)->currentTime().isValid()) {
                        return true;
                    }
                }
                return false;
            }, 60000));
            EXPECT_TRUE(opensBeforeTheLatestRecord()) << seen;
        }();
        restart();
    }
}

// A recorder in the first second after its midnight holds records of that second only,
// which have no width on the timeline. They come while LIVE; the recorder's clock runs on
// and PLAYBACK asks the records again, now of several seconds, while the timeline is
// shown. Then a logout before the recorder's midnight and a login after it, PLAYBACK in
// its new day's first second. At each step, in a window of a maximised one's size, the
// ruler names the day shown (or a day beside it in the margins), and the cursor is drawn
// where the playback service was sent, right of the line names.
TEST_F(TimelineWindowTest, ARecordersFirstSecondAfterItsMidnightShowsTheDayAndThePositionSent)
{
    const QDate day = QDate::currentDate();
    const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
    const auto heldAt = [](const QDateTime& t) { return t.toMSecsSinceEpoch() * 1000; };
    const auto atItsMidnight = [&](recsim::Config& config) { config.clockOffsetSeconds = offsetTo(midnight) - 3; };
    const auto maximised = [](MainWindow& w) { w.resize(1920, 1080); };
    const auto fourTiles = [&](MainWindow& w) {
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
        for (int i = 0; i < 4; ++i) {
            assign(view, i, i);
        }
    };
    // The four lines' records of the day in, their latest ending after `last`, and the
    // tiles handed what the timeline sent.
    const auto recordsIn = [&](MainWindow& w, const QDateTime& last, std::string& seen) {
        TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
        seen = "day " + text(scene->currentDay()) + ", " + std::to_string(scene->linesCount()) + " lines, latest " +
               text(scene->maxRecordTime(ChannelFullId())) + (scene->isLoading(ChannelFullId()) ? ", loading" : "");
        bool in = scene->linesCount() == 4 && !scene->isLoading(ChannelFullId()) && scene->currentDay() == midnight;
        for (int i = 0; in && i < 4; ++i) {
            in = scene->lineHasRecords(i);
        }
        return in && scene->maxRecordTime(ChannelFullId()) >= last && playbackHandedOver();
    };
    const auto check = [&](MainWindow& w, const char* step) {
        SCOPED_TRACE(step);
        TimelineView* timeline = w.timeLinePanel()->view();
        // What was posted while the records and the commands came is taken in.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString breach = screentruth::timelineRulerBreach(w);
        EXPECT_TRUE(breach.isEmpty()) << breach.toStdString();
        bool named = false;
        for (TimelineScaleButton* label : timeline->timeScale()->dateButtons()) {
            named = named || (label->isVisible() && label->associatedTime().date() == day);
        }
        EXPECT_TRUE(named) << "no date label names " << day.toString(Qt::ISODate).toStdString();
        const QDateTime cursor = timeline->playbackPosition();
        ASSERT_TRUE(cursor.isValid());
        const qint64 sent = QuorelApplication::client()->GetPlaybackService()->GetState().position;
        EXPECT_LE(std::llabs(cursor.toMSecsSinceEpoch() - sent), 1000)
            << "the cursor stands at " << textMs(cursor) << ", the tiles were sent "
            << textMs(QDateTime::fromMSecsSinceEpoch(sent, Qt::UTC));
        const QFrame* drawn = timeline->cursorWidget();
        EXPECT_TRUE(drawn->isVisible());
        EXPECT_TRUE(drawn->x() >= TimelineView::DATA_BAND && drawn->x() < timeline->viewport()->width())
            << "the cursor of " << text(cursor) << " is drawn at x=" << drawn->x() << " of "
            << timeline->viewport()->width() << ", the line names end at " << TimelineView::DATA_BAND;
    };
    const auto playback = [&](MainWindow& w) {
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_TRUE(waitFor([&] { return view->cameraAt(0)->isPlayback() && w.timeLinePanel()->view()->isVisible(); },
                            30000));
    };
    std::string seen;
    {
        SCOPED_TRACE("a start in the recorder's first second after its midnight");
        MainWindow& w = loggedInWithRecorder(4, atItsMidnight, recsim::Faults(), [&](MainWindow& window) {
            maximised(window);
            m_sim->HoldClockAt(heldAt(midnight.addMSecs(300)));
        });
        ASSERT_NO_FATAL_FAILURE(fourTiles(w));
        ASSERT_TRUE(waitFor([&] { return recordsIn(w, midnight, seen); }, 60000)) << seen;
        ASSERT_EQ(midnight, w.timeLinePanel()->view()->timelineScene()->maxRecordTime(ChannelFullId()))
            << "the records while LIVE are not of the first second alone";
        m_sim->ReleaseClock();
        ASSERT_TRUE(waitFor([&] { return recorderNow() >= midnight.addSecs(4); }, 30000));
        ASSERT_NO_FATAL_FAILURE(playback(w));
        ASSERT_TRUE(waitFor([&] { return recordsIn(w, midnight.addSecs(3), seen); }, 60000)) << seen;
        check(w, "PLAYBACK, its records asked again of several seconds");
    }
    restart();
    {
        SCOPED_TRACE("a login after the recorder's midnight, PLAYBACK in its first second");
        MainWindow& w = loggedInWithRecorder(4, atItsMidnight, recsim::Faults(), [&](MainWindow& window) {
            maximised(window);
            m_sim->HoldClockAt(heldAt(midnight.addMSecs(-1500)));
        });
        ASSERT_NO_FATAL_FAILURE(fourTiles(w));
        ASSERT_NO_FATAL_FAILURE(playback(w));
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sim->HoldClockAt(heldAt(midnight.addMSecs(300)));
        ASSERT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
        ASSERT_NO_FATAL_FAILURE(playback(w));
        ASSERT_TRUE(waitFor([&] { return recordsIn(w, midnight, seen); }, 60000)) << seen;
        check(w, "PLAYBACK in the first second");
        m_sim->ReleaseClock();
        ASSERT_TRUE(waitFor([&] { return recorderNow() >= midnight.addSecs(4); }, 30000));
        QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(playback(w));
        ASSERT_TRUE(waitFor([&] { return recordsIn(w, midnight.addSecs(3), seen); }, 60000)) << seen;
        check(w, "PLAYBACK again, its records of several seconds");
    }
}

// A click on a day of the calendar that opens nothing, one without records or one whose
// records the calendar does not know yet (its recorder away, as right after a login),
// leaves the grid on the day the timeline and the date field show; a day with records
// opens once the calendar marks it.
TEST_F(TimelineWindowTest, ACalendarDayThatOpensNothingLeavesTheGridOnTheTimelinesDay)
{
    const struct {
        const char* what;
        int daysBack;  // the day clicked, from the recorder's today
        bool recorderAway;  // clicked while the recorder is away and the calendar marks no day
    } cases[] = {
        {"a day before the recorder's oldest", 7, false},
        {"a day with records, the calendar not knowing them yet", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that fails ends alone: the next one runs in a world of its own.
        [&] {
            MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
            ASSERT_EQ(4u, fourTilesInPlayback(w).size());
            TimeLinePanel* panel = w.timeLinePanel();
            TimelineScene* scene = panel->view()->timelineScene();
            CalendarPanel* calendar = panel->calendar();
            CalendarWidgetEx* grid = calendar->calendarWidget();
            const QDate today = recorderNow().date();
            const QDate back = today.addDays(-3);
            const QDate clicked = today.addDays(-c.daysBack);
            std::string seen;
            // The grid, the date field and the timeline on one day, and the cursor too once its
            // records have come (the lines of a recorder away have none).
            const auto agreeOn = [&](const QDate& day, bool withCursor) {
                const QDateTime cursor = panel->currentPlaybackTime();
                seen = "the grid selects " + grid->selectedDate().toString(Qt::ISODate).toStdString() +
                       ", the date field shows " + calendar->dateEdit()->date().toString(Qt::ISODate).toStdString() +
                       ", the timeline " + text(scene->currentDay()) + ", the cursor at " + text(cursor);
                return grid->selectedDate() == day && calendar->dateEdit()->date() == day &&
                       scene->currentDay().date() == day && (cursor.isValid() ? cursor.date() == day : !withCursor);
            };
            ASSERT_TRUE(waitFor([&] { return agreeOn(today, true) && calendar->hasRecords(back); }, 60000)) << seen;
            if (c.recorderAway) {
                recsim::Config config = m_sim->GetConfig();
                config.port = m_sim->Port();
                m_sim.reset();
                ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 0; }, 30000));
                // A month's page turned and back: the calendar asks for its days again, of
                // no recorder now.
                auto* previous = grid->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
                auto* next = grid->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
                ASSERT_TRUE(previous && next);
                QTest::mouseClick(previous, Qt::LeftButton);
                QTest::mouseClick(next, Qt::LeftButton);
                ASSERT_TRUE(waitFor([&] { return !calendar->hasRecords(back); }, 30000));
                ASSERT_TRUE(clickCalendarDay(grid, clicked));
                QCoreApplication::processEvents();
                EXPECT_TRUE(agreeOn(today, false))
                    << "clicked " << clicked.toString(Qt::ISODate).toStdString() << ": " << seen;
                m_sim.reset(new recsim::RecorderSimulator(config));
                ASSERT_TRUE(m_sim->Start());
                ASSERT_TRUE(waitFor([&] { return calendar->hasRecords(back); }, 60000));
            } else {
                ASSERT_FALSE(calendar->hasRecords(clicked));
                ASSERT_TRUE(clickCalendarDay(grid, clicked));
                QCoreApplication::processEvents();
            }
            EXPECT_TRUE(agreeOn(today, !c.recorderAway))
                << "clicked " << clicked.toString(Qt::ISODate).toStdString() << ": " << seen;
            // A day the calendar marks opens, the grid, the date field and the timeline together.
            ASSERT_TRUE(clickCalendarDay(grid, back));
            EXPECT_TRUE(waitFor([&] { return agreeOn(back, true); }, 60000)) << seen;
        }();
        restart();
    }
}

// The recorder's midnight passes while its tiles play back and the calendar is shown:
// the calendar marks the recorder's new day, which a click opens, and no longer its
// oldest day, whose records the recorder has let go.
TEST_F(TimelineWindowTest, TheCalendarFollowsTheRecordersDaysAcrossItsMidnight)
{
    const QDate date = midMonth();
    const QDateTime midnight(date.addDays(1), QTime(0, 0), Qt::UTC);
    MainWindow& w = loggedInWithRecorder(
        4, [&](recsim::Config& config) { config.clockOffsetSeconds = offsetTo(midnight.addSecs(-600)); });
    ASSERT_EQ(4u, fourTilesInPlayback(w).size());
    TimeLinePanel* panel = w.timeLinePanel();
    CalendarPanel* calendar = panel->calendar();
    TimelineScene* scene = panel->view()->timelineScene();
    const QDate oldest = QDateTime::fromSecsSinceEpoch(m_sim->Records().FirstDay(m_sim->Now()), Qt::UTC).date();
    ASSERT_EQ(date.addDays(-6), oldest);
    const auto days = [&] {
        std::ostringstream out;
        for (QDate day = oldest; day <= midnight.date(); day = day.addDays(1)) {
            out << day.day() << (calendar->hasRecords(day) ? "+ " : "- ");
        }
        return out.str() + "(recorder at " + text(recorderNow()) + ")";
    };
    ASSERT_TRUE(waitFor([&] {
        return calendar->hasRecords(oldest) && calendar->hasRecords(date) && !calendar->hasRecords(midnight.date());
    }, 30000)) << days();

    // Started again 40 s before its midnight: its login reads its clock anew.
    recsim::Config config = m_sim->GetConfig();
    config.port = m_sim->Port();
    m_sim.reset();
    ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 0; }, 30000));
    config.clockOffsetSeconds = offsetTo(midnight.addSecs(-40));
    m_sim.reset(new recsim::RecorderSimulator(config));
    ASSERT_TRUE(m_sim->Start());
    ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 1; }, 60000));
    // The calendar, emptied while the recorder was away, shows its week again.
    ASSERT_TRUE(waitFor([&] {
        return calendar->hasRecords(oldest) && calendar->hasRecords(date) && !calendar->hasRecords(midnight.date());
    }, 30000)) << days();
    ASSERT_LT(recorderNow(), midnight) << "the recorder came back after its midnight";

    ASSERT_TRUE(waitFor([&] {
        return recorderNow() >= midnight && calendar->hasRecords(midnight.date()) && !calendar->hasRecords(oldest);
    }, 120000)) << days();
    EXPECT_TRUE(calendar->hasRecords(date)) << days();
    // The new day opens from the calendar, and its records come.
    ASSERT_TRUE(clickCalendarDay(calendar->calendarWidget(), midnight.date()));
    ASSERT_TRUE(waitFor([&] { return scene->currentDay() == midnight && scene->lineHasRecords(0); }, 30000))
        << text(scene->currentDay()) << "\n" << timelineLines(m_log);
}

// The recorder's days change while the window is live (its clock set a day on, as a
// time server may): back in PLAYBACK the calendar marks the days the recorder holds now.
TEST_F(TimelineWindowTest, PlaybackAsksTheRecorderForItsRecordDaysAgain)
{
    const QDate today = midMonth();
    MainWindow& w = loggedInWithRecorder(4, [&](recsim::Config& config) {
        config.clockOffsetSeconds = offsetTo(QDateTime(today, QTime(12, 0), Qt::UTC));
    });
    const std::vector<CameraPanel*> tiles = fourTilesInPlayback(w);
    ASSERT_EQ(4u, tiles.size());
    CalendarPanel* calendar = w.timeLinePanel()->calendar();
    CalendarWidgetEx* grid = calendar->calendarWidget();
    const QDate oldest = today.addDays(-6);
    const QDate tomorrow = today.addDays(1);
    const auto days = [&] {
        std::ostringstream out;
        for (QDate day = oldest; day <= tomorrow; day = day.addDays(1)) {
            out << day.day() << (calendar->hasRecords(day) ? "+ " : "- ");
        }
        return out.str();
    };
    ASSERT_TRUE(waitFor([&] { return calendar->hasRecords(oldest) && !calendar->hasRecords(tomorrow); }, 30000))
        << days();
    ASSERT_EQ(today.year(), grid->yearShown());
    ASSERT_EQ(today.month(), grid->monthShown());

    QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !tiles[0]->isPlayback() && tiles[0]->isPlaying(); }, 30000));
    m_sim->SetClockOffset(m_sim->GetConfig().clockOffsetSeconds + 86400);
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return calendar->hasRecords(tomorrow) && !calendar->hasRecords(oldest); }, 30000))
        << days();
}

// The operator asks for a moment of the morning, by typing it into the calendar's time
// field or by a click on the timeline, lets the two tiles play on from it for some
// seconds, and asks for the very same moment again: the tiles go back to it, and each
// channel's record play begins there anew, both together. The record plays had begun at
// that second already, and a second that had not changed restarted nothing, so the ask
// was lost while the tiles played on. Between the asks, nothing is restarted.
// With the players' clock standing and moved by the test, the tiles go on by the same
// run between the asks, so that at the third they show the very picture they showed when
// the second restarted the record plays: that picture is no sign that the new record
// plays have shown nothing yet, and the third ask was lost.
TEST_F(TimelineWindowTest, AMomentAskedForAgainIsPlayedAgainFromIt)
{
    const struct {
        const char* what;
        bool typed;  // else clicked on the timeline
        bool standingClock;
        int asks;
    } cases[] = {
        {"typed into the calendar's time field, then Enter", true, false, 2},
        {"clicked on the same spot of the timeline", false, false, 2},
        {"typed, the players' clock moved by the test", true, true, 3},
        {"clicked, the players' clock moved by the test", false, true, 3},
    };
    // How far the tiles go on between two asks, with the clock standing: to the last
    // picture within that run.
    const int goOnMs = 1500;
    const int pictureMs = 1000 / recsim::StreamSettings().fps;
    const int lastPictureMs = goOnMs / pictureMs * pictureMs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing));
        std::unique_ptr<StandingPlayerClock> standing(c.standingClock ? new StandingPlayerClock : nullptr);
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        TimelineView* timeline = playing.timeline;
        std::string seen;

        const QDateTime moment = recordedMorningMoment(playing);
        ASSERT_TRUE(moment.isValid());
        const int x = int(std::lround(timeline->sceneXToViewportX(Conversions::toSecs(moment))));

        // The moment asked for, as the operator asks for it; the second it asks for. A
        // double click within the double-click time of the last one would be a triple.
        QElapsedTimer sinceAsk;
        const auto ask = [&]() -> QDateTime {
            if (sinceAsk.isValid()) {
                EXPECT_TRUE(waitFor([&] { return sinceAsk.elapsed() > 2 * QApplication::doubleClickInterval(); }));
            }
            sinceAsk.start();
            if (!c.typed) {
                QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(x, timeline->viewport()->height() / 2));
                const QDateTime clicked = timeline->playbackPosition();
                return QDateTime::fromSecsSinceEpoch(clicked.toSecsSinceEpoch(), Qt::UTC);
            }
            typeTime(w, playing, moment.time());
            return moment;
        };
        const auto playsOf = [&](int channel) { return m_sim->RecordPlays().OfChannel(channel); };
        const auto describe = [&](const QDateTime& asked) {
            std::ostringstream out;
            out << "asked " << text(asked) << ", cursor " << textMs(timeline->playbackPosition());
            for (int channel = 0; channel < 2; ++channel) {
                const std::vector<recsim::StreamEntry> plays = playsOf(channel);
                out << "; tile " << channel << " at " << textMs(tiles[size_t(channel)]->currentTime()) << ", "
                    << plays.size() << " record plays";
                if (!plays.empty()) {
                    out << ", the last from " << text(QDateTime::fromSecsSinceEpoch(plays.back().beginSecond, Qt::UTC));
                }
            }
            return out.str();
        };
        // Both tiles at `asked` or within three seconds after it.
        const auto tilesAt = [&](const QDateTime& asked) {
            return std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
                const QDateTime t = tile->currentTime();
                return t.isValid() && t >= asked && t < asked.addSecs(3);
            });
        };

        size_t before[2] = {playsOf(0).size(), playsOf(1).size()};
        QDateTime first;
        // What the tiles showed when the last ask restarted the record plays.
        QDateTime shownAtRestart[2];
        for (int n = 0; n < c.asks; ++n) {
            SCOPED_TRACE("ask " + std::to_string(n + 1));
            if (c.typed && n > 0) {
                // A typed position equal to the cursor's is no change and goes nowhere:
                // the same moment is typed again once the cursor has followed the tiles
                // off it, as it has long before an operator could type it.
                ASSERT_TRUE(waitFor([&] {
                    const QDateTime cursor = timeline->playbackPosition();
                    return cursor.isValid() && cursor != moment;
                }, 60000)) << "the cursor stays on the asked second: " << describe(first);
            }
            const QDateTime shown[2] = {tiles[0]->currentTime(), tiles[1]->currentTime()};
            if (n == 2) {
                for (int channel = 0; channel < 2; ++channel) {
                    ASSERT_EQ(shownAtRestart[channel].toMSecsSinceEpoch(), shown[channel].toMSecsSinceEpoch())
                        << "tile " << channel << " is not on the picture of the last restart: " << describe(first);
                }
            }
            shownAtRestart[0] = shown[0];
            shownAtRestart[1] = shown[1];
            const QDateTime asked = ask();
            if (n > 0) {
                ASSERT_EQ(text(first), text(asked)) << "the ask is not for the same second";
            }
            first = asked;
            // The tiles at the asked second, each channel's record play begun anew there.
            const bool back = waitFor([&] {
                seen = describe(asked);
                for (int channel = 0; channel < 2; ++channel) {
                    const std::vector<recsim::StreamEntry> plays = playsOf(channel);
                    if (plays.size() <= before[channel] || plays.back().beginSecond != asked.toSecsSinceEpoch()) {
                        return false;
                    }
                }
                return tilesAt(asked);
            }, 60000);
            if (!back) {
                ADD_FAILURE() << "playback does not go to the asked second: " << seen;
                break;
            }
            const size_t began[2] = {playsOf(0).size(), playsOf(1).size()};
            // Played on for three seconds and more, or by the clock's move, with nothing
            // asked meanwhile: nothing begins anew.
            const QDateTime onFrom = standing ? asked.addMSecs(lastPictureMs) : asked.addSecs(3);
            const QDateTime onTo = standing ? asked.addMSecs(lastPictureMs + 1) : asked.addSecs(60);
            if (standing) {
                // The first pictures of the new record plays on show, and played, before
                // the clock moves.
                ASSERT_TRUE(waitFor([&] {
                    return lastAskPlayed(tiles) && std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
                        return tile->currentTime() == asked;
                    });
                }, 60000)) << describe(asked);
                rsplay::AdvanceClock(std::chrono::milliseconds(goOnMs));
            }
            if (!waitFor([&] {
                seen = describe(asked);
                return std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
                    const QDateTime t = tile->currentTime();
                    return t.isValid() && t >= onFrom && t < onTo;
                });
            }, 60000)) {
                ADD_FAILURE() << "the tiles do not play on from the asked second: " << seen;
                break;
            }
            EXPECT_EQ(began[0], playsOf(0).size()) << seen;
            EXPECT_EQ(began[1], playsOf(1).size()) << seen;
            before[0] = began[0];
            before[1] = began[1];
        }
        restart();
    }
}

// With the players' clock standing, the tiles show a moment of the morning and go on
// by the clock's 1.5 s; the operator types a moment three seconds after the first, a
// second and a half ahead of the pictures on show: each tile shows the first picture
// of its new record play at once, and goes on from it with the clock. Each player
// used to pace the new record play from the picture on show before, so that its first
// picture waited as long as the step forward.
TEST_F(TimelineWindowTest, AMomentAskedForAheadOfThePicturesIsShownAtOnce)
{
    MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
    TwoTilesPlaying playing;
    ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing));
    const StandingPlayerClock standing;
    const std::vector<CameraPanel*>& tiles = playing.tiles;
    const QDateTime first = recordedMorningMoment(playing);
    ASSERT_TRUE(first.isValid());
    const int pictureMs = 1000 / recsim::StreamSettings().fps;
    std::string seen;
    // Every tile on the picture of `t`, its channel's last record play begun at `begun`.
    const auto at = [&](const QDateTime& t, const QDateTime& begun) {
        std::ostringstream out;
        bool all = true;
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<recsim::StreamEntry> plays = m_sim->RecordPlays().OfChannel(channel);
            const QDateTime shown = tiles[size_t(channel)]->currentTime();
            out << "tile " << channel << " at " << textMs(shown) << ", its last record play from "
                << (plays.empty() ? std::string("nowhere")
                                  : text(QDateTime::fromSecsSinceEpoch(plays.back().beginSecond, Qt::UTC)))
                << "; ";
            all = all && shown == t && !plays.empty() && plays.back().beginSecond == begun.toSecsSinceEpoch();
        }
        seen = out.str() + "waiting for " + textMs(t);
        return all && lastAskPlayed(tiles);
    };

    typeTime(w, playing, first.time());
    ASSERT_TRUE(waitFor([&] { return at(first, first); }, 60000)) << seen;
    rsplay::AdvanceClock(std::chrono::milliseconds(1500));
    ASSERT_TRUE(waitFor([&] { return at(first.addMSecs(1500 / pictureMs * pictureMs), first); }, 60000)) << seen;

    const QDateTime ahead = first.addSecs(3);
    typeTime(w, playing, ahead.time());
    EXPECT_TRUE(waitFor([&] { return at(ahead, ahead); }, 60000)) << seen;
    rsplay::AdvanceClock(std::chrono::milliseconds(pictureMs));
    EXPECT_TRUE(waitFor([&] { return at(ahead.addMSecs(pictureMs), ahead); }, 60000)) << seen;
}

// The operator plays for some seconds, at 1x and at 4x, and presses the pause button:
// every tile stands on the picture it showed at the press, no record play begins anew,
// and PLAY goes on from there. The pause used to carry the second of the cursor's last
// report, up to two seconds of play behind the pictures, and began the record plays
// anew there: the tiles jumped back, at 4x by seconds, and PLAY played those seconds
// again. The press comes once that report lies more than a second behind the pictures,
// where the old way always jumped back visibly.
TEST_F(TimelineWindowTest, APauseHoldsThePictureOnShowAndPlayGoesOnFromIt)
{
    const struct {
        const char* what;
        int speedClicks;  // on the speed scale's fast end, a step a click
        double speed;
    } cases[] = {
        {"at 1x", 0, 1.0},
        {"at 4x", 2, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing));
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        TimelineView* timeline = playing.timeline;
        auto* play = playing.panel->findChild<QPushButton*>(QStringLiteral("playButton"));
        ASSERT_NE(nullptr, play);
        QSlider* speed = playing.panel->control()->form()->speedSlider;
        for (int click = 0; click < c.speedClicks; ++click) {
            QTest::mouseClick(speed, Qt::LeftButton, Qt::NoModifier, QPoint(speed->width() - 2, speed->height() / 2));
        }
        ASSERT_TRUE(waitFor([&] { return !timeline->isPaused() && timeline->playbackSpeed() == c.speed; }));
        const boost::shared_ptr<RsClientPlaybackService> service = QuorelApplication::client()->GetPlaybackService();
        ASSERT_TRUE(service);
        const auto playsOf = [&](int channel) { return m_sim->RecordPlays().OfChannel(channel).size(); };
        const auto times = [&] {
            std::ostringstream out;
            out << "cursor " << text(timeline->playbackPosition()) << ", last report "
                << text(QDateTime::fromMSecsSinceEpoch(service->GetState().position, Qt::UTC));
            for (size_t i = 0; i < tiles.size(); ++i) {
                out << "; tile " << i << " at " << tiles[i]->currentTime().toString(Qt::ISODateWithMs).toStdString()
                    << ", " << playsOf(int(i)) << " record plays";
            }
            return out.str();
        };
        // Each tile standing: its picture unchanged for a second of the window's time.
        std::vector<QDateTime> lastSeen(tiles.size());
        QElapsedTimer sinceChange;
        sinceChange.start();
        const auto standing = [&] {
            bool same = true;
            for (size_t i = 0; i < tiles.size(); ++i) {
                const QDateTime t = tiles[i]->currentTime();
                same = same && t.isValid() && t == lastSeen[i];
                lastSeen[i] = t;
            }
            if (!same) {
                sinceChange.restart();
            }
            return same && sinceChange.elapsed() >= 1000;
        };

        // Played for three seconds and more since the speed was set, every tile's picture
        // more than a second past the second of the cursor's last report.
        QElapsedTimer played;
        played.start();
        std::string seen;
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            const RsClientPlaybackService::State state = service->GetState();
            if (played.elapsed() < 3000 || state.changed || state.sending) {
                return false;
            }
            const qint64 reportSecond = state.position / 1000 * 1000;
            return std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
                const QDateTime t = tile->currentTime();
                return t.isValid() && t.toMSecsSinceEpoch() - reportSecond > 1200 &&
                       t.toMSecsSinceEpoch() - reportSecond < 4000 * c.speed;
            });
        }, 60000)) << seen;
        const size_t plays[2] = {playsOf(0), playsOf(1)};
        const QDateTime atPress[2] = {tiles[0]->currentTime(), tiles[1]->currentTime()};
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return timeline->isPaused(); }));
        // The players play on until the pause reaches them, on a busy machine for a good
        // part of a second, at 4x for four times that in pictures and more where a player
        // catches up with its pace: the picture held is judged against the one on show
        // once each player has taken the pause, and that one is never behind the press.
        QDateTime atPause[2];
        ASSERT_TRUE(waitFor([&] {
            for (size_t i = 0; i < tiles.size(); ++i) {
                rsplay::PlayerState state;
                if (!rsplay::GetPlayerState(PlayerOf(tiles[i]), state) || state.mode != RSPLAY_MODE_PAUSE ||
                    !state.settled) {
                    return false;
                }
                atPause[i] = tiles[i]->currentTime();
            }
            return true;
        }, 60000)) << "the players do not take the pause: " << times();
        ASSERT_TRUE(waitFor(standing, 60000)) << times();
        const QDateTime stood[2] = {tiles[0]->currentTime(), tiles[1]->currentTime()};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("tile " + std::to_string(i));
            EXPECT_LE(atPress[i].toMSecsSinceEpoch(), atPause[i].toMSecsSinceEpoch())
                << "pressed at " << atPress[i].toString(Qt::ISODateWithMs).toStdString() << ", paused at "
                << atPause[i].toString(Qt::ISODateWithMs).toStdString() << "; " << times();
            EXPECT_EQ(atPause[i].toMSecsSinceEpoch(), stood[i].toMSecsSinceEpoch())
                << "paused at " << atPause[i].toString(Qt::ISODateWithMs).toStdString() << "; " << times();
            EXPECT_EQ(plays[i], playsOf(i)) << "a record play began anew: " << times();
        }

        // PLAY: the tiles go on from where they stood, at 1x from that very picture. At 4x
        // every request begins the record plays anew, at the whole second of the cursor,
        // which stands on the earliest picture on show: a tile a little ahead of the
        // others goes back by that much more than a second.
        const size_t pausedPlays[2] = {playsOf(0), playsOf(1)};
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));
        const qint64 earliestSecondMs = std::min(stood[0], stood[1]).toMSecsSinceEpoch() / 1000 * 1000;
        QDateTime lowest[2] = {stood[0], stood[1]};
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            bool on = true;
            for (int i = 0; i < 2; ++i) {
                const QDateTime t = tiles[size_t(i)]->currentTime();
                if (t.isValid() && t < lowest[i]) {
                    lowest[i] = t;
                }
                on = on && t.isValid() && t >= stood[i].addSecs(2);
            }
            return on;
        }, 60000)) << "the tiles do not go on: " << seen;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("tile " + std::to_string(i));
            const qint64 backMs = c.speed > 1 ? stood[i].toMSecsSinceEpoch() - earliestSecondMs : 0;
            EXPECT_LE(lowest[i].msecsTo(stood[i]), backMs)
                << "went back to " << lowest[i].toString(Qt::ISODateWithMs).toStdString() << " from "
                << stood[i].toString(Qt::ISODateWithMs).toStdString() << " (the tiles stood at "
                << stood[0].toString(Qt::ISODateWithMs).toStdString() << " and "
                << stood[1].toString(Qt::ISODateWithMs).toStdString() << "); " << times();
            if (c.speed == 1.0) {
                EXPECT_EQ(pausedPlays[i], playsOf(i)) << "a record play began anew: " << times();
            }
        }
        restart();
    }
}

// The operator plays a 2x2 tab at 16x for some seconds and goes back to 1x, straight or
// through a pause with 1x chosen while paused: once the tiles play at 1x, their pictures
// agree within 0.2 s, as after a seek. At 16x each tile gains a lead of its own, as each
// player paces from the moment the first picture of its own record play came; 1x used to
// go on from where every tile stood, the tiles apart until the next seek. The pause on
// the way still begins no record play anew.
TEST_F(TimelineWindowTest, TilesPlayedFastAgreeOnceBackAt1x)
{
    const struct {
        const char* what;
        bool pause;  // pressed at 16x, 1x chosen while paused, then PLAY
    } cases[] = {
        {"16x, then 1x", false},
        {"16x, the pause, 1x chosen while paused, PLAY", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing, 4));
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        TimelineView* timeline = playing.timeline;
        auto* play = playing.panel->findChild<QPushButton*>(QStringLiteral("playButton"));
        ASSERT_NE(nullptr, play);
        const auto clickSpeed = [&](bool faster, int clicks) { clickSpeedScale(playing, faster, clicks); };
        const auto handedOver = [] { return playbackHandedOver(); };
        const auto playsOf = [&](int channel) { return m_sim->RecordPlays().OfChannel(channel).size(); };
        const auto times = [&] {
            std::ostringstream out;
            out << "cursor " << text(timeline->playbackPosition());
            for (size_t i = 0; i < tiles.size(); ++i) {
                out << "; tile " << i << " at " << tiles[i]->currentTime().toString(Qt::ISODateWithMs).toStdString()
                    << ", " << playsOf(int(i)) << " record plays";
            }
            return out.str();
        };
        std::string seen;

        // A busy machine can open the record plays begun anew, and bring their first
        // pictures, some tenths of a second apart, as after a seek: each player paces from
        // its own, and no tiles then agree closer than that. Such a run is not judged by the tiles' step;
        // the speeds are played again, at most three times in all.
        for (int attempt = 1;; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            // Every tile on a picture of the cursor's time, five minutes before the recorder's
            // now, where 16x has a while to play; then 16x, until every tile has played on by
            // 16 s and more, and for two seconds at least.
            std::vector<QDateTime> from(tiles.size());
            ASSERT_TRUE(waitFor([&] {
                seen = times();
                const QDateTime cursor = timeline->playbackPosition();
                bool at = cursor.isValid() && cursor < recorderNow(-120);
                for (size_t i = 0; i < tiles.size(); ++i) {
                    from[i] = tiles[i]->currentTime();
                    at = at && from[i].isValid() && std::llabs(from[i].msecsTo(cursor)) < 3000;
                }
                return at;
            }, 60000)) << "the tiles do not play at the cursor: " << seen;
            clickSpeed(true, 4);
            ASSERT_TRUE(waitFor([&] { return !timeline->isPaused() && timeline->playbackSpeed() == 16.0; }));
            QElapsedTimer fast;
            fast.start();
            ASSERT_TRUE(waitFor([&] {
                seen = times();
                bool on = fast.elapsed() >= 2000 && handedOver();
                for (size_t i = 0; i < tiles.size(); ++i) {
                    const QDateTime t = tiles[i]->currentTime();
                    on = on && from[i].isValid() && t.isValid() && t >= from[i].addSecs(16);
                }
                return on;
            }, 120000)) << "the tiles do not play on at 16x: " << seen;

            QElapsedTimer back;
            back.start();
            // When each channel's last record play opened, as the recorder counts them: the
            // record plays begun anew open one after another, and a record play begun ahead
            // of the pictures on show brings no lower picture to tell its first one by.
            std::vector<size_t> plays(tiles.size());
            for (size_t i = 0; i < tiles.size(); ++i) {
                plays[i] = playsOf(int(i));
            }
            const std::vector<size_t> playsBefore = plays;
            std::vector<qint64> opened(tiles.size(), 0);
            const auto notePlays = [&] {
                for (size_t i = 0; i < tiles.size(); ++i) {
                    const size_t n = playsOf(int(i));
                    if (n != plays[i]) {
                        plays[i] = n;
                        opened[i] = back.elapsed();
                    }
                }
            };
            if (c.pause) {
                QTest::mouseClick(play, Qt::LeftButton);
                ASSERT_TRUE(waitFor([&] { return timeline->isPaused(); }));
                clickSpeed(false, 4);
                ASSERT_TRUE(waitFor([&] { return timeline->playbackSpeed() == 1.0 && handedOver(); }, 60000)) << times();
                for (size_t i = 0; i < tiles.size(); ++i) {
                    EXPECT_EQ(playsBefore[i], playsOf(int(i))) << "tile " << i << ": a record play began anew: " << times();
                }
                QTest::mouseClick(play, Qt::LeftButton);
                ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));
            } else {
                clickSpeed(false, 4);
            }
            ASSERT_TRUE(waitFor([&] {
                notePlays();
                return timeline->playbackSpeed() == 1.0 && handedOver();
            }, 60000)) << times();

            Leads leads;
            ASSERT_TRUE(readLeads(tiles, back, leads, times, seen, notePlays)) << "the tiles do not play on at 1x: " << seen;
            for (size_t i = 0; i < tiles.size(); ++i) {
                ASSERT_GT(plays[i], playsBefore[i]) << "tile " << i << ": no record play began anew at 1x: " << seen;
            }
            const auto [firstIn, lastIn] = std::minmax_element(leads.arrived.begin(), leads.arrived.end());
            const auto [firstOpen, lastOpen] = std::minmax_element(opened.begin(), opened.end());
            if (std::max(*lastIn - *firstIn, *lastOpen - *firstOpen) > 150 && attempt < 3) {
                std::printf("[ retry ] the new record plays opened %lld ms apart, their first pictures came %lld ms apart\n",
                            static_cast<long long>(*lastOpen - *firstOpen), static_cast<long long>(*lastIn - *firstIn));
                continue;
            }
            EXPECT_LE(leads.spread(), 200) << "ahead of the last:" << leads.text() << " " << seen
                                           << "; the new record plays opened " << *lastOpen - *firstOpen
                                           << " ms apart, their first pictures came " << *lastIn - *firstIn
                                           << " ms apart";
            break;
        }
        restart();
    }
}

// The checks of what the window shows see a breach made on purpose: a bar painted on a
// row without a line, a live tile's replay icon checked, and the cursor moved an hour
// while the paused tiles still show the old time.
TEST_F(TimelineWindowTest, TheScreenChecksSeeTheirBreaches)
{
    // The recorder at its noon: an hour and a half back stays within its day whenever
    // the test runs.
    MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
    CamerasView* view = w.centralPanel()->currentCamerasView();
    CameraPanel* live = twoLiveTiles(w);
    ASSERT_NE(nullptr, live);
    ASSERT_EQ("", screentruth::replayIconBreach(w).toStdString());
    QPushButton* icon = live->indicatorPanel()->form().quickPlaybackButton;
    {
        const QSignalBlocker quiet(icon);
        icon->setChecked(true);
    }
    EXPECT_NE("", screentruth::replayIconBreach(w).toStdString());
    {
        const QSignalBlocker quiet(icon);
        icon->setChecked(false);
    }
    EXPECT_EQ("", screentruth::replayIconBreach(w).toStdString());

    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    ASSERT_TRUE(view->isPlaybackMode());
    TimelineView* timeline = w.timeLinePanel()->view();
    TimelineScene* scene = timeline->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 2 && !scene->isLoading(ChannelFullId()); }, 60000));
    std::string broken;
    ASSERT_TRUE(waitFor([&] {
        broken = screentruth::timelineBarsBreach(w).toStdString() +
                 screentruth::playbackTileTimesBreach(w, 1500, false).toStdString();
        return broken.empty();
    }, 60000)) << broken;

    // A bar on the fourth row, where no line is (the scene drawn that far down meanwhile).
    const double dayStart = scene->currentDay().toMSecsSinceEpoch() / 1000.0;
    const QRectF rect = scene->sceneRect();
    QGraphicsRectItem* stray = scene->addRect(QRectF(dayStart, 3 * Timeline::ROW_HEIGHT, 86400, 10), QPen(Qt::NoPen),
                                              QBrush(QColor("#78CB54")));
    scene->setSceneRect(rect.united(stray->sceneBoundingRect()));
    // The rule reads what the last paint left: a loaded machine may not have painted
    // the stray bar yet, so each look asks for a paint again.
    EXPECT_TRUE(waitFor([&] {
        timeline->viewport()->update();
        return !screentruth::timelineBarsBreach(w).isEmpty();
    }, 30000));
    delete stray;
    scene->setSceneRect(rect);
    timeline->viewport()->update();
    EXPECT_EQ("", waitForNoBreach([&] { return screentruth::timelineBarsBreach(w); }, 10000));

    // The tiles at a time of pictures, then the cursor an hour back: the tiles have not
    // followed yet.
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    timeline->setPlaybackPosition(recorderNow(-1800), QStringLiteral("test"));
    ASSERT_TRUE(waitFor([&] {
        broken = screentruth::playbackTileTimesBreach(w, 1500, false).toStdString();
        return broken.empty() && stamp(live) != noVideo;
    }, 60000)) << broken << ", \"" << stamp(live).toStdString() << "\"";
    timeline->setPlaybackPosition(timeline->playbackPosition().addSecs(-3600), QStringLiteral("test"));
    EXPECT_NE("", screentruth::playbackTileTimesBreach(w, 1500, true).toStdString())
        << stamp(live).toStdString() << " " << text(live->indicatorPanel()->shownDateTime()) << " cursor "
        << text(timeline->playbackPosition());
}

// The operator plays, types a time a minute before the recorder's now into the calendar
// and clicks the speed up to 4x: the four tiles catch up with the recorder's now, and
// then go on at the pace of its recording, a little behind its clock and never ahead of
// it, rather than stand on the last picture they had.
TEST_F(TimelineWindowTest, TilesPlayedFastUpToTheRecordersNowGoOnAsItRecords)
{
    MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
    const std::vector<CameraPanel*> tiles = fourTilesInPlayback(w);
    ASSERT_EQ(4u, tiles.size());
    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    TimelineScene* scene = timeline->timelineScene();

    // The time on the screen, none while a tile shows "NO VIDEO" or waits.
    const auto shown = [](CameraPanel* tile) {
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        const QDateTime t = overlay ? overlay->shownDateTime() : QDateTime();
        return t.isValid() && t.toMSecsSinceEpoch() > 0 ? t : QDateTime();
    };
    const auto stamps = [&] {
        std::string out = "recorder at " + text(recorderNow()) + ", tiles:";
        for (CameraPanel* tile : tiles) {
            out += " \"" + stamp(tile).toStdString() + "\"";
        }
        return out + (timeline->isPaused() ? ", paused" : ", playing");
    };

    // The recorder's day clicked in the calendar; once its records are in (they put the
    // cursor on the day), play, and the time typed into the calendar's field, the hours
    // chosen by a double click; then the speed's scale clicked at its fast end, a step a
    // click, up to 4x.
    const QDateTime from = recorderNow(-60);
    ASSERT_NO_FATAL_FAILURE(showDay(panel, from.date()));
    std::string seen;
    ASSERT_TRUE(waitFor([&] {
        seen = "cursor " + text(timeline->playbackPosition()) + ", " + std::to_string(scene->linesCount()) + " lines" +
               (scene->isLoading(ChannelFullId()) ? ", loading" : "") +
               (timeline->isRestorePending() ? ", a restore pending" : "");
        bool recorded = scene->linesCount() == 4;
        for (int i = 0; i < scene->linesCount(); ++i) {
            recorded = recorded && scene->lineHasRecords(i);
        }
        return recorded && timeline->playbackPosition().isValid() && !scene->isLoading(ChannelFullId()) &&
               !timeline->isRestorePending();
    }, 60000)) << seen;
    auto* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    ASSERT_TRUE(waitFor([&] { return play->isEnabled(); }, 30000));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));

    QTimeEdit* field = panel->calendar()->timeEdit();
    auto* line = field->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, line);
    ASSERT_TRUE(waitFor([&] {
        if (QApplication::activeWindow() != &w) {
            w.activateWindow();
        }
        return QApplication::activeWindow() == &w;
    }, 30000));
    QTest::mouseDClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(4, line->height() / 2));
    for (const QChar key : from.time().toString(QStringLiteral("HHmmss"))) {
        QTest::keyClick(field, key.toLatin1());
    }
    QTest::keyClick(field, Qt::Key_Enter);
    const auto nearFrom = [&](const QDateTime& t) {
        return t.isValid() && t >= from.addSecs(-2) && t <= from.addSecs(20);
    };
    ASSERT_TRUE(waitFor([&] {
        return nearFrom(timeline->playbackPosition()) &&
               std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) { return nearFrom(shown(tile)); });
    }, 60000)) << "playback does not go to " << text(from) << ": cursor " << text(timeline->playbackPosition())
               << ", " << stamps();

    QSlider* speed = panel->control()->form()->speedSlider;
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(speed, Qt::LeftButton, Qt::NoModifier, QPoint(speed->width() - 2, speed->height() / 2));
    }
    ASSERT_EQ(4.0, panel->control()->currentPlaybackSpeed());
    ASSERT_TRUE(waitFor([&] { return !timeline->isPaused() && timeline->playbackSpeed() == 4.0; }));

    ASSERT_TRUE(waitFor([&] {
        const QDateTime now = recorderNow();
        return std::all_of(tiles.begin(), tiles.end(), [&](CameraPanel* tile) {
            const QDateTime t = shown(tile);
            return t.isValid() && t >= now.addSecs(-3);
        });
    }, 180000)) << "the tiles do not catch up with the recorder: " << stamps();

    // Twelve seconds of the recorder's clock at least: each tile's time goes ten on, and
    // is at most a few behind the clock, never ahead of it.
    const QDateTime watched = recorderNow();
    std::vector<QDateTime> caughtUp;
    for (CameraPanel* tile : tiles) {
        caughtUp.push_back(shown(tile));
    }
    std::string ahead;
    EXPECT_TRUE(waitFor([&] {
        const QDateTime now = recorderNow();
        bool onPace = now >= watched.addSecs(12);
        for (size_t i = 0; i < tiles.size(); ++i) {
            const QDateTime t = shown(tiles[i]);
            if (ahead.empty() && t.isValid() && t > now.addSecs(1)) {
                ahead = "tile " + std::to_string(i) + " at " + text(t) + " with the recorder at " + text(now);
            }
            onPace = onPace && t.isValid() && t >= caughtUp[i].addSecs(10) && t >= now.addSecs(-5);
        }
        return onPace;
    }, 90000)) << "the tiles do not go on with the recording: " << stamps();
    EXPECT_EQ("", ahead);
    EXPECT_FALSE(timeline->isPaused());
}

// Lines whose day query the recorder refuses (a link that loses them) are not drawn
// as days without records: they wait, their queries are asked again, and their bars
// come once the recorder answers, with the lines that were answered kept as they are.
TEST_F(TimelineWindowTest, LinesWhoseDayQueryFailedGetTheirBarsOnceTheRecorderAnswers)
{
    MainWindow& w = loggedInWithRecorder(4);
    recsim::Faults faults;
    faults.refuseDayRecords = (1u << 2) | (1u << 3);
    m_sim->SetFaults(faults);
    const std::vector<CameraPanel*> tiles = fourTilesInPlayback(w);
    ASSERT_EQ(4u, tiles.size());
    TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
    ASSERT_TRUE(waitFor([&] { return scene->linesCount() == 4 && scene->lineHasRecords(0) && scene->lineHasRecords(1); },
                        60000));
    const auto lineOf = [&](int channelIndex) {
        for (int i = 0; i < scene->linesCount(); ++i) {
            if (scene->lineChannel(i) == channel(channelIndex).GetFullId()) {
                return i;
            }
        }
        return -1;
    };
    // Each refused line asked for twice at least.
    ASSERT_TRUE(waitFor([&] { return m_log.text().count(QStringLiteral("could not be had; asked again later")) >= 4; },
                        60000));
    for (int c : {2, 3}) {
        SCOPED_TRACE(c);
        const int line = lineOf(c);
        ASSERT_GE(line, 0);
        EXPECT_FALSE(scene->lineHasRecords(line));
        EXPECT_TRUE(scene->isLoading(scene->lineChannel(line))) << "a refused query is drawn as a day without records";
    }

    m_sim->SetFaults(recsim::Faults());
    EXPECT_TRUE(waitFor([&] { return scene->lineHasRecords(lineOf(2)) && scene->lineHasRecords(lineOf(3)); }, 60000))
        << "the refused lines never get their bars";
    EXPECT_TRUE(scene->lineHasRecords(lineOf(0)));
    EXPECT_TRUE(scene->lineHasRecords(lineOf(1)));
    EXPECT_FALSE(scene->isLoading(ChannelFullId()));
}

// While playback runs, the operator double-clicks the hours of the calendar's time field
// and types a time at a person's pace, the cursor's ticks coming between the keys, then
// ends it with Enter or by leaving the field, or steps the hours down: the field keeps
// what is typed, playback goes to that time, and the field follows the running position
// again. The ticks used to write the running position over the typing.
TEST_F(TimelineWindowTest, ATimeTypedIntoTheCalendarWhilePlaybackRunsIsWherePlaybackGoes)
{
    MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
    TwoTilesPlaying playing;
    ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing));
    const std::vector<CameraPanel*>& tiles = playing.tiles;
    TimeLinePanel* panel = playing.panel;
    TimelineView* timeline = playing.timeline;
    TimelineScene* scene = playing.scene;
    QTimeEdit* field = playing.field;
    QLineEdit* line = playing.line;
    std::string seen;

    // Hours of the recorder's morning that both channels recorded, and the hour before.
    const QDate day = scene->currentDay().date();
    const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const auto recorded = [](int64_t hour) {
        return !recsim::RecorderRecordDatabase::IsGap(0, hour) && !recsim::RecorderRecordDatabase::IsGap(1, hour);
    };
    std::vector<int> hours;
    for (int h = 2; h < 11 && hours.size() < 2; ++h) {
        if (recorded(dayStart + h * 3600) && recorded(dayStart + (h - 1) * 3600)) {
            hours.push_back(h);
        }
    }
    ASSERT_EQ(2u, hours.size());

    TimerEvents ticks;
    panel->installEventFilter(&ticks);
    const auto waitTicks = [&](int n) {
        const int from = ticks.count;
        return waitFor([&] { return ticks.count >= from + n; }, 30000);
    };
    const auto shown = [&] { return QDateTime(day, field->time(), Qt::UTC); };
    const struct {
        const char* what;
        QTime typed;  // invalid: Down on the hours
        Qt::Key end;
    } cases[] = {
        {"typed, then Enter", QTime(hours[0], 15, 20), Qt::Key_Enter},
        {"Down on the hours", QTime(), Qt::Key_Down},
        {"typed, then the focus leaves", QTime(hours[1], 40, 5), Qt::Key_Tab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Playing, and the field with the cursor.
        const QDateTime before = timeline->playbackPosition();
        ASSERT_TRUE(waitFor([&] {
            const QDateTime cursor = timeline->playbackPosition();
            return !timeline->isPaused() && cursor.secsTo(before) <= -2 && std::llabs(shown().msecsTo(cursor)) <= 1000;
        }, 60000)) << "cursor " << text(timeline->playbackPosition()) << ", field " << text(shown());

        // The operator's window active, no busy notice over it, and the hours selected by
        // a double click at the start of the field's text.
        ASSERT_TRUE(readyForKeys(w));
        QTest::mouseDClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(4, line->height() / 2));
        ASSERT_TRUE(field->hasFocus());
        QDateTime target;
        if (c.typed.isValid()) {
            target = QDateTime(day, c.typed, Qt::UTC);
            for (const QChar key : c.typed.toString(QStringLiteral("HHmmss"))) {
                QTest::keyClick(field, key.toLatin1());
                ASSERT_TRUE(waitTicks(2));
            }
            ASSERT_TRUE(waitTicks(3));
            // As the operator reads it: the field's value waits for the end of the typing.
            const QTime showing = QTime::fromString(line->text(), field->displayFormat());
            EXPECT_EQ(text(target), text(QDateTime(day, showing, Qt::UTC)))
                << line->text().toStdString() << ": the running position was written over the typing";
        } else {
            target = shown().addSecs(-3600);
        }
        QTest::keyClick(field, c.end);
        EXPECT_EQ(c.end != Qt::Key_Tab, field->hasFocus());

        EXPECT_TRUE(waitFor([&] {
            const QDateTime cursor = timeline->playbackPosition();
            const QDateTime picture = tiles[0]->currentTime();
            seen = "cursor " + text(cursor) + ", picture " + text(picture) + ", field " + text(shown());
            const auto atTarget = [&](const QDateTime& t) {
                return t.isValid() && t >= target.addSecs(-2) && t <= target.addSecs(30);
            };
            return atTarget(cursor) && atTarget(picture);
        }, 60000)) << "playback does not go to " << text(target) << ": " << seen;
        EXPECT_TRUE(waitFor([&] {
            const QDateTime cursor = timeline->playbackPosition();
            seen = "cursor " + text(cursor) + ", field " + text(shown());
            return !timeline->isPaused() && shown() >= target.addSecs(2) &&
                   std::llabs(shown().msecsTo(cursor)) <= 1000;
        }, 60000)) << "the field does not follow the running position: " << seen;
    }
    panel->removeEventFilter(&ticks);
}

// While playback runs, the operator double-clicks the hours of the calendar's time field,
// types, gives it up with Escape and clicks a tile: the field shows the running position
// again at once, nothing typed goes out, and playback runs on from where it was with the
// field following it. A digit that leaves the hour open used to stay in the field and go
// out with the click; one that completes the hour went out at once, and either way
// playback went to that hour.
TEST_F(TimelineWindowTest, ATimeGivenUpWithEscapeInTheCalendarLeavesPlaybackRunningOn)
{
    MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
    TwoTilesPlaying playing;
    ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing));
    const std::vector<CameraPanel*>& tiles = playing.tiles;
    TimelineView* timeline = playing.timeline;
    TimelineScene* scene = playing.scene;
    QTimeEdit* field = playing.field;
    QLineEdit* line = playing.line;

    const QDate day = scene->currentDay().date();
    const auto shown = [&] { return QDateTime(day, field->time(), Qt::UTC); };
    const auto follows = [&] { return std::llabs(shown().msecsTo(timeline->playbackPosition())) <= 1000; };
    const QDateTime started = timeline->playbackPosition();
    std::string seen;
    ASSERT_TRUE(waitFor([&] {
        seen = "cursor " + text(timeline->playbackPosition()) + ", field " + text(shown());
        return !timeline->isPaused() && timeline->playbackPosition() >= started.addSecs(2) && follows();
    }, 60000)) << seen;
    const int hour = timeline->playbackPosition().time().hour();
    ASSERT_NE(0, hour) << "a 0 typed into the hours would go nowhere else";
    // A digit above 2 is an hour of its own.
    const char wholeHour = hour == 5 ? '6' : '5';

    const struct {
        const char* what;
        char digit;
    } cases[] = {
        {"a digit that leaves the hour open", '0'},
        {"a digit that completes the hour", wholeHour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(readyForKeys(w));
        // Playback anywhere but on from where it was.
        QDateTime jumped;
        const auto elsewhere = [&](const QDateTime& t, const QDateTime& was) {
            if (t.isValid() && (t < was.addSecs(-2) || t > was.addSecs(600))) {
                jumped = t;
            }
            return jumped.isValid();
        };
        const QDateTime typedAt = timeline->playbackPosition();
        QTest::mouseDClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(4, line->height() / 2));
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, c.digit);
        ASSERT_EQ(c.digit - '0', line->text().section(QLatin1Char(':'), 0, 0).toInt()) << line->text().toStdString();
        // The running position moves on while the digit stands in the field.
        EXPECT_TRUE(waitFor([&] {
            const QDateTime cursor = timeline->playbackPosition();
            return elsewhere(cursor, typedAt) || cursor >= typedAt.addSecs(3);
        }, 60000)) << "cursor " << text(timeline->playbackPosition());
        ASSERT_FALSE(jumped.isValid()) << "the digit typed sent playback to " << text(jumped) << " from "
                                       << text(typedAt);

        QTest::keyClick(field, Qt::Key_Escape);
        const QDateTime givenUp = timeline->playbackPosition();
        const QTime showing = QTime::fromString(line->text(), field->displayFormat());
        EXPECT_TRUE(showing.isValid() && std::llabs(QDateTime(day, showing, Qt::UTC).msecsTo(givenUp)) <= 1000)
            << "the field shows " << line->text().toStdString() << " at " << text(givenUp);
        QTest::mouseClick(tiles[1], Qt::LeftButton);
        ASSERT_FALSE(field->hasFocus());

        // On from where it was, never back nor ahead; the field with it.
        EXPECT_TRUE(waitFor([&] {
            const QDateTime cursor = timeline->playbackPosition();
            const QDateTime picture = tiles[0]->currentTime();
            seen = "cursor " + text(cursor) + ", picture " + text(picture) + ", field " + text(shown());
            if (elsewhere(cursor, givenUp) || elsewhere(picture, givenUp)) {
                return true;
            }
            return !timeline->isPaused() && cursor >= givenUp.addSecs(3) && picture >= givenUp.addSecs(2) &&
                   follows();
        }, 60000)) << seen;
        EXPECT_FALSE(jumped.isValid()) << "playback went to " << text(jumped) << " from " << text(givenUp);
    }
}

// The window of a new session, its recorder refusing the day's records: the timeline has
// no cursor, and the tiles put in PLAYBACK begin no record play until it has one. They
// began one at the moment the last session's cursor stood at, and showed its pictures
// as the new session's, until a cursor came.
TEST_F(TimelineWindowTest, WithoutACursorNoRecordPlayBeginsWhereTheLastSessionsCursorStood)
{
    {
        MainWindow& w = loggedInWithRecorder(2, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing));
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t->currentTime().isValid(); });
        }, 60000)) << "the tiles show no picture";
    }
    restart();
    ASSERT_TRUE(waitFor([] { return RsPlaybackManager::GetOpenHandleCount() == 0; }, 30000));

    recsim::Faults refused;
    refused.refuseDayRecords = (1u << 0) | (1u << 1);
    MainWindow& w = loggedInWithRecorder(2, atRecordersNoon, refused);
    const boost::shared_ptr<RsClientPlaybackService> service = QuorelApplication::client()->GetPlaybackService();
    ASSERT_TRUE(service);
    const std::vector<CameraPanel*> tiles = tilesInPlayback(w, 2, 2);
    ASSERT_EQ(2u, tiles.size());
    // Each tile's playback stream attached, which has asked the service to send its state
    // again (on this thread, before the attach returned), and that state handed over.
    std::string seen;
    ASSERT_TRUE(waitFor([&] {
        const RsClientPlaybackService::State state = service->GetState();
        seen = std::string(state.changed ? "changed " : "") + (state.sending ? "sending" : "");
        return std::all_of(tiles.begin(), tiles.end(),
                           [](CameraPanel* t) {
                               return t->isPlayback() && t->connection() && t->connection()->sink() &&
                                      t->connection()->sink()->GetVideoSource();
                           }) &&
               !state.changed && !state.sending;
    }, 60000)) << seen;
    EXPECT_FALSE(w.timeLinePanel()->currentPlaybackTime().isValid()) << "a cursor without records";
    EXPECT_EQ(0, RsPlaybackManager::GetOpenHandleCount());
    for (CameraPanel* t : tiles) {
        EXPECT_FALSE(t->currentTime().isValid()) << "a tile shows " << text(t->currentTime());
    }
    EXPECT_TRUE(m_sim->RecordPlays().OfChannel(0).empty());
    EXPECT_TRUE(m_sim->RecordPlays().OfChannel(1).empty());
}

namespace {

// The window's thread as the operator sees it turn: a timer that asks a tile's picture
// to be painted again every few milliseconds, and the longest stretches between two of
// its turns and between two paints of the tile, from the last reset on.
class WindowTurns : public QObject
{
public:
    explicit WindowTurns(QWidget* painted)
        : m_painted(painted)
    {
        painted->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, &WindowTurns::turn);
        m_timer.start(10);
        reset();
    }
    ~WindowTurns() override
    {
        if (m_painted) {
            m_painted->removeEventFilter(this);
        }
    }

    void reset()
    {
        m_clock.start();
        m_lastTurn = m_lastPaint = 0;
        m_longestTurn = m_longestPaint = 0;
        m_paints = 0;
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    // Up to now: a stretch still running counts too.
    qint64 longestTurn() const { return std::max(m_longestTurn, m_clock.elapsed() - m_lastTurn); }
    qint64 longestPaint() const { return std::max(m_longestPaint, m_clock.elapsed() - m_lastPaint); }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_painted && event->type() == QEvent::Paint) {
            const qint64 now = m_clock.elapsed();
            m_longestPaint = std::max(m_longestPaint, now - m_lastPaint);
            m_lastPaint = now;
            ++m_paints;
        }
        return false;
    }

private:
    void turn()
    {
        const qint64 now = m_clock.elapsed();
        m_longestTurn = std::max(m_longestTurn, now - m_lastTurn);
        m_lastTurn = now;
        if (m_painted) {
            m_painted->update();
        }
    }

    const QPointer<QWidget> m_painted;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTurn = 0;
    qint64 m_lastPaint = 0;
    qint64 m_longestTurn = 0;
    qint64 m_longestPaint = 0;
    int m_paints = 0;
};

}  // namespace

// Record plays begun anew one after another on the playback thread (back at 1x after
// 16x, PLAY after 1x was chosen while paused, a click on the timeline) while the recorder
// is slow to answer a start: the window goes on turning and repainting its tiles
// meanwhile, also when the operator turns to LIVE or logs out then, and each channel's
// record play begins anew once the recorder answers.
TEST_F(TimelineWindowTest, TheWindowRepaintsWhileTheRecorderIsSlowToBeginARecordPlayAnew)
{
    // 0.2 s in the product; a loaded machine running sanitized builds side by side
    // leaves the window's thread out of turn for some tenths at times, and once for just
    // over a second (two suites at once, a logout's teardown among the turns). A window
    // that waits on the held start stands until the library gives the start up (5 s),
    // the whole hold and longer.
    const qint64 boundMs = 1500;
    const qint64 holdMs = 3000;
    enum Meanwhile { NOTHING, LIVE, LOGOUT };
    const struct {
        const char* what;
        AnewBy ask;
        Meanwhile meanwhile;  // done by the operator while the start is held
    } cases[] = {
        {"16x, then 1x", BACK_AT_1X, NOTHING},
        {"16x, the pause, 1x chosen while paused, PLAY", PAUSED_AT_1X_THEN_PLAY, NOTHING},
        {"a click on the timeline", CLICK_ON_THE_TIMELINE, NOTHING},
        {"16x, then 1x, LIVE pressed while held", BACK_AT_1X, LIVE},
        {"a click on the timeline, a logout while held", CLICK_ON_THE_TIMELINE, LOGOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing, 4));
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        TimelineView* timeline = playing.timeline;
        const auto handedOver = [] { return playbackHandedOver(); };
        const auto playsOf = [&](int channel) { return m_sim->RecordPlays().OfChannel(channel).size(); };
        // Read only while the tiles live (before a logout).
        const auto times = [&] {
            std::ostringstream out;
            out << "cursor " << text(timeline->playbackPosition()) << ", " << m_sim->RecordPlayStartsHeld()
                << " starts held";
            for (size_t i = 0; i < tiles.size(); ++i) {
                out << "; tile " << i << " at " << textMs(tiles[i]->currentTime()) << ", " << playsOf(int(i))
                    << " record plays";
            }
            return out.str();
        };
        std::string seen;
        QDateTime moment;
        ASSERT_NO_FATAL_FAILURE(readyToBeginAnew(playing, c.ask, moment, times));

        std::vector<size_t> playsBefore(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            playsBefore[i] = playsOf(int(i));
        }
        recsim::Faults held;
        held.holdRecordPlayStarts = true;
        m_sim->SetFaults(held);
        VideoWidget* picture = tiles.back()->videoWidget();
        ASSERT_NE(nullptr, picture);
        auto turns = std::make_unique<WindowTurns>(picture);
        beginAnew(playing, c.ask, moment);
        turns->reset();
        // The first restart waits for the recorder; the window is watched for a while of it.
        const bool heldSeen = waitFor([&] {
            seen = times();
            return m_sim->RecordPlayStartsHeld() != 0;
        }, 60000);
        QElapsedTimer heldFor;
        heldFor.start();
        if (heldSeen && c.meanwhile == LIVE) {
            QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
        } else if (heldSeen && c.meanwhile == LOGOUT) {
            m_controller->logout();
        }
        // The tile went with the logout: its paints are no longer counted.
        const int paintsWanted = c.meanwhile == LOGOUT ? 0 : 20;
        const bool watched = heldSeen && waitFor([&] {
            return heldFor.elapsed() >= holdMs && turns->paints() >= paintsWanted;
        }, 60000);
        const qint64 longestTurn = turns->longestTurn();
        const qint64 longestPaint = turns->longestPaint();
        const qint64 watchedMs = turns->elapsed();
        const int paints = turns->paints();
        turns.reset();
        m_sim->SetFaults(recsim::Faults());
        ASSERT_TRUE(watched) << "no record play began anew, or the window stood: " << seen;
        EXPECT_LE(longestTurn, boundMs) << "the window's thread stood while a record play began anew, over "
                                        << watchedMs << " ms: " << seen;
        if (c.meanwhile != LOGOUT) {
            EXPECT_LE(longestPaint, boundMs) << "the tile was not repainted, " << paints << " paints over "
                                             << watchedMs << " ms: " << seen;
        }
        if (c.meanwhile == LOGOUT) {
            EXPECT_TRUE(waitFor([] { return RsPlaybackManager::GetOpenHandleCount() == 0; }, 60000))
                << RsPlaybackManager::GetOpenHandleCount() << " record plays left open";
            restart();
            continue;
        }
        if (c.meanwhile == LIVE) {
            EXPECT_TRUE(waitFor([&] {
                return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) {
                    return !t->isPlayback() && t->isPlaying();
                }) && RsPlaybackManager::GetOpenHandleCount() == 0;
            }, 60000)) << "the tiles are not live again: " << RsPlaybackManager::GetOpenHandleCount()
                       << " record plays left open";
            restart();
            continue;
        }

        // Once the recorder answers, every channel's record play begins anew, and the tiles play on
        // from the first picture of it (the lowest shown since).
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            bool on = handedOver() && m_sim->RecordPlayStartsHeld() == 0 && !timeline->isPaused();
            for (size_t i = 0; i < tiles.size(); ++i) {
                on = on && playsOf(int(i)) > playsBefore[i];
            }
            return on;
        }, 60000)) << "the record plays did not all begin anew: " << seen;
        std::vector<QDateTime> lowest(tiles.size());
        EXPECT_TRUE(waitFor([&] {
            seen = times();
            return playedOnFromTheirFirst(tiles, lowest);
        }, 60000)) << "the tiles do not play on: " << seen;
        restart();
    }
}

// Record plays begun anew (back at 1x after 16x, a click on the timeline) while the
// recorder holds its answers past the library's wait: the tile whose start was given up
// leaves the picture of the time before for "NO VIDEO" on black, and once the recorder
// answers in time again it plays again by itself, at the cursor's time, beside the
// others; the recorder then holds exactly the client's record plays, one a channel.
TEST_F(TimelineWindowTest, ATileWhoseRecordPlayStartWentUnansweredShowsNoVideoAndPlaysAgainOnceTheRecorderAnswers)
{
    const struct {
        const char* what;
        AnewBy ask;
    } cases[] = {
        {"16x, then 1x", BACK_AT_1X},
        {"a click on the timeline", CLICK_ON_THE_TIMELINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing, 4));
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        TimelineView* timeline = playing.timeline;
        const auto openAtRecorder = [&](int channel) {
            const std::vector<recsim::StreamEntry> plays = m_sim->RecordPlays().OfChannel(channel);
            return std::count_if(plays.begin(), plays.end(), [](const recsim::StreamEntry& e) { return e.open; });
        };
        const auto times = [&] {
            std::ostringstream out;
            out << "cursor " << text(timeline->playbackPosition()) << ", " << m_sim->RecordPlayStartsHeld()
                << " starts held, " << RsPlaybackManager::GetOpenHandleCount() << " record plays open in the client";
            for (size_t i = 0; i < tiles.size(); ++i) {
                out << "; tile " << i << " at " << textMs(tiles[i]->currentTime()) << " \""
                    << stamp(tiles[i]).toStdString() << "\", " << openAtRecorder(int(i))
                    << " record plays open at the recorder";
            }
            return out.str();
        };
        QDateTime moment;
        ASSERT_NO_FATAL_FAILURE(readyToBeginAnew(playing, c.ask, moment, times));

        recsim::Faults held;
        held.holdRecordPlayStarts = true;
        m_sim->SetFaults(held);
        beginAnew(playing, c.ask, moment);
        // The first start is held past the library's wait; the hold ends once a tile
        // shows the start given up.
        std::string seen;
        const bool left = waitFor([&] {
            seen = times();
            return std::any_of(tiles.begin(), tiles.end(), showsNoVideo);
        }, 60000);
        m_sim->SetFaults(recsim::Faults());
        EXPECT_TRUE(left) << "no tile left the picture of the time before its start was given up: " << seen;

        // Every tile plays again, from the first picture of its record play (the lowest
        // shown since), a picture of the cursor's time.
        std::vector<QDateTime> lowest(tiles.size());
        std::string broken;
        EXPECT_TRUE(waitFor([&] {
            seen = times();
            broken = playbacktiles::playbackTilesShowTheCursorsTime(w, {m_sim.get()});
            const bool on = playedOnFromTheirFirst(tiles, lowest);
            return on && broken.empty() && m_sim->RecordPlayStartsHeld() == 0 && !timeline->isPaused();
        }, 30000)) << "the tiles do not all play again: " << broken << seen;
        EXPECT_TRUE(waitFor([&] {
            seen = times();
            bool one = RsPlaybackManager::GetOpenHandleCount() == int(tiles.size());
            for (size_t i = 0; i < tiles.size(); ++i) {
                one = one && openAtRecorder(int(i)) == 1;
            }
            return one;
        }, 30000)) << "the recorder and the client do not hold one record play a channel: " << seen;
        restart();
    }
}

// Every record play of a 2x2 tab begun anew by a click on the timeline while the recorder
// holds every start past the library's wait, and asked again round after round for longer
// than 20 s: the cursor stands at the click's time all along, and once the recorder
// answers again the tiles play from that second, not from where a guess of playback's
// course ran on to meanwhile, and in step: each tile's pictures stand as far ahead of the
// window's clock as the others' within 0.1 s, as after any restart.
TEST_F(TimelineWindowTest, RecordPlaysAskedAgainAfterLongUnansweredStartsBeginWhereTheTilesStoodInStep)
{
    MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
    TwoTilesPlaying playing;
    ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing, 4));
    const std::vector<CameraPanel*>& tiles = playing.tiles;
    TimelineView* timeline = playing.timeline;
    const auto times = [&] {
        std::ostringstream out;
        out << "cursor " << textMs(timeline->playbackPosition()) << ", " << m_sim->RecordPlayStartsAsked()
            << " record play starts asked, " << m_sim->RecordPlayStartsHeld() << " held" << tilesShown(tiles);
        return out.str();
    };
    // A machine too busy to turn the window's thread, and with it the players', within 50 ms
    // while the tiles begin again shows their first pictures as late, some tenths of a
    // second apart, as after a seek: such a run is not judged by the tiles' step, and the
    // hold is played again, at most three times in all. A tile begun apart from the others
    // stays apart in every run.
    for (int attempt = 1;; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        uint64_t askedBefore = 0;
        ASSERT_NO_FATAL_FAILURE(clickWhileStartsAreHeld(playing, askedBefore, times));
        const QDateTime clicked = timeline->playbackPosition();
        // The click's starts and a second round of them at least, over 25 s of asking again.
        std::string seen;
        QElapsedTimer unanswered;
        unanswered.start();
        const bool rounds = waitFor([&] {
            seen = times();
            return unanswered.elapsed() >= 25000 && m_sim->RecordPlayStartsAsked() >= askedBefore + 2 * tiles.size();
        }, 120000);
        const QDateTime stood = timeline->playbackPosition();
        m_sim->SetFaults(recsim::Faults());
        ASSERT_TRUE(rounds) << "the record plays were not asked again round after round: " << seen;
        ASSERT_TRUE(stood.isValid());
        EXPECT_LE(std::llabs(stood.msecsTo(clicked)), 1000)
            << "the cursor did not stand where the click put it, at " << textMs(clicked) << ": " << seen;

        WindowTurns turns(tiles.back()->videoWidget());
        QElapsedTimer since;
        since.start();
        Leads leads;
        ASSERT_TRUE(readLeads(tiles, since, leads, times, seen)) << "the tiles do not play again: " << seen;
        // The first picture of the second where the cursor stood: the poll may see the
        // tiles only a picture or two on from it.
        const QDateTime first = *std::min_element(leads.lowest.begin(), leads.lowest.end());
        EXPECT_EQ(stood.toSecsSinceEpoch(), first.toSecsSinceEpoch())
            << "the first picture played again, at " << textMs(first) << ", is not of the second where the cursor stood, "
            << textMs(stood) << ": " << seen;
        if (leads.spread() > 100 && turns.longestTurn() > 50 && attempt < 3) {
            std::printf("[ retry ] the tiles began %lld ms apart while the window's thread stood up to %lld ms\n",
                        static_cast<long long>(leads.spread()), static_cast<long long>(turns.longestTurn()));
            continue;
        }
        EXPECT_LE(leads.spread(), 100) << "the tiles play apart, ahead of the last:" << leads.text()
                                       << "; the window's thread stood up to " << turns.longestTurn() << " ms: " << seen;
        break;
    }
}

// PLAY (to halt), LIVE or a logout while a round of asking again the record plays whose
// starts went unanswered waits for the recorder: no record play start goes to the
// recorder after it, beyond the one waiting. Halted, the tiles keep saying they have no
// picture, and play again once PLAY goes on while the recorder answers; LIVE brings the
// live pictures, with no record play left open.
TEST_F(TimelineWindowTest, ARoundOfRecordPlaysAskedAgainEndsAtTheOperatorsHaltLiveOrLogout)
{
    enum Meanwhile { HALT, LIVE, LOGOUT };
    const struct {
        const char* what;
        Meanwhile meanwhile;
    } cases[] = {
        {"PLAY pressed to halt", HALT},
        {"LIVE", LIVE},
        {"a logout", LOGOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(4, atRecordersNoon);
        TwoTilesPlaying playing;
        ASSERT_NO_FATAL_FAILURE(playTwoTiles(w, playing, 4));
        const std::vector<CameraPanel*>& tiles = playing.tiles;
        TimelineView* timeline = playing.timeline;
        auto* play = playing.panel->findChild<QPushButton*>(QStringLiteral("playButton"));
        ASSERT_NE(nullptr, play);
        // Read only while the tiles live (before a logout).
        const auto times = [&] {
            std::ostringstream out;
            out << "cursor " << textMs(timeline->playbackPosition()) << ", " << m_sim->RecordPlayStartsAsked()
                << " record play starts asked, " << m_sim->RecordPlayStartsHeld() << " held, "
                << RsPlaybackManager::GetOpenHandleCount() << " record plays open in the client"
                << tilesShown(tiles);
            return out.str();
        };
        uint64_t askedBefore = 0;
        ASSERT_NO_FATAL_FAILURE(clickWhileStartsAreHeld(playing, askedBefore, times));
        // A round's start waiting for the recorder.
        std::string seen;
        ASSERT_TRUE(waitFor([&] {
            seen = times();
            return m_sim->RecordPlayStartsAsked() > askedBefore + tiles.size() && m_sim->RecordPlayStartsHeld() != 0;
        }, 120000)) << "no round asked the record plays again: " << seen;
        const uint64_t askedAtClick = m_sim->RecordPlayStartsAsked();
        if (c.meanwhile == HALT) {
            QTest::mouseClick(play, Qt::LeftButton);
        } else if (c.meanwhile == LIVE) {
            QTest::mouseClick(w.menuPanel()->button("liveButton"), Qt::LeftButton);
        } else {
            m_controller->logout();
        }
        // Until the round is over: the start waiting given up, and what the click asked of
        // playback handed over after the round; for LIVE the tiles play live, and after a
        // logout no record play is left open.
        const bool over = waitFor([&] {
            if (c.meanwhile != LOGOUT) {
                seen = times();
            }
            bool done = m_sim->RecordPlayStartsHeld() == 0 && playbackHandedOver();
            if (c.meanwhile == HALT) {
                done = done && timeline->isPaused();
            } else if (c.meanwhile == LIVE) {
                done = done && RsPlaybackManager::GetOpenHandleCount() == 0 &&
                       std::all_of(tiles.begin(), tiles.end(),
                                   [](CameraPanel* t) { return !t->isPlayback() && t->isPlaying(); });
            } else {
                done = done && RsPlaybackManager::GetOpenHandleCount() == 0;
            }
            return done;
        }, 120000);
        const uint64_t askedAfter = m_sim->RecordPlayStartsAsked();
        EXPECT_TRUE(over) << "the round did not end: " << seen;
        EXPECT_EQ(askedAtClick, askedAfter) << "record play starts went to the recorder after the click: " << seen;
        if (c.meanwhile == HALT) {
            EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), showsNoVideo)) << seen;
            m_sim->SetFaults(recsim::Faults());
            QTest::mouseClick(play, Qt::LeftButton);
            std::vector<QDateTime> lowest(tiles.size());
            EXPECT_TRUE(waitFor([&] {
                seen = times();
                return !timeline->isPaused() && playedOnFromTheirFirst(tiles, lowest);
            }, 60000)) << "the tiles do not play again after PLAY: " << seen;
        }
        m_sim->SetFaults(recsim::Faults());
        restart();
    }
}

// Two recorders whose clocks stand apart, as on a site: "Late" past its midnight, so
// that the day's records end at 23:59:59, and the fixture's recorder in its morning,
// its records ending at its clock; a 2x2 tab with two cameras of each. Late's records
// come after PLAYBACK has opened, and then times are typed past the morning recorder's
// clock, paused and playing. Each time the cursor and the date field stay where they
// were put for half a minute (played on from there while playing), the morning
// recorder's tiles say "NO VIDEO" on black, Late's show the cursor's time, and nothing
// goes to the recorders that the operator did not ask for. A tile with no record at the
// cursor's time reported the picture it held from before as played, and pulled the
// cursor back to it: unsent, paused; sent again to every tile, playing.
TEST_F(TimelineWindowTest, ATileWithoutARecordAtThePositionShowsNoVideoAndNeverPullsItBack)
{
    const QDate day = QDate::currentDate();
    recsim::Config lateConfig = recsim::Config::Make(2, kRecorderLogin, kRecorderPassword);
    lateConfig.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-04";
    lateConfig.name = "Late";
    lateConfig.clockOffsetSeconds = offsetTo(QDateTime(day.addDays(1), QTime(0, 40), Qt::UTC));
    auto late = std::make_unique<recsim::RecorderSimulator>(lateConfig);
    // Its day's records held from the start: they come once PLAYBACK has opened on the
    // morning recorder's.
    recsim::Faults holding;
    holding.holdRecordQueries = true;
    late->SetFaults(holding);
    ASSERT_TRUE(late->Start());
    StoredRecorder lateStored;
    ASSERT_NO_FATAL_FAILURE(
        storeRecorder(QStringLiteral("Late"), late->Port(), 0, [](int, ChannelRecord&) {}, lateStored));
    MainWindow& w = loggedInWithRecorder(2, [&](recsim::Config& config) {
        config.clockOffsetSeconds = offsetTo(QDateTime(day, QTime(7, 30), Qt::UTC));
    });
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    w.centralPanel()->changeViewCamerasLayout(CameraLayout(2, QStringLiteral("2x2")), view->id());
    const std::vector<CameraPanel*> tiles = {assign(view, 0, 0), assign(view, 1, 1), assign(view, 2, 0, late.get()),
                                             assign(view, 3, 1, late.get())};
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t && t->isPlaying(); });
    }, 60000)) << "the four cameras do not play live";

    TimeLinePanel* panel = w.timeLinePanel();
    TimelineView* timeline = panel->view();
    TimelineScene* scene = timeline->timelineScene();
    CalendarPanel* calendar = panel->calendar();
    TwoTilesPlaying typing;
    typing.panel = panel;
    typing.field = calendar->timeEdit();
    typing.line = typing.field->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, typing.line);
    auto* play = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
    ASSERT_NE(nullptr, play);
    const boost::shared_ptr<RsClientPlaybackService> service = QuorelApplication::client()->GetPlaybackService();
    ASSERT_TRUE(service);
    const playbacktiles::Recorders recorders = {m_sim.get(), late.get()};
    const auto shown = [&] { return QDateTime(calendar->dateEdit()->date(), typing.field->time(), Qt::UTC); };
    const auto state = [&] {
        std::ostringstream out;
        out << "cursor " << text(timeline->playbackPosition()) << ", date field " << text(shown()) << ", "
            << (timeline->isPaused() ? "paused" : "playing") << ", " << service->GetRequestCounter()
            << " requests sent" << tilesShown(tiles);
        return out.str();
    };
    // Late's default: five minutes before the end of its records of the day shown.
    const auto lateDefault = [&] {
        const playbacktiles::LatestHeld held = playbacktiles::latestHeld(
            *late, 0x3, QDateTime(day, QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch());
        return std::max(QDateTime::fromSecsSinceEpoch(held.dayFirst, Qt::UTC),
                        QDateTime::fromSecsSinceEpoch(held.end, Qt::UTC).addSecs(-300));
    };
    const QDateTime morningClock = recorderNow();
    ASSERT_EQ(day, morningClock.date());

    // Half a minute of the window as it stands once the tiles have taken the place put:
    // the cursor and the date field where it was put (on from there while playing, never
    // behind it), each tile judged by its recorder's own records, and no request sent.
    const auto staysWherePut = [&](const char* what, const QDateTime& put) {
        SCOPED_TRACE(what);
        const bool playing = !timeline->isPaused();
        std::string seen;
        std::string broken;
        EXPECT_TRUE(waitFor([&] {
            seen = state();
            broken = playbacktiles::playbackTilesShowTheCursorsTime(w, recorders);
            return playbackHandedOver() && broken.empty();
        }, 60000)) << "the tiles do not show " << text(put) << ": " << broken << "; " << seen;
        const uint64_t sent = service->GetRequestCounter();
        QElapsedTimer watched;
        watched.start();
        std::string breach;
        waitFor([&] {
            const QDateTime cursor = timeline->playbackPosition();
            const qint64 ranMs = playing ? watched.elapsed() + 5000 : 0;
            std::ostringstream out;
            if (!cursor.isValid() || cursor < put.addSecs(-1) || cursor > put.addMSecs(ranMs) ||
                (!playing && cursor != put)) {
                out << "the cursor left " << text(put) << "; ";
            }
            if (std::llabs(shown().msecsTo(cursor)) > 1000) {
                out << "the date field does not show the cursor; ";
            }
            if (service->GetRequestCounter() != sent) {
                out << "a request went out that nobody asked for; ";
            }
            const std::string tilesBroken = playbacktiles::playbackTilesShowTheCursorsTime(w, recorders);
            if (!tilesBroken.empty()) {
                out << tilesBroken;
            }
            breach = out.str();
            if (!breach.empty()) {
                breach += "after " + std::to_string(watched.elapsed()) + " ms: " + state();
            }
            return !breach.empty();
        }, 30000);
        EXPECT_EQ("", breach);
    };

    // PLAYBACK opens on the morning recorder's records, Late's lines still waiting.
    QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
    std::string seen;
    ASSERT_TRUE(waitFor([&] {
        seen = state();
        return timeline->playbackPosition().isValid() && scene->linesCount() == 4;
    }, 60000)) << seen;
    EXPECT_LE(timeline->playbackPosition(), morningClock.addSecs(60)) << seen;
    // The morning recorder's tiles show their pictures there before Late answers.
    ASSERT_TRUE(waitFor([&] {
        seen = state();
        const QDateTime cursor = timeline->playbackPosition();
        return std::all_of(tiles.begin(), tiles.begin() + 2, [&](CameraPanel* t) {
            const QDateTime picture = t->currentTime();
            return picture.isValid() && std::llabs(picture.msecsTo(cursor)) <= 3000;
        });
    }, 60000)) << seen;
    late->SetFaults(recsim::Faults());
    const QDateTime defaultPlace = lateDefault();
    ASSERT_TRUE(waitFor([&] {
        seen = state();
        return !scene->isLoading(ChannelFullId()) && timeline->playbackPosition() == defaultPlace &&
               shown() == defaultPlace;
    }, 60000)) << "the cursor does not go to " << text(defaultPlace) << " once Late answers: " << seen;
    staysWherePut("Late's records coming after PLAYBACK opened", defaultPlace);

    // PLAY from there: on with Late's tiles, the morning recorder's saying "NO VIDEO".
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));
    staysWherePut("PLAY then", defaultPlace);

    // Hours that both of Late's channels recorded, past the morning recorder's clock.
    const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    std::vector<int> hours;
    for (int h = 10; h < 22 && hours.size() < 2; ++h) {
        if (!recsim::RecorderRecordDatabase::IsGap(0, dayStart + h * 3600) &&
            !recsim::RecorderRecordDatabase::IsGap(1, dayStart + h * 3600)) {
            hours.push_back(h);
        }
    }
    ASSERT_EQ(2u, hours.size());
    const QDateTime whilePlaying(day, QTime(hours[0], 15, 20), Qt::UTC);
    typeTime(w, typing, whilePlaying.time());
    ASSERT_TRUE(waitFor([&] {
        seen = state();
        const QDateTime cursor = timeline->playbackPosition();
        return cursor >= whilePlaying && cursor <= whilePlaying.addSecs(30);
    }, 60000)) << "playback does not go to " << text(whilePlaying) << ": " << seen;
    staysWherePut("a time typed past the morning recorder's clock while playing", whilePlaying);

    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return timeline->isPaused(); }));
    const QDateTime whilePaused(day, QTime(hours[1], 40, 5), Qt::UTC);
    typeTime(w, typing, whilePaused.time());
    ASSERT_TRUE(waitFor([&] {
        seen = state();
        return timeline->playbackPosition() == whilePaused;
    }, 60000)) << "the cursor does not go to " << text(whilePaused) << ": " << seen;
    staysWherePut("a time typed past the morning recorder's clock while paused", whilePaused);
}
