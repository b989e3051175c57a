// Fisheye dewarping of the simulated recorder's fisheye picture at its main
// size (704x576): pictures per second for one mode of each kind, next to the
// plain decode of the same JPEG picture, and the cost of a new remap table
// (paid once per mode, size and view setting, so at every step of a drag).
//
// BM_DecodeAndDewarp runs the player's path (decode into the buffer kept for
// the fisheye picture, remap into the spare of the two pictures a player
// alternates between) and, interleaved with it in the same loop, the decode
// alone and the remap alone; its counters give each one's thread CPU time per
// picture and `ratio`, the path against the sum of its parts timed apart.
// BM_FreshImages is the same work with a new image for every step and Qt's
// own decoder, for comparison.

#include "RecorderPictureSource.h"
#include "RsJpegDecoder.h"
#include "RsPlayDewarp.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <ctime>
#include <utility>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;

const QByteArray& Jpeg()
{
    static const QByteArray jpeg = [] {
        const std::vector<uint8_t> bytes =
            recsim::RecorderPictureSource::Render(0, "Fisheye", kWidth, kHeight, 1700000000, 60, true);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }();
    return jpeg;
}

// As the player decodes: straight into the painted format, into a buffer it keeps;
// a fisheye picture for the remap that reads it at once.
bool DecodeInto(rsplay::RsJpegDecoder& decoder, QImage& picture, bool readAtOnce = false)
{
    return decoder.Decode(reinterpret_cast<const uint8_t*>(Jpeg().constData()), size_t(Jpeg().size()), 1, picture,
                          readAtOnce);
}

const QImage& Decoded()
{
    static const QImage picture = [] {
        rsplay::RsJpegDecoder decoder;
        QImage decoded;
        DecodeInto(decoder, decoded);
        return decoded;
    }();
    return picture;
}

uint64_t ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void BM_Decode(benchmark::State& state)
{
    rsplay::RsJpegDecoder decoder;
    QImage picture;
    for (auto _ : state) {
        if (!DecodeInto(decoder, picture)) {
            state.SkipWithError("the picture does not decode");
            break;
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("pictures");
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

// Labels: what the mode shows.
const char* Kind(int mode)
{
    switch (mode) {
    case 0: return "ceiling fisheye";
    case 1: return "ceiling VR";
    case 2: return "ceiling cylinder";
    case 3: return "ceiling panorama 360";
    case 6: return "ceiling 4 PTZ";
    case 10: return "ceiling panorama 360 + 8 PTZ";
    case 12: return "ceiling fisheye + 8 PTZ";
    case 27: return "wall panorama";
    case 37: return "tilt panorama + 3 PTZ";
    default: return "";
    }
}

// The remap alone, the table built before timing starts, into the spare of two
// pictures as a player alternates between them.
void BM_Dewarp(benchmark::State& state)
{
    rsplay::RsPlayDewarp dewarp;
    dewarp.SetMode(int(state.range(0)));
    QImage shown;
    QImage spare;
    dewarp.ApplyInto(Decoded(), shown);
    for (auto _ : state) {
        dewarp.ApplyInto(Decoded(), spare);
        std::swap(shown, spare);
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(Kind(int(state.range(0))));
}
BENCHMARK(BM_Dewarp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Arg(10)->Arg(12)->Arg(27)->Arg(37)
    ->Unit(benchmark::kMillisecond);

// What the player does per picture, with the decode alone and the remap alone
// timed in between, each into buffers of its own.
void BM_DecodeAndDewarp(benchmark::State& state)
{
    rsplay::RsJpegDecoder decoder;
    rsplay::RsPlayDewarp dewarp;
    dewarp.SetMode(int(state.range(0)));
    QImage decodeOnly;    // the decode alone
    QImage remapOnly;     // the remap alone, of the same decoded picture every time
    QImage fisheye;       // the player's path
    QImage shown;
    QImage spare;
    dewarp.ApplyInto(Decoded(), remapOnly);
    uint64_t decodeNs = 0;
    uint64_t remapNs = 0;
    uint64_t pathNs = 0;
    for (auto _ : state) {
        uint64_t t0 = ThreadCpuNs();
        DecodeInto(decoder, decodeOnly);
        uint64_t t1 = ThreadCpuNs();
        dewarp.ApplyInto(Decoded(), remapOnly);
        uint64_t t2 = ThreadCpuNs();
        if (!DecodeInto(decoder, fisheye, true) || !dewarp.ApplyInto(fisheye, spare)) {
            state.SkipWithError("the picture does not decode");
            break;
        }
        std::swap(shown, spare);
        uint64_t t3 = ThreadCpuNs();
        benchmark::DoNotOptimize(decodeOnly.constBits());
        benchmark::DoNotOptimize(remapOnly.constBits());
        benchmark::DoNotOptimize(shown.constBits());
        decodeNs += t1 - t0;
        remapNs += t2 - t1;
        pathNs += t3 - t2;
    }
    const double n = double(state.iterations());
    if (n > 0 && decodeNs + remapNs > 0) {
        state.counters["decode_ms"] = double(decodeNs) / n / 1e6;
        state.counters["remap_ms"] = double(remapNs) / n / 1e6;
        state.counters["path_ms"] = double(pathNs) / n / 1e6;
        state.counters["ratio"] = double(pathNs) / double(decodeNs + remapNs);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(Kind(int(state.range(0))));
}
BENCHMARK(BM_DecodeAndDewarp)->Arg(0)->Arg(3)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond);

// A new image for every picture and every remap, decoded by Qt.
void BM_FreshImages(benchmark::State& state)
{
    rsplay::RsPlayDewarp dewarp;
    dewarp.SetMode(int(state.range(0)));
    dewarp.Apply(Decoded());
    for (auto _ : state) {
        QImage out = dewarp.Apply(QImage::fromData(Jpeg(), "JPG"));
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(Kind(int(state.range(0))));
}
BENCHMARK(BM_FreshImages)->Arg(3)->Unit(benchmark::kMillisecond);

// A drag step: every picture with a new view setting builds a new table.
void BM_DragStep(benchmark::State& state)
{
    rsplay::RsPlayDewarp dewarp;
    dewarp.SetMode(int(state.range(0)));
    dewarp.Control(rsplay::FISH_PRESS, 0.5f, 0.75f, 0);
    float x = 0.5f;
    for (auto _ : state) {
        x = x > 0.9f ? 0.5f : x + 0.001f;
        dewarp.Control(rsplay::FISH_DRAG, x, 0.75f, 0);
        QImage out = dewarp.Apply(Decoded());
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(Kind(int(state.range(0))));
}
BENCHMARK(BM_DragStep)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
