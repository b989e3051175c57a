#pragma once
// Sends the process-wide log into a temporary file for the lifetime of the
// object, so that tests can read back what was logged.

#include "Logging.h"

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

class PlayerLogCapture
{
public:
    PlayerLogCapture()
        : m_path(m_dir.filePath("client.log").toStdString())
    {
        SetLogger(std::unique_ptr<Logger>(new Logger(m_path, LOG_ALL_LEVELS, false)));
    }
    ~PlayerLogCapture() { SetLogger(nullptr); }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    int Count(const std::string& part) const
    {
        int count = 0;
        for (const std::string& line : Lines()) {
            count += line.find(part) != std::string::npos;
        }
        return count;
    }

private:
    QTemporaryDir m_dir;
    std::string m_path;
};
