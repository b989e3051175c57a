// One record's file past 4 GiB, as a download of a long record at a high rate
// writes it: pictures of 64 KiB (an HD picture at a good quality) one after the
// other through the network library's AVI writer, into a folder on the disk
// (QUOREL_BENCH_DIR, or /tmp), until the file holds 4.3 GiB of pictures.
//
// Printed: the time to write it and the rate; the file's RIFF chunks as their
// size fields say (each must end where the next begins, the last at the end of
// the file); the entries of its indexes (the super index's standard indexes
// and the old idx1) against the pictures written; and ffprobe's verdict: the
// pictures its demuxer finds and what it complains of. The process's peak
// memory is what /usr/bin/time -v reports for it. The file is removed at the end.

#include "RsNetAviWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kPictureBytes = 64 * 1024;
constexpr uint64_t kTarget = (uint64_t(43) << 30) / 10;  // 4.3 GiB of pictures

uint32_t Word(int fd, uint64_t at)
{
    uint8_t b[4] = {};
    if (::pread(fd, b, 4, off_t(at)) != 4) {
        return 0;
    }
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::string Tag(int fd, uint64_t at)
{
    char t[5] = {};
    return ::pread(fd, t, 4, off_t(at)) == 4 ? std::string(t, 4) : std::string("????");
}

// The header's lists as the writer lays them out are not assumed: the chunks
// are walked by their sizes.
uint64_t FindChunk(int fd, uint64_t from, uint64_t to, const char* tag)
{
    for (uint64_t at = from; at + 8 <= to;) {
        const uint32_t size = Word(fd, at + 4);
        if (Tag(fd, at) == tag || (Tag(fd, at) == "LIST" && Tag(fd, at + 8) == tag)) {
            return at;
        }
        at += 8 + uint64_t(size) + (size & 1);
    }
    return 0;
}

void Describe(const std::string& path, uint64_t pictures)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::printf("cannot open %s\n", path.c_str());
        return;
    }
    const uint64_t end = uint64_t(::lseek(fd, 0, SEEK_END));
    std::printf("file: %" PRIu64 " bytes (%.2f GiB), %" PRIu64 " pictures written\n", end, end / double(1u << 30),
                pictures);
    uint64_t at = 0;
    int riffs = 0;
    while (at + 12 <= end && Tag(fd, at) == "RIFF") {
        const uint32_t size = Word(fd, at + 4);
        if (riffs < 3 || at + 8 + size >= end) {
            std::printf("  RIFF '%s' at %" PRIu64 ": size field %u (%.1f MiB)\n", Tag(fd, at + 8).c_str(), at, size,
                        size / double(1u << 20));
        } else if (riffs == 3) {
            std::printf("  ...\n");
        }
        ++riffs;
        at += 8 + uint64_t(size) + (size & 1);
    }
    std::printf("RIFF chunks: %d; they end at %" PRIu64 ", the file at %" PRIu64 ": %s\n", riffs, at, end,
                at == end ? "the sizes hold" : "THE SIZES DO NOT HOLD");
    const uint32_t firstSize = Word(fd, 4);
    const uint64_t hdrl = FindChunk(fd, 12, 8 + uint64_t(firstSize), "hdrl");
    const uint64_t hdrlEnd = hdrl + 8 + Word(fd, hdrl + 4);
    const uint64_t avih = FindChunk(fd, hdrl + 12, hdrlEnd, "avih");
    const uint64_t strl = FindChunk(fd, hdrl + 12, hdrlEnd, "strl");
    const uint64_t strlEnd = strl + 8 + Word(fd, strl + 4);
    const uint64_t strh = FindChunk(fd, strl + 12, strlEnd, "strh");
    const uint64_t indx = FindChunk(fd, strl + 12, strlEnd, "indx");
    const uint64_t odml = FindChunk(fd, hdrl + 12, hdrlEnd, "odml");
    std::printf("main header frames %u, stream length %u", Word(fd, avih + 8 + 16), Word(fd, strh + 8 + 32));
    if (odml != 0) {
        std::printf(", odml total frames %u", Word(fd, FindChunk(fd, odml + 12, odml + 8 + Word(fd, odml + 4), "dmlh") + 8));
    }
    std::printf("\n");
    if (indx != 0) {
        const uint32_t used = Word(fd, indx + 8 + 4);
        uint64_t indexed = 0;
        int sound = 0;
        for (uint32_t e = 0; e < used; ++e) {
            const uint64_t entry = indx + 8 + 24 + 16 * uint64_t(e);
            const uint64_t ix = uint64_t(Word(fd, entry)) | uint64_t(Word(fd, entry + 4)) << 32;
            const uint32_t frames = Word(fd, entry + 12);
            indexed += frames;
            // The first and the last picture each standard index names must be a picture chunk of its size.
            const uint64_t base = uint64_t(Word(fd, ix + 20)) | uint64_t(Word(fd, ix + 24)) << 32;
            bool ok = Tag(fd, ix) == "ix00" && Word(fd, ix + 12) == frames && frames > 0;
            for (uint32_t p : {0u, frames - 1}) {
                const uint64_t data = base + Word(fd, ix + 32 + 8 * uint64_t(p));
                ok = ok && Tag(fd, data - 8) == "00dc" && Word(fd, data - 4) == Word(fd, ix + 32 + 8 * uint64_t(p) + 4);
            }
            sound += ok;
        }
        std::printf("super index: %u standard indexes, %d of them naming picture chunks at both ends, %" PRIu64
                    " pictures indexed\n", used, sound, indexed);
    } else {
        std::printf("super index: none\n");
    }
    const uint64_t movi = FindChunk(fd, 12, 8 + uint64_t(firstSize), "movi");
    const uint64_t idx1 = FindChunk(fd, 12, 8 + uint64_t(firstSize), "idx1");
    if (idx1 != 0) {
        const uint32_t entries = Word(fd, idx1 + 4) / 16;
        int wrong = 0;
        for (uint32_t e = 0; e < entries; e += std::max<uint32_t>(1, entries / 1000)) {
            const uint64_t chunk = movi + 8 + Word(fd, idx1 + 8 + 16 * uint64_t(e) + 8);
            wrong += Tag(fd, chunk) != "00dc" || Word(fd, chunk + 4) != Word(fd, idx1 + 8 + 16 * uint64_t(e) + 12);
        }
        std::printf("idx1: %u entries; of a thousand spread over them, %d name no picture chunk of their size\n", entries,
                    wrong);
    } else {
        std::printf("idx1: none\n");
    }
    ::close(fd);
    const std::string command = "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                "stream=nb_read_packets -of default=noprint_wrappers=1 '" + path + "' 2>&1 | head -5";
    std::printf("ffprobe:\n");
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) {
        std::printf("(ffprobe did not run)\n");
    }
}

}  // namespace

int main()
{
    const char* dir = std::getenv("QUOREL_BENCH_DIR");
    const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/quorel-avi-large-" +
                             std::to_string(::getpid()) + ".avi";
    std::vector<uint8_t> picture(kPictureBytes);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = uint8_t(i * 131 + (i >> 8));
    }
    picture[0] = 0xFF;
    picture[1] = 0xD8;
    RsNetAviWriter writer;
    const auto start = std::chrono::steady_clock::now();
    if (!writer.Open(path)) {
        std::printf("cannot create %s\n", path.c_str());
        return 1;
    }
    uint64_t pictures = 0;
    bool ok = true;
    for (uint64_t written = 0; ok && written < kTarget; written += picture.size()) {
        ok = writer.AddPicture(picture.data(), uint32_t(picture.size()), 1920, 1080, 25);
        pictures += ok;
    }
    ok = writer.Close() && ok;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("writer: %s; %.1f s, %.0f MB/s\n", ok ? "closed, reports success" : "REPORTS FAILURE", seconds,
                pictures * kPictureBytes / 1e6 / seconds);
    Describe(path, pictures);
    std::remove(path.c_str());
    return ok ? 0 : 1;
}
