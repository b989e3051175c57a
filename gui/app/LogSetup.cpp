/*
 * Sets up process-wide logging from the debug settings: a Logger with its level mask and class
 * filter, the C++ locale, a Qt message handler and the target of standard error. initLogging
 * creates the logger before the Qt handler and the first line make use of it. After a held start,
 * openLogFile or dropHeldLog settles what becomes of the file; both reach the logger through
 * GetLogger and do nothing when there is none.
 */
#include "LogSetup.h"

#include "ConfigFile.h"
#include "FileSystem.h"
#include "Logging.h"
#include "QtMessageCheck.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <locale>
#include <memory>
#include <stdexcept>

const char* const LOG_FILE_BASE_NAME = "quorel-client";

namespace {

QtMessageHandler s_previousQtHandler = nullptr;

void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isMissingTargetWarning(type, message)) {
        Logger::Log(LOG_ERROR, "QT", QUOREL_MISSING_TARGET_PREFIX "%s", message.toStdString());
        std::fprintf(stderr, QUOREL_MISSING_TARGET_PREFIX "%s\n", qPrintable(message));
    }
    // Still null for a message that arrives between the installation and the assignment in
    // installQtMessageLog.
    if (s_previousQtHandler != nullptr) {
        s_previousQtHandler(type, context, message);
    }
}

}  // namespace

void installQtMessageLog()
{
    // A second installation would return logQtMessage itself as the previous handler, and each
    // message would then call it without end.
    if (s_previousQtHandler == nullptr) {
        s_previousQtHandler = qInstallMessageHandler(&logQtMessage);
    }
}

int logLevelMask(const DebugSettings& settings)
{
    // Each switch adds its own bit; with the values given in the header, WARN and ERROR alone make
    // 4 | 8 = 12, and no switch at all makes 0.
    int mask = 0;
    if (settings.logDebug) {
        mask |= LOG_DEBUG;
    }
    if (settings.logInfo) {
        mask |= LOG_INFO;
    }
    if (settings.logWarn) {
        mask |= LOG_WARN;
    }
    if (settings.logError) {
        mask |= LOG_ERROR;
    }
    if (settings.logFatal) {
        mask |= LOG_FATAL;
    }
    return mask;
}

std::set<std::string> facilityClassSet(const QString& text)
{
    std::set<std::string> classes;
    // Two blanks in a row give an empty part: "A  B" splits into "A", "" and "B" and leaves two
    // names. A repeated name is kept once by the set.
    for (const QString& part : text.split(QLatin1Char(' '))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) {
            classes.insert(name.toStdString());
        }
    }
    return classes;
}

void initLogFiles(const QString& folder, const QString& exeName, bool console, const DebugSettings& settings,
                  LogFileStart start)
{
    if (start == LogFileStart::Open) {
        QDir().mkpath(folder);
    }
    // The two-argument arg fills both places in one pass, so a "%2" inside the folder name is not
    // replaced.
    const QString logPath = QStringLiteral("%1/%2.log").arg(folder, exeName);
    auto logger = std::make_unique<Logger>(logPath.toStdString(), logLevelMask(settings), console, start);
    logger->SetFacilityClasses(facilityClassSet(settings.facilityClasses));
    SetLogger(std::move(logger));

    // Numbers and texts in the classic form whatever the user's locale; only the
    // messages follow the user.
    try {
        std::locale::global(std::locale::classic().combine<std::messages<char>>(std::locale("")));
    } catch (const std::runtime_error&) {
        // An environment naming a locale the system lacks: the classic one entirely.
        std::locale::global(std::locale::classic());
    }

}

void redirectStandardError(const QString& folder, const QString& exeName)
{
    const QString stderrPath = QStringLiteral("%1/%2.stderr.log").arg(folder, exeName);
    // If MakeOwnerOnly fails, freopen is not tried, and standard error stays where it was.
    const QByteArray native = QFile::encodeName(stderrPath);
    // Created owner-only before it is emptied: what reaches standard error is the log's kin.
    if (!FileSystem::Instance().MakeOwnerOnly(native.toStdString()) || !std::freopen(native.constData(), "w", stderr)) {
        Logger::Log(LOG_WARN, "MAIN", "Standard error cannot be written to %s", stderrPath.toStdString());
    }
}

void initStandardError(const DebugSettings& settings)
{
    // The same switch that initLogging passes on as the console flag.
    if (!settings.enableLog) {
        redirectStandardError(ConfigFile::directory(), QString::fromLatin1(LOG_FILE_BASE_NAME));
    }
}

void initLogging(const DebugSettings& settings, LogFileStart start)
{
    const QString folder = ConfigFile::directory();
    initLogFiles(folder, QString::fromLatin1(LOG_FILE_BASE_NAME), settings.enableLog, settings, start);
    installQtMessageLog();
    Logger::Log(LOG_INFO, "MAIN", "Config/Log path = %s", folder.toStdString());
}

void openLogFile()
{
    if (Logger* logger = GetLogger(); logger && logger->IsHeld()) {
        // initLogFiles makes the folder only for LogFileStart::Open, so a held start has to make
        // it here, before the file is opened in it.
        QDir().mkpath(ConfigFile::directory());
        logger->OpenFile();
    }
}

void dropHeldLog()
{
    if (Logger* logger = GetLogger()) {
        logger->DropHeldLines();
    }
}
