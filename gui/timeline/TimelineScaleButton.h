#pragma once

// A label of the timeline ruler: a push button that carries the time it stands for
// and reports right clicks.

#include <QDateTime>
#include <QPushButton>

class TimelineScaleButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QDateTime associatedTime READ associatedTime WRITE setAssociatedTime)

public:
    explicit TimelineScaleButton(QWidget* parent = nullptr);

    QDateTime associatedTime() const { return m_associatedTime; }
    void setAssociatedTime(const QDateTime& time) { m_associatedTime = time; }

signals:
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QDateTime m_associatedTime;
};
