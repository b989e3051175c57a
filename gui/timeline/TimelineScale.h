#pragma once

// The ruler across the top of the timeline view: for the visible part of the time
// axis a row of date labels at the top and a row of time labels below it, a major
// tick under each time label and minor ticks between. The labels are pooled push
// buttons; a click on one zooms the view to the interval it stands for, and a right
// click on the label clicked last goes back to the interval shown before.

#include "TimelineTypes.h"

#include <QDateTime>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QString>

class QPainter;
class TimelineScaleButton;

class TimelineScale : public QFrame
{
    Q_OBJECT

public:
    struct ScaleStep {
        int step = 0;
        int subTicks = 0;
        QString timeFormat = QStringLiteral("hh:mm:ss");
        int dateStep = 0;
        QString dateFormat = QStringLiteral("ddd, dd MMM yyyy");
        int level = 0;
        Qt::TimeSpec timeSpec = Qt::LocalTime;
    };

    explicit TimelineScale(QWidget* parent = nullptr, Timeline::Clock clock = Timeline::systemClock());
    ~TimelineScale() override;

    using QFrame::update;

    void setTimeOffset(double seconds);
    // The row that update would choose for a zoom (the reset row for a zoom <= 0).
    ScaleStep stepForZoom(double pixelsPerSecond) const;
    int labelCapacity() const { return width() / 60; }

    const ScaleStep& currentStep() const { return m_currentStep; }
    QDateTime startTime() const { return m_startTime; }
    double pixelsPerSecond() const { return m_pixPerSecond; }
    QList<TimelineScaleButton*> timeButtons() const { return m_timeButtons; }
    QList<TimelineScaleButton*> dateButtons() const { return m_dateButtons; }

signals:
    void intervalZoomed(QDateTime start, QDateTime end);

public slots:
    void update(QDateTime startTime, double pixelsPerSecond);
    void zoomTimelineToTimeLabel();
    void zoomTimelineBack();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initScaleSteps();
    void reset();
    TimelineScaleButton* createLabelButton(bool timeRow);
    void selectStep();
    void fillMonthLengths(int count);
    void fillYearLengths(int count);
    void fillDecadeLengths(int count);
    void fillLengths(QList<int>& lengths, QDateTime& firstStart, int count, int months);
    void computeFirstMarks();
    double leftEdgeSecs() const;
    int dateIntervalAt(int i);
    int timeIntervalAt(int i);
    void paintDateRow();
    void paintTimeRow();
    QString chooseDateFormat(const QDateTime& labelTime, int availableWidth, const QFont& font,
                             const QDateTime& endTime) const;
    QString labelText(const QDateTime& labelTime, const QString& format, const QDateTime& endTime) const;
    void drawTick(QPainter& painter, const QPointF& point, int length) const;

    const Timeline::Clock m_clock;
    QList<ScaleStep> m_steps;
    QDateTime m_startTime;
    double m_timeOffset = 0;
    double m_pixPerSecond = 1.0;
    ScaleStep m_currentStep;
    double m_firstTimeMark = 0;
    double m_firstDateMark = 0;
    QList<TimelineScaleButton*> m_timeButtons;
    QList<TimelineScaleButton*> m_dateButtons;
    QList<int> m_monthLengths;
    QList<int> m_yearLengths;
    QList<int> m_decadeLengths;
    QDateTime m_firstMonthStart;
    QDateTime m_firstYearStart;
    QDateTime m_firstDecadeStart;
    QFont m_font;
    QDateTime m_lastZoomedLabelTime;
    QDateTime m_zoomBackStart;
    QDateTime m_zoomBackEnd;
};
