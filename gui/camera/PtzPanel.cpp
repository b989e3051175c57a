/*
 * Builds a panel of camera movement, zoom, focus, iris and scan controls and sends their commands
 * to the server that owns the camera. The constructor lays out the form first, then binds the
 * buttons, since the connections need the widgets to exist. A command goes through send(), which
 * picks the target camera and remembers it from start to stop, and then sendTo(), which finds the
 * channel, checks the rights and passes on the current speed. The controller must be set before
 * the first command. Showing and hiding the panel is announced through ptzToggled.
 */
#include "PtzPanel.h"

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "Logging.h"
#include "PanelFrame.h"
#include "RsClient.h"
#include "RsServerProxy.h"
#include "SpeedControl.h"
#include "UiController.h"
#include "UserSession.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The parent owns the button; its text is set later by retranslate(), so only the object name is
// fixed here.
QPushButton* panelButton(QWidget* parent, const char* name)
{
    QPushButton* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLabel* controlLabel(QWidget* parent, const char* name)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

// Passing the parent to the constructor installs the layout on that widget, so this serves only
// for a widget's top layout, one for each widget. Nested layouts are made without a parent.
template <typename Layout>
Layout* tightLayout(QWidget* parent, const char* name)
{
    Layout* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

PtzPanel::PtzPanel(QWidget* parent) : QFrame(parent)
{
    setupForm();
    // showEvent() announces the panel only while this button is checked, so it has to be set
    // before the panel is first shown.
    m_ui.sizeButton->setChecked(true);
    // Presets and the camera's own menu are not offered; the size button is never seen.
    m_ui.presetFrame->hide();
    m_ui.menuFrame->hide();
    m_ui.sizeFrame->hide();
    // The joystick buttons overlap into a cross and the speed control comes close.
    m_ui.workLayout->insertSpacing(1, -20);
    // Each insertion shifts the items after it. The column starts as up, middle row, down; a
    // spacing at 1 gives up, gap, row, down, so the second gap, between row and down, belongs at
    // 3. The row of left, centre and right below works the same way.
    m_ui.joyFrameLayout->insertSpacing(1, -25);
    m_ui.joyFrameLayout->insertSpacing(3, -25);
    m_ui.joyLayout->insertSpacing(1, -25);
    m_ui.joyLayout->insertSpacing(3, -25);

    // Scan is a checkable button, so its command follows the toggled state: checked starts it,
    // unchecked stops it. The buttons in the table below act on press and release instead.
    connect(m_ui.osdButton, &QPushButton::toggled, this, &PtzPanel::scan);
    const struct {
        QPushButton* button;
        void (PtzPanel::*start)();
        void (PtzPanel::*stop)();
    } pairs[] = {
        {m_ui.joyUp, &PtzPanel::panTopStart, &PtzPanel::panTopStop},
        {m_ui.joyDown, &PtzPanel::panBottomStart, &PtzPanel::panBottomStop},
        {m_ui.joyLeft, &PtzPanel::panLeftStart, &PtzPanel::panLeftStop},
        {m_ui.joyRight, &PtzPanel::panRightStart, &PtzPanel::panRightStop},
        {m_ui.zoomInButton, &PtzPanel::zoomInStart, &PtzPanel::zoomInStop},
        {m_ui.zoomOutButton, &PtzPanel::zoomOutStart, &PtzPanel::zoomOutStop},
        {m_ui.focusInButton, &PtzPanel::focusInStart, &PtzPanel::focusInStop},
        {m_ui.focusOutButton, &PtzPanel::focusOutStart, &PtzPanel::focusOutStop},
        {m_ui.lensInButton, &PtzPanel::irisOpenStart, &PtzPanel::irisOpenStop},
        {m_ui.lensOutButton, &PtzPanel::irisCloseStart, &PtzPanel::irisCloseStop},
    };
    // The pairs are tied to pressed and released rather than clicked, so that a movement lasts as
    // long as the button is down. For an auto-repeating button both signals come again and again
    // during one hold.
    for (const auto& pair : pairs) {
        connect(pair.button, &QPushButton::pressed, this, pair.start);
        connect(pair.button, &QPushButton::released, this, pair.stop);
    }
}

PtzPanel::~PtzPanel() = default;

// Nothing is kept from the session here: sendTo() reads the rights from the controller's current
// session for each command.
void PtzPanel::updateForUserSession(UserSession*) {}

// If the controller is already gone, lock() gives an empty pointer, and the assertion in send()
// then fails at the next command.
void PtzPanel::setController(boost::weak_ptr<UiController> controller)
{
    m_controller = controller.lock();
}

// Once set, the lookup takes precedence over the camera given to setSelectedCamera(), even when it
// returns null.
void PtzPanel::setSelectedCameraLookup(std::function<CameraPanel*()> lookup)
{
    m_lookup = std::move(lookup);
}

void PtzPanel::setSelectedCamera(CameraPanel* camera)
{
    m_selected = camera;
}

// Creates the widgets from the outside in: title, work area, preset row, menu row. Parents own
// their child widgets, so nothing is deleted by hand. The order of the addWidget() calls is the
// order on screen, and the constructor's spacing indexes depend on it.
void PtzPanel::setupForm()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("PtzPanel"));
    }
    resize(332, 274);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    m_ui.verticalLayout = tightLayout<QVBoxLayout>(this, "verticalLayout");

    m_ui.titleFrame = panelFrame(this, "titleFrame");
    QVBoxLayout* titleLayout = tightLayout<QVBoxLayout>(m_ui.titleFrame, "verticalLayout_2");
    m_ui.title = new QLabel(m_ui.titleFrame);
    m_ui.title->setObjectName(QStringLiteral("title"));
    // A dynamic property, on which a style sheet can select the label.
    m_ui.title->setProperty("class", QStringLiteral("TitleMain"));
    titleLayout->addWidget(m_ui.title);
    m_ui.sizeFrame = panelFrame(m_ui.titleFrame, "sizeFrame");
    QHBoxLayout* sizeLayout = tightLayout<QHBoxLayout>(m_ui.sizeFrame, "horizontalLayout");
    sizeLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ui.sizeButton = panelButton(m_ui.sizeFrame, "sizeButton");
    m_ui.sizeButton->setCheckable(true);
    sizeLayout->addWidget(m_ui.sizeButton);
    titleLayout->addWidget(m_ui.sizeFrame);
    m_ui.verticalLayout->addWidget(m_ui.titleFrame);

    m_ui.workFrame = panelFrame(this, "workFrame");
    m_ui.workFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_ui.workLayout = tightLayout<QHBoxLayout>(m_ui.workFrame, "horizontalLayout_2");
    m_ui.speedControl = new SpeedControl(m_ui.workFrame);
    m_ui.speedControl->setObjectName(QStringLiteral("speedControl"));
    m_ui.speedControl->setFrameShape(QFrame::StyledPanel);
    m_ui.speedControl->setFrameShadow(QFrame::Raised);
    m_ui.workLayout->addWidget(m_ui.speedControl);

    m_ui.joyFrame = panelFrame(m_ui.workFrame, "joyFrame");
    m_ui.joyFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ui.joyFrameLayout = tightLayout<QVBoxLayout>(m_ui.joyFrame, "verticalLayout_3");
    m_ui.joyUp = panelButton(m_ui.joyFrame, "joyUp");
    m_ui.joyLeft = panelButton(m_ui.joyFrame, "joyLeft");
    m_ui.joyCenter = panelButton(m_ui.joyFrame, "joyCenter");
    m_ui.joyCenter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_ui.joyRight = panelButton(m_ui.joyFrame, "joyRight");
    m_ui.joyDown = panelButton(m_ui.joyFrame, "joyDown");
    // While one of these is held, Qt emits released and pressed repeatedly, so a stop and a new
    // start follow each other. isHeld() must know the command of each button listed here, or
    // send() would forget the camera at the first repeat.
    for (QPushButton* button : {m_ui.joyUp, m_ui.joyLeft, m_ui.joyRight, m_ui.joyDown}) {
        button->setAutoRepeat(true);
    }
    // Made without a parent because joyFrame already has its layout; addLayout() below hands this
    // one over to it.
    m_ui.joyLayout = new QHBoxLayout();
    m_ui.joyLayout->setObjectName(QStringLiteral("joyLayout"));
    m_ui.joyLayout->setSpacing(0);
    m_ui.joyLayout->addWidget(m_ui.joyLeft);
    m_ui.joyLayout->addWidget(m_ui.joyCenter);
    m_ui.joyLayout->addWidget(m_ui.joyRight);
    m_ui.joyFrameLayout->addWidget(m_ui.joyUp);
    m_ui.joyFrameLayout->addLayout(m_ui.joyLayout);
    m_ui.joyFrameLayout->addWidget(m_ui.joyDown);
    m_ui.workLayout->addWidget(m_ui.joyFrame);

    m_ui.controlFrame = panelFrame(m_ui.workFrame, "controlFrame");
    QGridLayout* grid = tightLayout<QGridLayout>(m_ui.controlFrame, "gridLayout");
    m_ui.zoom = controlLabel(m_ui.controlFrame, "zoom");
    m_ui.zoomInButton = panelButton(m_ui.controlFrame, "zoomInButton");
    m_ui.zoomOutButton = panelButton(m_ui.controlFrame, "zoomOutButton");
    m_ui.focus = controlLabel(m_ui.controlFrame, "focus");
    m_ui.focusInButton = panelButton(m_ui.controlFrame, "focusInButton");
    m_ui.focusOutButton = panelButton(m_ui.controlFrame, "focusOutButton");
    m_ui.lens = controlLabel(m_ui.controlFrame, "lens");
    m_ui.lensInButton = panelButton(m_ui.controlFrame, "lensInButton");
    m_ui.lensOutButton = panelButton(m_ui.controlFrame, "lensOutButton");
    m_ui.osdButton = panelButton(m_ui.controlFrame, "osdButton");
    m_ui.osdButton->setCheckable(true);
    // Each label spans both columns, with its in and out buttons side by side in the row below;
    // scan takes the whole last row.
    grid->addWidget(m_ui.zoom, 0, 0, 1, 2);
    grid->addWidget(m_ui.zoomInButton, 1, 0);
    grid->addWidget(m_ui.zoomOutButton, 1, 1);
    grid->addWidget(m_ui.focus, 2, 0, 1, 2);
    grid->addWidget(m_ui.focusInButton, 3, 0);
    grid->addWidget(m_ui.focusOutButton, 3, 1);
    grid->addWidget(m_ui.lens, 4, 0, 1, 2);
    grid->addWidget(m_ui.lensInButton, 5, 0);
    grid->addWidget(m_ui.lensOutButton, 5, 1);
    grid->addWidget(m_ui.osdButton, 6, 0, 1, 2);
    m_ui.workLayout->addWidget(m_ui.controlFrame);
    m_ui.verticalLayout->addWidget(m_ui.workFrame);

    m_ui.presetFrame = panelFrame(this, "presetFrame");
    QHBoxLayout* presetLayout = tightLayout<QHBoxLayout>(m_ui.presetFrame, "horizontalLayout_3");
    m_ui.presetCombo = new QComboBox(m_ui.presetFrame);
    m_ui.presetCombo->setObjectName(QStringLiteral("presetCombo"));
    m_ui.presetCombo->setEditable(true);
    m_ui.presetCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ui.presetButton = panelButton(m_ui.presetFrame, "presetButton");
    presetLayout->addWidget(m_ui.presetCombo);
    presetLayout->addWidget(m_ui.presetButton);
    m_ui.verticalLayout->addWidget(m_ui.presetFrame);

    m_ui.menuFrame = panelFrame(this, "menuFrame");
    QHBoxLayout* menuLayout = tightLayout<QHBoxLayout>(m_ui.menuFrame, "horizontalLayout_4");
    m_ui.menuButton = panelButton(m_ui.menuFrame, "menuButton");
    m_ui.menuButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    menuLayout->addWidget(m_ui.menuButton);
    m_ui.verticalLayout->addWidget(m_ui.menuFrame);

    retranslate();
}

