#pragma once
// What a simulated recorder is: identity, accounts, channels, streams, clock,
// records and the faults it can be told to show. Plain data, set up by a test
// or by the program's options before the simulator starts.

#include <cstdint>
#include <string>
#include <vector>

namespace recsim {

// The vendor prefix that every MAC address of the maker's recorders begins with.
constexpr const char* kVendorMacPrefix = "00-23-63";

enum LoginOutcome {
    LOGIN_OUTCOME_SUCCESS,
    LOGIN_OUTCOME_WRONG_PASSWORD,  // also what a wrong password gives
    LOGIN_OUTCOME_NO_RIGHT,
    LOGIN_OUTCOME_MAX_USERS,
    LOGIN_OUTCOME_FAIL,
};

// What a request needs of the logged-in account on its channel.
enum AccountRight { RIGHT_LIVE, RIGHT_PLAYBACK, RIGHT_EXPORT, RIGHT_PTZ };

struct Account {
    std::string name;
    std::string password;
    LoginOutcome outcome = LOGIN_OUTCOME_SUCCESS;
    bool liveRight = true;
    bool playbackRight = true;
    bool exportRight = true;
    bool ptzRight = true;
    uint32_t liveChannels = 0xFFFFFFFFu;
    uint32_t playbackChannels = 0xFFFFFFFFu;
    uint32_t exportChannels = 0xFFFFFFFFu;
    uint32_t ptzChannels = 0xFFFFFFFFu;

    // The right in general and the channel's bit of its mask; a channel past
    // the 32 bits of the masks has the general right alone.
    bool Allows(AccountRight right, int channel) const
    {
        static constexpr bool Account::*flags[] = {&Account::liveRight, &Account::playbackRight, &Account::exportRight,
                                                    &Account::ptzRight};
        static constexpr uint32_t Account::*masks[] = {&Account::liveChannels, &Account::playbackChannels,
                                                        &Account::exportChannels, &Account::ptzChannels};
        return this->*flags[right] && (channel < 0 || channel >= 32 || (this->*masks[right] & (1u << channel)) != 0);
    }
};

// A request the recorder refused because the account lacks the right for the channel.
struct RightsRefusal {
    AccountRight right = RIGHT_LIVE;
    int channel = 0;
};

struct StreamSettings {
    uint16_t width = 704;
    uint16_t height = 576;
    uint8_t fps = 25;
    uint32_t gop = 25;  // frames from one key picture to the next
};

enum StreamIndex { STREAM_INDEX_MAIN = 0, STREAM_INDEX_SUB = 1, STREAM_INDEX_MOBILE = 2 };

struct Channel {
    std::string name;
    bool audio = false;
    bool subStream = true;
    bool mobileStream = false;
    bool fisheye = false;
    bool active = true;
    bool liveAvailable = true;
    bool recording = true;         // has records in the database
    uint8_t recordState = 1;       // as reported in the channel status: 0 none, 1 normal, 3 motion, 4 alarm
    bool motion = false;           // motion bit of the channel status
    uint32_t sequenceGapEvery = 0; // skip one sequence number after this many frames (0 = never)
    StreamSettings streams[3] = {{704, 576, 25, 25}, {352, 288, 25, 25}, {176, 144, 10, 10}};
};

struct Config {
    uint16_t port = 0;            // TCP port on 127.0.0.1; 0 = any free port
    int discoveryPort = -1;       // UDP search port on 127.0.0.1; -1 = none, 0 = any free port
    std::string name = "Quorel Simulated NVR";
    std::string deviceText = "QSIM";
    std::string model = "N9000";
    std::string mac = std::string(kVendorMacPrefix) + "-5A-00-01";
    std::string p2pId;            // empty: not reachable by P2P id
    uint8_t deviceType = 3;       // 0 DVR, 1 MVR, 2 INTEL, 3 NVR, 4 IPC, 6 HDVR
    uint8_t extraFlags = 0;       // device info byte 230
    uint8_t deviceFlags = 0;      // device info byte 232
    uint8_t speedControlKind = 1; // device info byte 282
    bool supportsDeviceConfig = true;
    std::vector<Account> accounts;
    std::vector<Channel> channels;
    int64_t clockOffsetSeconds = 0;  // the recorder's clock = UTC now + this
    int recordDays = 7;              // days with records, today included
    uint32_t maxUsers = 0;           // simultaneous logins; 0 = no limit
    uint32_t maxConnections = 256;   // open connections, logged in or not; 0 = no limit
    uint32_t loginTimeoutMs = 10000; // a connection must have logged in by then; 0 = no limit
    uint32_t alarmIntervalMs = 0;    // scheduled motion alarms; 0 = none
    uint32_t playBurstFrames = 50;   // record-play frames at start and per data request
    uint32_t downloadStepSeconds = 1;  // record seconds per downloaded picture
    int jpegQuality = 60;
    // Live pictures sent a second on every stream, whatever the stream's frame
    // rate says, as from a recorder that misbehaves (0: its frame rate).
    uint16_t liveSendRate = 0;

