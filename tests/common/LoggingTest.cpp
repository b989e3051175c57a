/*
 * Checks the logger from the text of a line to what happens to its file. A test usually installs a
 * Logger as the process-wide one, logs through the static Logger::Log or directly through Write,
 * and then reads the log file or the captured standard error. The installed logger is shared
 * state, so the fixture removes it after each test, and loops over cases do so themselves before
 * the next round. Large files are faked as sparse ones to bring the roll-over threshold within
 * reach, while a held logger is followed from keeping lines in memory to writing or dropping them.
 * The last tests cover class names and the failing assertion macros.
 */
#include "Logging.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// Matches 20261212T101500 as well as 20261212T101500.000250, because the fraction is missing on a
// whole second. The group doesn't capture, so patterns built on this one number their own groups
// from 1.
const char* const TIME_STAMP = R"(\d{8}T\d{6}(?:\.\d{6})?)";

// Gives an empty string when the file can't be opened, so a log that was never created reads like
// an empty one.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final line break adds no empty element: "a\nb\n" gives two lines, so the size of the result is
// the number of log lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / fs::unique_path("quorel-log-%%%%-%%%%-%%%%");
        fs::create_directories(m_dir);
        m_path = m_dir / "client.log";
    }

    void TearDown() override
    {
        // The logger goes first, since it may still hold a file in the directory that is removed
        // next.
        SetLogger(nullptr);
        boost::system::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Makes a new logger on m_path the process-wide one. SetLogger takes ownership, so the
    // returned pointer is borrowed and good just until the next SetLogger.
    Logger* Install(int mask, bool console = false)
    {
        SetLogger(std::unique_ptr<Logger>(new Logger(m_path.string(), mask, console)));
        return GetLogger();
    }

    std::string Log() const { return ReadFile(m_path); }

    fs::path m_dir;
    fs::path m_path;
};

TEST_F(LoggingTest, LineHasTimeLevelClassAndMessage)
{
    Install(LOG_ALL_LEVELS);
    // A std::string can be passed for %s directly, which a plain printf call wouldn't allow.
    Logger::Log(LOG_INFO, "MAIN", "started %s on port %d", std::string("client"), 9797);
    Logger::Log(LOG_WARN, "Logger", "%s has %u of %i", "queue", 3u, -4);
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(boost::regex_match(lines[0], boost::regex(std::string("^") + TIME_STAMP +
                                                     R"( \[INFO\] MAIN: started client on port 9797$)")))
        << lines[0];
    EXPECT_TRUE(boost::regex_match(lines[1], boost::regex(std::string("^") + TIME_STAMP +
                                                     R"( \[WARN\] Logger: queue has 3 of -4$)")))
        << lines[1];
    EXPECT_EQ('\n', Log().back());
}

TEST_F(LoggingTest, LevelMaskSelectsLevels)
{
    struct Case
    {
        int mask;
        int level;
        bool written;
    };
    const Case cases[] = {
        {LOG_ALL_LEVELS, LOG_DEBUG, true}, {LOG_ALL_LEVELS, LOG_FATAL, true},
        {LOG_WARN | LOG_ERROR, LOG_INFO, false}, {LOG_WARN | LOG_ERROR, LOG_ERROR, true},
        {0, LOG_FATAL, false}, {LOG_DEBUG, LOG_INFO, false},
    };
    for (const Case& c : cases) {
        // The logger appends to an existing file, so without this the lines of the previous case
        // would still be found.
        fs::remove(m_path);
        Install(c.mask, true);
        ::testing::internal::CaptureStderr();
        Logger::Log(c.level, "MASK", "line");
        // A line that is not written is not formatted either: its broken format reports nothing.
        if (!c.written)
            Logger::Log(c.level, "MASK", "%s and %s", "one");
        EXPECT_EQ(c.written, Logger::IsEnabled(c.level)) << c.mask << "/" << c.level;
        const std::string console = ::testing::internal::GetCapturedStderr();
        SetLogger(nullptr);
        // With INFO, for example, this looks for "[INFO] MASK: line", the part of the line after
        // the time stamp, in the file and on the console alike.
        const std::string name = std::string("[") + GetLevelName(c.level) + "] MASK: line";
        EXPECT_EQ(c.written, Log().find(name) != std::string::npos) << c.mask << "/" << c.level;
        EXPECT_EQ(c.written, console.find(name) != std::string::npos) << c.mask << "/" << c.level;
        if (!c.written) {
            // The mask of WARN and ERROR would admit an ERROR line about the broken format. An
            // empty file in that case shows that the INFO call was left out before any formatting.
            EXPECT_EQ("", Log()) << c.mask << "/" << c.level;
        }
    }
    // Without a logger every line goes to standard error.
    EXPECT_TRUE(Logger::IsEnabled(LOG_DEBUG));
}

