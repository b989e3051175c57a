// Fisheye dewarping of the simulated recorder's fisheye picture at its main
// size (704x576): pictures per second for one mode of each kind, next to the
// plain decode of the same JPEG picture, and the cost of a new remap table
// (paid once per mode, size and view setting, so at every step of a drag).

#include "RecorderPictureSource.h"
#include "RsPlayDewarp.h"

#include <benchmark/benchmark.h>

#include <QImage>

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

const QImage& Decoded()
{
    static const QImage picture = QImage::fromData(Jpeg(), "JPG");
    return picture;
}

void BM_Decode(benchmark::State& state)
{
    for (auto _ : state) {
        QImage picture = QImage::fromData(Jpeg(), "JPG");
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

// The remap alone, the table built before timing starts.
void BM_Dewarp(benchmark::State& state)
{
    rsplay::RsPlayDewarp dewarp;
    dewarp.SetMode(int(state.range(0)));
    dewarp.Apply(Decoded());
    for (auto _ : state) {
        QImage out = dewarp.Apply(Decoded());
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(Kind(int(state.range(0))));
}
BENCHMARK(BM_Dewarp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Arg(10)->Arg(12)->Arg(27)->Arg(37)
    ->Unit(benchmark::kMillisecond);

// What the player does per picture: decode, then remap.
void BM_DecodeAndDewarp(benchmark::State& state)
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
BENCHMARK(BM_DecodeAndDewarp)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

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
