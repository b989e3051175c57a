#pragma once
// The client's value types for channels, devices, archive volumes, user rights
// and stream kinds, with the helpers that name and derive them.

#include "QuorelDirurodo.pb.h"

#include <boost/uuid/uuid.hpp>

#include <QList>
#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A channel's id: its uuid (first) and its server's endpoint (second). Ordered by
// the uuid's sixteen bytes as unsigned values, then by the endpoint byte by byte.
typedef std::pair<boost::uuids::uuid, std::string> ChannelFullId;
typedef QList<ChannelFullId> ChannelFullIdList;
typedef std::vector<ChannelFullId> ChannelFullIdVector;

enum StreamType
{
    STREAM_AUTO = -1,
    STREAM_MAIN = 0,
    STREAM_SUB = 1,
    STREAM_MOBILE = 2,
};

enum DeviceType
{
    DEV_UNKNOWN = -1,  // a value the recorder reported outside the known range
    DEV_DVR = 0,
    DEV_MVR = 1,
    DEV_INTEL = 2,
    DEV_NVR = 3,
    DEV_IPC = 4,
    DEV_HDVR = 6,
};

class ChannelInfo
{
public:
    ChannelInfo();

    bool operator==(const ChannelInfo& other) const { return id == other.id && endpoint == other.endpoint; }
    bool operator==(const ChannelFullId& other) const { return id == other.first && endpoint == other.second; }
    bool Equals(const std::string& otherEndpoint, const boost::uuids::uuid& otherId) const
    {
        return id == otherId && endpoint == otherEndpoint;
    }
    // The recorder's permission bit for playback, or for live view.
    bool IsPermitted(bool playback) const;
    ChannelFullId GetFullId() const { return ChannelFullId(id, endpoint); }

    std::string endpoint;
    boost::uuids::uuid id;
    rpc::quorel::Channel chan;  // its index is the channel's number on the recorder
};

class DeviceInfo
{
public:
    DeviceInfo();

    std::string endpoint;
    boost::uuids::uuid id;
    rpc::quorel::Device device;
};

class ArchiveInfo
{
public:
    ArchiveInfo();

    std::string endpoint;
    boost::uuids::uuid id;
    rpc::quorel::ArchiveInfo archive;
};

typedef QList<ArchiveInfo> ArchiveInfoList;

// The rights of the recorder user the client logged in as. Bit n of a mask is
// channel number n; numbers outside 0-31 have no bit and are never allowed.
class DeviceUserRights
{
public:
    bool CanLive(int channel) const;
    bool CanPlayback(int channel) const;
    bool CanExport(int channel) const;
    bool CanPtz(int channel) const;

    bool liveRight = false;
    bool playbackRight = false;
    bool exportRight = false;
    bool ptzRight = false;
    uint32_t liveChannels = 0;
    uint32_t playbackChannels = 0;
    uint32_t exportChannels = 0;
    uint32_t ptzChannels = 0;
};

// "AUTO", "MAIN", "SUB", "MOBILE"; another value is a programming error.
std::string GetStreamTypeName(StreamType type);
// "DEFAULT" for -1, "DVR" ... "HDVR"; an empty text for a value without a name
// (device types come from recorders).
std::string GetDeviceTypeName(int type);
// The numbers of the set bits, ascending.
QList<int> BitsToList(uint32_t mask);
// Writes the intervals of a timeline message to the log.
void DumpTimelineInfo(const rpc::quorel::TimelineInfo& info);

// A text field of a recorder record: up to the first NUL, never past width bytes.
std::string ReadBoundedText(const void* field, std::size_t width);
// A name or text from a recorder as the client keeps and shows it: valid UTF-8 without
// control characters. Each byte that does not belong to a valid UTF-8 sequence becomes
// U+FFFD; control characters (C0, DEL, C1) are dropped.
std::string CleanRecorderText(const std::string& text);

// Identity of a recorder and its channels, derived at login.
bool HasKnownMacPrefix(const std::string& mac);
// Stable for one MAC text.
boost::uuids::uuid MakeServerId(const std::string& mac);
// The server's uuid with byte 7 XOR the low byte of the channel number.
boost::uuids::uuid MakeChannelId(const boost::uuids::uuid& serverId, int channel);
// "Channel #01", "Channel #02", ..., "Channel #100" for channel numbers from 0.
std::string MakeDefaultChannelName(int channel);
// Whether the name is that placeholder for the channel of that number: no name the
// user gave, nor one its recorder reported.
bool IsDefaultChannelName(const std::string& name, int channel);

Q_DECLARE_METATYPE(ChannelInfo)
Q_DECLARE_METATYPE(DeviceInfo)
Q_DECLARE_METATYPE(ArchiveInfo)
Q_DECLARE_METATYPE(ChannelFullId)
Q_DECLARE_METATYPE(rpc::quorel::TimelineInfo)
