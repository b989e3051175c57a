// A playback tab of more cameras than the playback limit, paged with the menu bar's
// page buttons, through the real main window against simulated recorders and the
// test database: each page's tiles ask their recorder for their records and play
// from the cursor's time, or say "NO VIDEO" without a wait sign where their channel
// has no record then, judged by the recorders' own records. Paused and playing, today
// and the day before, a page of a single tile as much as a full one, cameras of one
// recorder or two, a recorder reached by name, slow to answer or to start its record
// plays, restarted or away when PLAYBACK is pressed, pages turned at once, an expanded
// tile paged, a camera dropped into a page, and another tab shown meanwhile.

#include "TileHostFixture.h"
#include "PlaybackTileCheck.h"

#include "AppMenu.h"
#include "CameraIndicatorPanel.h"
#include "DatabaseManager.h"
#include "MimeHelper.h"
#include "ModalRunner.h"
#include "RecorderRecordDatabase.h"
#include "TabPanel.h"

#include <QWidgetAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <functional>
#include <sstream>

namespace {

class PlaybackPagingWindowTest : public TileHostTest
{
protected:
    void TearDown() override
    {
        TileHostTest::TearDown();
        m_second.reset();
        m_byName.clear();
    }

    // For the next case of a table: no window, no recorder, a fresh database.
    void restart()
    {
        TearDown();
        m_stored = StoredRecorder();
        m_log.clear();
        SetUp();
    }

