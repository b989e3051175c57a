/*
 * Checks the System helpers against the machine the test runs on: address and text functions,
 * thread names, processes, commands, signals and machine data. Pure functions go through tables of
 * inputs and expected results. For functions that log, the global logger is pointed at a temporary
 * file, which is read back and removed. The process tests start helpers of their own: a forked
 * child under an unused user id, and renamed copies of this program that learn their role from the
 * environment and answer with their exit code. What another process or a signal brings about is
 * polled with a deadline.
 */
#include "System.h"

#include "Logging.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program; SpawnCopy reads it to pass the
// environment on.
extern char** environ;

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

namespace {

// Polls a condition that another process or a signal makes true; false on time-out.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The condition is tested before the clock, so it runs at least once, and one that already
    // holds costs no sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(SystemAddressTest, ClassifyAddress)
{
    const std::pair<const char*, AddressClass> cases[] = {
        {"tcp://localhost:8000", ADDRESS_LOOPBACK},
        {"tcp://127.0.0.1:8000", ADDRESS_LOOPBACK},
        {"127.0.0.1", ADDRESS_LOOPBACK},
        {"localhost", ADDRESS_LOOPBACK},
        {"tcp://127.0.0.2:8000", ADDRESS_OTHER},
        {"tcp://192.168.1.20:8000", ADDRESS_PRIVATE},
        {"192.168.0.1", ADDRESS_PRIVATE},
        {"tcp://192.169.1.20:8000", ADDRESS_OTHER},
        {"tcp://172.15.0.1:8000", ADDRESS_OTHER},
        {"tcp://172.16.0.1:8000", ADDRESS_PRIVATE},
        {"tcp://172.31.255.254:8000", ADDRESS_PRIVATE},
        {"tcp://172.32.0.1:8000", ADDRESS_OTHER},
        {"tcp://172.160.0.1:8000", ADDRESS_OTHER},
        {"tcp://10.0.0.1:8000", ADDRESS_PRIVATE},
        {"10.255.255.255", ADDRESS_PRIVATE},
        {"tcp://100.64.0.1:8000", ADDRESS_OTHER},  // a text prefix "10" is not the 10/8 range
        {"tcp://109.1.2.3:8000", ADDRESS_OTHER},
        {"tcp://1.2.3.4:8000", ADDRESS_OTHER},
        {"192.168.0.1:8000", ADDRESS_OTHER},  // no scheme: the whole text is the host
        {"tcp://camera.example:8000", ADDRESS_OTHER},
        {"p2p://ABCDEF012345:8000", ADDRESS_OTHER},
        {"tcp://", ADDRESS_NONE},
        {"", ADDRESS_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, System::ClassifyAddress(c.first)) << c.first;
}

TEST(SystemAddressTest, HostKinds)
{
    struct Case
    {
        const char* text;
        const char* ipHost;
        bool isIpv4;
    };
    // A scheme and port are allowed around an IP host, but isIpv4 wants the bare address. A port
    // without a scheme makes the whole text the host, which is then no address.
    const Case cases[] = {
        {"tcp://192.168.1.20:8000", "192.168.1.20", false},
        {"tcp://camera.example:8000", "", false},
        {"192.168.1.20", "192.168.1.20", true},
        {"192.168.1.20:8000", "", false},
        {"1.2.3.4", "1.2.3.4", true},
        {"255.255.255.255", "", false},  // the parser's error value
        {"0x7f.0.0.1", "", false},       // letters, although the parser would take it
        {"1.2.3.4a", "", false},
        {"1.2.3.4.5", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ipHost, System::ExtractIpHost(c.text)) << c.text;
        EXPECT_EQ(c.isIpv4, System::IsIpv4Address(c.text)) << c.text;
        EXPECT_EQ(*c.ipHost != 0, System::HasIpHost(c.text)) << c.text;
        // Whatever is not empty and has no IP host counts as a host name, even "1.2.3.4.5"; the
        // empty text is neither.
        EXPECT_EQ(*c.text != 0 && *c.ipHost == 0, System::IsHostName(c.text)) << c.text;
    }
}

class ResolveEndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random name keeps runs at the same time out of each other's log.
        m_log = fs::temp_directory_path() / fs::unique_path("quorel-resolve-%%%%-%%%%.log");
        SetLogger(std::unique_ptr<Logger>(new Logger(m_log.string(), LOG_ALL_LEVELS, false)));
    }
    void TearDown() override
    {
        // The logger goes first, so that the file is no longer in use when it is removed.
        SetLogger(nullptr);
        fs::remove(m_log);
    }
    std::string Log() const
    {
        // Reads the file while the logger is still installed, so a line must have reached the file
        // by the time the logging call returns.
        std::ifstream in(m_log.string());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path m_log;
};

TEST_F(ResolveEndpointTest, ResolvesLocalNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"tcp://localhost:9000", "tcp://127.0.0.1:9000"},
        {"tcp://127.0.0.1:1", "tcp://127.0.0.1:1"},
    };
    for (const auto& c : cases) {
        // A marker that success must overwrite and, in the next test, failure must leave alone.
        std::string result = "untouched";
        EXPECT_TRUE(System::ResolveEndpoint(c.first, result)) << c.first;
        EXPECT_EQ(c.second, result);
    }
}

