#pragma once
// The guard of MissingTargetGuard.h for a gtest main: a warning during a test fails it.

#include "MissingTargetGuard.h"

#include <gtest/gtest.h>

inline void installMissingTargetGtestGuard()
{
    installMissingTargetGuard([](const QString& message) {
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
            ADD_FAILURE() << "Qt warns of a missing target: " << message.toStdString();
        }
    });
}
