#pragma once

#include <QIntValidator>

// An integer validator without intermediate states: only complete acceptable numbers
// can be typed.
class QBlockedIntValidator : public QIntValidator
{
    Q_OBJECT

public:
    QBlockedIntValidator(int bottom, int top, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};
