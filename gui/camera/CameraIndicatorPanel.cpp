/*
 * Lays a camera tile's name, time, recorder name, buttons and state icon over its picture. The
 * tile, the host and the user session supply what is shown; setters store it and write the labels,
 * and the doUpdate methods decide visibility. Nearly every change ends in updateMask, which cuts
 * the panel down to the parts that paint as widgets. While a picture plays, the three title labels
 * can leave the mask and be drawn by the video widget's own pass through paintOverPicture, so a
 * change to them must ask the video widget for an update. Clicks and menu choices go out as
 * signals.
 */
#include "CameraIndicatorPanel.h"

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "HoldingRowLayout.h"
#include "Logging.h"
#include "OverlayLabel.h"
#include "PlainText.h"
#include "SkinPaths.h"
#include "UserSession.h"
#include "VideoWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// A tile is small when either side falls below its limit: 300 by 200 is still full size, while 299
// by 200 or 640 by 199 loses its buttons.
const int kSmallWidth = 300;
const int kSmallHeight = 200;
const int kConnectingIntervalMs = 200;
const int kBufferingIntervalMs = 150;
// Counted in buffering timer ticks, so ten ticks of 150 ms hold the first frame for about 1.5 s
// before the animation starts to run. Changing the interval changes this wait too.
const int kBufferingDelayTicks = 10;

// The object name and the "class" property are what a style sheet can select these frames by, so
// renaming either changes which rules apply to them.
QFrame* indicatorFrame(QWidget* parent, const char* name)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    frame->setMinimumSize(16, 16);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setProperty("class", QStringLiteral("Icon"));
    return frame;
}

// Names and times from the recorder: never markup. They lie over the picture
// and keep what they painted while the picture under them changes.
QLabel* titleLabel(QWidget* parent, const char* name)
{
    QLabel* label = plainLabel(new OverlayLabel(parent));
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("class", QStringLiteral("Title"));
    return label;
}

QPushButton* cameraButton(QWidget* parent, const char* name, bool checkable)
{
    QPushButton* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(checkable);
    button->setProperty("class", QStringLiteral("CameraButton"));
    return button;
}

}  // namespace

// The order of the steps matters. setupForm creates the widgets the later steps use, m_camera must
// be set before anything asks for the tile's state, and createStatusIcons must run before
// connectButtons, which connects to the menu created there. The icons must also exist before the
// first resize event, because resizeEvent moves them without a check. The parent has to be a
// CameraPanel. A host that is already gone leaves m_controller null, which the methods below treat
// as having no session.
CameraIndicatorPanel::CameraIndicatorPanel(boost::weak_ptr<CameraPanelHost> controller, QWidget* parent)
    : StylesUpdatableFrame(parent)
    , m_controller(controller.lock())
    , m_dateTime(QDateTime::currentDateTime(), 4)
{
    setupForm();
    // It lies over the picture: a ground of its own, even a clear one, would be
    // filled over the picture's area with every new picture.
    setAttribute(Qt::WA_NoSystemBackground);
    m_camera = qobject_cast<CameraPanel*>(parent);
    LOG_ASSERT(m_camera);
    m_video = m_camera->videoWidget();
    if (m_video != nullptr) {
        m_video->setOverlay(this);
    }
    loadStatusImages();
    updateDeviceBusyText();
    createStatusIcons();
    connectButtons();
    // The mask holds these where they stand; a new text is laid out later (the
    // time after "NO VIDEO" is wider), so the mask follows their geometry.
    for (QWidget* widget : {static_cast<QWidget*>(ui.buttonFrame), static_cast<QWidget*>(ui.cameraNameLabel),
                            static_cast<QWidget*>(ui.serverNameLabel), static_cast<QWidget*>(ui.timestampLabel)}) {
        widget->installEventFilter(this);
    }
    if (m_controller) {
        updateForUserSession(m_controller->userSession());
    }
}

// Watches the button frame and the three title labels. It only reacts and leaves the decision
// whether to swallow the event to the base class, so the widgets still handle their own events.
bool CameraIndicatorPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Outside the playing state the mask is the whole panel, so a child that moves cannot change
    // it.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        m_camera->state() == CAMERA_STATE_PLAYING) {
        updateMask();
    }
    auto* label = qobject_cast<QLabel*>(watched);
    if (label != nullptr && paintsOverPicture()) {
        // What a label looks like, or where it stands, changed: the picture's
        // pass paints it there, where it stood and where it stands now (the
        // labels themselves ask for no paint then).
        QRect was = label->geometry();
        switch (event->type()) {
        case QEvent::Resize:
            // Qt has already applied the new geometry when this event arrives, so the old
            // rectangle is rebuilt from the event: here the current position with the old size,
            // and for a move the current size with the old position.
            was.setSize(static_cast<QResizeEvent*>(event)->oldSize());
            break;
        case QEvent::Move:
            was.moveTopLeft(static_cast<QMoveEvent*>(event)->oldPos());
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            break;
        default:
            // A null rectangle marks an event that does not alter how the label looks, so nothing
            // is repainted for it.
            was = QRect();
            break;
        }
        if (!was.isNull()) {
            const QRect now = inVideo(label, label->geometry());
            // An old size that is empty or negative covered nothing, so only the present place is
            // repainted. Otherwise one rectangle around both places erases the old text and draws
            // the new.
            m_video->update(was.isValid() ? inVideo(label, was) | now : now);
        }
    }
    return StylesUpdatableFrame::eventFilter(watched, event);
}

