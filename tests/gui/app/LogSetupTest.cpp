// The log's level mask and class filter from the settings' switches.

#include "ConfigFile.h"
#include "LogSetup.h"
#include "Logging.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(LogSetupTest, LevelMaskIsTheSumOfTheFiveSwitches)
{
    const struct {
        bool debug, info, warn, error, fatal;
        int mask;
    } cases[] = {
        {true, true, true, true, true, 31}, {false, false, false, false, false, 0}, {true, false, false, false, false, 1},
        {false, true, false, false, false, 2}, {false, false, true, false, false, 4}, {false, false, false, true, false, 8},
        {false, false, false, false, true, 16}, {false, true, false, true, true, 26},
    };
    for (const auto& c : cases) {
        DebugSettings s;
        s.logDebug = c.debug;
        s.logInfo = c.info;
        s.logWarn = c.warn;
        s.logError = c.error;
        s.logFatal = c.fatal;
        EXPECT_EQ(c.mask, logLevelMask(s));
    }
}

TEST(LogSetupTest, FacilityClassesAreSplitAtBlanksTrimmedAndEmptyOnesDropped)
{
    EXPECT_EQ((std::set<std::string>{"a", "b"}), facilityClassSet(QStringLiteral(" a  b ")));
    EXPECT_EQ((std::set<std::string>{"DVR_LOG", "dvr_log"}), facilityClassSet(QStringLiteral("DVR_LOG dvr_log DVR_LOG")));
    EXPECT_TRUE(facilityClassSet(QStringLiteral("   ")).empty());
    EXPECT_TRUE(facilityClassSet(QString()).empty());
}

TEST(LogSetupTest, LogFileTakesTheMaskedLevelsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DebugSettings s;
    s.logDebug = false;
    s.logWarn = false;
    s.facilityClasses = QStringLiteral(" quiet ");
    initLogFiles(dir.path(), QStringLiteral("quorel-client"), true, s);
    Logger::Log(LOG_DEBUG, "T", "debug line");
    Logger::Log(LOG_INFO, "T", "info line");
    Logger::Log(LOG_WARN, "T", "warn line");
    Logger::Log(LOG_ERROR, "quiet", "error line");
    SetLogger(nullptr);

    QFile file(dir.path() + QStringLiteral("/quorel-client.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("debug line")));
    EXPECT_TRUE(text.contains(QStringLiteral("[INFO] T: info line")));
    EXPECT_FALSE(text.contains(QStringLiteral("warn line")));
    // The class filter keeps lines off the console only, never out of the file.
    EXPECT_TRUE(text.contains(QStringLiteral("[ERROR] quiet: error line")));
}