    // A second simulated recorder of `channels` channels, stored for the admin before the
    // login, with the first one's clock.
    void storeSecondRecorder(int channels)
    {
        recsim::Config config = recsim::Config::Make(channels, kRecorderLogin, kRecorderPassword);
        atRecordersNoon(config);
        m_second.reset(new recsim::RecorderSimulator(config));
        ASSERT_TRUE(m_second->Start());
        StoredRecorder stored;
        ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Sim2"), m_second->Port(), 0, [](int, ChannelRecord&) {},
                                              stored));
    }

    // The recorder stored by a host name of this computer's ("localhost"), as recorders
    // reached through a name are, and the admin logged in; the client's endpoint of it.
    std::string loggedInWithRecorderByName(int channels, const std::function<void(recsim::Config&)>& tune,
                                           const recsim::Faults& faults, MainWindow*& window)
    {
        recsim::Config config = recsim::Config::Make(channels, kRecorderLogin, kRecorderPassword);
        tune(config);
        m_sim.reset(new recsim::RecorderSimulator(config));
        m_sim->SetFaults(faults);
        EXPECT_TRUE(m_sim->Start());
        m_stored.device.name = QStringLiteral("Sim");
        m_stored.device.address = QStringLiteral("localhost");
        m_stored.device.port = m_sim->Port();
        m_stored.device.login = QLatin1String(kRecorderLogin);
        m_stored.device.pass = QLatin1String(kRecorderPassword);
        int deviceId = -1;
        EXPECT_TRUE(DatabaseManager::insertDeviceRecord(m_adminId, m_stored.device, deviceId));
        m_stored.device.id = deviceId;
        window = &loggedIn();
        const std::string endpoint = m_stored.device.endpoint().toStdString();
        EXPECT_TRUE(waitFor([&] { return QuorelApplication::client()->GetUserRights(endpoint).ptzRight; }, 30000));
        return endpoint;
    }

    // The channel of that index of the recorder at `endpoint` as the client knows it.
    static ChannelInfo channelOf(const std::string& endpoint, int index)
    {
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> channels;
        if (const auto proxy = QuorelApplication::client()->GetServerProxy(endpoint, "test")) {
            proxy->GetDevicesAndChannels(devices, channels);
        }
        for (const auto& entry : channels) {
            if (static_cast<int>(entry.second.chan.index()) == index) {
                return entry.second;
            }
        }
        return ChannelInfo();
    }

    // The first recorder gone from its port, and the client's session with it.
    void stopRecorder()
    {
        m_stoppedConfig = m_sim->GetConfig();
        m_stoppedConfig.port = m_sim->Port();
        m_sim.reset();
        ASSERT_TRUE(waitFor([] { return QuorelApplication::client()->GetLoggedInCount() == 0; }, 30000));
    }

    // The first recorder back on its port, logged in again.
    void startRecorder(int loggedIn)
    {
        m_sim.reset(new recsim::RecorderSimulator(m_stoppedConfig));
        ASSERT_TRUE(m_sim->Start());
        ASSERT_TRUE(waitFor([&] { return QuorelApplication::client()->GetLoggedInCount() == loggedIn; }, 60000));
    }

    // The operator's playback limit, as the settings dialog stores it; the current tab
    // takes it.
    void setPlaybackLimit(MainWindow& w, int limit)
    {
        UserSession* session = m_controller->userSession().get();
        ASSERT_TRUE(DatabaseManager::updateSetting(session->userId(), QStringLiteral("cs_playback_limit"), limit));
        session->updateUserSettings(false);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        view->updateForUserSession(session);
        ASSERT_EQ(limit, view->playbackLimit());
    }

    // The current tab made a grid of that size with the tiles of `cells` given the
    // recorder's first channels in turn, all playing live (or not yet), then turned to
    // playback with the menu bar's PLAYBACK.
    // With a second recorder, the cameras past the first one's channels are the second's.
    void tilesInPlayback(MainWindow& w, int grid, const std::vector<int>& cells, bool waitForLive = true,
                         const std::function<void()>& beforePlayback = {})
    {
        CamerasView* view = w.centralPanel()->currentCamerasView();
        ASSERT_NE(nullptr, view);
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(grid, QStringLiteral("%1x%1").arg(grid)), view->id());
        std::vector<CameraPanel*> tiles;
        const int first = static_cast<int>(m_sim->GetConfig().channels.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            const int index = static_cast<int>(i);
            if (!m_byName.empty()) {
                ChannelInfo info;
                ASSERT_TRUE(waitFor([&] {
                    info = channelOf(m_byName, index);
                    return !info.id.is_nil();
                }, 30000));
                ASSERT_TRUE(view->assignCamera(view->cameraAt(cells[i]), info, 0, false, true, QStringLiteral("test")));
                tiles.push_back(view->cameraAt(cells[i]));
            } else if (m_second && index >= first) {
                ChannelInfo info;
                ASSERT_TRUE(waitFor([&] {
                    info = channelOf(m_second->Endpoint(), index - first);
                    return !info.id.is_nil();
                }, 30000));
                ASSERT_TRUE(view->assignCamera(view->cameraAt(cells[i]), info, 0, false, true, QStringLiteral("test")));
                tiles.push_back(view->cameraAt(cells[i]));
            } else {
                tiles.push_back(assign(view, cells[i], index));
            }
        }
        if (waitForLive) {
            ASSERT_TRUE(waitFor([&] {
                return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t->isPlaying(); });
            }, 30000));
        }
        if (beforePlayback) {
            ASSERT_NO_FATAL_FAILURE(beforePlayback());
        }
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->isPlaybackLimitActive(); }));
    }


    // Empty when every shown playback tile of the current tab has come to rest as the
    // operator expects it, by the recorders' own records (the window's shared rule,
    // with every recorder up: a picture within `toleranceMs` of the cursor where its
    // channel has a record then, "NO VIDEO" without a wait sign where it has none),
    // each shown tile in playback, and the timeline with a cursor while a shown channel
    // has records that day. Otherwise what differs, tile by tile.
    std::string pageAtRest(MainWindow& w, qint64 toleranceMs) const
    {
        const playbacktiles::Recorders recorders = {m_sim.get(), m_second.get()};
        playbacktiles::Judging judging;
        judging.toleranceMs = toleranceMs;
        judging.strict = true;
        std::ostringstream out;
        out << playbacktiles::playbackTilesShowTheCursorsTime(w, recorders, judging);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        TimelineView* timeline = w.timeLinePanel()->view();
        const QDateTime cursor = timeline->playbackPosition();
        const QDateTime day = timeline->timelineScene()->currentDay();
        bool recordsThatDay = false;
        for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
            CameraPanel* tile = view->cameraAt(i);
            if (tile == nullptr || !tile->isAssigned()) {
                continue;
            }
            if (!tile->isPlayback()) {
                out << "tile " << i << " (" << tile->channelName().toStdString() << ") is not in playback; ";
                continue;
            }
            const recsim::RecorderSimulator* recorder = playbacktiles::recorderOf(recorders, tile->channel());
            const int channel = static_cast<int>(tile->channel().chan.index());
            recordsThatDay = recordsThatDay ||
                             (day.isValid() && recorder != nullptr &&
                              !recorder->Records().RecordsOfDay(channel, day.toSecsSinceEpoch(), recorder->Now()).empty());
        }
        if (recordsThatDay && !cursor.isValid()) {
            out << "the timeline has no cursor on a day with records; ";
        }
        return out.str();
    }

    std::unique_ptr<recsim::RecorderSimulator> m_second;
    recsim::Config m_stoppedConfig;
    std::string m_byName;
};

}  // namespace

