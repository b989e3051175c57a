#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <functional>

// Logging switches of the settings file, read once per process.
struct DebugSettings
{
    bool showOnPlaybackOnly = true;
    bool enableLog = true;
    bool logDebug = true;
    bool logInfo = true;
    bool logWarn = true;
    bool logError = true;
    bool logFatal = true;
    QString facilityClasses;
};

// The start-up record: the main window's stored state, then the logging switches.
struct ConfigSettings : DebugSettings
{
    QByteArray normalGeometry;
    QByteArray miniGeometry;
    int windowMode = 1;
    QString language = QStringLiteral("eng");
};

// Where the local database is. The set-up writes these keys; every value but the
// password has the default the client was delivered with. The role is the one the
// set-up creates for the client's database alone; its password exists only once the
// set-up has generated it, so there is none to default to.
struct DatabaseSettings
{
    QString host = QStringLiteral("localhost");
    int port = 9797;
    QString name = QStringLiteral("quorel_db");
    QString user = QStringLiteral("quorel_app");
    QString password;
};

// The per-user settings file ("<config folder>/QuorelDirurodo/QuorelDirurodo.Client.ini").
// A copy is taken to ".bak" before each save and restored when the file is
// found empty or unreadable. All operations are static and serialised.
class ConfigFile
{
public:
    ConfigFile();
    ~ConfigFile();

    static QString path();
    static QString backupPath();
    static QString directory();

    static bool isValid(const QString& fileName);
    static void backup(const QString& target = QString());
    static bool restoreFromBackup();

    static DebugSettings loadDebugSettings();
    static void load(ConfigSettings& settings);
    static void loadWindowSettings(ConfigSettings& settings, QSettings& file);
    static void save(const ConfigSettings& settings);
    static void saveWindowSettings(const ConfigSettings& settings, QSettings& file);
    static void saveDebugSettings(const DebugSettings& debug, QSettings& file);

    static DatabaseSettings loadDatabaseSettings();
    static void saveDatabaseSettings(const DatabaseSettings& db);

    // The main window supplies its default geometry; empty until it does.
    static void setDefaultWindowGeometry(std::function<QByteArray()> provider);

    // Forgets the cached logging switches (a new settings file in tests).
    static void resetCache();
};
