#include "ConfigFile.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
        QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
        ConfigFile::resetCache();
        ConfigFile::setDefaultWindowGeometry([] { return QByteArray("default-geometry"); });
        QDir().mkpath(ConfigFile::directory());
    }
    void TearDown() override { ConfigFile::setDefaultWindowGeometry(nullptr); }

    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static ConfigSettings sample()
    {
        ConfigSettings s;
        s.normalGeometry = QByteArray("normal\x01\x02", 8);
        s.miniGeometry = QByteArray("mini");
        s.windowMode = 4;
        s.language = QStringLiteral("ger"); // never written
        return s;
    }

    QTemporaryDir m_home;
    TestLog m_log;
};

TEST_F(ConfigFileTest, PathFollowsOrganisationAndApplicationInTheUserConfigFolder)
{
    EXPECT_EQ(m_home.path() + QStringLiteral("/QuorelDirurodo/QuorelDirurodo.Client.ini"), ConfigFile::path());
    EXPECT_EQ(ConfigFile::path() + QStringLiteral(".bak"), ConfigFile::backupPath());
    EXPECT_EQ(m_home.path() + QStringLiteral("/QuorelDirurodo"), ConfigFile::directory());
}

TEST_F(ConfigFileTest, NoFileGivesDefaultsAndTheFirstSaveWritesOnlyTheWindowKeys)
{
    ConfigSettings s;
    s.windowMode = 7;
    s.language = QStringLiteral("xxx");
    ConfigFile::load(s);
    EXPECT_TRUE(s.enableLog && s.logDebug && s.logInfo && s.logWarn && s.logError && s.logFatal);
    EXPECT_TRUE(s.showOnPlaybackOnly);
    EXPECT_TRUE(s.facilityClasses.isEmpty());
    EXPECT_EQ(QByteArray("default-geometry"), s.normalGeometry);
    EXPECT_EQ(QByteArray("default-geometry"), s.miniGeometry);
    EXPECT_EQ(1, s.windowMode);
    EXPECT_EQ(QStringLiteral("eng"), s.language);

    ConfigFile::save(sample());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("BACKUP ERROR: file = \n")));
    EXPECT_FALSE(QFile::exists(ConfigFile::backupPath()));
    QSettings file(ConfigFile::path(), QSettings::IniFormat);
    EXPECT_EQ(QStringList({QStringLiteral("settings/mainwindow/geometry/mini"),
                           QStringLiteral("settings/mainwindow/geometry/normal"),
                           QStringLiteral("settings/mainwindow/window_mode")}),
              file.allKeys());

    ConfigSettings back;
    ConfigFile::load(back);
    EXPECT_EQ(sample().normalGeometry, back.normalGeometry);
    EXPECT_EQ(QByteArray("mini"), back.miniGeometry);
    EXPECT_EQ(4, back.windowMode);
    EXPECT_EQ(QStringLiteral("eng"), back.language);
}

TEST_F(ConfigFileTest, EmptyFileIsRestoredFromAGoodBackup)
{
    write(ConfigFile::backupPath(),
          "[debug]\nlogdebug=false\nfacilityclasses=Foo Bar\n"
          "[settings]\nlanguage=rus\nmainwindow\\window_mode=3\n");
    write(ConfigFile::path(), "");

    ConfigSettings s;
    ConfigFile::load(s);
    EXPECT_FALSE(s.logDebug);
    EXPECT_TRUE(s.logInfo);
    EXPECT_EQ(QStringLiteral("Foo Bar"), s.facilityClasses);
    EXPECT_EQ(QStringLiteral("rus"), s.language);
    EXPECT_EQ(3, s.windowMode);
    EXPECT_EQ(read(ConfigFile::backupPath()), read(ConfigFile::path()));

    // A save while the file is empty again keeps the backup and writes the new window values over it.
    write(ConfigFile::path(), "");
    const QByteArray bak = read(ConfigFile::backupPath());
    m_log.clear();
    ConfigFile::save(sample());
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("BACKUP ERROR: file = ")));
    EXPECT_EQ(bak, read(ConfigFile::backupPath()));
    ConfigSettings back;
    ConfigFile::load(back);
    EXPECT_EQ(4, back.windowMode);
    EXPECT_EQ(QStringLiteral("rus"), back.language);
}

TEST_F(ConfigFileTest, DamagedFileReadsAsDefaultsAndIsKeptAsBackupBeforeTheNextSave)
{
    const QByteArray garbage("\x01\x02[[[not an ini file\xff\xfe", 22);
    write(ConfigFile::path(), garbage);
    ConfigSettings s;
    ConfigFile::load(s);
    EXPECT_EQ(1, s.windowMode);
    EXPECT_EQ(QStringLiteral("eng"), s.language);

    ConfigFile::save(sample());
    EXPECT_EQ(garbage, read(ConfigFile::backupPath()));
    ConfigSettings back;
    ConfigFile::load(back);
    EXPECT_EQ(4, back.windowMode);
}

