/*
 * Builds a new case-sensitive expression for the given kind of field on each call.
 */
#include "ValidatorRegExp.h"

QRegExp makeValidatorRegExp(int kind)
{
    switch (kind) {
    case 0:
        return QRegExp(QStringLiteral("^[a-zA-Z][a-zA-Z0-9-_\\.]{3,}$"), Qt::CaseSensitive, QRegExp::RegExp);
    case 1:
        return QRegExp(QStringLiteral("^[a-zA-Z0-9-_\\.]{3,}$"), Qt::CaseSensitive, QRegExp::RegExp);
    case 2:
        // Each part runs from 0 to 255: 256 fits no branch as a whole, while 010 passes.
        return QRegExp(QStringLiteral("^((25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\.){3}(25[0-5]|2[0-4]\\d|[01]?\\d\\d?)$"),
                       Qt::CaseSensitive, QRegExp::RegExp);
    case 3:
        // Tested against a whole string, 65535 fits the first branch, while 65536, 70000 and 0 fit
        // none.
        return QRegExp(QStringLiteral("6553[0-5]|655[0-2]\\d|65[0-4]\\d{2}|6[0-4]\\d{3}|[1-5]\\d{4}|[1-9]\\d{0,3}"),
                       Qt::CaseSensitive, QRegExp::RegExp);
    default:
        return QRegExp();
    }
}
