// Crash reports, written by a child program that crashes with the writer attached.

#include "CrashProbe.h"
#include "SanitizerBuild.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = boost::filesystem;

namespace {

const char kMarker[] = "qd-marker-5f1c0e93a7";

struct ChildResult
{
    bool finished = false;
    int status = 0;
    std::string errorOutput;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sanitizer's options as this test was given them, and the switch of its own
// handlers of the fault signals added.
std::string SanitizerOptions(bool faultHandlers)
{
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string value = faultHandlers ? "1" : "0";
    return std::string(given ? given : "") + ":handle_segv=" + value + ":handle_sigbus=" + value +
           ":handle_sigfpe=" + value;
}

class CrashTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The children find no sanitizer handler before the writer's, unless a case
        // asks for one: what follows the report is then the system's.
        static const std::string options = SanitizerOptions(false);
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / fs::unique_path("quorel-crash-%%%%-%%%%-%%%%");
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        boost::system::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path DumpFolder() const { return m_dir / "dump"; }

    ChildResult Run(const std::string& mode, const std::string& prefix, bool crashDialog,
                    const std::vector<std::string>& environment = {})
    {
        const std::string errorPath = (m_dir / "stderr.txt").string();
        std::vector<std::string> arguments = {CRASH_CHILD, mode, m_dir.string(), prefix, crashDialog ? "1" : "0",
                                              kMarker, CRASH_PROBE_LATE};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The given variables replace those of the same name.
        std::vector<std::string> variables = environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                             [&](const std::string& given) { return given.compare(0, name.size(), name) == 0; }))
                variables.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, CRASH_CHILD, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ChildResult result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << CRASH_CHILD << ": " << spawned;
            return result;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!result.finished && std::chrono::steady_clock::now() < deadline) {
            const pid_t done = waitpid(pid, &result.status, WNOHANG);
            if (done == pid)
                result.finished = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!result.finished) {
            kill(pid, SIGKILL);
            waitpid(pid, &result.status, 0);
            ADD_FAILURE() << "child did not end in time";
        }
        result.errorOutput = ReadFile(errorPath);
        return result;
    }

    std::vector<fs::path> Reports() const
    {
        std::vector<fs::path> reports;
        if (!fs::is_directory(DumpFolder()))
            return reports;
        for (const fs::directory_entry& entry : fs::directory_iterator(DumpFolder()))
            if (fs::is_regular_file(entry.path()) && entry.path().extension() == ".dmp")
                reports.push_back(entry.path());
        std::sort(reports.begin(), reports.end());
        return reports;
    }

    void MakeOldReports(int count)
    {
        fs::create_directories(DumpFolder());
        for (int i = 0; i < count; ++i) {
            char name[64];
            // Times out of name order: the oldest is the one with the smallest time.
            std::snprintf(name, sizeof name, "crash_child (Application) 2020%02d%02dT1200%02d.dmp", 12 - i % 12,
                          1 + i / 12, i);
            std::ofstream(DumpFolder() / name) << "old";
        }
    }

    // Runs prepare (shell commands, in the dump folder's parent) and then the child's fault
    // in a mount namespace of its own, so that a test can mount over the dump folder; the
    // child's standard error goes to stderr.txt beside it. Returns the dump folder's names
    // afterwards, one a line, or false where no such namespace (or tmpfs) can be had.
    bool RunPrivately(const std::string& prepare, std::string& listing, std::string& errorOutput)
    {
        if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
            return false;
        const std::string dump = DumpFolder().string();
        const std::string script = "set -e; cd '" + m_dir.string() + "'; " + prepare + "; set +e; '" + CRASH_CHILD +
                                   "' segv '" + m_dir.string() + "' '' 1 " + kMarker + " 2>'" +
                                   (m_dir / "stderr.txt").string() + "'; ls -1 '" + dump + "'";
        const std::string command = "/usr/bin/unshare -m --propagation private /bin/sh -c \"$QUOREL_SCRIPT\"";
        ::setenv("QUOREL_SCRIPT", script.c_str(), 1);
        FILE* pipe = ::popen(command.c_str(), "r");
        ::unsetenv("QUOREL_SCRIPT");
        if (!pipe)
            return false;
        listing.clear();
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            listing += buffer;
        const int status = ::pclose(pipe);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            return false;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << listing;
        errorOutput = ReadFile(m_dir / "stderr.txt");
        return true;
    }

    fs::path m_dir;
};

