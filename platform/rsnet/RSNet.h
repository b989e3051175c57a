#ifndef QUOREL_RSNET_H
#define QUOREL_RSNET_H
/*
 * RSNet: the recorder network library.
 *
 * Reaches recorders over TCP on loopback (our simulated recorder), logs in by
 * itself, reconnects by itself, and calls back on its own threads.
 *
 * Conventions
 *  - Query and set calls return non-zero for success. Start calls return a
 *    handle; 0 means the start failed.
 *  - Records the caller fills hold pointers and callbacks: they are native C
 *    structs with their fields in wire order (on x86_64 the offsets differ from
 *    a 32-bit build). Clear them to zero before filling.
 *  - Records the library fills hold no pointers and are byte-exact,
 *    little-endian; their offsets are checked below.
 *  - Texts are NUL-terminated 8-bit strings.
 *
 * Threading and lifetime
 *  - Callbacks never run inside RSNetConnectionStartEx, RSNetSimpleCmd,
 *    RSNetPTZControl, RSNetStartPreview, RSNetStartRecordPlayEx,
 *    RSNetStartDownloadRecord or RSNetReqRecordData.
 *  - RSNetGetDevInfo, RSNetQueryParam, RSNetQueryRecordEx and RSNetSearchDev
 *    run all their callbacks on the calling thread before they return.
 *  - Per connection, connection codes and alarm messages arrive in order on one
 *    delivery thread. Preview status codes (200 to 208) travel on the
 *    connection callback with the preview's own user data, and only with it:
 *    the connection's user data never comes with a preview code, and a
 *    preview's user data never with any other code. A login answer from the
 *    recorder whose code is no login refusal (102 to 109) is reported as
 *    RSNetMsgLoginFail.
 *  - The library holds none of its locks while it calls back.
 *  - After a stop call (RSNetConnectionStop, RSNetStopPreview,
 *    RSNetStopRecordPlay, RSNetStopDownloadRecord) returns, no callback for that
 *    handle runs or will run. Stop calls may be made from any callback thread of
 *    this library, including the one delivering for that handle. A stop waits
 *    for a callback under way, never for a download's file: a write, close or
 *    removal the file system holds ends on the library's thread once it
 *    answers, and a stopped download's file is removed then.
 *  - After RSNetRelease returns no thread of the library remains, but for one
 *    still held by a download file's file system, which ends once that answers.
 *
 * Lost recorders
 *  - A login must be answered within one overall deadline (loginTimeoutMs of
 *    RSNetTiming), however slowly the recorder trickles bytes; else the
 *    connection ends as closed (RSNetMsgConnectClosed) and is tried again.
 *  - A logged-in recorder sends something at least every two seconds (a
 *    keep-alive when it has nothing else). No whole message for longer than
 *    silenceTimeoutMs ends the connection as lost: RSNetMsgConnectClosed, then
 *    the library reconnects by itself.
 *  - A second login answer on a logged-in connection ends it the same way,
 *    reported once.
 *  - A parameter query (RSNetQueryParam) may be answered as slowly as the
 *    login: the call waits up to loginTimeoutMs for its answer. A recorder that
 *    answered its login in that time is not taken for broken by its next answer.
 *
 * Delivery queue (per connection)
 *  - Everything the recorder sends waits for its callback in one queue per
 *    connection. Live frames, record-play frames, download pictures and alarms
 *    ("data") share at most RSNET_QUEUE_MAX_DATA_EVENTS events and
 *    RSNET_QUEUE_MAX_DATA_BYTES bytes; status codes and download ends
 *    ("status") at most RSNET_QUEUE_MAX_STATUS_EVENTS events.
 *  - When a part is full, what arrives for it is dropped; what is queued stays
 *    and keeps its order (a gap in the frame sequence shows the loss). Dropped
 *    events and their bytes are counted per connection (RSNetGetQueueStats).
 *  - Each download travels on a connection of its own to the recorder, logged
 *    in with the same account, made by RSNetStartDownloadRecord and ended with
 *    the download; it has its own queue of the same bounds, counted with its
 *    connection's (RSNetGetQueueStats).
 *  - A running download's pictures are never dropped: while the data part of
 *    its queue is full, the library stops reading the download's connection,
 *    and goes on once a quarter of it is free again. The recorder then waits
 *    as TCP makes it, for that download alone: live frames, record plays and
 *    answers keep their pace. Pictures for no running download (one stopped
 *    while they were on their way) are thrown away as they come.
 *  - RSNetStartDownloadRecord waits for the recorder's answer as long as the
 *    recorder's messages keep coming (its answer may queue on a slow link
 *    behind what was sent before), up to 30 s in all. A start that no answer
 *    came for is stopped at the recorder before the call returns 0.
 *  - A download whose pictures come to more than its record's declared size
 *    (RSNetRecordItem::size) and a quarter of it and 1 MiB more, or to more
 *    than 8 MiB for each second from the record's begin to its end and 16 MiB
 *    more, is stopped at the recorder and ends with RSNetMsgDownloadStoreFailed,
 *    leaving no file: a recorder cannot fill the disk past what the record said
 *    it needs, nor past what its time can hold. A size of 0 (not declared) or
 *    0xFFFFFFFF (4 GiB or more) leaves the bound by time alone.
 *  - The connection codes the library reports itself are never dropped.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ handles */

