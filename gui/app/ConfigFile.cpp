#include "ConfigFile.h"

#include "Logging.h"
#include "PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>
#include <QSet>
#include <QStandardPaths>


namespace {

QRecursiveMutex& configMutex()
{
    static QRecursiveMutex m;
    return m;
}

struct DebugCache
{
    bool loaded = false;
    DebugSettings settings;
};

DebugCache& debugCache()
{
    static DebugCache c;
    return c;
}

std::function<QByteArray()>& geometryProvider()
{
    static std::function<QByteArray()> f;
    return f;
}

QByteArray defaultWindowGeometry()
{
    const auto& f = geometryProvider();
    return f ? f() : QByteArray();
}

ConfigFile::ErrorReporter& errorReporter()
{
    static ConfigFile::ErrorReporter r;
    return r;
}

QString& lastErrorText()
{
    static QString text;
    return text;
}

// What the operator is to be told, kept while the settings lock is held: the
// reporter's box runs an event loop, in which anything may save again.
struct PendingReport
{
    int depth = 0; // operations of this thread inside the lock
    QString text;
    bool saveFailureTold = false; // since the last save that succeeded
};

PendingReport& pendingReport()
{
    static PendingReport p;
    return p;
}

// Held by every operation. The outermost one tells what its operations failed at
// once it has let the lock go.
class ConfigLock
{
public:
    ConfigLock() : m_locker(&configMutex()) { ++pendingReport().depth; }
    ~ConfigLock()
    {
        PendingReport& pending = pendingReport();
        ConfigFile::ErrorReporter reporter;
        QString text;
        if (--pending.depth == 0 && !pending.text.isEmpty()) {
            text = pending.text;
            pending.text.clear();
            reporter = errorReporter();
        }
        m_locker.unlock();
        if (reporter) {
            reporter(QCoreApplication::translate("ConfigFile", "Settings file error"), text);
        }
    }
    ConfigLock(const ConfigLock&) = delete;
    ConfigLock& operator=(const ConfigLock&) = delete;

private:
    QMutexLocker m_locker;
};

// Logged and kept for lastError. A file that cannot be read is told each time; a save
// that fails only when no failed save has been told since the last one that succeeded:
// the main window saves on every move, and the operator needs to hear it once.
enum class Telling { Always, OncePerFailedRun };

void reportFailure(const QString& text, Telling telling = Telling::Always)
{
    lastErrorText() = text;
    Logger::Log(LOG_ERROR, "CONFIG", "%s", text.toStdString());
    PendingReport& pending = pendingReport();
    if (telling == Telling::OncePerFailedRun) {
        if (pending.saveFailureTold) {
            return;
        }
        pending.saveFailureTold = true;
    }
    if (pending.text.isEmpty()) {
        pending.text = text;
    }
}

// The keys of group "database" without which the client cannot reach its
// database: a file without them is no file to keep, and no good backup.
const char* const CONNECTION_KEYS[] = {"host", "port", "name", "user", "password"};

// The rules by which QSettings' INI reader finds a format error, applied to the
// bytes already read: QSettings itself caches what it parsed by path, size and
// time and then no longer reports an error it found before.
// A line starting with '[' needs its ']'; any other line needs '=' outside
// quotes, unless it is a ';' comment. Quotes and a backslash carry a line over
// a line end; an unquoted ';' later in a line starts a comment.
// The keys met in section "database" are gathered on the way.
bool parsesAsSettings(const QByteArray& data, QSet<QByteArray>* databaseKeys)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    const int n = data.size();
    int pos = 0;
    bool inDatabase = false;
    while (true) {
        while (pos < n && space(data.at(pos))) {
            ++pos;
        }
        if (pos >= n) {
            return true;
        }
        const int start = pos;
        if (data.at(start) == ';') {
            while (pos < n && data.at(pos) != '\n' && data.at(pos) != '\r') {
                ++pos;
            }
            continue;
        }
        bool inQuotes = false;
        int equals = -1;
        while (pos < n) {
            const char ch = data.at(pos);
            if ((ch == '\n' || ch == '\r' || ch == ';') && !inQuotes) {
                break;
            }
            if (ch == '\\') {
                ++pos; // the escaped character, a line end (either pair of \r and \n) included
                if (pos + 1 < n && data.at(pos) != data.at(pos + 1)
                    && (data.at(pos) == '\r' || data.at(pos) == '\n')
                    && (data.at(pos + 1) == '\r' || data.at(pos + 1) == '\n')) {
                    ++pos;
                }
            } else if (ch == '"') {
                inQuotes = !inQuotes;
            } else if (ch == '=' && !inQuotes && equals < 0) {
                equals = pos;
            }
            ++pos;
        }
        if (data.at(start) == '[') {
            const int close = data.indexOf(']', start);
            if (close < 0 || close >= pos) {
                return false;
            }
            inDatabase = data.mid(start + 1, close - start - 1).trimmed() == "database";
        } else if (equals < 0) {
            return false;
        } else if (inDatabase && databaseKeys) {
            databaseKeys->insert(data.mid(start, equals - start).trimmed());
        }
    }
}

