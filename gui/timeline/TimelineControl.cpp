/*
 * Runs the control bar of a timeline: play and step buttons, a speed slider, a zoom slider, a
 * records filter, and a row of name, event buttons and loading icon for each channel line. What
 * the user does leaves as signals of the bar, and setters called from outside write the timeline's
 * state back into the widgets. Where a state is only shown, the widget's signals are blocked
 * around the write, so that it does not go out again as a request. One timer animates the loading
 * icons for as long as the bar lives.
 */
#include "TimelineControl.h"

#include "TimelineControlForm.h"

#include "Conversions.h"
#include "Logging.h"
#include "SkinPaths.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QShowEvent>
#include <QStyle>
#include <QTimerEvent>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cmath>

namespace {

// One frame of the loading animation for every control bar (the program makes one).
int animationFrameIndex = 0;

// Must match the numbered pictures in the skin folder, 1.png to 8.png, as both the loading loop
// and the frame index count by it.
constexpr int ANIMATION_FRAMES = 8;
// The title shares the ruler's date row; the playback controls fill the rest of the band.
constexpr int TITLE_HEIGHT = 24;
// Below the rows, above the zoom slider: the bar, which sets the panel's height, stays as
// high as the window was laid out for, and the view keeps a free band under its lines.
constexpr int SPARE_HEIGHT = 26;
// Eight frames at this period make one turn of the animation last about 0.8 s.
constexpr int ANIMATION_INTERVAL_MS = 100;
// Reached at slider position -9; positions further left are held at this speed.
constexpr double SLOWEST_REVERSE_SPEED = -64;
// Qt::SystemLocaleShortDate: the time is shown in the system locale's short form.
constexpr int SYSTEM_LOCALE_SHORT_DATE = 4;

}  // namespace

TimelineControl::TimelineControl(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::TimelineControl)
    , m_playbackTime(QDateTime::currentDateTime(), QVariant(SYSTEM_LOCALE_SHORT_DATE))
{
    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
    initWidgets();
    loadAnimationFrames();
    for (int i = 0; i < Timeline::MAX_TIMELINE_CHANNELS; ++i) {
        m_channelInfoFrames.append(
            {ui->cameraNames[i], ui->cameraLeftButtons[i], ui->cameraRightButtons[i], ui->cameraAnimIcons[i]});
    }
    m_animationTimerId = startTimer(ANIMATION_INTERVAL_MS, Qt::CoarseTimer);
    // The rows must be in the list by now, since clear and connectSignals both walk it. Clearing
    // comes before connecting, so the starting values set off none of the bar's own slots.
    clear();
    connectSignals();
}

TimelineControl::~TimelineControl()
{
    killTimer(m_animationTimerId);
}

void TimelineControl::updateForUserSession(UserSession*) {}