// "crash_child (<prefix>) YYYYMMDDTHHMMSS.dmp"
bool IsReportName(const std::string& name, const std::string& prefix)
{
    const std::string head = "crash_child (" + prefix + ") ";
    if (name.size() != head.size() + 19 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".dmp") != 0)
        return false;
    for (std::size_t i = 0; i < 15; ++i) {
        const char c = name[head.size() + i];
        if (i == 8 ? c != 'T' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

// The child's report for a crash: exactly one file, named after the pattern, with the signal,
// a backtrace and nothing of the child's memory.
std::string CheckSingleReport(const std::vector<fs::path>& reports, const std::string& prefixInName)
{
    EXPECT_EQ(1u, reports.size());
    if (reports.empty())
        return std::string();
    EXPECT_TRUE(IsReportName(reports[0].filename().string(), prefixInName)) << reports[0];
    struct stat info;
    EXPECT_EQ(0, ::stat(reports[0].c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777u) << "the report is the owner's alone";
    const std::string text = ReadFile(reports[0]);
    EXPECT_EQ(std::string::npos, text.find(kMarker)) << "the report holds the child's memory";
    const std::string::size_type backtrace = text.find("Backtrace:\n");
    EXPECT_NE(std::string::npos, backtrace) << text;
    if (backtrace != std::string::npos) {
        const std::string frames = text.substr(backtrace);
        EXPECT_GE(std::count(frames.begin(), frames.end(), '['), 3) << text;
        EXPECT_NE(std::string::npos, frames.find("crash_child")) << text;
    }
    return text;
}

// After the report, crashDialog lets the handler that was there before the writer (the
// program's own, a sanitizer's, which then says where the fault was) have the signal, and
// the process ends as that one ends it; without one, by the signal. Quiet ends at once.
TEST_F(CrashTest, FaultAndAbortLeaveOneReportAndEndAsCrashDialogSays)
{
    enum End { BY_SIGNAL, QUIET_STATUS, EARLIER_HANDLER, SANITIZER_REPORT };
    struct Case
    {
        const char* mode;
        bool crashDialog;
        int signal;
        const char* signalLine;
        bool sanitizerHandlers;  // the sanitizer's own fault handlers in place before the writer
        End end;
    };
    const Case cases[] = {
        {"segv", true, SIGSEGV, "Signal: 11 SIGSEGV", false, BY_SIGNAL},
        {"segv", false, SIGSEGV, "Signal: 11 SIGSEGV", false, QUIET_STATUS},
        {"abort", true, SIGABRT, "Signal: 6 SIGABRT", false, BY_SIGNAL},
        {"abort", false, SIGABRT, "Signal: 6 SIGABRT", false, QUIET_STATUS},
        {"own-then-segv", true, SIGSEGV, "Signal: 11 SIGSEGV", false, EARLIER_HANDLER},
        {"own-then-segv", false, SIGSEGV, "Signal: 11 SIGSEGV", false, QUIET_STATUS},
        {"segv", true, SIGSEGV, "Signal: 11 SIGSEGV", true, SANITIZER_REPORT},
        {"abort", true, SIGABRT, "Signal: 6 SIGABRT", true, BY_SIGNAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.crashDialog ? " crashDialog" : " quiet") +
                     (c.sanitizerHandlers ? " sanitizer handlers" : ""));
        if (c.sanitizerHandlers && !kUnderSanitizer)
            continue;
        boost::system::error_code ignored;
        fs::remove_all(DumpFolder(), ignored);
        std::vector<std::string> environment;
        if (c.sanitizerHandlers)
            environment.push_back("ASAN_OPTIONS=" + SanitizerOptions(true));
        const ChildResult result = Run(c.mode, "2.5.1", c.crashDialog, environment);
        const std::string::size_type saved = result.errorOutput.find("[INFO] MINIDUMPER: Saved dump file");
        switch (c.end) {
        case BY_SIGNAL:
            EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.signal) << result.status;
            break;
        case QUIET_STATUS:
            EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 128 + c.signal) << result.status;
            break;
        case EARLIER_HANDLER:
            EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == kProbeHandlerStatus + 2)
                << result.status;
            EXPECT_LT(saved, result.errorOutput.find("the earlier handler has the signal")) << result.errorOutput;
            break;
        case SANITIZER_REPORT:
            // The sanitizer's own report, with the faulting function on its stack.
            EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) != 0) << result.status;
            EXPECT_LT(saved, result.errorOutput.find("AddressSanitizer: SEGV on unknown address")) << result.errorOutput;
            EXPECT_NE(std::string::npos, result.errorOutput.find("Fault")) << result.errorOutput;
            break;
        }
        const std::vector<fs::path> reports = Reports();
        const std::string text = CheckSingleReport(reports, "2.5.1");
        EXPECT_NE(std::string::npos, text.find(c.signalLine)) << text;
        if (c.signal == SIGSEGV) {
            EXPECT_NE(std::string::npos, text.find("Fault address: 0x0000000000000040")) << text;
        }
        EXPECT_NE(std::string::npos, result.errorOutput.find("[INFO] MINIDUMPER: TopLevelFilter")) << result.errorOutput;
        if (!reports.empty()) {
            EXPECT_NE(std::string::npos,
                      result.errorOutput.find("[INFO] MINIDUMPER: Saved dump file to '\"" + reports[0].string() + "\"'"))
                << result.errorOutput;
        }
        EXPECT_NE(std::string::npos, result.errorOutput.find("INIT: path=" + m_dir.string() + " | prefix=2.5.1 | crashDialog=" +
                                                             (c.crashDialog ? "1" : "0") + " | askForDump=0"))
            << result.errorOutput;
    }
}