TEST(LogTimeTest, WrittenAsBoostWritesIsoStrings)
{
    using namespace boost::posix_time;
    using boost::gregorian::date;
    // The values sit where padding and carrying go wrong: 250 microseconds need leading zeros
    // (.000250), 100000 keep their trailing ones (.100000), 999999 is the largest fraction, and
    // one date is a leap day.
    const ptime cases[] = {
        ptime(date(2026, 12, 12), hours(10) + minutes(15) + microseconds(250)),
        ptime(date(2026, 12, 12), hours(10) + minutes(15)),  // whole second: no fraction, no point
        ptime(date(2000, 2, 29), hours(23) + minutes(59) + seconds(59) + microseconds(999999)),
        ptime(date(1999, 1, 1), microseconds(1)),
        ptime(date(2038, 1, 19), hours(3) + minutes(14) + seconds(8) + microseconds(100000)),
    };
    for (const ptime& t : cases) {
        // A tm has no room for fractions of a second, so the microseconds are taken from the time
        // of day and passed beside it.
        const std::tm local = to_tm(t);
        const long micros = static_cast<long>(t.time_of_day().fractional_seconds());
        EXPECT_EQ(to_iso_string(t), FormatLogTime(local, micros));
    }
    // A spelled-out result, so the check doesn't rest on Boost's output alone.
    EXPECT_EQ("20261212T101500", FormatLogTime(to_tm(cases[1]), 0));
}

TEST_F(LoggingTest, LevelNames)
{
    const std::pair<int, const char*> names[] = {
        {LOG_DEBUG, "DEBUG"}, {LOG_INFO, "INFO"}, {LOG_WARN, "WARN"}, {LOG_ERROR, "ERROR"}, {LOG_FATAL, "FATAL"}};
    for (const auto& n : names)
        EXPECT_STREQ(n.second, GetLevelName(n.first)) << n.first;
}

// A value that is not one level bit is a caller's defect: a debug build stops, a build
// without assertions names it "?".
TEST(LevelNameDeathTest, ValueOutsideTheTable)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // No bit at all, two bits at once, and a single value outside the five levels.
    for (int level : {0, LOG_WARN | LOG_ERROR, 32}) {
#ifdef NDEBUG
        EXPECT_STREQ("?", GetLevelName(level)) << level;
#else
        // The call runs in a child process, so the loop goes on after the child has died. The
        // empty pattern accepts whatever the child printed.
        EXPECT_DEATH(GetLevelName(level), "") << level;
#endif
    }
}

TEST_F(LoggingTest, FacilityClassesStayOffTheConsoleBelowWarn)
{
    struct Case
    {
        bool console;
        int level;
        const char* className;
        bool onConsole;
    };
    // A listed class is kept off the console at DEBUG and INFO but shown from WARN on; an unlisted
    // one is shown at INFO. Without the console copy, even FATAL stays off it.
    const Case cases[] = {
        {true, LOG_DEBUG, "Quiet", false}, {true, LOG_INFO, "Quiet", false}, {true, LOG_WARN, "Quiet", true},
        {true, LOG_ERROR, "Quiet", true},  {true, LOG_INFO, "Loud", true},   {false, LOG_ERROR, "Loud", false},
        {false, LOG_FATAL, "Quiet", false},
    };
    for (const Case& c : cases) {
        fs::remove(m_path);
        Install(LOG_ALL_LEVELS, c.console)->SetFacilityClasses({"Quiet", "Other"});
        ::testing::internal::CaptureStderr();
        Logger::Log(c.level, c.className, "text");
        const std::string console = ::testing::internal::GetCapturedStderr();
        SetLogger(nullptr);
        const std::string tail = std::string(c.className) + ": text";
        EXPECT_NE(std::string::npos, Log().find(tail)) << "file always gets the line";
        EXPECT_EQ(c.onConsole, console.find(tail) != std::string::npos)
            << c.console << " " << c.level << " " << c.className;
    }
}