typedef uint32_t RSNetConnHandle;        /* connection, 0 = none */
typedef uintptr_t RSNetPreviewHandle;    /* live preview, 0 = none */
typedef uint32_t RSNetRecordPlayHandle;  /* record play, 0 = none */
typedef uintptr_t RSNetDownloadHandle;   /* download, 0 = none */

/* ------------------------------------------------------------------ date-time */

/* 8 bytes: the recorder's wall-clock time, no time zone. Same layout as the
 * application's SdkDateTime, so the two may be copied into each other. */
typedef struct RSNetDateTime {
    uint16_t year;
    uint8_t month;  /* 1..12 */
    uint8_t day;    /* 1..31 */
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t pad;    /* 0 */
} RSNetDateTime;

/* ------------------------------------------------------------------ callbacks */

/* Connection codes (RSNetMsg*) and preview status codes (RSNetMsgPreview*). */
typedef void (*RSNetConnectionCallback)(uint32_t code, void* user);
/* Alarm messages; only the low 16 bits of type are significant. */
typedef void (*RSNetAlarmCallback)(uint32_t type, const void* data, int32_t length, void* user);
/* One found device (an RSNetFoundDevice); return 1 to go on. */
typedef int32_t (*RSNetSearchCallback)(const void* foundDevice, void* user);
/* Parameter answers: the result record, or one entry of a list. */
typedef void (*RSNetParamCallback)(const void* record, void* user);
/* Live frame (header rsframe::FrameHeader, then payload); returns elapsed ms. */
typedef int64_t (*RSNetPreviewDataCallback)(const uint8_t* frame, uint32_t length, void* user);
/* One RSNetRecordItem of a day query. */
typedef void (*RSNetRecordCallback)(const void* recordItem, void* user);
/* One RSNetDayRecord of a month query. */
typedef void (*RSNetDayCallback)(const void* dayRecord, void* user);
/* Record-play status codes (RSNetMsgRecordPlay*). */
typedef void (*RSNetRecordPlayStatusCallback)(uint32_t code, void* user);
/* Record-play frame; return 1 when taken, 0 when not. */
typedef int32_t (*RSNetRecordPlayDataCallback)(const uint8_t* frame, uint32_t length, void* user);
/* Download codes (RSNetMsgDownload*), value = per cent for progress. */
typedef void (*RSNetDownloadCallback)(uint32_t code, int32_t value, void* user);

/* ------------------------------------------------------------------ codes */

enum RSNetConnectionCode {
    RSNetMsgConnectStart = 0,
    RSNetMsgConnectSuccess = 1,
    RSNetMsgConnectFail = 2,
    RSNetMsgConnectClosed = 3,
    RSNetMsgLoginRequest = 100,
    RSNetMsgLoginSuccess = 101,
    RSNetMsgLoginUserLogined = 102,
    RSNetMsgLoginNoUserName = 103,
    RSNetMsgLoginPasswordError = 104,
    RSNetMsgLoginFail = 105,
    RSNetMsgLoginNoRight = 106,
    RSNetMsgIpFilter = 107,
    RSNetMsgOverMaxUser = 108,
    RSNetMsgNotSupportLoginType = 109
};

