// Pictures of 704x576 through the stand-in player at 25 fps per player, for
// 1, 16 and 64 players: pictures shown per second and CPU per picture, next to
// a bare QImage decode of the same picture (their ratio is the player's overhead).

#include "RSPlay.h"
#include "RsFrameFormat.h"
#include "RsPlayHooks.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kFps = 25;
// 40000 microseconds. The division is exact at 25 fps; a rate that does not divide a million would
// make the frame times drift from the real pace.
constexpr uint64_t kStepUs = 1000000 / kFps;

// A picture with detail all over, so that decoding costs what a camera picture costs.
QByteArray MakeJpeg()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    // A fixed seed gives the same picture in every run, so that results can be compared.
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            // The product wraps around in 32 bits, which is well defined for unsigned numbers. The
            // noise is taken from bits 16 to 20, giving 0 to 31, because the lowest bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) & 31);
            // The mask wraps instead of clamping: x = 250 with noise 10 gives 260 and is stored as
            // 4.
            line[3 * x] = uchar((x + noise) & 255);
            line[3 * x + 1] = uchar((y + noise) & 255);
            line[3 * x + 2] = uchar(((x ^ y) + noise) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// Encoded once, on first use, and shared, so the bare decode and the players work on the same
// bytes.
const QByteArray& Jpeg()
{
    static const QByteArray jpeg = MakeJpeg();
    return jpeg;
}

// Builds one buffer with the header in front and the JPEG bytes right behind it.
std::vector<uint8_t> Frame(uint32_t seq, uint64_t timeUs)
{
    rsframe::FrameHeader header;
    // Number 0 and every 25th after it are key frames, one per second; the feeding loop below
    // keeps the same rule.
    header.kind = seq % 25 == 0 ? rsframe::kKindKey : rsframe::kKindPicture;
    header.sequence = seq;
    header.timeUs = timeUs;
    header.width = kWidth;
    header.height = kHeight;
    header.fps = kFps;
    const QByteArray& jpeg = Jpeg();
    std::vector<uint8_t> frame(rsframe::kHeaderSize + size_t(jpeg.size()));
    rsframe::WriteFrame(header, reinterpret_cast<const uint8_t*>(jpeg.constData()), uint32_t(jpeg.size()),
                        frame.data());
    return frame;
}

// Processor time of all threads of the process, so the work of the player's own threads is
// included along with the feeder's.
double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_BareJpegDecode(benchmark::State& state)
{
    const QByteArray& jpeg = Jpeg();
    for (auto _ : state) {
        QImage image;
        image.loadFromData(jpeg, "JPG");
        // Keeps the compiler from dropping a decode whose result is not used.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["jpeg_bytes"] = double(jpeg.size());
    state.counters["decodes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond);

// One iteration feeds every player in real time for kRunSeconds.
void BM_PlayersAt25Fps(benchmark::State& state)
{
    constexpr double kRunSeconds = 3.0;
    const int players = int(state.range(0));
    RSPlayInitPlayLib(RSPLAY_DRAW_DDRAW, 0, 0);
    std::vector<RSPlayHandle> handles;
    for (int i = 0; i < players; ++i) {
        RSPlayHandle p = RSPlayCreatePlayInstance(RSPLAY_TYPE_LIVE);
        RSPlaySetPlayWnd(p, RsWindow(0x10000 + i));
        RSPlaySetCushionRange(p, 1, 300);
        RSPlayStartPlay(p);
        handles.push_back(p);
    }
    // Built before the timed loop, so the JPEG encoding does not count as player time.
    const std::vector<uint8_t> templateFrame = Frame(0, 0);

    uint64_t shownTotal = 0;
    uint64_t refusedTotal = 0;
    uint64_t offeredTotal = 0;
    double cpuTotal = 0;
    double wallTotal = 0;
    for (auto _ : state) {
        // Sums the pictures shown by all players since they were created. The loop uses only the
        // difference between two calls.
        auto shown = [&] {
            uint64_t sum = 0;
            for (RSPlayHandle p : handles) {
                rsplay::PlayerState s;
                rsplay::GetPlayerState(p, s);
                sum += s.shownPictures;
            }
            return sum;
        };
        const uint64_t shownBefore = shown();
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // 75 ticks, so 16 players are offered 1200 frames in one iteration.
        const int ticks = int(kRunSeconds * kFps);
        std::vector<uint8_t> frame = templateFrame;
        // Static, so that sequence numbers and times go on rising over iterations and player
        // counts instead of starting again.
        static uint32_t seq = 0;
        static uint64_t timeUs = 1700000000000000ull;
        for (int tick = 0; tick < ticks; ++tick) {
            ++seq;
            timeUs += kStepUs;
            rsframe::FrameHeader header;
            rsframe::ReadHeader(frame.data(), frame.size(), header);
            header.sequence = seq;
            header.timeUs = timeUs;
            header.kind = seq % 25 == 0 ? rsframe::kKindKey : rsframe::kKindPicture;
            // Only the header is replaced; the JPEG behind it stays, which keeps the feeder cheap.
            // Fields not set above keep what ReadHeader took from the frame. The copy relies on
            // FrameHeader having the frame's byte layout in memory.
            std::memcpy(frame.data(), &header, rsframe::kHeaderSize);
            for (RSPlayHandle p : handles) {
                // The comparison adds 1 for a refused frame and 0 otherwise. A refused frame is
                // not offered again.
                refusedTotal += RSPlayInputNetFrame(p, frame.data(), uint32_t(frame.size())) != RSPLAY_OK;
                ++offeredTotal;
            }
            // Each wake-up is reckoned from the common start, so delays do not add up: tick 0 ends
            // at 40 ms, tick 74 at 3 s. After a late tick the sleep returns at once until the
            // feeder has caught up.
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(tick + 1) * int64_t(kStepUs)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuTotal += ProcessCpuSeconds() - cpuBefore;
        wallTotal += wall;
        // Pictures still waiting inside a player at this moment are not counted as shown.
        shownTotal += shown() - shownBefore;
        state.SetIterationTime(wall);
    }
    // The players go before the library they belong to is shut down.
    for (RSPlayHandle p : handles) {
        RSPlayDestroyPlayInstance(p);
    }
    RSPlayDeinitPlayLib();

    state.counters["players"] = players;
    // What the feeder managed to input; below players x 25 when the machine cannot keep up.
    state.counters["offered_per_s"] = wallTotal > 0 ? double(offeredTotal) / wallTotal : 0;
    state.counters["shown_per_s"] = wallTotal > 0 ? double(shownTotal) / wallTotal : 0;
    // Feeding time is part of it. For example, 1.2 s of processor time over 1200 shown pictures
    // gives 1000 microseconds each.
    state.counters["cpu_us_per_picture"] = shownTotal ? cpuTotal * 1e6 / double(shownTotal) : 0;
    state.counters["cpu_cores_busy"] = wallTotal > 0 ? cpuTotal / wallTotal : 0;
    state.counters["refused"] = double(refusedTotal);
}
// One iteration is enough because it already feeds for 3 s, and the reported time is the one set
// by SetIterationTime.
BENCHMARK(BM_PlayersAt25Fps)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