TEST_F(LoggingTest, FormatFailuresAreLoggedUnderLogger)
{
    struct Case
    {
        // The call is stored and not made at once, because the logger for its case has to be
        // installed first.
        std::function<void()> call;
        const char* format;
    };
    // Too few arguments, too many, and a format that breaks off after the percent sign.
    const Case cases[] = {
        {[] { Logger::Log(LOG_INFO, "X", "%s and %s", "one"); }, "%s and %s"},
        {[] { Logger::Log(LOG_INFO, "X", "only %s", "one", 2); }, "only %s"},
        {[] { Logger::Log(LOG_INFO, "X", "bad %", 1); }, "bad %"},
    };
    for (const Case& c : cases) {
        fs::remove(m_path);
        Install(LOG_ALL_LEVELS);
        c.call();
        SetLogger(nullptr);
        const std::vector<std::string> lines = Lines(Log());
        // The error line takes the place of the message: there is a single line, and no INFO line
        // next to it.
        ASSERT_EQ(1u, lines.size()) << c.format;
        const std::string expectedTail = std::string(" (") + c.format + ")";
        EXPECT_NE(std::string::npos, lines[0].find("[ERROR] Logger: Exception: ")) << lines[0];
        // Compares the end of the line, so the exception's own wording in the middle is free. For
        // the first case the line has to end with " (%s and %s)".
        EXPECT_EQ(expectedTail, lines[0].substr(lines[0].size() - expectedTail.size())) << lines[0];
        EXPECT_EQ(std::string::npos, lines[0].find("[INFO]")) << lines[0];
    }
}

TEST_F(LoggingTest, TextWithoutArgumentsIsWrittenUnchanged)
{
    Install(LOG_ALL_LEVELS);
    // With no arguments the text isn't taken as a format: the doubled percent sign stays doubled,
    // and "5% off" and the lone %s raise no error.
    Logger::Log(LOG_INFO, "X", "100%% sure, 5% off, %s");
    EXPECT_NE(std::string::npos, Log().find("] X: 100%% sure, 5% off, %s\n"));
}

TEST_F(LoggingTest, ExistingFileIsAppendedTo)
{
    {
        std::ofstream(m_path.string()) << "earlier line\n";
    }
    Install(LOG_ALL_LEVELS);
    Logger::Log(LOG_INFO, "X", "later");
    const std::vector<std::string> lines = Lines(Log());
    // One line from before and one new line; a logger that emptied the file on opening would leave
    // just one.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("earlier line", lines[0]);
}