enum RSNetPreviewCode {
    RSNetMsgPreviewWaitLogin = 200,
    RSNetMsgPreviewOpening = 201,
    RSNetMsgPreviewOpenSuccess = 202,
    RSNetMsgPreviewOpenFail = 203,
    RSNetMsgPreviewCloseSuccess = 204,
    RSNetMsgPreviewDeviceOffline = 205,
    RSNetMsgPreviewDeviceOnline = 206,
    RSNetMsgPreviewCloseVideo = 207,
    RSNetMsgPreviewMaxPrevNumErr = 208
};

enum RSNetRecordPlayCode {
    RSNetMsgRecordPlayClosed = 300,
    RSNetMsgRecordPlayNoData = 301,
    RSNetMsgRecordPlayWaitLogin = 302,
    RSNetMsgRecordPlayOpenStream = 303,
    RSNetMsgRecordPlayOpenStreamSuccess = 304,
    RSNetMsgRecordPlayOpenStreamFail = 305,
    RSNetMsgRecordPlayDevicePlayback = 306,
    RSNetMsgRecordPlayHDDFormat = 307,
    RSNetMsgNoBandWidth = 308
};

enum RSNetDownloadCode {
    RSNetMsgDownloadFinished = 290,       /* the download is over, the next may start */
    RSNetMsgDownloadRecordComplete = 291, /* the record was written completely */
    RSNetMsgDownloadNoFile = 292,         /* the record does not exist */
    RSNetMsgDownloadFailed = 293,
    RSNetMsgDownloadStoreFailed = 294,    /* the file could not be written */
    RSNetMsgDownloadProgress = 295        /* value = per cent of the record */
};

enum RSNetAlarmType {
    RSNetAlarmPir = 187,
    RSNetAlarmMotion = 191,
    RSNetAlarmIO = 192,
    RSNetAlarmIntelIpcPea = 215,
    RSNetAlarmIpcOSC = 216,
    RSNetAlarmIntelIpcPeaArea = 218,
    RSNetAlarmIntManage = 251,
    RSNetAlarmChannelStatus = 610,  /* data: RSNetChannelStatus */
    RSNetAlarmChannelInfo = 611     /* data: word 0 entry size, entries from byte 8 */
};

enum RSNetDeviceType {
    RSNET_DEV_DVR = 0,
    RSNET_DEV_MVR = 1,
    RSNET_DEV_INTEL = 2,
    RSNET_DEV_NVR = 3,
    RSNET_DEV_IPC = 4,
    RSNET_DEV_HDVR = 6
};

enum RSNetConnectionType {
    RSNET_CONNECTION_IP = 0,
    RSNET_CONNECTION_P2P_SN = 1,
    RSNET_CONNECTION_P2P = 2,
    RSNET_CONNECTION_P2P_CHA = 5,
    RSNET_CONNECTION_P2P_RSV = 7
};

enum RSNetParamKind {
    RSNET_PARAM_502 = 502,
    RSNET_PARAM_USER_RIGHTS = 505,
    RSNET_PARAM_GENERAL_INFO = 524,
    RSNET_PARAM_DEVICE_CONFIG = 711
};

enum RSNetSimpleCmdCode {
    RSNET_CMD_MAIN_STATUS = 890,
    RSNET_CMD_SUB_CHANNEL_STATUS = 610,
    RSNET_CMD_SUB_CHANNEL_INFO = 611,
    RSNET_CMD_SUB_612 = 612,
    RSNET_CMD_SUB_613 = 613
};

enum RSNetRecordQueryKind {
    RSNET_QUERY_DAY_RECORDS = 101,  /* channel = channel index */
    RSNET_QUERY_MONTH_DAYS = 102    /* channel = 32-bit channel mask */
};

/* Record types reported in RSNetRecordItem::type. */
enum RSNetRecordType {
    RSNET_RECORD_NORMAL = 1,
    RSNET_RECORD_ALARM = 2,
    RSNET_RECORD_MOTION = 4
};

/* Record states in RSNetChannelStatus::recordState. */
enum RSNetRecordState {
    RSNET_RECSTATE_NONE = 0,
    RSNET_RECSTATE_NORMAL = 1,
    RSNET_RECSTATE_MOTION = 3,
    RSNET_RECSTATE_ALARM = 4
};

