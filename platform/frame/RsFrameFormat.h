#pragma once
// The frame format spoken between the simulated recorder, the stand-in network
// library and the stand-in player library. Every frame that the network side
// delivers (live and record play) starts with this 40-byte header, little-endian:
//
//   offset  size  field
//   0       4     magic 'Q','F','R','M' (lets the player reject foreign data cheaply)
//   4       1     kind: 'I' key picture, 'P' other picture, 'A' audio, 'E' extra data
//   5       1     coding: RS_FRAME_CODING_JPEG for our pictures; 7 would be HEVC,
//                 anything else AVC (the client only reads it for statistics)
//   6       2     reserved, 0
//   8       4     sequence number, counting up per stream (a gap is a loss)
//   12      4     payload length in bytes (the bytes after the header)
//   16      8     picture time, microseconds since 1970-01-01 00:00:00 UTC
//   24      8     reserved, 0
//   32      2     width in pixels (0 for audio)
//   34      2     height in pixels (0 for audio)
//   36      1     frames per second
//   37      3     reserved, 0
//   40      ...   payload: a complete JPEG image for 'I' and 'P' pictures; a short
//                 opaque block for 'A' and 'E' that the player ignores
//
// The client reads only offsets 4, 5, 8, 32, 34 and 36; the rest is ours.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rsframe {

constexpr uint32_t kMagic = 0x4D524651u;  // "QFRM" read as a little-endian word
constexpr size_t kHeaderSize = 40;

constexpr uint8_t kKindKey = 'I';
constexpr uint8_t kKindPicture = 'P';
constexpr uint8_t kKindAudio = 'A';
constexpr uint8_t kKindExtra = 'E';

constexpr uint8_t kCodingJpeg = 26;
constexpr uint8_t kCodingHevc = 7;

struct FrameHeader {
    uint32_t magic = kMagic;
    uint8_t kind = kKindKey;
    uint8_t coding = kCodingJpeg;
    uint16_t reserved0 = 0;
    uint32_t sequence = 0;
    uint32_t payloadLength = 0;
    uint64_t timeUs = 0;
    uint64_t reserved1 = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t fps = 0;
    uint8_t reserved2[3] = {0, 0, 0};
};

static_assert(sizeof(FrameHeader) == kHeaderSize, "frame header is 40 bytes");
static_assert(offsetof(FrameHeader, kind) == 4, "kind at 4");
static_assert(offsetof(FrameHeader, coding) == 5, "coding at 5");
static_assert(offsetof(FrameHeader, sequence) == 8, "sequence at 8");
static_assert(offsetof(FrameHeader, payloadLength) == 12, "length at 12");
static_assert(offsetof(FrameHeader, timeUs) == 16, "time at 16");
static_assert(offsetof(FrameHeader, width) == 32, "width at 32");
static_assert(offsetof(FrameHeader, height) == 34, "height at 34");
static_assert(offsetof(FrameHeader, fps) == 36, "fps at 36");

inline bool IsPicture(uint8_t kind) { return kind == kKindKey || kind == kKindPicture; }

// Reads a header from the start of a frame; false when the frame is too short,
// not ours, or claims more payload than it carries.
inline bool ReadHeader(const uint8_t* frame, size_t length, FrameHeader& out)
{
    if (frame == nullptr || length < kHeaderSize) {
        return false;
    }
    std::memcpy(&out, frame, kHeaderSize);
    if (out.magic != kMagic) {
        return false;
    }
    return out.payloadLength <= length - kHeaderSize;
}

// Writes header + payload into `out` (which must hold kHeaderSize + payloadLength bytes).
inline void WriteFrame(FrameHeader header, const uint8_t* payload, uint32_t payloadLength, uint8_t* out)
{
    header.magic = kMagic;
    header.payloadLength = payloadLength;
    std::memcpy(out, &header, kHeaderSize);
    if (payloadLength != 0 && payload != nullptr) {
        std::memcpy(out + kHeaderSize, payload, payloadLength);
    }
}

}  // namespace rsframe
