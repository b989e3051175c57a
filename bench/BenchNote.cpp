// Linked into every benchmark program: Debian builds its Google Benchmark
// library without NDEBUG, so each run prints "***WARNING*** Library was built
// as DEBUG. Timings may be affected." That concerns the system's library only,
// not our code (./bench.sh builds it as Release); say so once, before the
// library speaks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Asks the library for the context lines it prints before a run.
bool LibraryWarnsOfDebugBuild()
{
    std::ostringstream lines;
    benchmark::BenchmarkReporter::PrintBasicContext(&lines, benchmark::BenchmarkReporter::Context());
    return lines.str().find("built as DEBUG") != std::string::npos;
}

const bool g_noted = [] {
    if (LibraryWarnsOfDebugBuild()) {
        std::fprintf(stderr,
                     "Note: the \"***WARNING*** Library was built as DEBUG\" line that follows comes from the "
                     "system's Google Benchmark library (libbenchmark), which Debian builds so. It does not "
                     "concern this project's code, which ./bench.sh builds as Release.\n");
    }
    return true;
}();

}  // namespace