enum RSNetPtzCommand {
    RSNET_PTZ_UP = 1,
    RSNET_PTZ_DOWN = 2,
    RSNET_PTZ_LEFT = 3,
    RSNET_PTZ_RIGHT = 4,
    RSNET_PTZ_ZOOM_IN = 11,
    RSNET_PTZ_ZOOM_OUT = 12,
    RSNET_PTZ_FOCUS_IN = 13,
    RSNET_PTZ_FOCUS_OUT = 14,
    RSNET_PTZ_IRIS_OPEN = 15,
    RSNET_PTZ_IRIS_CLOSE = 16,
    RSNET_PTZ_SCAN = 21,
    RSNET_PTZ_CRUISE = 51
};

/* Channel-info flags (RSNetChannelInfoEntry::flags). */
#define RSNET_CHANNEL_FLAG_AUDIO 0x00000001u
#define RSNET_CHANNEL_FLAG_SUB 0x00000002u
#define RSNET_CHANNEL_FLAG_MOBILE 0x00000004u
#define RSNET_CHANNEL_FLAG_FISHEYE 0x00080000u

#define RSNET_DEVICE_INFO_SIZE 1232
#define RSNET_PATH_SIZE 260

/* -------------------------------------------- records the caller fills */

typedef struct ConnectionStartRecord {
    const char* address;   /* IP address text, or the P2P id */
    uint32_t port;         /* 0 for P2P ids beginning "SN" */
    const char* login;
    const char* password;
    uint32_t reserved1;
    uint32_t reserved2;
    void* user;            /* handed back to both callbacks */
    uint32_t sessionFlag;
    RSNetAlarmCallback alarmCallback;     /* may be null */
    uint32_t alarmFlag;
    RSNetConnectionCallback connectionCallback;
    uint32_t connectionType;              /* RSNetConnectionType */
    const char* relayServer;              /* type 1 only */
    uint32_t reserved3;
} ConnectionStartRecord;

typedef struct RSNetSearchRecord {
    RSNetSearchCallback callback;
    void* user;
} RSNetSearchRecord;

/* Channel selection block a parameter request points to: size 36, then a
 * 256-bit channel mask (all 0xFF = all channels). */
typedef struct RSNetChannelSelection {
    uint32_t size;
    uint8_t mask[32];
} RSNetChannelSelection;

typedef struct RSNetParamRequest {
    uint32_t kind;                       /* RSNetParamKind */
    const void* channelSelection;        /* RSNetChannelSelection */
    uint32_t resultSize;
    RSNetParamCallback resultCallback;   /* may be null */
    uint32_t entrySize;
    RSNetParamCallback entryCallback;    /* list answers; may be null */
    uint32_t reserved;
    void* user;
} RSNetParamRequest;

typedef struct RSNetSetParamRecord {
    uint32_t kind;       /* 711 (the device configuration) */
    const void* data;    /* the 80-byte device configuration */
    uint32_t reserved[3];
} RSNetSetParamRecord;

typedef struct RSNetSimpleCmdRecord {
    uint32_t mainCode;   /* 890 */
    uint32_t subCode;    /* 610, 611, 612, 613 */
    uint32_t reserved[2];
} RSNetSimpleCmdRecord;

typedef struct PtzCommandRecord {
    uint32_t words[11];  /* 0: channel; meaning of 1, 2 depends on the command */
} PtzCommandRecord;

typedef struct RSNetPreviewRecord {
    int32_t channel;
    uint8_t streamType;  /* 0 main, 1 sub, 2 mobile */
    uint8_t reserved0[3];
    int32_t transport;   /* 0 TCP; 1 UDP is not offered */
    int32_t one;         /* 1 */
    RSNetPreviewDataCallback dataCallback;
    void* user;          /* handed to the data callback and the status codes */
    uint8_t reserved1[12];
} RSNetPreviewRecord;

typedef struct RSNetRecordQuery {
    uint32_t kind;       /* RSNetRecordQueryKind */
    uint32_t channel;    /* 101: channel index; 102: channel mask */
    RSNetDateTime begin;
    RSNetDateTime end;
    int32_t typeFilter;  /* -1 = every type */
    uint8_t reserved0[40];
    RSNetRecordCallback recordCallback;  /* 101 */
    RSNetDayCallback dayCallback;        /* 102 */
    void* user;
    uint8_t reserved1[4];
} RSNetRecordQuery;

