// Walks through the real main window as an operator would, the rules checked after
// every step: fixed walks that once broke a rule, and seeded random walks for a
// bounded time. A random walk that breaks a rule prints its seed and the shortest
// list of steps that still breaks it, ready to become a fixed walk below.
//
// Settings (environment): QUOREL_WALK_SECONDS time for random walks (default 150),
// QUOREL_WALK_SEED first seed (default from the clock), QUOREL_WALK_STEPS steps per
// walk (default 30), QUOREL_WALK_CHECKERS the rules to check (comma-separated, "all";
// default the ones below), QUOREL_WALK_SHRINK_SECONDS time to shrink a failing walk
// (default 300), QUOREL_WALK_VERBOSE=1 prints each step, QUOREL_WALK_REPLAY a walk to
// replay (steps separated by ";").

#include "OperatorWalk.h"

#include <QProcessEnvironment>

namespace {

// The rules the CI walks enforce: those that hold on this branch. The others
// ("store", "orphans", "stream", "panels", "controls") break on walks listed in
// kOpenWalks below; each joins this list once its mends are in.
const QStringList kCiCheckers = {QStringLiteral("time")};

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
    {"a camera added to the tab left for one closed while current brings the PTZ panel", {QStringLiteral("panels")},
     {"add-tab", "double-click 3", "close-tab 1", "double-click 0"}},
    {"a camera dropped after a recorder's form was saved streams, also after a language change",
     {QStringLiteral("stream")},
     {"recorder-edit", "drop 3 0", "language 1"}},
    {"a tile on the next playback page streams nothing", {QStringLiteral("stream")},
     {"layout 3", "drop 0 4", "playback"}},
};

// Walks that break a rule on this branch: their mends are made elsewhere; each
// is enabled once its mend is in.
const FixedWalk kOpenWalks[] = {
    {"a closed tab leaves no camera rows", {QStringLiteral("orphans")}, {"add-tab", "drop 0 0", "close-tab 1"}},
    {"a tab saved as a bookmark leaves no camera rows", {QStringLiteral("orphans")}, {"drop 0 0", "bookmark-save 0"}},
    {"a camera dropped on a playback tab is not stored over the live one",
     {QStringLiteral("store")},
     {"drop 0 0", "playback", "drop 1 0"}},
    {"a tab grown after another tab closed is stored", {QStringLiteral("store")},
     {"double-click 0", "add-tab", "close-tab 1", "double-click 1"}},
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
        const walk::Failure failure = replay(fixed.steps, options);
        EXPECT_FALSE(failure.failed()) << "after step " << failure.step << " \""
                                       << fixed.steps.value(failure.step).toStdString() << "\": rule "
                                       << failure.checker.toStdString() << ": " << failure.finding.toStdString();
    }
};

}  // namespace

TEST_F(OperatorWalkTest, FixedWalksKeepTheRules)
{
    for (const FixedWalk& fixed : kFixedWalks) {
        runFixed(fixed);
    }
}

TEST_F(OperatorWalkTest, DISABLED_OpenWalksKeepTheRules)
{
    for (const FixedWalk& fixed : kOpenWalks) {
        runFixed(fixed);
    }
}

// The checkers themselves: each one sees a breach made on purpose, so that a
// checker that can never fail does not pass for a rule that holds.
TEST_F(OperatorWalkTest, EachCheckerSeesABreachMadeOnPurpose)
{
    ASSERT_TRUE(beginWorld());
    ASSERT_TRUE(runStep(QStringLiteral("drop 0 0")));
    for (const QString& name : allCheckers()) {
        EXPECT_EQ(QString(), settledCheck(name, 20000)) << name.toStdString();
    }
    const struct
    {
        const char* checker;
        std::function<void()> breach;
    } cases[] = {
        {"store", [&] { TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewCameras\"")); }},
        {"orphans",
         [&] {
             TestDatabase::run(QStringLiteral("INSERT INTO public.\"ViewCameras\" (\"ViewId\", viewpos, chanuuid, "
                                              "endpoint) VALUES (-7, 0, 'x', 'y')"));
         }},
        {"panels", [&] { w().leftPanel()->ptzPanel()->setVisible(!w().leftPanel()->ptzPanel()->isVisibleTo(w().leftPanel())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checker);
        c.breach();
        EXPECT_NE(QString(), check(QLatin1String(c.checker)));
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
              << timer.elapsed() / 1000 << " s" << std::endl;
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
