#pragma once
// Writes a Motion-JPEG AVI (one video stream) of the pictures given one after
// the other, as an OpenDML (AVI 2.0) file, so that it stays valid past the
// 4 GiB that one RIFF chunk's 32-bit sizes can span: the pictures fill a
// RIFF "AVI " chunk and then as many RIFF "AVIX" chunks as they need, each of
// at most the RIFF limit; each RIFF's movi list ends with a standard index
// ("ix00") of its pictures, which the stream's super index ("indx") lists. The
// first RIFF also carries the old "idx1" index of its own pictures, so that a
// reader of AVI 1.0 plays a file up to the limit whole and the first part of a
// longer one. The header's counts are written when the file is closed; a file
// that is not closed is not a valid AVI.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class RsNetAviWriter {
public:
    // Called before each write of the file's bytes to the file system, on the
    // writing thread, with the file's path and the count of bytes; it may hold
    // the write as long as it likes, as a slow or hanging disk would. For tests
    // and benchmarks: none is installed in the program.
    class WriteGate {
    public:
        virtual ~WriteGate() = default;
        virtual void BeforeWrite(const std::string& path, size_t bytes) = 0;
    };
    // Installs the process-wide gate (null removes it); writes under way keep
    // the gate they took.
    static void SetWriteGate(std::shared_ptr<WriteGate> gate);

    // One RIFF chunk's most bytes: what readers of AVI 1.0 take, and well
    // below the 4 GiB its size field can name.
    static constexpr uint64_t DEFAULT_RIFF_LIMIT = uint64_t(1) << 30;
    // RIFF chunks one file may have: the super index's room in the header.
    static constexpr uint32_t MAX_RIFF_CHUNKS = 256;

    // riffLimit: the most bytes of one RIFF chunk; a chunk holds one picture
    // at least, so a smaller limit only makes more of them.
    explicit RsNetAviWriter(uint64_t riffLimit = DEFAULT_RIFF_LIMIT);
    ~RsNetAviWriter();
    RsNetAviWriter(const RsNetAviWriter&) = delete;
    RsNetAviWriter& operator=(const RsNetAviWriter&) = delete;

    bool Open(const std::string& path);
    // The first picture fixes width, height and frame rate of the file. False
    // when the file cannot take it (a write failed, or the super index is full).
    bool AddPicture(const uint8_t* jpeg, uint32_t size, uint16_t width, uint16_t height, uint32_t fps);
    // Writes the indexes and the header counts; false when anything failed.
    bool Close();
    // Closes and removes a file that is not to be kept.
    void Discard();
    bool IsOpen() const { return m_file != nullptr; }
    uint64_t FrameCount() const { return m_framesBefore + m_index.size(); }

private:
    bool WriteHeader();
    // Ends the RIFF chunk being written: its standard index, the end of its
    // movi list, for the first one the idx1, and its sizes.
    bool FinishRiff();
    // Begins a RIFF "AVIX" chunk with its movi list at the end of the file.
    bool BeginRiff();
    bool PatchWord(uint64_t at, uint32_t value);

    struct IndexEntry {
        uint64_t offset;  // file offset of the picture's chunk header
        uint32_t size;
    };
    struct RiffIndex {
        uint64_t offset;  // file offset of the standard index chunk
        uint32_t size;    // its bytes with the chunk header
        uint32_t frames;
    };
    const uint64_t m_riffLimit;
    std::FILE* m_file = nullptr;
    // The stream's buffer: pictures are gathered into large writes, not one
    // or two calls into the kernel each. Declared before the stream is
    // closed in the destructor's body, so it outlives it.
    std::unique_ptr<char[]> m_buffer;
    std::string m_path;
    // The pictures of the RIFF chunk being written; those before it are in
    // the file's indexes already.
    std::vector<IndexEntry> m_index;
    std::vector<RiffIndex> m_riffs;  // the finished RIFF chunks
    uint64_t m_framesBefore = 0;     // pictures of the finished RIFF chunks
    uint32_t m_firstRiffFrames = 0;
    uint64_t m_riffStart = 0;        // the RIFF chunk being written
    uint64_t m_moviStart = 0;        // its movi list's "LIST"
    uint64_t m_end = 0;              // the end of what is written
    bool m_riffOpen = false;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_fps = 1;
    uint32_t m_maxSize = 0;
    bool m_failed = false;
};