// Sets every text of the form again, so it can run any number of times: once at the end of
// setupForm() and after each change of language.
void PtzPanel::retranslate()
{
    setWindowTitle(tr("Frame"));
    m_ui.title->setText(tr("PTZ CONTROL"));
    m_ui.zoom->setText(tr("ZOOM"));
    m_ui.focus->setText(tr("FOCUS"));
    m_ui.lens->setText(tr("LENS IRIS"));
    m_ui.osdButton->setText(tr("SCAN"));
    m_ui.presetButton->setText(tr("GO"));
    m_ui.menuButton->setText(tr("MENU"));
    for (QPushButton* button : {m_ui.sizeButton, m_ui.joyUp, m_ui.joyLeft, m_ui.joyCenter, m_ui.joyRight, m_ui.joyDown,
                                m_ui.zoomInButton, m_ui.zoomOutButton, m_ui.focusInButton, m_ui.focusOutButton,
                                m_ui.lensInButton, m_ui.lensOutButton}) {
        button->setText(QString());
    }
}

void PtzPanel::scan(bool checked)
{
    send(PTZ_SCAN, checked);
}

// Tells a real release from one that auto-repeat makes. Only the four joystick commands have a
// repeating button; for any other command the answer is false, so its stop ends the hold at once.
bool PtzPanel::isHeld(int command) const
{
    // An auto-repeat's release comes while its button is still down.
    const QPushButton* button = nullptr;
    switch (command) {
    case PTZ_UP: button = m_ui.joyUp; break;
    case PTZ_DOWN: button = m_ui.joyDown; break;
    case PTZ_LEFT: button = m_ui.joyLeft; break;
    case PTZ_RIGHT: button = m_ui.joyRight; break;
    default: break;
    }
    return button != nullptr && button->isDown();
}

