#pragma once

// What is typed into a form's date and time fields is reported once the operator is
// done with the field, at Enter or the focus leaving it, as one value. A stock field
// reports it as each section fills up, and even with keyboard tracking off whenever
// Tab, the cursor keys or a click move on to another of its sections. An arrow key,
// PgUp/PgDn, the wheel or a spin button step a whole value: that ends the typing and
// is reported at once.

#include <QObject>

class QDateTimeEdit;
class QEvent;

class FieldTyping : public QObject
{
    Q_OBJECT

public:
    explicit FieldTyping(QObject* parent = nullptr);

    void watch(QDateTimeEdit* edit);
    // The field typed in, from the first key typed to the end of the typing; null when none.
    QDateTimeEdit* typedIn() const { return m_typedIn; }
    // Ends the typing; nothing of it is reported.
    void dropTyping() { m_typedIn = nullptr; }

signals:
    // The field's value changed other than by typing: stepped, or set by the form.
    void changed(QDateTimeEdit* edit);
    // The operator is done typing in the field, which now holds what was typed.
    void typed(QDateTimeEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDateTimeEdit* m_typedIn = nullptr;
};
