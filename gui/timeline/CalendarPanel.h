#pragma once

// The calendar at the left of the timeline panel: a month grid whose days with
// records are white and the others grey, and a time and a date edit that follow the
// playback cursor and let the user type a position. The days with records come from
// the timeline service, which is told the month shown.

#include "CalendarInfo.h"
#include "FieldTyping.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFrame>

#include <memory>

class CalendarWidgetEx;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QTimeEdit;

class CalendarPanel : public QFrame
{
    Q_OBJECT

public:
    explicit CalendarPanel(QWidget* parent = nullptr);
    ~CalendarPanel() override;

    // Queued both ways: the service's calendarUpdated(CalendarInfo) to updateCalendar,
    // monthSelected to its setCurrentCalendarMonth(int, int).
    void setTimelineService(QObject* service);

    bool isCalendarEmpty() const { return m_calendar.years.empty(); }
    bool hasRecords(const QDate& date) const;
    // Writes the days with records of the months first to last (1 to 12) of every year
    // of a calendar to the log at DEBUG level, a line per month and a line per day.
    static void dumpCalendar(const CalendarInfo& calendar, int firstMonth, int lastMonth);
    QDateTime dateTime() const { return m_time; }

    CalendarWidgetEx* calendarWidget() const { return m_grid; }
    QTimeEdit* timeEdit() const { return m_timeEdit; }
    QDateEdit* dateEdit() const { return m_dateEdit; }

signals:
    void positionSelected(qlonglong posMsec, bool update);
    void intervalSelected(QDateTime begin, QDateTime end);
    void monthSelected(int y, int m);
    void dateClicked(QDate date);
    void lastDateWithRecords(QDate date);

public slots:
    void setDateTime(QDateTime dt, qlonglong timezone = 0, QString dbgFrom = QString());
    void updateCalendar(CalendarInfo calendar);
    void onCalendarPageChanged(int year, int month);
    void onCalendarDateChanged(const QDate& date);
    void onDateTimeEditsChanged();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void setupGrid();
    void updateMonthFormats(int year, int month);
    void holdWhileTyped(QDateTimeEdit* edit);
    void giveUpTyping();

    CalendarInfo m_calendar;
    QDateTime m_time;
    // The edits' typing. While the operator types in one, from the first key to Enter or
    // the focus leaving, the running position is not written over what is being typed,
    // and the last one held back is shown when the typing ends. Goes before the edits,
    // which lose the focus while the frame's part goes, and a focused one then says its
    // editing has finished.
    FieldTyping m_typing;
    QDateTime m_heldPosition;
    // The running position last given, which typing given up shows again.
    QDateTime m_position;
    // The day the timeline shows: the running position's, or the one a click opened
    // since. The grid selects no other.
    QDate m_dayShown;
    QColor m_headerText;
    QColor m_headerBackground;
    QColor m_selectionFill;
    QColor m_secondColor;
    QColor m_recordsText;
    QColor m_noRecordsText;
    QColor m_dayBackground;
    QLabel* m_title = nullptr;
    QTimeEdit* m_timeEdit = nullptr;
    QDateEdit* m_dateEdit = nullptr;
    CalendarWidgetEx* m_grid = nullptr;
};
