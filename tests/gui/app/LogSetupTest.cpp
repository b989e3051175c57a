// The log's level mask and class filter from the settings' switches.

#include "ConfigFile.h"
#include "LogSetup.h"
#include "Logging.h"
#include "QtMessageCheck.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

TEST(LogSetupTest, LevelMaskIsTheSumOfTheFiveSwitches)
{
    // Each switch has its own bit: debug 1, info 2, warn 4, error 8, fatal 16. The last row has
    // info, error and fatal on, which gives 2 + 8 + 16 = 26. The rows with a single switch would
    // show two bits that were swapped, which the rows with all or none cannot.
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
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces. The double blank would yield an empty entry if empty pieces were kept.
    EXPECT_EQ((std::set<std::string>{"a", "b"}), facilityClassSet(QStringLiteral(" a  b ")));
    // Names that differ only in case stay apart, while the repeated one is merged by the set.
    EXPECT_EQ((std::set<std::string>{"DVR_LOG", "dvr_log"}), facilityClassSet(QStringLiteral("DVR_LOG dvr_log DVR_LOG")));
    EXPECT_TRUE(facilityClassSet(QStringLiteral("   ")).empty());
    EXPECT_TRUE(facilityClassSet(QString()).empty());
}

TEST(LogSetupTest, LogFileTakesTheMaskedLevelsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only debug and warn are switched off here. Info and error keep their defaults, and the
    // checks below need both of those to be on.
    DebugSettings s;
    s.logDebug = false;
    s.logWarn = false;
    s.facilityClasses = QStringLiteral(" quiet ");
    initLogFiles(dir.path(), QStringLiteral("quorel-client"), true, s);
    Logger::Log(LOG_DEBUG, "T", "debug line");
    Logger::Log(LOG_INFO, "T", "info line");
    Logger::Log(LOG_WARN, "T", "warn line");
    Logger::Log(LOG_ERROR, "quiet", "error line");
    // Takes the logger out before the file is read and before the temporary folder is removed, so
    // no later line is meant for a file in it.
    SetLogger(nullptr);

    QFile file(dir.path() + QStringLiteral("/quorel-client.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("debug line")));
    // The text checked also fixes the layout of a line: level in brackets, class, colon, message.
    EXPECT_TRUE(text.contains(QStringLiteral("[INFO] T: info line")));
    EXPECT_FALSE(text.contains(QStringLiteral("warn line")));
    // The class filter keeps lines off the console only, never out of the file.
    EXPECT_TRUE(text.contains(QStringLiteral("[ERROR] quiet: error line")));
}

// Qt's warnings about a call, a connection or a property without its target reach the
// log as errors with the program's prefix; other Qt messages do not.
TEST(LogSetupTest, QtWarningsOfAMissingTargetAreLoggedAsErrors)
{
    const TestLog log;
    installQtMessageLog();
    QObject object;
    // For a named object Qt follows a failed connect by signal or slot text with further warnings
    // that give the object's name. These must not be counted as misses of their own, or the total
    // below would exceed 5.
    object.setObjectName(QStringLiteral("target"));
    // A real miss of each kind, as Qt reports it.
    QMetaObject::invokeMethod(&object, "noSuchMethod");
    QObject::connect(&object, SIGNAL(noSuchSignal()), &object, SLOT(deleteLater()));
    QObject::connect(&object, SIGNAL(destroyed()), &object, SLOT(noSuchSlot()));
    QObject::connect(nullptr, SIGNAL(destroyed()), &object, SLOT(deleteLater()));
    // The same null sender as in the line before, but through the function pointer form of
    // connect, for which Qt words its warning differently. The cast gives the template a sender
    // type to work with.
    QObject::connect(static_cast<QObject*>(nullptr), &QObject::destroyed, &object, &QObject::deleteLater);
    qWarning("an unrelated warning");
    const QString text = log.text();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int errors = 0;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String(QUOREL_MISSING_TARGET_PREFIX))) {
            EXPECT_TRUE(line.contains(QLatin1String("ERROR"))) << line.toStdString();
            ++errors;
        }
    }
    // One error for each miss: the method, the signal, the slot and the two null senders. A higher
    // count would mean that one miss was logged more than once.
    EXPECT_EQ(5, errors) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("No such method")));
    EXPECT_TRUE(text.contains(QLatin1String("No such signal")));
    EXPECT_TRUE(text.contains(QLatin1String("No such slot")));
    EXPECT_TRUE(text.contains(QLatin1String("Cannot connect")));
    EXPECT_TRUE(text.contains(QLatin1String("invalid nullptr parameter")));
    EXPECT_FALSE(text.contains(QLatin1String("an unrelated warning")));
}

TEST(LogSetupTest, MissingTargetClassifierNamesQtsOwnTexts)
{
    // The debug row has a matching text, so it shows that the message type counts too. The last
    // two rows are real warnings that concern something other than a missing target, one of them
    // from connect itself. Reading and setting a property have separate rows because Qt words them
    // differently.
    const struct {
        QtMsgType type;
        const char* text;
        bool missing;
    } cases[] = {
        {QtWarningMsg, "QMetaObject::invokeMethod: No such method MainWindow::showSystrayMessage(QString)", true},
        {QtWarningMsg, "QObject::connect: No such slot CentralPanel::nothing()", true},
        {QtWarningMsg, "QObject::connect: No such signal TimelineView::nothing()", true},
        {QtWarningMsg, "QObject::connect(QObject, Unknown): invalid nullptr parameter", true},
        {QtWarningMsg, "QObject::connect: Cannot connect (nullptr)::destroyed() to QObject::deleteLater()", true},
        {QtWarningMsg, "MainWindow::property: Property \"liveMode\" invalid or does not exist", true},
        {QtWarningMsg, "QObject::setProperty: Property \"x\" invalid, read-only or does not exist", true},
        {QtDebugMsg, "No such method, but only a debug line", false},
        {QtWarningMsg, "QObject::connect: Cannot queue arguments of type 'Foo'", false},
        {QtWarningMsg, "QPainter::begin: Paint device returned engine == 0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.missing, isMissingTargetWarning(c.type, QString::fromLatin1(c.text))) << c.text;
    }
}
