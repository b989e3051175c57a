/*
 * Answers permission questions from bit masks, turns enum values and recorder bytes into usable
 * text, and derives ids and placeholder names. The helpers keep no state between calls apart from
 * a constant namespace uuid. Text passes through ReadBoundedText, which limits the read, and
 * CleanRecorderText, which relies on Utf8SequenceLength to validate each character.
 */
#include "Types.h"

#include "Logging.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>

#include <cstdio>
#include <cstring>

namespace {

// The first three bytes of the MAC addresses of the maker's devices.
const char* const kVendorMacPrefix = "00-23-63";

// Namespace of the server ids derived from MAC texts.
const boost::uuids::uuid& ServerIdNamespace()
{
    // MakeServerId hashes this value together with the MAC text, so changing it changes every
    // server id and the channel ids built from them.
    static const boost::uuids::uuid ns = boost::uuids::string_generator()("7c1f0e52-8a3b-4d6e-9f20-3b5d8e41a6c7");
    return ns;
}

bool HasBit(uint32_t mask, int channel)
{
    // The range test must come first, since shifting by a negative count or by 32 and more is
    // undefined.
    return channel >= 0 && channel < 32 && (mask & (1u << channel)) != 0;
}

}  // namespace

ChannelInfo::ChannelInfo()
    : id()
{
}

bool ChannelInfo::IsPermitted(bool playback) const
{
    const uint32_t bit = playback ? rpc::quorel::CHANNEL_PERMISSION_PLAYBACK : rpc::quorel::CHANNEL_PERMISSION_LIVE;
    return (chan.permission() & bit) != 0;
}

DeviceInfo::DeviceInfo()
    : id()
{
}

ArchiveInfo::ArchiveInfo()
    : id()
{
}

bool DeviceUserRights::CanLive(int channel) const
{
    return liveRight && HasBit(liveChannels, channel);
}

bool DeviceUserRights::CanPlayback(int channel) const
{
    // Rights build on each other: export needs playback, and playback needs live. A channel set in
    // exportChannels but missing from liveChannels cannot be exported.
    return CanLive(channel) && playbackRight && HasBit(playbackChannels, channel);
}

bool DeviceUserRights::CanExport(int channel) const
{
    return CanPlayback(channel) && exportRight && HasBit(exportChannels, channel);
}

bool DeviceUserRights::CanPtz(int channel) const
{
    return CanLive(channel) && ptzRight && HasBit(ptzChannels, channel);
}

std::string GetStreamTypeName(StreamType type)
{
    switch (type) {
    case STREAM_AUTO:
        return "AUTO";
    case STREAM_MAIN:
        return "MAIN";
    case STREAM_SUB:
        return "SUB";
    case STREAM_MOBILE:
        return "MOBILE";
    }
    LOG_ASSERT(0);
}

std::string GetDeviceTypeName(int type)
{
    switch (type) {
    case -1:
        return "DEFAULT";
    case DEV_DVR:
        return "DVR";
    case DEV_MVR:
        return "MVR";
    case DEV_INTEL:
        return "INTEL";
    case DEV_NVR:
        return "NVR";
    case DEV_IPC:
        return "IPC";
    case DEV_HDVR:
        return "HDVR";
    default:
        return std::string();
    }
}

QList<int> BitsToList(uint32_t mask)
{
    QList<int> bits;
    for (int n = 0; n < 32; ++n) {
        // The unsigned 1u keeps the shift to bit 31 well defined. Mask 0x5 gives 0 and 2.
        if (mask & (1u << n)) {
            bits.append(n);
        }
    }
    return bits;
}

void DumpTimelineInfo(const rpc::quorel::TimelineInfo& info)
{
    Logger::Log(LOG_INFO, "TimelineInfo", "List size = %d", info.timeline_size());
    for (int i = 0; i < info.timeline_size(); ++i) {
        Logger::Log(LOG_INFO, "TimelineInfo", "#%d) Start = %d", i + 1,
                    static_cast<uint64_t>(info.timeline(i).start_time()));
    }
}

std::string ReadBoundedText(const void* field, std::size_t width)
{
    if (field == nullptr || width == 0) {
        return std::string();
    }
    const char* text = static_cast<const char*>(field);
    // The search is limited to width, so a field filled to its last byte without a NUL is taken
    // whole instead of being read past its end.
    const void* end = std::memchr(text, 0, width);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : width;
    return std::string(text, length);
}

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when the byte there starts
// none (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at, uint32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    std::size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0 and C1 are left out because they could only begin overlong forms of values below
        // 0x80.
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // The caller keeps at below the size, so the subtraction cannot wrap.
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t next = byte(at + i);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // The minimum catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
    // below 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string CleanRecorderText(const std::string& text)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    std::string clean;
    clean.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        uint32_t codePoint = 0;
        const std::size_t length = Utf8SequenceLength(text, at, codePoint);
        if (length == 0) {
            clean += kReplacement;
            // Moving on by one byte lets decoding resume at the next valid character: E2 82 41
            // becomes two U+FFFD and then "A".
            ++at;
            continue;
        }
        // This tests the decoded code point, not raw bytes, because 0x80 to 0x9F also occur as
        // continuation bytes in ordinary characters.
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        if (!control) {
            clean.append(text, at, length);
        }
        at += length;
    }
    return clean;
}

bool HasKnownMacPrefix(const std::string& mac)
{
    // The match is on exact text, dashes included; a text shorter than the prefix, or an empty
    // one, does not match.
    return mac.compare(0, std::strlen(kVendorMacPrefix), kVendorMacPrefix) == 0;
}

boost::uuids::uuid MakeServerId(const std::string& mac)
{
    // The hash covers the text as given, so the same address in other letter case or with other
    // separators gives another id.
    return boost::uuids::name_generator_sha1(ServerIdNamespace())(mac);
}

boost::uuids::uuid MakeChannelId(const boost::uuids::uuid& serverId, int channel)
{
    boost::uuids::uuid id = serverId;
    // Channel 0 keeps the server's uuid, and channels 0 to 255 get distinct ids; 256 has low byte
    // 0 and maps to the same id as 0. Byte 7 holds neither the version nor the variant bits, so
    // those survive.
    id.data[7] = static_cast<uint8_t>(id.data[7] ^ static_cast<uint8_t>(channel & 0xFF));
    return id;
}

std::string MakeDefaultChannelName(int channel)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", channel + 1);
    return std::string("Channel #") + number;
}

bool IsDefaultChannelName(const std::string& name, int channel)
{
    // Only the exact spelling counts: for channel 0, "Channel #01" matches and "Channel #1" does
    // not.
    return name == MakeDefaultChannelName(channel);
}
