#pragma once

// The mounted file systems, as the kernel lists them for this process.

#include <string>
#include <vector>

namespace os {

struct MountEntry
{
    std::string mountPoint;
    std::string source;  // "/dev/vda1", or a name such as "tmpfs" for a virtual file system
    std::string type;
};

// In mount order; empty when the list cannot be read.
std::vector<MountEntry> ReadMounts();

// Whether the entry is a file system on a local block device mounted on a directory.
bool IsLocalBlockMount(const MountEntry& entry);

// The label that udev found on the device (its /dev/disk/by-label link); "" when there is
// none.
std::string DeviceLabel(const std::string& device);

}  // namespace os
