/*
 * Runs the settings code against real files in a temporary settings folder: where the file lies,
 * how it is loaded and saved, when its backup is taken or restored, which permissions both get,
 * and how errors reach the operator. A test typically plants bytes on disk, calls ConfigFile, and
 * compares the file, the backup and the log with what it expects, often through plain file reads
 * or a separate QSettings, so that a mistake shared by saving and loading still shows. ConfigFile
 * is used through static calls and keeps process-wide state (a cache, a geometry provider, an
 * error reporter), so a test has to reset what it sets.
 */
#include "ConfigFile.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a settings folder of its own, deleted with m_home. The static helpers touch the
// disk without going through ConfigFile, which lets a test plant content that ConfigFile itself
// would not write.
class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The environment variable and the two application names together decide
        // ConfigFile::path(), so they have to be in place before directory() is asked for below.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
        QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
        // The debug switches are cached for the whole run; without this a test could see the
        // values an earlier test had loaded.
        ConfigFile::resetCache();
        // A recognisable value in place of a real window geometry: where it turns up in a loaded
        // struct, the default was used.
        ConfigFile::setDefaultWindowGeometry([] { return QByteArray("default-geometry"); });
        QDir().mkpath(ConfigFile::directory());
    }
    void TearDown() override { ConfigFile::setDefaultWindowGeometry(nullptr); }

    // Replaces the whole content but leaves the permissions of an existing file as they were. A
    // failed ASSERT returns from this helper only, so the calling test goes on, already marked as
    // failed.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // The permission bits, or -1 when the path cannot be examined. stat() follows symbolic links,
    // so for a link this is the mode of its target.
    static int mode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    // Runs the operation on a thread of its own and waits a bounded time; a
    // reader stuck on a FIFO is freed by opening and closing its writing end.
    static bool finishesInTime(const std::function<void()>& operation, const QStringList& fifos)
    {
        // The launch policy is spelled out because a deferred task would not start until it is
        // waited for, and wait_for would then never report it as ready.
        auto done = std::async(std::launch::async, operation);
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
            return true;
        }
        for (const QString& fifo : fifos) {
            // Opening the writing end lets a reader blocked in open() go on, and closing it gives
            // that reader an end of file. O_NONBLOCK keeps this open from blocking in its turn: on
            // a FIFO that nobody reads it fails at once, hence the check of fd.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        // Gives the freed operation time to end before done is destroyed, since the destructor of
        // a future from std::async waits without a limit. The result stays false even if the
        // operation ends now, because it needed help.
        done.wait_for(std::chrono::seconds(30));
        return false;
    }
    // A file that cannot be opened reads as empty, so a comparison with an empty array does not by
    // itself prove that the file exists.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static ConfigSettings sample()
    {
        ConfigSettings s;
        // Six letters and two control bytes make the length 8. The control bytes check that a
        // geometry, which is binary data, survives being written to a text file and read back.
        s.normalGeometry = QByteArray("normal\x01\x02", 8);
        s.miniGeometry = QByteArray("mini");
        // Differs from the default mode 1, so a 4 read back shows that a save of this sample took
        // effect.
        s.windowMode = 4;
        s.language = QStringLiteral("ger"); // never written
        return s;
    }

    QTemporaryDir m_home;
    TestLog m_log;
};

TEST_F(ConfigFileTest, PathFollowsOrganisationAndApplicationInTheUserConfigFolder)
{
    // The organisation name becomes the folder and the application name the file name, with .ini
    // appended.
    EXPECT_EQ(m_home.path() + QStringLiteral("/QuorelDirurodo/QuorelDirurodo.Client.ini"), ConfigFile::path());
    EXPECT_EQ(ConfigFile::path() + QStringLiteral(".bak"), ConfigFile::backupPath());
    EXPECT_EQ(m_home.path() + QStringLiteral("/QuorelDirurodo"), ConfigFile::directory());
}

TEST_F(ConfigFileTest, NoFileGivesDefaultsAndTheFirstSaveWritesOnlyTheWindowKeys)
{
    ConfigSettings s;
    // Both fields start with values that are not the defaults, so the checks below prove that
    // load() overwrites them and does not merely leave an untouched struct alone.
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
    // There is no file to back up yet, which the log reports with nothing after the equals sign;
    // the save goes ahead all the same.
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("BACKUP ERROR: file = \n")));
    EXPECT_FALSE(QFile::exists(ConfigFile::backupPath()));
    QSettings file(ConfigFile::path(), QSettings::IniFormat);
    // Comparing the complete key list, not just looking up three keys, proves that nothing else
    // was written, such as the language that sample() carries.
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
    // In the INI format QSettings writes a slash inside a key as a backslash, so this line under
    // [settings] is the key settings/mainwindow/window_mode. Of the log switches only logdebug is
    // given, which leaves the others to their defaults.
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
    // The restore is a byte-for-byte copy, not a rewrite of the parsed values.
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
    // The two values come from different places: mode 4 from the sample just saved, the language
    // from the backup. Only a save that first restores the empty file and then writes its window
    // keys gives both.
    EXPECT_EQ(4, back.windowMode);
    EXPECT_EQ(QStringLiteral("rus"), back.language);
}