// Writes a title label and, if the picture's pass draws it, asks the video widget to repaint that
// spot. The camera name, recorder name and time must be set through here: with their own updates
// switched off, a plain setText would not bring the new text to the screen. Setting the same text
// again costs nothing.
void CameraIndicatorPanel::setLabelText(QLabel* label, const QString& text)
{
    if (label->text() == text) {
        return;
    }
    // A new time as wide as the last asks nothing of the layout round it (it
    // would otherwise be laid again, up to the window, with every tenth).
    auto* overlay = qobject_cast<OverlayLabel*>(label);
    QWidget* holder = label->parentWidget();
    auto* row = holder ? dynamic_cast<HoldingRowLayout*>(holder->layout()) : nullptr;
    // This has to be asked before setText, while the label still has its old text to compare with.
    // Only labels placed directly in the bottom row can be steady, since the camera name sits in a
    // frame with an ordinary box layout.
    const bool steady = overlay != nullptr && row != nullptr && overlay->hintsStayFor(text);
    if (steady) {
        row->setHeld(true);
    }
    label->setText(text);
    if (steady) {
        row->setHeld(false);
    }
    // A label that is not an OverlayLabel casts to null, and the list holds no nulls, so it is
    // simply not found.
    if (labelsOverPicture().contains(qobject_cast<OverlayLabel*>(label))) {
        // Laid out again from the new text when the picture's pass paints it.
        m_video->update(inVideo(label, label->geometry()));
    }
}

// Turns a rectangle in the label's parent into video widget coordinates by way of the tile, which
// must be an ancestor of both. With the parent at (0, 332) and the video at (1, 1) in the tile,
// the shift is (-1, 331), so a label at (5, 2) comes out at (4, 333).
QRect CameraIndicatorPanel::inVideo(QWidget* label, const QRect& inParent) const
{
    const QWidget* parent = label->parentWidget();
    return inParent.translated(parent->mapTo(m_camera, QPoint(0, 0)) - m_video->mapTo(m_camera, QPoint(0, 0)));
}

CameraIndicatorPanel::~CameraIndicatorPanel()
{
    // The video widget holds a pointer to this panel and would paint through it after it is gone.
    // If another overlay has been set meanwhile, that one is left in place.
    if (m_video != nullptr && m_video->overlay() == this) {
        m_video->setOverlay(nullptr);
    }
    stopConnectingAnimation();
    stopBufferingAnimation();
}

