// Walks through the real main window as an operator would, the rules checked after
// every step: fixed walks that once broke a rule, and seeded random walks for a
// bounded time. A random walk that breaks a rule prints its seed and the shortest
// list of steps that still breaks it, ready to become a fixed walk below. Each fixed
// walk is a test case of its own (FixedWalksN/FixedWalkTest.KeepsTheRules/NN_...), in
// four groups that walk.cmake runs as ctest entries of their own.
//
// Settings (environment): QUOREL_WALK_SECONDS time for random walks (default 150),
// QUOREL_WALK_SEED first seed (default from the clock), QUOREL_WALK_STEPS steps per
// walk (default 30), QUOREL_WALK_CHECKERS the rules to check (comma-separated, "all";
// default the ones below), QUOREL_WALK_SHRINK_SECONDS time to shrink a failing walk
// (default 300), QUOREL_WALK_VERBOSE=1 prints each step, QUOREL_WALK_REPLAY a walk to
// replay (steps separated by ";").

#include "OperatorWalk.h"
#include "RecorderRecordDatabase.h"

#include <QProcessEnvironment>

#include <cctype>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The rules the CI walks enforce: every rule.
const QStringList kCiCheckers = walk::OperatorWalkFixture::allCheckers();

using walk::Steps;

struct FixedWalk
{
    const char* name;
    QStringList checkers;
    Steps steps;
};