// Takes each kind of damage through load() and save(), first with a good backup beside the file
// and then with none.
TEST_F(ConfigFileTest, DamagedFileIsRestoredFromAGoodBackupAndNeverBecomesTheBackup)
{
    const QByteArray good("[settings]\nlanguage=rus\nmainwindow\\window_mode=3\n");
    // The first and last entries pass their length because they are raw bytes: the last one holds
    // a zero byte, at which a plain C string would end after two of its ten bytes.
    const QByteArray damaged[] = {
        QByteArray("\x01\x02[[[not an ini file\xff\xfe", 22),
        QByteArray("[settings\nlanguage=ger\n"),
        QByteArray("[settings]\nno equals sign here\n"),
        QByteArray("\xff\xfe\x00garbage", 10),
    };
    for (const QByteArray& content : damaged) {
        SCOPED_TRACE(content.toHex().toStdString());
        // With a backup that parses: the file comes back from it, and the backup stays.
        write(ConfigFile::backupPath(), good);
        write(ConfigFile::path(), content);
        m_log.clear();
        ConfigSettings s;
        // A damaged file that could be replaced from the backup counts as a successful load.
        EXPECT_TRUE(ConfigFile::load(s));
        EXPECT_EQ(QStringLiteral("rus"), s.language);
        EXPECT_EQ(3, s.windowMode);
        EXPECT_EQ(good, read(ConfigFile::path()));
        EXPECT_TRUE(m_log.text().contains(QStringLiteral("does not parse; restoring it from ")));

        // The load above has repaired the file, so the damage is planted again to let save() meet
        // it first.
        write(ConfigFile::path(), content);
        EXPECT_TRUE(ConfigFile::save(sample()));
        // Had the save backed up the file before checking it, the damaged bytes would have
        // replaced the one good copy here.
        EXPECT_EQ(good, read(ConfigFile::backupPath()));
        ConfigSettings back;
        ConfigFile::load(back);
        EXPECT_EQ(4, back.windowMode);
        EXPECT_EQ(QStringLiteral("rus"), back.language);

        // Without one: defaults, and the save neither copies the damage to a backup nor leaves it behind.
        QFile::remove(ConfigFile::backupPath());
        write(ConfigFile::path(), content);
        ConfigSettings defaults;
        // Damage without a backup is no error either: the load succeeds with the defaults, here
        // mode 1.
        EXPECT_TRUE(ConfigFile::load(defaults));
        EXPECT_EQ(1, defaults.windowMode);
        EXPECT_TRUE(ConfigFile::save(sample()));
        EXPECT_FALSE(QFile::exists(ConfigFile::backupPath()));
        // The save has to replace the damaged content, not add its keys to it, or the file would
        // still not parse.
        EXPECT_TRUE(ConfigFile::isValid(ConfigFile::path()));
        ConfigFile::load(back);
        EXPECT_EQ(4, back.windowMode);
    }
}

TEST_F(ConfigFileTest, AFileIsValidExactlyWhenQSettingsReadsItWithoutAFormatError)
{
    // Contents on which two parsers could easily disagree: a byte order mark, a quoted value over
    // two lines, a backslash before either kind of line ending, semicolons in a value and in a
    // section name, an equals sign inside quotes. No expected result stands beside them, because
    // QSettings itself gives it.
    const QByteArray contents[] = {
        "  \n ",
        "[settings]\nlanguage=rus\n",
        "\xef\xbb\xbf[settings]\nlanguage=rus\n",
        "[a]\nk=\"two\nlines\"\n",
        "[a]\nk=v\\\r\nmore\n",
        "[a]\nk=v\\\nmore\n",
        "a=b ; a comment\n",
        "; only a comment\n\n",
        "[a;b]\nk=v\n",
        "[a]\n\"k=v\"\n",
        "# not a comment here\n",
        "[settings\nlanguage=ger\n",
        "[settings]\nno equals sign here\n",
        QByteArray("\x01\x02[[[not an ini file\xff\xfe", 22),
        QByteArray("\xff\xfe\x00garbage", 10),
        "[a]\r\nk=v\r\n[b]\r\nx=\"unterminated\r\n",
    };
    int n = 0;
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toHex().toStdString());
        // A path of its own each time: QSettings keeps what it parsed per path.
        const QString file = m_home.path() + QStringLiteral("/probe%1.ini").arg(++n);
        write(file, content);
        QSettings reference(file, QSettings::IniFormat);
        // The status is read only after this call, since a format error may not show until the
        // sections have been parsed.
        reference.allKeys(); // parses every section
        // Checks both directions at once: isValid() may neither refuse what QSettings accepts nor
        // accept what it refuses.
        EXPECT_EQ(reference.status() == QSettings::NoError, ConfigFile::isValid(file));
    }
}

