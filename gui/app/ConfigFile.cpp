#include "ConfigFile.h"

#include "Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>
#include <QStandardPaths>
#include <QTextStream>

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
    QMutexLocker lock(&configMutex());
    if (fileName.isEmpty()) {
        return false;
    }
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&file);
    const bool valid = !in.readAll().isEmpty();
    file.close();
    return valid;
}

void ConfigFile::backup(const QString& target)
{
    QMutexLocker lock(&configMutex());
    if (!isValid(path())) {
        Logger::Log(LOG_INFO, "CONFIG", "BACKUP ERROR: file = %s", target.toStdString());
        return;
    }
    const QString to = target.isEmpty() ? backupPath() : target;
    Logger::Log(LOG_INFO, "CONFIG", "BACKUP START: %s ", to.toStdString());
    QFile::remove(to);
    QFile::copy(path(), to);
    Logger::Log(LOG_INFO, "CONFIG", "~BACKUP END: %s", to.toStdString());
}

bool ConfigFile::restoreFromBackup()
{
    QMutexLocker lock(&configMutex());
    if (isValid(path())) {
        return true;
    }
    const QString bak = backupPath();
    if (isValid(bak) && QFileInfo(bak).size() != 0) {
        QFile::remove(path());
        QDir().mkpath(directory());
        QFile::copy(bak, path());
        return true;
    }
    return false;
}

DebugSettings ConfigFile::loadDebugSettings()
{
    DebugCache& cache = debugCache();
    if (cache.loaded) {
        return cache.settings;
    }
    restoreFromBackup();
    QSettings file(path(), QSettings::IniFormat);
    DebugSettings& d = cache.settings;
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
    cache.loaded = true;
    return d;
}

void ConfigFile::load(ConfigSettings& settings)
{
    QMutexLocker lock(&configMutex());
    restoreFromBackup();
    QSettings file(path(), QSettings::IniFormat);
    static_cast<DebugSettings&>(settings) = loadDebugSettings();
    loadWindowSettings(settings, file);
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

void ConfigFile::save(const ConfigSettings& settings)
{
    QMutexLocker lock(&configMutex());
    backup(QString());
    QDir().mkpath(directory());
    {
        QSettings file(path(), QSettings::IniFormat);
        saveWindowSettings(settings, file);
        // Runs while the new values are only in the open object: it checks the
        // file as it was before this save.
        restoreFromBackup();
    }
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

DatabaseSettings ConfigFile::loadDatabaseSettings()
{
    QMutexLocker lock(&configMutex());
    restoreFromBackup();
    QSettings file(path(), QSettings::IniFormat);
    DatabaseSettings db;
    file.beginGroup(QStringLiteral("database"));
    db.host = file.value(QStringLiteral("host"), db.host).toString();
    db.port = file.value(QStringLiteral("port"), db.port).toInt();
    db.name = file.value(QStringLiteral("name"), db.name).toString();
    db.user = file.value(QStringLiteral("user"), db.user).toString();
    db.password = file.value(QStringLiteral("password"), db.password).toString();
    file.endGroup();
    return db;
}

void ConfigFile::saveDatabaseSettings(const DatabaseSettings& db)
{
    QMutexLocker lock(&configMutex());
    backup(QString());
    QDir().mkpath(directory());
    {
        QSettings file(path(), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("database"));
        file.setValue(QStringLiteral("host"), db.host);
        file.setValue(QStringLiteral("port"), db.port);
        file.setValue(QStringLiteral("name"), db.name);
        file.setValue(QStringLiteral("user"), db.user);
        file.setValue(QStringLiteral("password"), db.password);
        file.endGroup();
        file.sync();
    }
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void ConfigFile::setDefaultWindowGeometry(std::function<QByteArray()> provider)
{
    QMutexLocker lock(&configMutex());
    geometryProvider() = std::move(provider);
}

void ConfigFile::resetCache()
{
    QMutexLocker lock(&configMutex());
    debugCache() = DebugCache();
}
