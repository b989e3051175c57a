#pragma once
// A day of the timeline's calendar clicked as by hand, for the window tests and
// their walks.

#include "CalendarWidgetEx.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QTableView>
#include <QTest>

// Clicks the calendar grid's cell of `date`, its month turned to first; false when
// the grid shows no such cell (nothing clicked).
inline bool clickCalendarDay(CalendarWidgetEx* grid, const QDate& date)
{
    if (grid->yearShown() != date.year() || grid->monthShown() != date.month()) {
        grid->setCurrentPage(date.year(), date.month());
    }
    auto* table = grid->findChild<QTableView*>();
    if (!table || !table->isVisibleTo(grid)) {
        return false;
    }
    QAbstractItemModel* model = table->model();
    // The cells run week by week below the weekday names; the first "1" is the shown
    // month's first day.
    int first = -1;
    for (int row = 1; row < model->rowCount() && first < 0; ++row) {
        for (int column = 0; column < model->columnCount() && first < 0; ++column) {
            if (model->index(row, column).data().toInt() == 1) {
                first = row * model->columnCount() + column;
            }
        }
    }
    if (first < 0) {
        return false;
    }
    const int cell = first + date.day() - 1;
    const QModelIndex index = model->index(cell / model->columnCount(), cell % model->columnCount());
    const QRect rect = table->visualRect(index);
    if (index.data().toInt() != date.day() || rect.isEmpty()) {
        return false;
    }
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}