TEST_F(ConfigFileTest, FileAndBackupAreOwnerOnlyFromTheFirstByte)
{
    // With no umask to help, a file made with default permissions would be open to everyone.
    const mode_t oldMask = ::umask(0);
    // The states a run can start from. Files already readable by others have to be tightened,
    // which is a different matter from creating new ones with the right mode.
    struct Start
    {
        const char* name;
        bool file;
        bool backup;
    };
    const Start starts[] = {{"nothing", false, false}, {"0644 file", true, false}, {"0644 file and backup", true, true}};
    using Step = std::function<bool()>;
    // The steps run in this order on the same files, each building on the one before: the first
    // save creates the file where there was none, and a later one or the backup step provides the
    // copy that the restore needs.
    const std::pair<const char*, Step> steps[] = {
        {"database save", [] { return ConfigFile::saveDatabaseSettings(DatabaseSettings()); }},
        {"window save", [] { return ConfigFile::save(ConfigSettings()); }},
        {"backup", [] { return ConfigFile::backup(); }},
        {"restore", [] {
             // Emptied first, so that the restore has content to bring back.
             QFile(ConfigFile::path()).resize(0);
             return ConfigFile::restoreFromBackup();
         }},
        {"load", [] {
             ConfigSettings s;
             return ConfigFile::load(s);
         }},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        QFile::remove(ConfigFile::path());
        QFile::remove(ConfigFile::backupPath());
        // Together these flags make mode 0644: the owner may write, everyone may read.
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (start.file) {
            write(ConfigFile::path(), "[database]\npassword=s3cret\n");
            ASSERT_TRUE(QFile::setPermissions(ConfigFile::path(), open));
        }
        if (start.backup) {
            write(ConfigFile::backupPath(), "[database]\npassword=older\n");
            ASSERT_TRUE(QFile::setPermissions(ConfigFile::backupPath(), open));
        }
        for (const auto& step : steps) {
            SCOPED_TRACE(step.first);
            EXPECT_TRUE(step.second());
            EXPECT_EQ(0600, mode(ConfigFile::path()));
            // Starting from nothing, the first save has no earlier file to copy, so there may be
            // no backup yet at that point. The check after the loop makes sure that one exists in
            // the end.
            if (QFile::exists(ConfigFile::backupPath())) {
                EXPECT_EQ(0600, mode(ConfigFile::backupPath()));
            }
        }
        EXPECT_TRUE(QFile::exists(ConfigFile::backupPath()));
    }
    ::umask(oldMask);
}

