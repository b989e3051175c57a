#include "CalendarPanel.h"

#include "CalendarWidgetEx.h"
#include "TimelineFormParts.h"

#include "Conversions.h"
#include "Logging.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int CELL_WIDTH = 28;
constexpr int CELL_HEIGHT = 13;

}  // namespace

CalendarPanel::CalendarPanel(QWidget* parent) : QFrame(parent)
{
    setupUi();
    m_timeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time.setTimeSpec(Qt::UTC);

    m_headerText = QColor("#1e89fe");
    m_headerBackground = QColor(Qt::transparent);
    m_selectionFill = QColor("#0052c7");
    m_secondColor = QColor(Qt::black);
    m_recordsText = QColor(Qt::white);
    m_noRecordsText = QColor("#808080");
    m_dayBackground = QColor(Qt::transparent);
    m_grid->setSelectionColor(m_selectionFill);
    m_grid->setSecondColor(m_secondColor);
    m_grid->setMarkerColor(m_recordsText);
    setupGrid();

    // Before the edits are connected: the current time is shown, not selected. The
    // timeline carries the recorders' wall-clock times marked as UTC; until a recorder's
    // time arrives, this one's wall clock is the nearest to it, and it is the day the
    // grid and the timeline show.
    m_calendar = CalendarInfo();
    updateMonthFormats(m_grid->yearShown(), m_grid->monthShown());
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime now(local.date(), local.time(), Qt::UTC);
    m_dateEdit->setDate(now.date());
    m_timeEdit->setTime(now.time());
    m_time = now;
    m_position = now;
    m_dayShown = now.date();
    m_grid->setSelectedDate(now.date());

    connect(m_grid, SIGNAL(currentPageChanged(int, int)), this, SLOT(onCalendarPageChanged(int, int)));
    connect(m_grid, SIGNAL(clicked(QDate)), this, SLOT(onCalendarDateChanged(QDate)));
    connect(&m_typing, &FieldTyping::changed, this, &CalendarPanel::onDateTimeEditsChanged);
    // Enter or the focus leaving ends the typing: what was typed goes out as the
    // position, and the field shows the running one again.
    connect(&m_typing, &FieldTyping::typed, this, [this] {
        onDateTimeEditsChanged();
        const QDateTime held = m_heldPosition;
        m_heldPosition = QDateTime();
        if (held.isValid()) {
            setDateTime(held);
        }
    });
    holdWhileTyped(m_timeEdit);
    holdWhileTyped(m_dateEdit);

    emit monthSelected(m_grid->yearShown(), m_grid->monthShown());
    updateMonthFormats(m_grid->yearShown(), m_grid->monthShown());
}

CalendarPanel::~CalendarPanel() = default;

void CalendarPanel::holdWhileTyped(QDateTimeEdit* edit)
{
    // What is typed goes out once, when the operator is done with the field: a half-typed
    // time is no place to seek to. Up and Down step a whole value, which goes out at
    // once, and after them the field follows the running position at once.
    m_typing.watch(edit);
    // Escape gives the typing up.
    edit->installEventFilter(this);
}

bool CalendarPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_typing.typedIn() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        giveUpTyping();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void CalendarPanel::giveUpTyping()
{
    // Nothing of what was typed goes out: the field shows the running position again,
    // and with it in place the focus leaving has nothing left to report.
    m_typing.dropTyping();
    m_heldPosition = QDateTime();
    m_time = QDateTime();
    setDateTime(m_position);
}

void CalendarPanel::setTimelineService(QObject* service)
{
    connect(service, SIGNAL(calendarUpdated(CalendarInfo)), this, SLOT(updateCalendar(CalendarInfo)),
            Qt::QueuedConnection);
    connect(this, SIGNAL(monthSelected(int, int)), service, SLOT(setCurrentCalendarMonth(int, int)),
            Qt::QueuedConnection);
    // The month shown was announced before the service was known.
    emit monthSelected(m_grid->yearShown(), m_grid->monthShown());
}

