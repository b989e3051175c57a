#pragma once
// Writes a Motion-JPEG AVI (RIFF "AVI ", one video stream, an idx1 index) of
// the pictures given one after the other. The header's counts are written when
// the file is closed; a file that is not closed is not a valid AVI.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class RsNetAviWriter {
public:
    RsNetAviWriter() = default;
    ~RsNetAviWriter();
    RsNetAviWriter(const RsNetAviWriter&) = delete;
    RsNetAviWriter& operator=(const RsNetAviWriter&) = delete;

    bool Open(const std::string& path);
    // The first picture fixes width, height and frame rate of the file.
    bool AddPicture(const uint8_t* jpeg, uint32_t size, uint16_t width, uint16_t height, uint32_t fps);
    // Writes the index and the header counts; false when anything failed.
    bool Close();
    // Closes and removes a file that is not to be kept.
    void Discard();
    bool IsOpen() const { return m_file != nullptr; }
    uint32_t FrameCount() const { return static_cast<uint32_t>(m_index.size()); }

private:
    bool WriteHeader();

    struct IndexEntry {
        uint32_t offset;
        uint32_t size;
    };
    std::FILE* m_file = nullptr;
    // The stream's buffer: pictures are gathered into large writes, not one
    // or two calls into the kernel each. Declared before the stream is
    // closed in the destructor's body, so it outlives it.
    std::unique_ptr<char[]> m_buffer;
    std::string m_path;
    std::vector<IndexEntry> m_index;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_fps = 1;
    uint32_t m_maxSize = 0;
    bool m_failed = false;
};
