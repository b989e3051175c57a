#pragma once
// Captures the process-wide log in a file of the test's own, in the temporary folder
// that TMPDIR names (where a crash's last lines go too).

#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <ostream>
#include <string>

#include <unistd.h>

class TestLog
{
public:
    TestLog()
        : m_path(QFile::encodeName(QDir::tempPath()).toStdString() + "/quorel_appdb_test_" + std::to_string(::getpid())
                 + "_" + std::to_string(++counter()) + ".log")
    {
        QFile::remove(QString::fromStdString(m_path));
        SetLogger(std::make_unique<Logger>(m_path, LOG_ALL_LEVELS, false));
    }
    ~TestLog()
    {
        SetLogger(nullptr);
        QFile::remove(QString::fromStdString(m_path));
    }
    std::string path() const { return m_path; }
    QString text() const
    {
        QFile f(QString::fromStdString(m_path));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    void clear()
    {
        SetLogger(nullptr);
        QFile::remove(QString::fromStdString(m_path));
        SetLogger(std::make_unique<Logger>(m_path, LOG_ALL_LEVELS, false));
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::string m_path;
};

// Readable failure messages for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