    // A recorder with `channels` channels named "Camera 01", ... and one account, whose
    // clock keeps the local time (the process's time zone now), as a recorder on site does.
    static Config Make(int channels, const std::string& login, const std::string& password);
};

struct Faults {
    bool refuseConnections = false;  // the port stops listening
    bool refusePreview = false;
    bool refuseRecordPlay = false;
    bool refuseDownload = false;
    uint32_t downloadFailCode = 0;   // 290, 292, 293 or 294: downloads end with this code (290: over, the record never whole)
    uint32_t downloadTrickleMs = 0;  // downloads send one picture per this many ms (0 = as fast as taken)
    // Everything the recorder sends crosses a link of this many bytes a second
    // (0: as fast as the client reads), behind buffers of linkBufferBytes, as a
    // slow network's are: what went into them arrives, whatever the recorder
    // does meanwhile, and its next message comes after it.
    uint32_t linkBytesPerSecond = 0;
    uint32_t linkBufferBytes = 1u << 20;
    bool stall = false;              // connections stay open but nothing is answered or sent
    // The next this many user-rights queries are refused, or left unanswered
    // (the client's wait runs out); each query takes one, refusals first.
    uint32_t refuseUserRights = 0;
    uint32_t ignoreUserRights = 0;
    // User-rights queries are held back while this is set, and answered once it is
    // cleared (within the client's wait: else it has asked again), as from a recorder
    // slow to tell what the account may do.
    bool holdUserRights = false;
    // The next this many clock (general information) queries are refused.
    uint32_t refuseClockQueries = 0;
    // The login and the parameter queries are answered this late, as over a slow
    // link far away (0 = at once).
    uint32_t answerDelayMs = 0;
    // A record play's "no data" (its records ran out) is held back while this is set,
    // and sent once it is cleared, with the pictures of the record plays then open,
    // as from a recorder slow to tell.
    bool lateRecordPlayNoData = false;
    // Record plays open, but send nothing (no picture, no "no data") while this is
    // set, and go on from where they stood once it is cleared, as from a recorder
    // slow to read its disk.
    bool holdRecordPlays = false;
    // The channel report (names, kinds of camera, streams) asked for after a login and
    // on each status round is held back while this is set, and sent once it is
    // cleared, as from a recorder slow to tell what its cameras are.
    bool holdChannelReports = false;
    // The channels' status (which can be watched, which record) asked for after a
    // login is held back while this is set, and sent once it is cleared, as from a
    // recorder slow to tell it.
    bool holdChannelStatus = false;
    // A day's records are refused for the channels of this mask (bit n: channel n), as
    // from a link that loses the queries of some channels.
    uint32_t refuseDayRecords = 0;
    // Download starts are left unanswered while this is set, and taken and
    // answered once it is cleared, as by a recorder whose answer waits behind
    // what its link still carries.
    bool holdDownloadStarts = false;
    // Preview starts are left unanswered while this is set, and taken and
    // answered once it is cleared, as by a recorder whose answer waits behind
    // what its link still carries. A stop that came for one meanwhile found
    // nothing to stop: the preview it began streams until stopped again.
    bool holdPreviewStarts = false;
    // Record-play starts are left unanswered while this is set, and taken and
    // answered once it is cleared, as by a recorder slow to open a record play. A
    // stop that came for one meanwhile ends it unanswered: it is never taken.
    bool holdRecordPlayStarts = false;
    // A day's records are left unasked while this is set, and answered once it is
    // cleared (an answer past the client's wait finds it given up, and it asks again),
    // as from a recorder slow to search its disk.
    bool holdRecordQueries = false;
};

struct PtzEntry {
    uint32_t command = 0;
    uint32_t words[11] = {};
};

}  // namespace recsim
