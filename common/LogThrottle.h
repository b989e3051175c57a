#pragma once
// Keeps a log line that a peer can make come in floods (one per alarm, one per
// record of an answer, one per bad string of a reply) from rolling the log over
// and taking its history with it: at most `lines` lines of one throttle in each
// period, the rest held back and counted; the count goes out with the next line
// written, or when its owner takes it.
//
//   static LogThrottle throttle(10, std::chrono::seconds(1));
//   throttle.Log(LOG_INFO, "RsClientImpl", "%s: OnMotion: %s", endpoint, mask);
//
// Thread-safe; one throttle per kind of line.

#include "Logging.h"

#include <chrono>
#include <mutex>
#include <string>

class LogThrottle
{
public:
    LogThrottle(int lines, std::chrono::milliseconds period) : m_lines(lines), m_period(period) {}
    LogThrottle(const LogThrottle&) = delete;
    LogThrottle& operator=(const LogThrottle&) = delete;

    // Whether a line may be written now. When it may, leftOut is the number of
    // lines held back since the last one written.
    bool Admit(int& leftOut)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_used == 0 || now - m_periodStart >= m_period) {
            m_periodStart = now;
            m_used = 0;
        }
        if (m_used >= m_lines) {
            ++m_leftOut;
            leftOut = 0;
            return false;
        }
        ++m_used;
        leftOut = m_leftOut;
        m_leftOut = 0;
        return true;
    }

    // The lines held back since the last one written, now counted as told.
    int TakeLeftOut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int leftOut = m_leftOut;
        m_leftOut = 0;
        return leftOut;
    }

    // Logger::Log through the throttle; a line after held-back ones ends with
    // " (<n> similar lines left out)".
    template <typename... Args>
    void Log(int level, const std::string& className, const char* format, Args&&... args)
    {
        if (!Logger::IsEnabled(level)) {
            return;
        }
        int leftOut = 0;
        if (!Admit(leftOut)) {
            return;
        }
        if (leftOut == 0) {
            Logger::Log(level, className, format, std::forward<Args>(args)...);
            return;
        }
        const std::string counted = std::string(format) + " (%d similar lines left out)";
        Logger::Log(level, className, counted.c_str(), std::forward<Args>(args)..., leftOut);
    }

private:
    const int m_lines;
    const std::chrono::milliseconds m_period;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_periodStart;
    int m_used = 0;
    int m_leftOut = 0;
};