enum class FileState { Missing, Empty, Parsed, Damaged, Unreadable };

struct Inspection
{
    FileState state = FileState::Missing;
    QByteArray data;
    QString error;
    bool connection = false; // parses and holds every connection key
};

// What a settings file (or its backup) is, read only when it is a regular file
// (not a symlink) of bounded size; with narrow, others lose their access to it first.
Inspection inspect(const QString& fileName, bool narrow)
{
    Inspection result;
    PrivateFile::Content content
        = PrivateFile::read(fileName, ConfigFile::MAX_FILE_BYTES, narrow, PrivateFile::Links::Refuse);
    switch (content.status) {
    case PrivateFile::Status::Missing:
        result.state = FileState::Missing;
        return result;
    case PrivateFile::Status::Refused:
        result.state = FileState::Unreadable;
        result.error = content.error;
        return result;
    case PrivateFile::Status::Ok:
        break;
    }
    result.data = content.data;
    if (result.data.isEmpty()) {
        result.state = FileState::Empty;
        return result;
    }
    QSet<QByteArray> keys;
    result.state = parsesAsSettings(result.data, &keys) ? FileState::Parsed : FileState::Damaged;
    result.connection = result.state == FileState::Parsed;
    for (const char* key : CONNECTION_KEYS) {
        result.connection = result.connection && keys.contains(key);
    }
    return result;
}

// A file cut short can still parse: one that lost its connection settings
// must not take the place of a backup that holds them.
bool betterThan(const Inspection& file, const Inspection& other)
{
    return other.state == FileState::Parsed && other.connection && !file.connection;
}

