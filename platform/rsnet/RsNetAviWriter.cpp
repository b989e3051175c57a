#include "RsNetAviWriter.h"

#include <cstring>

namespace {

constexpr long kHeaderSize = 224;  // bytes before the first "00dc" chunk, "movi" list included
constexpr uint32_t kMoviOffset = 220;  // file offset of the "movi" fourcc; idx1 counts from it
constexpr size_t kWriteBuffer = 1u << 20;

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

}  // namespace

RsNetAviWriter::~RsNetAviWriter()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool RsNetAviWriter::Open(const std::string& path)
{
    m_path = path;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        return false;
    }
    if (!m_buffer) {
        m_buffer.reset(new char[kWriteBuffer]);
    }
    std::setvbuf(m_file, m_buffer.get(), _IOFBF, kWriteBuffer);
    m_index.clear();
    m_failed = false;
    // Room for the header, rewritten with the real counts on Close().
    return WriteHeader();
}

bool RsNetAviWriter::WriteHeader()
{
    const uint32_t frames = FrameCount();
    uint32_t moviSize = 4;
    for (const auto& e : m_index) {
        moviSize += 8 + e.size + (e.size & 1);
    }
    const uint32_t idxSize = 8 + 16 * frames;
    const uint32_t riffSize = static_cast<uint32_t>(kHeaderSize - 8) + moviSize - 4 + (frames ? idxSize : 0);
    const uint32_t fps = m_fps ? m_fps : 1;

    std::vector<uint8_t> h;
    h.reserve(kHeaderSize);
    PutTag(h, "RIFF"); Put32(h, riffSize); PutTag(h, "AVI ");
    PutTag(h, "LIST"); Put32(h, 192); PutTag(h, "hdrl");
    PutTag(h, "avih"); Put32(h, 56);
    Put32(h, 1000000 / fps);                  // microseconds per frame
    Put32(h, m_maxSize * fps);                // max bytes per second
    Put32(h, 0);                              // padding granularity
    Put32(h, 0x10);                           // AVIF_HASINDEX
    Put32(h, frames);
    Put32(h, 0);                              // initial frames
    Put32(h, 1);                              // streams
    Put32(h, m_maxSize);                      // suggested buffer size
    Put32(h, m_width); Put32(h, m_height);
    Put32(h, 0); Put32(h, 0); Put32(h, 0); Put32(h, 0);
    PutTag(h, "LIST"); Put32(h, 116); PutTag(h, "strl");
    PutTag(h, "strh"); Put32(h, 56);
    PutTag(h, "vids"); PutTag(h, "MJPG");
    Put32(h, 0);                              // flags
    Put16(h, 0); Put16(h, 0);                 // priority, language
    Put32(h, 0);                              // initial frames
    Put32(h, 1); Put32(h, fps);               // scale, rate
    Put32(h, 0); Put32(h, frames);            // start, length
    Put32(h, m_maxSize);
    Put32(h, 0xFFFFFFFFu);                    // quality: default
    Put32(h, 0);                              // sample size
    Put16(h, 0); Put16(h, 0); Put16(h, m_width); Put16(h, m_height);
    PutTag(h, "strf"); Put32(h, 40);
    Put32(h, 40); Put32(h, m_width); Put32(h, m_height);
    Put16(h, 1); Put16(h, 24);
    PutTag(h, "MJPG");
    Put32(h, static_cast<uint32_t>(m_width) * m_height * 3);
    Put32(h, 0); Put32(h, 0); Put32(h, 0); Put32(h, 0);
    PutTag(h, "LIST"); Put32(h, moviSize); PutTag(h, "movi");
    if (h.size() != static_cast<size_t>(kHeaderSize)) {
        return false;
    }
    return std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), m_file) == h.size();
}

bool RsNetAviWriter::AddPicture(const uint8_t* jpeg, uint32_t size, uint16_t width, uint16_t height, uint32_t fps)
{
    if (m_file == nullptr || m_failed || jpeg == nullptr || size == 0) {
        return false;
    }
    if (m_index.empty()) {
        m_width = width;
        m_height = height;
        m_fps = fps ? fps : 1;
    }
    const long pos = std::ftell(m_file);
    uint8_t chunk[8] = {'0', '0', 'd', 'c'};
    for (int i = 0; i < 4; ++i) {
        chunk[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    bool ok = std::fwrite(chunk, 1, sizeof(chunk), m_file) == sizeof(chunk)
        && std::fwrite(jpeg, 1, size, m_file) == size;
    if (ok && (size & 1)) {
        ok = std::fputc(0, m_file) != EOF;
    }
    if (!ok) {
        m_failed = true;
        return false;
    }
    m_index.push_back({static_cast<uint32_t>(pos) - kMoviOffset, size});
    if (size > m_maxSize) {
        m_maxSize = size;
    }
    return true;
}

bool RsNetAviWriter::Close()
{
    if (m_file == nullptr) {
        return false;
    }
    bool ok = !m_failed;
    if (ok && !m_index.empty()) {
        std::vector<uint8_t> idx;
        PutTag(idx, "idx1");
        Put32(idx, static_cast<uint32_t>(16 * m_index.size()));
        for (const auto& e : m_index) {
            PutTag(idx, "00dc");
            Put32(idx, 0x10);  // AVIIF_KEYFRAME: every JPEG stands alone
            Put32(idx, e.offset);
            Put32(idx, e.size);
        }
        ok = std::fwrite(idx.data(), 1, idx.size(), m_file) == idx.size();
    }
    ok = ok && WriteHeader();
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    return ok;
}

void RsNetAviWriter::Discard()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_path.c_str());
    }
}
