/*
 * Builds a two-row grid of push buttons in code and turns their clicks into calls on one camera
 * tile and its host. Construction creates the widgets, then links them to the triggered signal,
 * then to their own slots; since Qt runs slots in connection order, that sequence decides what a
 * click does first. The chosen mouse mode goes to the host for its cameras and is also saved as a
 * user setting, while full screen and audio act at once and are not saved here.
 */
#include "CameraMenuTop.h"

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "UiController.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QVariant>

// The controller is locked once and held as a shared pointer, so it lives at least as long as the
// menu; if it had already expired, the pointer stays null. The camera is a plain pointer that the
// slots dereference unchecked, so it must be valid whenever they run.
CameraMenuTop::CameraMenuTop(boost::weak_ptr<UiController> controller, QWidget* parent, CameraPanel* camera)
    : QFrame(parent)
    , m_ui(new Form)
    , m_controller(controller.lock())
    , m_camera(camera)
{
    setupForm();
    for (int i = 0; i < m_ui->gridLayout->count(); ++i) {
        if (QPushButton* button = qobject_cast<QPushButton*>(m_ui->gridLayout->itemAt(i)->widget())) {
            // First, so that the menu is hidden before the button's own action runs.
            connect(button, &QPushButton::clicked, this, &CameraMenuTop::triggered);
        }
    }
    m_ui->fullscreenButton->setCheckable(true);
    // setupForm() creates this button non-checkable. Its clicked(bool) signal feeds setAudio(),
    // and a non-checkable button would send false on each click.
    m_ui->audioButton->setCheckable(true);
    retranslate();
    // Presets are not offered.
    m_ui->presetButton->setToolTip(tr("Presets list"));
    m_ui->presetButton->setEnabled(false);
    // Clears the caption given in setupForm(). retranslate() leaves this button alone, so a
    // language change does not bring a text back.
    m_ui->presetButton->setText(QString());
    m_ui->presetButton->setToolTip(QString());
    connectButtons();
}

void CameraMenuTop::retranslate()
{
    m_ui->handButton->setToolTip(tr("Action Hand"));
    m_ui->moveButton->setToolTip(tr("Action Drag"));
    m_ui->zoomInButton->setToolTip(tr("Action Zoom In"));
    m_ui->zoomOutButton->setToolTip(tr("Action Zoom Out"));
    m_ui->closeButton->setToolTip(tr("Close camera"));
    m_ui->audioButton->setToolTip(tr("Audio On/Off"));
}

void CameraMenuTop::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

CameraMenuTop::~CameraMenuTop()
{
    // Frees only the struct of pointers; the layout and buttons are children of this frame, and Qt
    // deletes them with it.
    delete m_ui;
}

void CameraMenuTop::setupForm()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CameraMenuTop"));
    }
    resize(186, 85);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(tr("Frame"));
    m_ui->gridLayout = new QGridLayout(this);
    m_ui->gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_ui->gridLayout->setSpacing(0);
    m_ui->gridLayout->setContentsMargins(0, 0, 0, 0);
    struct Place {
        QPushButton** button;
        const char* name;
        int row;
        int column;
        bool checkable;
    };
    // Each entry points at a Form field, which the loop below fills with the new button. Grid row
    // 1 is left empty.
    const Place places[] = {
        {&m_ui->handButton, "handButton", 0, 0, true},
        {&m_ui->moveButton, "moveButton", 0, 1, true},
        {&m_ui->fullscreenButton, "fullscreenButton", 0, 2, true},
        {&m_ui->closeButton, "closeButton", 0, 3, false},
        {&m_ui->zoomInButton, "zoomInButton", 2, 0, true},
        {&m_ui->zoomOutButton, "zoomOutButton", 2, 1, true},
        {&m_ui->audioButton, "audioButton", 2, 2, false},
        {&m_ui->presetButton, "presetButton", 2, 3, false},
    };
    for (const Place& place : places) {
        QPushButton* button = new QPushButton(this);
        button->setObjectName(QLatin1String(place.name));
        button->setCheckable(place.checkable);
        button->setProperty("class", QStringLiteral("PanelButton"));
        m_ui->gridLayout->addWidget(button, place.row, place.column);
        *place.button = button;
    }
    m_ui->presetButton->setText(QStringLiteral("PRESETS"));
}

void CameraMenuTop::connectButtons()
{
    for (QPushButton* button : {m_ui->moveButton, m_ui->handButton, m_ui->zoomInButton, m_ui->zoomOutButton}) {
        connect(button, &QPushButton::clicked, this, &CameraMenuTop::updateActionMode);
    }
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CameraMenuTop::closeCameraRequested);
    connect(m_ui->fullscreenButton, &QPushButton::clicked, this, &CameraMenuTop::changeWindowMode);
    connect(m_ui->audioButton, &QPushButton::clicked, this, &CameraMenuTop::setAudio);
}

void CameraMenuTop::updateActionMode()
{
    // sender() is set only while a signal is being delivered; the move button, or a direct call,
    // falls through to drag.
    const QObject* from = sender();
    CameraActionMode mode = CAMERA_ACTION_DRAG;
    if (from == m_ui->zoomOutButton) {
        mode = CAMERA_ACTION_ZOOM_OUT;
    } else if (from == m_ui->zoomInButton) {
        mode = CAMERA_ACTION_ZOOM_IN;
    } else if (from == m_ui->handButton) {
        mode = CAMERA_ACTION_PAN;
    }
    if (const auto host = m_camera->host()) {
        host->setCamerasActionMode(mode);
    }
    // Stored as the enum's number, so renumbering CameraActionMode would change the meaning of
    // settings already saved.
    if (m_controller) {
        m_controller->saveUserSetting(QStringLiteral("mw_cameras_action_mode"), QVariant(static_cast<int>(mode)), -1);
    }
}

void CameraMenuTop::showExpand()
{
    if (m_camera->isViewPanel()) {
        m_camera->doExpand();
    }
}

void CameraMenuTop::changeWindowMode()
{
    const auto host = m_camera->host();
    const bool fullScreen = host && host->isFullScreenMode();
    if (host) {
        host->setFullScreenMode(!fullScreen);
    }
    // The click has already toggled the button, so its state is set from the mode read before the
    // switch: full screen before gives unchecked now. setChecked() does not emit clicked, so this
    // slot is not entered again.
    m_ui->fullscreenButton->setChecked(!fullScreen);
}

void CameraMenuTop::setAudio(bool on)
{
    // The second argument makes the tile emit audioEnabled; a tile without a connection returns
    // before doing anything.
    m_camera->enableAudio(on, true);
}