TEST_F(ResolveEndpointTest, RejectsMalformedEndpointsWithAWarning)
{
    for (const char* endpoint :
         {"localhost:9000", "tcp://localhost", "://localhost:9000", "tcp://", "tcp://:9000", "tcp://localhost:", ""}) {
        std::string result = "untouched";
        EXPECT_FALSE(System::ResolveEndpoint(endpoint, result)) << endpoint;
        EXPECT_EQ("untouched", result);
        // The log grows over the cases; the quoted endpoint ties each warning to its own case.
        EXPECT_NE(std::string::npos,
                  Log().find(std::string("[WARN] ResolveEndpoint: Malformed endpoint: \"") + endpoint + "\"\n"))
            << endpoint;
    }
    std::string result = "untouched";
    // This endpoint has all its parts but a service name as port, so only the result is checked,
    // not the malformed warning.
    EXPECT_FALSE(System::ResolveEndpoint("tcp://localhost:http", result)) << "the port must be numeric";
    EXPECT_EQ("untouched", result);
}

TEST(SystemTextTest, SanitizeFileName)
{
    // Replacement is one for one, so the length stays the same. Colons, spaces, backslashes and
    // dots are kept, so a path with a drive survives.
    EXPECT_EQ("2026_12_12 10:30:00", System::SanitizeFileName("2026/12/12 10:30:00"));
    EXPECT_EQ("C:\\cam_____________x.jpg", System::SanitizeFileName("C:\\cam~!@/#$%^&*=|`x.jpg"));
    EXPECT_EQ("", System::SanitizeFileName(""));
}

TEST(SystemTextTest, ToWideDecodesUtf8)
{
    // The literal is split before the "e" because a hex escape takes all hex digits that follow:
    // "\x9fe" would be read as one escape. The same goes for "\xff" and "b" below.
    EXPECT_EQ(L"Gr\u00fc\u00dfe \u20ac \U0001F600", System::ToWide("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"));
    EXPECT_EQ(L"a\ufffdb", System::ToWide("a\xff" "b"));
    // Decoded loosely, these two bytes would give 0x2F, a slash, which UTF-8 allows only as a
    // single byte. Each byte is replaced instead.
    EXPECT_EQ(L"\ufffd\ufffd", System::ToWide("\xc0\xaf"));  // overlong form
    EXPECT_EQ(L"\ufffd\ufffd", System::ToWide("\xe2\x82"));  // cut short: each byte replaced
}

TEST(SystemTextTest, FileTimeToUnixTime)
{
    EXPECT_EQ(0, System::FileTimeToUnixTime(116444736000000000ULL));
    // The unit is 100 nanoseconds, so 864000000000 is one day, or 86400 seconds. The extra 9999999
    // is one unit short of a second and is cut off, not rounded up.
    EXPECT_EQ(86400, System::FileTimeToUnixTime(116444736000000000ULL + 864000000000ULL + 9999999ULL));
}

TEST(SystemThreadNameTest, RegistryKeepsTheLatestName)
{
    std::uint32_t id = 0;
    std::thread([&] {
        System::SetThreadName("first");
        System::SetThreadName("second name, longer than the kernel keeps");
        id = System::GetCurrentThreadId();
    }).join();
    // The thread has ended by now and Linux keeps only 15 characters of a name, so the full text
    // must come from the registry.
    EXPECT_EQ("second name, longer than the kernel keeps", System::GetThreadName(id));
    EXPECT_EQ("N/A", System::GetThreadName(0xFFFFFFF0u));
}

