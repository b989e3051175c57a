#pragma once

// Plain file operations on paths given as narrow strings. None of them throws or logs;
// each reports failure through its result.
//
// Linux forms: Delete removes files only (as on the original platform), Move never
// replaces an existing target, and ResizeFile cannot deny other processes access to the
// file while it works (Linux locks are advisory), so it takes no lock.
//
// Drives are mount points: the fixed drives are the mounted file systems of local block
// devices, in mount order, each named by its mount point ("/", "/home"). A drive is told
// apart by the MD5 digest of its file-system id. The drive operations are the only ones that
// log or throw (the exceptions below).

#include <boost/noncopyable.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class FileSystem : private boost::noncopyable
{
public:
    // The process-wide object, created thread-safely on first use.
    static FileSystem& Instance();

    // Size in bytes; 0 when the file cannot be opened or its end cannot be found.
    std::uint64_t GetSize(const std::string& path) const;

    bool Delete(const std::string& path) const;

    // Fails, leaving both paths as they were, when newPath already exists.
    bool Move(const std::string& existingPath, const std::string& newPath) const;

    // Creates the file when it is missing and takes every access from others (for
    // files that name what the operator did, such as the logs). A path that is not a
    // regular file (a device, a pipe) is left as it is. False when the file can be neither
    // created nor narrowed, or belongs to another user.
    bool MakeOwnerOnly(const std::string& path) const;

    // Size of an open stream without moving its position; 0 for a null stream or on failure.
    std::int64_t GetOpenFileSize(std::FILE* file) const;

    // Creates (or replaces) the file with the given length; true when every step succeeded.
    // A file whose length could not be set is removed again.
    bool CreateFileOfSize(const std::string& path, std::uint64_t size) const;

    // Cuts or zero-extends an existing file; returns its new length, or -1 when the file
    // cannot be opened or resized, in which case the file is left as it was.
    std::int64_t ResizeFile(const std::string& path, std::int64_t size) const;

    // Total bytes, bytes available to the caller, and free bytes of the volume holding the
    // directory; 0 when the directory is on no volume.
    std::uint64_t GetDiskTotalSize(const std::string& directory) const;
    std::uint64_t GetDiskAvailableSpace(const std::string& directory) const;
    std::uint64_t GetDiskTotalFree(const std::string& directory) const;

    class DriveException : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
    // The text that was looked up is the message.
    class DriveNotFoundException : public DriveException
    {
    public:
        using DriveException::DriveException;
    };
    // The path the drive was made from is the message.
    class DriveNotReadyException : public DriveException
    {
    public:
        using DriveException::DriveException;
    };

    // The volume that holds a path.
    class Drive
    {
    public:
        // Reads the file system of the path; logs a WARN line and throws
        // DriveNotReadyException when it cannot be read.
        explicit Drive(const std::string& path);

        const std::string& GetPath() const { return m_path; }
        // MD5 of the file-system id's bytes in memory order.
        const std::array<unsigned char, 16>& GetSerialDigest() const { return m_serialDigest; }
        bool IsReadOnly() const { return m_readOnly; }

    private:
        std::string m_path;
        std::array<unsigned char, 16> m_serialDigest;
        bool m_readOnly;
    };

    // Reads the fixed drives again, then returns the drive whose mount point is exactly the
    // text; throws DriveNotFoundException for any other text.
    Drive GetDrive(const std::string& root);
    // The mount point of fixed drive index (as last read), "" past the last one.
    std::string GetDriveRoot(int index) const;
    // Whether the file system at the path can be read.
    bool IsDriveReady(const std::string& root) const;
    // Whether the root is the mount point of "/".
    bool IsSystemDrive(const std::string& root) const;
    // The file-system label of the mounted device, where the system names one (udev's
    // by-label links); "" otherwise.
    std::string GetVolumeLabel(const std::string& root) const;

private:
    FileSystem();

    void ReadDrives();

    // Mount points of the fixed drives, in mount order.
    mutable std::mutex m_drivesMutex;
    std::vector<std::string> m_drives;
};
