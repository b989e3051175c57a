/*
 * Ties a camera tile to the view that owns it: questions about the surroundings are answered from
 * the view, and expand, close, menu assignment and drops are handed to it. Without an owner each
 * of these falls back to a fixed answer or does nothing. The Qt mouse handlers report to the
 * fisheye dewarping first and then run the base tile's handler, so both see the same event. The
 * expanded flag is only read here, to colour the frame.
 */
#include "ViewCameraPanel.h"

#include "CameraIndicatorPanel.h"
#include "CamerasView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ViewCameraPanel::ViewCameraPanel(CamerasView* owner, VideoWidget* videoWidget,
                                 boost::weak_ptr<CameraPanelHost> controller)
    // Parented to its view from the start, so a tile no grid holds is never a window.
    : CameraPanel(owner, videoWidget, controller, false)
    , m_owner(owner)
{
    // Qt emits customContextMenuRequested only under this policy; with the default one the slot
    // connected below would not run.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ViewCameraPanel::showContextMenu);
}

ViewCameraPanel::~ViewCameraPanel() = default;

void ViewCameraPanel::connectIndicatorPanel(CameraIndicatorPanel* panel)
{
    connect(panel, &CameraIndicatorPanel::closeButtonClicked, this, &ViewCameraPanel::doClose);
    connect(panel, &CameraIndicatorPanel::expandButtonClicked, this, &ViewCameraPanel::doExpand);
}

void ViewCameraPanel::paintBorder(QPainter* painter, QRect rect)
{
    // A tile that is not expanded still draws its frame, but with zero alpha, so nothing shows.
    QPen pen(m_expanded ? QColor(QStringLiteral("#59595C")) : QColor(0, 0, 0, 0));
    pen.setWidth(3);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter->setPen(pen);
    // The inset keeps the 3 pixel pen inside the tile: for a 100 pixel wide rect at 0 the side
    // lines are centred on 1 and 98 and cover 0 to 2 and 97 to 99.
    painter->drawRect(rect.adjusted(1, 1, -2, -2));
}

bool ViewCameraPanel::isInMonitor() const
{
    return m_owner != nullptr && m_owner->isMonitor();
}

bool ViewCameraPanel::isAlarmView() const
{
    return m_owner != nullptr && m_owner->isAlarmViewState();
}

bool ViewCameraPanel::viewAllowsQuickPlayback() const
{
    if (m_owner == nullptr) {
        return true;
    }
    // Refused on an independent playback monitor, and on any monitor window while its linked tab
    // is hidden; an ordinary tab passes both tests.
    return !m_owner->isIndependentMonitorPlayback() && !(m_owner->isMonitor() && m_owner->isLinkedTabHidden());
}

int ViewCameraPanel::layoutCellsCount() const
{
    return m_owner != nullptr ? m_owner->shownLayout().cellsCount() : 0;
}

bool ViewCameraPanel::isSeen() const
{
    return m_owner == nullptr || m_owner->showsTile(this);
}

bool ViewCameraPanel::assignFromMenu(const ChannelInfo& channel, const QString& dbgFrom)
{
    return m_owner != nullptr && m_owner->assignCameraToPanel(this, channel, dbgFrom);
}

QUuid ViewCameraPanel::viewId() const
{
    return m_owner != nullptr ? m_owner->id() : QUuid();
}

void ViewCameraPanel::showContextMenu(QPoint point)
{
    if (isAlarmView()) {
        return;
    }
    CameraPanel::showContextMenu(point);
}

void ViewCameraPanel::doExpand()
{
    if (m_owner != nullptr) {
        m_owner->expandCamera(this);
    }
}

void ViewCameraPanel::doClose()
{
    if (m_owner != nullptr) {
        m_owner->removeCamera(this);
    }
}

void ViewCameraPanel::doMousePress(QMouseEvent* event)
{
    CameraPanel::doMousePress(event);
    setSelected(true, true, false);
}

void ViewCameraPanel::doMouseDblClick(QMouseEvent* event)
{
    const CameraActionMode mode = actionMode();
    // The base tile gets the double click only in a zoom mode with a camera present; an empty tile
    // expands even while zooming.
    if ((mode == CAMERA_ACTION_ZOOM_IN || mode == CAMERA_ACTION_ZOOM_OUT) && !isEmpty()) {
        CameraPanel::doMouseDblClick(event);
    } else {
        doExpand();
    }
}

void ViewCameraPanel::doMouseWheel(QWheelEvent* event)
{
    CameraPanel::doMouseWheel(event);
    setSelected(true, true, false);
}

void ViewCameraPanel::sendFisheye(int kind, const QPointF& pos, float delta)
{
    // The position goes out as a fraction of the tile, so x = 160 in a 640 wide tile gives 0.25; a
    // zero size gives 0 instead of a division by zero.
    const float x = width() > 0 ? static_cast<float>(pos.x() / width()) : 0.0f;
    const float y = height() > 0 ? static_cast<float>(pos.y() / height()) : 0.0f;
    sendFisheyeMouseEvent(kind, x, y, delta);
}

void ViewCameraPanel::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no button of its own, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton) {
        sendFisheye(0, event->localPos(), 0);
    }
    CameraPanel::mouseMoveEvent(event);
}

void ViewCameraPanel::wheelEvent(QWheelEvent* event)
{
    sendFisheye(1, event->position(), static_cast<float>(event->angleDelta().y()));
    CameraPanel::wheelEvent(event);
}

void ViewCameraPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        sendFisheye(2, event->localPos(), 0);
    }
    CameraPanel::mousePressEvent(event);
}

void ViewCameraPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isFisheye()) {
        sendFisheye(3, event->localPos(), 0);
    }
    CameraPanel::mouseReleaseEvent(event);
}

void ViewCameraPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && isFisheye()) {
        sendFisheye(event->button() == Qt::LeftButton ? 4 : 5, event->localPos(), 0);
    }
    CameraPanel::mouseDoubleClickEvent(event);
}

void ViewCameraPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (CamerasView::acceptsDragData(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void ViewCameraPanel::dropEvent(QDropEvent* event)
{
    if (m_owner == nullptr) {
        if (CamerasView::acceptsDragData(event->mimeData())) {
            event->acceptProposedAction();
        }
        return;
    }
    // The drop is accepted only if the view took the data, so the drag's source can tell a
    // refusal.
    if (m_owner->dropChannelData(this, event->mimeData(), QStringLiteral("ViewCameraPanel::dropEvent"), true)) {
        event->acceptProposedAction();
    }
}
