#pragma once

// The control bar of the timeline panel: zoom slider, playback speed, play and
// next-frame buttons, a row per timeline line (name, previous and next event, a
// loading animation) and the records-group choice. It turns input into signals for
// the timeline view and scene and shows the state they send back.

#include "TimelineTypes.h"

#include "QuorelDateTime.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPixmap>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class UserSession;

namespace Ui {
class TimelineControl;
}

class TimelineControl : public QFrame
{
    Q_OBJECT

public:
    explicit TimelineControl(QWidget* parent = nullptr);
    ~TimelineControl() override;

    // Whether the main window is in live mode with active channels on its current
    // tab: the play button then stays usable to switch over to playback.
    void setLiveModeQuery(std::function<bool()> query) { m_liveModeQuery = std::move(query); }

    double zoomValue() const;
    bool isZoomAtMinimum() const;
    // What the play button shows: while nothing can play, no playing, whatever state
    // is held for the recorder's return.
    bool isPlaybackButtonChecked() const;
    // Whether anything the play button starts can play now. While not (no recorder of
    // the tab's cameras is logged in), the button shows no playing and takes no press;
    // the playing state it held, or was given meanwhile, shows again once it can.
    void setPlaybackAvailable(bool available);
    bool isPlaybackAvailable() const { return m_playbackAvailable; }
    double currentPlaybackSpeed() const;
    static double speedForPosition(int position);
    static QString formatPlaybackTime(const QDateTime& time);
    void blockControlSignals(bool block);

    virtual void updateForUserSession(UserSession* session);

    Ui::TimelineControl* form() const { return ui.get(); }

signals:
    void zoomChanged(double zoomValue);
    void zoomTodayExpected();
    void playbackStateChanged(bool play, bool seek, bool updateButton);
    void playbackSpeedChanged(double speed);
    void playbackStep(int offset);
    void playbackModeRequested();
    void nextEvent(int index, bool forward);
    void recordsGroupChanged(Timeline::RecordsGroup group);

public slots:
    void setZoomRange(int zmin, int zmax);
    void setZoom(qreal zoom, Timeline::ZoomChangeType changeType, bool updateOnly = false);
    void setPlaybackSpeed(double speed);
    void setEnablePlayback(bool enable, bool changePlayState);
    void clear();
    void setRecordsGroup(Timeline::RecordsGroup group);
    void resetRecordsGroup();
    void setRecordGroupsEnabled(bool enable);
    void updatePlaybackSpeed(int position, bool sendChanged = true);
    void setPlaybackTime(const QDateTime& time, qlonglong timezone);
    void requestPlayback(bool play);
    void updatePlaybackButtonState(bool state);
    void updateZoom();
    void updateChannels(const QList<Timeline::LineUpdateInfo>& info);
    void playbackNextFrame();
    void showTodayButton(bool show);
    void setNextEvent();
    void setEnableEventButtons(int lineIndex, bool forward, bool last);
    void requestRecordsGroupChange(int type);

protected:
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct ChannelInfoFrame {
        QLabel* nameLabel;
        QPushButton* previousEventButton;
        QPushButton* nextEventButton;
        QLabel* animationIcon;
    };

    void initWidgets();
    void loadAnimationFrames();
    void connectSignals();
    void clearRow(const ChannelInfoFrame& frame);
    static void setAnimation(QLabel* icon, bool on);
    void showPlayButtonChecked(bool checked);
    void applyPlayButtonEnabled();

    std::unique_ptr<Ui::TimelineControl> ui;
    QList<ChannelInfoFrame> m_channelInfoFrames;
    QList<QPixmap> m_animationFrames;
    int m_animationTimerId = 0;
    bool m_playbackEnabled = true;
    bool m_playButtonUsable = true;
    bool m_playbackAvailable = true;
    bool m_heldPlaying = false;
    QuorelDateTime m_playbackTime;
    std::function<bool()> m_liveModeQuery;
};