TEST_F(ConfigFileTest, ValidityBackupAndLanguageAcrossSaves)
{
    write(ConfigFile::path(), "  \n ");
    EXPECT_TRUE(ConfigFile::isValid(ConfigFile::path()));
    EXPECT_FALSE(ConfigFile::isValid(QString()));
    EXPECT_FALSE(ConfigFile::isValid(ConfigFile::path() + QStringLiteral(".missing")));

    write(ConfigFile::path(), "[settings]\nlanguage=rus\n");
    const QByteArray before = read(ConfigFile::path());
    ConfigFile::save(sample());
    EXPECT_EQ(before, read(ConfigFile::backupPath()));
    ConfigFile::save(sample());
    ConfigSettings back;
    ConfigFile::load(back);
    EXPECT_EQ(QStringLiteral("rus"), back.language);
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("BACKUP START: ") + ConfigFile::backupPath() + QStringLiteral(" \n")));
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("~BACKUP END: ") + ConfigFile::backupPath()));

    QFile::remove(ConfigFile::path());
    QFile::remove(ConfigFile::backupPath());
    ConfigFile::save(sample());
    QSettings file(ConfigFile::path(), QSettings::IniFormat);
    EXPECT_FALSE(file.contains(QStringLiteral("settings/language")));
}

TEST_F(ConfigFileTest, DebugSwitchesAreReadOnceAndWrittenUnderTheKeysTheyAreReadFrom)
{
    {
        QSettings file(ConfigFile::path(), QSettings::IniFormat);
        DebugSettings d;
        d.enableLog = false;
        d.logWarn = false;
        d.facilityClasses = QStringLiteral("CONFIG LOGIN");
        d.showOnPlaybackOnly = false;
        ConfigFile::saveDebugSettings(d, file);
    }
    const DebugSettings d = ConfigFile::loadDebugSettings();
    EXPECT_FALSE(d.enableLog);
    EXPECT_FALSE(d.logWarn);
    EXPECT_TRUE(d.logError);
    EXPECT_FALSE(d.showOnPlaybackOnly);
    EXPECT_EQ(QStringLiteral("CONFIG LOGIN"), d.facilityClasses);

    write(ConfigFile::path(), "[debug]\nenable_log=1\nlogwarn=true\n");
    EXPECT_FALSE(ConfigFile::loadDebugSettings().enableLog); // cached for the run
    ConfigFile::resetCache();
    EXPECT_TRUE(ConfigFile::loadDebugSettings().enableLog);
    EXPECT_TRUE(ConfigFile::loadDebugSettings().logWarn);
}

TEST_F(ConfigFileTest, DatabaseSettingsHaveDefaultsAndAreStoredOwnerOnly)
{
    const DatabaseSettings defaults = ConfigFile::loadDatabaseSettings();
    EXPECT_EQ(QStringLiteral("localhost"), defaults.host);
    EXPECT_EQ(9797, defaults.port);
    EXPECT_EQ(QStringLiteral("quorel_db"), defaults.name);
    EXPECT_EQ(QStringLiteral("postgres"), defaults.user);
    EXPECT_EQ(32, defaults.password.size());

    DatabaseSettings db;
    db.port = 9898;
    db.name = QStringLiteral("other_db");
    db.password = QStringLiteral("s3cret");
    ConfigFile::saveDatabaseSettings(db);
    const DatabaseSettings back = ConfigFile::loadDatabaseSettings();
    EXPECT_EQ(9898, back.port);
    EXPECT_EQ(QStringLiteral("other_db"), back.name);
    EXPECT_EQ(QStringLiteral("s3cret"), back.password);
    const auto ownerOnly = [](const QString& file) {
        return (QFileInfo(file).permissions()
                & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                   | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
            == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    EXPECT_TRUE(ownerOnly(ConfigFile::path()));

    // The file and its backup keep the password to the owner across later saves and a restore.
    ConfigSettings window;
    window.windowMode = 2;
    ConfigFile::save(window);
    ConfigFile::save(window);
    EXPECT_TRUE(ownerOnly(ConfigFile::path()));
    EXPECT_TRUE(ownerOnly(ConfigFile::backupPath()));
    write(ConfigFile::path(), "");
    EXPECT_TRUE(ConfigFile::restoreFromBackup());
    EXPECT_EQ(QStringLiteral("s3cret"), ConfigFile::loadDatabaseSettings().password);
    EXPECT_TRUE(ownerOnly(ConfigFile::path()));
}

} // namespace
