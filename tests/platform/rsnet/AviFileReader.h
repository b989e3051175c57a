#pragma once
// A reader of our own for the AVI files the library writes, owing nothing to the
// writer: it walks the RIFF chunks by their size fields, reads the main and
// stream headers, and follows every index the file has (the super index to the
// standard indexes of each RIFF chunk, and the old idx1) to the pictures they
// name, checking each against the chunk that lies there. What does not hold is
// said in `error`. Files of a test are small: the reader takes one in memory.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace rsnettest {

struct AviFile {
    struct Riff {
        uint64_t offset = 0;
        uint32_t size = 0;  // the size field
        std::string form;   // "AVI " or "AVIX"
    };
    struct Picture {
        uint64_t data = 0;  // file offset of the picture's bytes
        uint32_t size = 0;
    };
    std::string error;  // empty when every size and index holds
    std::vector<Riff> riffs;
    uint32_t avihFrames = 0;   // the main header's total frames
    uint32_t microsPerFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string handler;       // strh's stream type and handler, "vidsMJPG"
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t strhLength = 0;
    uint32_t dmlhFrames = 0;   // odml's total frames; 0 when there is no odml list
    bool hasSuperIndex = false;
    std::vector<uint32_t> indexFrames;  // per standard index, in super index order
    std::vector<Picture> movi;          // the "00dc" chunks of all movi lists, in file order
    std::vector<Picture> indexed;       // the standard indexes' pictures, in order
    std::vector<Picture> idx1;          // the idx1's pictures
};

inline bool operator==(const AviFile::Picture& a, const AviFile::Picture& b)
{
    return a.data == b.data && a.size == b.size;
}
inline void PrintTo(const AviFile::Picture& p, std::ostream* os) { *os << "{" << p.data << ", " << p.size << "}"; }