typedef struct RSNetRecordPlayParam {
    int32_t channel;
    int32_t minusOne;    /* -1 */
    RSNetDateTime begin;
    RSNetDateTime end;
    RSNetRecordPlayDataCallback dataCallback;
    RSNetRecordPlayStatusCallback statusCallback;
    void* UserParam;
    uint32_t reserved0;
    uint32_t reserved1;
    uint8_t streamType;
    uint8_t reserved2[15];
} RSNetRecordPlayParam;

typedef struct RSNetReposRecord {
    RSNetDateTime begin;
    RSNetDateTime end;
} RSNetReposRecord;

/* -------------------------------------------- records the library fills */

/* 28 bytes, one recording. */
typedef struct RSNetRecordItem {
    uint32_t id;         /* opaque to the caller */
    RSNetDateTime begin;
    RSNetDateTime end;
    uint32_t type;       /* RSNetRecordType */
    uint32_t size;       /* the record's file size in bytes */
} RSNetRecordItem;

typedef struct RSNetDownloadRecord {
    int32_t channel;
    const RSNetRecordItem* record;  /* copied at start */
    const char* path;               /* copied at start; normally points at pathText */
    RSNetDownloadCallback callback;
    void* user;
    uint8_t reserved0[32];
    char pathText[RSNET_PATH_SIZE];
    uint32_t two;                   /* 2 */
} RSNetDownloadRecord;

/* 1232 bytes. */
typedef struct RSNetDeviceInfo {
    uint32_t reserved0;
    uint32_t typeWord;              /* bits 8-11: RSNetDeviceType */
    char deviceText[36];
    char model[36];
    char mac[86];                   /* begins with the vendor prefix */
    uint8_t channelCount;
    uint8_t reserved1[63];
    uint8_t extraFlags;             /* @230, bit 6: answers 612/613 */
    uint8_t reserved2;
    uint8_t deviceFlags;            /* @232, bit 1 */
    uint8_t reserved3[49];
    uint8_t speedControlKind;       /* @282, 1 or 2 */
    uint8_t reserved4[141];
    uint8_t supportsDeviceConfig;   /* @424 */
    uint8_t reserved5[807];
} RSNetDeviceInfo;

typedef struct RSNetFoundDevice {
    char ip[116];
    uint16_t port;
    uint8_t reserved0[86];
    char name[36];
    char mac[42];
    char p2pId[64];
    uint8_t reserved1[6];
} RSNetFoundDevice;

/* 272 bytes, one entry of kind 505. */
typedef struct RSNetUserRightsEntry {
    uint8_t reserved0[24];
    char userName[16];
    uint32_t reserved1;
    uint32_t liveChannels;
    uint32_t playbackChannels;
    uint32_t exportChannels;
    uint32_t ptzChannels;
    uint8_t liveRight;
    uint8_t playbackRight;
    uint8_t exportRight;
    uint8_t ptzRight;
    uint8_t reserved2[48];
    char altUserName[32];           /* @112, used when userName is empty */
    uint8_t reserved3[128];
} RSNetUserRightsEntry;

/* 48 bytes, the result of kind 505. */
typedef struct RSNetUserRightsResult {
    uint32_t structSize;            /* 48 */
    uint32_t entryCount;
    uint8_t reserved[40];
} RSNetUserRightsResult;

/* 160 bytes, kind 524. */
typedef struct RSNetGeneralInfo {
    uint32_t StructSize;            /* 160 */
    uint32_t reserved0;
    RSNetDateTime now;              /* the recorder's clock */
    uint8_t reserved1[144];
} RSNetGeneralInfo;

/* 620 bytes, kind 502. */
typedef struct RSNetParam502 {
    uint32_t structSize;            /* 620 */
    uint8_t reserved[616];
} RSNetParam502;

/* 80 bytes, kind 711: opaque to the caller, written back unchanged. */
typedef struct RSNetDeviceConfig {
    uint32_t structSize;            /* 80 */
    uint8_t data[76];
} RSNetDeviceConfig;

