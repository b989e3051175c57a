#pragma once
// Qt's own warnings about a call, a connection or a property whose target is not there:
// a method, slot, signal or property name the meta-object system does not find, or a
// connection to a null object. The program logs them as errors (LogSetup); the tests and
// the acceptance runs fail on them. Header only, for the test programs' mains.

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

inline bool isMissingTargetWarning(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg) {
        return false;
    }
    static const char* const kinds[] = {
        "No such method",
        "No such slot",
        "No such signal",
        "invalid nullptr parameter",
        "Cannot connect",
        // QObject::property and QObject::setProperty on a declared property they cannot use
        "invalid or does not exist",
        "invalid, read-only or does not exist",
    };
    for (const char* kind : kinds) {
        if (message.contains(QLatin1String(kind))) {
            return true;
        }
    }
    return false;
}

// The program's log line for one of them begins so; the acceptance runs look for it.
#define QUOREL_MISSING_TARGET_PREFIX "Qt call without its target: "
