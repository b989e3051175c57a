#pragma once
// Helpers of the layout widget tests: mouse gestures sent to a widget as the window
// system would send them, and the PNGs of the widgets in the build tree.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace LayoutTest {

inline void mouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapTo(target->window(), pos)),
                      QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void move(QWidget* target, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    mouse(target, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

// A move first, so that the press knows where the pointer came from.
inline void press(QWidget* target, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    move(target, pos);
    mouse(target, QEvent::MouseButtonPress, pos, button, button);
}

inline void release(QWidget* target, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// Press at from, a few moves to to (the last one twice: a gesture reads the position
// of the move before), release at to.
inline void drag(QWidget* target, const QPoint& from, const QPoint& to)
{
    press(target, from);
    const QPoint mid = (from + to) / 2;
    move(target, mid, Qt::LeftButton);
    move(target, to, Qt::LeftButton);
    move(target, to, Qt::LeftButton);
    release(target, to);
}

// The PNG of a widget, under <build>/screenshots/layouts/<name>.png.
inline QString savePng(QWidget* widget, const QString& name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/screenshots/layouts");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

}  // namespace LayoutTest
