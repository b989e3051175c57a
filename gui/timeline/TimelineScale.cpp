/*
 * Draws the timeline's ruler: a row of date labels above a row of time labels with ticks, where
 * the labels are child buttons that zoom the view when clicked. update() takes the left edge's
 * time and the zoom, picks a scale step, prepares calendar lengths where months or years vary, and
 * computes the first mark of each row. Painting then walks from those marks to the right edge,
 * reusing buttons and adding more as needed. Label times are shifted by the time offset and
 * handled as UTC; a click adds the offset back before it emits the interval.
 * TimelineScale::update() hides QWidget::update(), so repaints are requested by the qualified
 * name.
 */
#include "TimelineScale.h"

#include "TimelineScaleButton.h"

#include "Logging.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>

#include <cmath>

namespace {

const char* const TIME_BUTTON_CLASS = "TimeScaleTimeButton";
const char* const DATE_BUTTON_CLASS = "TimeScaleDateButton";
// The seconds a label stands for, kept on its button at paint: the time row skips
// labels left of the line names, so a button's index is not its label's index.
const char* const INTERVAL_PROPERTY = "intervalSecs";
// Labels keep at least this many pixels apart where a row allows it.
constexpr double LABEL_SPACING = 60.0;
// Date labels start no further left than this; the view's line names lie below.
constexpr int DATE_LEFT_LIMIT = 125;
// Labels that would begin left of the limit are pulled to this x, so the label of the period
// already under way stays readable at the left.
constexpr int DATE_LEFT_EDGE = 119;

// Rounds down also for negative values, where a plain cast would round towards zero: -0.5 gives
// -1, so a mark before 1970 still lies at or left of the edge.
int floorToInt(double value)
{
    return static_cast<int>(std::floor(value));
}

}  // namespace

TimelineScale::TimelineScale(QWidget* parent, Timeline::Clock clock)
    : QFrame(parent)
    , m_clock(std::move(clock))
{
    // Must precede reset(), which calls update() and so looks up a step in the table.
    initScaleSteps();
    reset();
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(12);
    const int count = width() / static_cast<int>(LABEL_SPACING);
    for (int i = 0; i < count; ++i) {
        createLabelButton(true);
        if (i % 2 == 0) {
            createLabelButton(false);
        }
    }
    // Each row needs a button before its first paint.
    if (m_timeButtons.isEmpty()) {
        createLabelButton(true);
    }
    if (m_dateButtons.isEmpty()) {
        createLabelButton(false);
    }
}

TimelineScale::~TimelineScale() = default;

// Rows must stay in ascending order of step, because stepForZoom() stops at the first one that is
// large enough. The level selects how intervals are measured: 1 to 3 use fixed steps in both rows,
// 4 and 5 put days or weeks under real months, 6 puts months under years, and 7 puts years under
// ten-year spans.
void TimelineScale::initScaleSteps()
{
    struct Row {
        int step;
        int subTicks;
        const char* timeFormat;
        int dateStep;
        const char* dateFormat;
        int level;
    };
    // From level 6 on, step only decides when the row is chosen. 2419200 is 28 days, the shortest
    // month, and 29030400 is 336 days, less than a year, so real months and years come out at
    // least as wide as the label spacing at the zoom that selects them.
    static const Row rows[] = {
        {1, 4, "hh:mm:ss", 86400, "ddd, dd MMM yyyy", 1},
        {5, 5, "hh:mm:ss", 86400, "ddd, dd MMM yyyy", 1},
        {15, 3, "hh:mm:ss", 86400, "ddd, dd MMM yyyy", 1},
        {30, 6, "hh:mm:ss", 86400, "ddd, dd MMM yyyy", 1},
        {60, 4, "hh:mm", 86400, "ddd, dd MMM yyyy", 2},
        {300, 5, "hh:mm", 86400, "ddd, dd MMM yyyy", 2},
        {900, 3, "hh:mm", 86400, "ddd, dd MMM yyyy", 2},
        {1800, 6, "hh:mm", 86400, "ddd, dd MMM yyyy", 2},
        {3600, 4, "hh", 86400, "ddd, dd MMM yyyy", 3},
        {10800, 3, "hh", 86400, "ddd, dd MMM yyyy", 3},
        {21600, 6, "hh", 86400, "ddd, dd MMM yyyy", 3},
        {43200, 4, "hh", 86400, "ddd, dd MMM yyyy", 3},
        {86400, 4, "dd", 2419200, "MMMM yyyy", 4},
        {604800, 7, "dd", 2419200, "MMMM yyyy", 5},
        {2419200, 4, "MMM", 29030400, "yyyy", 6},
        {29030400, 4, "yyyy", 290304000, "yyyy", 7},
    };
    for (const Row& row : rows) {
        ScaleStep step;
        step.step = row.step;
        step.subTicks = row.subTicks;
        step.timeFormat = QString::fromLatin1(row.timeFormat);
        step.dateStep = row.dateStep;
        step.dateFormat = QString::fromLatin1(row.dateFormat);
        step.level = row.level;
        step.timeSpec = Qt::UTC;
        m_steps.append(step);
    }
}

