#pragma once
// Routes the process-wide log into a temporary file for the life of the object,
// so a test can read what was written.

#include "Logging.h"

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class LogCapture
{
public:
    LogCapture()
        : m_path(m_dir.path().toStdString() + "/client.log")
    {
        SetLogger(std::make_unique<Logger>(m_path, LOG_ALL_LEVELS, false));
    }
    ~LogCapture() { SetLogger(nullptr); }

    std::string Text() const
    {
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Index of the first line at or after from that contains text, -1 when none.
    int Find(const std::string& text, int from = 0) const
    {
        const std::vector<std::string> lines = Lines();
        for (int i = from; i < static_cast<int>(lines.size()); ++i) {
            if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos) {
                return i;
            }
        }
        return -1;
    }

    // Find for a line that another thread writes after the event the test saw: waits
    // until the line is there, at most timeout, and gives -1 only then.
    int WaitFind(const std::string& text, int from = 0,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const int at = Find(text, from);
            if (at != -1 || std::chrono::steady_clock::now() >= deadline) {
                return at;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    QTemporaryDir m_dir;
    std::string m_path;
};