void TimelineControl::initWidgets()
{
    ui->playButton->setChecked(false);
    ui->shiftLeftButton->hide();
    ui->shiftLayout->insertSpacing(3, 11);
    ui->recordsGroupCombo->hide();
    ui->playbackTimeLabel->hide();
    ui->todayButton->setVisible(false);
    // An empty range pins the zoom at 0 until setZoomRange brings the real limits.
    ui->zoomSlider->setRange(0, 0);
    // The channel rows meet the view's lines only when what lies above them is exactly as
    // high as the ruler's band; left to the layout, the title's margins and the play
    // controls made it 101 px, and a taller panel stretched it further.
    ui->titleFrame->setFixedHeight(TITLE_HEIGHT);
    // Title and controls together must equal the ruler's band, so a change to one height has to be
    // taken from the other.
    ui->controlFrame->setFixedHeight(Timeline::RULER_BAND_HEIGHT - TITLE_HEIGHT);
    // The spacer goes in just above the zoom slider and is the part meant to take up extra height,
    // so that a taller panel does not push the rows away from their lines.
    ui->verticalLayout->insertItem(ui->verticalLayout->indexOf(ui->zoomFrame),
                                   new QSpacerItem(0, SPARE_HEIGHT, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void TimelineControl::loadAnimationFrames()
{
    const QString folder = skinPath + QStringLiteral("icons/waitpanel/");
    for (int i = 1; i <= ANIMATION_FRAMES; ++i) {
        // File numbers start at 1 and list indexes at 0, so frame index 0 shows 1.png.
        m_animationFrames.append(loadSkinPixmap(QStringLiteral("%1%2.png").arg(folder).arg(i)));
    }
}

void TimelineControl::connectSignals()
{
    connect(ui->todayButton, &QPushButton::clicked, this, &TimelineControl::zoomTodayExpected);
    connect(ui->playButton, &QPushButton::toggled, this, &TimelineControl::requestPlayback);
    connect(ui->recordsGroupCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TimelineControl::requestRecordsGroupChange);
    connect(ui->shiftRightButton, &QPushButton::clicked, this, &TimelineControl::playbackNextFrame);
    connect(ui->speedSlider, &QSlider::valueChanged, this, [this](int position) { updatePlaybackSpeed(position); });
    connect(ui->zoomSlider, &QScrollBar::valueChanged, this, &TimelineControl::updateZoom);
    for (const ChannelInfoFrame& frame : m_channelInfoFrames) {
        connect(frame.previousEventButton, &QPushButton::clicked, this, &TimelineControl::setNextEvent);
        connect(frame.nextEventButton, &QPushButton::clicked, this, &TimelineControl::setNextEvent);
    }
}

void TimelineControl::setAnimation(QLabel* icon, bool on)
{
    // Only marks the icon; the picture itself is set or removed by the next tick of timerEvent, up
    // to 100 ms later.
    icon->setProperty("animation", on);
}

void TimelineControl::clearRow(const ChannelInfoFrame& frame)
{
    frame.nameLabel->clear();
    frame.nameLabel->setToolTip(QString());
    // The hidden state of this button also tells timerEvent that the row has no line and is to be
    // skipped.
    frame.previousEventButton->hide();
    frame.nextEventButton->hide();
    setAnimation(frame.animationIcon, false);
    frame.animationIcon->setPixmap(QPixmap());
    // The skin gives the icon a channel mark of its own: a row without a line shows none.
    frame.animationIcon->hide();
}

// Empties the rows and puts speed, filter and zoom back to their starting values. The filter's
// return to entry 0 is silent, but the speed reset does emit playbackSpeedChanged(1).
void TimelineControl::clear()
{
    ui->zoomSlider->blockSignals(true);
    ui->recordsGroupCombo->blockSignals(true);
    setPlaybackSpeed(1.0);
    for (const ChannelInfoFrame& frame : m_channelInfoFrames) {
        clearRow(frame);
    }
    ui->todayButton->hide();
    ui->playbackTimeLabel->clear();
    ui->recordsGroupCombo->setCurrentIndex(0);
    // The slider is unblocked before its range shrinks to 0..0 below, so a zoom that was not 0 is
    // reported as zoomChanged(0).
    ui->zoomSlider->blockSignals(false);
    ui->recordsGroupCombo->blockSignals(false);
    ui->zoomSlider->setRange(0, 0);
}

// ---------------------------------------------------------------- zoom

void TimelineControl::setZoomRange(int zmin, int zmax)
{
    // A reversed range is ignored and the old one stays. A valid range that excludes the current
    // value moves the slider to the nearest limit, which emits zoomChanged through updateZoom.
    if (zmax < zmin) {
        return;
    }
    ui->zoomSlider->setRange(zmin, zmax);
}

// Turns a zoom level, a slider position or an offset from the current position into a position
// within the slider's range. With updateOnly the slider moves silently; otherwise zoomChanged goes
// out even if the position stays the same.
void TimelineControl::setZoom(qreal zoom, Timeline::ZoomChangeType changeType, bool updateOnly)
{
    QScrollBar* slider = ui->zoomSlider;
    const int old = slider->value();
    int position = 0;
    switch (changeType) {
    case Timeline::ZOOM_CHANGE_LEVEL:
        // The scale is logarithmic, 25 steps for each doubling: level 1 gives 1000, level 2 gives
        // 1025 and level 0.5 gives 975. Levels of 0 or less have no logarithm to use and take the
        // minimum.
        position = zoom > 0 ? static_cast<int>(std::floor(std::log2(zoom) * 25 + 1000)) : slider->minimum();
        break;
    case Timeline::ZOOM_CHANGE_POSITION:
        position = static_cast<int>(zoom);
        break;
    case Timeline::ZOOM_CHANGE_OFFSET:
        position = static_cast<int>(old + zoom);
        break;
    default:
        LOG_ASSERT(!"a known zoom change type");
    }
    position = std::max(slider->minimum(), std::min(position, slider->maximum()));
    if (updateOnly) {
        // The earlier blocking state is restored afterwards, so this also works between the two
        // calls of blockControlSignals.
        const bool blocked = slider->blockSignals(true);
        slider->setValue(position);
        slider->blockSignals(blocked);
        return;
    }
    slider->setValue(position);
    // QScrollBar stays silent when its value does not change, so the signal is sent by hand here.
    // When the value does change, updateZoom has already sent it.
    if (position == old) {
        emit zoomChanged(position);
    }
}

void TimelineControl::updateZoom()
{
    emit zoomChanged(ui->zoomSlider->value());
}

double TimelineControl::zoomValue() const
{
    return ui->zoomSlider->value();
}

// Also true while the range is empty, as after clear.
bool TimelineControl::isZoomAtMinimum() const
{
    return ui->zoomSlider->value() == ui->zoomSlider->minimum();
}

// ---------------------------------------------------------------- speed

double TimelineControl::speedForPosition(int position)
{
    // Positions from -2 up play forward, those from -3 down play in reverse: -2 gives 1/4, 0 gives
    // 1 and 3 gives 8, while -3 gives -1, -4 gives -2 and -9 gives -64. Position -10 would give
    // -128 and is cut to -64.
    const double speed = position >= -2 ? std::pow(2.0, position) : -std::pow(2.0, -position - 3);
    return std::max(speed, SLOWEST_REVERSE_SPEED);
}

double TimelineControl::currentPlaybackSpeed() const
{
    return speedForPosition(ui->speedSlider->value());
}

void TimelineControl::updatePlaybackSpeed(int position, bool sendChanged)
{
    const double speed = speedForPosition(position);
    const double magnitude = std::fabs(speed);
    // Speeds below 1 are written as fractions, so 0.25 reads 1/4x; the sign is added separately,
    // so -2 reads -2x.
    QString text = magnitude < 1 ? QStringLiteral("1/%1x").arg(QString::number(1 / magnitude, 'g', 6))
                                 : QStringLiteral("%1x").arg(QString::number(magnitude, 'g', 6));
    if (speed < 0) {
        text.prepend(QLatin1Char('-'));
    }
    ui->speedLabel->setText(text);
    const QSlider* slider = ui->speedSlider;
    // Places the label near the slider's handle, multiplying before the integer division to keep
    // precision. With a range of -9 to 6 and a width of 188, position 0 gives 9 * 160 / 16 = 90.
    int x = (position - slider->minimum()) * (slider->width() - 28) / (slider->maximum() - slider->minimum() + 1);
    if (speed > 1 && speed < 10) {
        x += 4;
    }
    ui->speedLabel->move(x, ui->speedLabel->y());
    if (sendChanged) {
        emit playbackSpeedChanged(speed);
    }
}

void TimelineControl::setPlaybackSpeed(double speed)
{
    double exponent = std::log2(std::fabs(speed));
    // Speeds of 0, of no number or beyond any mode are taken as the nearest mode.
    if (std::isnan(exponent)) {
        // NaN fails every comparison, so the clamp below would turn it into -16; exponent 0 makes
        // it normal speed instead.
        exponent = 0;
    }
    // Clamped before rounding, because the logarithm of 0 is minus infinity, which has no int
    // value.
    exponent = std::max(-16.0, std::min(exponent, 16.0));
    int position = qRound(exponent);
    if (speed < 0) {
        // The inverse of the reverse branch in speedForPosition: speed -4 has exponent 2 and gives
        // position -5, which maps back to -4.
        position = -3 - position;
    }
    // Blocked so that the slider's own handler does not run as well; the call below updates the
    // label and emits the change once, even if the slider did not move.
    const bool blocked = ui->speedSlider->blockSignals(true);
    ui->speedSlider->setValue(position);
    ui->speedSlider->blockSignals(blocked);
    updatePlaybackSpeed(position, true);
}

void TimelineControl::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The label's place depends on the slider's width, which may have been different before the
    // bar was shown. The speed itself is unchanged, so nothing is emitted.
    updatePlaybackSpeed(ui->speedSlider->value(), false);
}

// ---------------------------------------------------------------- play and steps

void TimelineControl::requestPlayback(bool play)
{
    emit playbackStateChanged(play, false, false);
    emit playbackModeRequested();
}

// Shows the player's state without asking for playback. While playback is unavailable the state is
// only remembered, and setPlaybackAvailable shows it later.
void TimelineControl::updatePlaybackButtonState(bool state)
{
    if (!m_playbackAvailable) {
        m_heldPlaying = state;
        return;
    }
    showPlayButtonChecked(state);
}

void TimelineControl::showPlayButtonChecked(bool checked)
{
    const bool blocked = ui->playButton->blockSignals(true);
    ui->playButton->setChecked(checked);
    ui->playButton->blockSignals(blocked);
}

bool TimelineControl::isPlaybackButtonChecked() const
{
    return ui->playButton->isChecked();
}

void TimelineControl::setPlaybackAvailable(bool available)
{
    if (available == m_playbackAvailable) {
        return;
    }
    if (!available) {
        // Saved before the button is shown unchecked, so that a playing state comes back when
        // playback is available again.
        m_heldPlaying = ui->playButton->isChecked();
    }
    m_playbackAvailable = available;
    showPlayButtonChecked(available && m_heldPlaying);
    applyPlayButtonEnabled();
}

void TimelineControl::applyPlayButtonEnabled()
{
    // Two independent conditions: availability from setPlaybackAvailable and usability from
    // setEnablePlayback. Either one alone keeps the button disabled.
    ui->playButton->setEnabled(m_playbackAvailable && m_playButtonUsable);
}

// Works only as a slot of a step button, since the direction comes from sender(); any other call
// returns without effect.
void TimelineControl::playbackNextFrame()
{
    const QObject* from = sender();
    int offset = 0;
    if (from == ui->shiftLeftButton) {
        offset = -1;
    } else if (from == ui->shiftRightButton) {
        offset = 1;
    } else {
        return;
    }
    // Signals are left on here, so a checked button first sends a stop through requestPlayback,
    // and the step follows it.
    ui->playButton->setChecked(false);
    m_heldPlaying = false;
    emit playbackStep(offset);
}

void TimelineControl::setEnablePlayback(bool enable, bool changePlayState)
{
    // Without changePlayState the call cannot lift an earlier lasting disable: after (false,
    // true), a call with (true, false) still leaves the controls off.
    if (changePlayState) {
        m_playbackEnabled = enable;
    }
    const bool on = m_playbackEnabled && enable;
    ui->speedFrame->setEnabled(on);
    ui->shiftLeftButton->setEnabled(false);
    ui->shiftRightButton->setEnabled(on);
    // In live mode the play button stays usable although speed and stepping are off.
    m_playButtonUsable = on || (m_liveModeQuery && m_liveModeQuery());
    applyPlayButtonEnabled();
}

// ---------------------------------------------------------------- time label

QString TimelineControl::formatPlaybackTime(const QDateTime& time)
{
    // Tenths of the second, cut rather than rounded: 12.960 s reads 12.9.
    const int tenths = time.time().msec() / 100;
    return (time.toString(QStringLiteral("dd MMMM yyyy, hh:mm:ss.")) + QString::number(tenths)).toUpper();
}

void TimelineControl::setPlaybackTime(const QDateTime& time, qlonglong timezone)
{
    // The member keeps the time as given; the offset goes only into the label's text.
    m_playbackTime = QuorelDateTime(time, QVariant(SYSTEM_LOCALE_SHORT_DATE));
    ui->playbackTimeLabel->setText(formatPlaybackTime(Conversions::applyOffset(time, timezone)));
}

// ---------------------------------------------------------------- channel rows

void TimelineControl::updateChannels(const QList<Timeline::LineUpdateInfo>& info)
{
    LOG_ASSERT(info.size() == m_channelInfoFrames.size());
    for (int i = 0; i < m_channelInfoFrames.size(); ++i) {
        const ChannelInfoFrame& frame = m_channelInfoFrames[i];
        const Timeline::LineUpdateInfo& e = info[i];
        if (!e.valid) {
            clearRow(frame);
            continue;
        }
        frame.nameLabel->setText(e.name);
        // The texts are escaped because the tooltip is rich text. Both go into one arg call, so a
        // %2 inside the endpoint is not taken for a placeholder.
        frame.nameLabel->setToolTip(
            QStringLiteral("<nobr>Endpoint: <b>%1</b></nobr><br><nobr>Id: <b><i>%2</i></b></nobr>")
                .arg(e.endpoint.toHtmlEscaped(),
                     QString::fromStdString(boost::lexical_cast<std::string>(e.channelId)).toHtmlEscaped()));
        frame.animationIcon->show();
        frame.previousEventButton->show();
        frame.nextEventButton->show();
        if (e.hasRecords) {
            // Both buttons are switched on only if both were off. A single disabled button marks
            // the last event in that direction, set by setEnableEventButtons, and must survive
            // this refresh.
            if (!frame.previousEventButton->isEnabled() && !frame.nextEventButton->isEnabled()) {
                frame.previousEventButton->setEnabled(true);
                frame.nextEventButton->setEnabled(true);
            }
        } else {
            frame.previousEventButton->setEnabled(false);
            frame.nextEventButton->setEnabled(false);
        }
        setAnimation(frame.animationIcon, e.loading);
    }
}

// Disables only the button of the direction whose last event was reached, and enables the other:
// forward with last turns off the next button alone.
void TimelineControl::setEnableEventButtons(int lineIndex, bool forward, bool last)
{
    LOG_ASSERT(lineIndex >= 0 && lineIndex < m_channelInfoFrames.size());
    const ChannelInfoFrame& frame = m_channelInfoFrames[lineIndex];
    frame.previousEventButton->setEnabled(!(last && !forward));
    frame.nextEventButton->setEnabled(!(last && forward));
}

// Finds the row by comparing the clicked button with each row's pair, then emits the row index
// with false for previous or true for next.
void TimelineControl::setNextEvent()
{
    const QObject* from = sender();
    if (!from) {
        return;
    }
    for (int i = 0; i < m_channelInfoFrames.size(); ++i) {
        if (from == m_channelInfoFrames[i].previousEventButton) {
            emit nextEvent(i, false);
            return;
        }
        if (from == m_channelInfoFrames[i].nextEventButton) {
            emit nextEvent(i, true);
            return;
        }
    }
}

void TimelineControl::showTodayButton(bool)
{
    // Kept hidden whatever the scene says: the view zooms to today by other means.
    ui->todayButton->hide();
}

void TimelineControl::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The speed shown is the player's, not a form text; the filter keeps its entry.
        const QString speed = ui->speedLabel->text();
        // Holds until the end of this block, so that rewriting the filter's entries sends out no
        // change of the records group.
        const QSignalBlocker blocker(ui->recordsGroupCombo);
        ui->retranslateUi(this);
        ui->speedLabel->setText(speed);
    }
}

void TimelineControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_animationTimerId) {
        QFrame::timerEvent(event);
        return;
    }
    animationFrameIndex = (animationFrameIndex + 1) % ANIMATION_FRAMES;
    for (const ChannelInfoFrame& frame : m_channelInfoFrames) {
        if (frame.previousEventButton->isHidden()) {
            continue;
        }
        const bool on = frame.animationIcon->property("animation").toBool();
        // An icon that is not loading gets an empty picture at each tick, which removes the last
        // frame after loading ends.
        frame.animationIcon->setPixmap(on ? m_animationFrames.value(animationFrameIndex) : QPixmap());
    }
}

// ---------------------------------------------------------------- records group

void TimelineControl::requestRecordsGroupChange(int type)
{
    emit recordsGroupChanged(static_cast<Timeline::RecordsGroup>(type));
}

void TimelineControl::setRecordsGroup(Timeline::RecordsGroup group)
{
    // Not silent: a changed entry emits recordsGroupChanged unless blockControlSignals is in
    // force.
    ui->recordsGroupCombo->setCurrentIndex(group);
}

void TimelineControl::resetRecordsGroup()
{
    ui->recordsGroupCombo->setCurrentIndex(0);
}

void TimelineControl::setRecordGroupsEnabled(bool enable)
{
    ui->recordsGroupCombo->setEnabled(enable);
}

// A plain switch that does not count nested calls. It covers the zoom slider and the filter only,
// and the zoomChanged that setZoom sends by hand still goes out.
void TimelineControl::blockControlSignals(bool block)
{
    ui->zoomSlider->blockSignals(block);
    ui->recordsGroupCombo->blockSignals(block);
}
