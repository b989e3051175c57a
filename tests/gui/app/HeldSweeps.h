#pragma once
// Holds the background sweeps of part files at their start, before they look at their
// folder, as a share that hangs would, until released; counts them and tells which
// thread came. Sweeps of other folders than the one asked for pass. Installed for its
// lifetime; what it shares with the sweeping thread outlives it, since that thread may
// leave the gate after the test.

#include "RsClientExportService.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HeldSweeps
{
public:
    // folder: the one folder whose sweeps are held; empty for every folder.
    explicit HeldSweeps(const QString& folder = QString())
        : m_gate(std::make_shared<Gate>())
    {
        const QString held = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
        const std::shared_ptr<Gate> gate = m_gate;
        RsClientExportService::SetLeftoversSweepGate([gate, held](const std::string& swept) {
            if (!held.isEmpty() && QDir::cleanPath(QString::fromStdString(swept)) != held) {
                return;
            }
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->sweeps;
            gate->sweeper = std::this_thread::get_id();
            gate->changed.notify_all();
            gate->changed.wait_for(lock, std::chrono::seconds(120), [&] { return gate->released; });
        });
    }

    ~HeldSweeps()
    {
        release();
        RsClientExportService::SetLeftoversSweepGate(nullptr);
    }

    HeldSweeps(const HeldSweeps&) = delete;
    HeldSweeps& operator=(const HeldSweeps&) = delete;

    void release()
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->released = true;
        m_gate->changed.notify_all();
    }

    // True once exactly that many sweeps have come to the gate (waits up to a minute).
    bool waitForSweeps(int count)
    {
        std::unique_lock<std::mutex> lock(m_gate->mutex);
        return m_gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_gate->sweeps == count; });
    }

    // The thread of the last sweep that came.
    std::thread::id sweeper() const
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        return m_gate->sweeper;
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int sweeps = 0;
        std::thread::id sweeper;
    };
    std::shared_ptr<Gate> m_gate;
};
