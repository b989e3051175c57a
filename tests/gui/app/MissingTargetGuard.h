#pragma once
// The test programs' guard against calls, connections and properties that miss their
// target: installed in a main after the application object, it counts each such Qt
// warning, reports it (by default on standard error; a gtest main adds a failure to
// the running test) and makes the run's result a failure.

#include "../../../gui/app/QtMessageCheck.h"

#include <QMessageLogContext>
#include <QString>

#include <atomic>
#include <cstdio>
#include <functional>

namespace missingtarget {

inline std::atomic<int>& count()
{
    static std::atomic<int> n{0};
    return n;
}

inline QtMessageHandler& previous()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline std::function<void(const QString&)>& report()
{
    static std::function<void(const QString&)> r;
    return r;
}

// While above 0, misses are the test's own point (a connection shown to fail).
inline std::atomic<int>& expected()
{
    static std::atomic<int> n{0};
    return n;
}

inline void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (expected() == 0 && isMissingTargetWarning(type, message)) {
        ++count();
        std::fprintf(stderr, "MISSING TARGET: %s\n", qPrintable(message));
        if (report()) {
            report()(message);
        }
    }
    if (previous() != nullptr) {
        previous()(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

}  // namespace missingtarget

inline void installMissingTargetGuard(std::function<void(const QString&)> report = {})
{
    missingtarget::report() = std::move(report);
    missingtarget::previous() = qInstallMessageHandler(&missingtarget::handler);
}

// A scope in which a test makes misses on purpose: they are not counted.
class ExpectedMissingTargets
{
public:
    ExpectedMissingTargets() { ++missingtarget::expected(); }
    ~ExpectedMissingTargets() { --missingtarget::expected(); }
    ExpectedMissingTargets(const ExpectedMissingTargets&) = delete;
    ExpectedMissingTargets& operator=(const ExpectedMissingTargets&) = delete;
};

// The run's result: a failure once any such warning came, in a test or outside one.
inline int missingTargetResult(int result)
{
    return missingtarget::count() > 0 && result == 0 ? 1 : result;
}
