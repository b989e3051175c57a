#pragma once
// The overlay over one tile's picture: camera, server and event names, the
// picture's time (or "NO VIDEO", "SYNCING...", the red "DEVICE IS BUSY"), a
// status icon per tile state (animated while connecting and buffering) and the
// tile's buttons. Its window mask leaves the picture to the video while the
// tile plays, covering only its visible parts and the bars beside the picture;
// its names and time are then painted by the video widget, over the picture in
// the picture's own pass, from what the labels keep.

#include "CameraAssignedState.h"
#include "QuorelDateTime.h"
#include "StylesUpdatableFrame.h"
#include "VideoOverlay.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QVariant>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <optional>

class CameraPanel;
class CameraPanelHost;
class OverlayLabel;
class QAction;
class QBoxLayout;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class UserSession;
class VideoWidget;

class CameraIndicatorPanel : public StylesUpdatableFrame, public VideoOverlay
{
    Q_OBJECT

public:
    // The widgets of the panel's form.
    struct Form {
        QFrame* controlFrame = nullptr;
        QLabel* cameraNameLabel = nullptr;
        QFrame* indicatorMode = nullptr;
        QFrame* indicatorMotion = nullptr;
        QFrame* indicatorFrameLoss = nullptr;
        QFrame* indicatorRecord = nullptr;
        QFrame* buttonFrame = nullptr;
        QPushButton* quickPlaybackButton = nullptr;
        QPushButton* snapshotButton = nullptr;
        QPushButton* expandButton = nullptr;
        QPushButton* closeButton = nullptr;
        QFrame* bottomFrame = nullptr;
        QLabel* timestampLabel = nullptr;
        QLabel* deviceBusyLabel = nullptr;
        QFrame* eventFrame = nullptr;
        QLabel* eventNameLabel = nullptr;
        QLabel* serverNameLabel = nullptr;
    };

    // The parent must be the tile.
    CameraIndicatorPanel(boost::weak_ptr<CameraPanelHost> controller, QWidget* parent);
    ~CameraIndicatorPanel() override;

    virtual void updateForUserSession(UserSession* session);

    void setVideoSize(const QSize& size);
    QSize videoSize() const { return m_videoSize; }
    bool isSmallCamerasMode() const { return m_smallCamerasMode; }
    bool isDeviceBusy() const { return m_deviceBusy; }
    bool setDeviceBusy(bool busy);
    bool isBufferingAnimationActive() const { return m_bufferingTimerId != 0; }
    bool isConnectingAnimationActive() const { return m_connectingTimerId != 0; }
    int bufferingTimerId() const { return m_bufferingTimerId; }
    int connectingTimerId() const { return m_connectingTimerId; }
    QDateTime shownDateTime() const { return m_dateTime.dateTime(); }
    // Where the video widget paints the panel's labels over the picture, in
    // the panel's coordinates (empty unless the tile plays).
    QRegion paintedOverPicture() const;
    void paintOverPicture(QPainter& painter) override;

    const Form& form() const { return ui; }
    QLabel* statusIconMain() const { return m_statusIconMain; }
    QLabel* statusIconBottom() const { return m_statusIconBottom; }
    QMenu* playbackMenu() const { return m_playbackMenu; }
    QAction* liveAction() const { return m_liveAction; }
    QAction* playbackAction() const { return m_playbackAction; }
    QList<QAction*> quickActions() const { return m_quickActions; }