// Before the settings file is read or written: an empty, missing or damaged
// file, or one without its connection settings, is replaced by a backup that
// parses (and holds them, for the latter). A file that cannot be read is
// reported and left alone; the backup never goes over it.
FileState prepareForUse(Telling telling = Telling::Always)
{
    lastErrorText().clear();
    const QString file = ConfigFile::path();
    const QString bakFile = ConfigFile::backupPath();
    const Inspection current = inspect(file, true);
    PrivateFile::narrow(bakFile);
    if (current.state == FileState::Parsed && current.connection) {
        return current.state;
    }
    if (current.state == FileState::Unreadable) {
        reportFailure(QCoreApplication::translate("ConfigFile",
                                                  "The settings file cannot be used: %1. Nothing was read "
                                                  "from it or written over it; move it away and start again.")
                          .arg(current.error),
                      telling);
        return current.state;
    }
    const Inspection bak = inspect(bakFile, true);
    if (current.state == FileState::Parsed) {
        if (!betterThan(current, bak)) {
            return current.state;
        }
        Logger::Log(LOG_WARN, "CONFIG", "%s lacks the database connection settings; restoring it from %s",
                    file.toStdString(), bakFile.toStdString());
    } else if (bak.state != FileState::Parsed) {
        if (bak.state == FileState::Unreadable) {
            Logger::Log(LOG_WARN, "CONFIG", "The backup cannot be used to restore %s: %s", file.toStdString(),
                        bak.error.toStdString());
        }
        if (current.state == FileState::Damaged) {
            Logger::Log(LOG_WARN, "CONFIG", "%s does not parse and there is no backup that does; defaults are used",
                        file.toStdString());
        }
        return current.state;
    } else if (current.state == FileState::Damaged) {
        Logger::Log(LOG_WARN, "CONFIG", "%s does not parse; restoring it from %s", file.toStdString(),
                    bakFile.toStdString());
    } else {
        Logger::Log(LOG_INFO, "CONFIG", "%s is missing or empty; restoring it from %s", file.toStdString(),
                    bakFile.toStdString());
    }
    QString error;
    QDir().mkpath(ConfigFile::directory());
    if (!PrivateFile::write(file, bak.data, &error)) {
        Logger::Log(LOG_ERROR, "CONFIG", "The backup was not restored: %s", error.toStdString());
        return current.state;
    }
    return FileState::Parsed;
}

// The logging switches of a prepared settings file, cached for the run; the
// defaults when the file cannot be read.
void fillDebugCache(FileState state)
{
    DebugCache& cache = debugCache();
    DebugSettings& d = cache.settings;
    d = DebugSettings();
    cache.loaded = true;
    if (state == FileState::Unreadable) {
        return;
    }
    QSettings file(ConfigFile::path(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("debug"));
    d.enableLog = file.value(QStringLiteral("enable_log"), true).toBool();
    d.logDebug = file.value(QStringLiteral("logdebug"), true).toBool();
    d.logInfo = file.value(QStringLiteral("loginfo"), true).toBool();
    d.logWarn = file.value(QStringLiteral("logwarn"), true).toBool();
    d.logError = file.value(QStringLiteral("logerror"), true).toBool();
    d.logFatal = file.value(QStringLiteral("logfatal"), true).toBool();
    d.facilityClasses = file.value(QStringLiteral("facilityclasses"), QString()).toString();
    file.beginGroup(QStringLiteral("timeline"));
    d.showOnPlaybackOnly = file.value(QStringLiteral("show_on_playback_only"), true).toBool();
    file.endGroup();
    file.endGroup();
}

// A save: the file as it was goes to the backup when it is a good one, else
// the backup comes back first; then the change is made in an owner-only copy,
// which replaces the settings file. QSettings itself would write through a
// symlink at the path and give a file it creates the umask's permissions.
bool writeSettings(const std::function<void(QSettings&)>& change)
{
    ConfigLock lock;
    lastErrorText().clear();
    const QString file = ConfigFile::path();
    const auto fail = [](const QString& reason) {
        reportFailure(QCoreApplication::translate("ConfigFile", "The settings were not saved: %1").arg(reason),
                      Telling::OncePerFailedRun);
        return false;
    };
    const Inspection current = inspect(file, true);
    if (current.state == FileState::Unreadable) {
        return fail(current.error);
    }
    ConfigFile::backup(QString());
    prepareForUse(Telling::OncePerFailedRun);
    if (!QDir().mkpath(ConfigFile::directory())) {
        return fail(QCoreApplication::translate("ConfigFile", "the folder %1 cannot be created")
                        .arg(ConfigFile::directory()));
    }
    const Inspection prepared = inspect(file, false);
    if (prepared.state == FileState::Unreadable) {
        return fail(prepared.error);
    }
    QString error;
    const QString copy = PrivateFile::createTemporary(file, prepared.data, &error);
    if (copy.isEmpty()) {
        return fail(error);
    }
    {
        QSettings settings(copy, QSettings::IniFormat);
        change(settings);
        settings.sync();
    }
    const Inspection written = inspect(copy, false);
    QFile::remove(copy);
    if (written.state != FileState::Parsed) {
        return fail(QCoreApplication::translate("ConfigFile", "%1 could not be written").arg(file));
    }
    if (!PrivateFile::write(file, written.data, &error)) {
        return fail(error);
    }
    pendingReport().saveFailureTold = false;
    return true;
}

} // namespace

