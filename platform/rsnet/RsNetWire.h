#pragma once
// The framing spoken between this library and a simulated recorder over TCP on
// loopback. Every message is
//
//   u32 length of what follows, u16 type, u16 0, then the type's fields
//
// all little-endian; texts and byte blocks are a u32 length and the bytes.
// The search probe is one UDP datagram "QSRCH1" to each probed loopback port; a
// recorder answers with "QSRCH1" followed by its 352-byte found-device record.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rsnetwire {

constexpr uint32_t kMaxMessage = 16u * 1024u * 1024u;
constexpr char kSearchMagic[] = "QSRCH1";
constexpr size_t kSearchMagicSize = 6;

enum MessageType : uint16_t {
    // client to recorder
    MSG_LOGIN = 1,            // text login, text password
    MSG_QUERY_PARAM = 2,      // u32 request, u32 kind
    MSG_SET_PARAM = 3,        // u32 request, u32 kind, bytes data
    MSG_SIMPLE_CMD = 4,       // u32 main, u32 sub
    MSG_PTZ = 5,              // u32 request, u32 command, 11 x u32
    MSG_PREVIEW_START = 6,    // u32 request, u32 id, i32 channel, u8 stream type
    MSG_PREVIEW_STOP = 7,     // u32 id
    MSG_QUERY_RECORDS = 8,    // u32 request, u32 kind, u32 channel, 8 begin, 8 end
    MSG_PLAY_START = 9,       // u32 request, u32 id, i32 channel, 8 begin, 8 end, u8 stream type
    MSG_PLAY_MORE = 10,       // u32 id
    MSG_PLAY_STOP = 11,       // u32 id
    MSG_PLAY_REPOS = 12,      // u32 id, 8 begin, 8 end
    MSG_DOWNLOAD_START = 13,  // u32 request, u32 id, i32 channel, 28-byte record item
    MSG_DOWNLOAD_STOP = 14,   // u32 id
    // recorder to client
    MSG_LOGIN_RESULT = 101,   // u32 connection code, bytes device info
    MSG_REPLY = 102,          // u32 request, u32 ok, bytes result, u32 entry size, bytes entries
    MSG_ALARM = 103,          // u32 type, bytes data
    MSG_PREVIEW_STATUS = 104, // u32 id, u32 code
    MSG_PREVIEW_FRAME = 105,  // u32 id, bytes frame
    MSG_PLAY_STATUS = 106,    // u32 id, u32 code
    MSG_PLAY_FRAME = 107,     // u32 id, bytes frame
    MSG_DOWNLOAD_PICTURE = 108, // u32 id, i32 per cent, u16 width, u16 height, u32 fps, bytes jpeg
    MSG_DOWNLOAD_END = 109,   // u32 id, u32 code (291 success, 292..294 failure)
    MSG_KEEPALIVE = 110,      // no fields: the recorder is alive; sent after login at
                              // least every kKeepAliveIntervalMs when nothing else is sent
};

// A logged-in recorder sends something at least this often; the library treats
// a much longer silence as a lost connection.
constexpr uint32_t kKeepAliveIntervalMs = 2000;

class Writer {
public:
    explicit Writer(uint16_t type)
    {
        m_data.resize(8, 0);
        std::memcpy(m_data.data() + 4, &type, 2);
    }
    Writer& U8(uint8_t v) { m_data.push_back(v); return *this; }
    Writer& U16(uint16_t v) { return Raw(&v, 2); }
    Writer& U32(uint32_t v) { return Raw(&v, 4); }
    Writer& I32(int32_t v) { return Raw(&v, 4); }
    Writer& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_data.insert(m_data.end(), b, b + n);
        return *this;
    }
    Writer& Bytes(const void* p, size_t n)
    {
        U32(static_cast<uint32_t>(n));
        return n ? Raw(p, n) : *this;
    }
    Writer& Text(const std::string& s) { return Bytes(s.data(), s.size()); }
    // The finished message, its length word filled in.
    std::vector<uint8_t>& Finish() { return FinishBefore(0); }
    // The message's head when its last `trailing` bytes are sent after it as
    // they are (a picture), without being copied into it: the length word
    // counts them.
    std::vector<uint8_t>& FinishBefore(size_t trailing)
    {
        const uint32_t length = static_cast<uint32_t>(m_data.size() - 4 + trailing);
        std::memcpy(m_data.data(), &length, 4);
        return m_data;
    }

private:
    std::vector<uint8_t> m_data;
};

// Reads fields from a received message body (after the length word). A read
// past the end sets the failure flag and yields zeros, so a short message can
// never be read out of bounds.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t U8() { uint8_t v = 0; Raw(&v, 1); return v; }
    uint16_t U16() { uint16_t v = 0; Raw(&v, 2); return v; }
    uint32_t U32() { uint32_t v = 0; Raw(&v, 4); return v; }
    int32_t I32() { int32_t v = 0; Raw(&v, 4); return v; }
    bool Raw(void* out, size_t n)
    {
        if (m_failed || m_size - m_pos < n) {
            m_failed = true;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    // A view of a length-prefixed block inside the message.
    const uint8_t* Bytes(uint32_t& n)
    {
        n = U32();
        if (m_failed || m_size - m_pos < n) {
            m_failed = true;
            n = 0;
            return nullptr;
        }
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    std::vector<uint8_t> Block()
    {
        uint32_t n = 0;
        const uint8_t* p = Bytes(n);
        return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }
    std::string Text()
    {
        uint32_t n = 0;
        const uint8_t* p = Bytes(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    bool Failed() const { return m_failed; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

}  // namespace rsnetwire