inline AviFile ReadAviFile(const std::vector<uint8_t>& b)
{
    AviFile f;
    const uint64_t end = b.size();
    const auto u16 = [&](uint64_t at) -> uint32_t { return at + 2 <= end ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : 0; };
    const auto u32 = [&](uint64_t at) -> uint32_t { return at + 4 <= end ? u16(at) | u16(at + 2) << 16 : 0; };
    const auto u64 = [&](uint64_t at) -> uint64_t { return uint64_t(u32(at)) | uint64_t(u32(at + 4)) << 32; };
    const auto tag = [&](uint64_t at) { return at + 4 <= end ? std::string(b.begin() + long(at), b.begin() + long(at + 4)) : std::string(); };
    const auto fail = [&](const std::string& what, uint64_t at) {
        if (f.error.empty()) {
            f.error = what + " at " + std::to_string(at);
        }
        return f;
    };
    // The chunks of a list's body [from, to): (tag, offset of the chunk).
    const auto chunks = [&](uint64_t from, uint64_t to, std::vector<std::pair<std::string, uint64_t>>& out) {
        for (uint64_t at = from; at < to;) {
            if (at + 8 > to) {
                return false;
            }
            const uint64_t size = u32(at + 4);
            const std::string t = tag(at) == "LIST" ? tag(at + 8) : tag(at);
            out.emplace_back(t, at);
            at += 8 + size + (size & 1);
            if (at > to) {
                return false;
            }
        }
        return true;
    };
    const auto find = [](const std::vector<std::pair<std::string, uint64_t>>& list, const char* t) -> int64_t {
        for (const auto& c : list) {
            if (c.first == t) {
                return int64_t(c.second);
            }
        }
        return -1;
    };

    for (uint64_t at = 0; at < end;) {
        if (at + 12 > end || tag(at) != "RIFF") {
            return fail("no RIFF chunk", at);
        }
        AviFile::Riff r{at, u32(at + 4), tag(at + 8)};
        f.riffs.push_back(r);
        at += 8 + uint64_t(r.size) + (r.size & 1);
        if (at > end) {
            return fail("a RIFF chunk past the end of the file", r.offset);
        }
    }
    if (f.riffs.empty() || f.riffs[0].form != "AVI ") {
        return fail("no RIFF AVI chunk first", 0);
    }
    std::vector<uint64_t> moviLists;  // file offsets of each RIFF's movi "LIST"
    for (size_t n = 0; n < f.riffs.size(); ++n) {
        const AviFile::Riff& r = f.riffs[n];
        if (n > 0 && r.form != "AVIX") {
            return fail("an extension RIFF chunk that is not AVIX", r.offset);
        }
        std::vector<std::pair<std::string, uint64_t>> list;
        if (!chunks(r.offset + 12, r.offset + 8 + r.size, list)) {
            return fail("a chunk past its RIFF chunk", r.offset);
        }
        const int64_t movi = find(list, "movi");
        if (movi < 0) {
            return fail("a RIFF chunk without a movi list", r.offset);
        }
        moviLists.push_back(uint64_t(movi));
        const uint64_t moviEnd = uint64_t(movi) + 8 + u32(uint64_t(movi) + 4);
        std::vector<std::pair<std::string, uint64_t>> inMovi;
        if (!chunks(uint64_t(movi) + 12, moviEnd, inMovi)) {
            return fail("a chunk past its movi list", uint64_t(movi));
        }
        for (const auto& c : inMovi) {
            if (c.first == "00dc") {
                f.movi.push_back({c.second + 8, u32(c.second + 4)});
            }
        }
        if (n != 0) {
            continue;
        }
        const int64_t hdrl = find(list, "hdrl");
        if (hdrl < 0) {
            return fail("no hdrl list", 0);
        }
        std::vector<std::pair<std::string, uint64_t>> header;
        if (!chunks(uint64_t(hdrl) + 12, uint64_t(hdrl) + 8 + u32(uint64_t(hdrl) + 4), header)) {
            return fail("a chunk past the hdrl list", uint64_t(hdrl));
        }
        const int64_t avih = find(header, "avih");
        const int64_t strl = find(header, "strl");
        if (avih < 0 || strl < 0 || u32(uint64_t(avih) + 4) != 56) {
            return fail("no main header or stream list", uint64_t(hdrl));
        }
        f.microsPerFrame = u32(uint64_t(avih) + 8);
        f.avihFrames = u32(uint64_t(avih) + 8 + 16);
        f.width = u32(uint64_t(avih) + 8 + 32);
        f.height = u32(uint64_t(avih) + 8 + 36);
        std::vector<std::pair<std::string, uint64_t>> stream;
        if (!chunks(uint64_t(strl) + 12, uint64_t(strl) + 8 + u32(uint64_t(strl) + 4), stream)) {
            return fail("a chunk past the stream list", uint64_t(strl));
        }
        const int64_t strh = find(stream, "strh");
        if (strh < 0 || find(stream, "strf") < 0) {
            return fail("no stream header or format", uint64_t(strl));
        }
        f.handler = tag(uint64_t(strh) + 8) + tag(uint64_t(strh) + 12);
        f.scale = u32(uint64_t(strh) + 8 + 20);
        f.rate = u32(uint64_t(strh) + 8 + 24);
        f.strhLength = u32(uint64_t(strh) + 8 + 32);
        const int64_t odml = find(header, "odml");
        if (odml >= 0) {
            std::vector<std::pair<std::string, uint64_t>> ext;
            chunks(uint64_t(odml) + 12, uint64_t(odml) + 8 + u32(uint64_t(odml) + 4), ext);
            const int64_t dmlh = find(ext, "dmlh");
            f.dmlhFrames = dmlh >= 0 ? u32(uint64_t(dmlh) + 8) : 0;
        }
        // The super index: each entry names a standard index chunk of a movi list.
        const int64_t indx = find(stream, "indx");
        if (indx >= 0) {
            f.hasSuperIndex = true;
            const uint64_t at = uint64_t(indx) + 8;
            if (u16(at) != 4 || b[at + 3] != 0 || tag(at + 8) != "00dc") {
                return fail("a super index of another kind", uint64_t(indx));
            }
            const uint32_t used = u32(at + 4);
            if (24 + 16 * uint64_t(used) > u32(uint64_t(indx) + 4)) {
                return fail("a super index with more entries than room", uint64_t(indx));
            }
            for (uint32_t e = 0; e < used; ++e) {
                const uint64_t ix = u64(at + 24 + 16 * e);
                const uint32_t ixSize = u32(at + 24 + 16 * e + 8);
                const uint32_t frames = u32(at + 24 + 16 * e + 12);
                f.indexFrames.push_back(frames);
                if (tag(ix) != "ix00" || 8 + u32(ix + 4) != ixSize || u16(ix + 8) != 2 || b[ix + 11] != 1 ||
                    u32(ix + 12) != frames || tag(ix + 16) != "00dc" || 32 + 8 * uint64_t(frames) > ixSize) {
                    return fail("a super index entry that names no standard index", ix);
                }
                const uint64_t base = u64(ix + 20);
                for (uint32_t p = 0; p < frames; ++p) {
                    const uint64_t data = base + u32(ix + 32 + 8 * p);
                    const uint32_t size = u32(ix + 32 + 8 * p + 4);
                    if ((size & 0x80000000u) != 0 || data < 8 || tag(data - 8) != "00dc" || u32(data - 4) != size) {
                        return fail("a standard index entry that names no key picture", ix);
                    }
                    f.indexed.push_back({data, size});
                }
            }
        }
        // idx1 follows the first movi list, its offsets counted from that list's "movi".
        const int64_t idx1 = find(list, "idx1");
        if (idx1 >= 0) {
            const uint32_t entries = u32(uint64_t(idx1) + 4) / 16;
            for (uint32_t e = 0; e < entries; ++e) {
                const uint64_t at = uint64_t(idx1) + 8 + 16 * uint64_t(e);
                const uint64_t chunk = uint64_t(movi) + 8 + u32(at + 8);
                const uint32_t size = u32(at + 12);
                if (tag(at) != "00dc" || (u32(at + 4) & 0x10) == 0 || tag(chunk) != "00dc" || u32(chunk + 4) != size ||
                    chunk + 8 + size > moviEnd) {
                    return fail("an idx1 entry that names no key picture of the first movi list", at);
                }
                f.idx1.push_back({chunk + 8, size});
            }
        }
    }
    return f;
}