// Returns to the current time at one pixel per second and forgets the zoom-back interval. The time
// offset falls back to 0 as well, so a caller that needs one must set it again.
void TimelineScale::reset()
{
    m_startTime = m_clock().toLocalTime();
    m_timeOffset = 0;
    m_firstTimeMark = 0;
    m_firstDateMark = 0;
    m_pixPerSecond = 1.0;
    m_currentStep = ScaleStep();
    m_monthLengths.clear();
    m_yearLengths.clear();
    m_decadeLengths.clear();
    m_firstMonthStart = QDateTime();
    m_firstYearStart = QDateTime();
    m_firstDecadeStart = QDateTime();
    m_lastZoomedLabelTime = QDateTime();
    m_zoomBackStart = QDateTime();
    m_zoomBackEnd = QDateTime();
    update(m_startTime, 1.0);
    QWidget::update();
}

// The ruler owns the button as its Qt parent. It stays hidden until a paint gives it a place and a
// text.
TimelineScaleButton* TimelineScale::createLabelButton(bool timeRow)
{
    auto* button = new TimelineScaleButton(this);
    button->hide();
    button->setProperty("class", QString::fromLatin1(timeRow ? TIME_BUTTON_CLASS : DATE_BUTTON_CLASS));
    connect(button, &TimelineScaleButton::clicked, this, &TimelineScale::zoomTimelineToTimeLabel);
    connect(button, &TimelineScaleButton::rightClicked, this, &TimelineScale::zoomTimelineBack);
    (timeRow ? m_timeButtons : m_dateButtons).append(button);
    return button;
}

// The first marks and calendar lengths are computed from the offset in update(), so they follow a
// new value at the next update() and not here.
void TimelineScale::setTimeOffset(double seconds)
{
    m_timeOffset = seconds;
    QWidget::update();
}

// Picks the smallest step that spans at least 60 px. At 1 pixel per second the threshold is 60 s,
// so 1, 5, 15 and 30 are passed over and the 60 s row is taken. At 0.01 the threshold is 6000 s,
// which gives 10800 s and labels 108 px apart. Beyond the largest step the last row is used.
TimelineScale::ScaleStep TimelineScale::stepForZoom(double pixelsPerSecond) const
{
    if (pixelsPerSecond <= 0) {
        return ScaleStep();
    }
    const double threshold = LABEL_SPACING / pixelsPerSecond;
    int i = 0;
    while (i < m_steps.size() - 1 && threshold > m_steps[i].step) {
        ++i;
    }
    return m_steps[i];
}