// Walks that once broke a rule, and must hold now.
const FixedWalk kFixedWalks[] = {
    {"tabs switched, days chosen, seeks and speeds in playback keep the pictures at the cursor's time",
     {QStringLiteral("time"), QStringLiteral("orphans")},
     {"drop 0 0", "add-tab", "drop 1 0", "playback", "day 1", "switch 0", "playback", "seek 30", "switch 1", "speed 3",
      "day 8", "day 0", "seek 200", "pause", "speed 5", "play"}},
    {"a seek in paused playback beside a tile whose recorder refuses its login moves the pictures with the cursor",
     {QStringLiteral("time")},
     {"drop2 0 0", "refuse2", "double-click 0", "playback", "seek 74"}},
    {"a playback tile whose channel the recorder no longer reports keeps its words through a language change",
     {QStringLiteral("tile-times")},
     {"playback", "late2", "drop 51 68", "drop 16 4", "playback", "live", "select 186", "drop2 231 112", "fewer2",
      "playback", "language 221"}},
    {"a live tab whose recorder came back shows no busy sign while its tiles play",
     {QStringLiteral("signs"), QStringLiteral("controls")},
     {"drop 0 0", "double-click 1", "recorder-kill", "recorder-restart", "add-tab", "drop 2 0", "switch 0"}},
    {"a bookmark saved in playback keeps the tab's live state, and opening it gives that state",
     {QStringLiteral("store"), QStringLiteral("signs")},
     {"layout 2", "double-click 0", "double-click 1", "playback", "layout 1", "bookmark-save 0", "live", "clear 0",
      "bookmark-open 0", "playback", "bookmark-open 0"}},
    {"a camera added to the tab left for one closed while current brings the PTZ panel", {QStringLiteral("panels")},
     {"add-tab", "double-click 3", "close-tab 1", "double-click 0"}},
    {"a camera dropped after a recorder's form was saved streams, also after a language change",
     {QStringLiteral("stream")},
     {"recorder-edit", "drop 3 0", "language 1"}},
    {"a tile on the next playback page streams nothing", {QStringLiteral("stream")},
     {"layout 3", "drop 0 4", "playback"}},
    {"a tile on the playback page turned to streams, as that page shows it", {QStringLiteral("stream")},
     {"layout 3", "drop 2 4", "playback", "page 0", "watch"}},
    {"a closed tab leaves no camera rows", {QStringLiteral("orphans")}, {"add-tab", "drop 0 0", "close-tab 1"}},
    {"a tab saved as a bookmark leaves no camera rows", {QStringLiteral("orphans")}, {"drop 0 0", "bookmark-save 0"}},
    {"a camera dropped on a playback tab is not stored over the live one",
     {QStringLiteral("store")},
     {"drop 0 0", "playback", "drop 1 0"}},
    {"a tab grown after another tab closed is stored", {QStringLiteral("store")},
     {"double-click 0", "add-tab", "close-tab 1", "double-click 1"}},
    {"a tab grown after its export tab closed is stored", {QStringLiteral("store")},
     {"drop 0 0", "export-open", "export-close", "double-click 1"}},
    {"a layout chosen in playback is not stored over the live one",
     {QStringLiteral("store")},
     {"layout 2", "double-click 0", "double-click 1", "double-click 2", "double-click 3", "playback", "layout 1"}},
    {"after a login only the current tab streams",
     {QStringLiteral("stream")},
     {"drop 0 0", "add-tab", "drop 1 0", "relogin"}},
    {"a camera dropped on a playback tab brings no PTZ panel", {QStringLiteral("panels")}, {"playback", "drop 0 0"}},
    {"the play button does not say playing for a recorder that is down",
     {QStringLiteral("controls")},
     {"drop 0 0", "playback", "recorder-kill", "play"}},
    {"after a recorder is edited only the current tab streams",
     {QStringLiteral("stream")},
     {"double-click 0", "add-tab", "recorder-edit", "drop 3 0"}},
    {"a deleted recorder's tile offers no PTZ panel",
     {QStringLiteral("panels")},
     {"drop 0 0", "select 0", "recorder-delete"}},
    {"a tab going to playback just as its recorder went down keeps its stored cameras",
     {QStringLiteral("store")},
     {"drop 52 24", "select 142", "close-tab 198", "live", "drop 133 148", "language 133", "recorder-kill",
      "playback"}},
    {"a tile on a playback tab's second page streams nothing",
     {QStringLiteral("stream")},
     {"layout 3", "clear 14", "double-click 221", "drop 80 103", "playback"}},
    {"a tab whose recorder was edited while down shows its camera after a login",
     {QStringLiteral("store")},
     {"double-click 0", "recorder-kill", "recorder-edit", "relogin"}},
    // Found with the recorder quick to report: the camera dropped with what the client
    // knew of it just after the recorder came back, before its channel report.
    {"the fisheye camera dropped before its recorder told its kind gets no PTZ panel, and the fisheye panel once "
     "told",
     {QStringLiteral("panels")},
     {"drop 232 154", "recorder-delete", "relogin", "slow-reports", "recorder-add", "bookmark-save 204",
      "drop 28 11", "double-click 141", "add-tab", "double-click 33", "drop 78 7", "switch 88", "drop 63 70",
      "slow-reports", "select 70"}},
    {"a fisheye camera's stored tile after a login gets the fisheye panel once its kind is told",
     {QStringLiteral("panels")},
     {"drop 3 0", "slow-reports", "relogin", "select 0", "slow-reports"}},
    {"a bookmark opened while an export tab is current shows in the tab it replaced, and that tab is current",
     {QStringLiteral("store"), QStringLiteral("orphans")},
     {"drop 161 52", "bookmark-save 69", "export-open", "bookmark-open 68"}},
    {"the second user's first tab, in the layout of the first user's last one, is stored as it shows",
     {QStringLiteral("store")},
     {"drop 110 65", "double-click 139", "user"}},
    {"the only tab closed is emptied by the operator's hand", {QStringLiteral("kept")},
     {"live", "drop 71 37", "close-tab 8"}},
    {"a bookmark opened in place of the tab of a running export leaves the busy sign on the export's tab",
     {QStringLiteral("signs")},
     {"drop 0 0", "bookmark-save 0", "export-open", "bookmark-open 0"}},
    {"a bookmark opened in place of the first tab leaves the playback sign on the playback tab after it",
     {QStringLiteral("signs")},
     {"bookmark-save 85", "add-tab", "playback", "switch 106", "bookmark-open 190"}},
    {"a tab whose recorder answers late keeps its cameras through a layout chosen before the rights came",
     {QStringLiteral("kept"), QStringLiteral("store")},
     {"layout 2", "double-click 0", "double-click 1", "double-click 2", "double-click 3", "slow-answers", "relogin",
      "layout 3", "relogin"}},
    {"a logout from an export tab whose cameras tab was closed ends the session without a tab made for it",
     {QStringLiteral("store"), QStringLiteral("signs")},
     {"double-click 0", "export-open", "close-tab 0", "relogin"}},
    {"a recorder deleted and added again by a user who left before it answered keeps the other user's tab",
     {QStringLiteral("store"), QStringLiteral("kept")},
     {"double-click 176", "live", "drop 25 231", "user", "recorder-delete", "slow-answers", "recorder-add", "user"}},
    {"a quick replay left for an export tab leaves its tile live on its tab", {QStringLiteral("replay")},
     {"drop 0 0", "quick-replay 0 2", "export-open", "switch 0"}},
    {"a quick replay still waiting for its records ends when its tab is left for another live tab",
     {QStringLiteral("replay")},
     {"drop 90 162", "tool-tab", "live", "drop2 66 237", "quick-replay 41 48", "switch 179"}},
    {"a quick replay on a tile of the tab shown ends when that tab is closed and the other one is shown",
     {QStringLiteral("replay")},
     {"drop2 14 175", "add-tab", "drop2 23 121", "quick-replay 120 224", "close-tab 53"}},
    {"a tab the set-up tool wrote keeps the cameras of a recorder that logs in after the other",
     {QStringLiteral("store"), QStringLiteral("kept")},
     {"late2", "tool-tab", "layout 3", "relogin"}},
    {"a recorder moved to another port keeps its cameras, stored at its new address",
     {QStringLiteral("kept"), QStringLiteral("store"), QStringLiteral("ghosts")},
     {"drop2 0 0", "double-click2 1", "move2", "relogin"}},
    {"a recorder back with fewer channels, then all again, leaves every tab its cameras",
     {QStringLiteral("kept"), QStringLiteral("store")},
     {"layout 3", "double-click2 0", "double-click2 1", "double-click2 6", "double-click2 8", "add-tab", "fewer2",
      "relogin", "switch 1", "fewer2", "switch 0", "double-click2 2"}},
    {"a recorder saved at the second workstation leaves the admin's login of it readable and named",
     {QStringLiteral("logins")},
     {"user", "ws2-save", "user"}},
    {"what is changed after the database connection was cut is stored",
     {QStringLiteral("store"), QStringLiteral("kept")},
     {"drop 0 0", "db-cut", "drop 1 1", "relogin", "db-cut", "relogin", "double-click 2"}},
    {"an export across midnight at the speed of the wire writes what its result says",
     {QStringLiteral("exports"), QStringLiteral("kept")},
     {"double-click2 0", "double-click 1", "wire2", "export-open", "export-cancel", "export-days 1", "playback"}},
    {"an interval typed across days in the export form stays through a visit to another tab and is what Start writes",
     {QStringLiteral("export-form"), QStringLiteral("exports")},
     {"double-click2 0", "double-click2 1", "wire2", "export-open", "export-visit 1", "export-visit 2"}},
    {"an export tab closed before another was opened leaves the new tab's typed interval alone",
     {QStringLiteral("export-form")},
     {"login-playback", "fewer2", "relogin", "drop 220 6", "export-open", "close-tab 49", "export-open",
      "export-visit 181"}},
    {"a save at the second workstation marks only the recorder it saved as that workstation's",
     {QStringLiteral("logins")},
     {"slow-answers", "playback", "recorder-edit", "user", "ws2-save"}},
    {"the second user's first login at the second workstation leaves the other recorders readable",
     {QStringLiteral("logins")},
     {"user", "ws2-save"}},
    {"the second user's own client at the second workstation, beside the window as either user, leaves each "
     "user's tabs, recorders and logins as stored",
     {QStringLiteral("store"), QStringLiteral("kept"), QStringLiteral("logins"), QStringLiteral("ghosts"),
      QStringLiteral("stream"), QStringLiteral("orphans")},
     {"user", "double-click 0", "double-click 1", "ws2-save", "user", "user", "ws2-save2", "ws2-start", "drop 2 0",
      "add-tab", "double-click 1", "user", "drop 2 0", "layout 2", "ws2-stop", "user", "ws2-start", "relogin",
      "switch 0", "drop 3 1", "ws2-stop", "user", "user"}},
    {"a recorder deleted by one user is gone for the other, who cannot place its cameras",
     {QStringLiteral("ghosts"), QStringLiteral("store")},
     {"drop 22 21", "playback", "db-cut", "slow-link2", "live", "recorder-delete", "refuse2", "tool-tab", "user",
      "relogin", "close-tab 11", "close-tab 133", "layout 2", "drop 3 116"}},
    {"a recorder deleted by one user leaves no camera of it in the stored tab of the other, who is not logged in",
     {QStringLiteral("ghosts")},
     {"drop 0 0", "user", "drop 1 0", "recorder-delete"}},
    {"the other user, logged in after a recorder's deletion, stores none of its cameras", {QStringLiteral("ghosts")},
     {"recorder-delete", "layout 4", "user", "drop 86 170"}},
    {"a recorder deleted at the second workstation while the window holds it leaves no session, stream or stored "
     "camera of it after a logout",
     {QStringLiteral("ghosts"), QStringLiteral("stream"), QStringLiteral("store"), QStringLiteral("kept")},
     {"drop 0 0", "double-click 1", "add-tab", "drop 2 0", "ws2-delete", "user", "user", "drop2 0 0", "layout 2"}},
    {"a camera dropped into a playback tab on a day gone has its line's bars painted beside the other line's",
     kCiCheckers,
     {"playback", "layout 3", "double-click 103", "drop 44 92", "day 86", "layout 2", "drop 174 205"}},
    {"a camera renamed as its recorder goes down is named so on its tile", {QStringLiteral("labels")},
     {"drop 173 223", "recorder-kill", "rename-camera 187 56"}},
    {"cameras renamed in the tree are named so on their tiles", {QStringLiteral("labels")},
     {"double-click 0", "rename-camera 0 0", "double-click2 1", "rename-camera 1 1", "relogin"}},
    {"the second user's camera names stay on their tiles after they edit their recorder", {QStringLiteral("labels")},
     {"user", "recorder-edit", "drop 1 0"}},
    {"the second user's camera placed on a tile just after their recorder went down keeps their name",
     {QStringLiteral("labels")},
     {"user", "recorder-kill", "double-click 38"}},
    {"a camera edited while its recorder's report is late keeps the name it had on its tile",
     {QStringLiteral("labels")},
     {"slow-reports", "recorder-edit", "drop 40 114"}},
    {"a playback tile of a recorder that refuses its login says its word in the language chosen",
     {QStringLiteral("time"), QStringLiteral("tile-times")},
     {"layout 2", "drop2 2 0", "refuse2", "playback", "drop 1 1", "language 1"}},
    {"the calendar marks the recorder's new day past its midnight, and PLAYBACK after a new login opens before the "
     "latest record",
     {QStringLiteral("calendar-days"), QStringLiteral("login-cursor")},
     {"drop 0 0", "playback", "midnight-passes", "login-playback"}},
    // What an operator once saw stay at "NO VIDEO" with its wait sign: the second page,
    // of one camera, under the playback limit of 4.
    {"live tiles keep their recorder's time while an export into a slow folder runs",
     {QStringLiteral("tile-times"), QStringLiteral("exports")},
     {"layout 2", "drop 0 0", "drop 1 1", "drop 2 2", "drop 3 3", "slow-folder", "export-open", "switch 0", "select 1",
      "select 2", "select 3", "select 0"}},
    {"a page of one camera of the second recorder plays from the cursor's time, paused and playing",
     {QStringLiteral("time"), QStringLiteral("tile-times"), QStringLiteral("controls")},
     {"layout 3", "drop 0 0", "drop 1 1", "drop 2 2", "drop 3 3", "drop2 0 4", "playback", "page 0", "play", "page 1",
      "pause", "play", "page 0"}},
    {"a grid chosen while the recorder, back from a drop, holds its rights and status keeps the tab's cameras",
     {QStringLiteral("store"), QStringLiteral("kept")},
     {"layout 2", "drop 0 0", "drop 1 1", "drop 2 2", "drop 3 3", "held-drop 3", "held-drop 2"}},
    // Paused on the recorder's oldest day, on the picture it sent while it still held
    // that day, as its midnight drops it.
    {"a picture the recorder sent of its oldest day stays on the paused tiles past the midnight that drops the day",
     kCiCheckers,
     {"db-cut", "drop 162 136", "double-click 150", "login-playback", "select 108", "day 105", "midnight-passes"}},
    // Played on there: the pictures the recorder sent before its midnight come first,
    // then the play asks for more.
    {"a record play of the recorder's oldest day, played on past the midnight that drops the day, brings the tiles "
     "nothing of it",
     kCiCheckers,
     {"db-cut", "drop 162 136", "double-click 150", "login-playback", "select 108", "day 105", "midnight-passes",
      "play", "watch 4"}},
    // Seconds of play, so that the timeline has reported a position in a later second
    // than the one the record plays began at.
    {"a pause after seconds of play at 1x holds the picture on show on every tile, and play goes on from there",
     kCiCheckers,
     {"layout 2", "drop 0 0", "drop 1 1", "playback", "play", "watch 4", "pause", "play", "watch 2", "pause"}},
    {"a pause after seconds of play at 4x holds the picture on show on every tile", kCiCheckers,
     {"layout 2", "drop 0 0", "drop 1 1", "playback", "speed 4", "play", "watch 12", "pause"}},
    // The recorder's oldest day shown at the logout: PLAYBACK after the next login opens on
    // the latest record's day, also once the recorder's midnight has dropped that day.
    {"PLAYBACK after a new login opens before the latest record, not on the oldest day shown before",
     kCiCheckers,
     {"drop 162 136", "login-playback", "day 105", "login-playback"}},
    {"PLAYBACK after a new login opens before the latest record, not on the day the recorder's midnight dropped",
     kCiCheckers,
     {"drop 162 136", "login-playback", "day 105", "midnight-passes", "login-playback"}},
    // Two recorders, one past its midnight and one in its morning, whose lines answer in
    // either order: the cursor placed by the first answer goes on to the latest record
    // of all of them.
    {"PLAYBACK after a new login opens before the latest record of all the lines, whichever recorder answers first",
     kCiCheckers,
     {"recorder-kill", "add-tab", "recorder-restart", "drop2 24 203", "export-open", "playback", "close-tab 212",
      "drop 166 128", "seek 97", "login-playback", "drop 40 93", "tool-tab", "drop2 7 12", "select 203", "late2",
      "language 116", "relogin", "export-open", "export-visit 99", "midnight-passes", "export-close", "drop 95 210",
      "login-playback"}},
    // Times typed past one recorder's clock where the other has records, paused and
    // playing: that recorder's tiles say "NO VIDEO" and never pull the cursor back to the
    // pictures they showed before.
    {"A time typed past one recorders clock leaves the cursor there beside its tiles without records",
     kCiCheckers,
     {"layout 2", "drop 0 0", "drop2 0 1", "drop 1 2", "drop2 1 3", "playback", "seek-apart 37", "play", "seek-apart 121",
      "pause", "seek-apart 200", "play", "seek 3"}},
};