// Puts seven kinds of unusable object in the place of the settings file and runs seven operations
// on each. An operation has to fail, name the file and the reason, and leave the object, the
// backup and the targets of links unchanged.
TEST_F(ConfigFileTest, AnythingButARegularFileIsAnErrorAndIsLeftAsItIs)
{
    const QByteArray good("[database]\npassword=s3cret\n");
    struct Shown
    {
        QString title;
        QString text;
    };
    std::vector<Shown> shown;
    ConfigFile::setErrorReporter([&shown](const QString& title, const QString& text) { shown.push_back({title, text}); });
    // Lies outside the settings folder, which is cleared for each kind, so it stays in place for
    // the link that points to it.
    const QString fifo = m_home.path() + QStringLiteral("/a-fifo");
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    // Where links lead out of the settings folder: nothing may be written there.
    const QString outside = m_home.path() + QStringLiteral("/outside");
    const QString nothing = outside + QStringLiteral("/nothing-yet.ini");
    const QString theirs = outside + QStringLiteral("/theirs.ini");
    const QByteArray theirContent("[database]\npassword=theirs\n");
    ASSERT_TRUE(QDir().mkpath(outside));
    write(theirs, theirContent);
    // Mode 0644 differs from the 0600 that ConfigFile gives its own files, so a permission change
    // made through the link would show at the end.
    ASSERT_TRUE(QFile::setPermissions(theirs, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ReadOther));

    using Make = std::function<void(const QString&)>;
    // Each entry is a name, a function that creates the object at the given path, and the text
    // expected in the error. Opening a FIFO can block, /dev/zero never ends, writing through a
    // dangling link would create its target, and a link to a regular file would pass a check that
    // follows links.
    const std::tuple<const char*, Make, const char*> kinds[] = {
        {"fifo", [](const QString& p) { ASSERT_EQ(0, ::mkfifo(QFile::encodeName(p).constData(), 0600)); },
         "is not a regular file"},
        {"symlink to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         "is not a regular file"},
        {"symlink to a fifo", [&fifo](const QString& p) { ASSERT_TRUE(QFile::link(fifo, p)); },
         "is not a regular file"},
        {"symlink to nothing", [&nothing](const QString& p) { ASSERT_TRUE(QFile::link(nothing, p)); },
         "is not a regular file"},
        {"symlink to a regular file", [&theirs](const QString& p) { ASSERT_TRUE(QFile::link(theirs, p)); },
         "is not a regular file"},
        {"directory", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, "is not a regular file"},
        {"oversized file",
         [](const QString& p) {
             // The two lines before the padding take 24 bytes, so the file is 24 bytes over the
             // limit: 1048576 + 24 = 1048600.
             write(p, "[settings]\nlanguage=rus\n" + QByteArray(int(ConfigFile::MAX_FILE_BYTES), '#'));
         },
         "is larger than"},
    };
    using Operation = std::function<bool()>;
    // Each function returns whether its operation succeeded, and false is expected throughout. The
    // order matters: the database save comes straight after a save whose failure was shown, which
    // is why its own failure is expected to be logged only.
    const std::pair<const char*, Operation> operations[] = {
        {"load", [] {
             ConfigSettings s;
             const bool ok = ConfigFile::load(s);
             EXPECT_EQ(1, s.windowMode);
             EXPECT_EQ(QByteArray("default-geometry"), s.normalGeometry);
             return ok;
         }},
        {"debug switches", [] {
             // Without the reset the cached switches would be returned and the file not looked at.
             // The call returns settings, not a success flag, so the failure is taken from
             // lastError().
             ConfigFile::resetCache();
             EXPECT_TRUE(ConfigFile::loadDebugSettings().enableLog);
             return ConfigFile::lastError().isEmpty();
         }},
        {"database load", [] {
             bool ok = true;
             // A refused file must still give usable settings: the default password comes back,
             // while ok carries the failure.
             EXPECT_EQ(DatabaseSettings().password, ConfigFile::loadDatabaseSettings(&ok).password);
             return ok;
         }},
        {"save", [] { return ConfigFile::save(sample()); }},
        {"database save", [] { return ConfigFile::saveDatabaseSettings(DatabaseSettings()); }},
        {"restore", [] { return ConfigFile::restoreFromBackup(); }},
        {"backup", [] { return ConfigFile::backup(); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::get<0>(kind));
        QDir(ConfigFile::directory()).removeRecursively();
        QDir().mkpath(ConfigFile::directory());
        // A good backup is present for each kind, so the operations fail because of the object in
        // the file's place and not for want of something to restore.
        write(ConfigFile::backupPath(), good);
        std::get<1>(kind)(ConfigFile::path());
        const QFileInfo before(ConfigFile::path());
        for (const auto& operation : operations) {
            SCOPED_TRACE(operation.first);
            shown.clear();
            bool result = true;
            // A plain call could hang the whole test run on a FIFO. Both FIFOs are passed: the one
            // that may stand at the settings path and the one a link may lead to.
            ASSERT_TRUE(finishesInTime([&] { result = operation.second(); }, {ConfigFile::path(), fifo}));
            EXPECT_FALSE(result);
            EXPECT_TRUE(ConfigFile::lastError().contains(ConfigFile::path())) << ConfigFile::lastError().toStdString();
            EXPECT_TRUE(ConfigFile::lastError().contains(QLatin1String(std::get<2>(kind))));
            // A backup is only logged, as before; a save that fails right after a failed
            // save has been shown is only logged too.
            if (operation.first != std::string("backup") && operation.first != std::string("database save")) {
                // An ASSERT, because the next lines index the first element.
                ASSERT_EQ(1u, shown.size());
                EXPECT_EQ(QStringLiteral("Settings file error"), shown[0].title);
                EXPECT_EQ(ConfigFile::lastError(), shown[0].text);
            } else {
                EXPECT_TRUE(shown.empty());
            }
            const QFileInfo after(ConfigFile::path());
            EXPECT_EQ(before.isSymLink(), after.isSymLink());
            EXPECT_EQ(before.isDir(), after.isDir());
            EXPECT_EQ(before.size(), after.size());
            EXPECT_EQ(good, read(ConfigFile::backupPath()));
        }
        // Checked after the whole round of operations: no link was written through, neither
        // creating its absent target nor changing the content or mode of an existing one.
        EXPECT_FALSE(QFileInfo::exists(nothing));
        EXPECT_EQ(theirContent, read(theirs));
        EXPECT_EQ(0644, mode(theirs));
    }
    // The reporter refers to the local vector above, so it has to be taken out before that vector
    // goes out of scope.
    ConfigFile::setErrorReporter(nullptr);
}

// The main window saves on every move and resize: with the settings folder gone (a
// file in its place, which stops root as well), each save fails. The operator hears it
// once, while nothing holds the settings lock (the box runs an event loop in which the
// window saves again), and again only after a save has succeeded in between. A file
// refused at start-up is shown every time it is read.
TEST_F(ConfigFileTest, AFailingSaveIsShownOnceUntilASaveSucceedsAndNeverUnderTheLock)
{
    // Has all five connection keys, so the saves below do not treat the file as one that lost its
    // connection settings.
    const QByteArray good("[database]\nhost=h\nport=1\nname=n\nuser=u\npassword=p\n");
    write(ConfigFile::path(), good);
    ASSERT_TRUE(ConfigFile::save(sample()));
    const QString folder = ConfigFile::directory();
    const QString movedAway = folder + QStringLiteral(".away");
    // Renaming the folder keeps the settings file intact for the moment it is put back.
    const auto breakFolder = [&] {
        ASSERT_TRUE(QDir().rename(folder, movedAway));
        write(folder, "not a folder");
    };
    // The reverse of breakFolder: the plain file has to go first, since the folder needs its name
    // back.
    const auto mendFolder = [&] {
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(movedAway, folder));
    };

    int shown = 0;
    int lockedWhileShown = 0;
    // Once one wait has run out, later boxes count as locked at once and do not wait another 30
    // seconds each.
    bool lockWaitTimedOut = false;
    // Readers started from inside the box; they finish once the lock is free, so they are
    // waited for out here.
    std::vector<std::future<void>> readers;
    // Stands in for the error box. To learn whether the settings lock is held, it lets another
    // thread call lastError(), which needs that lock: if the caller of this function held it, the
    // reader could not finish before this function returned, and the wait would time out.
    ConfigFile::setErrorReporter([&](const QString&, const QString&) {
        ++shown;
        // Shared with the reader thread, so that the promise still exists if the reader finishes
        // only after this function has timed out and returned.
        auto free = std::make_shared<std::promise<void>>();
        std::future<void> freed = free->get_future();
        // The future is stored outside because its destructor waits for the thread. As a local it
        // would wait in here for a lock that cannot be released until this function returns.
        readers.push_back(std::async(std::launch::async, [free] {
            ConfigFile::lastError();
            free->set_value();
        }));
        if (lockWaitTimedOut || freed.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            lockWaitTimedOut = true;
            ++lockedWhileShown;
        }
        // The box's own event loop: the window saves again meanwhile.
        if (shown == 1) {
            // This nested save fails too but must not open a second box, so shown stays at 1. It
            // does add a line to the log, which the count at the end includes.
            EXPECT_FALSE(ConfigFile::save(sample()));
        }
    });

    struct Step
    {
        const char* name;
        std::function<void()> prepare;
        std::function<bool()> operation;
        int times;
        bool succeeds;
        int shownAfter; // in all, so far
    };
    const auto save = [] { return ConfigFile::save(sample()); };
    const auto load = [] {
        ConfigSettings s;
        return ConfigFile::load(s);
    };
    // The last column is a running total. The first six failures show one box and the database
    // save none; a successful save makes the next failure visible again, so three more failures
    // bring the total to 2; the two refused loads are shown separately, which gives 4.
    const Step steps[] = {
        {"six failing saves", breakFolder, save, 6, false, 1},
        {"a failing save of the database settings", [] {},
         [] { return ConfigFile::saveDatabaseSettings(DatabaseSettings()); }, 1, false, 1},
        {"the folder back: saves succeed", mendFolder, save, 2, true, 1},
        {"failing again", breakFolder, save, 3, false, 2},
        {"the folder back once more", mendFolder, save, 1, true, 2},
        {"a refused file at each start", [&] { ASSERT_TRUE(QFile::remove(ConfigFile::path()));
                                                 ASSERT_TRUE(QDir().mkpath(ConfigFile::path())); },
         load, 2, false, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.prepare();
        for (int i = 0; i < step.times; ++i) {
            EXPECT_EQ(step.succeeds, step.operation());
        }
        EXPECT_EQ(step.shownAfter, shown);
    }
    for (std::future<void>& reader : readers) {
        EXPECT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(60)));
    }
    EXPECT_EQ(0, lockedWhileShown) << "the box was shown while the settings lock was held";
    // Six failing saves, the one made from inside the first box, the database save and three more
    // after the folder broke again: 6 + 1 + 1 + 3 = 11. The two refused loads are not saves and do
    // not count.
    EXPECT_EQ(11, m_log.text().count(QStringLiteral("[ERROR] CONFIG: The settings were not saved")))
        << "every failed save is logged";
    ConfigFile::setErrorReporter(nullptr);
    QDir(ConfigFile::path()).removeRecursively();
}