// ffprobe's verdict on a file's container: the pictures its demuxer finds, and
// what it complains of. The pictures of a test need not be JPEGs: what the
// picture decoder says of them ("[mjpeg ...") is no complaint about the file.
struct ProbeVerdict {
    bool ran = false;
    long frames = -1;
    std::string complaints;  // its error output; empty for a sound file
};

inline ProbeVerdict ProbeAvi(const std::string& path)
{
    ProbeVerdict v;
    const std::string command = "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
                                "-of default=noprint_wrappers=1:nokey=1 '" + path + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        return v;
    }
    std::string out;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
        out.append(buffer, n);
    }
    const int status = ::pclose(p);
    v.ran = status == 0;
    // The count is the last line; anything before it is a complaint.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    const size_t line = out.rfind('\n');
    const std::string last = line == std::string::npos ? out : out.substr(line + 1);
    std::string before = out;
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos) {
        v.frames = std::stol(last);
        before = line == std::string::npos ? std::string() : out.substr(0, line);
    }
    size_t at = 0;
    while (at < before.size()) {
        size_t next = before.find('\n', at);
        next = next == std::string::npos ? before.size() : next;
        const std::string text = before.substr(at, next - at);
        if (text.compare(0, 7, "[mjpeg ") != 0) {
            v.complaints += text + "\n";
        }
        at = next + 1;
    }
    return v;
}

}  // namespace rsnettest
