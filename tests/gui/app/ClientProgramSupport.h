#pragma once
// Runs the built quorel-client as a process of its own: under a program name and
// with a runtime folder of the test's own, a settings folder per copy (its
// settings file naming the test's database), the log read back, bounded waits.

#include "ConfigFile.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

#include <unistd.h>

#ifndef QUOREL_CLIENT_PROGRAM
#error "QUOREL_CLIENT_PROGRAM names the built program"
#endif

// Generous: the program runs under the sanitizers, on a shared machine.
constexpr int PROCESS_WAIT_MS = 90000;

// Sets (or, with a null value, removes) an environment variable for a scope;
// the copies started meanwhile inherit it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, QFile::encodeName(value));
        }
    }
    ~ScopedEnvironment()
    {
        if (m_was) {
            qputenv(m_name, m_previous);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_was;
    QByteArray m_previous;
};

// A settings file in the folder XDG_CONFIG_HOME would name (`configHome`) that names
// the database, written by the client's own settings code; false when it could not be.
inline bool writeClientSettings(const QString& configHome, const DatabaseSettings& db)
{
    QDir().mkpath(configHome);
    const ScopedEnvironment home("XDG_CONFIG_HOME", configHome);
    return ConfigFile::saveDatabaseSettings(db);
}

// The built program placed in `folder` under `name` (a hard link runs as its own
// name; another file system needs a copy), with the files it looks for beside it
// (skins, translations) linked there too. Its path; empty when it could not be placed.
inline QString placeProgramCopy(const QString& folder, const QString& name)
{
    const QFileInfo built(QStringLiteral(QUOREL_CLIENT_PROGRAM));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    if (::link(QFile::encodeName(built.absoluteFilePath()).constData(), QFile::encodeName(path).constData()) != 0) {
        if (!QFile::copy(built.absoluteFilePath(), path)) {
            return QString();
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QFileInfoList entries = QDir(built.absolutePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() != built.fileName()) {
            QFile::link(entry.absoluteFilePath(), folder + QLatin1Char('/') + entry.fileName());
        }
    }
    return path;
}

// The built program under a name of this test's own, in a folder of its own with
// the files it looks for beside it (skins, translations), and a runtime folder of
// the test's own for the single-instance channel (XDG_RUNTIME_DIR, set for this
// process and so for every copy it starts). The copies count each other by
// program name and find each other's channel: a client that the same user runs
// outside the test is neither counted nor answers.
class TestProgram
{
public:
    // The runtime folder is a short one of its own, as XDG_RUNTIME_DIR is, whatever
    // TMPDIR holds: a socket path has room for only 107 bytes.
    explicit TestProgram(const QString& root)
        : m_folder(root + QStringLiteral("/bin")),
          m_runtimeDir(QStringLiteral("/tmp/qrt-XXXXXX")),
          m_runtime(m_runtimeDir.path())
    {
        static int serial = 0;
        const QString name = QStringLiteral("quorel-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        m_path = placeProgramCopy(m_folder, name);
        EXPECT_FALSE(m_path.isEmpty()) << (m_folder + QLatin1Char('/') + name).toStdString();
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_runtimeVariable = std::make_unique<ScopedEnvironment>("XDG_RUNTIME_DIR", m_runtime);
    }

    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_folder; }
    QString runtimeFolder() const { return m_runtime; }

private:
    QString m_folder;
    QTemporaryDir m_runtimeDir;
    QString m_runtime;
    QString m_path;
    std::unique_ptr<ScopedEnvironment> m_runtimeVariable;
};

class ClientCopy
{
public:
    // A settings folder under root whose settings file names the database.
    ClientCopy(const QString& root, const QString& name, const DatabaseSettings& db, bool enableLog = true)
        : m_config(root + QLatin1Char('/') + name), m_serial(++serial())
    {
        EXPECT_TRUE(writeClientSettings(m_config, db)) << ConfigFile::lastError().toStdString();
        if (!enableLog) {
            const ScopedEnvironment home("XDG_CONFIG_HOME", m_config);
            QSettings file(ConfigFile::path(), QSettings::IniFormat);
            file.setValue(QStringLiteral("debug/enable_log"), false);
            file.sync();
        }
    }

    ~ClientCopy()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(PROCESS_WAIT_MS);
        }
    }

    // Its XDG_CONFIG_HOME.
    QString configHome() const { return m_config; }
    QString folder() const { return m_config + QStringLiteral("/QuorelDirurodo"); }
    QString logPath() const { return folder() + QStringLiteral("/quorel-client.log"); }

    void start(const QString& program, const QString& workingDir = QString())
    {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The sanitizers' own leak report is the leak tests' business, not the process tests'.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_process->setProcessEnvironment(env);
        if (!workingDir.isEmpty()) {
            m_process->setWorkingDirectory(workingDir);
        }
        // Copies that share a settings folder keep their consoles apart.
        m_process->setStandardOutputFile(m_config + QStringLiteral("/stdout-%1.txt").arg(m_serial));
        m_process->setStandardErrorFile(consolePath());
        m_process->start(program, QStringList());
        ASSERT_TRUE(m_process->waitForStarted(PROCESS_WAIT_MS)) << program.toStdString();
    }

    QString log() const { return readAll(logPath()); }
    QString consoleErrors() const { return readAll(consolePath()); }

    // Waits (bounded) until the log holds the text; false when the copy ended or time ran out.
    bool waitForLog(const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < PROCESS_WAIT_MS) {
            if (log().contains(text)) {
                return true;
            }
            if (m_process->state() == QProcess::NotRunning) {
                return log().contains(text);
            }
            QThread::msleep(50);
        }
        return false;
    }

    void signal(int number) { ::kill(static_cast<pid_t>(m_process->processId()), number); }

    // Waits (bounded) for the end; the exit code, or -1 for a crash or no end.
    int waitForExit()
    {
        if (!m_process->waitForFinished(PROCESS_WAIT_MS) || m_process->exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return m_process->exitCode();
    }

    QProcess& process() { return *m_process; }

    static QString readAll(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }

private:
    static int& serial()
    {
        static int n = 0;
        return n;
    }
    QString consolePath() const { return m_config + QStringLiteral("/stderr-%1.txt").arg(m_serial); }

    QString m_config;
    int m_serial;
    std::unique_ptr<QProcess> m_process;
};
