#pragma once
// The desktop's screens as the monitor windows need them: their geometries, the
// primary one, the one showing a widget, and a notice when their number changes.
// The program's instance follows Qt's screens; tests give a table of their own.

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

class MonitorScreens : public QObject
{
    Q_OBJECT

public:
    explicit MonitorScreens(QObject* parent = nullptr);

    virtual QList<QRect> geometries() const;
    virtual int primary() const;
    // The screen that shows the widget's centre; -1 for none.
    virtual int screenOf(const QWidget* widget) const;
    int count() const { return geometries().size(); }

signals:
    void screenCountChanged(int count);
};
