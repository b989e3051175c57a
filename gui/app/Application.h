#pragma once

// The base of the application object: the crash-report writer for the object's life and
// the start and end lines of the log.

#include <memory>
#include <string>

class MiniDumper;

class Application
{
public:
    // Attaches the crash-report writer (reports under dumpDirectory, named with the
    // version), arranges the end line for process exit and writes the start line.
    Application(const std::string& dumpDirectory, const std::string& version, bool crashDialog);
    virtual ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    std::unique_ptr<MiniDumper> m_dumper;
};

// "----- TERMINATE -----": the log's last line, written once at process exit.
void logTerminate();