// Builds a top bar, a stretch and a bottom bar of fixed height. buildMask relies on who the
// parents are: the button frame and camera name sit directly in controlFrame, the time and
// recorder name directly in bottomFrame. Moving one of them to another frame means changing the
// mapping there as well.
void CameraIndicatorPanel::setupForm()
{
    setObjectName(QStringLiteral("CameraIndicatorPanel"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);

    QVBoxLayout* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(1, 1, 1, 1);

    ui.controlFrame = new QFrame(this);
    ui.controlFrame->setObjectName(QStringLiteral("controlFrame"));
    QHBoxLayout* horizontalLayout2 = new QHBoxLayout(ui.controlFrame);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setSpacing(5);
    horizontalLayout2->setContentsMargins(5, 2, 5, 2);

    QVBoxLayout* indicatorVertLayout = new QVBoxLayout();
    indicatorVertLayout->setObjectName(QStringLiteral("indicatorVertLayout"));
    indicatorVertLayout->setSpacing(0);
    QHBoxLayout* indicatorHorzLayout = new QHBoxLayout();
    indicatorHorzLayout->setObjectName(QStringLiteral("indicatorHorzLayout"));
    indicatorHorzLayout->setSpacing(3);
    indicatorHorzLayout->setContentsMargins(3, 3, 3, 3);
    ui.cameraNameLabel = titleLabel(ui.controlFrame, "cameraNameLabel");
    // A long camera name is cut on a narrow tile rather than pushing the bar wider.
    ui.cameraNameLabel->setMinimumWidth(1);
    ui.indicatorMode = indicatorFrame(ui.controlFrame, "indicatorMode");
    ui.indicatorMotion = indicatorFrame(ui.controlFrame, "indicatorMotion");
    ui.indicatorFrameLoss = indicatorFrame(ui.controlFrame, "indicatorFrameLoss");
    ui.indicatorRecord = indicatorFrame(ui.controlFrame, "indicatorRecord");
    ui.indicatorRecord->setMaximumHeight(16);
    indicatorHorzLayout->addWidget(ui.cameraNameLabel);
    indicatorHorzLayout->addWidget(ui.indicatorMode);
    indicatorHorzLayout->addWidget(ui.indicatorMotion);
    indicatorHorzLayout->addWidget(ui.indicatorFrameLoss);
    indicatorHorzLayout->addWidget(ui.indicatorRecord);
    indicatorVertLayout->addLayout(indicatorHorzLayout);
    indicatorVertLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    horizontalLayout2->addLayout(indicatorVertLayout);
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    QVBoxLayout* buttonVertLayout = new QVBoxLayout();
    buttonVertLayout->setObjectName(QStringLiteral("buttonVertLayout"));
    buttonVertLayout->setSpacing(0);
    ui.buttonFrame = new QFrame(ui.controlFrame);
    ui.buttonFrame->setObjectName(QStringLiteral("buttonFrame"));
    ui.buttonFrame->setFrameShape(QFrame::StyledPanel);
    ui.buttonFrame->setFrameShadow(QFrame::Raised);
    QHBoxLayout* horizontalLayout4 = new QHBoxLayout(ui.buttonFrame);
    horizontalLayout4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout4->setSpacing(3);
    horizontalLayout4->setSizeConstraint(QLayout::SetNoConstraint);
    horizontalLayout4->setContentsMargins(2, 2, 2, 2);
    ui.quickPlaybackButton = cameraButton(ui.buttonFrame, "quickPlaybackButton", true);
    ui.snapshotButton = cameraButton(ui.buttonFrame, "snapshotButton", false);
    ui.expandButton = cameraButton(ui.buttonFrame, "expandButton", true);
    ui.closeButton = cameraButton(ui.buttonFrame, "closeButton", false);
    horizontalLayout4->addWidget(ui.quickPlaybackButton);
    horizontalLayout4->addWidget(ui.snapshotButton);
    horizontalLayout4->addWidget(ui.expandButton);
    horizontalLayout4->addWidget(ui.closeButton);
    buttonVertLayout->addWidget(ui.buttonFrame);
    buttonVertLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    horizontalLayout2->addLayout(buttonVertLayout);
    verticalLayout->addWidget(ui.controlFrame);

    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    ui.bottomFrame = new QFrame(this);
    ui.bottomFrame->setObjectName(QStringLiteral("bottomFrame"));
    ui.bottomFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui.bottomFrame->setFixedHeight(28);
    // This row can be held, which lets setLabelText replace the time without a new layout. With a
    // plain QHBoxLayout the cast in setLabelText would give null and every new time would go
    // through the layout.
    HoldingRowLayout* bottomFrame2 = new HoldingRowLayout(ui.bottomFrame);
    bottomFrame2->setObjectName(QStringLiteral("bottomFrame2"));
    bottomFrame2->setSpacing(5);
    bottomFrame2->setContentsMargins(5, 2, 5, 2);
    ui.timestampLabel = titleLabel(ui.bottomFrame, "timestampLabel");
    ui.deviceBusyLabel = new QLabel(ui.bottomFrame);
    ui.deviceBusyLabel->setObjectName(QStringLiteral("deviceBusyLabel"));
    ui.eventFrame = new QFrame(ui.bottomFrame);
    ui.eventFrame->setObjectName(QStringLiteral("eventFrame"));
    // No event name is shown yet: its room gives way before the time and the recorder's name.
    ui.eventFrame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QHBoxLayout* eventLayout = new QHBoxLayout(ui.eventFrame);
    eventLayout->setObjectName(QStringLiteral("horizontalLayout"));
    eventLayout->setSpacing(5);
    eventLayout->setContentsMargins(5, 2, 5, 2);
    eventLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.eventNameLabel = titleLabel(ui.eventFrame, "eventNameLabel");
    eventLayout->addWidget(ui.eventNameLabel);
    eventLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.serverNameLabel = titleLabel(ui.bottomFrame, "serverNameLabel");
    ui.serverNameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // On a narrow tile the picture's time is read whole and a long recorder name is cut.
    ui.serverNameLabel->setMinimumWidth(1);
    bottomFrame2->addWidget(ui.timestampLabel);
    bottomFrame2->addWidget(ui.deviceBusyLabel);
    bottomFrame2->addWidget(ui.eventFrame);
    bottomFrame2->addWidget(ui.serverNameLabel);
    verticalLayout->addWidget(ui.bottomFrame);

    // Must come last, as it writes to the labels, indicators and buttons created above.
    retranslateForm();
}

// Names that were set are written back as they are, and the placeholder appears only while none
// has been set. A name cleared to an empty string counts as set, so a language change leaves it
// blank rather than bringing the placeholder back.
void CameraIndicatorPanel::retranslateForm()
{
    setWindowTitle(tr("Frame"));
    setLabelText(ui.cameraNameLabel, m_cameraName.value_or(tr("Camera Name")));
    ui.indicatorMode->setToolTip(tr("Live/Playback indicator"));
    ui.indicatorMotion->setToolTip(tr("Motion indicator"));
    ui.indicatorFrameLoss->setToolTip(tr("Frame loss indicator"));
    ui.indicatorRecord->setToolTip(tr("Record indicator"));
    ui.snapshotButton->setToolTip(tr("Make a screenshot"));
    ui.closeButton->setToolTip(tr("Close camera"));
    // The words for a missing time depend on the language, and a kept time is formatted again too.
    // For a hidden label the flag stays false, so the first setDateTime with a valid time after it
    // is shown writes the text.
    m_timeTextShown = false;
    if (m_dateTimeKept) {
        if (!ui.timestampLabel->isHidden()) {
            setLabelText(ui.timestampLabel, timeText());
            m_timeTextShown = true;
        }
    } else {
        setLabelText(ui.timestampLabel, noTimeText());
    }
    ui.deviceBusyLabel->setText(tr("DEVICE IS BUSY"));
    ui.eventNameLabel->setText(m_eventName.value_or(tr("Event Name")));
    setLabelText(ui.serverNameLabel, m_serverName.value_or(tr("Server Name")));
}

void CameraIndicatorPanel::loadStatusImages()
{
    // The skin's pictures have to be loaded before the first panel is created.
    LOG_ASSERT(!cameraPanelImages.isEmpty());
    // A name the skin lacks, or one with no frames, gives a null pixmap, and setStatus then logs a
    // warning and shows the state without a picture.
    auto first = [](const char* name) {
        const auto it = cameraPanelImages.constFind(QString::fromLatin1(name));
        return it == cameraPanelImages.constEnd() || it->isEmpty() ? QPixmap() : it->first();
    };
    m_accessDeniedIcon = first("accessdenied");
    m_noStreamIcon = first("nostream");
    m_waitingIcon = first("waiting");
    m_connectingFrames = cameraPanelImages.value(QStringLiteral("connecting"));
    m_bufferingFrames = cameraPanelImages.value(QStringLiteral("buffering"));
}

// Replaces the plain words written by retranslateForm with red bold ones, so it must run after
// that method, both in the constructor and on a language change.
void CameraIndicatorPanel::updateDeviceBusyText()
{
    ui.deviceBusyLabel->setText(tr("<b><FONT COLOR='#ff0000'>DEVICE IS BUSY</b>"));
}

void CameraIndicatorPanel::createStatusIcons()
{
    hideCloseButton();
    // The two icons are in no layout. resizeEvent places them, the main one in the centre and the
    // other at the bottom edge, so code that changes their size has to have them placed again.
    m_statusIconMain = new QLabel(this);
    m_statusIconMain->setObjectName(QStringLiteral("statusIconMain"));
    m_statusIconBottom = new QLabel(this);
    m_statusIconBottom->setObjectName(QStringLiteral("statusIconBottom"));
    createPlaybackMenu();
    ui.buttonFrame->setCursor(Qt::ArrowCursor);
    // The frame takes the mouse over its whole area, whatever mask is set on it.
    ui.buttonFrame->setAttribute(Qt::WA_MouseNoMask);
    // Stays hidden until showButtons asks for it and the tile is neither small nor empty.
    ui.buttonFrame->hide();
}

void CameraIndicatorPanel::createPlaybackMenu()
{
    m_playbackMenu = new QMenu(this);
    m_playbackMenu->setObjectName(QStringLiteral("playbackMenu"));
    ui.quickPlaybackButton->setMenu(m_playbackMenu);
    connect(m_playbackMenu, &QMenu::aboutToShow, this, &CameraIndicatorPanel::preparePlaybackMenuBeforeShow);
    // While the menu is open it holds the pointer, and the widgets it left are never told:
    // the icon would keep its hovered look (the blue box) on a live tile long after, and the
    // tile would not know that the pointer is gone. Once the menu has closed, each widget
    // from the icon up that the pointer no longer lies on is left.
    connect(m_playbackMenu, &QMenu::aboutToHide, this, [this] {
        // aboutToHide is emitted while the menu is still up, so the check is queued to run from
        // the event loop after the menu has closed. With this panel as its context, a pending call
        // is dropped if the panel is destroyed first.
        QMetaObject::invokeMethod(this, [this] { leaveWhatThePointerLeft(ui.quickPlaybackButton); },
                                  Qt::QueuedConnection);
    });
    m_liveAction = m_playbackMenu->addAction(tr("Live"));
    connect(m_liveAction, &QAction::triggered, this, [this](bool) { emit liveModeRequested(); });
    m_playbackAction = m_playbackMenu->addAction(tr("Playback"));
    connect(m_playbackAction, &QAction::triggered, this, [this](bool) { emit playbackModeRequested(); });
    // The zeros stand in until a session gives the real intervals. updateQuickPlaybackIntervals
    // has one setting name for each of these three actions, so the loop count and that array must
    // grow together.
    for (int i = 0; i < 3; ++i) {
        QAction* action = m_playbackMenu->addAction(tr("-%1S").arg(0));
        action->setProperty("seconds", 0);
        connect(action, &QAction::triggered, this, &CameraIndicatorPanel::requestQuickPlayback);
        m_quickActions.append(action);
    }
}

// Pressing a button, or opening the replay menu, also selects the tile. Qt calls slots in the
// order they were connected, so the tile is selected before the close, expand and snapshot signals
// go out. Keep the select connections first.
void CameraIndicatorPanel::connectButtons()
{
    LOG_ASSERT(m_camera);
    auto select = [this] { m_camera->setSelected(); };
    connect(ui.closeButton, &QPushButton::clicked, m_camera, select);
    connect(ui.expandButton, &QPushButton::clicked, m_camera, select);
    connect(ui.snapshotButton, &QPushButton::clicked, m_camera, select);
    connect(ui.quickPlaybackButton, &QPushButton::clicked, m_camera, select);
    connect(m_playbackMenu, &QMenu::aboutToShow, m_camera, select);
    connect(ui.closeButton, &QPushButton::clicked, this, &CameraIndicatorPanel::closeButtonClicked);
    connect(ui.expandButton, &QPushButton::clicked, this, &CameraIndicatorPanel::expandButtonClicked);
    connect(ui.snapshotButton, &QPushButton::clicked, this, &CameraIndicatorPanel::snapshotButtonClicked);
}

UserSession* CameraIndicatorPanel::session() const
{
    return m_controller ? m_controller->userSession() : nullptr;
}

// Without a session a setting reads as off, so everything that depends on one stays hidden until a
// user has logged in.
bool CameraIndicatorPanel::settingOn(const char* name) const
{
    UserSession* s = session();
    return s != nullptr && s->setting(QString::fromLatin1(name)).toBool();
}

bool CameraIndicatorPanel::isTileEmpty() const
{
    return m_camera->isEmpty();
}

// The elements are updated even for a null session, because losing the session has to hide what
// its settings had shown. settingOn takes the session from the host and not from this argument, so
// the host must already report the new one.
void CameraIndicatorPanel::updateForUserSession(UserSession* session)
{
    updateElements("updateForUserSession");
    if (session == nullptr) {
        return;
    }
    updateQuickPlaybackIntervals(session);
    m_dateFormat = session->setting(QStringLiteral("cs_dateformat")).toInt();
    m_dateTime.setFormat(m_dateFormat);
    // The date format may have changed while the time did not. Without this reset, setDateTime
    // would find the same tenth already shown and keep the text in the old format.
    m_timeTextShown = false;
    ui.snapshotButton->setToolTip(plainToolTip(
        tr("Make snapshot to %1").arg(session->setting(QStringLiteral("cs_snapshot_path")).toString())));
}

void CameraIndicatorPanel::updateQuickPlaybackIntervals(UserSession* session)
{
    const char* const names[] = {"qp_btn_interval1", "qp_btn_interval2", "qp_btn_interval3"};
    for (int i = 0; i < m_quickActions.size(); ++i) {
        // A setting of 30 gives the entry "-30S" and the property 30, which requestQuickPlayback
        // later reads back and emits.
        const int seconds = session->setting(QString::fromLatin1(names[i])).toInt();
        m_quickActions[i]->setText(tr("-%1S").arg(seconds, 0, 10));
        m_quickActions[i]->setProperty("seconds", seconds);
    }
}

// Each step is told to leave the mask alone, so it is rebuilt once at the end, when every part has
// its final visibility.
void CameraIndicatorPanel::updateElements(QString)
{
    doUpdateButtonsVisibility(false);
    doUpdateStatusVisibility(false);
    doUpdateTextLabelsVisibility(false);
    doUpdateIndicatorsVisibility(false);
    updateMask();
}

// Brings the button bar in line with the tile's mode, the user's rights and the current tab.
// Clicking a checkable button flips it by itself, so its checked state is set again here from what
// the tile reports.
void CameraIndicatorPanel::doUpdateButtonsVisibility(bool updateMaskToo)
{
    // The replay button keeps the tile's mode while it is hidden too: it comes back
    // on the way it was left, and a replay ended while it was away would show on.
    ui.quickPlaybackButton->setChecked(m_camera->isPlayback());
    const bool show = m_showButtons && !m_smallCamerasMode && !isTileEmpty();
    // A hidden bar that stays hidden changes nothing on the screen, so the mask is not rebuilt
    // even when the caller asked for it.
    if (!show && ui.buttonFrame->isHidden()) {
        return;
    }
    ui.buttonFrame->setVisible(show);
    if (show) {
        updateSnapshotButtonVisibility();
        bool quick = !m_smallCamerasMode;
        UserSession* s = session();
        quick = quick && s != nullptr && s->userRights().playback;
        // A replay that runs keeps its way back to live.
        quick = quick && (m_camera->isPlayback() || m_camera->mayQuickReplay());
        quick = quick && m_camera->viewAllowsQuickPlayback();
        const CameraPanelHost::CurrentTab tab = m_controller ? m_controller->currentTab() : CameraPanelHost::TAB_OTHER;
        if (tab == CameraPanelHost::TAB_CAMERAS_VIEW || tab == CameraPanelHost::TAB_ALARM_VIEW) {
            // With no host the tab is TAB_OTHER, so m_controller is set whenever this branch is
            // taken. On the cameras tab replay needs live mode, and on the alarm tab the button
            // stays hidden whatever the rest says.
            quick = quick && m_controller->liveMode() && tab != CameraPanelHost::TAB_ALARM_VIEW;
        } else {
            quick = quick && tab != CameraPanelHost::TAB_EXPORT;
        }
        ui.quickPlaybackButton->setVisible(quick);
        if (quick) {
            ui.quickPlaybackButton->setToolTip(m_camera->isPlayback() ? tr("View live") : tr("View playback"));
        }
        const bool expand = tab == CameraPanelHost::TAB_CAMERAS_VIEW && !m_smallCamerasMode;
        ui.expandButton->setVisible(expand);
        if (expand) {
            const bool expanded = m_camera->isExpandedTile();
            ui.expandButton->setChecked(expanded);
            ui.expandButton->setToolTip(expanded ? tr("Collapse camera to the tab") : tr("Expand camera over the tab"));
        }
        hideCloseButton();
    }
    if (updateMaskToo) {
        updateMask();
    }
}

void CameraIndicatorPanel::updateSnapshotButtonVisibility()
{
    ui.snapshotButton->setVisible(!m_smallCamerasMode && m_camera->hasConnection());
}

void CameraIndicatorPanel::doUpdateStatusVisibility(bool updateMaskToo)
{
    const CameraAssignedState state = m_camera->state();
    // The state comes from the tile, not from the value given to setStatus. At most one icon is
    // visible: the bottom one while buffering, the main one in the other states that are neither
    // playing nor empty.
    const bool shown = !isTileEmpty() && state != CAMERA_STATE_PLAYING && settingOn("vs_show_status");
    m_statusIconMain->setVisible(shown && state != CAMERA_STATE_BUFFERING);
    m_statusIconBottom->setVisible(shown && state == CAMERA_STATE_BUFFERING);
    if (updateMaskToo) {
        updateMask();
    }
}

void CameraIndicatorPanel::doUpdateTextLabelsVisibility(bool updateMaskToo)
{
    // The texts say what the tile shows and whose it is, so a small tile keeps them too:
    // they give way by cutting their ends, not by going.
    const bool enabled = !isTileEmpty();
    const bool timestamp = settingOn("vs_show_timestamp");
    // The time and the busy notice take turns: with the time setting on, a busy device hides the
    // time and shows the notice. A change of m_deviceBusy therefore reaches the screen only when
    // this method runs.
    ui.timestampLabel->setVisible(enabled && !m_deviceBusy && timestamp);
    ui.deviceBusyLabel->setVisible(enabled && m_deviceBusy && timestamp);
    ui.cameraNameLabel->setVisible(enabled && settingOn("vs_show_camera"));
    ui.serverNameLabel->setVisible(enabled && settingOn("vs_show_server"));
    ui.eventNameLabel->hide();
    if (updateMaskToo) {
        updateMask();
    }
}

// Hides the motion, frame loss and record indicators on every update. The mode indicator is not
// touched here.
void CameraIndicatorPanel::doUpdateIndicatorsVisibility(bool updateMaskToo)
{
    hideFrameLossIndicator();
    hideMotionIndicator();
    hideRecordIndicator();
    if (updateMaskToo) {
        updateMask();
    }
}

void CameraIndicatorPanel::hideCloseButton()
{
    ui.closeButton->hide();
}

void CameraIndicatorPanel::hideFrameLossIndicator()
{
    ui.indicatorFrameLoss->hide();
}

void CameraIndicatorPanel::hideMotionIndicator()
{
    ui.indicatorMotion->hide();
}

void CameraIndicatorPanel::hideRecordIndicator()
{
    ui.indicatorRecord->hide();
}

void CameraIndicatorPanel::setCameraName(QString name)
{
    m_cameraName = name;
    setLabelText(ui.cameraNameLabel, name);
}

void CameraIndicatorPanel::setServerName(QString name)
{
    m_serverName = name;
    setLabelText(ui.serverNameLabel, name);
}

void CameraIndicatorPanel::setEventName(QString name)
{
    m_eventName = name;
    ui.eventNameLabel->setText(name);
}

// Only stores the flag and tells whether it changed, which lets the caller skip the label and mask
// work when pictures arrive with the same state.
bool CameraIndicatorPanel::setDeviceBusy(bool busy)
{
    const bool changed = busy != m_deviceBusy;
    m_deviceBusy = busy;
    return changed;
}

QString CameraIndicatorPanel::timeText() const
{
    // The kept time carries its tenths digit as a count of milliseconds, for a
    // "z" that prints the milliseconds without leading zeros. This Qt prints
    // the second's fraction without trailing zeros instead: 5 ms would read
    // ".005" and a whole second ".0", the time stamp changing its width with
    // its tenth. Given the tenth as hundreds of milliseconds, "z" prints it
    // as the one digit either way.
    static const bool zIsAFraction = QTime(0, 0, 0, 500).toString(QStringLiteral("z")) == QLatin1String("5");
    if (!zIsAFraction) {
        return m_dateTime.toString();
    }
    // A time kept as 12.003 s stands for three tenths. Adding 3 * 99 = 297 ms makes it 12.300 s,
    // and "z" then prints "3". For zero tenths nothing is added.
    const QDateTime kept = m_dateTime.dateTime();
    const int tenths = kept.time().msec() % 10;
    return QuorelDateTime(kept.addMSecs(tenths * 99), m_dateFormat).toString();
}

QString CameraIndicatorPanel::noTimeText() const
{
    switch (m_noTimeText) {
    case NoTimeText::NoVideo:
        return tr("NO VIDEO");
    case NoTimeText::Syncing:
        return tr("SYNCING...");
    // The label is hidden while the device is busy, as the busy notice takes its place, so there
    // is no text to show.
    case NoTimeText::Busy:
        return QString();
    case NoTimeText::Placeholder:
        break;
    }
    return tr("00:00:00 00.00.00 0000000000");
}

// Takes the time of the picture on show. An invalid time means there is none, and the flags then
// choose the words: hasNoRes wins over hasNoData, and with neither set the label says it is
// syncing. Labels and mask are updated only when the busy flag flips.
void CameraIndicatorPanel::setDateTime(QDateTime dateTime, bool hasNoData, bool hasNoRes)
{
    bool changed = false;
    if (dateTime.isValid()) {
        const qint64 t = dateTime.toMSecsSinceEpoch();
        // Adding 1000 before the second modulo keeps the rest between 0 and 999 for times before
        // 1970 as well. For a time ending in 12.345 s the rest is 345, so the kept time ends in
        // 12.003 s: the whole second plus the tenths digit as milliseconds. A picture at 12.390 s
        // gives the same value and counts as no change.
        const qint64 rest = ((t % 1000) + 1000) % 1000;
        const qint64 kept = t - rest + rest / 100;
        // Pictures come faster than the tenths change, and the poll finds the
        // picture's time shown already: the time and its text stand as they are.
        if (!m_dateTimeKept || kept != m_keptMs) {
            m_dateTime = QuorelDateTime(QDateTime::fromMSecsSinceEpoch(kept, Qt::UTC), m_dateFormat);
            m_keptMs = kept;
            m_dateTimeKept = true;
            m_timeTextShown = false;
        }
        // A hidden label is not written to, which saves the formatting. The flag stays false
        // meanwhile, so a later call writes the text even if the tenth has not changed.
        if (!m_timeTextShown && !ui.timestampLabel->isHidden()) {
            setLabelText(ui.timestampLabel, timeText());
            m_timeTextShown = true;
        }
        changed = setDeviceBusy(false);
    } else {
        m_dateTime = QuorelDateTime(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), m_dateFormat);
        // Makes the next valid time count as new, even if it equals the last one kept, so it
        // replaces the words written below.
        m_dateTimeKept = false;
        m_timeTextShown = false;
        m_noTimeText = hasNoRes ? NoTimeText::Busy : hasNoData ? NoTimeText::NoVideo : NoTimeText::Syncing;
        changed = setDeviceBusy(hasNoRes);
        setLabelText(ui.timestampLabel, noTimeText());
    }
    if (changed) {
        doUpdateTextLabelsVisibility(true);
    }
}

