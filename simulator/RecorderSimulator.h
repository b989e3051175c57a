#pragma once
// A simulated recorder on loopback. A test starts one in its own process:
//
//   recsim::RecorderSimulator sim(recsim::Config::Make(4, "admin", "secret"));
//   ASSERT_TRUE(sim.Start());                // 127.0.0.1, a free port
//   connect to sim.Port() (endpoint text sim.Endpoint(), "tcp://127.0.0.1:<port>")
//   sim.SetFaults(...); sim.RaiseAlarm(191, 0x1, true); sim.DropConnections();
//
// It serves up to Config::maxConnections connections, each with a reader
// thread and, once logged in, a sender thread; a connection past the cap is
// refused with the maximum-users code, and one that has not logged in within
// Config::loginTimeoutMs is closed. It stops (closing every connection) in
// Stop() or its destructor.

#include "RecorderPictureSource.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimConfig.h"
#include "RecorderStatusLog.h"
#include "RecorderStreamReport.h"

#include "RSNet.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace recsim {

class RecorderSimClient;

class RecorderSimulator {
public:
    // Starts a named thread running `body`; throws std::system_error when the
    // system cannot start one.
    using ThreadStarter = std::function<std::thread(const char* name, std::function<void()> body)>;
    using LogSink = std::function<void(const std::string& line)>;

    explicit RecorderSimulator(Config config);
    ~RecorderSimulator();
    RecorderSimulator(const RecorderSimulator&) = delete;
    RecorderSimulator& operator=(const RecorderSimulator&) = delete;

    bool Start();
    void Stop();
    uint16_t Port() const { return m_port.load(); }
    uint16_t DiscoveryPort() const { return m_discoveryPort.load(); }
    std::string Endpoint() const { return "tcp://127.0.0.1:" + std::to_string(Port()); }

    // Faults take effect at once; refusing connections closes the port until
    // the fault is cleared (existing connections stay).
    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    // What becomes of a user-rights query: 0 answered, 1 refused, 2 left
    // unanswered, 3 held back; a refusal or silence is taken from the faults' counts.
    int TakeUserRightsFault();
    // True when a clock query is to be refused (and counts it).
    bool TakeClockFault();
    void SetLoginOutcome(const std::string& account, LoginOutcome outcome);
    // Replaces the account of the same name (its password, outcome and rights) for
    // the logins from now on, as a recorder's administrator changes a user.
    void SetAccount(const Account& account);
    void DropConnections();
    // Moves the recorder's clock (as DST or a time server does) while it runs: its
    // answers, pictures and records follow the new clock at once.
    void SetClockOffset(int64_t seconds);
    // Stops the recorder's clock at `us` (microseconds since 1970, its wall clock) until
    // ReleaseClock, which lets it run on from there: a test holds the recorder in one
    // second of its day (the first after its midnight) for as long as a step takes.
    void HoldClockAt(int64_t us);
    void ReleaseClock();
    // Sends an alarm message (data: channel mask, state) to every logged-in
    // connection; motion-like alarms also set the channels' motion bits.
    void RaiseAlarm(uint32_t type, uint32_t channelMask, bool on);
    void SetChannelRecordState(int channel, uint8_t state, bool motion);
    // Renames a channel, as the recorder's administrator does; the next channel report
    // carries the name.
    void SetChannelName(int channel, const std::string& name);
    // Sends a preview status code (203 to 207) to every open preview of the
    // channel; 204 also ends those previews' frames.
    void SendPreviewCode(int channel, uint32_t code);
    // The live previews served, opened and ended.
    const RecorderStreamReport& Previews() const { return m_previews; }
    // Sends a record-play status code (302, 305 to 308) to every open record
    // play of the channel; 305 also ends that play's frames.
    void SendRecordPlayCode(int channel, uint32_t code);
    // The record plays served: their spans, data requests, repositions and ends.
    const RecorderStreamReport& RecordPlays() const { return m_recordPlays; }
    // The status commands taken (RSNetSimpleCmd), answered or not.
    RecorderStatusLog& StatusCommands() { return m_statusCommands; }