// A zoom of zero or less is ignored and the earlier state stays. The order matters: the step
// decides which calendar lists are filled, and computeFirstMarks() reads the period starts those
// fills leave behind.
void TimelineScale::update(QDateTime startTime, double pixelsPerSecond)
{
    if (pixelsPerSecond <= 0) {
        return;
    }
    m_startTime = startTime;
    m_pixPerSecond = pixelsPerSecond;
    selectStep();
    const int n = width() / static_cast<int>(LABEL_SPACING);
    switch (m_currentStep.level) {
    case 4:
    case 5:
        fillMonthLengths(n);
        break;
    case 6:
        fillMonthLengths(n);
        fillYearLengths(n);
        break;
    case 7:
        fillYearLengths(n);
        fillDecadeLengths(n);
        break;
    default:
        break;
    }
    computeFirstMarks();
    QWidget::update();
}

void TimelineScale::selectStep()
{
    m_currentStep = stepForZoom(m_pixPerSecond);
    // The instant stays the same; only its representation changes, so that date() in fillLengths()
    // yields the calendar day in the step's time spec.
    m_startTime = m_startTime.toTimeSpec(m_currentStep.timeSpec);
}

// Rebuilds the list with the real lengths in seconds of count successive periods, starting with
// the one that holds the left edge. On 15 February 2024 with months = 1 the first start is 1
// February and the lengths begin with 2505600 (29 days) and 2678400 (31 days). Spans of 120 months
// start at 1 January of the current year and not at a round decade.
void TimelineScale::fillLengths(QList<int>& lengths, QDateTime& firstStart, int count, int months)
{
    lengths.clear();
    const QDate d = m_startTime.addSecs(-static_cast<qint64>(m_timeOffset)).date();
    QDate periodStart = months == 1 ? QDate(d.year(), d.month(), 1) : QDate(d.year(), 1, 1);
    for (int k = 0; k < count; ++k) {
        const QDate next = periodStart.addMonths(months);
        const QDateTime a(periodStart, QTime(0, 0), m_currentStep.timeSpec);
        const QDateTime b(next, QTime(0, 0), m_currentStep.timeSpec);
        if (k == 0) {
            firstStart = a;
        }
        // Once a date leaves the calendar's range, secsTo() of an invalid time gives 0, which the
        // paint loops take as the end.
        lengths.append(static_cast<int>(a.secsTo(b)));
        periodStart = next;
    }
}

void TimelineScale::fillMonthLengths(int count)
{
    fillLengths(m_monthLengths, m_firstMonthStart, count, 1);
}

void TimelineScale::fillYearLengths(int count)
{
    fillLengths(m_yearLengths, m_firstYearStart, count, 12);
}

void TimelineScale::fillDecadeLengths(int count)
{
    fillLengths(m_decadeLengths, m_firstDecadeStart, count, 120);
}

// The shown time at x = 0, in seconds since the epoch. An offset of -7200 makes 10:00 UTC appear
// as 12:00.
double TimelineScale::leftEdgeSecs() const
{
    return m_startTime.toMSecsSinceEpoch() / 1000.0 - m_timeOffset;
}

// Places each row's first mark at or before the left edge. With t = 100000, a date step of 86400
// and a step of 3600, the marks are 86400 and 97200. Week marks at level 5 count from the epoch,
// so they fall on Thursdays and not on the first of a month.
void TimelineScale::computeFirstMarks()
{
    const double t = leftEdgeSecs();
    const ScaleStep& s = m_currentStep;
    auto secsOf = [](const QDateTime& time) { return time.toMSecsSinceEpoch() / 1000.0; };
    switch (s.level) {
    case 1:
    case 2:
    case 3:
        m_firstDateMark = double(floorToInt(t / s.dateStep)) * s.dateStep;
        m_firstTimeMark = double(floorToInt(t / s.step)) * s.step;
        break;
    case 4:
    case 5:
        m_firstDateMark = secsOf(m_firstMonthStart);
        m_firstTimeMark = double(floorToInt(t / s.step)) * s.step;
        break;
    case 6:
        m_firstDateMark = secsOf(m_firstYearStart);
        m_firstTimeMark = secsOf(m_firstMonthStart);
        break;
    case 7:
        m_firstDateMark = secsOf(m_firstDecadeStart);
        m_firstTimeMark = secsOf(m_firstYearStart);
        break;
    default:
        break;
    }
}