void CameraIndicatorPanel::showButtons(bool show, QString)
{
    m_showButtons = show;
    doUpdateButtonsVisibility(true);
}

void CameraIndicatorPanel::setVideoSize(const QSize& size)
{
    m_videoSize = size;
    updateMask();
}

// Picks the text and picture for a state and runs only the animation that belongs to it. The
// visibility and the mask are worked out from the tile's own state, so the tile must already be in
// the new state when this is called.
void CameraIndicatorPanel::setStatus(CameraAssignedState state)
{
    QString text;
    QPixmap icon;
    const char* name = nullptr;
    switch (state) {
    case CAMERA_STATE_NONE:
        stopConnectingAnimation();
        stopBufferingAnimation();
        break;
    case CAMERA_STATE_PENDING:
        text = tr("Pending");
        icon = m_waitingIcon;
        name = "waiting";
        stopConnectingAnimation();
        stopBufferingAnimation();
        break;
    case CAMERA_STATE_CONNECTING:
        text = tr("Connecting");
        stopBufferingAnimation();
        // Repeating the same state must not start a second timer or throw the animation back to
        // its first frame. A running animation goes on, and its current frame is shown.
        if (m_connectingTimerId == 0) {
            startConnectingAnimation();
        }
        icon = m_connectingFrame < m_connectingFrames.size() ? m_connectingFrames.at(m_connectingFrame) : QPixmap();
        name = "connecting";
        break;
    case CAMERA_STATE_BUFFERING:
        text = tr("Buffering");
        stopConnectingAnimation();
        if (m_bufferingTimerId == 0) {
            startBufferingAnimation();
        }
        icon = m_bufferingFrame < m_bufferingFrames.size() ? m_bufferingFrames.at(m_bufferingFrame) : QPixmap();
        name = "buffering";
        break;
    case CAMERA_STATE_PLAYING:
        text = tr("Playing");
        stopConnectingAnimation();
        stopBufferingAnimation();
        break;
    case CAMERA_STATE_NO_STREAM:
        text = tr("No Stream");
        icon = m_noStreamIcon;
        name = "nostream";
        stopConnectingAnimation();
        stopBufferingAnimation();
        break;
    case CAMERA_STATE_ACCESS_DENIED:
        text = tr("Access Denied");
        icon = m_accessDeniedIcon;
        name = "accessdenied";
        stopConnectingAnimation();
        stopBufferingAnimation();
        break;
    default:
        LOG_ASSERT(0);
    }
    m_lastState = state;
    if (name != nullptr && icon.isNull()) {
        // A skin without the picture shows the state without it.
        Logger::Log(LOG_WARN, LOG_CLASS, "No status picture \"%s\" in the skin", name);
    }
    if (state == CAMERA_STATE_NONE || state == CAMERA_STATE_PLAYING) {
        m_statusIconMain->setPixmap(QPixmap());
        m_statusIconBottom->setPixmap(QPixmap());
        m_statusIconMain->setToolTip(text);
        m_statusIconBottom->setToolTip(text);
    } else if (state == CAMERA_STATE_BUFFERING) {
        m_statusIconBottom->setPixmap(icon);
        m_statusIconBottom->setToolTip(text);
        m_statusIconBottom->adjustSize();
        m_statusIconMain->setPixmap(QPixmap());
    } else {
        m_statusIconMain->setPixmap(icon);
        m_statusIconMain->setToolTip(text);
        m_statusIconMain->adjustSize();
        m_statusIconBottom->setPixmap(QPixmap());
    }
    // Centred again: the icon may have changed its size.
    QResizeEvent again(size(), size());
    // Called directly rather than posted, so the icon is in place before the elements and the mask
    // are updated below.
    resizeEvent(&again);
    updateElements("setStatus");
}

