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
// It holds the database password, so it and its ".bak" copy are owner-only from
// their first byte. Only a regular file of at most MAX_FILE_BYTES is read; a
// FIFO, a device or a folder in its place is an error, and nothing is written
// over it. A copy is taken to ".bak" before each save, only of a file that
// parses; an empty file, or one that does not parse, is restored from a backup
// that parses. All operations are static and serialised.
class ConfigFile
{
public:
    // Shows a settings file failure to the operator (the GUI installs a
    // dialog here), once the operation has let the settings lock go. A file that
    // cannot be read is shown each time; a failed save only when no failed save
    // has been shown since the last one that succeeded. Without a reporter,
    // failures are only logged.
    using ErrorReporter = std::function<void(const QString& title, const QString& text)>;

    static constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

    ConfigFile();
    ~ConfigFile();

    static QString path();
    static QString backupPath();
    static QString directory();

    // True for a readable regular file that parses as a settings file.
    static bool isValid(const QString& fileName);
    static bool backup(const QString& target = QString());
    static bool restoreFromBackup();

    static DebugSettings loadDebugSettings();
    // The results are false when the settings file cannot be used; the record
    // then holds the defaults and lastError says why.
    static bool load(ConfigSettings& settings);
    static void loadWindowSettings(ConfigSettings& settings, QSettings& file);
    static bool save(const ConfigSettings& settings);
    static void saveWindowSettings(const ConfigSettings& settings, QSettings& file);
    static void saveDebugSettings(const DebugSettings& debug, QSettings& file);

    static DatabaseSettings loadDatabaseSettings(bool* ok = nullptr);
    static bool saveDatabaseSettings(const DatabaseSettings& db);

    // The reason of the last failed operation; empty after one that succeeded.
    static QString lastError();
    static void setErrorReporter(ErrorReporter reporter);

    // The main window supplies its default geometry; empty until it does.
    static void setDefaultWindowGeometry(std::function<QByteArray()> provider);

    // Forgets the cached logging switches and whether a failed save was shown
    // (a new settings file in tests).
    static void resetCache();
};
