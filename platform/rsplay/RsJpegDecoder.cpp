#include "RsJpegDecoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace rsplay {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it
// jumps back to the call that started the decode.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void QuietMessage(j_common_ptr) {}

// libjpeg-turbo writes a line that starts on a 32-byte boundary with stores that
// go around the processor's caches: right for a picture painted later, slow for
// one read straight away. Four bytes off the boundary it writes through them.
constexpr uintptr_t kStreamAlignment = 32;
constexpr uintptr_t kOffBoundary = 4;

bool OffBoundary(const QImage& picture)
{
    return (reinterpret_cast<uintptr_t>(picture.constBits()) % kStreamAlignment) == kOffBoundary;
}

// A Format_RGB32 picture of unpadded lines whose first line starts off the boundary.
QImage OffBoundaryPicture(const QSize& size)
{
    const size_t bytes = size_t(size.width()) * 4 * size_t(size.height());
    void* block = std::malloc(bytes + kStreamAlignment + kOffBoundary);
    if (block == nullptr) {
        return QImage();
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment + kOffBoundary;
    return QImage(reinterpret_cast<uchar*>(first), size.width(), size.height(), size.width() * 4,
                  QImage::Format_RGB32, [](void* b) { std::free(b); }, block);
}

}  // namespace

// One decompressor per player, kept between pictures: its tables and buffers
// are set up once.
struct RsJpegDecoder::State {
    jpeg_decompress_struct info{};
    ErrorManager error{};
};

RsJpegDecoder::RsJpegDecoder()
    : m_state(new State)
{
    m_state->info.err = jpeg_std_error(&m_state->error.base);
    m_state->error.base.error_exit = ErrorExit;
    m_state->error.base.output_message = QuietMessage;
    jpeg_create_decompress(&m_state->info);
}

RsJpegDecoder::~RsJpegDecoder()
{
    jpeg_destroy_decompress(&m_state->info);
    delete m_state;
}

QSize RsJpegDecoder::ScaledSize(const QSize& size, int factor)
{
    return QSize((size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor);
}

bool RsJpegDecoder::ReadSize(const uint8_t* data, size_t length, QSize& size)
{
    jpeg_decompress_struct& info = m_state->info;
    if (setjmp(m_state->error.jump) != 0) {
        jpeg_abort_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (read) {
        size = QSize(int(info.image_width), int(info.image_height));
    }
    jpeg_abort_decompress(&info);
    return read && !size.isEmpty();
}

bool RsJpegDecoder::Decode(const uint8_t* data, size_t length, int factor, QImage& picture, bool readAtOnce)
{
    jpeg_decompress_struct& info = m_state->info;
    // Set before the jump point: a value changed after it is unspecified after the jump.
    QImage* const out = &picture;
    if (setjmp(m_state->error.jump) != 0) {
        jpeg_abort_decompress(&info);
        *out = QImage();
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_abort_decompress(&info);
        *out = QImage();
        return false;
    }
    // Blue, green, red and an opaque fourth byte: Format_RGB32's bytes on a
    // little-endian machine; grey pictures are expanded by the library too.
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(factor == 2 || factor == 4 || factor == 8 ? factor : 1);
    jpeg_start_decompress(&info);
    const QSize size(int(info.output_width), int(info.output_height));
    // Writing into a buffer someone else still holds would first copy it whole.
    if (out->size() != size || out->format() != QImage::Format_RGB32 || !out->isDetached() ||
        (readAtOnce && !OffBoundary(*out))) {
        *out = QImage();  // freed before the new one is allocated
        *out = readAtOnce ? OffBoundaryPicture(size) : QImage(size, QImage::Format_RGB32);
    }
    if (out->isNull()) {
        jpeg_abort_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->scanLine(int(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_abort_decompress(&info);
            *out = QImage();
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace rsplay