    // What happened, for tests and the program's report.
    std::vector<PtzEntry> PtzLog() const;
    // Previews, record plays, downloads and PTZ commands refused for the
    // logged-in account's rights, in order: a client that keeps to the rights
    // it was told never causes one.
    std::vector<RightsRefusal> RightsRefusals() const;
    size_t LoggedInCount() const;
    size_t ConnectionCount() const;
    // The port each connection comes from, by the connection as the stream reports
    // name it: on loopback, which program on this machine opened a stream.
    std::map<const void*, uint16_t> ConnectionPeerPorts() const;
    uint64_t FramesSent() const { return m_framesSent.load(); }
    // Record plays' "no data" held back, and sent late (the late-no-data fault).
    uint64_t LateNoDataHeld() const { return m_lateNoDataHeld.load(); }
    uint64_t LateNoDataSent() const { return m_lateNoData.load(); }
    // Channel reports asked for while held back (the hold-channel-reports fault).
    uint64_t ChannelReportsHeld() const { return m_channelReportsHeld.load(); }
    // Channel status messages asked for while held back (the hold-channel-status fault).
    uint64_t ChannelStatusHeld() const { return m_channelStatusHeld.load(); }
    // User-rights queries held back (the hold-user-rights fault), and answered late.
    uint64_t UserRightsHeld() const { return m_userRightsHeld.load(); }
    uint64_t UserRightsAnsweredLate() const { return m_userRightsLate.load(); }
    uint64_t BytesSent() const { return m_bytesSent.load(); }
    // Of those, the bytes of file downloads (pictures and ends).
    uint64_t DownloadBytesSent() const { return m_downloadBytesSent.load(); }
    // Download stops the recorder has taken: no byte of a stopped download follows.
    uint64_t DownloadStopsTaken() const { return m_downloadStops.load(); }
    // Download starts left unanswered now (the hold-download-starts fault).
    uint64_t DownloadStartsHeld() const { return m_downloadStartsHeld.load(); }
    // Preview starts left unanswered now (the hold-preview-starts fault).
    uint64_t PreviewStartsHeld() const { return m_previewStartsHeld.load(); }
    // Record-play starts left unanswered now (the hold-record-play-starts fault).
    uint64_t RecordPlayStartsHeld() const { return m_playStartsHeld.load(); }
    // Record-play starts that came, held or not, since the simulator started.
    uint64_t RecordPlayStartsAsked() const { return m_playStartsAsked.load(); }
    std::vector<uint8_t> DeviceConfig() const;
    uint64_t RefusedConnections() const { return m_refused.load(); }  // past the cap
    uint64_t LoginTimeouts() const { return m_loginTimeouts.load(); }
    uint64_t ThreadStartFailures() const { return m_threadFailures.load(); }

    // Where the simulator's notes go (standard error unless set); set before Start().
    void SetLogSink(LogSink sink);
    // How connection threads are started (std::thread unless set), so that a
    // test can make starting fail; set before Start().
    void SetThreadStarter(ThreadStarter starter);

    // The recorder's clock (UTC now plus the configured offset), in seconds and microseconds.
    int64_t Now() const;
    int64_t NowUs() const;
    const RecorderRecordDatabase& Records() const { return m_records; }
    // When a record play last sent a picture of the channel's day (given by its first
    // second), by the recorder's clock; false when none has. What the recorder held
    // then is what such a picture is judged by.
    bool LastPlayedOfDay(int channel, int64_t dayStart, int64_t& at) const;
    RSNetDeviceInfo DeviceInfo() const;
    RSNetFoundDevice FoundDevice() const;
    Config GetConfig() const;

private:
    friend class RecorderSimClient;