/* Alarm data of types 187..251. */
typedef struct RSNetAlarmData {
    uint32_t channelMask;
    uint32_t state;                 /* 1 = on */
} RSNetAlarmData;

/* Alarm 610. */
typedef struct RSNetChannelStatus {
    uint32_t structSize;
    uint32_t channelCount;
    uint32_t playbackMask;          /* @8: playback available */
    uint32_t reserved0[2];
    uint32_t motionMask;            /* @20 */
    uint32_t reserved1[2];
    uint32_t liveUnavailableMask;   /* @32 */
    uint8_t reserved2[264];
    uint8_t recordState[64];        /* @300 + n: RSNetRecordState of channel n */
} RSNetChannelStatus;

/* Alarm 611: header, then one entry per channel. */
typedef struct RSNetChannelInfoHeader {
    uint32_t entrySize;             /* sizeof(RSNetChannelInfoEntry) */
    uint32_t entryCount;
} RSNetChannelInfoHeader;

typedef struct RSNetChannelInfoEntry {
    uint32_t channel;
    uint32_t reserved0;
    char name[20];                  /* @8 */
    uint8_t state;                  /* @28: 2 = active */
    uint8_t reserved1[4];
    uint8_t liveUnavailable;        /* @33: 0 = live stream available */
    uint8_t reserved2[10];
    uint32_t flags;                 /* @44: RSNET_CHANNEL_FLAG_* */
    uint8_t reserved3[16];
} RSNetChannelInfoEntry;

/* Month query answer, one per day with records. */
typedef struct RSNetDayRecord {
    uint32_t channelMask;           /* the channels of the query that have records that day */
    uint16_t year;
    uint8_t month;
    uint8_t day;
} RSNetDayRecord;

/* ------------------------------------------------------------------ calls */

int32_t RSNetInit(void);
int32_t RSNetSetEncription(int32_t enable);
void RSNetRelease(void);

RSNetConnHandle RSNetConnectionStartEx(const ConnectionStartRecord* record);
int32_t RSNetConnectionStop(RSNetConnHandle* connection);

int32_t RSNetGetDevInfo(RSNetConnHandle connection, void* buffer, uint32_t size);
int32_t RSNetSearchDev(const RSNetSearchRecord* search);
int32_t RSNetQueryParam(RSNetConnHandle connection, const RSNetParamRequest* request);
int32_t RSNetSetParam(RSNetConnHandle connection, const RSNetSetParamRecord* record);
int32_t RSNetSimpleCmd(RSNetConnHandle connection, const RSNetSimpleCmdRecord* command);
int32_t RSNetPTZControl(RSNetConnHandle connection, uint32_t command, const PtzCommandRecord* record);

RSNetPreviewHandle RSNetStartPreview(RSNetConnHandle connection, const RSNetPreviewRecord* record);
int32_t RSNetStopPreview(RSNetConnHandle connection, RSNetPreviewHandle* preview);

int32_t RSNetQueryRecordEx(RSNetConnHandle connection, const RSNetRecordQuery* query);

RSNetRecordPlayHandle RSNetStartRecordPlayEx(RSNetConnHandle connection, const RSNetRecordPlayParam* param);
int32_t RSNetStopRecordPlay(RSNetRecordPlayHandle* recordPlay);
int32_t RSNetReqRecordData(RSNetRecordPlayHandle recordPlay);
int32_t RSNetReposRecordData(RSNetRecordPlayHandle recordPlay, const RSNetReposRecord* position);
int32_t RSNetReplayRecordData(RSNetRecordPlayHandle recordPlay);
int32_t RSNetReqRecordPlayCtrol(RSNetRecordPlayHandle recordPlay, int32_t value);

RSNetDownloadHandle RSNetStartDownloadRecord(RSNetConnHandle connection, const RSNetDownloadRecord* record);
int32_t RSNetStopDownloadRecord(RSNetDownloadHandle* download);

/* ------------------------------------------------- library settings (ours) */

/* Timing of the library, in milliseconds; 0 keeps the current value. Meant for
 * tests that must not wait seconds for a reconnect. Takes effect for
 * connections started afterwards. */
