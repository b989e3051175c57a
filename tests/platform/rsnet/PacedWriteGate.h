#pragma once
// A disk for the download files of tests and benchmarks: installed as the AVI
// writer's write gate, it paces the writes to a rate, as a USB stick or a
// share does, and can hold them all, as a share that stops answering does.

#include "RsNetAviWriter.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class PacedWriteGate : public RsNetAviWriter::WriteGate {
public:
    // Installs a gate for the life of the returned object's installation; the
    // caller removes it with Uninstall (or at the end of the process).
    static std::shared_ptr<PacedWriteGate> Install(uint64_t bytesPerSecond = 0)
    {
        auto gate = std::make_shared<PacedWriteGate>();
        gate->SetRate(bytesPerSecond);
        RsNetAviWriter::SetWriteGate(gate);
        return gate;
    }
    static void Uninstall() { RsNetAviWriter::SetWriteGate(nullptr); }

    // 0: as fast as the disk.
    void SetRate(uint64_t bytesPerSecond)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rate = bytesPerSecond;
        m_next = Clock::now();
        m_cv.notify_all();
    }
    // Held writes wait until Release; the writes that come meanwhile too.
    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_cv.notify_all();
    }
    // Writes waiting in the gate now (held, or paced).
    int Waiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }
    uint64_t BytesPassed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passed;
    }
    uint64_t Writes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }
    // When the last write that passed went on to the file: a file whose writes
    // are held has grown for the last time just after it.
    std::chrono::steady_clock::time_point LastPassed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastPassed;
    }

    void BeforeWrite(const std::string&, size_t bytes) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_cv.wait(lock, [this] { return !m_held; });
        if (m_rate != 0) {
            // The disk takes the bytes one after the other at its rate.
            const auto now = Clock::now();
            if (m_next < now) {
                m_next = now;
            }
            m_next += std::chrono::microseconds(bytes * 1000000 / m_rate);
            const auto until = m_next;
            m_cv.wait_until(lock, until, [&] { return m_rate == 0 || Clock::now() >= until; });
            m_cv.wait(lock, [this] { return !m_held; });
        }
        --m_waiting;
        m_passed += bytes;
        ++m_writes;
        m_lastPassed = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    uint64_t m_rate = 0;
    Clock::time_point m_next = Clock::now();
    bool m_held = false;
    int m_waiting = 0;
    uint64_t m_passed = 0;
    uint64_t m_writes = 0;
    Clock::time_point m_lastPassed = Clock::now();
};
