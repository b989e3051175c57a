/*
 * Checks the os functions against what the running Linux system itself reports: /proc for thread
 * names, geteuid for the owner and localtime_r for time offsets. One test starts a copy of this
 * very program, which takes another branch of the same test and hands its result back as an exit
 * status. The time tests change TZ for the whole process, and each calls tzset before it prepares
 * the offsets it then asks for.
 */
#include "CrashSignals.h"
#include "OsServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reads the name back from the kernel, not from the code under test. getline drops the newline
// that ends comm, and a file that can't be opened yields an empty name.
std::string KernelThreadName(std::uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(OsServicesTest, KernelThreadNameIsCutToFifteenBytesOnACharacterBoundary)
{
    // The limit counts bytes, not characters. In the fourth case the two-byte character would take
    // bytes 15 and 16, so the name stops at 14 bytes rather than keep half of it.
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"a name longer than fifteen", "a name longer t"},
        {"fourteen bytes\xc3\xa4tail", "fourteen bytes"},  // a two-byte character straddles the cut
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string seen;
        // Each case names a thread of its own, so the test runner's thread keeps its name. The
        // name is read inside that thread, since its /proc entry goes away when it ends, and the
        // join makes seen ready to compare.
        std::thread([&] {
            os::SetKernelThreadName(c.first);
            seen = KernelThreadName(os::CurrentThreadId());
        }).join();
        EXPECT_EQ(c.second, seen) << c.first;
    }
}

TEST(OsServicesTest, ProcessesAndUsers)
{
    std::vector<std::uint32_t> ids;
    ASSERT_TRUE(os::ListProcessIds(ids));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), os::CurrentProcessId()));
    EXPECT_EQ("test_platform_os", os::ProcessExecutableName(os::CurrentProcessId()));
    // This number lies above the largest process id Linux hands out, so no process can have it.
    EXPECT_EQ("", os::ProcessExecutableName(0x7FFFFFF0u));

    uid_t owner = 0;
    ASSERT_TRUE(os::ProcessOwner(os::CurrentProcessId(), owner));
    EXPECT_EQ(::geteuid(), owner);
    EXPECT_FALSE(os::ProcessOwner(0x7FFFFFF0u, owner));
    EXPECT_EQ("3999999999", os::UserName(3999999999u)) << "no passwd entry: the number";
    EXPECT_EQ(os::UserName(::geteuid()), os::CurrentUserName());
}