typedef struct RSNetTiming {
    uint32_t reconnectIntervalMs;  /* pause before a new connect attempt (default 3000) */
    uint32_t connectTimeoutMs;     /* TCP connect, and each answer to a query or start (default 5000) */
    uint32_t searchWindowMs;       /* how long RSNetSearchDev listens (default 500) */
    uint32_t loginTimeoutMs;       /* the whole login, from connect to answer (default 10000) */
    uint32_t silenceTimeoutMs;     /* no message from a logged-in recorder for this long:
                                      the connection is lost (default 6000, three keep-alives) */
} RSNetTiming;
void RSNetSetTiming(const RSNetTiming* timing);

/* Ends the link of a logged-in connection as a refused login does: no
 * RSNetMsgConnectClosed, and after the reconnect pause the library connects and
 * logs in again by itself. For a caller that cannot use the login it got (what
 * it had to learn right after it could not be read). Non-zero when the
 * connection was logged in. Any thread, callback threads included; returns at
 * once. */
int32_t RSNetConnectionRelogin(RSNetConnHandle connection);

/* Why RSNetStartPreview or RSNetStartRecordPlayEx last returned 0 on the calling
 * thread; RSNET_START_OK after a start that did not fail. A start the recorder did
 * not answer in time (connectTimeoutMs) is stopped at the recorder before the call
 * returns, and again should its answer come late and say it was taken: the
 * recorder is never left sending a preview or a record play that nobody holds. */
enum RSNetStartFailure {
    RSNET_START_OK = 0,
    RSNET_START_NOT_CONNECTED = 1, /* no such connection, stopped, or its link went before the answer */
    RSNET_START_REFUSED = 2,       /* the recorder answered no */
    RSNET_START_UNANSWERED = 3,    /* no answer in time */
};
int32_t RSNetGetLastStartFailure(void);

/* Bounds of a connection's delivery queue (see "Delivery queue" above). */
#define RSNET_QUEUE_MAX_DATA_EVENTS 4096u
#define RSNET_QUEUE_MAX_DATA_BYTES (64u * 1024u * 1024u)
#define RSNET_QUEUE_MAX_STATUS_EVENTS 1024u

/* What a connection's delivery queue dropped since the connection started, and
 * what it holds now. */
typedef struct RSNetQueueStats {
    uint64_t droppedLiveFrames;
    uint64_t droppedPlayFrames;
    uint64_t droppedPictures;      /* download pictures */
    uint64_t droppedAlarms;
    uint64_t droppedStatus;        /* status codes and download ends from the recorder */
    uint64_t droppedBytes;         /* payload of everything dropped */
    uint32_t queuedEvents;
    uint32_t queuedBytes;
    uint32_t peakQueuedBytes;      /* the most data bytes ever queued at once */
    uint32_t reserved;
} RSNetQueueStats;
/* Non-zero with *stats filled for a running connection; 0 for an unknown handle. */
int32_t RSNetGetQueueStats(RSNetConnHandle connection, RSNetQueueStats* stats);

/* The loopback UDP ports that RSNetSearchDev (and the look-up of a P2P id)
 * probes; nothing is ever sent to another address. Default: 37000 to 37015.
 * A count of 0 restores the default. */
void RSNetSetSearchPorts(const uint16_t* ports, uint32_t count);


#ifdef __cplusplus
}  /* extern "C" */
#endif

/* Offsets of the library-filled records are fixed by the wire format. */
#ifdef __cplusplus
#define RSNET_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define RSNET_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