// Frame 0 is put up by setStatus and once more by the first tick, so it stands for about 400 ms
// before frame 1 follows.
void CameraIndicatorPanel::startConnectingAnimation()
{
    m_connectingFrame = 0;
    m_connectingTimerId = startTimer(kConnectingIntervalMs, Qt::CoarseTimer);
}

// Zero means no timer, so this may be called in any state and any number of times.
void CameraIndicatorPanel::stopConnectingAnimation()
{
    if (m_connectingTimerId != 0) {
        killTimer(m_connectingTimerId);
    }
    m_connectingTimerId = 0;
    m_connectingFrame = 0;
}

void CameraIndicatorPanel::startBufferingAnimation()
{
    m_bufferingDelay = kBufferingDelayTicks;
    m_bufferingFrame = 0;
    m_bufferingTimerId = startTimer(kBufferingIntervalMs, Qt::CoarseTimer);
}

void CameraIndicatorPanel::stopBufferingAnimation()
{
    if (m_bufferingTimerId != 0) {
        killTimer(m_bufferingTimerId);
    }
    m_bufferingTimerId = 0;
    m_bufferingFrame = 0;
    m_bufferingDelay = 0;
}

// The frame counter names the frame to show next: it is shown first, then advanced, and wraps at
// the end of the list. With an empty list it goes to 1 and straight back to 0, and nothing is
// drawn.
void CameraIndicatorPanel::timerEvent(QTimerEvent* event)
{
    bool shown = false;
    if (event->timerId() == m_connectingTimerId && m_connectingTimerId != 0) {
        if (m_connectingFrame < m_connectingFrames.size()) {
            m_statusIconMain->setPixmap(m_connectingFrames.at(m_connectingFrame));
            shown = true;
        }
        ++m_connectingFrame;
        if (m_connectingFrame >= m_connectingFrames.size()) {
            m_connectingFrame = 0;
        }
    } else if (event->timerId() == m_bufferingTimerId && m_bufferingTimerId != 0) {
        // The first ten ticks only count down, leaving the frame put up by setStatus. The
        // eleventh, after about 1650 ms, shows frame 0 again and the twelfth moves to frame 1.
        if (m_bufferingDelay > 0) {
            --m_bufferingDelay;
            return;
        }
        if (m_bufferingFrame < m_bufferingFrames.size()) {
            m_statusIconBottom->setPixmap(m_bufferingFrames.at(m_bufferingFrame));
            shown = true;
        }
        ++m_bufferingFrame;
        if (m_bufferingFrame >= m_bufferingFrames.size()) {
            m_bufferingFrame = 0;
        }
    } else {
        return;
    }
    if (shown) {
        updateMask();
    }
}

