/*
 * Each callback builds a Call and passes it to Record, which appends it to one list under a mutex
 * and wakes the waiting threads. Tests read that list from their own thread, either as a copy or
 * by waiting until an entry matches. Entries stay until Clear, so a wait also matches calls that
 * came before it began.
 */
#pragma once
// A session listener that writes down every call, with a copy of the data it was
// given, and lets a test wait for calls with a time-out.

#include "RsClientSession.h"
#include "RsClientSessionListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordingListener : public RsClientSessionListener
{
public:
    // The bytes are copied during the callback and stay valid afterwards. The address only tells
    // where the caller's buffer was, for comparing pointers; nothing here keeps that memory alive,
    // so it must not be read through.
    struct Call {
        std::string name;
        int index = -1;                // OnChannelInfo
        std::vector<uint8_t> data;     // alarm, status or entry bytes as given
        const void* address = nullptr;
    };

    // The session argument is not stored, so the list never prolongs a session's life.
    void OnAdd(SessionPtr, const ServerConnectionInfoEx&) override { Record(Named("OnAdd")); }
    void OnRemove(const std::string&, bool) override { Record(Named("OnRemove")); }
    void OnConnected(SessionPtr) override { Record(Named("OnConnected")); }
    void OnDisconnected(SessionPtr) override { Record(Named("OnDisconnected")); }
    void OnLogin(SessionPtr session) override
    {
        // The hook runs without the mutex held, so it may read the list, but it will not find this
        // login there yet. Once a test sees OnLogin recorded, the hook has returned. The hook is
        // read without a lock, so set it before logins can arrive.
        if (onLogin) {
            onLogin(session);
        }
        Record(Named("OnLogin"));
    }
    void OnLogout(SessionPtr) override { Record(Named("OnLogout")); }
    void OnMotion(SessionPtr, const void* data, int length) override { Record(WithData("OnMotion", -1, data, length)); }
    void OnChannelsStatus(SessionPtr, const void* data, int length) override
    {
        Record(WithData("OnChannelsStatus", -1, data, length));
    }
    void OnChannelInfo(SessionPtr, int index, const void* entry, int entrySize) override
    {
        Record(WithData("OnChannelInfo", index, entry, entrySize));
    }
    void OnOverMaxUser(SessionPtr) override { Record(Named("OnOverMaxUser")); }
    void OnConnectClosed(SessionPtr) override { Record(Named("OnConnectClosed")); }
    void OnLoginFail(SessionPtr) override { Record(Named("OnLoginFail")); }
    void OnLoginPasswordError(SessionPtr) override { Record(Named("OnLoginPasswordError")); }
    void OnLoginNoRight(SessionPtr) override { Record(Named("OnLoginNoRight")); }

    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Call& call : Calls()) {
            names.push_back(call.name);
        }
        return names;
    }

    void Clear()
    {
        // No wake-up is needed, since removing entries cannot make a wait succeed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    // Waits until some recorded call satisfies the test; false after the time-out.
    bool WaitFor(const std::function<bool(const Call&)>& test, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The whole list is searched at the start and after every wake-up. The test function runs
        // with the mutex held, so it must not call Calls, Names or Clear, which would lock it
        // again.
        return m_changed.wait_for(lock, timeout, [&] {
            for (const Call& call : m_calls) {
                if (test(call)) {
                    return true;
                }
            }
            return false;
        });
    }

    bool WaitForName(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // An earlier entry of the same name ends the wait at once; to wait for a second OnLogin,
        // call Clear first or use a test that tells the two apart.
        return WaitFor([&](const Call& call) { return call.name == name; }, timeout);
    }

    // Runs inside OnLogin before it is recorded, on the library's thread.
    std::function<void(SessionPtr)> onLogin;

private:
    static Call Named(const char* name)
    {
        Call call;
        call.name = name;
        return call;
    }

    static Call WithData(const char* name, int index, const void* data, int length)
    {
        Call call;
        call.name = name;
        call.index = index;
        call.address = data;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // The length must not be negative, and that many bytes must be readable. A length of 0
        // leaves the data empty.
        call.data.assign(bytes, bytes + length);
        return call;
    }

    void Record(Call call)
    {
        {
            // Appending under the mutex keeps a waiter from missing the call between its search
            // and its sleep. The inner block frees the mutex before the notification, so a woken
            // thread can take it straight away.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_changed.notify_all();
    }

    // Mutable so that the const reader Calls can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};
