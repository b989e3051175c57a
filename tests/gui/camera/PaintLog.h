/*
 * Counts, through an event filter on the whole application, the update requests delivered to one
 * window and the paint events of each object that gets one, from construction to destruction.
 */
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <map>

// The window's paint passes and the paint events of every widget in it.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    int passes = 0;
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && object == m_window) {
            ++passes;
        } else if (event->type() == QEvent::Paint) {
            ++paints[object];
        }
        // False passes the event on to its receiver, so counting does not alter the painting.
        return false;
    }

private:
    QWidget* m_window;
};