void CameraIndicatorPanel::requestQuickPlayback()
{
    // The three interval entries share this slot, so the one chosen is known only through
    // sender(). That is null when the method is called as a plain function, and nothing is emitted
    // then.
    QObject* action = sender();
    if (action == nullptr) {
        return;
    }
    emit quickPlaybackRequested(action->property("seconds").toUInt());
}

void CameraIndicatorPanel::leaveWhatThePointerLeft(QWidget* from)
{
    const QPoint pointer = QCursor::pos();
    // Walks from the given widget up to the window, which is left out. A widget that is not marked
    // as hovered, or that still has the pointer on it, is passed over, but the walk goes on to its
    // parents.
    for (QWidget* w = from; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (!w->underMouse() || w->rect().contains(w->mapFromGlobal(pointer))) {
            continue;
        }
        w->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
        w->update();
    }
}

void CameraIndicatorPanel::preparePlaybackMenuBeforeShow()
{
    // The way back to live is offered only while the tile is replaying. On a live tile the menu
    // holds just the intervals.
    m_liveAction->setVisible(m_camera->isPlayback());
    m_playbackAction->setVisible(false);
}

// Empties the tile's texts, icons and picture size. The names go through their setters, so they
// count as set to an empty string and no placeholder comes back. The visibility is left as it is,
// unless setDateTime finds that the busy flag changed.
void CameraIndicatorPanel::clear()
{
    m_videoSize = QSize(0, 0);
    setCameraName(QString());
    setServerName(QString());
    setDateTime(QDateTime::currentDateTime(), false, false);
    setEventName(QString());
    m_statusIconMain->setPixmap(QPixmap());
    m_statusIconBottom->setPixmap(QPixmap());
    m_deviceBusy = false;
}