// A 3x3 (or 4x4) tab of 5 or 6 cameras under a limit of 4, or of 10 under a limit of 9
// (more channels on a page than the timeline has lines), paged forward, back and
// forward again: each page's tiles come to rest at the cursor's time. A page of one
// camera among them is the case an operator once saw stay at "NO VIDEO" with its wait
// sign, with no record play asked for it.
TEST_F(PlaybackPagingWindowTest, EachPagesTilesPlayFromTheCursorsTime)
{
    enum class Cursor { Recorded, GapOfTheLastCamera };
    // Rested: each page comes to rest before the next click. Rapid: forward, back and
    // forward at once. Early: the next page at once after PLAYBACK, before the cursor
    // is set, and back and forward once it is.
    // TabAway: another tab shown while on page 2, and this one again. Expanded: the
    // last tile of page 1 expanded, then paged one tile at a time. Dropped: a camera
    // dropped into page 2 once it plays. Played: PLAY on page 2 of a paused tab.
    // Restarted1, Restarted2: the recorder restarted on its port while page 1 (2) shows.
    // Late: PLAYBACK and the next page while the recorder is away; it comes back then.
    enum class Paging { Rested, Rapid, Early, TabAway, Expanded, Dropped, Played, Restarted1, Restarted2, Late };
    const std::vector<int> five = {0, 1, 2, 3, 4};
    const std::vector<int> six = {0, 1, 2, 3, 4, 5};
    const std::vector<int> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* what;
        int grid;
        std::vector<int> cells;
        int daysBack;
        Cursor cursor;
        bool playing;
        Paging paging;
        bool waitForLive;
        uint32_t answerDelayMs;
        bool holdRecordPlays;
        int firstChannels = 0;  // a second recorder serves the cameras past these
        bool lastRecordsNothing = false;
        bool byName = false;  // the recorder stored by a host name
        int limit = 4;
    } cases[] = {
        {"3x3, 5 cameras, paused, the day before", 3, five, 1, Cursor::Recorded, false, Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, playing, the day before", 3, five, 1, Cursor::Recorded, true, Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, paused, today", 3, five, 0, Cursor::Recorded, false, Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, playing, today", 3, five, 0, Cursor::Recorded, true, Paging::Rested, true, 0, false},
        {"3x3, 6 cameras, paused, the day before", 3, six, 1, Cursor::Recorded, false, Paging::Rested, true, 0, false},
        {"3x3, 6 cameras, playing, today", 3, six, 0, Cursor::Recorded, true, Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, paused, in a gap of the last camera", 3, five, 1, Cursor::GapOfTheLastCamera, false,
         Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, playing, in a gap of the last camera", 3, five, 1, Cursor::GapOfTheLastCamera, true,
         Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, paused, paged at once", 3, five, 1, Cursor::Recorded, false, Paging::Rapid, true, 0, false},
        {"3x3, 5 cameras, playing, paged at once", 3, five, 0, Cursor::Recorded, true, Paging::Rapid, true, 0, false},
        {"3x3, 5 cameras, paused, paged right after PLAYBACK", 3, five, 1, Cursor::Recorded, false, Paging::Early, true,
         0, false},
        {"3x3, 5 cameras, playing, paged right after PLAYBACK", 3, five, 0, Cursor::Recorded, true, Paging::Early, true,
         0, false},
        {"3x3, 5 cameras, PLAYBACK before the live tiles play", 3, five, 1, Cursor::Recorded, false, Paging::Early,
         false, 0, false},
        {"3x3, 5 cameras, paused, a recorder slow to answer", 3, five, 1, Cursor::Recorded, false, Paging::Rested, true,
         700, false},
        {"3x3, 5 cameras, playing, a recorder slow to answer, paged at once", 3, five, 0, Cursor::Recorded, true,
         Paging::Rapid, true, 700, false},
        {"3x3, 5 cameras, PLAYBACK before the live tiles of a slow recorder play", 3, five, 0, Cursor::Recorded, true,
         Paging::Early, false, 700, false},
        {"3x3, 5 cameras, paused, record plays slow to start", 3, five, 1, Cursor::Recorded, false, Paging::Rested, true,
         0, true},
        {"3x3, 6 cameras, playing, record plays slow to start", 3, six, 0, Cursor::Recorded, true, Paging::Rested, true,
         0, true},
        {"3x3, 5 cameras, paused, a recorder very slow to answer, paged at once", 3, five, 1, Cursor::Recorded, false,
         Paging::Rapid, true, 2500, false},
        {"3x3, 5 cameras, playing, record plays slow to start, paged at once", 3, five, 0, Cursor::Recorded, true,
         Paging::Rapid, true, 0, true},
        {"4x4, 5 cameras, playing, the day before", 4, five, 1, Cursor::Recorded, true, Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, the fifth in the third tile of page 2", 3, {0, 1, 2, 3, 6}, 1, Cursor::Recorded, false,
         Paging::Rested, true, 0, false},
        {"3x3, 5 cameras, the fifth alone on page 3", 3, {0, 1, 2, 3, 8}, 0, Cursor::Recorded, false, Paging::Rested,
         true, 0, false},
        {"3x3, 5 cameras of two recorders, paused, the day before", 3, five, 1, Cursor::Recorded, false,
         Paging::Rested, true, 0, false, 4},
        {"3x3, 5 cameras of two recorders, playing, today", 3, five, 0, Cursor::Recorded, true, Paging::Rested, true, 0,
         false, 4},
        {"3x3, 6 cameras of two recorders, paused, paged at once", 3, six, 1, Cursor::Recorded, false, Paging::Rapid,
         true, 0, false, 4},
        {"3x3, 5 cameras of two recorders, playing, paged right after PLAYBACK", 3, five, 0, Cursor::Recorded, true,
         Paging::Early, true, 0, false, 4},
        {"3x3, 5 cameras, paused, the fifth without records", 3, five, 1, Cursor::Recorded, false, Paging::Rested,
         true, 0, false, 0, true},
        {"3x3, 5 cameras, playing, the fifth without records", 3, five, 0, Cursor::Recorded, true, Paging::Rested,
         true, 0, false, 0, true},
        {"3x3, 6 cameras, playing, the sixth without records", 3, six, 1, Cursor::Recorded, true, Paging::Rested,
         true, 0, false, 0, true},
        {"3x3, 5 cameras, PLAY on page 2, the day before", 3, five, 1, Cursor::Recorded, false, Paging::Played, true, 0,
         false},
        {"3x3, 5 cameras, PLAY on page 2, today", 3, five, 0, Cursor::Recorded, false, Paging::Played, true, 0, false},
        {"3x3, 5 cameras, paused, the recorder restarted on page 1", 3, five, 1, Cursor::Recorded, false,
         Paging::Restarted1, true, 0, false},
        {"3x3, 5 cameras, playing, the recorder restarted on page 1", 3, five, 0, Cursor::Recorded, true,
         Paging::Restarted1, true, 0, false},
        {"3x3, 5 cameras, paused, the recorder restarted on page 2", 3, five, 1, Cursor::Recorded, false,
         Paging::Restarted2, true, 0, false},
        {"3x3, 5 cameras, playing, the recorder restarted on page 2", 3, five, 0, Cursor::Recorded, true,
         Paging::Restarted2, true, 0, false},
        {"3x3, 5 cameras, paused, PLAYBACK and page 2 while the recorder is away", 3, five, 1, Cursor::Recorded,
         false, Paging::Late, true, 0, false},
        {"3x3, 5 cameras, playing, PLAYBACK and page 2 while the recorder is away", 3, five, 0, Cursor::Recorded, true,
         Paging::Late, true, 0, false},
        {"3x3, 5 cameras of a recorder reached by name, paused", 3, five, 1, Cursor::Recorded, false, Paging::Rested,
         true, 0, false, 0, false, true},
        {"3x3, 5 cameras of a recorder reached by name, playing, paged at once", 3, five, 0, Cursor::Recorded, true,
         Paging::Rapid, true, 0, false, 0, false, true},
        {"3x3, 6 cameras of a recorder reached by name, PLAY on page 2", 3, six, 1, Cursor::Recorded, false,
         Paging::Played, true, 0, false, 0, false, true},
        {"4x4, 10 cameras under a limit of 9, paused, the day before", 4, ten, 1, Cursor::Recorded, false,
         Paging::Rested, true, 0, false, 0, false, false, 9},
        {"4x4, 10 cameras under a limit of 9, playing, today", 4, ten, 0, Cursor::Recorded, true, Paging::Rested, true,
         0, false, 0, false, false, 9},
        {"4x4, 10 cameras under a limit of 9, playing, paged at once", 4, ten, 1, Cursor::Recorded, true,
         Paging::Rapid, true, 0, false, 0, false, false, 9},
        {"3x3, 5 cameras, paused, an expanded tile paged", 3, five, 1, Cursor::Recorded, false, Paging::Expanded, true,
         0, false},
        {"3x3, 5 cameras, playing, an expanded tile paged", 3, five, 0, Cursor::Recorded, true, Paging::Expanded, true,
         0, false},
        {"3x3, 5 cameras, paused, a camera dropped into page 2", 3, five, 1, Cursor::Recorded, false, Paging::Dropped,
         true, 0, false},
        {"3x3, 5 cameras, playing, a camera dropped into page 2", 3, five, 0, Cursor::Recorded, true, Paging::Dropped,
         true, 0, false},
        {"3x3, 5 cameras, paused, another tab shown on page 2", 3, five, 1, Cursor::Recorded, false, Paging::TabAway,
         true, 0, false},
        {"3x3, 5 cameras, playing, another tab shown on page 2", 3, five, 0, Cursor::Recorded, true, Paging::TabAway,
         true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recsim::Faults faults;
        faults.answerDelayMs = c.answerDelayMs;
        const int cameras = static_cast<int>(c.cells.size());
        const int lastPage = c.cells.back() / c.limit;
        if (c.firstChannels > 0) {
            ASSERT_NO_FATAL_FAILURE(storeSecondRecorder(cameras - c.firstChannels));
        }
        const auto tune = [&](recsim::Config& config) {
            atRecordersNoon(config);
            if (c.lastRecordsNothing) {
                config.channels.back().recording = false;
            }
        };
        const int channels = c.firstChannels > 0 ? c.firstChannels : cameras + (c.paging == Paging::Dropped ? 1 : 0);
        MainWindow* window = nullptr;
        if (c.byName) {
            m_byName = loggedInWithRecorderByName(channels, tune, faults, window);
        } else {
            window = &loggedInWithRecorder(channels, tune, faults);
        }
        MainWindow& w = *window;
        ASSERT_NO_FATAL_FAILURE(setPlaybackLimit(w, c.limit));
        ASSERT_NO_FATAL_FAILURE(tilesInPlayback(w, c.grid, c.cells, c.waitForLive, [&] {
            if (c.paging == Paging::Late) {
                stopRecorder();
            }
        }));
        CamerasView* view = w.centralPanel()->currentCamerasView();
        QPushButton* next = w.menuPanel()->button("playbackLimitNextBtn");
        QPushButton* prev = w.menuPanel()->button("playbackLimitPrevBtn");
        ASSERT_NE(nullptr, next);
        ASSERT_NE(nullptr, prev);
        const auto page = [&](QPushButton* button, int index) {
            ASSERT_TRUE(button->isVisible() && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(index, view->pageIndex());
        };
        if (c.paging == Paging::Early || c.paging == Paging::Late) {
            ASSERT_NO_FATAL_FAILURE(page(next, 1));
        }
        if (c.paging == Paging::Late) {
            ASSERT_NO_FATAL_FAILURE(startRecorder(1));
        }
        TimeLinePanel* panel = w.timeLinePanel();
        TimelineView* timeline = panel->view();
        TimelineScene* scene = timeline->timelineScene();
        ASSERT_TRUE(waitFor([&] { return scene->currentDay().isValid() && scene->linesCount() > 0; }, 30000));
        const QDateTime now = recorderNow();
        const QDate day = now.date().addDays(-c.daysBack);
        if (scene->currentDay().date() != day) {
            ASSERT_NO_FATAL_FAILURE(showDay(panel, day));
        }
        ASSERT_TRUE(waitFor([&] { return !scene->isLoading(ChannelFullId()) && scene->lineHasRecords(0); }, 60000));

        // Twenty minutes into an hour that every camera recorded (or, for the gap, one
        // the last camera alone left unrecorded), and an hour before the recorder's now
        // at the latest, so that a playing cursor stays within the hour.
        const int last = cameras - 1;
        const auto channelIndex = [&](int camera) {
            return c.firstChannels > 0 && camera >= c.firstChannels ? camera - c.firstChannels : camera;
        };
        const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        int64_t hour = -1;
        for (int64_t h = dayStart + 6 * 3600; h + 3600 <= m_sim->Now() - 3600 && h < dayStart + 86400; h += 3600) {
            bool othersRecorded = true;
            for (int camera = 0; camera < last; ++camera) {
                othersRecorded = othersRecorded && !recsim::RecorderRecordDatabase::IsGap(channelIndex(camera), h);
            }
            const bool lastGap = recsim::RecorderRecordDatabase::IsGap(channelIndex(last), h);
            if (othersRecorded && lastGap == (c.cursor == Cursor::GapOfTheLastCamera)) {
                hour = h;
                break;
            }
        }
        ASSERT_GE(hour, 0) << "no such hour on " << day.toString(Qt::ISODate).toStdString();
        const QDateTime cursor = QDateTime::fromSecsSinceEpoch(hour + 20 * 60, Qt::UTC);
        timeline->setPlaybackPosition(cursor, QStringLiteral("test"));
        ASSERT_EQ(cursor, timeline->playbackPosition());
        bool playing = false;
        const auto play = [&] {
            auto* button = panel->findChild<QPushButton*>(QStringLiteral("playButton"));
            ASSERT_NE(nullptr, button);
            ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
            if (!button->isChecked()) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            ASSERT_TRUE(waitFor([&] { return !timeline->isPaused(); }));
            playing = true;
        };
        if (c.playing) {
            ASSERT_NO_FATAL_FAILURE(play());
        }
        if (c.holdRecordPlays) {
            faults.holdRecordPlays = true;
            m_sim->SetFaults(faults);
        }

        const auto atRest = [&](const char* step) {
            SCOPED_TRACE(step);
            if (c.holdRecordPlays) {
                // The record plays the page asked for stand while the recorder reads its disk.
                QElapsedTimer held;
                held.start();
                waitFor([&] { return held.elapsed() > 3000; }, 10000);
                faults.holdRecordPlays = false;
                m_sim->SetFaults(faults);
            }
            // A recorder reached by name needs a second's pause before each record play,
            // and the page's tiles start theirs one after another: playing, each tile
            // runs up to a second ahead of the next one started, and the cursor follows
            // the last. Paused, they all stand at the cursor.
            qint64 tolerance = playing ? 3000 : 1500;
            if (playing && c.byName) {
                int tiles = 0;
                for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
                    tiles += view->cameraAt(i)->isAssigned() ? 1 : 0;
                }
                tolerance += 1000 * std::max(0, tiles - 1);
            }
            std::string broken;
            EXPECT_TRUE(waitFor([&] {
                broken = pageAtRest(w, tolerance);
                return broken.empty();
            }, 60000)) << broken;
            if (c.paging != Paging::TabAway) {
                EXPECT_EQ(!playing, timeline->isPaused());
            }
            if (c.holdRecordPlays) {
                faults.holdRecordPlays = true;
                m_sim->SetFaults(faults);
            }
        };
        // A page turned with its button, then that page at rest.
        const auto turn = [&](QPushButton* button, int index, const char* step) {
            ASSERT_NO_FATAL_FAILURE(page(button, index));
            ASSERT_NO_FATAL_FAILURE(atRest(step));
        };
        switch (c.paging) {
        case Paging::Rested:
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            for (int i = 1; i <= lastPage; ++i) {
                ASSERT_NO_FATAL_FAILURE(turn(next, i, "forward"));
            }
            ASSERT_NO_FATAL_FAILURE(turn(prev, lastPage - 1, "back"));
            ASSERT_NO_FATAL_FAILURE(turn(next, lastPage, "the last page again"));
            break;
        case Paging::Played:
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2"));
            ASSERT_NO_FATAL_FAILURE(play());
            ASSERT_NO_FATAL_FAILURE(atRest("page 2 playing"));
            ASSERT_NO_FATAL_FAILURE(turn(prev, 0, "page 1 playing"));
            break;
        case Paging::Restarted1:
        case Paging::Restarted2: {
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            if (c.paging == Paging::Restarted2) {
                ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2"));
            }
            ASSERT_NO_FATAL_FAILURE(stopRecorder());
            ASSERT_NO_FATAL_FAILURE(startRecorder(1));
            ASSERT_NO_FATAL_FAILURE(atRest("the recorder back"));
            if (c.paging == Paging::Restarted1) {
                ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2"));
            } else {
                ASSERT_NO_FATAL_FAILURE(turn(prev, 0, "page 1"));
                ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2 again"));
            }
            break;
        }
        case Paging::Expanded:
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            view->expandCamera(view->cameraAt(3));
            ASSERT_TRUE(view->isExpanded());
            ASSERT_EQ(3, view->pageIndex());
            ASSERT_NO_FATAL_FAILURE(atRest("the fourth tile expanded"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 4, "the fifth tile"));
            ASSERT_NO_FATAL_FAILURE(turn(prev, 3, "the fourth tile again"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 4, "the fifth tile again"));
            break;
        case Paging::Dropped: {
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2"));
            const ChannelInfo dropped = channel(cameras);
            ASSERT_FALSE(dropped.id.is_nil());
            std::unique_ptr<QMimeData> data(createChannelMimeData(dropped, 0));
            ASSERT_TRUE(view->dropChannelData(view->cameraAt(5), data.get(), QStringLiteral("test"), true));
            ASSERT_NO_FATAL_FAILURE(atRest("page 2 with the camera dropped"));
            ASSERT_NO_FATAL_FAILURE(turn(prev, 0, "page 1 again"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2 again"));
            break;
        }
        case Paging::TabAway: {
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2"));
            const int index = w.centralPanel()->currentIndex();
            emit w.tabPanel()->tabAddRequested();
            ASSERT_NE(view, w.centralPanel()->currentCamerasView());
            w.tabPanel()->tabBar()->setCurrentIndex(index);
            ASSERT_EQ(view, w.centralPanel()->currentCamerasView());
            ASSERT_EQ(1, view->pageIndex());
            ASSERT_NO_FATAL_FAILURE(atRest("page 2 shown again"));
            break;
        }
        case Paging::Rapid:
            ASSERT_NO_FATAL_FAILURE(atRest("page 1"));
            ASSERT_NO_FATAL_FAILURE(page(next, 1));
            ASSERT_NO_FATAL_FAILURE(page(prev, 0));
            ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2 after forward, back and forward"));
            break;
        case Paging::Early:
        case Paging::Late:
            ASSERT_NO_FATAL_FAILURE(atRest("page 2"));
            ASSERT_NO_FATAL_FAILURE(turn(prev, 0, "page 1"));
            ASSERT_NO_FATAL_FAILURE(turn(next, 1, "page 2 again"));
            break;
        }
        restart();
    }
}

// A playback limit chosen in Client Setup while a playback tab plays waits for the next
// PLAYBACK (or for the tab to be shown again when it pages nothing): the pages turned
// meanwhile keep the grid and the step they were set up with, so that no camera drops
// out of reach between two pages, and unticking the limit leaves the pages as they are.
TEST_F(PlaybackPagingWindowTest, ALimitChosenWhilePlayingWaitsForTheNextPlayback)
{
    const struct {
        const char* what;
        int grid;
        int cameras;
        int before;
        int chosen;  // 0: the box unticked
        int pageGrid;  // the grid of the pages that run on (0: no paging)
        int secondPage;  // the first tile of the second page
        int pageGridAfter;  // the same after LIVE and PLAYBACK
        int secondPageAfter;
    } cases[] = {
        {"3x3, 5 cameras, the limit of 4 unticked", 3, 5, 4, 0, 2, 4, 0, 0},
        {"3x3, 5 cameras, 4 made 9", 3, 5, 4, 9, 2, 4, 0, 0},
        {"4x4, 10 cameras, 9 made 4", 4, 10, 9, 4, 3, 9, 2, 4},
        {"3x3, 5 cameras, 9 made 4", 3, 5, 9, 4, 0, 0, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = loggedInWithRecorder(c.cameras, [](recsim::Config& config) { atRecordersNoon(config); });
        ASSERT_NO_FATAL_FAILURE(setPlaybackLimit(w, c.before));
        CamerasView* view = w.centralPanel()->currentCamerasView();
        w.centralPanel()->changeViewCamerasLayout(CameraLayout(c.grid, QStringLiteral("grid")), view->id());
        std::vector<CameraPanel*> tiles;
        for (int i = 0; i < c.cameras; ++i) {
            tiles.push_back(assign(view, i, i));
        }
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(tiles.begin(), tiles.end(), [](CameraPanel* t) { return t->isPlaying(); });
        }, 30000));
        QPushButton* live = w.menuPanel()->button("liveButton");
        QPushButton* playback = w.menuPanel()->button("playbackButton");
        QPushButton* next = w.menuPanel()->button("playbackLimitNextBtn");
        QPushButton* prev = w.menuPanel()->button("playbackLimitPrevBtn");
        QTest::mouseClick(playback, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->isPlaybackMode(); }));

        // The operator's choice, through the application menu's "Client Setup": Apply,
        // then the close button.
        bool applied = false;
        {
            ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
                auto* check = d.findChild<QCheckBox*>(QStringLiteral("playbackLimitCheck"));
                auto* list = d.findChild<QComboBox*>(QStringLiteral("playbackLimitList"));
                auto* apply = d.findChild<QPushButton*>(QStringLiteral("applyButton"));
                auto* close = d.findChild<QPushButton*>(QStringLiteral("closeButton"));
                if (!check || !list || !apply || !close) {
                    ADD_FAILURE() << "Client Setup without its playback limit, Apply or close button";
                    return 0;
                }
                check->setChecked(c.chosen != 0);
                if (c.chosen != 0) {
                    list->setCurrentText(QString::number(c.chosen));
                }
                apply->click();
                close->click();
                applied = true;
                return d.result();
            });
            w.menuPanel()->appMenu()->clientSetupAction()->trigger();
            ASSERT_TRUE(waitFor([&] { return applied; }));
        }
        ASSERT_EQ(c.chosen, m_controller->userSession()->setting(QStringLiteral("cs_playback_limit")).toInt());

        // The tab pages on as it did.
        const auto shows = [&](int grid, int start, const char* step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(grid, view->layout().resolution());
            EXPECT_EQ(start, view->visibleStart());
            for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
                EXPECT_TRUE(view->cameraAt(i)->isVisible()) << "tile " << i;
            }
        };
        EXPECT_EQ(c.pageGrid != 0, view->isPlaybackLimitActive());
        EXPECT_EQ(c.pageGrid != 0, next->isVisible());
        if (c.pageGrid != 0) {
            ASSERT_TRUE(next->isEnabled());
            QTest::mouseClick(next, Qt::LeftButton);
            shows(c.pageGrid, c.secondPage, "the second page");
            ASSERT_TRUE(prev->isEnabled());
            QTest::mouseClick(prev, Qt::LeftButton);
            shows(c.pageGrid, 0, "the first page again");
        } else {
            shows(c.grid, 0, "all cameras");
        }

        // LIVE and PLAYBACK: the chosen limit pages the tab.
        QTest::mouseClick(live, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->isLiveMode(); }));
        shows(c.grid, 0, "live");
        QTest::mouseClick(playback, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->isPlaybackMode(); }));
        EXPECT_EQ(c.pageGridAfter != 0, view->isPlaybackLimitActive());
        EXPECT_EQ(c.pageGridAfter != 0, next->isVisible());
        if (c.pageGridAfter != 0) {
            shows(c.pageGridAfter, 0, "the new first page");
            ASSERT_TRUE(next->isEnabled());
            QTest::mouseClick(next, Qt::LeftButton);
            shows(c.pageGridAfter, c.secondPageAfter, "the new second page");
        } else {
            shows(c.grid, 0, "all cameras after PLAYBACK");
        }
        restart();
    }
}
