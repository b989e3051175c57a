/*
 * Turns QIntValidator's Intermediate answer, which it also gives for empty text, into Invalid, so
 * unfinished input is refused.
 */
#include "QBlockedIntValidator.h"

QBlockedIntValidator::QBlockedIntValidator(int bottom, int top, QObject* parent)
    : QIntValidator(bottom, top, parent)
{
}

QValidator::State QBlockedIntValidator::validate(QString& input, int& pos) const
{
    const State state = QIntValidator::validate(input, pos);
    return state == Intermediate ? Invalid : state;
}
