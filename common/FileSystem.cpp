#include "FileSystem.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

enum DiskFigure
{
    DISK_TOTAL,
    DISK_AVAILABLE,
    DISK_FREE,
};

std::uint64_t QueryDisk(const std::string& directory, DiskFigure figure)
{
    struct statvfs info;
    if (directory.empty() || ::statvfs((directory + "/").c_str(), &info) != 0)
        return 0;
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
    static FileSystem* instance = new FileSystem;
    return *instance;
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
        const off_t end = ::ftello(file);
        if (end > 0)
            size = static_cast<std::uint64_t>(end);
    }
    std::fclose(file);
    return size;
}

bool FileSystem::Delete(const std::string& path) const
{
    return ::unlink(path.c_str()) == 0;
}

bool FileSystem::Move(const std::string& existingPath, const std::string& newPath) const
{
    if (::renameat2(AT_FDCWD, existingPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse replacement atomically: test first.
    struct stat target;
    if (::lstat(newPath.c_str(), &target) == 0 || errno != ENOENT)
        return false;
    return ::rename(existingPath.c_str(), newPath.c_str()) == 0;
}

std::int64_t FileSystem::GetOpenFileSize(std::FILE* file) const
{
    if (!file)
        return 0;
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
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

std::int64_t FileSystem::ResizeFile(const std::string& path, std::int64_t size) const
{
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