TEST_F(CrashTest, PrefixIsDefaultedAndSanitisedInTheName)
{
    const struct
    {
        const char* prefix;
        const char* inName;
    } cases[] = {
        {"", "Application"},
        {"v1*2/3", "v1_2_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        boost::system::error_code ignored;
        fs::remove_all(DumpFolder(), ignored);
        Run("segv", c.prefix, true);
        CheckSingleReport(Reports(), c.inName);
    }
}

TEST_F(CrashTest, OldestReportsGoAtFiftyAndNothingElseIsRemoved)
{
    const struct
    {
        int reports;
        bool userDump;  // a ".dmp" file that is no report: counted, never removed
        int removed;
    } cases[] = {
        {49, false, 0},
        {50, false, 1},
        {52, false, 3},
        {49, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reports) + (c.userDump ? " with a user's .dmp" : ""));
        boost::system::error_code ignored;
        fs::remove_all(DumpFolder(), ignored);
        MakeOldReports(c.reports);
        std::vector<fs::path> before = Reports();
        std::sort(before.begin(), before.end(), [](const fs::path& a, const fs::path& b) {
            const std::string x = a.filename().string(), y = b.filename().string();
            return x.substr(x.size() - 19) < y.substr(y.size() - 19);
        });
        std::ofstream(DumpFolder() / "notes.txt") << "mine";
        fs::create_directories(DumpFolder() / "kept.dmp");
        if (c.userDump)
            std::ofstream(DumpFolder() / "mine.dmp") << "mine";

        Run("segv", "", true);

        EXPECT_TRUE(fs::exists(DumpFolder() / "notes.txt"));
        EXPECT_TRUE(fs::is_directory(DumpFolder() / "kept.dmp"));
        EXPECT_EQ(!c.userDump, !fs::exists(DumpFolder() / "mine.dmp"));
        for (int i = 0; i < c.reports; ++i)
            EXPECT_EQ(i >= c.removed, fs::exists(before[static_cast<std::size_t>(i)])) << before[static_cast<std::size_t>(i)];
        const std::size_t expected = static_cast<std::size_t>(c.reports - c.removed + 1 + (c.userDump ? 1 : 0));
        EXPECT_EQ(expected, Reports().size());
    }
}

