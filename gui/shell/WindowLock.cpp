/*
 * Filters the events of the whole application while installed, so locked keys are stopped in
 * whichever of its windows they arrive. Close requests are refused for the one guarded window
 * alone. Staying on top is set separately and works with or without the filter. The application
 * object must exist when the filter is installed and still exist when it is removed.
 */
#include "WindowLock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

WindowLock::WindowLock(QWidget* window)
    : QObject(nullptr)
    , m_window(window)
{
}

WindowLock::~WindowLock()
{
    if (m_installed) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool WindowLock::install()
{
    if (!m_installed) {
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
    return true;
}

void WindowLock::remove()
{
    if (m_installed) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_installed = false;
    }
}

void WindowLock::setTopMost(bool topMost)
{
    // The guarded pointer turns null once the window is deleted, which ends the call here. So does
    // a flag that already has the wanted value, which spares a new native window.
    if (!m_window || m_window->testAttribute(Qt::WA_DontShowOnScreen) ||
        m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost) {
        return;
    }
    // Changing the flags re-creates the native window, which hides it.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    if (visible) {
        m_window->show();
    }
}

bool WindowLock::isLockedCombination(int key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F4:
    case Qt::Key_Delete:
        // Further modifiers do not matter: Ctrl+Alt+Delete is held back for its Alt, while Ctrl+F4
        // passes. Shift+Alt+Tab arrives as Backtab.
        return alt;
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Meta:
        return true;
    case Qt::Key_Escape:
        return ctrl || alt;
    default:
        return false;
    }
}

bool WindowLock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        // The three event types above all carry a QKeyEvent, which the cast depends on.
        const QKeyEvent* key = static_cast<const QKeyEvent*>(event);
        if (isLockedCombination(key->key(), key->modifiers())) {
            return true;
        }
        break;
    }
    case QEvent::Close:
        // The window manager's request (Alt+F4 handled by it, its close button); the
        // program's own close() is not spontaneous and goes through.
        if (watched == m_window && event->spontaneous()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