// Holds every picture between its player's queue and its windows, as a drawing that
// stalls would, until it goes (or a minute has passed, so that no player waits for
// ever); what it shares with the players' threads outlives it, as one may still leave
// the gate after it.
class HeldPictures
{
public:
    HeldPictures()
        : m_gate(std::make_shared<Gate>())
    {
        const std::shared_ptr<Gate> gate = m_gate;
        rsplay::SetBeforeDecode([gate] {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->released.wait_for(lock, std::chrono::seconds(60), [&] { return gate->open; });
        });
    }

    ~HeldPictures()
    {
        rsplay::SetBeforeDecode({});
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->open = true;
        m_gate->released.notify_all();
    }

    HeldPictures(const HeldPictures&) = delete;
    HeldPictures& operator=(const HeldPictures&) = delete;

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
    };
    std::shared_ptr<Gate> m_gate;
};

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

class OperatorWalkTest : public walk::OperatorWalkFixture
{
protected:
    static QStringList checkersFromEnvironment()
    {
        const QString named = qEnvironmentVariable("QUOREL_WALK_CHECKERS");
        if (named.isEmpty()) {
            return kCiCheckers;
        }
        if (named == QLatin1String("all")) {
            return allCheckers();
        }
        return named.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    void runFixed(const FixedWalk& fixed)
    {
        SCOPED_TRACE(fixed.name);
        Options options;
        options.checkers = fixed.checkers;
        options.verbose = qEnvironmentVariableIntValue("QUOREL_WALK_VERBOSE") != 0;
        options.showSkipped = true;
        const walk::Failure failure = replay(fixed.steps, options);
        EXPECT_FALSE(failure.failed()) << "after step " << failure.step << " \""
                                       << fixed.steps.value(failure.step).toStdString() << "\": rule "
                                       << failure.checker.toStdString() << ": " << failure.finding.toStdString();
    }
};

class FixedWalkTest : public OperatorWalkTest, public ::testing::WithParamInterface<const FixedWalk*>
{
};

// Each fixed walk a case of its own, named by its place in the list and the first
// words of what it shows: "07_a_camera_dropped_after_a".
std::string fixedWalkName(const ::testing::TestParamInfo<const FixedWalk*>& info)
{
    const int place = static_cast<int>(info.param - kFixedWalks);
    std::string name = (place < 10 ? "0" : "") + std::to_string(place);
    int words = 0;
    bool gap = true;
    for (const char* c = info.param->name; *c; ++c) {
        const bool letter = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (letter && gap && ++words > 5) {
            break;
        }
        if (letter) {
            name += gap ? "_" + std::string(1, *c) : std::string(1, *c);
        }
        gap = !letter;
    }
    return name;
}

// The fixed walks in four groups, each a ctest entry of its own (walk.cmake), so that
// no entry runs for half an hour on a busy machine: the first walk of each group, where
// the groups took about the same time (3.5 minutes each beside one another); walks
// added at the end go to the last.
constexpr int kGroupStarts[] = {0, 24, 42, 59};

std::vector<const FixedWalk*> fixedWalks(int group)
{
    const int count = static_cast<int>(std::size(kFixedWalks));
    const int groups = static_cast<int>(std::size(kGroupStarts));
    const int end = group + 1 < groups ? kGroupStarts[group + 1] : count;
    std::vector<const FixedWalk*> out;
    for (int i = kGroupStarts[group]; i < end; ++i) {
        out.push_back(&kFixedWalks[i]);
    }
    return out;
}

}  // namespace

