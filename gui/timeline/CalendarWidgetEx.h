#pragma once

// The month grid of the timeline's calendar: the selected day is a filled rounded
// box, and the days of the neighbouring months stay blank so that only the month
// shown can be read and clicked as having records.

#include <QCalendarWidget>
#include <QColor>

class CalendarWidgetEx : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit CalendarWidgetEx(QWidget* parent = nullptr);

    void setSelectionColor(const QColor& color) { m_selectionColor = color; }
    void setSecondColor(const QColor& color) { m_secondColor = color; }
    void setMarkerColor(const QColor& color) { m_markerColor = color; }
    QColor selectionColor() const { return m_selectionColor; }
    QColor markerColor() const { return m_markerColor; }

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;

private:
    QColor m_selectionColor;
    QColor m_secondColor;
    QColor m_markerColor;
};