// The backup is a link, once to a path that does not exist and once to a file with valid settings:
// the first would show a write that creates the target, the second a write over it or a read from
// it.
TEST_F(ConfigFileTest, ABackupThatIsASymlinkIsNeitherWrittenThroughNorRestoredFrom)
{
    const QString outside = m_home.path() + QStringLiteral("/outside");
    const QString nothing = outside + QStringLiteral("/nothing-yet.ini");
    const QString theirs = outside + QStringLiteral("/theirs.ini");
    const QByteArray theirContent("[settings]\nlanguage=rus\n");
    ASSERT_TRUE(QDir().mkpath(outside));
    DatabaseSettings db;
    db.password = QStringLiteral("s3cret");
    for (const QString& target : {nothing, theirs}) {
        SCOPED_TRACE(target.toStdString());
        // Removing a link deletes the link itself and not its target, so theirs has to be deleted
        // and written anew separately.
        QFile::remove(ConfigFile::path());
        QFile::remove(ConfigFile::backupPath());
        QFile::remove(theirs);
        write(theirs, theirContent);
        ASSERT_TRUE(QFile::link(target, ConfigFile::backupPath()));

        // The saves go ahead; the backup is only logged as not taken.
        EXPECT_TRUE(ConfigFile::saveDatabaseSettings(db)) << ConfigFile::lastError().toStdString();
        EXPECT_TRUE(ConfigFile::save(sample()));
        EXPECT_TRUE(m_log.text().contains(QStringLiteral("is not a regular file: it is a symbolic link")));
        EXPECT_FALSE(QFileInfo::exists(nothing));
        EXPECT_EQ(theirContent, read(theirs));
        EXPECT_TRUE(QFileInfo(ConfigFile::backupPath()).isSymLink());

        // An empty settings file is not restored through the link.
        write(ConfigFile::path(), "");
        ConfigSettings s;
        EXPECT_TRUE(ConfigFile::load(s));
        // The target of the second link says rus, so eng proves that its content was not taken
        // over.
        EXPECT_EQ(QStringLiteral("eng"), s.language);
        EXPECT_EQ(QByteArray(), read(ConfigFile::path()));
    }
}