    void doUpdateButtonsVisibility(bool updateMask);
    void doUpdateStatusVisibility(bool updateMask);
    void doUpdateTextLabelsVisibility(bool updateMask);
    void doUpdateIndicatorsVisibility(bool updateMask);
    bool doSetSmallCamerasMode(bool small);
    void updateSnapshotButtonVisibility();
    void updateDeviceBusyText();
    void hideCloseButton();
    void hideFrameLossIndicator();
    void hideMotionIndicator();
    void hideRecordIndicator();

signals:
    void closeButtonClicked();
    void playbackButtonClicked();
    void snapshotButtonClicked();
    void expandButtonClicked();
    void liveModeRequested();
    void playbackModeRequested();
    void quickPlaybackRequested(uint sec);

public slots:
    void updateElements(QString dbgFrom);
    void setCameraName(QString name);
    void setCameraName() { setCameraName(QString()); }
    void setServerName(QString name);
    void setServerName() { setServerName(QString()); }
    void setEventName(QString name);
    void setEventName() { setEventName(QString()); }
    void setDateTime(QDateTime dateTime, bool hasNoData, bool hasNoRes);
    void showButtons(bool show, QString dbgFrom);
    void updateMask();
    void setStatus(CameraAssignedState state);
    void requestQuickPlayback();
    void preparePlaybackMenuBeforeShow();
    void clear();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void leaveWhatThePointerLeft(QWidget* from);
    void setupForm();
    void retranslateForm();
    void loadStatusImages();
    void createStatusIcons();
    void createPlaybackMenu();
    void connectButtons();
    void updateQuickPlaybackIntervals(UserSession* session);
    QRegion buildMask() const;
    // Whether the video widget paints labels of the panel: while the tile plays.
    bool paintsOverPicture() const;
    // The labels the video widget paints while the tile plays.
    QList<OverlayLabel*> labelsOverPicture() const;
    // A name's or the time's new text, painted by whichever paints the label.
    void setLabelText(QLabel* label, const QString& text);
    // A label's rectangle in its parent's coordinates, in the video widget's.
    QRect inVideo(QWidget* label, const QRect& inParent) const;
    UserSession* session() const;
    // A per-user switch; off when the tile has no controller (the event panel's).
    bool settingOn(const char* name) const;
    bool isTileEmpty() const;
    void startConnectingAnimation();
    void stopConnectingAnimation();
    void startBufferingAnimation();
    void stopBufferingAnimation();
    // The time stamp's text for the kept time: its tenths digit as one digit.
    QString timeText() const;

    Form ui;
    boost::shared_ptr<CameraPanelHost> m_controller;
    bool m_showButtons = false;
    bool m_smallCamerasMode = false;
    QVariant m_dateFormat{4};
    QuorelDateTime m_dateTime;
    // The time last given, as kept (whole seconds and the tenths digit), and
    // whether the label shows its text in the current format.
    qint64 m_keptMs = 0;
    bool m_dateTimeKept = false;
    bool m_timeTextShown = false;
    // What the last setDateTime without a time said, for a new language to say it
    // again: a tile no picture comes to is never asked again.
    enum class NoTimeText { Placeholder, NoVideo, Syncing, Busy };
    NoTimeText m_noTimeText = NoTimeText::Placeholder;
    // The time stamp's text for that, in the language now.
    QString noTimeText() const;
    QLabel* m_statusIconMain = nullptr;
    QLabel* m_statusIconBottom = nullptr;
    CameraPanel* m_camera = nullptr;
    // The tile's video widget, which paints the labels over its picture.
    QPointer<VideoWidget> m_video;
    QSize m_videoSize{0, 0};
    QMenu* m_playbackMenu = nullptr;
    QAction* m_liveAction = nullptr;
    QAction* m_playbackAction = nullptr;
    QList<QAction*> m_quickActions;
    QPixmap m_accessDeniedIcon;
    QPixmap m_noStreamIcon;
    QPixmap m_waitingIcon;
    QList<QPixmap> m_bufferingFrames;
    QList<QPixmap> m_connectingFrames;
    int m_bufferingTimerId = 0;
    int m_bufferingDelay = 0;
    int m_bufferingFrame = 0;
    int m_connectingTimerId = 0;
    int m_connectingFrame = 0;
    bool m_deviceBusy = false;
    CameraAssignedState m_lastState = CAMERA_STATE_NONE;
    // The names the tile gave (cleared ones too): a language change keeps
    // them; the form's placeholders stand only where none was given yet.
    std::optional<QString> m_cameraName;
    std::optional<QString> m_serverName;
    std::optional<QString> m_eventName;
};