ConfigFile::ConfigFile()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

ConfigFile::~ConfigFile()
{
    Logger::Log(LOG_INFO, "CONFIG", "XXX DESTROYED XXX");
}

QString ConfigFile::path()
{
    // The per-user configuration folder of the platform (~/.config on Linux),
    // a folder named after the organisation, the file named after the application.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    return QDir::toNativeSeparators(base + QLatin1Char('/') + QCoreApplication::organizationName()
                                    + QDir::separator() + QCoreApplication::applicationName()
                                    + QStringLiteral(".ini"));
}

QString ConfigFile::backupPath()
{
    return path() + QStringLiteral(".bak");
}

QString ConfigFile::directory()
{
    return QFileInfo(path()).absolutePath();
}

bool ConfigFile::isValid(const QString& fileName)
{
    ConfigLock lock;
    return !fileName.isEmpty() && inspect(fileName, false).state == FileState::Parsed;
}

bool ConfigFile::backup(const QString& target)
{
    ConfigLock lock;
    const Inspection current = inspect(path(), true);
    lastErrorText() = current.error;
    if (current.state != FileState::Parsed) {
        Logger::Log(LOG_INFO, "CONFIG", "BACKUP ERROR: file = %s", target.toStdString());
        return false;
    }
    const QString to = target.isEmpty() ? backupPath() : target;
    if (betterThan(current, inspect(to, false))) {
        Logger::Log(LOG_INFO, "CONFIG", "BACKUP ERROR: file = %s", target.toStdString());
        Logger::Log(LOG_WARN, "CONFIG", "%s lacks the database connection settings; %s keeps them",
                    path().toStdString(), to.toStdString());
        return false;
    }
    Logger::Log(LOG_INFO, "CONFIG", "BACKUP START: %s ", to.toStdString());
    QString error;
    if (!PrivateFile::write(to, current.data, &error)) {
        Logger::Log(LOG_ERROR, "CONFIG", "The settings file was not backed up: %s", error.toStdString());
        return false;
    }
    Logger::Log(LOG_INFO, "CONFIG", "~BACKUP END: %s", to.toStdString());
    return true;
}

bool ConfigFile::restoreFromBackup()
{
    ConfigLock lock;
    return prepareForUse() == FileState::Parsed;
}

DebugSettings ConfigFile::loadDebugSettings()
{
    ConfigLock lock;
    if (!debugCache().loaded) {
        fillDebugCache(prepareForUse());
    }
    return debugCache().settings;
}

bool ConfigFile::load(ConfigSettings& settings)
{
    ConfigLock lock;
    const FileState state = prepareForUse();
    if (!debugCache().loaded) {
        fillDebugCache(state);
    }
    static_cast<DebugSettings&>(settings) = debugCache().settings;
    if (state == FileState::Unreadable) {
        const ConfigSettings defaults;
        settings.normalGeometry = defaultWindowGeometry();
        settings.miniGeometry = defaultWindowGeometry();
        settings.windowMode = defaults.windowMode;
        settings.language = defaults.language;
        return false;
    }
    QSettings file(path(), QSettings::IniFormat);
    loadWindowSettings(settings, file);
    return true;
}

