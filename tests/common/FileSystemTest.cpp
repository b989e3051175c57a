/*
 * Checks the file operations of the FileSystem singleton against real files, comparing its answers
 * with what Boost.Filesystem and the C and POSIX calls report. Each test gets a fresh temporary
 * directory from the fixture, builds its files there through small helpers and reads them back
 * after the operation. Failure is covered as much as success: a refused operation has to report it
 * through its return value and leave the existing content as it was. One test changes process-wide
 * state, the file-size limit and a signal handler, and must put both back before it ends.
 */
#include "FileSystem.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = boost::filesystem;

namespace {

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // unique_path replaces each percent sign with a random hexadecimal digit, so runs side by
        // side don't share a directory.
        m_dir = fs::temp_directory_path() / fs::unique_path("quorel-fs-%%%%-%%%%-%%%%");
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        boost::system::error_code ignored;
        // The overload with an error code doesn't throw, so a failed clean-up can't turn into a
        // test failure.
        fs::remove_all(m_dir, ignored);
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    void Write(const char* name, const std::string& content) const
    {
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file when Write returns.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    FileSystem& m_fs = FileSystem::Instance();
    fs::path m_dir;
};

TEST_F(FileSystemTest, GetSize)
{
    Write("a", "12345");
    EXPECT_EQ(5u, m_fs.GetSize(Path("a")));
    EXPECT_EQ(0u, m_fs.GetSize(Path("missing")));
    EXPECT_EQ(0u, m_fs.GetSize(m_dir.string())) << "a directory is no file";

    std::ofstream open(Path("growing"), std::ios::binary);
    // The flush hands the three bytes to the system while the stream stays open; without it they
    // could still sit in the buffer and the size would be 0.
    open << "abc" << std::flush;
    EXPECT_EQ(3u, m_fs.GetSize(Path("growing"))) << "a file held open for writing";
}

TEST_F(FileSystemTest, DeleteAndMove)
{
    Write("a", "A");
    Write("b", "B");
    EXPECT_FALSE(m_fs.Move(Path("a"), Path("b"))) << "never replaces";
    EXPECT_EQ("A", Read("a"));
    EXPECT_EQ("B", Read("b"));

    EXPECT_TRUE(m_fs.Move(Path("a"), Path("c")));
    EXPECT_FALSE(fs::exists(Path("a")));
    EXPECT_EQ("A", Read("c"));
    EXPECT_FALSE(m_fs.Move(Path("missing"), Path("d")));

    EXPECT_TRUE(m_fs.Delete(Path("c")));
    EXPECT_FALSE(m_fs.Delete(Path("c")));
    fs::create_directory(m_dir / "dir");
    EXPECT_FALSE(m_fs.Delete(Path("dir"))) << "files only";
}

TEST_F(FileSystemTest, OpenFileSizeKeepsThePosition)
{
    Write("a", "0123456789");
    std::FILE* file = std::fopen(Path("a").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, std::fseek(file, 4, SEEK_SET));
    // The size has to be that of the whole file, 10, and not the 6 bytes left after position 4.
    // The next check shows that the position was put back.
    EXPECT_EQ(10, m_fs.GetOpenFileSize(file));
    EXPECT_EQ(4, std::ftell(file));
    std::fclose(file);
    EXPECT_EQ(0, m_fs.GetOpenFileSize(nullptr));
}

TEST_F(FileSystemTest, CreateAndResize)
{
    Write("a", "old content");
    EXPECT_TRUE(m_fs.CreateFileOfSize(Path("a"), 4096));
    EXPECT_EQ(4096u, fs::file_size(Path("a")));
    EXPECT_EQ(std::string(4096, '\0'), Read("a")) << "replaced, zero-filled";
    EXPECT_FALSE(m_fs.CreateFileOfSize(Path("no-dir/a"), 10));

    Write("b", "0123456789");
    // ResizeFile returns the new size on success. Here 10 bytes are cut to 4, then grown to 6 with
    // two zero bytes.
    EXPECT_EQ(4, m_fs.ResizeFile(Path("b"), 4));
    EXPECT_EQ("0123", Read("b"));
    EXPECT_EQ(6, m_fs.ResizeFile(Path("b"), 6));
    // The explicit length of 6 is needed because a string built from the literal alone would end
    // at the first zero byte.
    EXPECT_EQ(std::string("0123\0\0", 6), Read("b"));
    EXPECT_EQ(-1, m_fs.ResizeFile(Path("missing"), 4));
}

TEST_F(FileSystemTest, FailedResizeLeavesTheFile)
{
    Write("b", "precious");
    EXPECT_EQ(-1, m_fs.ResizeFile(Path("b"), -1));
    EXPECT_EQ("precious", Read("b"));

    // A file-size limit makes the resize itself fail, whatever the file system.
    struct rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // The default action of SIGXFSZ ends the process. With the signal ignored, a resize past the
    // limit fails with an error that ResizeFile can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Just the soft limit is lowered; an unprivileged process can raise it again as long as the
    // hard limit stays where it was.
    limited.rlim_cur = 4096;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    const std::int64_t result = m_fs.ResizeFile(Path("b"), 1 << 20);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are both back before the result is checked, so a failed check can't leave
    // them in force for later tests.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(-1, result);
    EXPECT_EQ("precious", Read("b"));
}

TEST_F(FileSystemTest, DiskSpace)
{
    const std::string dir = m_dir.string();
    const std::uint64_t total = m_fs.GetDiskTotalSize(dir);
    EXPECT_GT(total, 0u);
    // A file system may hold back blocks from ordinary users, so the available space can be
    // smaller than the free space; hence no test for equality.
    EXPECT_LE(m_fs.GetDiskAvailableSpace(dir), m_fs.GetDiskTotalFree(dir));
    EXPECT_LE(m_fs.GetDiskTotalFree(dir), total);
    for (const std::string& nowhere : {Path("missing"), std::string()}) {
        EXPECT_EQ(0u, m_fs.GetDiskTotalSize(nowhere));
        EXPECT_EQ(0u, m_fs.GetDiskAvailableSpace(nowhere));
        EXPECT_EQ(0u, m_fs.GetDiskTotalFree(nowhere));
    }
}

}  // namespace