RSNET_STATIC_ASSERT(sizeof(RSNetDateTime) == 8, "date-time is 8 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetDateTime, second) == 6, "second at 6");

RSNET_STATIC_ASSERT(sizeof(RSNetRecordItem) == 28, "record item is 28 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetRecordItem, begin) == 4, "record begin at 4");
RSNET_STATIC_ASSERT(offsetof(RSNetRecordItem, end) == 12, "record end at 12");
RSNET_STATIC_ASSERT(offsetof(RSNetRecordItem, type) == 20, "record type at 20");

RSNET_STATIC_ASSERT(sizeof(RSNetDeviceInfo) == RSNET_DEVICE_INFO_SIZE, "device info is 1232 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, typeWord) == 4, "type word at 4");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, deviceText) == 8, "device text at 8");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, model) == 44, "model at 44");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, mac) == 80, "mac at 80");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, channelCount) == 166, "channel count at 166");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, extraFlags) == 230, "extra flags at 230");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, deviceFlags) == 232, "device flags at 232");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, speedControlKind) == 282, "speed control at 282");
RSNET_STATIC_ASSERT(offsetof(RSNetDeviceInfo, supportsDeviceConfig) == 424, "config flag at 424");

RSNET_STATIC_ASSERT(offsetof(RSNetFoundDevice, port) == 116, "found port at 116");
RSNET_STATIC_ASSERT(offsetof(RSNetFoundDevice, name) == 204, "found name at 204");
RSNET_STATIC_ASSERT(offsetof(RSNetFoundDevice, mac) == 240, "found mac at 240");
RSNET_STATIC_ASSERT(offsetof(RSNetFoundDevice, p2pId) == 282, "found p2p id at 282");
RSNET_STATIC_ASSERT(sizeof(RSNetFoundDevice) == 352, "found device is 352 bytes");

RSNET_STATIC_ASSERT(sizeof(RSNetUserRightsEntry) == 272, "rights entry is 272 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetUserRightsEntry, userName) == 24, "user name at 24");
RSNET_STATIC_ASSERT(offsetof(RSNetUserRightsEntry, reserved1) == 40, "word at 40");
RSNET_STATIC_ASSERT(offsetof(RSNetUserRightsEntry, liveChannels) == 44, "live mask at 44");
RSNET_STATIC_ASSERT(offsetof(RSNetUserRightsEntry, ptzChannels) == 56, "ptz mask at 56");
RSNET_STATIC_ASSERT(offsetof(RSNetUserRightsEntry, liveRight) == 60, "flags at 60");
RSNET_STATIC_ASSERT(offsetof(RSNetUserRightsEntry, altUserName) == 112, "second name at 112");
RSNET_STATIC_ASSERT(sizeof(RSNetUserRightsResult) == 48, "rights result is 48 bytes");

RSNET_STATIC_ASSERT(sizeof(RSNetGeneralInfo) == 160, "general info is 160 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetGeneralInfo, now) == 8, "clock at 8");
RSNET_STATIC_ASSERT(sizeof(RSNetParam502) == 620, "kind 502 is 620 bytes");
RSNET_STATIC_ASSERT(sizeof(RSNetDeviceConfig) == 80, "device config is 80 bytes");

RSNET_STATIC_ASSERT(sizeof(RSNetAlarmData) == 8, "alarm data is 8 bytes");

RSNET_STATIC_ASSERT(offsetof(RSNetChannelStatus, playbackMask) == 8, "playback mask at 8");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelStatus, motionMask) == 20, "motion mask at 20");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelStatus, liveUnavailableMask) == 32, "live mask at 32");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelStatus, recordState) == 300, "record states at 300");
RSNET_STATIC_ASSERT(sizeof(RSNetChannelStatus) == 364, "channel status is 364 bytes");

RSNET_STATIC_ASSERT(sizeof(RSNetChannelInfoHeader) == 8, "channel info entries start at 8");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelInfoEntry, name) == 8, "channel name at 8");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelInfoEntry, state) == 28, "channel state at 28");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelInfoEntry, liveUnavailable) == 33, "live flag at 33");
RSNET_STATIC_ASSERT(offsetof(RSNetChannelInfoEntry, flags) == 44, "channel flags at 44");
RSNET_STATIC_ASSERT(sizeof(RSNetChannelInfoEntry) == 64, "channel info entry is 64 bytes");

RSNET_STATIC_ASSERT(sizeof(RSNetDayRecord) == 8, "day record is 8 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetDayRecord, year) == 4, "day year at 4");
RSNET_STATIC_ASSERT(offsetof(RSNetDayRecord, month) == 6, "day month at 6");
RSNET_STATIC_ASSERT(offsetof(RSNetDayRecord, day) == 7, "day at 7");

RSNET_STATIC_ASSERT(sizeof(RSNetSimpleCmdRecord) == 16, "simple command is 16 bytes");
RSNET_STATIC_ASSERT(sizeof(PtzCommandRecord) == 44, "PTZ record is 44 bytes");
RSNET_STATIC_ASSERT(offsetof(RSNetDownloadRecord, pathText) + RSNET_PATH_SIZE == offsetof(RSNetDownloadRecord, two), "path then 2");

#endif /* QUOREL_RSNET_H */
