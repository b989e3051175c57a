/*
 * Provides the means by which a test watches a running RsClient from outside. SignalLog turns the
 * client's signals into Signal records, appended under a mutex on whichever thread emits them, and
 * wakes the tests that wait for a name to occur often enough. WaitUntil covers state that no
 * signal announces. Secret() gathers passwords while the tests run, and SuiteLog searches the
 * captured log for them when the run ends. One source file of the test program has to define
 * SuiteLog::s_capture and register SuiteLog as a global environment.
 */
#pragma once
// What the recorder client's end-to-end tests share: a log of every signal of
// the client with copies of its arguments, waits with a bound, the process's
// thread count and one log capture for the whole run, checked for passwords at
// its end.

#include "LogCapture.h"
#include "RsClient.h"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace facadetest {

constexpr auto kWait = std::chrono::seconds(15);

// Texts that must never reach the log: every password the tests use.
inline std::vector<std::string>& Secrets()
{
    // Created on first use, so Secret() also works in the initialiser of a namespace-scope
    // constant, whatever the order in which source files are initialised.
    static std::vector<std::string> secrets;
    return secrets;
}

// Hands the same pointer back, so a password can be registered where it is written. The list keeps
// its own copy of the text.
inline const char* Secret(const char* password)
{
    Secrets().push_back(password);
    return password;
}

// The whole run's log; tests read it, the end of the run checks it.
class SuiteLog : public ::testing::Environment
{
public:
    static LogCapture& Capture()
    {
        // The capture exists only between SetUp and TearDown, so a static initialiser must not ask
        // for it.
        LOG_ASSERT(s_capture != nullptr);
        return *s_capture;
    }
    void SetUp() override { s_capture = new LogCapture(); }
    void TearDown() override
    {
        const std::string text = s_capture->Text();
        // In an empty log no password would be found either, and the search below would prove
        // nothing.
        EXPECT_FALSE(text.empty());
        for (const std::string& secret : Secrets()) {
            // The message leaves the password out, so that a failure does not print it.
            EXPECT_EQ(text.find(secret), std::string::npos) << "a password reached the log";
        }
        delete s_capture;
        s_capture = nullptr;
    }

private:
    static LogCapture* s_capture;
};

// Runs the condition on the calling thread about every 2 ms. It is tested before the deadline is,
// so it runs at least once even with a timeout of zero. It may be called many times and should
// have no side effects that matter.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWait)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Linux lists one directory per thread of the process under /proc/self/task; the entries "." and
// ".." are skipped. The result is 0 when the directory cannot be opened.
inline int ThreadCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// One record type serves every signal: a handler fills the fields its signal carries and the rest
// keep their defaults. For serverRemoved flags[0] is "permanently"; for serverValidated the three
// are connected, authenticated and supported, in that order.
struct Signal {
    std::string name;
    ServerInfo server;
    ServerConnectionInfoEx connection;
    ChannelFullId channel;
    ChannelInfo channelInfo;
    DeviceInfo device;
    ChannelFullIdList channels;
    std::string endpoint;
    boost::uuids::uuid id{};
    bool flags[3] = {false, false, false};
    AlarmType alarm = ALARM_TYPE_NONE;
};