// Decides whether labels belong to the picture's pass or paint as widgets. m_video is tested
// first, so the tile is not asked when there is no video widget.
bool CameraIndicatorPanel::paintsOverPicture() const
{
    // In a monitor the panel lays black under its parts: they stay widgets there.
    return m_video != nullptr && !isHidden() && m_camera->state() == CAMERA_STATE_PLAYING && !m_camera->isInMonitor();
}

// The one list that setLabelText, updateMask, paintedOverPicture and paintOverPicture all go by.
// They have to agree: a label left out of the mask but not drawn with the picture would vanish,
// and one in both would be painted twice.
QList<OverlayLabel*> CameraIndicatorPanel::labelsOverPicture() const
{
    QList<OverlayLabel*> labels;
    if (!paintsOverPicture()) {
        return labels;
    }
    for (QLabel* label : {ui.cameraNameLabel, ui.serverNameLabel, ui.timestampLabel}) {
        auto* kept = qobject_cast<OverlayLabel*>(label);
        if (kept != nullptr && kept->keepsItsLook() && kept->isVisibleTo(const_cast<CameraIndicatorPanel*>(this))) {
            labels.append(kept);
        }
    }
    return labels;
}

QRegion CameraIndicatorPanel::paintedOverPicture() const
{
    QRegion region;
    for (OverlayLabel* label : labelsOverPicture()) {
        // In panel coordinates, as buildMask subtracts it from a region in the same coordinates.
        region += QRect(label->mapTo(const_cast<CameraIndicatorPanel*>(this), QPoint(0, 0)), label->size());
    }
    return region;
}

