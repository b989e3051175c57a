#pragma once
// The process's own memory, as the RPC benchmarks read it: resident now, and its peak
// since the last reset.

#include <fstream>
#include <string>

namespace rpcbench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it is not there.
inline long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return 0;
}

// Starts the peak (VmHWM) over from what is resident now.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace rpcbench
