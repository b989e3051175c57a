/*
 * Lays out the left dock and decides which of the PTZ and fisheye panels is shown and enabled.
 * Changes of tile, session or recorder data arrive at followSelection or, while no selection query
 * is set, at updateAllPtzPanelsForSelectedCamera. Both settle on a tile and a channel and pass
 * them to showPanelsFor, which applies the rights, the setting and the kind of camera. The channel
 * last chosen is remembered, so a later channel report can be matched to it. Collapsing and
 * expanding is separate work, done in toggle for the size button and the child panels alike.
 */
#include "LeftPanel.h"

#include "CameraPanel.h"
#include "CamerasView.h"
#include "Client.h"
#include "ExplorerPanel.h"
#include "FisheyePanel.h"
#include "MainView.h"
#include "PtzPanel.h"
#include "QuorelApplication.h"
#include "RsServerProxy.h"
#include "UiController.h"
#include "UserSession.h"
#include "ViewCameraPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QVariant>

LeftPanel::LeftPanel(boost::shared_ptr<UiController> controller, QWidget* parent)
    : StylesUpdatableFrame(parent)
    , m_controller(controller)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("LeftPanel"));
    }
    resize(226, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("Frame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_workFrame = new QFrame(this);
    m_workFrame->setObjectName(QStringLiteral("workFrame"));
    m_workFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_workFrame->setFrameShape(QFrame::StyledPanel);
    m_workFrame->setFrameShadow(QFrame::Raised);
    QVBoxLayout* work = new QVBoxLayout(m_workFrame);
    work->setSpacing(0);
    work->setContentsMargins(0, 0, 0, 0);
    m_explorerPanel = new ExplorerPanel(m_workFrame);
    m_explorerPanel->setObjectName(QStringLiteral("explorerPanel"));
    m_explorerPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    work->addWidget(m_explorerPanel, 1);
    m_ptzPanel = new PtzPanel(m_workFrame);
    m_ptzPanel->setObjectName(QStringLiteral("ptzPanel"));
    m_ptzPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    work->addWidget(m_ptzPanel);
    work->addSpacerItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_fisheyePanel = new FisheyePanel(m_workFrame);
    m_fisheyePanel->setObjectName(QStringLiteral("fisheyePanel"));
    work->addWidget(m_fisheyePanel);
    row->addWidget(m_workFrame);

    m_sizeFrame = new QFrame(this);
    m_sizeFrame->setObjectName(QStringLiteral("sizeFrame"));
    m_sizeFrame->setFrameShape(QFrame::StyledPanel);
    m_sizeFrame->setFrameShadow(QFrame::Raised);
    m_sizeFrame->setProperty("class", QStringLiteral("SizeFrame"));
    QVBoxLayout* strip = new QVBoxLayout(m_sizeFrame);
    strip->setSpacing(0);
    strip->setContentsMargins(0, 0, 0, 0);
    m_sizeButton = new QPushButton(m_sizeFrame);
    m_sizeButton->setObjectName(QStringLiteral("sizeButton"));
    m_sizeButton->setCheckable(true);
    m_sizeButton->setProperty("class", QStringLiteral("SizeLeftButton"));
    strip->addWidget(m_sizeButton);
    row->addWidget(m_sizeFrame);

    m_ptzPanel->setController(m_controller);
    m_explorerPanel->setUiController(m_controller);
    // Called before the connections below, so there is no sender and the explorer's own toggled
    // signal cannot call back into this slot during construction.
    toggle(true);

    connect(m_sizeButton, &QPushButton::clicked, this, &LeftPanel::toggle);
    connect(m_explorerPanel, &ExplorerPanel::toggled, this, &LeftPanel::toggle);
    connect(m_ptzPanel, &PtzPanel::ptzToggled, this, &LeftPanel::toggle);

    if (m_controller) {
        updateAllPtzPanelsForSelectedCamera(false, nullptr);
        m_ptzPanel->updateForUserSession(m_controller->userSession().get());
    }
}

bool LeftPanel::isExpanded() const
{
    return !m_workFrame->isHidden();
}

void LeftPanel::toggle(bool checked)
{
    // sender() is null on a plain call, which then counts like the size button. The children are
    // recognised by class name, so renaming ExplorerPanel or PtzPanel means changing these strings
    // too.
    const QObject* from = sender();
    const bool fromChild = from && (from->inherits("ExplorerPanel") || from->inherits("PtzPanel"));
    // A child that collapses leaves the dock open; only the size button closes it.
    if (!checked && fromChild) {
        return;
    }
    m_sizeButton->setChecked(checked);
    m_workFrame->setVisible(checked);
    setProperty("Expand", checked);
    // When a child asked for the expansion the explorer is left as it is; otherwise it gets
    // m_explorerExpanded applied again.
    if (checked && !fromChild) {
        m_explorerPanel->toggle(m_explorerExpanded, false);
    }
    emit toggled(checked);
    updateStyles(false);
}

QSize LeftPanel::sizeHint() const
{
    // Collapsed, the dock is as wide as its size strip; expanded, it takes the width the main
    // window prescribes, and 0 under a window that is not a MainView.
    int width = m_sizeFrame->width();
    if (m_sizeButton->isChecked()) {
        const auto* window = dynamic_cast<const MainView*>(this->window());
        width = window ? window->controlPanelWidth() : 0;
    }
    return QSize(width, height());
}

RsClient* LeftPanel::client() const
{
    return m_client ? m_client : QuorelApplication::client();
}

void LeftPanel::updateAllPtzPanelsForSelectedCamera(bool reset, CameraPanel* camera)
{
    // With the window's query the panels follow what the window shows now, whoever
    // asks; a caller's remembered tile could belong to another tab or mode.
    if (m_selectionQuery) {
        followSelection();
        return;
    }
    ChannelInfo channel = camera ? camera->channel() : ChannelInfo();
    if (reset) {
        m_selectedChannel = channel;
        // The PTZ panel's commands go to the tile selected now.
        m_ptzPanel->setSelectedCamera(camera);
    } else {
        // Without reset the remembered channel decides again and the camera argument serves only
        // the alarm view check below. showPanelsFor then gets a null tile, so the fisheye panel
        // keeps the one it has.
        channel = m_selectedChannel;
    }
    const auto* tile = qobject_cast<const ViewCameraPanel*>(camera);
    const CamerasView* view = tile ? tile->ownerView() : nullptr;
    if (view && view->isAlarmViewState()) {
        hideAllPtzPanels();
        return;
    }
    showPanelsFor(reset ? camera : nullptr, channel);
}

void LeftPanel::followSelection()
{
    CameraPanel* camera = m_selectionQuery ? m_selectionQuery() : nullptr;
    ChannelInfo channel = camera ? camera->channel() : ChannelInfo();
    // The tile's own copy is remembered, before the client's record may replace it below;
    // followChannelReport compares full ids against it.
    m_selectedChannel = channel;
    m_ptzPanel->setSelectedCamera(camera);
    RsClient* recorders = client();
    if (camera && !channel.id.is_nil() && recorders) {
        // A tile whose recorder is no longer configured (deleted) has no camera to drive.
        if (!recorders->GetServerProxy(channel.endpoint, "LeftPanel")) {
            hideAllPtzPanels();
            return;
        }
        // What the client knows of the camera now counts over the tile's copy: one
        // restored from a stored tab tells the kind of an earlier login, and the report
        // that tells it anew reaches the tile only after this decision.
        const ChannelInfo known = recorders->GetChannelById(channel.GetFullId());
        if (!known.id.is_nil()) {
            channel = known;
        }
    }
    showPanelsFor(camera, channel);
}

void LeftPanel::followChannelReport(ChannelFullId id)
{
    if (m_selectionQuery && !m_selectedChannel.id.is_nil() && id == m_selectedChannel.GetFullId()) {
        followSelection();
    }
}

void LeftPanel::showPanelsFor(CameraPanel* camera, const ChannelInfo& channel)
{
    if (channel.id.is_nil()) {
        hideAllPtzPanels();
        return;
    }
    // Until the recorder's channel report after a login tells whether the camera is a
    // fisheye camera, neither panel is offered: the PTZ panel would steer a fisheye
    // lens, the fisheye panel a plain camera. The report takes the decision again.
    RsClient* recorders = client();
    // An absent fisheye field differs from one that is false: only while it is absent and the
    // recorder's report is still due are both panels withheld.
    if (!channel.chan.has_fisheye() && recorders && recorders->IsChannelKindPending(channel.GetFullId())) {
        hideAllPtzPanels();
        return;
    }
    UserSession* session = m_controller ? m_controller->userSession().get() : nullptr;
    const bool ptzRight = session && session->userRights().ptz;
    const bool show = session && session->setting(QStringLiteral("vs_show_ptz_panel")).toBool();
    const bool fisheye = channel.chan.fisheye();
    // Two gates follow each other: the user's PTZ right and the setting decide visibility, the
    // rights on this channel decide enabling. A fisheye channel with both of the first but no
    // rightPtz in its record shows the fisheye panel disabled and hides the PTZ panel.
    const bool offered = show && ptzRight;
    m_ptzPanel->setVisible(offered && !fisheye);
    m_fisheyePanel->setVisible(offered && fisheye);
    if (fisheye && camera) {
        m_fisheyePanel->setCamera(camera);
    }
    if (offered) {
        // offered implies a session, so the pointer needs no test here. The local channel record
        // and the recorder account must both grant PTZ; the first refusal ends the chain, and a
        // missing recorder client counts as one.
        ChannelRecord record;
        bool allowed = session->channelRecord(channel, record) && record.rightPtz;
        allowed = allowed && recorders &&
                  recorders->GetUserRights(channel.endpoint).CanPtz(static_cast<int>(channel.chan.index()));
        m_ptzPanel->setEnabled(allowed && !fisheye);
        m_fisheyePanel->setEnabled(allowed);
    }
}

void LeftPanel::hideAllPtzPanels()
{
    m_ptzPanel->hide();
    m_fisheyePanel->hide();
}

void LeftPanel::updateForUserSession(UserSession* session)
{
    // The panels' decision reads the session from the controller, not from this argument.
    updateAllPtzPanelsForSelectedCamera(false, nullptr);
    m_ptzPanel->updateForUserSession(session);
}
