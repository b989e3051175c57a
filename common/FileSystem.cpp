/*
 * Answers questions about files, volumes and mounted drives by direct system calls, with failures
 * turned into plain results except in the drive look-up. The one shared state is the list of drive
 * mount points, guarded by a mutex: the constructor fills it, GetDrive refreshes it, and
 * GetDriveRoot reads it by index. File and disk-space calls touch no members, so they need no
 * lock. The logger uses this object to open, measure and roll over its own file.
 */
#include "FileSystem.h"

#include "Logging.h"
#include "Mounts.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Free counts all unused blocks, available leaves out those reserved for privileged users: with
// 300 blocks free and 50 of them reserved, 250 are available.
enum DiskFigure
{
    DISK_TOTAL,
    DISK_AVAILABLE,
    DISK_FREE,
};

std::uint64_t QueryDisk(const std::string& directory, DiskFigure figure)
{
    struct statvfs info;
    // The added slash makes the call fail for a regular file. An empty name has to be refused
    // first, or it would become "/" and report the root file system.
    if (directory.empty() || ::statvfs((directory + "/").c_str(), &info) != 0)
        return 0;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is reported as zero.
    // 1000 blocks of 4096 bytes make 4096000.
    const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    switch (figure) {
    case DISK_TOTAL:
        return unit * info.f_blocks;
    case DISK_AVAILABLE:
        return unit * info.f_bavail;
    case DISK_FREE:
        return unit * info.f_bfree;
    }
    return 0;
}

}  // namespace

FileSystem& FileSystem::Instance()
{
    // Never deleted, so code that still runs while the process exits, such as the logger, can go
    // on using it.
    static FileSystem* instance = new FileSystem;
    return *instance;
}

FileSystem::FileSystem()
{
    ReadDrives();
}

std::uint64_t FileSystem::GetSize(const std::string& path) const
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    // A directory opens here as well, and its end lies at the largest offset there is; it is
    // no file, so it has no size.
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return 0;
    }
    std::uint64_t size = 0;
    if (::fseeko(file, 0, SEEK_END) == 0) {
        // ftello gives -1 on failure; the test below keeps that from turning into a huge unsigned
        // size.
        const off_t end = ::ftello(file);
        if (end > 0)
            size = static_cast<std::uint64_t>(end);
    }
    std::fclose(file);
    return size;
}

bool FileSystem::MakeOwnerOnly(const std::string& path) const
{
    // Only a regular file of our own is narrowed: a log pointed at a device (/dev/null) or
    // a pipe is written through as it is, and changing its mode would take it from every
    // other user of the machine.
    struct stat before;
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        return true;
    // No O_TRUNC, so an existing log keeps its contents. O_NONBLOCK keeps the open from hanging if
    // a pipe without a reader has taken the path since the stat above.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat opened;
    bool narrowed = ::fstat(fd, &opened) == 0;
    if (narrowed && S_ISREG(opened.st_mode)) {
        // The mode given to open counts only for a new file, so an existing one needs fchmod.
        // Working on the descriptor means that the file checked is the file changed. The owner
        // test matters for a privileged process, which could otherwise change another user's file.
        narrowed = opened.st_uid == ::geteuid() && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    }
    ::close(fd);
    return narrowed;
}

bool FileSystem::Delete(const std::string& path) const
{
    return ::unlink(path.c_str()) == 0;
}

