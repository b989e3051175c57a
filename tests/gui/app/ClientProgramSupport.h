#pragma once
// Runs the built quorel-client as a process of its own: a settings folder per copy
// (its settings file naming the test's database), the log read back, bounded waits.

#include "ConfigFile.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

#ifndef QUOREL_CLIENT_PROGRAM
#error "QUOREL_CLIENT_PROGRAM names the built program"
#endif

// Generous: the program runs under the sanitizers, on a shared machine.
constexpr int PROCESS_WAIT_MS = 90000;

class ClientCopy
{
public:
    // A settings folder under root whose settings file names the database.
    ClientCopy(const QString& root, const QString& name, const DatabaseSettings& db, bool enableLog = true)
        : m_config(root + QLatin1Char('/') + name)
    {
        QDir().mkpath(m_config);
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
        EXPECT_TRUE(ConfigFile::saveDatabaseSettings(db)) << ConfigFile::lastError().toStdString();
        if (!enableLog) {
            QSettings file(ConfigFile::path(), QSettings::IniFormat);
            file.setValue(QStringLiteral("debug/enable_log"), false);
            file.sync();
        }
        qputenv("XDG_CONFIG_HOME", previous);
    }

    ~ClientCopy()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(PROCESS_WAIT_MS);
        }
    }

    QString folder() const { return m_config + QStringLiteral("/QuorelDirurodo"); }
    QString logPath() const { return folder() + QStringLiteral("/quorel-client.log"); }

    void start(const QString& program = QStringLiteral(QUOREL_CLIENT_PROGRAM), const QString& workingDir = QString())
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
        m_process->setStandardOutputFile(m_config + QStringLiteral("/stdout.txt"));
        m_process->setStandardErrorFile(m_config + QStringLiteral("/stderr.txt"));
        m_process->start(program, QStringList());
        ASSERT_TRUE(m_process->waitForStarted(PROCESS_WAIT_MS)) << program.toStdString();
    }

    QString log() const { return readAll(logPath()); }
    QString consoleErrors() const { return readAll(m_config + QStringLiteral("/stderr.txt")); }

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
    QString m_config;
    std::unique_ptr<QProcess> m_process;
};