int TimelineScale::dateIntervalAt(int i)
{
    // The reference must be to the very list that fill rewrites, or the lookup below would miss
    // the new entries. A list of 10 asked for index 10 is refilled with 15; callers advance by
    // one, so five more are enough. A value still missing reads as 0 and ends the painting.
    auto at = [this, i](QList<int>& lengths, void (TimelineScale::*fill)(int)) {
        if (i >= lengths.size()) {
            (this->*fill)(lengths.size() + 5);
        }
        return lengths.value(i, 0);
    };
    switch (m_currentStep.level) {
    case 4:
    case 5:
        return at(m_monthLengths, &TimelineScale::fillMonthLengths);
    case 6:
        return at(m_yearLengths, &TimelineScale::fillYearLengths);
    case 7:
        return at(m_decadeLengths, &TimelineScale::fillDecadeLengths);
    default:
        return m_currentStep.dateStep;
    }
}

int TimelineScale::timeIntervalAt(int i)
{
    auto at = [this, i](QList<int>& lengths, void (TimelineScale::*fill)(int)) {
        if (i >= lengths.size()) {
            (this->*fill)(lengths.size() + 5);
        }
        return lengths.value(i, 0);
    };
    // One calendar unit finer than dateIntervalAt(): months where that uses years, years where
    // that uses ten-year spans.
    switch (m_currentStep.level) {
    case 6:
        return at(m_monthLengths, &TimelineScale::fillMonthLengths);
    case 7:
        return at(m_yearLengths, &TimelineScale::fillYearLengths);
    default:
        return m_currentStep.step;
    }
}

void TimelineScale::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_currentStep.level == 0) {
        return;
    }
    // Each row opens its own painter on this widget and closes it on return; two active at once
    // would not work.
    paintDateRow();
    paintTimeRow();
}

void TimelineScale::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The number of calendar periods prepared depends on the width, which may have changed since
    // the last update().
    update(m_startTime, m_pixPerSecond);
}

void TimelineScale::paintDateRow()
{
    QPainter painter(this);
    QFont bold = m_font;
    bold.setBold(true);
    painter.setFont(bold);
    const int w = width();
    const double t = leftEdgeSecs();
    const double pps = m_pixPerSecond;
    // Usually zero or negative, as the first mark lies at or before the left edge.
    const int x0 = static_cast<int>((m_firstDateMark - t) * pps);
    QString fixedFormat;
    double sum = 0;
    int i = 0;
    for (int k = 0;; ++k) {
        const double x = sum * pps + x0;
        const int len = dateIntervalAt(k);
        if (len <= 0 || k > w + 2) {
            break;  // past the calendar's end, or labels narrower than a pixel
        }
        QRect rect(static_cast<int>(x), 3, static_cast<int>(len * pps), 22);
        if (rect.left() < DATE_LEFT_LIMIT) {
            // setLeft() keeps the right edge and changes the width. A day from x = -500 with 700
            // px ends at 199, so its label becomes 119 to 199, 81 px wide, and the format is
            // chosen for that visible part.
            rect.setLeft(DATE_LEFT_EDGE);
        }
        if (rect.right() > w) {
            rect.setRight(w + 6);
        }
        TimelineScaleButton* button = m_dateButtons[i];
        button->setGeometry(rect);
        const QDateTime labelTime =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((sum + m_firstDateMark) * 1000), m_currentStep.timeSpec);
        QDateTime endTime;
        if (m_currentStep.level == 7) {
            endTime = labelTime.addSecs(len);
        }
        // The first label past the start that lies clear of the left limit fixes the format for
        // the row, so neighbouring labels look alike. If nothing fits there, the string stays null
        // and the next label tries again.
        if (fixedFormat.isNull() && rect.left() > x0 + DATE_LEFT_LIMIT && k >= 1) {
            fixedFormat = chooseDateFormat(labelTime, rect.width(), button->font(), endTime);
        }
        const int rightEdge = static_cast<int>(len * pps + x);
        // A label cut off by the right edge has less room than the others, so it chooses a format
        // for itself.
        const QString format = !fixedFormat.isNull() && rightEdge < w + 20
                                   ? fixedFormat
                                   : chooseDateFormat(labelTime, rect.width(), button->font(), endTime);
        button->setText(format.isNull() ? QString() : labelText(labelTime, format, endTime));
        if (button->isHidden()) {
            button->show();
        }
        // Time and length travel with the button, because the click handler has nothing else from
        // which to tell the interval.
        button->setAssociatedTime(labelTime);
        button->setProperty(INTERVAL_PROPERTY, len);
        ++i;
        // Keeps one spare button ready, so the next round can index the list without a check. The
        // time row does the same.
        if (i == m_dateButtons.size()) {
            createLabelButton(false);
        }
        sum += len;
        if (!(static_cast<int>(x) < w)) {
            break;
        }
    }
    painter.setPen(QColor(QStringLiteral("#d3d3d3")));
    painter.drawLine(0, 28, w, 28);
    // Buttons left over from an earlier paint with more labels would otherwise stay on screen with
    // old times.
    for (int j = i; j < m_dateButtons.size(); ++j) {
        if (m_dateButtons[j]->isVisible()) {
            m_dateButtons[j]->hide();
        }
    }
}

