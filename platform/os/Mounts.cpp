/*
 * Turns the kernel's mount table into entries and finds the udev label of a device. ReadMounts
 * splits each mountinfo line at blanks and only then decodes the octal escapes, while DeviceLabel
 * resolves both the device and the label links to real paths and compares those. Nothing is
 * cached, so each call sees the system as it is at that moment.
 */
#include "Mounts.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>

namespace os {

namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes as three octal digits.
std::string UnescapeOctal(const std::string& text)
{
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A first digit of at most 3 keeps the value
    // within one byte. Decoded text is not scanned again, so "\134040" becomes the four characters
    // "\040".
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            result += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

// udev writes unsafe characters of a label as "\x" and two hex digits.
std::string UnescapeHex(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            result += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which must be freed here. A dangling link
    // or missing path gives "".
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

std::vector<MountEntry> ReadMounts()
{
    std::vector<MountEntry> entries;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint >> options))
            continue;
        // The number of optional fields varies and may be zero, so only the lone "-" tells where
        // the type begins. A line that ends without it is skipped below.
        while (fields >> field && field != "-") {
        }
        MountEntry entry;
        if (field != "-" || !(fields >> entry.type >> entry.source))
            continue;
        // Decoding has to follow the splitting: a decoded blank would break a path into two
        // fields.
        entry.mountPoint = UnescapeOctal(mountPoint);
        entry.source = UnescapeOctal(entry.source);
        entry.type = UnescapeOctal(entry.type);
        entries.push_back(entry);
    }
    return entries;
}

bool IsLocalBlockMount(const MountEntry& entry)
{
    if (entry.source.compare(0, 5, "/dev/") != 0)
        return false;
    struct stat info;
    // A single file can be a mount point too, through a bind mount; the directory test drops
    // those.
    return ::stat(entry.mountPoint.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string DeviceLabel(const std::string& device)
{
    static const std::string folder = "/dev/disk/by-label";
    const std::string target = RealPath(device);
    if (target.empty())
        return std::string();
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return std::string();
    std::string label;
    while (dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // An unresolvable link yields "", which cannot match because target is known to be
        // non-empty here.
        if (RealPath(folder + "/" + name) == target) {
            label = UnescapeHex(name);
            break;
        }
    }
    ::closedir(directory);
    return label;
}

}  // namespace os
