#pragma once
// A database of the test's own on the project's PostgreSQL (localhost:9797):
// created with the schema when the test program starts, emptied before each
// test, dropped when the program ends. It belongs to the tests' role
// (TestDbRole.h), so the test connects the way the client does: as a role
// without superuser rights, with a password, over TCP.

#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "TestDbRole.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <unistd.h>

class TestDatabase : public ::testing::Environment
{
public:
    static DatabaseSettings settings()
    {
        return TestDbRole::settings(QStringLiteral("quorel_test_%1").arg(::getpid()));
    }

    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test";
            static char* argv[] = {name, nullptr};
            m_app = new QCoreApplication(argc, argv);
        }
        const DatabaseSettings s = settings();
        QString error;
        ASSERT_TRUE(TestDbRole::dropDatabase(s.name, &error)) << error.toStdString();
        ASSERT_TRUE(admin(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8'").arg(s.name)));
        ASSERT_TRUE(DatabaseManager::open(s));
        QFile schema(QString::fromLocal8Bit(qgetenv("QUOREL_SOURCE_DIR")) + QStringLiteral("/resources/database/schema.sql"));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        QSqlQuery q;
        ASSERT_TRUE(q.exec(QString::fromUtf8(schema.readAll()))) << q.lastError().text().toStdString();
    }

    void TearDown() override
    {
        DatabaseManager::close();
        QString error;
        if (!TestDbRole::dropDatabase(settings().name, &error)) {
            ADD_FAILURE() << error.toStdString();
        }
        delete m_app;
        m_app = nullptr;
    }

    // Empties every table and restarts the ids.
    static void reset()
    {
        QSqlQuery q;
        ASSERT_TRUE(q.exec(QStringLiteral(
            "TRUNCATE public.\"Users\", public.\"UserRights\", public.\"Devices\", public.\"Channels\", "
            "public.\"Settings\", public.\"ViewLayouts\", public.\"ViewLayoutCells\", public.\"Views\", "
            "public.\"ViewCameras\" RESTART IDENTITY")))
            << q.lastError().text().toStdString();
    }

    // One value of a statement run directly (test inspection).
    static QVariant scalar(const QString& sql)
    {
        QSqlQuery q;
        if (!q.exec(sql) || !q.next()) {
            return QVariant();
        }
        return q.value(0);
    }

    static bool run(const QString& sql)
    {
        QSqlQuery q;
        return q.exec(sql);
    }

private:
    static bool admin(const QString& sql)
    {
        QString error;
        const bool ok = TestDbRole::exec(sql, &error);
        if (!ok) {
            ADD_FAILURE() << error.toStdString();
        }
        return ok;
    }

    QCoreApplication* m_app = nullptr;
};