TEST_F(CrashTest, NoLibraryCanTakeTheCrashSignalsWhileAttached)
{
    const ChildResult result = Run("guard", "", true);
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSEGV)
        << result.status << "\n" << result.errorOutput;
    EXPECT_EQ(std::string::npos, result.errorOutput.find("handler ran")) << result.errorOutput;
    EXPECT_EQ(std::string::npos, result.errorOutput.find("crash_child:")) << result.errorOutput;
    CheckSingleReport(Reports(), "Application");
}

TEST_F(CrashTest, DetachLiftsTheGuard)
{
    const ChildResult result = Run("detach", "", true);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 77) << result.status << "\n"
                                                                             << result.errorOutput;
    EXPECT_NE(std::string::npos, result.errorOutput.find("[INFO] MINIDUMPER: Detached from process"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CrashTest, SecondAttachFailsTheCheck)
{
    const ChildResult result = Run("twice", "x", true);
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGABRT) << result.status;
    EXPECT_NE(std::string::npos, result.errorOutput.find("Assertion failed: m_prefix.empty ()")) << result.errorOutput;
}

}  // namespace

namespace {

std::vector<std::string> LinesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Seconds of a line's "YYYYMMDDTHHMMSS" stamp, read as a calendar time (no zone applied).
long long StampSeconds(const std::string& line)
{
    std::tm fields = {};
    if (line.size() < 15 || !strptime(line.substr(0, 15).c_str(), "%Y%m%dT%H%M%S", &fields))
        return -1;
    return static_cast<long long>(timegm(&fields));
}

TEST_F(CrashTest, CrashLinesReachTheLogFileAtTheLevelsItTakesInLocalTime)
{
    const struct
    {
        const char* mask;
        bool infoInFile;
    } cases[] = {
        {"31", true},  // every level
        {"28", false}, // WARN, ERROR and FATAL only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        boost::system::error_code ignored;
        fs::remove_all(DumpFolder(), ignored);
        fs::remove(m_dir / "crash_child.log", ignored);
        // A zone far from UTC and off the whole hour, so that a stamp in the wrong zone shows.
        const ChildResult result = Run("segv", "", true, {std::string("CRASH_CHILD_LOG_MASK=") + c.mask, "TZ=Asia/Kathmandu"});
        ASSERT_TRUE(WIFSIGNALED(result.status)) << result.status;
        const std::string log = ReadFile(m_dir / "crash_child.log");
        const std::vector<fs::path> reports = Reports();
        ASSERT_EQ(1u, reports.size());

        const std::vector<std::string> filter = LinesWith(log, "[INFO] MINIDUMPER: TopLevelFilter");
        const std::vector<std::string> saved =
            LinesWith(log, "[INFO] MINIDUMPER: Saved dump file to '\"" + reports[0].string() + "\"'");
        EXPECT_EQ(c.infoInFile ? 1u : 0u, filter.size()) << log;
        EXPECT_EQ(c.infoInFile ? 1u : 0u, saved.size()) << log;
        // Standard error keeps them whatever the file takes.
        EXPECT_EQ(1u, LinesWith(result.errorOutput, "[INFO] MINIDUMPER: TopLevelFilter").size()) << result.errorOutput;

        if (c.infoInFile && !filter.empty()) {
            // The handler's stamp agrees with the logger's own (local time) of the attach line.
            const std::vector<std::string> attached = LinesWith(log, "Attached to process");
            ASSERT_EQ(1u, attached.size()) << log;
            const long long difference = StampSeconds(filter[0]) - StampSeconds(attached[0]);
            EXPECT_GE(difference, 0) << filter[0] << "\n" << attached[0];
            EXPECT_LE(difference, 120) << filter[0] << "\n" << attached[0];
        }
    }
}

// With less than 1 GiB free on the dump folder's volume one more report goes. The small
// volume is a tmpfs in a mount namespace of the child's own, which needs root.
TEST_F(CrashTest, LowFreeSpaceRemovesOneMoreReport)
{
    const int kReports = 10;
    std::string names;
    for (int i = 0; i < kReports; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, " 'crash_child (Application) 202001%02dT120000.dmp'", i + 1);
        names += name;
    }
    std::string listing;
    std::string errorOutput;
    if (!RunPrivately("mkdir -p dump; mount -t tmpfs -o size=16m quorel-crash-test dump || exit 77; cd dump; for n in" +
                          names + "; do echo old > \"$n\"; done",
                      listing, errorOutput))
        GTEST_SKIP() << "a private small volume needs root, unshare and tmpfs";

