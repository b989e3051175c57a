/*
 * Tells typing from stepping in date and time fields through one pointer, m_typedIn. A text edit
 * sets it to the field, which holds back changed() for that field until editingFinished turns the
 * whole edit into one typed(). A step clears it first, so its value goes out through changed() at
 * once.
 */
#include "FieldTyping.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

FieldTyping::FieldTyping(QObject* parent) : QObject(parent) {}

void FieldTyping::watch(QDateTimeEdit* edit)
{
    edit->setKeyboardTracking(false);
    // Typed keys edit the field's own line edit; stepping sets its value instead.
    if (auto* line = edit->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
        connect(line, &QLineEdit::textEdited, this, [this, edit] { m_typedIn = edit; });
    }
    edit->installEventFilter(this);
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, edit] {
        if (m_typedIn != edit) {
            emit changed(edit);
        }
    });
    connect(edit, &QAbstractSpinBox::editingFinished, this, [this, edit] {
        if (m_typedIn != edit) {
            return;
        }
        // Cleared before the signal, so a slot that sets this field's value gets changed() for it.
        m_typedIn = nullptr;
        emit typed(edit);
    });
}

bool FieldTyping::eventFilter(QObject* watched, QEvent* event)
{
    // Stepping ends the typing: what it gives is a whole value.
    if (watched == m_typedIn) {
        const QEvent::Type type = event->type();
        // The filter runs before the field handles the event, so the step's own value change is
        // already reported.
        if (type == QEvent::Wheel || type == QEvent::MouseButtonPress) {
            m_typedIn = nullptr;
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                m_typedIn = nullptr;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