// Fills `out` and returns true only when a camera with a channel is selected; otherwise `out` is
// left untouched. The target is a copy of endpoint and id, so it stays usable after the selection
// changes.
bool PtzPanel::selectedTarget(Target& out) const
{
    const CameraPanel* camera = m_lookup ? m_lookup() : m_selected.data();
    if (camera == nullptr || camera->isEmpty()) {
        return false;
    }
    out.endpoint = camera->channel().endpoint;
    out.id = camera->channel().id;
    return true;
}

// Keeps a command on the camera where it began. If up is pressed on camera A and B is selected
// before the release, the repeats and the final stop still go to A; the next press looks up the
// selection again. Without a remembered target, the selected camera is used, and with none
// selected nothing is sent.
void PtzPanel::send(int command, bool start)
{
    LOG_ASSERT(m_controller);
    Target target;
    const auto held = m_held.find(command);
    if (held != m_held.end()) {
        target = held->second;
        // The target is a copy, so the entry can go before the stop is sent. During auto-repeat it
        // has to stay, for the start that follows at once.
        if (!start && !isHeld(command)) {
            m_held.erase(held);
        }
    } else if (selectedTarget(target)) {
        if (start) {
            m_held[command] = target;
        }
    } else {
        return;
    }
    sendTo(target, command, start);
}