// Tries the formats from long to short and returns the first whose text plus 12 px is narrower
// than the space: at 81 px the text must stay below 69. A null string means that none fits, and
// the label is then left blank.
QString TimelineScale::chooseDateFormat(const QDateTime& labelTime, int availableWidth, const QFont& font,
                                        const QDateTime& endTime) const
{
    if (availableWidth < 1) {
        return QString();
    }
    QStringList candidates{m_currentStep.dateFormat};
    switch (m_currentStep.level) {
    case 1:
    case 2:
    case 3:
        candidates << QStringLiteral("dd.MM.yyyy") << QStringLiteral("dd.MM") << QStringLiteral("dd");
        break;
    case 4:
    case 5:
        candidates << QStringLiteral("MMM yyyy") << QStringLiteral("MMMM") << QStringLiteral("MMM");
        break;
    default:
        candidates << QStringLiteral("yy");
        break;
    }
    const QFontMetrics metrics(font);
    for (const QString& candidate : candidates) {
        if (metrics.boundingRect(labelText(labelTime, candidate, endTime)).width() + 12 < availableWidth) {
            return candidate;
        }
    }
    return QString();
}

QString TimelineScale::labelText(const QDateTime& labelTime, const QString& format, const QDateTime& endTime) const
{
    if (m_currentStep.level == 7) {
        return labelTime.toString(format) + QLatin1Char('-') + endTime.toString(format);
    }
    return labelTime.toString(format);
}

void TimelineScale::paintTimeRow()
{
    QPainter painter(this);
    QFont font = m_font;
    font.setBold(false);
    painter.setFont(font);
    const QFontMetrics metrics(m_font);
    const int w = width();
    // Major ticks are 12 px long and minor ones 7, so with these two starts both end 5 px above
    // the bottom.
    const int yMajor = height() - 17;
    const int yMinor = height() - 12;
    const double t = leftEdgeSecs();
    const double pps = m_pixPerSecond;
    const int x0 = static_cast<int>((m_firstTimeMark - t) * pps);
    double sum = 0;
    int i = 0;
    for (int k = 0;; ++k) {
        const double x = pps * sum + x0;
        const int len = timeIntervalAt(k);
        if (len <= 0 || k > w + 2) {
            break;
        }
        // Pixels between minor ticks. A 60 s step with four parts at 1 pixel per second gives 15
        // px, and three ticks between the major ones.
        const double sub = len * pps / m_currentStep.subTicks;
        // Intervals that end left of the limit get no ticks or button, yet sum still advances
        // below, so the later marks keep their places.
        if (x + len * pps >= DATE_LEFT_LIMIT) {
            drawTick(painter, QPointF(x, yMajor), 12);
            if (m_currentStep.subTicks > 1) {
                for (int j = 1; j < m_currentStep.subTicks; ++j) {
                    drawTick(painter, QPointF(x + j * sub, yMinor), 7);
                }
            }
            const QDateTime labelTime = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>((m_firstTimeMark + sum) * 1000), m_currentStep.timeSpec);
            const QString text = labelTime.toString(m_currentStep.timeFormat);
            const int textWidth = metrics.boundingRect(text).width();
            // Centres the button on its tick: a 30 px text starts 21 px to the left of x and is 42
            // px wide.
            const QRect rect(static_cast<int>(x - (textWidth + 2) / 2 - 5), yMajor - 25, textWidth + 12,
                             m_font.pixelSize() + 10);
            TimelineScaleButton* button = m_timeButtons[i];
            button->setGeometry(rect);
            button->setText(text);
            if (button->isHidden()) {
                button->show();
            }
            button->setAssociatedTime(labelTime);
            button->setProperty(INTERVAL_PROPERTY, len);
            ++i;
            if (i == m_timeButtons.size()) {
                createLabelButton(true);
            }
        }
        sum += len;
        if (!(static_cast<int>(x) < w)) {
            break;
        }
    }
    for (int j = i; j < m_timeButtons.size(); ++j) {
        if (m_timeButtons[j]->isVisible()) {
            m_timeButtons[j]->hide();
        }
    }
}

