/*
 * Paints the month grid cell by cell: days outside the month shown are left blank, unselected ones
 * go to the base class, and the selected one is drawn here as a box with its number.
 */
#include "CalendarWidgetEx.h"

#include <QPainter>
#include <QTextCharFormat>

CalendarWidgetEx::CalendarWidgetEx(QWidget* parent) : QCalendarWidget(parent) {}

void CalendarWidgetEx::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    if (date.month() != monthShown() || date.year() != yearShown()) {
        return;
    }
    if (date != selectedDate()) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    const QRect box = rect.adjusted(5, 0, -5, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_selectionColor);
    painter->drawRoundedRect(box, 2, 2, Qt::AbsoluteSize);
    // Brings back the pen from before the box, as text drawn with NoPen would not show.
    painter->restore();
    if (dateTextFormat(date).foreground().color() == m_markerColor) {
        painter->setPen(m_markerColor);
    }
    painter->drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(date.day()));
}
