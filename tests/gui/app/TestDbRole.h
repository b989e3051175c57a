#pragma once
// The role the tests and benchmarks make their throw-away databases with.
// scripts/db.sh start keeps it on the project's PostgreSQL: it may create databases
// (and drop the ones it created) and nothing more, and its generated password is in
// an owner-only file under the cluster folder, which is read here.

#include "ConfigFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QThread>

#include <cstdio>

namespace TestDbRole {

inline QString passwordFile()
{
    const QByteArray file = qgetenv("QUOREL_TEST_DB_PASSWORD_FILE");
    if (!file.isEmpty()) {
        return QString::fromLocal8Bit(file);
    }
    const QByteArray root = qgetenv("QUOREL_PGROOT");
    return (root.isEmpty() ? QStringLiteral("/var/tmp/quorel-pg") : QString::fromLocal8Bit(root))
        + QStringLiteral("/test-role.password");
}

// The connection to DATABASE as the test role; the password is empty when its file
// cannot be read, and *error says why.
inline DatabaseSettings settings(const QString& database, QString* error = nullptr)
{
    DatabaseSettings s;
    s.user = QStringLiteral("quorel_test");
    s.name = database;
    const QByteArray port = qgetenv("QUOREL_DB_PORT");
    if (!port.isEmpty()) {
        s.port = port.toInt();
    }
    QFile file(passwordFile());
    if (file.open(QIODevice::ReadOnly)) {
        s.password = QString::fromUtf8(file.readLine(256)).trimmed();
    }
    if (s.password.isEmpty() && error) {
        *error = QStringLiteral("cannot read the test role's password from %1 (scripts/db.sh start, run as root, "
                                "writes it)")
                     .arg(file.fileName());
    }
    return s;
}

// Runs one statement as the test role in the "postgres" database (creating and
// dropping the test's own database); *error gets the reason of a failure.
inline bool exec(const QString& sql, QString* error)
{
    const QString name = QStringLiteral("quorel_test_role");
    error->clear();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const DatabaseSettings s = settings(QStringLiteral("postgres"), error);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.name);
        if (!db.open()) {
            *error = QStringLiteral("cannot reach PostgreSQL as %1: %2%3")
                         .arg(s.user, db.lastError().text(), error->isEmpty() ? QString() : QStringLiteral("; ") + *error);
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok) {
                *error = sql + QStringLiteral(": ") + q.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Drops a database the test role made, with whatever sessions are still in it.
// WITH (FORCE) ends only sessions of roles the test role may signal: an autovacuum
// worker busy in the database belongs to none and makes it fail, where a plain DROP
// stops the worker itself (and fails on a session of ours). So both, in turn, for a
// minute at most; *error gets the last reason.
inline bool dropDatabase(const QString& database, QString* error)
{
    const QString drop = QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(database);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (exec(drop + QStringLiteral(" WITH (FORCE)"), error) || exec(drop, error)) {
            return true;
        }
        if (timer.elapsed() > 60000) {
            return false;
        }
        QThread::msleep(200);
    }
}

// For benchmarks and tools: a step's failure with its reason on standard error.
inline bool reported(bool ok, const QString& error)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    }
    return ok;
}

inline bool execReporting(const QString& sql)
{
    QString error;
    return reported(exec(sql, &error), error);
}

inline bool dropDatabaseReporting(const QString& database)
{
    QString error;
    return reported(dropDatabase(database, &error), error);
}

} // namespace TestDbRole