TEST_F(ConfigFileTest, ABackupThatCannotBeUsedBesideAnEmptyFileIsLoggedWithItsReason)
{
    const struct {
        const char* name;
        std::function<void()> place;
        const char* reason;
    } cases[] = {
        {"over the size limit",
         [] {
             // The padding is a comment line, so the content would parse and its size alone rules
             // it out: 24 + 1048576 + 1 = 1048601 bytes.
             write(ConfigFile::backupPath(),
                   "[settings]\nlanguage=rus\n" + QByteArray(int(ConfigFile::MAX_FILE_BYTES), ';') + "\n");
         },
         "is larger than 1048576 bytes"},
        {"a folder", [] { ASSERT_TRUE(QDir().mkpath(ConfigFile::backupPath())); }, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier case may have left a file or a folder under this name; each of the two calls
        // removes one kind and does nothing to the other.
        QFile::remove(ConfigFile::backupPath());
        QDir(ConfigFile::backupPath()).removeRecursively();
        c.place();
        write(ConfigFile::path(), "");
        m_log.clear();

        ConfigSettings s;
        // An unusable backup does not make the load fail: the empty file is used as it is, with
        // the defaults, and only the log tells why nothing was restored.
        EXPECT_TRUE(ConfigFile::load(s));
        EXPECT_EQ(QStringLiteral("eng"), s.language);
        EXPECT_EQ(QByteArray(), read(ConfigFile::path()));
        const QString log = m_log.text();
        EXPECT_TRUE(log.contains(QStringLiteral("[WARN] CONFIG: The backup cannot be used to restore ")
                                 + ConfigFile::path()))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String(c.reason))) << log.toStdString();
    }
    QDir(ConfigFile::backupPath()).removeRecursively();
}