void CalendarPanel::setupUi()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CalendarPanel"));
    }
    resize(475, 291);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    QFrame* titleFrame = makeFormFrame(this, "titleFrame");
    titleFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleFrame->setProperty("class", QStringLiteral("TimelineTitleFrame"));
    auto* horizontalLayout = new QHBoxLayout(titleFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(titleFrame);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setProperty("class", QStringLiteral("TitleMain"));
    horizontalLayout->addWidget(m_title);
    horizontalLayout->addItem(new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(titleFrame);

    QFrame* workFrame = makeFormFrame(this, "workFrame");
    workFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    workFrame->setProperty("class", QStringLiteral("WorkFrame"));
    auto* verticalLayout2 = new QVBoxLayout(workFrame);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setSpacing(3);
    verticalLayout2->setContentsMargins(2, 2, 2, 2);

    QFrame* timeSetFrame = makeFormFrame(workFrame, "timeSetFrame");
    auto* horizontalLayout2 = new QHBoxLayout(timeSetFrame);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setSpacing(3);
    horizontalLayout2->setContentsMargins(0, 0, 0, 0);
    m_timeEdit = new QTimeEdit(timeSetFrame);
    m_timeEdit->setObjectName(QStringLiteral("timeEdit"));
    m_timeEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_timeEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_timeEdit->setSpecialValueText(QString());
    m_timeEdit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_timeEdit->setProperty("class", QStringLiteral("TimeSet"));
    m_timeEdit->setTimeSpec(Qt::UTC);
    horizontalLayout2->addWidget(m_timeEdit);
    m_dateEdit = new QDateEdit(timeSetFrame);
    m_dateEdit->setObjectName(QStringLiteral("dateEdit"));
    m_dateEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_dateEdit->setAlignment(Qt::AlignCenter);
    m_dateEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_dateEdit->setSpecialValueText(QString());
    m_dateEdit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_dateEdit->setProperty("class", QStringLiteral("DateSet"));
    m_dateEdit->setTimeSpec(Qt::UTC);
    horizontalLayout2->addWidget(m_dateEdit);
    verticalLayout2->addWidget(timeSetFrame);

    m_grid = new CalendarWidgetEx(workFrame);
    m_grid->setObjectName(QStringLiteral("calendar"));
    m_grid->setMinimumSize(0, 0);
    m_grid->setFirstDayOfWeek(Qt::Monday);
    m_grid->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_grid->setDateEditEnabled(false);
    verticalLayout2->addWidget(m_grid);
    verticalLayout->addWidget(workFrame);

    retranslateUi();
}

void CalendarPanel::retranslateUi()
{
    setWindowTitle(tr("Frame"));
    m_title->setText(tr("CALENDAR"));
    m_timeEdit->setDisplayFormat(tr("HH:mm:ss"));
}

void CalendarPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
    QFrame::changeEvent(event);
}

void CalendarPanel::setupGrid()
{
    m_grid->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Ignored);
    if (auto* table = m_grid->findChild<QTableView*>()) {
        // Below the headers' own minimum, which the style derives from their font.
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            header->setSectionResizeMode(QHeaderView::Fixed);
            header->setMinimumSectionSize(1);
        }
        for (int i = 0; i < 7; ++i) {
            table->setColumnWidth(i, CELL_WIDTH);
            table->setRowHeight(i, CELL_HEIGHT);
        }
    }
    // Weekends look like the other weekdays.
    QTextCharFormat format = m_grid->weekdayTextFormat(Qt::Thursday);
    m_grid->setWeekdayTextFormat(Qt::Saturday, format);
    m_grid->setWeekdayTextFormat(Qt::Sunday, format);
    format.setForeground(m_headerText);
    format.setBackground(m_headerBackground);
    m_grid->setHeaderTextFormat(format);
}

namespace {

// A month's mask holds day d of the month in bit d.
bool dayHasRecords(uint32_t mask, int day)
{
    return day >= 0 && day < 32 && ((mask >> day) & 1u) != 0;
}

}  // namespace

void CalendarPanel::dumpCalendar(const CalendarInfo& calendar, int firstMonth, int lastMonth)
{
    for (const auto& entry : calendar.years) {
        for (int month = std::max(firstMonth, 1); month <= std::min(lastMonth, 12); ++month) {
            const uint32_t mask = entry.second[size_t(month - 1)];
            Logger::Log(LOG_DEBUG, "CalendarPanel", "MONTH = %d DAYS = %d", month, static_cast<int32_t>(mask));
            const QDate first(entry.first, month, 1);
            for (int day = 1; day <= first.daysInMonth(); ++day) {
                Logger::Log(LOG_DEBUG, "CalendarPanel", "DAY %s - %s",
                            QDate(entry.first, month, day).toString(QStringLiteral("dd")).toStdString(),
                            dayHasRecords(mask, day) ? "yes" : "no");
            }
        }
    }
}