// Logs are narrowed to their owner, but a log pointed at a device or a pipe is written
// through as it is: narrowing /dev/null took it from every other user of the machine.
TEST_F(FileSystemTest, OwnerOnlyNarrowsRegularFilesAndLeavesDevicesAndPipes)
{
    // Gives the permission bits, or -1 when stat fails, so a missing file can't match an expected
    // mode.
    auto mode = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    // The file doesn't exist yet: the call has to create it, already narrowed to 0600.
    EXPECT_TRUE(m_fs.MakeOwnerOnly(Path("new.log")));
    EXPECT_EQ(mode(Path("new.log")), 0600);

    Write("old.log", "kept\n");
    ASSERT_EQ(::chmod(Path("old.log").c_str(), 0644), 0);
    EXPECT_TRUE(m_fs.MakeOwnerOnly(Path("old.log")));
    EXPECT_EQ(mode(Path("old.log")), 0600);
    EXPECT_EQ(Read("old.log"), "kept\n");

    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    // The umask trims the mode passed to mkfifo, so the wide mode is set by a separate chmod. The
    // device node below needs the same.
    ASSERT_EQ(::chmod(Path("pipe").c_str(), 0666), 0);
    EXPECT_TRUE(m_fs.MakeOwnerOnly(Path("pipe"))) << "returns without waiting for a reader";
    EXPECT_EQ(mode(Path("pipe")), 0666);

    // A node of the null device of our own (making one needs root, as the CI runs).
    if (::mknod(Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        ASSERT_EQ(::chmod(Path("null").c_str(), 0666), 0);
        EXPECT_TRUE(m_fs.MakeOwnerOnly(Path("null")));
        EXPECT_EQ(mode(Path("null")), 0666);
    }
}
