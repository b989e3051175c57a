/*
 * Gives each test a fresh database in which bob is logged in, and helpers that read, grow or
 * shrink the layouts his session holds. The order in SetUp matters: the users go in after the
 * reset, and bob must exist before the login. A failed assertion in SetUp keeps the test body from
 * running, while one in storeLayoutCount only leaves that helper.
 */
#pragma once
// A logged-in user of the test database with the eleven stored predefined layouts,
// and the widgets' skin, for the layout dialog and panel tests.

#include "CameraLayout.h"
#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "ShellTestSupport.h"
#include "TestDatabase.h"
#include "UserSession.h"

#include <gtest/gtest.h>

class LayoutSessionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useProgramSkin();
        CameraLayout::setMaxResolution(6);
        TestDatabase::reset();
        int id = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")),
                                                           QString(), 0), id));
        ASSERT_TRUE(DatabaseManager::addUser(UserRecord(QStringLiteral("bob"), UserSession::hashPassword(QStringLiteral("right")),
                                                        QStringLiteral("bob@x"), 0), 2));
        ASSERT_TRUE(session.login(QStringLiteral("bob"), false, QStringLiteral("right")));
        session.update(false);
        ASSERT_EQ(11, session.userLayouts().size());
    }

    QList<CameraLayout> storedLayouts() const
    {
        QList<CameraLayout> out;
        for (const ViewLayoutRecord& record : session.userLayouts()) {
            out.append(CameraLayout(record));
        }
        return out;
    }

    // Stores layouts of the user until there are count (or removes the last ones).
    void storeLayoutCount(int count)
    {
        QList<ViewLayoutRecord> have = session.userLayouts();
        for (int i = have.size(); i < count; ++i) {
            // The first argument cycles through 2 to 5, below the maximum of 6 from SetUp: growing
            // from 11 layouts, i = 11 gives 5 and i = 12 gives 2.
            CameraLayout layout(2 + i % 4, QStringLiteral("extra %1").arg(i));
            ASSERT_TRUE(DatabaseManager::addLayout(session.userId(), true, layout.toViewLayoutRecord()));
        }
        // At most one of the two loops does work. The list is a copy taken before the changes, so
        // its indexes stay valid while rows go.
        for (int i = have.size() - 1; i >= count; --i) {
            ASSERT_TRUE(DatabaseManager::deleteLayout(session.userId(), have.at(i).uuid));
        }
        session.updateUserLayouts(false);
        ASSERT_EQ(count, session.userLayouts().size());
    }

    static int storedRows(const QString& table)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"%1\"").arg(table)).toInt();
    }

    UserSession session{0};
};