// The permission bits, or -1 when there is no such file, which equals no real mode.
int FileMode(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(LoggingTest, TheLogIsOwnerOnlyWhetherNewOrLeftOpenByAnEarlierRun)
{
    const struct {
        const char* name;
        int before; // -1: no file
    } cases[] = {{"new file", -1}, {"file open to all", 0644}, {"file writable by all", 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_path);
        if (c.before >= 0) {
            std::ofstream(m_path.string()) << "earlier line\n";
            // The umask decides the mode of a file made by a stream, so the wide mode is set
            // explicitly. Otherwise the file might already be narrow and the case would prove
            // nothing.
            ASSERT_EQ(0, ::chmod(m_path.c_str(), mode_t(c.before)));
        }
        Install(LOG_ALL_LEVELS);
        Logger::Log(LOG_INFO, "X", "a recorder's name");
        EXPECT_EQ(0600, FileMode(m_path));
        EXPECT_NE(std::string::npos, Log().find("X: a recorder's name"));
        SetLogger(nullptr);
    }
}

// A sparse file just short of the threshold stands in for 100 MiB of earlier lines.
class LogRollOverTest : public LoggingTest
{
protected:
    // Line written by Write(LOG_INFO, "R", text) with a time stamp that has a fraction.
    static std::uint64_t LineLength(const std::string& text) { return 22 + 8 + 3 + text.size() + 1; }

    // Writes a marker line and then extends the file to the given size. The added part reads as
    // zero bytes, and the marker later shows which file holds the old content.
    void PresizeLog(std::uint64_t size)
    {
        {
            std::ofstream(m_path.string()) << "FIRST\n";
        }
        ASSERT_EQ(0, ::truncate(m_path.c_str(), static_cast<off_t>(size)));
    }
};

TEST_F(LogRollOverTest, RollsOverOnlyOnceTheCountPassesTheThreshold)
{
    const fs::path backup = m_path.string() + ".bak";
    {
        std::ofstream(backup.string()) << "an older backup\n";
    }
    const std::string text = "reaches the threshold";
    // Leaves room for exactly one line. The text has 21 characters, so the line takes 22 for the
    // time stamp, 8 for the level with its blanks and brackets, 3 for "R: ", 21, and 1 for the
    // line break: 55 bytes.
    PresizeLog(Logger::MAX_FILE_SIZE - LineLength(text));
    Logger* logger = Install(LOG_ALL_LEVELS);

    logger->Write(LOG_INFO, "R", text);
    EXPECT_EQ(Logger::MAX_FILE_SIZE, fs::file_size(m_path)) << "exactly at the threshold: no roll-over";
    EXPECT_EQ("an older backup\n", ReadFile(backup));

    logger->Write(LOG_INFO, "R", "passes it");
    ASSERT_TRUE(fs::exists(backup));
    // The size is compared after the line has been written. The line that passes the threshold
    // therefore moves to the backup with the old content, and the new file has nothing in it yet.
    EXPECT_EQ(0u, fs::file_size(m_path)) << "the new file starts empty";
    const std::uint64_t backupSize = fs::file_size(backup);
    // The bigger size also shows that the older backup was replaced by the full log.
    EXPECT_GT(backupSize, Logger::MAX_FILE_SIZE);
    std::ifstream old(backup.string(), std::ios::binary);
    std::string first;
    std::getline(old, first);
    EXPECT_EQ("FIRST", first) << "the old content moved to the backup";

    logger->Write(LOG_INFO, "R", "after");
    EXPECT_EQ(1u, Lines(Log()).size());
    // The third line went to the new file, and the backup didn't grow any more.
    EXPECT_EQ(backupSize, fs::file_size(backup));
    // Both the backup and the new file are the owner's alone.
    EXPECT_EQ(0600, FileMode(m_path));
    EXPECT_EQ(0600, FileMode(backup));
}

TEST_F(LogRollOverTest, FailedRenameKeepsAppendingToTheCurrentFile)
{
    // A directory with content in the backup's place can be neither deleted nor replaced.
    const fs::path backup = m_path.string() + ".bak";
    fs::create_directories(backup / "blocker");
    // With 10 bytes left, the first line already passes the threshold, so a roll-over is tried and
    // fails on the directory.
    PresizeLog(Logger::MAX_FILE_SIZE - 10);
    Logger* logger = Install(LOG_ALL_LEVELS);

    logger->Write(LOG_INFO, "R", "passes the threshold");
    logger->Write(LOG_INFO, "R", "still here");

    EXPECT_TRUE(fs::is_directory(backup));
    const std::uint64_t size = fs::file_size(m_path);
    // The old size plus both lines in full: neither the failed attempt nor a repeated one may cost
    // content.
    EXPECT_EQ(Logger::MAX_FILE_SIZE - 10 + LineLength("passes the threshold") + LineLength("still here"), size)
        << "nothing truncated, both lines appended";
    std::ifstream current(m_path.string(), std::ios::binary);
    std::string first;
    std::getline(current, first);
    EXPECT_EQ("FIRST", first);
    // Skips the zero bytes of the extended part, so the 100 MiB don't have to be read into the
    // string.
    current.seekg(static_cast<std::streamoff>(Logger::MAX_FILE_SIZE - 10));
    const std::string tail((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, tail.find("R: passes the threshold\n"));
    EXPECT_NE(std::string::npos, tail.find("R: still here\n"));
}

// A held logger stands for a copy of the program started beside a running one: the
// file at its path is the running copy's, near its threshold here, and the held one
// must neither write into it nor roll it over until it is told to open it.
TEST_F(LogRollOverTest, AHeldLoggerLeavesTheFileAloneUntilItOpensItThenWritesWhatItKeptFirst)
{
    const fs::path backup = m_path.string() + ".bak";
    PresizeLog(Logger::MAX_FILE_SIZE - 10);
    struct Case
    {
        const char* name;
        bool open; // else the kept lines are dropped
        bool console;
    };
    const Case cases[] = {{"opened", true, false}, {"dropped", false, false}, {"dropped with a console copy", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(backup);
        // Brings the file back to 10 bytes under the threshold for each case; after the opened
        // case it is a short new file and is extended again.
        ASSERT_EQ(0, ::truncate(m_path.c_str(), static_cast<off_t>(Logger::MAX_FILE_SIZE - 10)));
        // Held means that the path is known but the file isn't opened yet. Lines are kept in
        // memory until OpenFile writes them or DropHeldLines gives them up.
        SetLogger(std::unique_ptr<Logger>(new Logger(m_path.string(), LOG_ALL_LEVELS, c.console, LogFileStart::Held)));
        Logger* logger = GetLogger();
        logger->SetFacilityClasses({"Quiet"});
        EXPECT_EQ(nullptr, GetCrashLogTarget()) << "no file for a crash handler yet";
        ::testing::internal::CaptureStderr();
        Logger::Log(LOG_INFO, "Loud", "kept first");
        Logger::Log(LOG_INFO, "Quiet", "kept second");
        Logger::Log(LOG_WARN, "Loud", "past the threshold of the file");
        std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(logger->IsHeld());
        EXPECT_EQ(Logger::MAX_FILE_SIZE - 10, fs::file_size(m_path)) << "nothing written into it";
        EXPECT_FALSE(fs::exists(backup)) << "not rolled over";
        EXPECT_EQ(c.console, console.find("Loud: kept first") != std::string::npos) << "the console copy as usual";
        // The class is listed as a facility and the line is INFO, so it stays off the console even
        // in the case with a console copy. That matters below, when the lines are dropped.
        EXPECT_EQ(std::string::npos, console.find("Quiet: kept second"));

        ::testing::internal::CaptureStderr();
        // The two ways to end the held state; after either one IsHeld is false and later lines are
        // no longer kept.
        if (c.open)
            logger->OpenFile();
        else
            logger->DropHeldLines();
        Logger::Log(LOG_INFO, "Quiet", "after");
        console = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(logger->IsHeld());
        if (c.open) {
            // The kept lines come first, in their order; with them the file passes the
            // threshold and rolls over as it would have.
            ASSERT_TRUE(fs::exists(backup));
            // Cuts off the old content, so the rest is just what the logger added. All three kept
            // lines have to be here although the first alone passes the threshold: the roll-over
            // waits until the whole batch is written.
            const std::string kept = ReadFile(backup).substr(Logger::MAX_FILE_SIZE - 10);
            const std::vector<std::string> lines = Lines(kept);
            ASSERT_EQ(3u, lines.size()) << kept;
            EXPECT_NE(std::string::npos, lines[0].find("Loud: kept first"));
            EXPECT_NE(std::string::npos, lines[1].find("Quiet: kept second"));
            EXPECT_NE(std::string::npos, lines[2].find("Loud: past the threshold of the file"));
            // This line was logged after the roll-over, so it's in the new file and not in the
            // backup.
            EXPECT_NE(std::string::npos, Log().find("Quiet: after"));
            ASSERT_NE(nullptr, GetCrashLogTarget());
            EXPECT_EQ(m_path.string(), GetCrashLogTarget()->path);
            EXPECT_EQ(std::string::npos, console.find("kept")) << "nothing repeated on the console";
        } else {
            // Nothing lost: what the console did not show goes to standard error, once.
            EXPECT_EQ(Logger::MAX_FILE_SIZE - 10, fs::file_size(m_path));
            EXPECT_FALSE(fs::exists(backup));
            // With a console copy this line was shown when it was logged, so dropping must not
            // print it again. Without one it hasn't been seen anywhere and has to appear now.
            EXPECT_EQ(!c.console, console.find("Loud: kept first") != std::string::npos);
            EXPECT_NE(std::string::npos, console.find("Quiet: kept second"));
            EXPECT_NE(std::string::npos, console.find("Quiet: after")) << "later lines go there too";
            // First and last match at the same place mean that the line was printed once, not once
            // as a console copy and once more as a fallback.
            EXPECT_EQ(console.find("Quiet: after"), console.rfind("Quiet: after"));
            EXPECT_EQ(nullptr, GetCrashLogTarget());
        }
        // Either is done once.
        logger->OpenFile();
        logger->DropHeldLines();
        // The second calls must do nothing. After a drop, an OpenFile that still worked would
        // write into the file or roll it over, and a backup would show up.
        EXPECT_EQ(c.open, fs::exists(backup));
        SetLogger(nullptr);
    }
}

// What a held logger keeps is bounded: lines just inside the bound all reach the file,
// those past it are counted and the count is noted where the lines would have been.
TEST_F(LoggingTest, AHeldLoggerKeepsItsBoundOfLinesAndCountsThoseBeyond)
{
    const std::string text(200, 'x');
    // 22 + 8 + 3 + 200 + 1 = 234 bytes for each full line.
    const std::size_t lineLength = 22 + 8 + 3 + text.size() + 1; // "[INFO] " with a time fraction
    for (int extra : {0, 1, 3}) {
        SCOPED_TRACE(extra);
        fs::remove(m_path);
        SetLogger(std::unique_ptr<Logger>(new Logger(m_path.string(), LOG_ALL_LEVELS, false, LogFileStart::Held)));
        Logger* logger = GetLogger();
        // Lines of one length up to the bound, the last one padded to meet it exactly.
        std::size_t kept = 0;
        int lines = 0;
        // Stops while there is room for one more line but not for two, so between 234 and 467
        // bytes are left. The next line takes all of that.
        while (kept + 2 * lineLength <= Logger::MAX_HELD_BYTES) {
            logger->Write(LOG_INFO, "H", text);
            kept += lineLength;
            ++lines;
        }
        // What is left beyond one plain line, 0 to 233 bytes. Padded with it, the last line ends
        // exactly on the bound and must still be kept.
        const std::size_t pad = Logger::MAX_HELD_BYTES - kept - lineLength;
        logger->Write(LOG_INFO, "H", text + std::string(pad, 'y'));
        ++lines;
        // The bound is used up by now, so each of these short lines must be counted instead of
        // kept.
        for (int i = 0; i < extra; ++i)
            logger->Write(LOG_INFO, "H", "beyond");
        // Holding must not even create the file.
        EXPECT_FALSE(fs::exists(m_path));
        logger->OpenFile();
        const std::string log = Log();
        const std::vector<std::string> written = Lines(log);
        const std::string note = std::to_string(extra) + " lines written before the log file was opened are left out";
        // All kept lines, plus one line for the note when something was left out. With extra at 0
        // there must be no note.
        ASSERT_EQ(static_cast<std::size_t>(lines + (extra ? 1 : 0)), written.size());
        // The padded line is the last kept one, so the note, if there is one, comes after it.
        EXPECT_NE(std::string::npos, written[static_cast<std::size_t>(lines) - 1].find(std::string(pad, 'y')));
        EXPECT_EQ(std::string::npos, log.find("beyond"));
        EXPECT_EQ(extra != 0, log.find(note) != std::string::npos) << written.back();
        SetLogger(nullptr);
    }
}

TEST_F(LoggingTest, ConcurrentLinesNeverMix)
{
    Install(LOG_ALL_LEVELS);
    const int threads = 4;
    const int perThread = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            // Thread 0 writes forty times "a", thread 1 forty times "b" and so on, so a piece of
            // another thread's line would stand out.
            for (int i = 0; i < perThread; ++i)
                Logger::Log(LOG_DEBUG, "T", "thread %d line %d %s", t, i, std::string(40, char('a' + t)));
        });
    for (std::thread& worker : workers)
        worker.join();
    const std::vector<std::string> lines = Lines(Log());
    // 4 threads with 300 lines each make 1200 lines; a lost or split line changes the count.
    ASSERT_EQ(std::size_t(threads * perThread), lines.size());
    const boost::regex whole(std::string("^") + TIME_STAMP + R"( \[DEBUG\] T: thread (\d) line \d+ ([a-d]{40})$)");
    for (const std::string& line : lines) {
        boost::smatch match;
        ASSERT_TRUE(boost::regex_match(line, match, whole)) << line;
        // Ties the letters to the thread number in the same line: thread 2 must come with forty
        // times "c".
        EXPECT_EQ(std::string(40, char('a' + std::stoi(match[1].str()))), match[2].str()) << line;
    }
}

// Connection threads keep logging while the program (or a test) swaps its logger; no
// line may reach a logger that is gone, and none may be lost once the swapping stops.
TEST_F(LoggingTest, SwappingTheLoggerWhileOthersWriteLosesNothingAfterTheSwap)
{
    Install(LOG_ALL_LEVELS);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&stop, t] {
            // No fixed number of lines: the threads write for as long as the swapping lasts, so
            // the swaps meet calls in progress.
            for (int i = 0; !stop; ++i)
                Logger::Log(LOG_DEBUG, "T", "thread %d line %d", t, i);
        });
    // Even rounds log to this file and odd ones to m_path, so a swap also changes the file under
    // the writers.
    const fs::path other = m_dir / "other.log";
    for (int swap = 0; swap < 200; ++swap)
        SetLogger(std::unique_ptr<Logger>(new Logger((swap % 2 ? m_path : other).string(), LOG_ALL_LEVELS, false)));
    // Set after the last swap; the join below then makes sure that nobody else writes while lines
    // are counted.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    Install(LOG_ALL_LEVELS);
    // How many lines reached this file during the swaps depends on timing, so just the growth by
    // one is checked.
    const std::size_t before = Lines(Log()).size();
    Logger::Log(LOG_INFO, "T", "after the swaps");
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(before + 1, lines.size());
    EXPECT_NE(std::string::npos, lines.back().find("T: after the swaps"));
}