TEST(SystemProcessTest, OwnProcessAndUser)
{
    const std::uint32_t self = static_cast<std::uint32_t>(::getpid());
    // Ties the test to the name of its program. The name has 18 characters, so one cut to the
    // kernel's 15 would fail here.
    EXPECT_EQ("test_common_system", System::GetProcessName(self));
    EXPECT_EQ(System::GetUserName(), System::GetProcessUser(self));
    EXPECT_FALSE(System::GetUserName().empty());
    // Linux process ids stay far below this number, so no process can have it.
    EXPECT_EQ("<unknown>", System::GetProcessName(0x7FFFFFF0u));
    EXPECT_EQ("", System::GetProcessUser(0x7FFFFFF0u)) << "an unreadable process has no owner, and no abort";

    const std::string path = System::GetModulePath();
    EXPECT_EQ("test_common_system", fs::path(path).filename().string());
    EXPECT_EQ(fs::path(path).parent_path().string(), System::GetModuleDirectory());
    EXPECT_NE('/', System::GetModuleDirectory().back());
    EXPECT_EQ("test_common_system", System::GetModuleName());
    EXPECT_EQ("No such file or directory", System::FormatErrorMessage(ENOENT));
    EXPECT_EQ(2u, System::SetDebugPrivilege(2));
}

// A process whose owner has no account on the system: no owner name, and the INFO line
// "Owner is " with an empty class field. Needs root to run a child under an unused id.
TEST(SystemProcessTest, OwnerWithoutAccountIsEmptyAndLogged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a process under an unused user id";
    const uid_t unused = 54321;
    // Through the first pipe the child reports that its user id has changed; the second keeps it
    // alive until the parent has looked up its owner.
    int ready[2], release[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(release));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // Reported before the parent goes on, which could otherwise still see the child as owned
        // by root.
        const char ok = ::setuid(unused) == 0 ? '1' : '0';
        // The child leaves with _exit because it is a copy of the test program and must not run
        // that program's exit handlers or further tests.
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(2);
        // The read returns when the parent closes its end. The child closed its own copy of that
        // end above; with it open, the read would not end.
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = '0';
    // A child that died without writing makes this return 0 rather than hang, since the parent has
    // closed its own write end.
    ASSERT_EQ(1, ::read(ready[0], &ok, 1));
    ASSERT_EQ('1', ok);

    const fs::path log = fs::temp_directory_path() / fs::unique_path("quorel-owner-%%%%-%%%%.log");
    // Installed for this one call, so the log holds what the owner lookup wrote.
    SetLogger(std::unique_ptr<Logger>(new Logger(log.string(), LOG_ALL_LEVELS, false)));
    const std::string owner = System::GetProcessUser(static_cast<std::uint32_t>(child));
    SetLogger(nullptr);

    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_EQ("", owner);
    std::ifstream in(log.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find(" [INFO] : Owner is \n")) << text;
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    boost::system::error_code ignored;
    fs::remove(log, ignored);
}

// The counting runs in copies of this program under a name of their own, so that other
// runs of this test on the same machine cannot change the counts.
// QUOREL_COPY_ROLE=wait: waits until the first copy closes its end of the pipe.
// QUOREL_COPY_ROLE=count: checks that the processes counted settle at QUOREL_EXPECTED_COUNT.
TEST(SystemProcessTest, CopyRole)
{
    const char* role = std::getenv("QUOREL_COPY_ROLE");
    if (!role)
        GTEST_SKIP() << "only run as a copy";
    if (std::string(role) == "wait") {
        char byte;
        // Nothing is written to the pipe: the read returns 0 once the last write end is closed,
        // which also happens if the parent dies.
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        return;
    }
    const int expected = std::atoi(std::getenv("QUOREL_EXPECTED_COUNT"));
    const std::string user = System::GetUserName();
    // Polled because the waiting copy may still be starting when this one first counts.
    EXPECT_TRUE(Eventually([&] { return System::GetProcessCount(user) == expected; }))
        << System::GetProcessCount(user) << " instead of " << expected;
    EXPECT_EQ(0, System::GetProcessCount(user + "-someone-else"));
    EXPECT_EQ(expected > 0, System::IsProcessRunning());
}

