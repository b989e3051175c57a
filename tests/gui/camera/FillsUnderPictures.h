#pragma once

#include "VideoWidget.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

// Counts the backgrounds a window fills where its live pictures stand. Qt fills
// a widget's background just before it hands the widget its paint event, over
// the event's region, when the widget is the window or has a ground of its own
// (filled automatically or by the style sheet) and is neither opaque nor told
// to skip it: each such paint event whose region meets a shown picture is a
// fill under (or over) that picture.
class FillsUnderPictures : public QObject
{
public:
    explicit FillsUnderPictures(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~FillsUnderPictures() override { qApp->removeEventFilter(this); }

    uint64_t fills = 0;
    // The widgets that filled, by class and object name.
    std::map<std::string, uint64_t> byWidget;

    static bool fillsItsGround(const QWidget* widget)
    {
        return (widget->isWindow() || widget->autoFillBackground() || widget->testAttribute(Qt::WA_StyledBackground)) &&
               !widget->testAttribute(Qt::WA_OpaquePaintEvent) && !widget->testAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_window.isNull()) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr || widget->window() != m_window || !fillsItsGround(widget)) {
            return false;
        }
        const QRegion filled =
            static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(m_window, QPoint(0, 0)));
        if (filled.intersects(pictures())) {
            ++fills;
            ++byWidget[std::string(widget->metaObject()->className()) + "#" + widget->objectName().toStdString()];
        }
        return false;
    }

private:
    // Where the window's video widgets show a picture now.
    QRegion pictures() const
    {
        QRegion shown;
        for (VideoWidget* video : m_window->findChildren<VideoWidget*>()) {
            if (video->isVisible() && video->paintedSerial() != 0) {
                shown += QRect(video->mapTo(m_window, QPoint(0, 0)), video->size());
            }
        }
        return shown;
    }

    QPointer<QWidget> m_window;
};