TEST_F(ConfigFileTest, AFileWithoutItsConnectionSettingsIsRestoredFromTheBackupAndNeverReplacesIt)
{
    DatabaseSettings db;
    db.host = QStringLiteral("db.example");
    db.port = 9898;
    db.name = QStringLiteral("other_db");
    db.user = QStringLiteral("someone");
    db.password = QStringLiteral("s3cret");
    // Files that parse but have lost what the client needs to reach its database.
    const QByteArray cut[] = {
        "[database]\n",
        "[database]\nhost=db.example\nname=other_db\n",
        "[database]\nhost=db.example\nname=other_db\npassword=s3cret\n",
        "[settings]\nlanguage=rus\n",
        " \n",
    };
    using Read = std::function<void()>;
    // Four ways into the settings code, two that read and two that write. Each has to notice the
    // loss by itself, since any of them can be the first to meet the cut file.
    const std::pair<const char*, Read> reads[] = {
        {"database load", [&db] {
             const DatabaseSettings back = ConfigFile::loadDatabaseSettings();
             EXPECT_EQ(db.host, back.host);
             EXPECT_EQ(db.port, back.port);
             EXPECT_EQ(db.user, back.user);
             EXPECT_EQ(db.password, back.password);
         }},
        {"window save", [] { EXPECT_TRUE(ConfigFile::save(sample())); }},
        {"database save", [&db] { EXPECT_TRUE(ConfigFile::saveDatabaseSettings(db)); }},
        {"load", [] {
             ConfigSettings s;
             EXPECT_TRUE(ConfigFile::load(s));
         }},
    };
    for (const QByteArray& content : cut) {
        SCOPED_TRACE(content.toStdString());
        for (const auto& step : reads) {
            SCOPED_TRACE(step.first);
            QFile::remove(ConfigFile::path());
            QFile::remove(ConfigFile::backupPath());
            // Each save backs up the file it finds. After the database save the first window save
            // puts only the connection settings into the backup; the second adds the window keys.
            ASSERT_TRUE(ConfigFile::saveDatabaseSettings(db));
            ASSERT_TRUE(ConfigFile::save(sample()));
            ASSERT_TRUE(ConfigFile::save(sample())); // the backup has the window state too
            const QByteArray bak = read(ConfigFile::backupPath());
            ASSERT_TRUE(bak.contains("password=s3cret"));
            write(ConfigFile::path(), content);
            m_log.clear();
            step.second();
            // The cut content parses, so a check for validity alone would have let it replace the
            // complete backup.
            EXPECT_EQ(bak, read(ConfigFile::backupPath()));
            EXPECT_TRUE(m_log.text().contains(QStringLiteral("lacks the database connection settings")))
                << m_log.text().toStdString();
            // The file has them back, with the window state of the save when there was one.
            QSettings file(ConfigFile::path(), QSettings::IniFormat);
            EXPECT_EQ(db.password, file.value(QStringLiteral("database/password")).toString());
            EXPECT_EQ(db.user, file.value(QStringLiteral("database/user")).toString());
            // Mode 4 is in the backup and in the sample, so it is expected whether the step only
            // read the settings or saved them.
            EXPECT_EQ(4, file.value(QStringLiteral("settings/mainwindow/window_mode")).toInt());
        }
    }

    // Without a backup that has them, such a file is used and saved as it is, and backed up.
    QFile::remove(ConfigFile::backupPath());
    write(ConfigFile::path(), "[database]\nhost=db.example\n");
    EXPECT_EQ(QStringLiteral("db.example"), ConfigFile::loadDatabaseSettings().host);
    EXPECT_TRUE(ConfigFile::save(sample()));
    // The backup holds the bytes from before the save, without the window keys the save then
    // added.
    EXPECT_EQ(QByteArray("[database]\nhost=db.example\n"), read(ConfigFile::backupPath()));
}