void PtzPanel::sendTo(const Target& target, int command, bool start)
{
    RsClient* client = CameraPanelHost::client();
    const boost::shared_ptr<RsServerProxy> proxy =
        client != nullptr ? client->GetServerProxy(target.endpoint, "PtzPanel::send") : boost::shared_ptr<RsServerProxy>();
    // The channel is looked up for each command, as the target holds only its identity. A proxy is
    // obtained only through a client, so past this check the client is not null either.
    ChannelInfo channel;
    if (!proxy || !proxy->GetChannel(ChannelFullId(target.id, target.endpoint), channel)) {
        return;
    }
    UserSession* session = m_controller->userSession().get();
    ChannelRecord record;
    // Three rights must all be present: the user's general one, the one in the session's record of
    // this channel, and the recorder's own for the channel index. Without a session the first two
    // are false; `record` is read only after channelRecord() has succeeded.
    const bool userRight = session != nullptr && session->userRights().ptz;
    const bool channelRight = session != nullptr && session->channelRecord(channel, record) && record.rightPtz;
    const bool recorderRight = client->GetUserRights(target.endpoint).CanPtz(static_cast<int>(channel.chan.index()));
    if (!userRight || !channelRight || !recorderRight) {
        Logger::Log(LOG_WARN, LOG_CLASS, "PTZ command %d not sent to channel %d of %s: no right (user %d, channel %d, "
                    "recorder %d)", command, static_cast<int>(channel.chan.index()), target.endpoint, userRight,
                    channelRight, recorderRight);
        return;
    }
    // The speed is read at the moment of sending, so a change made during a hold takes effect with
    // the next repeat.
    proxy->PtzControl(channel.GetFullId(), command, m_ui.speedControl->value(), start);
}

void PtzPanel::showEvent(QShowEvent* event)
{
    if (m_ui.sizeButton->isChecked()) {
        emit ptzToggled(true);
    }
    QFrame::showEvent(event);
}

// Unlike the announcement in showEvent(), this one does not depend on the size button.
void PtzPanel::hideEvent(QHideEvent* event)
{
    emit ptzToggled(false);
    QFrame::hideEvent(event);
}

void PtzPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Qt sends this event when a translator is installed or removed; the texts set earlier do not
    // change by themselves.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
