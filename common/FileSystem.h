#pragma once

// Plain file operations on paths given as narrow strings. None of them throws or logs;
// each reports failure through its result.
//
// Linux forms: Delete removes files only (as on the original platform), Move never
// replaces an existing target, and ResizeFile cannot deny other processes access to the
// file while it works (Linux locks are advisory), so it takes no lock.

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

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

private:
    FileSystem() = default;
};
