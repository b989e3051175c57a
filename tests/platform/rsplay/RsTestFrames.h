#pragma once
// Builds frames as the network side delivers them: the frame header, then a
// JPEG picture made with QImage (or a short opaque block for sound).

#include "RsFrameFormat.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace rstest {

// A picture whose left half is `left` and right half is `right`.
inline QByteArray MakeJpeg(int width, int height, QColor left = Qt::red, QColor right = Qt::blue,
                           int quality = 90)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(right);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            image.setPixelColor(x, y, left);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// The same JPEG with the picture size in its frame header (SOF segment) set to
// width x height; the coded data stays as it is. Empty when there is no SOF.
inline QByteArray WithDeclaredSize(QByteArray jpeg, int width, int height)
{
    const auto byte = [&jpeg](int i) { return uint8_t(jpeg.at(i)); };
    int at = 2;  // after the start-of-image marker
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const uint8_t marker = byte(at + 1);
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && at + 9 <= jpeg.size()) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
        if (marker == 0xDA) {
            break;  // the coded data starts: no size declared before it
        }
        at += 2 + length;
    }
    return QByteArray();
}

struct FrameSpec {
    uint8_t kind = rsframe::kKindKey;
    uint32_t sequence = 0;
    uint64_t timeUs = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t fps = 25;
    uint8_t coding = rsframe::kCodingJpeg;
};

inline std::vector<uint8_t> MakeFrame(const FrameSpec& spec, const QByteArray& payload)
{
    rsframe::FrameHeader header;
    header.kind = spec.kind;
    header.coding = spec.coding;
    header.sequence = spec.sequence;
    header.timeUs = spec.timeUs;
    header.width = spec.width;
    header.height = spec.height;
    header.fps = spec.fps;
    std::vector<uint8_t> frame(rsframe::kHeaderSize + size_t(payload.size()));
    rsframe::WriteFrame(header, reinterpret_cast<const uint8_t*>(payload.constData()),
                        uint32_t(payload.size()), frame.data());
    return frame;
}

inline std::vector<uint8_t> MakeAudioFrame(uint32_t sequence, uint64_t timeUs)
{
    FrameSpec spec;
    spec.kind = rsframe::kKindAudio;
    spec.sequence = sequence;
    spec.timeUs = timeUs;
    return MakeFrame(spec, QByteArray(160, '\x55'));
}

}  // namespace rstest
