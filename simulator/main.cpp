// quorel-recorder-sim: a simulated recorder on 127.0.0.1 for trying the client
// on this machine. Runs until interrupted.

#include "RecorderSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <thread>
#include <atomic>
#include <chrono>
#include <memory>

namespace {

// The signal handlers do no more than set these flags, and the loop in main acts on them: printing
// or raising an alarm is not allowed inside a handler. They are atomic because a handler can
// interrupt the program at any point.
std::atomic<bool> g_stop{false};
// Set by SIGUSR1 (raise) and SIGUSR2 (end): the alarm of --alarm-channels, on demand.
std::atomic<bool> g_raiseAlarm{false};
std::atomic<bool> g_endAlarm{false};

void OnSignal(int) { g_stop.store(true); }
// Installed for SIGUSR1 and SIGUSR2 alone, so any number other than SIGUSR1 means the end of the
// alarm.
void OnAlarmSignal(int number) { (number == SIGUSR1 ? g_raiseAlarm : g_endAlarm).store(true); }

// The match is exact, including case. When nothing matches, out is left as it was and the caller
// reports the text.
bool ParseOutcome(const QString& text, recsim::LoginOutcome& out)
{
    static const struct {
        const char* name;
        recsim::LoginOutcome outcome;
    } outcomes[] = {
        {"success", recsim::LOGIN_OUTCOME_SUCCESS},       {"wrong-password", recsim::LOGIN_OUTCOME_WRONG_PASSWORD},
        {"no-right", recsim::LOGIN_OUTCOME_NO_RIGHT},     {"max-users", recsim::LOGIN_OUTCOME_MAX_USERS},
        {"fail", recsim::LOGIN_OUTCOME_FAIL},
    };
    for (const auto& o : outcomes) {
        if (text == QLatin1String(o.name)) {
            out = o.outcome;
            return true;
        }
    }
    return false;
}

// RIGHTS of an account: KEY=MASK,... with the keys live, playback, export and
// ptz, each at most once, and masks of channel bits (bit 0 the first channel) in
// C notation (0x5, 5); a key left out keeps every channel. Empty text is all.
bool ParseRights(const QString& text, recsim::Account& account, QString& error)
{
    // Pairs each key with the Account member it sets, so the loop below needs no branch per right.
    // The error text for an unknown key lists the same names and has to change along with this
    // table.
    static const struct {
        const char* key;
        uint32_t recsim::Account::*mask;
    } keys[] = {
        {"live", &recsim::Account::liveChannels},
        {"playback", &recsim::Account::playbackChannels},
        {"export", &recsim::Account::exportChannels},
        {"ptz", &recsim::Account::ptzChannels},
    };
    // Splitting an empty text would still give one empty item, which the check for an equals sign
    // would refuse.
    if (text.isEmpty()) {
        return true;
    }
    QStringList seen;
    for (const QString& item : text.split(',')) {
        const int equals = item.indexOf('=');
        // Without an equals sign the index is -1 and left returns the whole item; that key is
        // never used, because the check below refuses the item first.
        const QString key = item.left(equals);
        bool ok = false;
        // Base 0 lets the prefix choose the notation: 0x5 and 5 both give 5, the first and third
        // channels, while 010 is octal and gives 8. An item such as "live=" has nothing to convert
        // and clears ok.
        const uint32_t mask = equals < 0 ? 0 : item.mid(equals + 1).toUInt(&ok, 0);
        if (equals < 0 || !ok) {
            error = "\"" + item + "\" is not KEY=MASK with a channel mask such as 0x5";
            return false;
        }
        if (seen.contains(key)) {
            error = key + " is given twice";
            return false;
        }
        seen << key;
        bool known = false;
        for (const auto& k : keys) {
            if (key == QLatin1String(k.key)) {
                // Masks are written as the items are read, so a failure on a later item leaves the
                // earlier ones set. The caller must discard the account when this returns false.
                account.*k.mask = mask;
                known = true;
            }
        }
        if (!known) {
            error = "\"" + key + "\" is none of live, playback, export, ptz";
            return false;
        }
    }
    return true;
}

bool ParseSize(const QString& text, recsim::StreamSettings& s)
{
    const QStringList parts = text.split('x');
    bool okW = false;
    bool okH = false;
    // For a missing part, value gives an empty string, which fails to convert, so "704" is refused
    // without reading past the list. "704x576x1" converts here, and only the size check below
    // turns it away.
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.value(1).toInt(&okH);
    if (parts.size() != 2 || !okW || !okH || w < 16 || h < 16 || w > 4096 || h > 4096) {
        return false;
    }
    // The range check has already capped both at 4096, so the casts to 16 bits lose nothing.
    // Settings are written only after both numbers pass; a refused text leaves s unchanged.
    s.width = static_cast<uint16_t>(w);
    s.height = static_cast<uint16_t>(h);
    return true;
}

// Returns the exit code instead of exiting, so main can write return Fail(...) and its local
// objects are still destroyed.
int Fail(const QString& message)
{
    std::fprintf(stderr, "quorel-recorder-sim: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the parser processes its arguments. Its event
    // loop is never run here; the polling loop at the end of main keeps the program alive.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quorel-recorder-sim");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A simulated recorder for the Quorel client. It listens on 127.0.0.1 only; the client reaches it as\n"
        "address 127.0.0.1 and the port below (endpoint tcp://127.0.0.1:<port>), or by its P2P id.");
    parser.addHelpOption();
    const QCommandLineOption port("port", "TCP port on 127.0.0.1 (default 9100; 0 = any free port).", "port", "9100");
    const QCommandLineOption discovery("discovery-port",
                                       "UDP port on 127.0.0.1 answering device searches (default: the first free one "
                                       "of 37000 to 37015, where the client searches; -1 = none).",
                                       "port", "auto");
    const QCommandLineOption channels("channels", "Number of channels, 1 to 64 (default 4).", "n", "4");
    const QCommandLineOption account("account",
                                     "An account NAME:PASSWORD[:OUTCOME[:RIGHTS]]; OUTCOME is success (also when "
                                     "empty), wrong-password, no-right, max-users or fail. RIGHTS limits the channels "
                                     "the account may use: e.g. live=0x5,playback=0x1,export=0,ptz=0x4, masks of "
                                     "channel bits (0x1 the first channel); a key left out keeps every channel. The "
                                     "recorder refuses a preview, record play, download or PTZ command outside them. "
                                     "May be repeated; more in QUOREL_SIM_ACCOUNTS, one a line. Default: admin with "
                                     "an empty password and every right.",
                                     "NAME:PASSWORD[:OUTCOME[:RIGHTS]]");
    const QCommandLineOption name("name", "Device name shown by device searches.", "text", "Quorel Simulated NVR");
    const QCommandLineOption model("model", "Model name in the device information (default N9000).", "text", "N9000");
    const QCommandLineOption mac("mac", "MAC address; must begin with the vendor prefix 00-23-63 for the client to log in.",
                                 "text", "00-23-63-5A-00-01");
    const QCommandLineOption type("device-type", "Device type: 0 DVR, 1 MVR, 2 INTEL, 3 NVR, 4 IPC, 6 HDVR (default 3).",
                                  "n", "3");
    const QCommandLineOption p2p("p2p-id", "P2P id the recorder answers to (default none).", "id");
    const QCommandLineOption clock("clock-offset",
                                   "Recorder clock minus UTC, in seconds (default: the local time zone's offset now, "
                                   "as a recorder set to local time keeps).",
                                   "s");
    const QCommandLineOption size("size", "Main stream picture size WxH (default 704x576).", "WxH", "704x576");
    const QCommandLineOption fps("fps", "Main stream frames per second, 1 to 60 (default 25).", "n", "25");
    const QCommandLineOption sendRate("send-rate",
                                      "Live pictures sent a second on every stream, 1 to 1000, whatever its frame rate "
                                      "says, as from a recorder that misbehaves (default: the stream's frame rate).",
                                      "n", "0");
    const QCommandLineOption gop("gop", "Frames from one key picture to the next (default 25).", "n", "25");
    const QCommandLineOption audio("audio", "Channels carry audio frames.");
    const QCommandLineOption mobile("mobile", "Channels offer a mobile stream.");
    const QCommandLineOption fisheye("fisheye", "Channels are fisheye cameras.");
    const QCommandLineOption fisheyeChannel("fisheye-channel",
                                            "Channel N (counted from 1) is a fisheye camera; may be repeated.", "N");
    const QCommandLineOption gaps("sequence-gap", "Skip one frame sequence number every N frames (default 0 = never).",
                                  "n", "0");
    const QCommandLineOption days("record-days", "Days with records, today included (default 7).", "n", "7");
    const QCommandLineOption maxUsers("max-users", "Simultaneous logins allowed (default 0 = no limit).", "n", "0");
    const QCommandLineOption maxConnections("max-connections",
                                            "Open connections allowed, logged in or not; one more is refused with the "
                                            "maximum-users code (default 256; 0 = no limit).",
                                            "n", "256");
    const QCommandLineOption loginTimeout("login-timeout",
                                          "Close a connection that has not logged in within this many ms "
                                          "(default 10000; 0 = never).",
                                          "ms", "10000");
    const QCommandLineOption alarms("alarm-interval", "Raise a motion alarm every this many ms (default 0 = never).",
                                    "ms", "0");
    const QCommandLineOption alarmChannels("alarm-channels",
                                           "Channels (a mask, e.g. 0x3 for the first two) whose motion alarm the signal "
                                           "USR1 raises and USR2 ends (default 0x1).",
                                           "mask", "0x1");
    parser.addOptions({port, discovery, channels, account, name, model, mac, type, p2p, clock, size, fps, sendRate, gop, audio,
                       mobile, fisheye, fisheyeChannel, gaps, days, maxUsers, maxConnections, loginTimeout, alarms, alarmChannels});
    // Prints a message and exits by itself for an unknown option or a help request. The values are
    // still plain text after this, so each one is converted and checked below.
    parser.process(app);

    // Shared by the conversions below, each of which overwrites it, so it must be tested before
    // the next one runs.
    bool ok = false;
    const int channelCount = parser.value(channels).toInt(&ok);
    if (!ok || channelCount < 1 || channelCount > 64) {
        return Fail("--channels must be 1 to 64");
    }
    recsim::Config config = recsim::Config::Make(channelCount, "admin", "");
    // QUOREL_SIM_ACCOUNTS: accounts as --account gives them, separated by newlines; a
    // password there stays off the command line, which every user of the machine can read.
    QStringList accountTexts = parser.values(account);
    const QByteArray fromEnvironment = qgetenv("QUOREL_SIM_ACCOUNTS");
    // Removed once read, so that the passwords are not passed on to a child process through the
    // environment.
    qunsetenv("QUOREL_SIM_ACCOUNTS");
    // Skipping empty parts lets the text end with a newline or hold blank lines without producing
    // a nameless account, which would be refused. Accounts from the command line come first in the
    // list.
    accountTexts += QString::fromUtf8(fromEnvironment).split('\n', Qt::SkipEmptyParts);
    if (!accountTexts.isEmpty()) {
        // Accounts given by the user replace the default admin instead of joining it; to keep an
        // admin, it has to be named too.
        config.accounts.clear();
        for (const QString& text : accountTexts) {
            // The colon always separates, so a password cannot contain one: in "bob:a:b" the
            // password is "a" and "b" is taken as the outcome.
            const QStringList parts = text.split(':');
            recsim::Account a;
            a.name = parts.value(0).toStdString();
            a.password = parts.value(1).toStdString();
            // The password stays out of the message: it may have come from the environment.
            if (a.name.empty() || parts.size() < 2 || parts.size() > 4) {
                return Fail("bad account " + parts.value(0) + ": not NAME:PASSWORD[:OUTCOME[:RIGHTS]]");
            }
            // An empty outcome keeps the account's default, which allows rights without naming
            // one: "bob:pw::live=0x1" has four parts, skips this check and goes on to the rights.
            if (parts.size() >= 3 && !parts[2].isEmpty() && !ParseOutcome(parts[2], a.outcome)) {
                return Fail("bad account " + parts.value(0) + ": outcome \"" + parts[2]
                            + "\" is none of success, wrong-password, no-right, max-users, fail");
            }
            QString error;
            if (parts.size() == 4 && !ParseRights(parts[3], a, error)) {
                return Fail("bad rights of account " + parts.value(0) + ": " + error);
            }
            config.accounts.push_back(a);
        }
    }
    const int portValue = parser.value(port).toInt(&ok);
    if (!ok || portValue < 0 || portValue > 65535) {
        return Fail("bad --port");
    }
    config.port = static_cast<uint16_t>(portValue);
    // The word is tested before any conversion, since it is not a number. In this mode
    // config.discoveryPort is filled in by the start loop further down.
    const bool autoDiscovery = parser.value(discovery) == QLatin1String("auto");
    if (!autoDiscovery) {
        config.discoveryPort = parser.value(discovery).toInt(&ok);
        if (!ok || config.discoveryPort < -1 || config.discoveryPort > 65535) {
            return Fail("bad --discovery-port");
        }
    }
    config.name = parser.value(name).toStdString();
    config.model = parser.value(model).toStdString();
    config.mac = parser.value(mac).toStdString();
    const int typeValue = parser.value(type).toInt(&ok);
    if (!ok || typeValue < 0 || typeValue > 6) {
        return Fail("bad --device-type");
    }
    config.deviceType = static_cast<uint8_t>(typeValue);
    config.p2pId = parser.value(p2p).toStdString();
    // This option has no default text, so converting it when it is not given would fail. Leaving
    // the field alone keeps the default that the configuration already holds.
    if (parser.isSet(clock)) {
        config.clockOffsetSeconds = parser.value(clock).toLongLong(&ok);
        if (!ok) {
            return Fail("bad --clock-offset");
        }
    }
    config.recordDays = parser.value(days).toInt(&ok);
    if (!ok || config.recordDays < 0 || config.recordDays > 400) {
        return Fail("bad --record-days");
    }
    config.maxUsers = parser.value(maxUsers).toUInt(&ok);
    if (!ok) {
        return Fail("bad --max-users");
    }
    config.maxConnections = parser.value(maxConnections).toUInt(&ok);
    if (!ok) {
        return Fail("bad --max-connections");
    }
    config.loginTimeoutMs = parser.value(loginTimeout).toUInt(&ok);
    if (!ok) {
        return Fail("bad --login-timeout");
    }
    config.alarmIntervalMs = parser.value(alarms).toUInt(&ok);
    if (!ok) {
        return Fail("bad --alarm-interval");
    }
    // Base 0 accepts 0x3 as well as 3. A zero mask is refused because the alarm signals would then
    // name no channel.
    const uint32_t alarmMask = parser.value(alarmChannels).toUInt(&ok, 0);
    if (!ok || alarmMask == 0) {
        return Fail("bad --alarm-channels");
    }
    recsim::StreamSettings main;
    if (!ParseSize(parser.value(size), main)) {
        return Fail("bad --size");
    }
    const int fpsValue = parser.value(fps).toInt(&ok);
    if (!ok || fpsValue < 1 || fpsValue > 60) {
        return Fail("bad --fps");
    }
    main.fps = static_cast<uint8_t>(fpsValue);
    const int sendRateValue = parser.value(sendRate).toInt(&ok);
    // Zero passes because it is the option's default and stands for the stream's own frame rate.
    if (!ok || sendRateValue < 0 || sendRateValue > 1000) {
        return Fail("bad --send-rate");
    }
    config.liveSendRate = static_cast<uint16_t>(sendRateValue);
    main.gop = parser.value(gop).toUInt(&ok);
    if (!ok || main.gop == 0) {
        return Fail("bad --gop");
    }
    const uint32_t gapValue = parser.value(gaps).toUInt(&ok);
    if (!ok) {
        return Fail("bad --sequence-gap");
    }
    for (recsim::Channel& c : config.channels) {
        // The size, frame rate and key picture distance go to the main stream only; the other
        // streams keep what Config::Make gave them.
        c.streams[recsim::STREAM_INDEX_MAIN] = main;
        c.audio = parser.isSet(audio);
        c.mobileStream = parser.isSet(mobile);
        c.fisheye = parser.isSet(fisheye);
        c.sequenceGapEvery = gapValue;
    }

    // Has to follow the loop above, which assigns fisheye on every channel and would undo these
    // choices.
    for (const QString& text : parser.values(fisheyeChannel)) {
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || n > channelCount) {
            return Fail("--fisheye-channel must be 1 to the number of channels");
        }
        // Channels are counted from 1 on the command line and from 0 in the list, so 4 sets index
        // 3. The check above keeps 0 from wrapping round to a huge index.
        config.channels[size_t(n - 1)].fisheye = true;
    }

