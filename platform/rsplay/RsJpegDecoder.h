#pragma once
// JPEG decoding for the players, straight into the pixel layout the widgets
// paint (QImage::Format_RGB32): no intermediate picture and no per-pixel
// conversion, and JPEG's own scaled decoding at 1/2, 1/4 and 1/8.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>

namespace rsplay {

class RsJpegDecoder {
public:
    RsJpegDecoder();
    ~RsJpegDecoder();
    RsJpegDecoder(const RsJpegDecoder&) = delete;
    RsJpegDecoder& operator=(const RsJpegDecoder&) = delete;

    // Reads the header only: the picture's own size; false when it is no JPEG
    // picture this decoder can read.
    bool ReadSize(const uint8_t* data, size_t length, QSize& size);
    // Decodes at 1/`factor` of its size (factor 1, 2, 4 or 8; the size rounded
    // up) into `picture`, reusing its buffer when it already has the size and
    // format. False with `picture` null when the data does not decode.
    // readAtOnce: the picture is read straight after (a remap), so its lines are
    // written through the processor's caches; they are not padded either way.
    bool Decode(const uint8_t* data, size_t length, int factor, QImage& picture, bool readAtOnce = false);
    // The size a decode at 1/`factor` gives.
    static QSize ScaledSize(const QSize& size, int factor);

private:
    struct State;
    State* m_state;
};

}  // namespace rsplay