    // The oldest report went; the nine others and the new one are there.
    EXPECT_EQ(std::string::npos, listing.find("20200101T120000")) << listing;
    EXPECT_NE(std::string::npos, listing.find("20200102T120000")) << listing;
    EXPECT_EQ(static_cast<long>(kReports), std::count(listing.begin(), listing.end(), '\n')) << listing;
}

// Where the report cannot be written, the child says why and ends by its signal as it
// would have; a folder that cannot be made, or an old report that cannot be removed,
// leaves no report at all. Read-only and full volumes are mounted over the dump folder:
// the tests run as root, whom permission bits do not stop.
TEST_F(CrashTest, FailuresToWriteAreLoggedAndLeaveNoReportWhereNoneCanBe)
{
    const std::string dump = DumpFolder().string();
    const std::string readOnly = "mount --bind dump dump; mount -o remount,bind,ro dump";
    const struct
    {
        const char* name;
        int oldReports;       // made in the folder beforehand
        std::string prepare;  // then, inside the namespace
        std::string line;     // what the child says
        long reportsAfter;    // ".dmp" names in the folder afterwards
    } cases[] = {
        {"read-only folder", 3, readOnly, "[FATAL] MiniDumper: Failed to create dump file '\"" + dump + "/crash_child (Application) ", 3},
        {"read-only folder at fifty reports", 50, readOnly,
         "[FATAL] MINIDUMPER: Failed to remove old dump: '\"" + dump + "/crash_child (Application) 2020", 50},
        {"full volume", 0,
         "mount -t tmpfs -o size=1m quorel-crash-test dump || exit 77; dd if=/dev/zero of=dump/filler bs=4k 2>/dev/null || true",
         "[FATAL] MINIDUMPER: Failed to save dump file to '\"" + dump + "/crash_child (Application) ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boost::system::error_code ignored;
        fs::remove_all(DumpFolder(), ignored);
        MakeOldReports(c.oldReports);
        std::string listing;
        std::string errorOutput;
        if (!RunPrivately(c.prepare, listing, errorOutput))
            GTEST_SKIP() << "mounts over the dump folder need root, unshare and tmpfs";
        EXPECT_NE(std::string::npos, errorOutput.find(c.line)) << errorOutput;
        EXPECT_EQ(std::string::npos, errorOutput.find("Saved dump file")) << errorOutput;
        if (c.reportsAfter >= 0) {
            long reports = 0;
            for (std::string::size_type at = listing.find(".dmp\n"); at != std::string::npos;
                 at = listing.find(".dmp\n", at + 1))
                ++reports;
            EXPECT_EQ(c.reportsAfter, reports) << listing;
        }
    }
}

// A file where the dump folder must be: no folder, no report anywhere, and the process
// still ends by its signal.
TEST_F(CrashTest, FileInPlaceOfTheFolderLeavesNoReport)
{
    std::ofstream(DumpFolder().string()) << "not a folder";
    const ChildResult result = Run("segv", "", true);
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSEGV) << result.status;
    EXPECT_NE(std::string::npos,
              result.errorOutput.find("[FATAL] MINIDUMPER: Failed to create directory'\"" + DumpFolder().string() + "\"'"))
        << result.errorOutput;
    EXPECT_EQ("not a folder", ReadFile(DumpFolder()));
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
        EXPECT_NE(".dmp", entry.path().extension().string()) << entry.path();
    EXPECT_EQ(std::string::npos, result.errorOutput.find("Saved dump file")) << result.errorOutput;
}

}  // namespace