// Run in a copy of this program whose file is removed while it runs (as when the program
// is rebuilt or upgraded): it still knows its own path and name. The copy waits for the
// end of its standard input, which comes once its file is gone.
TEST(OsServicesTest, RemovedProgramKeepsItsPathAndName)
{
    // The variable is set only for the copy started below, so it decides which role this process
    // plays.
    if (const char* expected = std::getenv("QUOREL_EXPECTED_EXE")) {
        char byte;
        // read returns 0 once no write end of the pipe is open any more, which ends the wait.
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        // Proves that the file went before the questions are asked. For a removed program the
        // kernel adds " (deleted)" to the target of the /proc exe link, and neither answer may
        // carry that.
        ASSERT_FALSE(std::filesystem::exists(expected));
        EXPECT_EQ(expected, os::ExecutablePath());
        EXPECT_EQ(std::filesystem::path(expected).filename().string(),
                  os::ProcessExecutableName(os::CurrentProcessId()));
        return;
    }
    namespace fs = std::filesystem;
    // The process id in the folder name keeps runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("quorel-os-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path exe = dir / "removed-program";
    fs::copy_file(os::ExecutablePath(), exe, fs::copy_options::overwrite_existing);

    int pipe[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and wait forever. The duplicate made on standard input doesn't inherit the flag, so the
    // read end survives there.
    ASSERT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    environment.push_back("QUOREL_EXPECTED_EXE=" + exe.string());
    std::vector<char*> envp;
    // The pointers are taken only after the last push_back, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string program = exe.string();
    // Limits the copy to this one test, so its exit status speaks for nothing else.
    std::string filter = "--gtest_filter=OsServicesTest.RemovedProgramKeepsItsPathAndName";
    char* argv[] = {&program[0], &filter[0], nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    // The file must go before the write end is closed, as that close is what wakes the copy. The
    // spawn result is asserted only afterwards, so both pipe ends are closed even when the spawn
    // failed.
    fs::remove(exe);
    ::close(pipe[1]);
    ASSERT_EQ(0, spawned);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy found its path changed";
    fs::remove_all(dir);
}

TEST(OsServicesTest, StartProcessReportsAMissingProgram)
{
    // An empty command and a program that can't be found must both be reported to the caller, not
    // just fail in a child.
    EXPECT_FALSE(os::StartProcess({}));
    EXPECT_FALSE(os::StartProcess({"quorel-no-such-program-anywhere"}));
    EXPECT_TRUE(os::StartProcess({"true"}));
}

TEST(OsServicesTest, SystemFigures)
{
    os::OsVersion version;
    ASSERT_TRUE(os::QueryOsVersion(version));
    EXPECT_EQ("Linux", version.systemName);
    EXPECT_GT(version.major, 0);
    EXPECT_FALSE(os::HostName().empty());
    std::int64_t installed = 0;
    EXPECT_TRUE(os::InstallationTime(installed));
    EXPECT_GT(installed, 0);
    EXPECT_GT(os::SystemCpuSeconds(), 0.0);
    EXPECT_GE(os::ThreadCpuSeconds(), 0.0);
    unsigned char mac[6];
    EXPECT_FALSE(os::LookupNeighbour("", "127.0.0.1", mac));
    EXPECT_FALSE(os::LookupNeighbour("203.0.113.7", "127.0.0.1", mac)) << "no interface carries the source";
}

}  // namespace

// A crash long after start-up must still stamp its lines with the local time then in force,
// across daylight-saving changes, without the C library's time-zone code inside the handler.
TEST(CrashTimeTest, LocalOffsetsFollowDaylightSavingChangesAfterPreparation)
{
    const char* previous = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    struct Zone
    {
        const char* name;
    } zones[] = {{"Europe/Berlin"}, {"America/New_York"}, {"Australia/Sydney"}, {"Asia/Kathmandu"}, {"UTC"}};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
        ::setenv("TZ", zone.name, 1);
        ::tzset();
        // Prepared in winter (northern), asked about every few hours over the next three years,
        // and at the seconds around each change.
        const std::int64_t prepared = 1767225600;  // 2026-01-01T00:00:00Z
        os::PrepareLocalTimeOffsets(prepared);
        // Sampling starts an hour before the prepared moment, so earlier times are covered too.
        // The extra 17 seconds make the time of day drift: eight steps are 86536 seconds, 136 more
        // than a day.
        for (std::int64_t t = prepared - 3600; t < prepared + 3 * 366 * 86400; t += 3 * 3600 + 17) {
            const std::time_t when = static_cast<std::time_t>(t);
            std::tm local;
            ASSERT_NE(nullptr, ::localtime_r(&when, &local));
            ASSERT_EQ(local.tm_gmtoff, os::LocalTimeOffsetAt(t)) << t;
            // The second before and the second of a change.
            const std::time_t before = when - 1;
            std::tm earlier;
            ::localtime_r(&before, &earlier);
            if (earlier.tm_gmtoff != local.tm_gmtoff) {
                EXPECT_EQ(earlier.tm_gmtoff, os::LocalTimeOffsetAt(t - 1)) << t;
            }
        }
    }
    // A TZ that was absent is removed again rather than set to an empty value, which would not
    // mean the system's own zone.
    if (previous)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(CrashTimeTest, ExactChangeMomentsInBerlin)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    os::PrepareLocalTimeOffsets(1767225600);  // 2026-01-01
    // 2026-03-29 01:00:00 UTC: CET (+1 h) to CEST (+2 h); 2026-10-25 01:00:00 UTC back.
    const std::pair<std::int64_t, long> cases[] = {
        {1774745999, 3600}, {1774746000, 7200}, {1792889999, 7200}, {1792890000, 3600},
    };
    // Each pair holds the last second of one offset and the first of the next. In March local time
    // jumps from 01:59:59 to 03:00:00, in October it falls from 02:59:59 back to 02:00:00.
    for (const auto& c : cases)
        EXPECT_EQ(c.second, os::LocalTimeOffsetAt(c.first)) << c.first;
    ::unsetenv("TZ");
    ::tzset();
}