TEST_P(FixedWalkTest, KeepsTheRules)
{
    runFixed(*GetParam());
}

INSTANTIATE_TEST_SUITE_P(FixedWalks1, FixedWalkTest, ::testing::ValuesIn(fixedWalks(0)), fixedWalkName);
INSTANTIATE_TEST_SUITE_P(FixedWalks2, FixedWalkTest, ::testing::ValuesIn(fixedWalks(1)), fixedWalkName);
INSTANTIATE_TEST_SUITE_P(FixedWalks3, FixedWalkTest, ::testing::ValuesIn(fixedWalks(2)), fixedWalkName);
INSTANTIATE_TEST_SUITE_P(FixedWalks4, FixedWalkTest, ::testing::ValuesIn(fixedWalks(3)), fixedWalkName);

// The checkers themselves: each one sees a breach made on purpose through the real
// window, in a world where its rule held a moment before, so that a checker that can
// never fail does not pass for a rule that holds. Every rule has a case.
TEST_F(OperatorWalkTest, EachCheckerSeesABreachMadeOnPurpose)
{
    ASSERT_TRUE(beginWorld());
    ASSERT_TRUE(runStep(QStringLiteral("drop 0 0")));
    for (const QString& name : allCheckers()) {
        EXPECT_EQ(QString(), settledCheck(name, 20000)) << name.toStdString();
    }
    QDateTime inGap;
    std::unique_ptr<HeldPictures> heldPictures;
    const auto firstTile = [&](int tab) -> CameraPanel* {
        CamerasView* view = camerasView(views(), tab);
        return view ? view->cameraAt(0) : nullptr;
    };
    // A picture of a time its recorder holds on the first tile, its recorder answering.
    const auto playsARecordedTime = [&] {
        CameraPanel* t = firstTile(0);
        const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
        return cursor.isValid() && t && t->isPlayback() && t->existingIndicatorPanel() && t->currentTime().isValid() &&
               recorderReady() && playbacktiles::heldAt(*m_sim, t->channel(), cursor, 1000) == playbacktiles::Held::Record &&
               t->existingIndicatorPanel()->form().timestampLabel->text() != liveWord();
    };
    const struct
    {
        const char* checker;
        const char* what;
        Steps steps;
        std::function<bool()> ready;  // the world has come to the state the breach needs
        std::function<void()> breach;
    } cases[] = {
        {"store", "a tab's camera rows gone", {"drop 0 0"}, {},
         [&] { TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewCameras\"")); }},
        {"store", "a bookmark just saved holds other cameras than its tab", {"drop 0 0", "bookmark-save 0"}, {},
         [&] {
             TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewCameras\" c USING public.\"Views\" v "
                                              "WHERE v.id = c.\"ViewId\" AND v.\"IsBookmark\""));
         }},
        {"store", "a bookmark just opened holds other cameras than it gave",
         {"drop 0 0", "bookmark-save 0", "clear 0", "bookmark-open 0"}, {},
         [&] {
             TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewCameras\" c USING public.\"Views\" v "
                                              "WHERE v.id = c.\"ViewId\" AND v.\"IsBookmark\""));
         }},
        {"kept", "a tab's camera taken away by no step", {"drop 0 0", "select 0"}, {},
         [&] { current()->removeCameraAt(0); }},
        {"orphans", "a camera row of no view", {"drop 0 0"}, {},
         [&] {
             TestDatabase::run(QStringLiteral("INSERT INTO public.\"ViewCameras\" (\"ViewId\", viewpos, chanuuid, "
                                              "endpoint) VALUES (-7, 0, 'x', 'y')"));
         }},
        {"panels", "the PTZ panel turned against the decision", {"drop 0 0"}, {},
         [&] { w().leftPanel()->ptzPanel()->setVisible(!w().leftPanel()->ptzPanel()->isVisibleTo(w().leftPanel())); }},
        {"stream", "a hidden tab's tile streaming", {"drop 0 0", "add-tab", "drop 1 0"},
         [&] { return firstTile(1) && firstTile(1)->isPlaying() && firstTile(0) && firstTile(0)->hasConnection(); },
         [&] {
             CameraPanel* hidden = firstTile(0);
             hidden->connection()->play(false, hidden->streamType(), 1);
         }},
        {"stream", "a session kept of a recorder its user no longer stores", {"drop 0 0"}, {},
         [&] {
             // The rows gone as another workstation deletes them; the client not told.
             DatabaseManager::deleteDevice(QString::fromStdString(endpoint()));
             m_seats[0].inClient = m_seats[1].inClient = false;
         }},
        {"controls", "the play button showing playing with the recorder down", {"drop 0 0", "playback", "recorder-kill"},
         [&] { return !recorderLoggedIn(); },
         [&] {
             QPushButton* play = w().timeLinePanel()->control()->form()->playButton;
             const bool blocked = play->blockSignals(true);
             play->setChecked(true);
             play->blockSignals(blocked);
         }},
        {"time", "a playback tile stamped a day before the cursor", {"drop 0 0", "playback"},
         [&] {
             CameraPanel* t = firstTile(0);
             return w().timeLinePanel()->currentPlaybackTime().isValid() && t && t->isPlayback() &&
                    t->isShowingVideo() && t->existingIndicatorPanel() &&
                    t->existingIndicatorPanel()->shownDateTime().isValid();
         },
         [&] {
             const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
             firstTile(0)->existingIndicatorPanel()->setDateTime(cursor.addDays(-1), false, false);
         }},
        // The cursor follows the earliest picture the tiles show, and a tile's record play
        // passes over its gaps: a second camera, which recorded in the first one's gap,
        // holds the cursor there.
        {"time", "a playback tile stamped with the cursor's time in a gap of its records",
         {"layout 2", "drop 0 0", "drop 1 1", "playback"},
         [&] {
             // Half an hour into an hour yesterday that channel 0 did not record.
             if (!inGap.isValid()) {
                 const QDate day = QDateTime::fromSecsSinceEpoch(m_sim->Now(), Qt::UTC).date().addDays(-1);
                 const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
                 int hour = 0;
                 while (hour < 23 && !recsim::RecorderRecordDatabase::IsGap(0, dayStart + hour * 3600)) {
                     ++hour;
                 }
                 TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
                 if (!w().timeLinePanel()->calendar()->hasRecords(day) ||
                     !clickCalendarDay(w().timeLinePanel()->calendar()->calendarWidget(), day) ||
                     !waitFor([&] { return scene->currentDay().date() == day && scene->lineHasRecords(0); }, 30000)) {
                     return false;
                 }
                 // Paused, so that the cursor stands still there.
                 QPushButton* play = w().timeLinePanel()->control()->form()->playButton;
                 if (play->isChecked()) {
                     play->click();
                 }
                 inGap = QDateTime(day, QTime(hour, 30), Qt::UTC);
                 w().timeLinePanel()->view()->setPlaybackPosition(inGap, QStringLiteral("walk"));
             }
             CameraPanel* t = firstTile(0);
             const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
             return cursor.isValid() && t && t->isPlayback() && t->existingIndicatorPanel() &&
                    playbacktiles::heldAt(*m_sim, t->channel(), cursor, 1000) == playbacktiles::Held::None &&
                    t->existingIndicatorPanel()->form().timestampLabel->text() == liveWord();
         },
         [&] {
             // Its picture shown again, stamped with the cursor's time, as if it had a record.
             firstTile(0)->setOutOfTime(false);
             firstTile(0)->existingIndicatorPanel()->setDateTime(w().timeLinePanel()->currentPlaybackTime(), false, false);
         }},
        {"time", "a playback tile saying \"NO VIDEO\" where its recorder holds a record", {"drop 0 0", "playback"},
         playsARecordedTime,
         [&] { firstTile(0)->setOutOfTime(true); }},
        // A picture the recorder sent of its oldest day before its midnight dropped that
        // day may stay, but still only at the cursor's time.
        {"time", "a playback tile stamped a day before the cursor on the day the recorder dropped at its midnight",
         {"drop 0 0", "playback", "watch", "day 6", "watch", "midnight-passes"},
         [&] {
             CameraPanel* t = firstTile(0);
             const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
             const int64_t firstDay = m_sim->Records().FirstDay(m_sim->Now());
             const int64_t at = QDateTime(cursor.date(), cursor.time(), Qt::UTC).toSecsSinceEpoch();
             return cursor.isValid() && at < firstDay && t && t->isPlayback() && t->isShowingVideo() &&
                    t->existingIndicatorPanel() && t->existingIndicatorPanel()->shownDateTime().isValid() &&
                    t->existingIndicatorPanel()->form().timestampLabel->text() != liveWord();
         },
         [&] {
             const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
             firstTile(0)->existingIndicatorPanel()->setDateTime(cursor.addDays(-1), false, false);
         }},
        {"lines", "a bar left below the timeline's lines in playback", {"drop 0 0", "playback"},
         [&] {
             TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
             return scene->linesCount() > 0 && scene->lineHasRecords(0);
         },
         [&] {
             TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
             const double top = scene->linesCount() * Timeline::ROW_HEIGHT;
             auto* row = new QGraphicsRectItem(0, top, Timeline::DAY_SECONDS, Timeline::ROW_HEIGHT);
             scene->addItem(row);
             new TimelineDataItem(QRectF(600, top, 600, Timeline::ROW_HEIGHT / 2), 0, QPen(), QBrush(Qt::red), row);
         }},
        {"replay", "a live tab's tile playing back with no quick replay on it", {"drop 0 0"},
         [&] { return firstTile(0) && firstTile(0)->isPlaying(); },
         [&] { firstTile(0)->setPlayback(); }},
        {"signs", "a live tab's busy spinner with its tiles playing", {"drop 0 0"},
         [&] { return firstTile(0) && firstTile(0)->isPlaying(); },
         [&] { w().tabPanel()->runAnimation(0, true); }},
        {"logins", "the admin's recorder stored with another workstation's key", {"drop 0 0"}, {},
         [&] {
             SecretCipher::setKeyFile(m_keyDir->filePath(QStringLiteral("other.key")));
             const QString foreign = SecretCipher::encrypt(QStringLiteral("sim-pw"));
             SecretCipher::setKeyFile(m_ownKeyFile);
             TestDatabase::run(QStringLiteral("UPDATE public.\"Devices\" SET pass = '%1' WHERE id = %2")
                                   .arg(foreign)
                                   .arg(m_stored.device.id));
         }},
        {"logins", "the admin's recorder renamed by no step of its user", {"drop 0 0"}, {},
         [&] {
             TestDatabase::run(QStringLiteral("UPDATE public.\"Devices\" SET name = 'Elsewhere' WHERE id = %1")
                                   .arg(m_bigStored.device.id));
         }},
        {"labels", "a tile naming another camera", {"drop 0 0"},
         [&] { return firstTile(0) && firstTile(0)->isPlaying(); },
         [&] { firstTile(0)->indicatorPanel()->setCameraName(QStringLiteral("Somebody else")); }},
        {"painted-bars", "a bar painted on a row below the timeline's lines",
         {"layout 2", "double-click 0", "double-click 1", "playback"},
         [&] {
             TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
             return scene->linesCount() == 2 && scene->lineHasRecords(0) && !scene->isLoading(ChannelFullId());
         },
         [&] {
             TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
             const double dayStart = scene->currentDay().toMSecsSinceEpoch() / 1000.0;
             // On the fourth row, where no line is (the scene drawn that far down).
             QGraphicsRectItem* stray = scene->addRect(QRectF(dayStart, 3 * Timeline::ROW_HEIGHT, 86400, 10),
                                                       QPen(Qt::NoPen), QBrush(QColor("#78CB54")));
             scene->setSceneRect(scene->sceneRect().united(stray->sceneBoundingRect()));
             // Painted at the next paint, whatever the view makes of the scene's change.
             w().timeLinePanel()->view()->viewport()->update();
         }},
        {"ruler", "the ruler's labels of a day sixty years on", {"drop 0 0", "playback"},
         [&] {
             TimelineView* view = w().timeLinePanel()->view();
             return view->playbackPosition().isValid() && !view->timelineScene()->isLoading(ChannelFullId());
         },
         [&] {
             // Laid as by geometry read while the view still changes it, and painted so
             // at once, as that fault's paint laid its labels: the labels take a laid
             // ruler only at its paint, and records that reach the timeline meanwhile lay
             // it again from the view (a grown data rectangle, a settle posted before),
             // so left for the next paint it would never be drawn.
             TimelineView* view = w().timeLinePanel()->view();
             view->timeScale()->update(view->visibleStartTime(false).addYears(60), view->zoom());
             view->timeScale()->repaint();
         }},
        {"replay-icon", "a live tile's replay icon drawn checked with no replay on it", {"drop 0 0"},
         [&] { return firstTile(0) && firstTile(0)->isPlaying() && firstTile(0)->existingIndicatorPanel(); },
         [&] {
             QPushButton* icon = firstTile(0)->existingIndicatorPanel()->form().quickPlaybackButton;
             const QSignalBlocker quiet(icon);
             icon->setChecked(true);
         }},
        {"replay-icon", "a live tile's replay icon left in its hover look with the pointer away from it", {"drop 0 0"},
         [&] {
             CameraIndicatorPanel* overlay = firstTile(0) ? firstTile(0)->existingIndicatorPanel() : nullptr;
             if (!overlay || !firstTile(0)->isPlaying()) {
                 return false;
             }
             QPushButton* icon = overlay->form().quickPlaybackButton;
             return !icon->rect().contains(icon->mapFromGlobal(QCursor::pos()));
         },
         // The pointer on the icon and away again (to the menu bar's LIVE), then the icon
         // marked under the pointer and painted so, as Qt leaves a button it was never
         // told the pointer left.
         [&] {
             CameraIndicatorPanel* overlay = firstTile(0)->existingIndicatorPanel();
             QPushButton* icon = overlay->form().quickPlaybackButton;
             w().activateWindow();
             overlay->showButtons(true, QStringLiteral("walk"));
             waitFor([&] { return icon->isVisible(); }, 10000);
             QCursor::setPos(icon->mapToGlobal(icon->rect().center()));
             waitFor([&] { return icon->underMouse(); }, 10000);
             QPushButton* live = w().menuPanel()->button("liveButton");
             QCursor::setPos(live->mapToGlobal(live->rect().center()));
             waitFor([&] { return !icon->underMouse(); }, 10000);
             icon->setAttribute(Qt::WA_UnderMouse, true);
             icon->update();
         }},
        {"tile-times", "a playback tile stamped a day before the cursor", {"drop 0 0", "playback"},
         [&] {
             CameraPanel* t = firstTile(0);
             return w().timeLinePanel()->currentPlaybackTime().isValid() && t && t->isPlayback() &&
                    t->isShowingVideo() && t->existingIndicatorPanel() &&
                    t->existingIndicatorPanel()->shownDateTime().isValid();
         },
         [&] {
             const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
             firstTile(0)->existingIndicatorPanel()->setDateTime(cursor.addDays(-1), false, false);
         }},
        {"tile-times", "a playback tile saying \"NO VIDEO\" where its recorder holds a record",
         {"drop 0 0", "playback"},
         playsARecordedTime,
         [&] { firstTile(0)->setOutOfTime(true); }},
        {"tile-times", "a live tile's picture standing still while an export into a slow folder runs",
         {"drop 0 0", "slow-folder", "export-open", "switch 0"},
         [&] {
             CameraPanel* t = firstTile(0);
             rsplay::Surface surface;
             // Its own stream's pictures drawn, not only the last one of the tab's visit before.
             return anExportRuns() && current() && !current()->isPlaybackMode() && t && t->isPlaying() &&
                    t->connection() && t->connection()->isReceiving() &&
                    rsplay::GetWindowSurface(t->videoWidget()->windowId(), surface) && surface.timeUs != 0 &&
                    m_sim->NowUs() - static_cast<int64_t>(surface.timeUs) < 1000 * kLiveTileLateMs / 2;
         },
         // Its pictures held on their way to the window, as by a drawing that stalls: the
         // tile plays on with its last picture while the recorder's clock runs.
         [&] { heldPictures.reset(new HeldPictures); }},
        {"exports", "a record the result counts as written whose file is gone",
         {"double-click2 0", "wire2", "export-open"},
         [&] {
             auto* tab = qobject_cast<ExportView*>(views()->currentWidget());
             return tab && !tab->isExportRunning() && !exportedFiles().isEmpty();
         },
         [&] {
             const QStringList files = exportedFiles().values();
             QFile::remove(QDir(m_exportDir->path()).filePath(files.first()));
             m_exportWatch.open = true;
         }},
        {"export-form", "a file written from before the interval the form showed at Start",
         {"double-click2 0", "double-click2 1", "wire2", "export-open", "export-visit 1"},
         [&] {
             return m_formVisit.tab && !m_formVisit.atStart.isEmpty() && !m_formVisit.tab->isExportRunning();
         },
         [&] {
             const QString begin = m_formVisit.from.addSecs(-3600).toString(Qt::ISODate).replace(QLatin1Char(':'),
                                                                                                  QLatin1Char('_'));
             QFile stray(QDir(m_exportDir->path()).filePath(QStringLiteral("Camera 01_%1.avi").arg(begin)));
             ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
             stray.write("RIFF");
         }},
        {"ghosts", "a tab's camera of a recorder its user does not store", {"drop 0 0"}, {},
         [&] {
             TestDatabase::run(QStringLiteral("UPDATE public.\"ViewCameras\" SET endpoint = 'tcp://127.0.0.1:1'"));
         }},
        {"calendar-days", "the calendar's marks gone past the recorder's midnight",
         {"drop 0 0", "playback", "midnight-passes"},
         [&] {
             const QDate today = QDateTime::fromSecsSinceEpoch(m_sim->Now(), Qt::UTC).date();
             return w().timeLinePanel()->calendar()->hasRecords(today);
         },
         [&] { w().timeLinePanel()->calendar()->updateCalendar(CalendarInfo()); }},
        {"pause", "a paused tile's picture two seconds back from the one it showed at the press",
         {"drop 0 0", "playback", "play", "watch", "pause"},
         [&] {
             return !m_pauseStep.tiles.empty() && m_pauseStep.tiles.front().tile &&
                    m_pauseStep.tiles.front().settled && m_pauseStep.tiles.front().stood.isValid();
         },
         [&] {
             const PauseStep::Tile& entry = m_pauseStep.tiles.front();
             entry.tile->existingIndicatorPanel()->setDateTime(entry.before.addMSecs(-2000), false, false);
         }},
        // The day shown before the login kept, as it once was: three days back, with the
        // cursor five minutes before that day's latest record.
        {"login-cursor", "a day three days back kept after a new login", {"drop 0 0", "login-playback"},
         [&] { return w().timeLinePanel()->currentPlaybackTime().isValid(); },
         [&] {
             TimeLinePanel* panel = w().timeLinePanel();
             TimelineScene* scene = panel->view()->timelineScene();
             CalendarPanel* calendar = panel->calendar();
             const QDate back = scene->currentDay().date().addDays(-3);
             waitFor([&] { return calendar->hasRecords(back); }, 30000);
             clickCalendarDay(calendar->calendarWidget(), back);
             waitFor([&] {
                 return scene->currentDay().date() == back && scene->lineHasRecords(0) &&
                        !scene->isLoading(ChannelFullId()) && panel->currentPlaybackTime().isValid() &&
                        panel->currentPlaybackTime().date() == back;
             }, 30000);
         }},
    };
    std::set<QString> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.checker) + ": " + c.what);
        const QString name = QLatin1String(c.checker);
        covered.insert(name);
        ASSERT_TRUE(beginWorld());
        for (const QString& step : c.steps) {
            ASSERT_TRUE(runStep(step)) << step.toStdString() << ": " << m_stepNote.toStdString();
            ASSERT_EQ(QString(), m_stepFault) << step.toStdString();
            waitFor([&] { return tilesAtRest(); }, 10000);
        }
        if (c.ready) {
            ASSERT_TRUE(waitFor(c.ready, 30000));
        }
        EXPECT_EQ(QString(), settledCheck(name, 30000)) << "the rule holds before the breach";
        c.breach();
        // A breach the window mends again at once is seen before any event runs.
        walk::Finding seen;
        EXPECT_TRUE(waitFor(
            [&] {
                seen = check(name);
                return !seen.isEmpty();
            },
            30000));
        std::cout << c.checker << " sees " << c.what << ": " << seen.toStdString() << std::endl;
        heldPictures.reset();
    }
    for (const QString& name : allCheckers()) {
        EXPECT_TRUE(covered.count(name)) << "no breach made for rule " << name.toStdString();
    }
}

