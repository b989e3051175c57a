// Drives: the mounted local file systems, their digests and the drive exceptions.

#include "FileSystem.h"
#include "Logging.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = boost::filesystem;

namespace {

// The mount points the kernel lists for this process (blanks in them written as octal).
std::set<std::string> KernelMountPoints()
{
    std::set<std::string> points;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string skip, point;
        // The mount point is the fifth blank-separated field of a mountinfo line, so four are read
        // and thrown away. The set folds several mounts on one point into a single entry.
        fields >> skip >> skip >> skip >> skip >> point;
        points.insert(point);
    }
    return points;
}

// Collects the roots by rising index until the first empty answer, so the indexes must run from 0
// without a gap. The size of the result is then the first index past the end, which the next test
// uses.
std::vector<std::string> Roots()
{
    std::vector<std::string> roots;
    for (int i = 0;; ++i) {
        const std::string root = FileSystem::Instance().GetDriveRoot(i);
        if (root.empty())
            break;
        roots.push_back(root);
    }
    return roots;
}

TEST(DriveTest, RootsAreTheMachinesMountPoints)
{
    const std::vector<std::string> roots = Roots();
    const std::set<std::string> mounted = KernelMountPoints();
    // The set drops duplicates, so the sizes agree just when no root is listed twice.
    EXPECT_EQ(roots.size(), std::set<std::string>(roots.begin(), roots.end()).size());
    for (const std::string& root : roots) {
        SCOPED_TRACE(root);
        EXPECT_EQ(1u, mounted.count(root));
        EXPECT_TRUE(fs::is_directory(root));
        EXPECT_TRUE(FileSystem::Instance().IsDriveReady(root));
        EXPECT_EQ(root, FileSystem::Instance().GetDrive(root).GetPath());
    }
    EXPECT_EQ("", FileSystem::Instance().GetDriveRoot(-1));
    // One step outside either end of the index range gives an empty string, not an exception;
    // Roots() depends on this to stop.
    EXPECT_EQ("", FileSystem::Instance().GetDriveRoot(static_cast<int>(roots.size())));
    EXPECT_TRUE(FileSystem::Instance().IsSystemDrive("/"));
    EXPECT_FALSE(FileSystem::Instance().IsSystemDrive("/usr"));
    EXPECT_FALSE(FileSystem::Instance().IsDriveReady("/quorel/no/such/root"));
    EXPECT_EQ("", FileSystem::Instance().GetVolumeLabel("/quorel/no/such/root"));
}

TEST(DriveTest, UnknownRootIsNotFound)
{
    const std::vector<std::string> roots = Roots();
    // The kernel takes "//" for the root directory, yet it must be refused: a root is found by its
    // spelling, not by the folder it leads to.
    for (const char* text : {"", "/quorel/no/such/root", "C:\\", "//"}) {
        SCOPED_TRACE(text);
        try {
            FileSystem::Instance().GetDrive(text);
            // Reached when GetDrive returned normally. ADD_FAILURE records that and lets the loop
            // go on with the next text.
            ADD_FAILURE() << "no exception";
        } catch (const FileSystem::DriveNotFoundException& e) {
            EXPECT_EQ(std::string(text), e.what());
        }
    }
    // A folder below a drive is no drive root.
    if (!roots.empty()) {
        const std::string below = (fs::path(roots[0]) / "quorel-below").string();
        EXPECT_THROW(FileSystem::Instance().GetDrive(below), FileSystem::DriveException);
    }
}

TEST(DriveTest, PathsOfOneVolumeShareTheDigest)
{
    struct stat rootInfo;
    ASSERT_EQ(0, ::stat("/", &rootInfo));
    std::string below;
    for (const char* candidate : {"/etc", "/usr", "/var", "/opt", "/root"}) {
        struct stat info;
        // Equal st_dev values mean that both paths lie on one file system. Each candidate may be a
        // mount of its own on some machines, so the first that shares the device of / is taken.
        if (::stat(candidate, &info) == 0 && info.st_dev == rootInfo.st_dev) {
            below = candidate;
            break;
        }
    }
    if (below.empty())
        GTEST_SKIP() << "no folder on the root file system";
    const FileSystem::Drive root("/");
    const FileSystem::Drive other(below);
    EXPECT_EQ(root.GetSerialDigest(), other.GetSerialDigest());
    EXPECT_EQ(below, other.GetPath());
    // Two digests that were never filled in would also be equal, so a zeroed array is ruled out.
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_NE((std::array<unsigned char, 16>()), root.GetSerialDigest());
}

TEST(DriveTest, ReadOnlyFlagFollowsTheFileSystem)
{
    for (const std::string& point : KernelMountPoints()) {
        struct statvfs info;
        // Some listed points can't be queried, such as one with a blank, which is kept as
        // /mnt/my\040disk and names no real path. They are passed over.
        if (::statvfs(point.c_str(), &info) != 0)
            continue;
        SCOPED_TRACE(point);
        EXPECT_EQ((info.f_flag & ST_RDONLY) != 0, FileSystem::Drive(point).IsReadOnly());
    }
}

TEST(DriveTest, MissingPathIsNotReadyAndWarns)
{
    const fs::path log = fs::temp_directory_path() / fs::unique_path("quorel-drive-%%%%-%%%%.log");
    SetLogger(std::unique_ptr<Logger>(new Logger(log.string(), LOG_ALL_LEVELS, false)));
    const std::string missing = "/quorel/no/such/path";
    bool thrown = false;
    try {
        FileSystem::Drive drive(missing);
    } catch (const FileSystem::DriveNotReadyException& e) {
        thrown = true;
        EXPECT_EQ(missing, e.what());
    }
    // The logger is taken out before its file is read and removed. The checks on the exception and
    // the text wait until after this clean-up.
    SetLogger(nullptr);
    std::ifstream in(log.string());
    // Without the parentheses around the first iterator this line would declare a function instead
    // of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(log);
    EXPECT_TRUE(thrown);
    EXPECT_NE(std::string::npos,
              text.find("[WARN] FileSystem::Drive: Can't GetVolumeInformation for /quorel/no/such/path: "
                        "No such file or directory(2)\n"))
        << text;
}

}  // namespace
