#pragma once
// Stand-in until the views area brings the grid of tiles: what the window and the
// dock ask of a view.

#include <QString>
#include <QWidget>

class CamerasView : public QWidget
{
    Q_OBJECT

public:
    explicit CamerasView(QWidget* parent = nullptr) : QWidget(parent) {}

    bool isAlarmViewState() const { return m_alarm; }
    void setAlarmViewState(bool alarm) { m_alarm = alarm; }

signals:
    void alarmMessageRequested(QString message);

private:
    bool m_alarm = false;
};