bool FileSystem::Move(const std::string& existingPath, const std::string& newPath) const
{
    if (::renameat2(AT_FDCWD, existingPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL comes from a file system without support for the flag, ENOSYS from a kernel without
    // the call. Any other error, such as EEXIST for a taken target, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse replacement atomically: test first.
    struct stat target;
    // lstat also finds a dangling symbolic link, which rename would replace. An error other than
    // ENOENT leaves it unknown whether the target exists, so the move is refused.
    if (::lstat(newPath.c_str(), &target) == 0 || errno != ENOENT)
        return false;
    return ::rename(existingPath.c_str(), newPath.c_str()) == 0;
}

std::int64_t FileSystem::GetOpenFileSize(std::FILE* file) const
{
    if (!file)
        return 0;
    // The position is restored after the seek to the end, so no other thread may use the stream
    // meanwhile. A stream that cannot seek, such as a pipe, gives 0.
    const off_t position = ::ftello(file);
    if (position < 0 || ::fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ::ftello(file);
    ::fseeko(file, position, SEEK_SET);
    return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

bool FileSystem::CreateFileOfSize(const std::string& path, std::uint64_t size) const
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A size beyond the range of off_t turns negative in the cast; ftruncate refuses it and the
    // file is removed below. fsync has the new length written out before success is reported.
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failure; its own error counts as well.
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

std::int64_t FileSystem::ResizeFile(const std::string& path, std::int64_t size) const
{
    // Without O_CREAT a missing file gives -1 instead of being created.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::int64_t result = -1;
    struct stat info;
    if (size >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fstat(fd, &info) == 0)
        result = static_cast<std::int64_t>(info.st_size);
    ::close(fd);
    return result;
}

std::uint64_t FileSystem::GetDiskTotalSize(const std::string& directory) const
{
    return QueryDisk(directory, DISK_TOTAL);
}

std::uint64_t FileSystem::GetDiskAvailableSpace(const std::string& directory) const
{
    return QueryDisk(directory, DISK_AVAILABLE);
}

std::uint64_t FileSystem::GetDiskTotalFree(const std::string& directory) const
{
    return QueryDisk(directory, DISK_FREE);
}

FileSystem::Drive::Drive(const std::string& path) : m_path(path), m_serialDigest(), m_readOnly(false)
{
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) {
        // Saved at once, because the calls made for logging may change errno.
        const int error = errno;
        Logger::Log(LOG_WARN, "FileSystem::Drive", "Can't GetVolumeInformation for %s: %s(%d)", path,
                    std::strerror(error), error);
        throw DriveNotReadyException(path);
    }
    unsigned int length = 0;
    const int r = EVP_Digest(&info.f_fsid, sizeof info.f_fsid, m_serialDigest.data(), &length, EVP_md5(), nullptr);
    // MD5 yields 16 bytes, exactly the size of the array it was written into.
    LOG_ASSERT(r == 1 && length == m_serialDigest.size());
    m_readOnly = (info.f_flag & ST_RDONLY) != 0;
}

void FileSystem::ReadDrives()
{
    // The list is built without the lock and swapped in at the end, so readers see the old list or
    // the new one, never a part, and do not wait while mounts are read.
    std::vector<std::string> drives;
    for (const os::MountEntry& entry : os::ReadMounts()) {
        // A mount point mounted over again is still one drive, where it was first mounted.
        if (os::IsLocalBlockMount(entry) &&
            std::find(drives.begin(), drives.end(), entry.mountPoint) == drives.end())
            drives.push_back(entry.mountPoint);
    }
    std::lock_guard<std::mutex> lock(m_drivesMutex);
    m_drives.swap(drives);
}

FileSystem::Drive FileSystem::GetDrive(const std::string& root)
{
    // Has to run before the lock is taken: ReadDrives locks the same non-recursive mutex. The
    // refresh may also shift the indexes that GetDriveRoot answers to.
    ReadDrives();
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_drivesMutex);
        // The text must match exactly: "/home/" is not found when the mount point is "/home". The
        // lock ends with this block, so the volume query and any logging in Drive run without it.
        found = std::find(m_drives.begin(), m_drives.end(), root) != m_drives.end();
    }
    if (!found)
        throw DriveNotFoundException(root);
    return Drive(root);
}

std::string FileSystem::GetDriveRoot(int index) const
{
    std::lock_guard<std::mutex> lock(m_drivesMutex);
    // The sign is tested before the cast, which would make a negative index huge. With two drives,
    // index 2 gives "", so a caller can count up from 0 until the text is empty.
    if (index < 0 || static_cast<std::size_t>(index) >= m_drives.size())
        return std::string();
    return m_drives[static_cast<std::size_t>(index)];
}

bool FileSystem::IsDriveReady(const std::string& root) const
{
    struct statvfs info;
    return !root.empty() && ::statvfs(root.c_str(), &info) == 0;
}

bool FileSystem::IsSystemDrive(const std::string& root) const
{
    return root == "/";
}

std::string FileSystem::GetVolumeLabel(const std::string& root) const
{
    // The last mount on a point is the one that is seen there.
    std::string device;
    for (const os::MountEntry& entry : os::ReadMounts())
        if (entry.mountPoint == root)
            device = entry.source;
    // Sources that are no device path, such as "tmpfs", have no label to look up; neither has a
    // root that is not mounted, where device stayed empty.
    if (device.compare(0, 5, "/dev/") != 0)
        return std::string();
    return os::DeviceLabel(device);
}