TEST_F(ConfigFileTest, ValidityBackupAndLanguageAcrossSaves)
{
    // A file of blanks parses and counts as valid, unlike an empty name or a path with no file.
    write(ConfigFile::path(), "  \n ");
    EXPECT_TRUE(ConfigFile::isValid(ConfigFile::path()));
    EXPECT_FALSE(ConfigFile::isValid(QString()));
    EXPECT_FALSE(ConfigFile::isValid(ConfigFile::path() + QStringLiteral(".missing")));

    write(ConfigFile::path(), "[settings]\nlanguage=rus\n");
    const QByteArray before = read(ConfigFile::path());
    ConfigFile::save(sample());
    EXPECT_EQ(before, read(ConfigFile::backupPath()));
    // After the second save the language has come through two rewrites of the file, although
    // sample() carries another one.
    ConfigFile::save(sample());
    ConfigSettings back;
    ConfigFile::load(back);
    EXPECT_EQ(QStringLiteral("rus"), back.language);
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("BACKUP START: ") + ConfigFile::backupPath() + QStringLiteral(" \n")));
    EXPECT_TRUE(m_log.text().contains(QStringLiteral("~BACKUP END: ") + ConfigFile::backupPath()));

    // With both files gone there is no earlier language to keep, so a language key could only come
    // from the save itself.
    QFile::remove(ConfigFile::path());
    QFile::remove(ConfigFile::backupPath());
    ConfigFile::save(sample());
    QSettings file(ConfigFile::path(), QSettings::IniFormat);
    EXPECT_FALSE(file.contains(QStringLiteral("settings/language")));
}

TEST_F(ConfigFileTest, DebugSwitchesAreReadOnceAndWrittenUnderTheKeysTheyAreReadFrom)
{
    {
        // The inner scope matters: QSettings writes its changes out at the latest when it is
        // destroyed, which has to happen before the file is loaded below.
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
    // Not set above, so it keeps the default that DebugSettings starts with.
    EXPECT_TRUE(d.logError);
    EXPECT_FALSE(d.showOnPlaybackOnly);
    EXPECT_EQ(QStringLiteral("CONFIG LOGIN"), d.facilityClasses);

    // Changes the file behind the cache: the next call still returns the old false, and only
    // resetCache() makes the new content count. The value 1 is read as true, like the word.
    write(ConfigFile::path(), "[debug]\nenable_log=1\nlogwarn=true\n");
    EXPECT_FALSE(ConfigFile::loadDebugSettings().enableLog); // cached for the run
    ConfigFile::resetCache();
    EXPECT_TRUE(ConfigFile::loadDebugSettings().enableLog);
    EXPECT_TRUE(ConfigFile::loadDebugSettings().logWarn);
}

TEST_F(ConfigFileTest, DatabaseSettingsHaveDefaultsAndAreStoredOwnerOnly)
{
    const DatabaseSettings defaults = ConfigFile::loadDatabaseSettings();
    // A freshly constructed struct supplies the expected user and password, so these are not
    // repeated here as literals.
    const DatabaseSettings expected;
    EXPECT_EQ(QStringLiteral("localhost"), defaults.host);
    EXPECT_EQ(9797, defaults.port);
    EXPECT_EQ(QStringLiteral("quorel_db"), defaults.name);
    EXPECT_EQ(expected.user, defaults.user);
    EXPECT_EQ(expected.password, defaults.password);

    DatabaseSettings db;
    db.port = 9898;
    db.name = QStringLiteral("other_db");
    db.password = QStringLiteral("s3cret");
    ConfigFile::saveDatabaseSettings(db);
    const DatabaseSettings back = ConfigFile::loadDatabaseSettings();
    EXPECT_EQ(9898, back.port);
    EXPECT_EQ(QStringLiteral("other_db"), back.name);
    EXPECT_EQ(QStringLiteral("s3cret"), back.password);
    // The mask is needed because QFileInfo also reports separate flags for the current user, which
    // would spoil a direct comparison. What remains must be exactly read and write for the owner,
    // with nothing for group or others.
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
    // Saved twice: the first save copies the file with the password to the backup, the second
    // replaces a backup that already exists. Both ways must keep it closed to others.
    ConfigFile::save(window);
    ConfigFile::save(window);
    EXPECT_TRUE(ownerOnly(ConfigFile::path()));
    EXPECT_TRUE(ownerOnly(ConfigFile::backupPath()));
    // Emptied, so that the password read back below can only have come from the backup.
    write(ConfigFile::path(), "");
    EXPECT_TRUE(ConfigFile::restoreFromBackup());
    EXPECT_EQ(QStringLiteral("s3cret"), ConfigFile::loadDatabaseSettings().password);
    EXPECT_TRUE(ownerOnly(ConfigFile::path()));
}

} // namespace
