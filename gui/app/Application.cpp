/*
 * Marks a run's start and end in the log, with the crash-report writer created before the start
 * line goes out.
 */
#include "Application.h"

#include "Logging.h"
#include "MiniDumper.h"

#include <cstdlib>

void logTerminate()
{
    Logger::Log(LOG_INFO, "Application", "----- TERMINATE -----");
}

Application::Application(const std::string& dumpDirectory, const std::string& version, bool crashDialog)
    : m_dumper(std::make_unique<MiniDumper>(dumpDirectory, version, crashDialog, false))
{
    static bool terminateRegistered = false;
    // atexit calls a handler once per registration, so a second Application must not register it
    // again.
    if (!terminateRegistered) {
        terminateRegistered = true;
        std::atexit(logTerminate);
    }
    Logger::Log(LOG_INFO, "Application", "----- START v%s @ %s %s -----", version, __DATE__, __TIME__);
}

// Defined where MiniDumper is complete, as unique_ptr needs to delete it.
Application::~Application() = default;