// Draws the labels into the picture's paint pass. The painter has to work in video widget
// coordinates, hence the offset added to each label's place in the panel.
void CameraIndicatorPanel::paintOverPicture(QPainter& painter)
{
    const QList<OverlayLabel*> labels = labelsOverPicture();
    if (labels.isEmpty()) {
        return;
    }
    // The panel and the video widget share the tile's inner area, whatever it is.
    const QPoint offset = mapTo(m_camera, QPoint(0, 0)) - m_video->mapTo(m_camera, QPoint(0, 0));
    for (OverlayLabel* label : labels) {
        label->paintKeptLook(painter, label->mapTo(this, QPoint(0, 0)) + offset);
    }
}

QRegion CameraIndicatorPanel::buildMask() const
{
    // Never empty (an empty mask is none), and off the panel: a pixel of the
    // mask over the picture would paint the panel with every new picture.
    QRegion region(-1, -1, 1, 1);
    if (m_camera->state() != CAMERA_STATE_PLAYING) {
        return QRegion(rect());
    }
    // The position of a widget is relative to its parent, so the second argument must be that
    // parent. Asking for visibility relative to the panel gives the right answer even while the
    // tile itself is hidden.
    auto addMapped = [&](QWidget* widget, QWidget* from) {
        if (widget->isVisibleTo(const_cast<CameraIndicatorPanel*>(this))) {
            region += QRect(from->mapTo(const_cast<CameraIndicatorPanel*>(this), widget->pos()), widget->size());
        }
    };
    addMapped(ui.buttonFrame, ui.controlFrame);
    addMapped(ui.cameraNameLabel, ui.controlFrame);
    addMapped(ui.serverNameLabel, ui.bottomFrame);
    addMapped(ui.timestampLabel, ui.bottomFrame);
    if (m_statusIconMain->isVisibleTo(const_cast<CameraIndicatorPanel*>(this))) {
        QRect r = m_statusIconMain->geometry();
        r.setWidth(35);
        region += r;
    } else if (m_statusIconBottom->isVisibleTo(const_cast<CameraIndicatorPanel*>(this))) {
        region += m_statusIconBottom->geometry();
    }
    const int W = width();
    const int H = height();
    // The bars beside or above the picture belong to the panel. With a panel of 640 by 360 and a
    // picture of 480 by 360, bw is 80 and bh is 0: two side bars, and the top and bottom ones are
    // empty. A picture larger than the panel gives negative sizes, which are empty rectangles and
    // add nothing.
    const int bw = static_cast<int>((W - m_videoSize.width()) * 0.5);
    const int bh = static_cast<int>((H - m_videoSize.height()) * 0.5);
    region += QRect(0, 0, bw, H);
    region += QRect(W - bw, 0, bw, H);
    region += QRect(0, 0, W, bh);
    region += QRect(0, H - bh, W, bh);
    // The labels the picture's pass paints are left out, over a bar too:
    // neither they nor the frames round them paint as widgets over each picture.
    return region.subtracted(paintedOverPicture());
}

// Call this after any change to the state, the visibility, the picture size or the geometry of a
// part. It first hands the labels over between the two ways of painting, then sets the new shape.
void CameraIndicatorPanel::updateMask()
{
    // Labels the picture's pass paints ask for no paint of their own: it would
    // be a pass that paints nothing (they lie outside the mask).
    const QList<OverlayLabel*> overPicture = labelsOverPicture();
    for (QLabel* label : {ui.cameraNameLabel, ui.serverNameLabel, ui.timestampLabel}) {
        const bool painted = overPicture.contains(qobject_cast<OverlayLabel*>(label));
        // True only when the label changes hands: its updates are on while the picture draws it,
        // or off while it should paint itself. The whole picture is then repainted once, so the
        // label appears in, or goes from, the picture's pass.
        if (label->updatesEnabled() == painted) {
            label->setUpdatesEnabled(!painted);
            if (m_video != nullptr) {
                m_video->update();
            }
        }
    }
    // Set only when it changes: clearing it first, or setting it anew, makes
    // the tile paint everything under the panel again, the picture's area too.
    const QRegion region = buildMask();
    if (region != mask()) {
        setMask(region);
    }
}

void CameraIndicatorPanel::resizeEvent(QResizeEvent* event)
{
    StylesUpdatableFrame::resizeEvent(event);
    const QRect r = rect();
    const QPoint c = r.center();
    // In a panel of 400 by 300 a 48 by 48 icon goes to y = 299 - 48 - 1 = 250, leaving two rows
    // free below it. The main icon goes to (199 - 24, 149 - 24) = (175, 125).
    m_statusIconBottom->move(c.x() - m_statusIconBottom->width() / 2, r.bottom() - m_statusIconBottom->height() - 1);
    m_statusIconMain->move(c.x() - m_statusIconMain->width() / 2, c.y() - m_statusIconMain->height() / 2);
    // A change of mode updates all elements and the mask with them, so the mask is rebuilt here
    // only when the mode stayed the same.
    if (!doSetSmallCamerasMode(width() < kSmallWidth || height() < kSmallHeight)) {
        updateMask();
    }
}

// Returns true when the mode changed, which tells resizeEvent that the mask has already been
// updated.
bool CameraIndicatorPanel::doSetSmallCamerasMode(bool small)
{
    if (small == m_smallCamerasMode) {
        return false;
    }
    m_smallCamerasMode = small;
    updateElements("doSetSmallCamerasMode");
    return true;
}

void CameraIndicatorPanel::paintEvent(QPaintEvent* event)
{
    StylesUpdatableFrame::paintEvent(event);
    if (!isTileEmpty() && m_camera->isInMonitor()) {
        QPainter painter(this);
        // The mask limits this fill. While a picture plays, the black lands only behind the texts,
        // the buttons and the bars, and the picture stays visible.
        painter.fillRect(rect(), Qt::black);
    }
}

void CameraIndicatorPanel::changeEvent(QEvent* event)
{
    StylesUpdatableFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateForm();
        // Must follow retranslateForm, which has just put the plain busy text into the label.
        updateDeviceBusyText();
    }
}

