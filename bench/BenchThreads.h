#pragma once
// Processor time of this process's threads, read from /proc, for benchmarks
// that split the cost between the client's threads and a simulator's.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

// Calls visit(thread id, thread name, user plus system seconds so far) for
// every thread of this process.
template <typename Visit>
void ForEachThread(Visit visit)
{
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) {
            continue;
        }
        unsigned long utime = 0;
        unsigned long stime = 0;
        // Fields after the name: state is field 3; utime and stime are 14 and 15.
        if (std::sscanf(line.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                        &stime) != 2) {
            continue;
        }
        visit(std::string(e->d_name), line.substr(open + 1, close - open - 1),
              static_cast<double>(utime + stime) / tick);
    }
    closedir(dir);
}

// User plus system seconds so far of the threads whose names begin with the
// prefix (matching) and of all the others.
inline void ThreadSeconds(const std::string& prefix, double& matching, double& others)
{
    matching = others = 0;
    ForEachThread([&](const std::string&, const std::string& name, double seconds) {
        (name.compare(0, prefix.size(), prefix) == 0 ? matching : others) += seconds;
    });
}

// Seconds of the threads whose names begin with the prefix.
inline double ThreadSeconds(const std::string& prefix)
{
    double matching = 0;
    double others = 0;
    ThreadSeconds(prefix, matching, others);
    return matching;
}

}  // namespace bench