TEST_F(LoggingTest, WithoutLoggerLinesGoToStandardError)
{
    SetLogger(nullptr);
    ::testing::internal::CaptureStderr();
    Logger::Log(LOG_DEBUG, "EARLY", "value %d", 7);
    const std::string console = ::testing::internal::GetCapturedStderr();
    // The pattern covers the whole captured text, so there must be exactly one line, with its line
    // break and nothing around it.
    EXPECT_TRUE(boost::regex_match(console, boost::regex(std::string("^") + TIME_STAMP + R"( \[DEBUG\] EARLY: value 7\n$)")))
        << console;
}

TEST_F(LoggingTest, UnopenableFileLeavesAConsoleOnlyLogger)
{
    // The parent folder doesn't exist, so the file can't be opened. The constructor must neither
    // throw nor create the folder, and the console copy has to keep working.
    SetLogger(std::unique_ptr<Logger>(new Logger((m_dir / "missing" / "x.log").string(), LOG_ALL_LEVELS, true)));
    ::testing::internal::CaptureStderr();
    Logger::Log(LOG_INFO, "X", "still shown");
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("X: still shown"));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

}  // namespace

namespace quorel_test {
// A class template, so its type name carries arguments that the class name in a log line must
// lose. The virtual destructor makes the type polymorphic, as typeid needs to give the type of the
// actual object.
template <typename T>
struct Box
{
    virtual ~Box() = default;
    std::string Name() const { return LOG_CLASS; }
};
struct Plain
{
    virtual ~Plain() = default;
    std::string Name() const { return LOG_CLASS; }
};
// Inherits Name unchanged, so the LOG_CLASS inside it is written in Plain but runs on a Derived
// object.
class Derived : public Plain
{
};
}  // namespace quorel_test