// Draws a white line with a grey one beside it, one pixel to the right. Points left of the widget
// are skipped.
void TimelineScale::drawTick(QPainter& painter, const QPointF& point, int length) const
{
    if (point.x() < 0) {
        return;
    }
    painter.setPen(QColor(Qt::white));
    painter.drawLine(point, QPointF(point.x(), point.y() + length));
    painter.setPen(QColor(170, 172, 171, 255));
    painter.drawLine(QPointF(point.x() + 1, point.y()), QPointF(point.x() + 1, point.y() + length));
}

// Works as a slot of a label button, since sender() is null in a direct call and nothing happens
// then. With an offset of -7200, a label reading 12:00 with a length of 3600 emits 10:00 to 11:00
// UTC.
void TimelineScale::zoomTimelineToTimeLabel()
{
    auto* button = qobject_cast<TimelineScaleButton*>(sender());
    if (!button) {
        return;
    }
    const QString styleClass = button->property("class").toString();
    if (styleClass == QLatin1String(TIME_BUTTON_CLASS)) {
        LOG_ASSERT(m_timeButtons.contains(button));
    } else if (styleClass == QLatin1String(DATE_BUTTON_CLASS)) {
        LOG_ASSERT(m_dateButtons.contains(button));
    } else {
        LOG_ASSERT(!"a ruler label of a known row");
    }
    const int len = button->property(INTERVAL_PROPERTY).toInt();
    const QDateTime start = button->associatedTime();
    const QDateTime end = start.addSecs(len);
    // What the view showed before this click: a right click on this label brings it back.
    m_zoomBackStart = m_startTime.toUTC();
    // Width over zoom is the visible span: 600 px at 0.5 pixels per second is 1200 s. It is stored
    // before the signal goes out, because a receiver may call update() and replace the start and
    // zoom it is taken from.
    m_zoomBackEnd = m_zoomBackStart.addMSecs(static_cast<qint64>(width() / m_pixPerSecond * 1000));
    m_lastZoomedLabelTime = start;
    const qint64 offsetMs = static_cast<qint64>(m_timeOffset * 1000);
    emit intervalZoomed(start.addMSecs(offsetMs).toUTC(), end.addMSecs(offsetMs).toUTC());
}

// Goes back one step only: the remembered label is cleared afterwards, so a second right click
// does nothing until the next zoom.
void TimelineScale::zoomTimelineBack()
{
    if (m_lastZoomedLabelTime.isNull()) {
        return;
    }
    auto* button = qobject_cast<TimelineScaleButton*>(sender());
    // Compares times and not button pointers, because a repaint may have given the same label to
    // another button.
    if (button && button->associatedTime() != m_lastZoomedLabelTime) {
        return;
    }
    emit intervalZoomed(m_zoomBackStart, m_zoomBackEnd);
    m_lastZoomedLabelTime = QDateTime();
}
