/*
 * Writes JPEG pictures into an AVI file that may span several RIFF chunks, indexed in the OpenDML
 * way. Open puts down a provisional header, AddPicture appends pictures and remembers their
 * offsets, and Close ends the last chunk and rewrites the header with the final counts. A picture
 * that would push the current RIFF over the limit first causes that RIFF to be finished and
 * another begun. Appending relies on the stream standing at m_end, so code that seeks back to
 * patch sizes must return there. An optional process-wide gate, picked up at opening, hears of
 * writes before they reach the descriptor.
 */
#include "RsNetAviWriter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_gateMutex;
std::shared_ptr<RsNetAviWriter::WriteGate> g_gate;
// Lets an opening with no gate set skip the mutex; g_gate itself is read and replaced only under
// g_gateMutex.
std::atomic<bool> g_gateSet{false};

// A file whose writes pass the gate first: the stream's buffer stays as it is,
// so the gate sees the writes the file system sees.
struct GatedFile {
    int fd = -1;
    std::string path;
    // Shared ownership keeps the gate alive until the file is closed, even if SetWriteGate
    // replaces it meanwhile.
    std::shared_ptr<RsNetAviWriter::WriteGate> gate;
};

ssize_t GatedWrite(void* cookie, const char* data, size_t size)
{
    auto* file = static_cast<GatedFile*>(cookie);
    file->gate->BeforeWrite(file->path, size);
    size_t done = 0;
    // write() may take fewer bytes than asked, so the rest is offered again from data + done; the
    // gate was told the full size once and is not called again.
    while (done < size) {
        const ssize_t n = ::write(file->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return done != 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// stdio wants the resulting position handed back through offset and 0 as the return value for
// success.
int GatedSeek(void* cookie, off64_t* offset, int whence)
{
    const off64_t at = ::lseek64(static_cast<GatedFile*>(cookie)->fd, *offset, whence);
    if (at < 0) {
        return -1;
    }
    *offset = at;
    return 0;
}

// Reached through fclose on the stream; the GatedFile is owned by the stream, so it is freed here
// whatever close() returns.
int GatedClose(void* cookie)
{
    auto* file = static_cast<GatedFile*>(cookie);
    const int result = ::close(file->fd);
    delete file;
    return result;
}

// The gate is chosen once per file: without one this is a plain fopen, with one the open flags
// reproduce "wb" and stdio runs over the cookie functions.
std::FILE* OpenForWriting(const std::string& path)
{
    std::shared_ptr<RsNetAviWriter::WriteGate> gate;
    if (g_gateSet.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_gateMutex);
        gate = g_gate;
    }
    if (!gate) {
        return std::fopen(path.c_str(), "wb");
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    auto* file = new GatedFile{fd, path, std::move(gate)};
    cookie_io_functions_t functions{};
    functions.write = GatedWrite;
    functions.seek = GatedSeek;
    functions.close = GatedClose;
    std::FILE* stream = ::fopencookie(file, "w", functions);
    // Without a stream GatedClose will never run, so the descriptor and the cookie are released by
    // hand.
    if (stream == nullptr) {
        ::close(fd);
        delete file;
    }
    return stream;
}

// A 24-byte fixed part plus 16 bytes per entry: 64-bit offset, 32-bit size, 32-bit frame count.
// These size constants must change together with the fields WriteHeader pushes.
constexpr uint32_t kSuperIndexBytes = 24 + 16 * RsNetAviWriter::MAX_RIFF_CHUNKS;
constexpr uint32_t kDmlhBytes = 248;
constexpr uint32_t kStrlBytes = 4 + (8 + 56) + (8 + 40) + (8 + kSuperIndexBytes);
constexpr uint32_t kOdmlBytes = 4 + (8 + kDmlhBytes);
constexpr uint32_t kHdrlBytes = 4 + (8 + 56) + (8 + kStrlBytes) + (8 + kOdmlBytes);
constexpr uint64_t kMoviList = 12 + 8 + kHdrlBytes;  // file offset of the first movi list's "LIST"
constexpr uint64_t kHeaderSize = kMoviList + 12;      // bytes before the first "00dc" chunk
// The header's lists as readers expect them: the super index right after strf.
static_assert(kMoviList - (8 + kOdmlBytes) - (8 + kSuperIndexBytes) == 212, "indx at 212");
constexpr size_t kWriteBuffer = 1u << 20;
constexpr uint32_t kRiffSizeMax = 0xFFFFFFFFu;

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
void Put64(std::vector<uint8_t>& b, uint64_t v)
{
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Bytes a picture takes in the movi list, its chunk header and padding included.
uint64_t ChunkBytes(uint32_t size) { return 8 + uint64_t(size) + (size & 1); }

}  // namespace

// Applies to files opened afterwards; a null gate brings back plain stdio for them.
void RsNetAviWriter::SetWriteGate(std::shared_ptr<WriteGate> gate)
{
    std::lock_guard<std::mutex> lock(g_gateMutex);
    g_gateSet.store(gate != nullptr, std::memory_order_release);
    g_gate = std::move(gate);
}

RsNetAviWriter::RsNetAviWriter(uint64_t riffLimit) : m_riffLimit(riffLimit) {}

// Closing here finishes nothing: a file not ended by Close() stays on disk without its last index
// and final header. The stream must go before m_buffer, which it still uses.
RsNetAviWriter::~RsNetAviWriter()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool RsNetAviWriter::Open(const std::string& path)
{
    m_path = path;
    m_file = OpenForWriting(path);
    if (m_file == nullptr) {
        return false;
    }
    if (!m_buffer) {
        m_buffer.reset(new char[kWriteBuffer]);
    }
    // Has to come before the first write on the stream. The buffer is kept by the writer and
    // reused for the next file.
    std::setvbuf(m_file, m_buffer.get(), _IOFBF, kWriteBuffer);
    m_index.clear();
    m_riffs.clear();
    m_framesBefore = 0;
    m_firstRiffFrames = 0;
    m_riffStart = 0;
    m_moviStart = kMoviList;
    m_end = kHeaderSize;
    m_riffOpen = true;
    m_maxSize = 0;
    m_failed = false;
    // Room for the header, rewritten with the real counts on Close().
    return WriteHeader();
}

bool RsNetAviWriter::WriteHeader()
{
    const uint64_t frames = FrameCount();
    const uint32_t totalFrames = frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    // While the first RIFF chunk is being written its sizes are those of the
    // file so far; once finished, the ones it was closed with.
    const bool firstOpen = m_riffs.empty();
    const uint32_t firstFrames = firstOpen ? static_cast<uint32_t>(m_index.size()) : m_firstRiffFrames;
    uint32_t riffSize = 0;
    uint32_t moviSize = 0;
    if (firstOpen) {
        // Just after Open m_end is kHeaderSize, which gives 12 - 8 = 4: the list holds only its
        // "movi" tag.
        moviSize = static_cast<uint32_t>(m_end - kMoviList - 8);
        riffSize = static_cast<uint32_t>(m_end - 8);
    }
    // Open writes the header before any picture has set a rate, so zero must not reach the
    // division below. At 25 fps the frame time becomes 40000.
    const uint32_t fps = m_fps ? m_fps : 1;

    std::vector<uint8_t> h;
    h.reserve(kHeaderSize);
    PutTag(h, "RIFF"); Put32(h, riffSize); PutTag(h, "AVI ");
    PutTag(h, "LIST"); Put32(h, kHdrlBytes); PutTag(h, "hdrl");
    PutTag(h, "avih"); Put32(h, 56);
    Put32(h, 1000000 / fps);                  // microseconds per frame
    Put32(h, m_maxSize * fps);                // max bytes per second
    Put32(h, 0);                              // padding granularity
    Put32(h, 0x10);                           // AVIF_HASINDEX
    Put32(h, firstFrames);                    // the first RIFF's: what idx1 covers
    Put32(h, 0);                              // initial frames
    Put32(h, 1);                              // streams
    Put32(h, m_maxSize);                      // suggested buffer size
    Put32(h, m_width); Put32(h, m_height);
    Put32(h, 0); Put32(h, 0); Put32(h, 0); Put32(h, 0);
    PutTag(h, "LIST"); Put32(h, kStrlBytes); PutTag(h, "strl");
    PutTag(h, "strh"); Put32(h, 56);
    PutTag(h, "vids"); PutTag(h, "MJPG");
    Put32(h, 0);                              // flags
    Put16(h, 0); Put16(h, 0);                 // priority, language
    Put32(h, 0);                              // initial frames
    Put32(h, 1); Put32(h, fps);               // scale, rate
    Put32(h, 0); Put32(h, totalFrames);       // start, length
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
    // The super index: one entry per RIFF chunk's standard index.
    PutTag(h, "indx"); Put32(h, kSuperIndexBytes);
    Put16(h, 4);                              // longs per entry
    h.push_back(0);                           // sub type
    h.push_back(0);                           // AVI_INDEX_OF_INDEXES
    Put32(h, static_cast<uint32_t>(m_riffs.size()));
    PutTag(h, "00dc");
    Put32(h, 0); Put32(h, 0); Put32(h, 0);
    for (uint32_t i = 0; i < MAX_RIFF_CHUNKS; ++i) {
        // Unused entries are written as zeros, so the header has the same length however many RIFF
        // chunks exist and can be rewritten in place.
        const RiffIndex r = i < m_riffs.size() ? m_riffs[i] : RiffIndex{0, 0, 0};
        Put64(h, r.offset);
        Put32(h, r.size);
        Put32(h, r.frames);
    }
    PutTag(h, "LIST"); Put32(h, kOdmlBytes); PutTag(h, "odml");
    PutTag(h, "dmlh"); Put32(h, kDmlhBytes);
    Put32(h, totalFrames);                    // the whole file's
    h.resize(h.size() + kDmlhBytes - 4, 0);
    PutTag(h, "LIST"); Put32(h, moviSize); PutTag(h, "movi");
    // A header of another length would overlap the first picture or leave a gap before it, so
    // nothing is written then.
    if (h.size() != kHeaderSize) {
        return false;
    }
    if (!firstOpen) {
        // The first RIFF's and its movi list's sizes were set when it ended:
        // what lies between them is rewritten.
        const size_t from = 8;
        // Covers bytes 8 up to the movi list's size word. The words at 4 and kMoviList + 4 stay
        // out, as riffSize and moviSize are 0 here and would wipe the patched values.
        const size_t count = kMoviList + 4 - from;
        return std::fseek(m_file, long(from), SEEK_SET) == 0 && std::fwrite(h.data() + from, 1, count, m_file) == count;
    }
    return std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), m_file) == h.size();
}

// Overwrites four bytes in place and leaves the stream just after them; the caller has to seek
// back before appending.
bool RsNetAviWriter::PatchWord(uint64_t at, uint32_t value)
{
    std::vector<uint8_t> b;
    Put32(b, value);
    return ::fseeko(m_file, static_cast<off_t>(at), SEEK_SET) == 0 && std::fwrite(b.data(), 1, 4, m_file) == 4;
}

// Builds the indexes in memory, appends them at m_end, then patches the two sizes BeginRiff or
// Open could not know. The list of pictures is cleared for the next RIFF only after these writes
// succeed.
bool RsNetAviWriter::FinishRiff()
{
    if (m_riffs.size() >= MAX_RIFF_CHUNKS) {
        return false;
    }
    // Its standard index closes the movi list: offsets of the pictures' data
    // from the list's "movi", every picture a key picture.
    const uint64_t base = m_moviStart + 8;
    const uint64_t ixAt = m_end;
    const uint32_t frames = static_cast<uint32_t>(m_index.size());
    std::vector<uint8_t> b;
    b.reserve(32 + 8 * size_t(frames));
    PutTag(b, "ix00");
    Put32(b, 24 + 8 * frames);
    Put16(b, 2);                              // longs per entry
    b.push_back(0);                           // sub type
    b.push_back(1);                           // AVI_INDEX_OF_CHUNKS
    Put32(b, frames);
    PutTag(b, "00dc");
    Put64(b, base);
    Put32(b, 0);
    for (const IndexEntry& e : m_index) {
        // Points past the 8-byte chunk header to the JPEG data. For the first picture of a RIFF, 4
        // bytes after base, this gives 12, while idx1 below records the chunk header itself and
        // gives 4.
        Put32(b, static_cast<uint32_t>(e.offset + 8 - base));
        Put32(b, e.size);
    }
    // Taken before idx1 is added: ix00 lies inside the movi list, idx1 after it but still within
    // the first RIFF.
    const uint64_t moviEnd = ixAt + b.size();
    const bool first = m_riffs.empty();
    if (first) {
        PutTag(b, "idx1");
        Put32(b, 16 * frames);
        for (const IndexEntry& e : m_index) {
            PutTag(b, "00dc");
            Put32(b, 0x10);  // AVIIF_KEYFRAME: every JPEG stands alone
            Put32(b, static_cast<uint32_t>(e.offset - base));
            Put32(b, e.size);
        }
    }
    const uint64_t riffEnd = ixAt + b.size();
    // Checked before anything is written, since the sizes below are cut to 32 bits and would wrap.
    if (riffEnd - m_riffStart - 8 > kRiffSizeMax) {
        return false;
    }
    if (::fseeko(m_file, static_cast<off_t>(ixAt), SEEK_SET) != 0 ||
        std::fwrite(b.data(), 1, b.size(), m_file) != b.size()) {
        return false;
    }
    const uint32_t moviSize = static_cast<uint32_t>(moviEnd - m_moviStart - 8);
    const uint32_t riffSize = static_cast<uint32_t>(riffEnd - m_riffStart - 8);
    if (!PatchWord(m_moviStart + 4, moviSize) || !PatchWord(m_riffStart + 4, riffSize)) {
        return false;
    }
    // Offset and size include the ix00 chunk header; WriteHeader later copies them into the super
    // index.
    m_riffs.push_back({ixAt, static_cast<uint32_t>(moviEnd - ixAt), frames});
    if (first) {
        m_firstRiffFrames = frames;
    }
    m_framesBefore += frames;
    m_index.clear();
    m_end = riffEnd;
    m_riffOpen = false;
    // The patches left the stream inside the file; BeginRiff writes at the current position and
    // needs it at the end.
    return ::fseeko(m_file, static_cast<off_t>(m_end), SEEK_SET) == 0;
}

// Expects the stream at m_end. Both sizes are written as 0 and patched by FinishRiff.
bool RsNetAviWriter::BeginRiff()
{
    if (m_riffs.size() >= MAX_RIFF_CHUNKS) {
        return false;  // no room left in the super index
    }
    std::vector<uint8_t> b;
    PutTag(b, "RIFF"); Put32(b, 0); PutTag(b, "AVIX");
    PutTag(b, "LIST"); Put32(b, 0); PutTag(b, "movi");
    if (std::fwrite(b.data(), 1, b.size(), m_file) != b.size()) {
        return false;
    }
    m_riffStart = m_end;
    m_moviStart = m_end + 12;
    m_end += b.size();
    m_riffOpen = true;
    return true;
}

bool RsNetAviWriter::AddPicture(const uint8_t* jpeg, uint32_t size, uint16_t width, uint16_t height, uint32_t fps)
{
    if (m_file == nullptr || m_failed || jpeg == nullptr || size == 0) {
        return false;
    }
    // The first picture fixes dimensions and rate for the whole file; those passed with later
    // pictures are ignored.
    if (FrameCount() == 0) {
        m_width = width;
        m_height = height;
        m_fps = fps ? fps : 1;
    }
    // The RIFF chunk with this picture and its indexes must stay within the
    // limit; one that holds pictures already is ended first.
    const uint64_t entries = m_index.size() + 1;
    // Room for ix00, plus idx1 in the first RIFF only. One 1001-byte picture there takes 8 + 1001
    // + 1 = 1010 bytes and its indexes 40 + 24 = 64.
    const uint64_t indexes = 32 + 8 * entries + (m_riffs.empty() ? 8 + 16 * entries : 0);
    const uint64_t riffAfter = m_end + ChunkBytes(size) + indexes - m_riffStart;
    // An empty RIFF is never ended here, so a single picture larger than the limit still gets
    // written, in a RIFF of its own.
    if (m_riffOpen && !m_index.empty() && riffAfter > m_riffLimit) {
        if (!FinishRiff()) {
            m_failed = true;
            return false;
        }
    }
    if (!m_riffOpen && !BeginRiff()) {
        m_failed = true;
        return false;
    }
    const uint64_t pos = m_end;
    uint8_t chunk[8] = {'0', '0', 'd', 'c'};
    for (int i = 0; i < 4; ++i) {
        chunk[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    bool ok = std::fwrite(chunk, 1, sizeof(chunk), m_file) == sizeof(chunk)
        && std::fwrite(jpeg, 1, size, m_file) == size;
    // RIFF chunks start on even offsets; the pad byte is not counted in the chunk's size field,
    // but ChunkBytes includes it.
    if (ok && (size & 1)) {
        ok = std::fputc(0, m_file) != EOF;
    }
    if (!ok) {
        // A partly written chunk may now follow m_end, so the failure sticks: later pictures are
        // refused and Close() returns false.
        m_failed = true;
        return false;
    }
    m_end += ChunkBytes(size);
    m_index.push_back({pos, size});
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
    // With no pictures there is nothing to index, and the header alone is rewritten.
    if (ok && FrameCount() != 0 && m_riffOpen) {
        ok = FinishRiff();
    }
    ok = ok && WriteHeader();
    // fclose flushes what is still buffered, so its result counts towards success; it runs even
    // after an earlier failure, to release the stream.
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    return ok;
}

// Drops an unfinished file. After Close() m_file is null, so a finished file is not removed.
void RsNetAviWriter::Discard()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_path.c_str());
    }
}