// Every signal of the client, connected directly, in the order emitted.
class SignalLog
{
public:
    explicit SignalLog(RsClient& client)
    {
        // Makes the handler for signals that carry a ServerInfo. The name is captured as a
        // pointer, so it has to be a string literal or live as long as the connection.
        auto server = [this](const char* name) {
            return [this, name](ServerInfo info) {
                Signal s;
                s.name = name;
                s.server = info;
                Add(s);
            };
        };
        Keep(QObject::connect(&client, &RsClient::serverUpdated, server("serverUpdated")));
        Keep(QObject::connect(&client, &RsClient::serverLogged, server("serverLogged")));
        Keep(QObject::connect(&client, &RsClient::serverConnectClosed, server("serverConnectClosed")));
        Keep(QObject::connect(&client, &RsClient::serverMaxUsers, server("serverMaxUsers")));
        Keep(QObject::connect(&client, &RsClient::serverLoginFail, server("serverLoginFail")));
        Keep(QObject::connect(&client, &RsClient::serverPasswordError, server("serverPasswordError")));
        Keep(QObject::connect(&client, &RsClient::serverUserHasNoRights, server("serverUserHasNoRights")));
        Keep(QObject::connect(&client, &RsClient::serverAdded, [this](ServerConnectionInfoEx info) {
            Signal s;
            s.name = "serverAdded";
            s.connection = info;
            Add(s);
        }));
        Keep(QObject::connect(&client, &RsClient::serverFound, [this](ServerConnectionInfoEx info) {
            Signal s;
            s.name = "serverFound";
            s.connection = info;
            Add(s);
        }));
        Keep(QObject::connect(&client, &RsClient::serverRemoved, [this](std::string endpoint, bool permanently) {
            Signal s;
            s.name = "serverRemoved";
            s.endpoint = endpoint;
            s.flags[0] = permanently;
            Add(s);
        }));
        Keep(QObject::connect(&client, &RsClient::serverValidated,
                         [this](ServerConnectionInfoEx info, bool connected, bool authenticated, bool supported) {
                             Signal s;
                             s.name = "serverValidated";
                             s.connection = info;
                             s.flags[0] = connected;
                             s.flags[1] = authenticated;
                             s.flags[2] = supported;
                             Add(s);
                         }));
        Keep(QObject::connect(&client, &RsClient::deviceAdded, [this](DeviceInfo device) {
            Signal s;
            s.name = "deviceAdded";
            s.device = device;
            Add(s);
        }));
        auto removed = [this](const char* name) {
            return [this, name](std::string endpoint, boost::uuids::uuid id) {
                Signal s;
                s.name = name;
                s.endpoint = endpoint;
                s.id = id;
                Add(s);
            };
        };
        Keep(QObject::connect(&client, &RsClient::deviceRemoved, removed("deviceRemoved")));
        Keep(QObject::connect(&client, &RsClient::channelRemoved, removed("channelRemoved")));
        Keep(QObject::connect(&client, &RsClient::channelUpdated, [this](ChannelFullId id) {
            Signal s;
            s.name = "channelUpdated";
            s.channel = id;
            Add(s);
        }));
        Keep(QObject::connect(&client, &RsClient::channelAlarm, [this](ChannelFullId id, AlarmType type) {
            Signal s;
            s.name = "channelAlarm";
            s.channel = id;
            s.alarm = type;
            Add(s);
        }));
        Keep(QObject::connect(&client, &RsClient::channelAdded, [this](ChannelInfo channel) {
            Signal s;
            s.name = "channelAdded";
            s.channelInfo = channel;
            // The full id is also put where channelUpdated and channelAlarm keep theirs, so a test
            // can match these signals by one field.
            s.channel = channel.GetFullId();
            Add(s);
        }));
        Keep(QObject::connect(&client, &RsClient::channelsAddedLogged, [this](ChannelFullIdList ids) {
            Signal s;
            s.name = "channelsAddedLogged";
            s.channels = ids;
            Add(s);
        }));
    }

    // A directly connected receiver must not outlive its connections.
    ~SignalLog()
    {
        // The handlers are lambdas without a context object, so Qt would not undo their
        // connections when the log goes. If the client was destroyed first, disconnecting merely
        // returns false.
        for (const QMetaObject::Connection& connection : m_connections) {
            QObject::disconnect(connection);
        }
    }
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;

    // Returns a copy, so a test can walk the signals while the client goes on emitting.
    std::vector<Signal> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signals;
    }
    std::vector<Signal> Named(const std::string& name) const
    {
        std::vector<Signal> named;
        for (const Signal& s : All()) {
            if (s.name == name) {
                named.push_back(s);
            }
        }
        return named;
    }
    size_t Count(const std::string& name) const { return Named(name).size(); }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signals.clear();
    }
    // Counts what has been logged since the last Clear(), including signals that came before the
    // call. Clear() therefore belongs before the action whose signals are awaited, and count is a
    // total: after two signals have been seen, waiting for two more takes 4.
    bool WaitFor(const std::string& name, size_t count = 1, std::chrono::milliseconds timeout = kWait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            size_t n = 0;
            for (const Signal& s : m_signals) {
                n += s.name == name ? 1 : 0;
            }
            return n >= count;
        });
    }

private:
    void Add(const Signal& s)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signals.push_back(s);
        }
        // Notified after the lock is released, so a woken waiter does not run straight into it.
        m_changed.notify_all();
    }

    void Keep(const QMetaObject::Connection& connection) { m_connections.push_back(connection); }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Signal> m_signals;
    // Filled in the constructor and read in the destructor only, hence without the mutex.
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace facadetest