TEST_F(OperatorWalkTest, RandomWalksKeepTheRules)
{
    Options options;
    options.checkers = checkersFromEnvironment();
    options.verbose = qEnvironmentVariableIntValue("QUOREL_WALK_VERBOSE") != 0;
    const qint64 budgetMs = 1000LL * envInt("QUOREL_WALK_SECONDS", 150);
    const qint64 shrinkMs = 1000LL * envInt("QUOREL_WALK_SHRINK_SECONDS", 300);
    const int length = envInt("QUOREL_WALK_STEPS", 30);
    const unsigned firstSeed = static_cast<unsigned>(
        envInt("QUOREL_WALK_SEED", static_cast<int>(QDateTime::currentMSecsSinceEpoch() % 1000000)));
    std::cout << "walks from seed " << firstSeed << ", rules " << options.checkers.join(QLatin1Char(',')).toStdString()
              << ", " << budgetMs / 1000 << " s" << std::endl;

    QElapsedTimer timer;
    timer.start();
    int walks = 0;
    int steps = 0;
    int failures = 0;
    for (unsigned seed = firstSeed; walks == 0 || timer.elapsed() < budgetMs; ++seed) {
        std::mt19937 rng(seed);
        Steps planned;
        for (int i = 0; i < length; ++i) {
            planned << randomStep(rng);
        }
        Steps ran;
        const walk::Failure failure = replay(planned, options, &ran);
        ++walks;
        steps += ran.size();
        // One line a walk, so that a run stopped from outside (a hang, a crash) still
        // says which walk it was in and how far it had come.
        std::cout << "walk " << seed << ": " << ran.size() << " steps, " << timer.elapsed() / 1000 << " s"
                  << std::endl;
        if (!failure.failed()) {
            continue;
        }
        ++failures;
        std::cout << "seed " << seed << ": after step " << failure.step << " \""
                  << planned.at(failure.step).toStdString() << "\" rule " << failure.checker.toStdString() << ": "
                  << failure.finding.toStdString() << std::endl;
        const Steps shortest = shrink(ran, failure, options, shrinkMs);
        std::cout << "seed " << seed << " shortest (" << failure.checker.toStdString()
                  << "): " << quoted(shortest).toStdString() << std::endl;
        ADD_FAILURE() << "seed " << seed << " breaks rule " << failure.checker.toStdString() << ": "
                      << failure.finding.toStdString() << "\nshortest walk: " << quoted(shortest).toStdString();
        if (timer.elapsed() >= budgetMs) {
            break;
        }
    }
    std::cout << "walks " << walks << ", steps " << steps << ", failures " << failures << ", "
              << timer.elapsed() / 1000 << " s; records exported " << exportFigures().records << ", largest "
              << exportFigures().largestBytes / 1000000 << " MB" << std::endl;
}

// A walk printed by a failing run, replayed as it stands: QUOREL_WALK_REPLAY holds its
// steps separated by ';' (with QUOREL_WALK_CHECKERS as above).
TEST_F(OperatorWalkTest, ReplaysTheWalkGivenInTheEnvironment)
{
    const QString given = qEnvironmentVariable("QUOREL_WALK_REPLAY");
    if (given.isEmpty()) {
        GTEST_SKIP() << "no walk given";
    }
    FixedWalk fixed{"the given walk", checkersFromEnvironment(), given.split(QLatin1Char(';'), Qt::SkipEmptyParts)};
    runFixed(fixed);
}