TEST(ClassNameTest, DemangledAndCutBeforeTemplateArguments)
{
    // Names come in two forms: the ones typeid gives, which have to be demangled, and plain text.
    // A leading "struct" or "class" is removed and the rest is cut at the first angle bracket, so
    // ns::Item<int, ns::Other<char>> becomes ns::Item. "MAIN" and the empty name pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {GetClassName(typeid(quorel_test::Box<int>).name()), "quorel_test::Box"},
        {GetClassName(typeid(quorel_test::Plain).name()), "quorel_test::Plain"},
        {quorel_test::Box<std::vector<int>>().Name(), "quorel_test::Box"},
        {GetClassName("MAIN"), "MAIN"},
        {GetClassName("struct ns::Item<int, ns::Other<char>>"), "ns::Item"},
        {GetClassName("class ns::Plain"), "ns::Plain"},
        {GetClassName(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, c.first);
    const quorel_test::Derived derived;
    const quorel_test::Plain& base = derived;
    // Called through a reference to the base, the name must still be that of the derived class.
    EXPECT_EQ("quorel_test::Derived", base.Name()) << "the dynamic type names the line";
}

TEST(LogAssertDeathTest, FailedCheckWritesFatalLineAndAborts)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int value = 1;
    // The failing check runs in a child process, whose standard error is matched against the
    // pattern. The condition must appear as it's written in the source, followed by file and line.
    EXPECT_DEATH(LOG_ASSERT(value == 2),
                 R"(\[FATAL\] Assertion failed: value == 2, file .*LoggingTest\.cpp, line [0-9]+)");
    // The variant with a message adds it after the line number, behind a colon.
    EXPECT_DEATH(LOG_ASSERT_MSG(value < 0, "negative expected"),
                 R"(\[FATAL\] Assertion failed: value < 0, file .*LoggingTest\.cpp, line [0-9]+: negative expected)");
    // Runs in the test process itself: a check that holds must let the program go on.
    LOG_ASSERT(value == 1);
}