// Returns the process id, or -1 if the start failed. The caller has to collect the child with
// ExitCode. A negative stdinFd leaves standard input as it is.
pid_t SpawnCopy(const std::string& exe, const std::string& role, int expected, int stdinFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    // The role goes into a copy of the environment, so this process itself does not take one on.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    environment.push_back("QUOREL_COPY_ROLE=" + role);
    environment.push_back("QUOREL_EXPECTED_COUNT=" + std::to_string(expected));
    std::vector<char*> envp;
    // The pointers lead into the strings, so they are taken only when the list is complete:
    // another push_back could move the strings.
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // Limits the copy to the role test, so that it does not start copies in turn.
    std::string filter = "--gtest_filter=SystemProcessTest.CopyRole";
    char* argv[] = {const_cast<char*>(exe.c_str()), &filter[0], nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits for the child to end. A child killed by a signal gives -1, which cannot be mistaken for an
// exit code of 0 to 255.
int ExitCode(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(SystemProcessTest, CountsASecondCopyOnceAndNeverItself)
{
    if (std::getenv("QUOREL_COPY_ROLE"))
        GTEST_SKIP();
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("quorel-copy-%%%%-%%%%");
    fs::create_directories(dir);
    const std::string exe = (dir / fs::unique_path("counted-%%%%%%%%")).string();
    fs::copy_file(System::GetModulePath(), exe);

    const pid_t alone = SpawnCopy(exe, "count", 0, -1);
    ASSERT_GT(alone, 0);
    // Waits until the first copy has ended, as it would otherwise be counted by the later one.
    EXPECT_EQ(0, ExitCode(alone)) << "a copy running alone counts nothing";

    int pipe[2];
    // Close-on-exec keeps the write end out of the copies: a waiter that inherited it would wait
    // for an end of input that it holds off itself. The read end still reaches the waiter, as the
    // duplicate on its standard input is not closed on exec.
    ASSERT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
    const pid_t waiter = SpawnCopy(exe, "wait", 0, pipe[0]);
    ::close(pipe[0]);
    ASSERT_GT(waiter, 0);
    const pid_t counter = SpawnCopy(exe, "count", 1, -1);
    // Not an ASSERT, which would leave without closing the pipe and collecting the waiter.
    EXPECT_GT(counter, 0);
    if (counter > 0) {
        EXPECT_EQ(0, ExitCode(counter)) << "the second copy counts the waiting one once";
    }
    ::close(pipe[1]);
    // Possible only after the write end is closed above; before that the waiter does not end and
    // this would block.
    EXPECT_EQ(0, ExitCode(waiter));
    fs::remove_all(dir);
}

TEST(SystemProcessTest, RunCommandUsesNoShell)
{
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("quorel-run-%%%%-%%%%");
    fs::create_directories(dir);
    // The quotes keep the name with the space together as one argument. The other two names are
    // unquoted: a shell would split at the semicolon and run id.
    const std::string quoted = "\"" + (dir / "two words").string() + "\"";
    const std::string command = "touch " + quoted + " " + (dir / "a;touch").string() + " " + (dir / "$(id)").string();
    ASSERT_TRUE(System::RunCommand(command.c_str()));
    // Polled because RunCommand may return before touch has created the files.
    EXPECT_TRUE(Eventually([&] {
        return fs::exists(dir / "two words") && fs::exists(dir / "a;touch") && fs::exists(dir / "$(id)");
    }));
    EXPECT_FALSE(System::RunCommand("quorel-no-such-program-anywhere"));
    EXPECT_FALSE(System::RunCommand(""));
    fs::remove_all(dir);
}

TEST(SystemConsoleTest, WaitForConsoleCtrlReturnsOnInterrupt)
{
    struct sigaction before;
    ASSERT_EQ(0, ::sigaction(SIGINT, nullptr, &before));
    std::thread waiter([] { System::WaitForConsoleCtrl(); });
    // The signal must not be sent before the handler is in place, as the default action of SIGINT
    // would end the test program.
    const bool installed = Eventually([&] {
        struct sigaction now;
        return ::sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler != before.sa_handler;
    });
    if (installed)
        ::kill(::getpid(), SIGINT);
    waiter.join();
    ASSERT_TRUE(installed);
    struct sigaction after;
    ASSERT_EQ(0, ::sigaction(SIGINT, nullptr, &after));
    EXPECT_EQ(before.sa_handler, after.sa_handler) << "the handler is removed again";
}

TEST(SystemInfoTest, MachineIdAndTimeZone)
{
    const std::string id = System::GetMachineID();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789"));
    EXPECT_EQ(id, System::GetMachineID());
    const char* zone = std::getenv("TZ");
    // The offset is checked only where the zone is known. It is UTC minus local time in seconds:
    // -3600 in winter and -7200 in summer.
    if (zone && std::string(zone) == "Europe/Berlin") {
        const long offset = System::GetTimeZoneOffset();
        EXPECT_TRUE(offset == -3600 || offset == -7200) << offset;
    }
    // Position 0 means that the text starts with "Linux ", not just that it contains it.
    EXPECT_EQ(0u, System::GetOsVersionInfo().find("Linux "));
    EXPECT_EQ("", System::GetMacAddress("", "127.0.0.1")) << "loopback has no neighbour entry";
}

}  // namespace