void ConfigFile::loadWindowSettings(ConfigSettings& settings, QSettings& file)
{
    file.beginGroup(QStringLiteral("settings"));
    file.beginGroup(QStringLiteral("mainwindow"));
    file.beginGroup(QStringLiteral("geometry"));
    settings.normalGeometry = file.value(QStringLiteral("normal"), defaultWindowGeometry()).toByteArray();
    settings.miniGeometry = file.value(QStringLiteral("mini"), defaultWindowGeometry()).toByteArray();
    file.endGroup();
    settings.windowMode = file.value(QStringLiteral("window_mode"), 1).toInt();
    file.endGroup();
    settings.language = file.value(QStringLiteral("language"), QStringLiteral("eng")).toString();
    file.endGroup();
}

bool ConfigFile::save(const ConfigSettings& settings)
{
    return writeSettings([&settings](QSettings& file) { saveWindowSettings(settings, file); });
}

void ConfigFile::saveWindowSettings(const ConfigSettings& settings, QSettings& file)
{
    file.beginGroup(QStringLiteral("settings"));
    file.beginGroup(QStringLiteral("mainwindow"));
    file.remove(QString());
    file.beginGroup(QStringLiteral("geometry"));
    file.remove(QString());
    file.setValue(QStringLiteral("normal"), settings.normalGeometry);
    file.setValue(QStringLiteral("mini"), settings.miniGeometry);
    file.endGroup();
    file.setValue(QStringLiteral("window_mode"), settings.windowMode);
    file.endGroup();
    file.endGroup();
}

void ConfigFile::saveDebugSettings(const DebugSettings& debug, QSettings& file)
{
    file.beginGroup(QStringLiteral("debug"));
    file.remove(QString());
    file.setValue(QStringLiteral("enable_log"), debug.enableLog);
    file.setValue(QStringLiteral("logdebug"), debug.logDebug);
    file.setValue(QStringLiteral("loginfo"), debug.logInfo);
    file.setValue(QStringLiteral("logwarn"), debug.logWarn);
    file.setValue(QStringLiteral("logerror"), debug.logError);
    file.setValue(QStringLiteral("logfatal"), debug.logFatal);
    file.setValue(QStringLiteral("facilityclasses"), debug.facilityClasses);
    file.beginGroup(QStringLiteral("timeline"));
    file.setValue(QStringLiteral("show_on_playback_only"), debug.showOnPlaybackOnly);
    file.endGroup();
    file.endGroup();
}

DatabaseSettings ConfigFile::loadDatabaseSettings(bool* ok)
{
    ConfigLock lock;
    DatabaseSettings db;
    const bool usable = prepareForUse() != FileState::Unreadable;
    if (ok) {
        *ok = usable;
    }
    if (!usable) {
        return db;
    }
    QSettings file(path(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("database"));
    db.host = file.value(QStringLiteral("host"), db.host).toString();
    db.port = file.value(QStringLiteral("port"), db.port).toInt();
    db.name = file.value(QStringLiteral("name"), db.name).toString();
    db.user = file.value(QStringLiteral("user"), db.user).toString();
    db.password = file.value(QStringLiteral("password"), db.password).toString();
    file.endGroup();
    return db;
}

bool ConfigFile::saveDatabaseSettings(const DatabaseSettings& db)
{
    return writeSettings([&db](QSettings& file) {
        file.beginGroup(QStringLiteral("database"));
        file.setValue(QStringLiteral("host"), db.host);
        file.setValue(QStringLiteral("port"), db.port);
        file.setValue(QStringLiteral("name"), db.name);
        file.setValue(QStringLiteral("user"), db.user);
        file.setValue(QStringLiteral("password"), db.password);
        file.endGroup();
    });
}

QString ConfigFile::lastError()
{
    ConfigLock lock;
    return lastErrorText();
}

void ConfigFile::setErrorReporter(ErrorReporter reporter)
{
    ConfigLock lock;
    errorReporter() = std::move(reporter);
}

void ConfigFile::setDefaultWindowGeometry(std::function<QByteArray()> provider)
{
    ConfigLock lock;
    geometryProvider() = std::move(provider);
}

void ConfigFile::resetCache()
{
    ConfigLock lock;
    debugCache() = DebugCache();
    pendingReport().saveFailureTold = false;
}
