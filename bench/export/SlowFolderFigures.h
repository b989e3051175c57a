#pragma once
// The figures of an export into a folder slower than the link, shared by the
// benchmarks that run one (through the library's calls, and in the real
// window): the recorder's day-record answer times, its live pictures' rate and
// lateness behind its clock, whether the file holds every picture of its
// record, and the process's peak memory.

#include "AviFileReader.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace slowfolder {

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

inline double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The pictures of the AVI file at the path; -1 when it cannot be read or a
// size or index in it is wrong.
inline long AviPictures(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return -1;
    }
    const std::vector<uint8_t> avi((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const rsnettest::AviFile file = rsnettest::ReadAviFile(avi);
    return file.error.empty() ? long(file.movi.size()) : -1;
}

// What was measured over the paced stretch.
struct Figures {
    std::vector<double> answers;   // day-record answer times, seconds
    int failed = 0;                // day-record queries that failed or came back empty
    double liveFrames = 0;         // live pictures that came
    double expectedFrames = 0;     // the pictures the recorder sent meanwhile
    std::vector<double> lateness;  // live pictures behind the recorder's clock, seconds
    bool whole = false;
    double peakRssMiB = 0;

    double RateShare() const { return expectedFrames > 0 ? liveFrames / expectedFrames : 0; }

    // One line; `extra` is appended as it stands.
    void Print(const char* what, double folderRate, const std::string& extra) const
    {
        std::printf("%s, folder %.0f KiB/s: day-record answers median %.0f ms, most %.0f ms (goal <= 1000 ms), "
                    "%d of %zu failed; live pictures %.0f%% of their rate (goal >= 80%%), late median %.0f ms, "
                    "most %.0f ms (goal <= 1000 ms); written whole: %s; peak RSS %.0f MiB%s\n",
                    what, folderRate / 1024, Percentile(answers, 0.5) * 1000, Percentile(answers, 1.0) * 1000,
                    failed, answers.size(), 100.0 * RateShare(), Percentile(lateness, 0.5) * 1000,
                    Percentile(lateness, 1.0) * 1000, whole ? "yes" : "NO", peakRssMiB, extra.c_str());
        std::fflush(stdout);
    }
};

}  // namespace slowfolder