    // Several simulators may run side by side: each takes the next free search port.
    std::unique_ptr<recsim::RecorderSimulator> simulator;
    bool started = false;
    // Tries up to 16 search ports, 37000 to 37015, and ends at the first successful start. Start
    // does not say which port failed, so a TCP port already in use also goes through all the
    // tries, and the message after the loop names both.
    for (int discoveryPort = 37000; discoveryPort < 37016 && !started; ++discoveryPort) {
        if (autoDiscovery) {
            config.discoveryPort = discoveryPort;
        }
        // The port is set in config before construction, so each try builds a new simulator. The
        // assignment destroys the one that failed before Start is called on its successor.
        simulator = std::make_unique<recsim::RecorderSimulator>(config);
        started = simulator->Start();
        // With a search port chosen by the user, or none, a second try would only repeat the
        // first.
        if (!autoDiscovery) {
            break;
        }
    }
    if (!started) {
        return Fail("cannot listen on 127.0.0.1 port " + QString::number(portValue) + " or the search port");
    }
    std::printf("quorel-recorder-sim: %d channels at %s", channelCount, simulator->Endpoint().c_str());
    if (simulator->DiscoveryPort() != 0) {
        std::printf(", device search on UDP 127.0.0.1:%u", simulator->DiscoveryPort());
    }
    std::printf("\n");
    // Output to a pipe or file is buffered in blocks, so without the flush a program waiting for
    // this line to learn the port would not see it. The reports below flush for the same reason.
    std::fflush(stdout);
    // Installed only after a successful start. Up to here an interrupt ends the program at once,
    // without the Stop and the summary at the end.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnAlarmSignal);
    std::signal(SIGUSR2, OnAlarmSignal);
    // One line per PTZ command received and per request refused for the account's
    // rights, so that a test of the running program can follow them.
    size_t ptzReported = 0;
    // Like ptzReported, a position in a list that the simulator hands over whole on each pass.
    // Printing each entry once relies on those lists only growing at the end.
    size_t refusalsReported = 0;
    // And, at most once a second, the record-play data requests taken so far
    // when they changed: how often a client asks shows in the program's output.
    uint64_t dataRequestsReported = 0;
    // Due at once, so the first pass already checks the total.
    auto dataRequestsDue = std::chrono::steady_clock::now();
    while (!g_stop.load()) {
        // Sets how quickly the program reacts: a signal, command or refusal shows up after about a
        // fifth of a second at most, plus the time a pass takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (std::chrono::steady_clock::now() >= dataRequestsDue) {
            // Counted from now and not from the previous due time, so a slow pass is not followed
            // by several checks in a row to catch up.
            dataRequestsDue = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            uint64_t dataRequests = 0;
            // Ended plays are still in the list, so the total does not drop when a client closes
            // one.
            for (const recsim::StreamEntry& play : simulator->RecordPlays().All()) {
                dataRequests += play.dataRequests;
            }
            // Totals of 0, 3, 3 and 5 on four checks print two lines, 3 and 5. Nothing is printed
            // before the first request.
            if (dataRequests != dataRequestsReported) {
                dataRequestsReported = dataRequests;
                std::printf("quorel-recorder-sim: record data requests=%llu\n",
                            static_cast<unsigned long long>(dataRequests));
                std::fflush(stdout);
            }
        }
        const std::vector<recsim::PtzEntry> ptz = simulator->PtzLog();
        // With 2 entries reported and 5 in the list, this prints those at index 2, 3 and 4 and
        // leaves the counter at 5 for the next pass.
        for (; ptzReported < ptz.size(); ++ptzReported) {
            const recsim::PtzEntry& e = ptz[ptzReported];
            // A zero in words[1] is printed as start, any other value as stop.
            std::printf("quorel-recorder-sim: ptz channel=%u command=%u speed=%u %s\n", e.words[0], e.command,
                        e.words[2], e.words[1] == 0 ? "start" : "stop");
            std::fflush(stdout);
        }
        const std::vector<recsim::RightsRefusal> refusals = simulator->RightsRefusals();
        for (; refusalsReported < refusals.size(); ++refusalsReported) {
            // Indexed by the refusal's right, so the order must follow the values of that field,
            // and a further right needs its name added here.
            static const char* const rights[] = {"live", "playback", "export", "ptz"};
            std::printf("quorel-recorder-sim: refused %s on channel=%d: the account has no right to it\n",
                        rights[refusals[refusalsReported].right], refusals[refusalsReported].channel);
            std::fflush(stdout);
        }
        // Reads and clears the flag in one step, so a signal that arrives during the alarm sets it
        // again for the next pass. Several signals within one pass count as one.
        if (g_raiseAlarm.exchange(false)) {
            simulator->RaiseAlarm(RSNetAlarmMotion, alarmMask, true);
            std::printf("quorel-recorder-sim: motion alarm raised on mask 0x%x\n", alarmMask);
            std::fflush(stdout);
        }
        // Handled after the raise: when both signals arrive within one pass, the alarm is raised
        // and then ended, whichever came first.
        if (g_endAlarm.exchange(false)) {
            simulator->RaiseAlarm(RSNetAlarmMotion, alarmMask, false);
            std::printf("quorel-recorder-sim: motion alarm ended on mask 0x%x\n", alarmMask);
            std::fflush(stdout);
        }
    }
    // Reached only when SIGINT or SIGTERM has set g_stop. The simulator object outlives Stop,
    // because the summary still reads its counters.
    simulator->Stop();
    std::printf("quorel-recorder-sim: stopped; %llu connections refused past the cap, %llu closed without a login\n",
                static_cast<unsigned long long>(simulator->RefusedConnections()),
                static_cast<unsigned long long>(simulator->LoginTimeouts()));
    return 0;
}