bool CalendarPanel::hasRecords(const QDate& date) const
{
    if (!date.isValid()) {
        return false;
    }
    const auto it = m_calendar.years.find(date.year());
    if (it == m_calendar.years.end()) {
        return false;
    }
    return dayHasRecords(it->second[size_t(date.month() - 1)], date.day());
}

void CalendarPanel::updateMonthFormats(int year, int month)
{
    uint32_t mask = 0;
    const auto it = m_calendar.years.find(year);
    if (it != m_calendar.years.end() && month >= 1 && month <= 12) {
        mask = it->second[size_t(month - 1)];
    }
    QTextCharFormat withRecords;
    withRecords.setForeground(m_recordsText);
    withRecords.setBackground(m_dayBackground);
    QTextCharFormat withoutRecords;
    withoutRecords.setForeground(m_noRecordsText);
    withoutRecords.setBackground(m_dayBackground);
    const QDate first(year, month, 1);
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        m_grid->setDateTextFormat(QDate(year, month, day), dayHasRecords(mask, day) ? withRecords : withoutRecords);
    }
}

void CalendarPanel::updateCalendar(CalendarInfo calendar)
{
    m_calendar = calendar;
    updateMonthFormats(m_grid->yearShown(), m_grid->monthShown());
}

void CalendarPanel::onCalendarPageChanged(int year, int month)
{
    emit monthSelected(year, month);
    updateMonthFormats(year, month);
}

void CalendarPanel::onCalendarDateChanged(const QDate& date)
{
    const bool marked = m_grid->dateTextFormat(date).foreground().color() == m_recordsText;
    if (marked) {
        const QDateTime begin(m_grid->selectedDate(), QTime(0, 0), Qt::UTC);
        emit intervalSelected(Conversions::addMSecsUtc(begin, 0), Conversions::addMSecsUtc(begin.addDays(1), 0));
    }
    if (marked && hasRecords(date)) {
        m_dayShown = date;
        emit dateClicked(date);
        return;
    }
    // The click opens nothing (no records that day, or none known yet, as right after a
    // login): the grid, which selected the cell on its own, goes back to the day the
    // timeline and the date field show, on the page the operator is looking at.
    if (m_dayShown.isValid() && m_grid->selectedDate() != m_dayShown) {
        const int year = m_grid->yearShown();
        const int month = m_grid->monthShown();
        const QSignalBlocker quiet(m_grid);
        m_grid->setSelectedDate(m_dayShown);
        m_grid->setCurrentPage(year, month);
    }
}

void CalendarPanel::onDateTimeEditsChanged()
{
    // The field keeps the milliseconds of the running position it showed last, which
    // it does not show: typed over, they would move the ask off the second typed.
    const QTime shown = m_timeEdit->time();
    const QDateTime time(m_dateEdit->date(), QTime(shown.hour(), shown.minute(), shown.second()), Qt::UTC);
    // A typed position the rest of the timeline cannot use is not passed on.
    if (!Conversions::isValidUtc(time)) {
        return;
    }
    m_time = time;
    emit positionSelected(Conversions::addMSecsUtc(m_time, 0).toMSecsSinceEpoch(), false);
}

void CalendarPanel::setDateTime(QDateTime dt, qlonglong timezone, QString dbgFrom)
{
    Q_UNUSED(timezone);
    Q_UNUSED(dbgFrom);
    if (!dt.isValid()) {
        return;
    }
    const QDateTime t = Conversions::applyOffset(dt, 0);
    m_position = t;
    m_dayShown = t.date();
    QDateTimeEdit* const typedIn = m_typing.typedIn();
    if (typedIn != nullptr) {
        m_heldPosition = t;
    }
    if (t == m_time) {
        return;
    }
    const bool blocked = blockSignals(true);
    if (typedIn != m_dateEdit) {
        m_dateEdit->setDate(t.date());
    }
    if (typedIn != m_timeEdit) {
        m_timeEdit->setTime(t.time());
    }
    m_time = typedIn != nullptr ? QDateTime(m_dateEdit->date(), m_timeEdit->time(), Qt::UTC) : t;
    if (m_grid->selectedDate() != t.date()) {
        m_grid->setSelectedDate(t.date());
    }
    blockSignals(blocked);
}