    void ServeLoop();
    bool Accept();  // false when no connection was waiting
    void Refuse(int fd);
    void Log(const std::string& line) const;
    std::thread StartThread(const char* name, std::function<void()> body);
    bool Stalled() const { return m_stalled.load(); }
    void CountLoginTimeout();
    void ThreadStartFailed(const char* what, const std::system_error& error);
    bool OpenListener();
    void CloseListener();
    void AnswerSearch();
    void ScheduledAlarms();
    void ReapClients(bool all);
    std::vector<std::shared_ptr<RecorderSimClient>> Clients() const;
    // Login decision: a connection code (101 on success).
    uint32_t Login(const std::string& name, const std::string& password, Account& account);
    void Logout();
    Jpeg Picture(int channel, const std::string& name, uint16_t width, uint16_t height, int64_t second);
    // A picture as the recorder's disk gives it to record plays and downloads.
    Jpeg RecordedPicture(int channel, const std::string& name, uint16_t width, uint16_t height, int64_t second);
    std::vector<uint8_t> ChannelStatusMessage() const;
    std::vector<uint8_t> ChannelInfoMessage() const;
    void AddPtz(const PtzEntry& entry);
    void AddRightsRefusal(const RightsRefusal& refusal);
    void StoreDeviceConfig(const std::vector<uint8_t>& data);
    void CountSent(uint64_t frames, uint64_t bytes, uint64_t downloadBytes);
    // A record play sends a picture of that second at the recorder's clock `now`.
    void NotePlayed(int channel, int64_t second, int64_t now);
    void CountHeldNoData(uint64_t count) { m_lateNoDataHeld.fetch_add(count); }
    void CountLateNoData(uint64_t count) { m_lateNoData.fetch_add(count); }
    void CountHeldChannelReport() { m_channelReportsHeld.fetch_add(1); }
    void CountHeldChannelStatus() { m_channelStatusHeld.fetch_add(1); }
    void CountHeldUserRights() { m_userRightsHeld.fetch_add(1); }
    void CountLateUserRights() { m_userRightsLate.fetch_add(1); }
    std::shared_ptr<const Config> ConfigSnapshot() const;
    void UpdateSnapshotLocked();

    mutable std::mutex m_mutex;
    Config m_config;
    // The clock held (HoldClockAt), and the part of a second its offset runs on with
    // once released.
    bool m_clockHeld = false;
    int64_t m_clockHeldUs = 0;
    int64_t m_clockOffsetSubUs = 0;
    std::shared_ptr<const Config> m_snapshot;  // what the connections read, replaced on change
    Faults m_faults;
    RecorderRecordDatabase m_records;
    RecorderPictureSource m_pictures;
    RecorderStreamReport m_previews;
    RecorderStreamReport m_recordPlays;
    RecorderStatusLog m_statusCommands;
    std::vector<uint8_t> m_deviceConfig;
    std::vector<PtzEntry> m_ptzLog;
    std::vector<RightsRefusal> m_rightsRefusals;
    // By channel and day: when a record play last sent a picture of it. Days long
    // gone from the records are let go.
    mutable std::mutex m_playedMutex;
    std::map<std::pair<int, int64_t>, int64_t> m_lastPlayedOfDay;
    size_t m_loggedIn = 0;
    std::vector<std::shared_ptr<RecorderSimClient>> m_clients;
    int m_listenFd = -1;
    int m_udpFd = -1;
    std::atomic<uint16_t> m_port{0};
    std::atomic<uint16_t> m_discoveryPort{0};
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_framesSent{0};
    std::atomic<uint64_t> m_lateNoDataHeld{0};
    std::atomic<uint64_t> m_lateNoData{0};
    std::atomic<uint64_t> m_channelReportsHeld{0};
    std::atomic<uint64_t> m_channelStatusHeld{0};
    std::atomic<uint64_t> m_userRightsHeld{0};
    std::atomic<uint64_t> m_userRightsLate{0};
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_downloadBytesSent{0};
    std::atomic<uint64_t> m_downloadStops{0};
    std::atomic<uint64_t> m_downloadStartsHeld{0};
    std::atomic<uint64_t> m_previewStartsHeld{0};
    std::atomic<uint64_t> m_playStartsHeld{0};
    std::atomic<uint64_t> m_playStartsAsked{0};
    std::atomic<uint64_t> m_refused{0};
    std::atomic<uint64_t> m_loginTimeouts{0};
    std::atomic<uint64_t> m_threadFailures{0};
    std::atomic<bool> m_stalled{false};
    LogSink m_logSink;
    ThreadStarter m_threadStarter;
    std::thread m_serveThread;
    std::condition_variable m_faultCv;
    uint64_t m_faultGeneration = 0;
    uint64_t m_appliedGeneration = 0;
    int64_t m_nextAlarmMs = 0;
    uint32_t m_alarmStep = 0;
};

}  // namespace recsim
