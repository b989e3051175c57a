// Lines per second written to a file through the logger's front-end, against the bare
// cost of writing and flushing a line of the same length.

#include "Logging.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <string>

namespace fs = boost::filesystem;

namespace {

// Compares a log call that goes to a file, a bare write and flush, and a log call whose level the
// mask leaves out. Each benchmark function takes a path of its own from BenchFile(), where random
// hex digits replace the % signs, so a repeated run doesn't append to an earlier file. The two
// logger cases install their Logger through SetLogger and put null in its place before removing
// the file.
fs::path BenchFile()
{
    return fs::temp_directory_path() / fs::unique_path("quorel-bench-%%%%-%%%%.log");
}

void BM_LoggerLinesToFile(benchmark::State& state)
{
    const fs::path path = BenchFile();
    SetLogger(std::unique_ptr<Logger>(new Logger(path.string(), LOG_ALL_LEVELS, false)));
    const std::string name = "camera 7";
    int i = 0;
    for (auto _ : state)
        Logger::Log(LOG_INFO, "RsClientSession", "%s: state %d, %s", name, ++i, "connected");
    state.SetItemsProcessed(state.iterations());
    SetLogger(nullptr);
    fs::remove(path);
}

void BM_PlainFlushedLinesToFile(benchmark::State& state)
{
    const fs::path path = BenchFile();
    const std::string line = "20261212T101500.123456 [INFO] RsClientSession: camera 7: state 12345, connected\n";
    {
        // The inner scope closes the stream before the file is removed.
        std::ofstream out(path.string(), std::ios::app);
        for (auto _ : state) {
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
            // Without a flush per line the stream would gather many lines in its buffer and the
            // loop would mostly time memory copies.
            out.flush();
        }
    }
    state.SetItemsProcessed(state.iterations());
    fs::remove(path);
}

void BM_LoggerMaskedLevel(benchmark::State& state)
{
    const fs::path path = BenchFile();
    SetLogger(std::unique_ptr<Logger>(new Logger(path.string(), LOG_WARN | LOG_ERROR, false)));
    int i = 0;
    for (auto _ : state)
        Logger::Log(LOG_DEBUG, "RsClientSession", "%s: state %d", "camera 7", ++i);
    state.SetItemsProcessed(state.iterations());
    SetLogger(nullptr);
    fs::remove(path);
}

BENCHMARK(BM_LoggerLinesToFile);
BENCHMARK(BM_PlainFlushedLinesToFile);
BENCHMARK(BM_LoggerMaskedLevel);

}  // namespace

BENCHMARK_MAIN();
