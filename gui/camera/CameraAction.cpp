/*
 * Turns mouse events on a camera tile into calls on that tile: dragging its channel away, panning
 * or zooming the picture, or painting its grid. cameraAction hands out the shared object of a
 * mode, and the tile passed as owner receives the outcome. A press stores a position and later
 * moves are measured from it; zoom and draw also keep a flag that a release ends. Since the
 * objects are shared, this state belongs to the gesture in progress, not to a tile.
 */
#include "CameraAction.h"

#include "CameraPanel.h"
#include "DragSourceRegistry.h"
#include "Logging.h"
#include "MimeHelper.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <memory>

namespace {

const uint kZoomInOutline = cameraColorWord(0, 128, 0, 255);
const uint kZoomInFill = cameraColorWord(0, 128, 0, 128);
const uint kZoomOutOutline = cameraColorWord(0, 0, 128, 255);
const uint kZoomOutFill = cameraColorWord(0, 0, 128, 128);
const uint kDrawOutline = cameraColorWord(0, 255, 255, 255);
const uint kDrawFill = cameraColorWord(0, 255, 255, 128);

// A zoom band shorter than this (Manhattan) is taken for a click.
const int kMinimumBand = 5;

// The static inside the function is built on the first call, so setDragRunner doesn't depend on
// the start-up order of globals. The returned reference lets the setter replace the runner in
// place; an empty runner selects the QDrag path.
CameraDragAction::DragRunner& dragRunner()
{
    static CameraDragAction::DragRunner runner;
    return runner;
}

}  // namespace

// A pure virtual destructor still needs a body, because derived destructors call it. The empty
// handlers below let a mode ignore the events it doesn't override.
CameraAction::~CameraAction() = default;
void CameraAction::mouseMoveEvent(CameraPanel*, QMouseEvent*) {}
void CameraAction::mouseReleaseEvent(CameraPanel*, QMouseEvent*) {}
void CameraAction::mousePressEvent(CameraPanel*, QMouseEvent*) {}
void CameraAction::mouseDoubleClickEvent(CameraPanel*, QMouseEvent*) {}
void CameraAction::wheelEvent(CameraPanel*, QWheelEvent*) {}

CameraWheelAction::~CameraWheelAction() = default;

void CameraWheelAction::wheelEvent(CameraPanel* owner, QWheelEvent* event)
{
    if (owner == nullptr) {
        return;
    }
    const QPoint position = event->position().toPoint();
    // The factors cancel out, 1.25 * 0.8 = 1, so a step forward and a step back return to the same
    // scale.
    owner->zoomPoint(position.x(), position.y(), event->angleDelta().y() > 0 ? 1.25 : 0.8);
}

void CameraDragAction::setDragRunner(const DragRunner& runner)
{
    dragRunner() = runner;
}

CameraDragAction::~CameraDragAction() = default;

void CameraDragAction::mousePressEvent(CameraPanel*, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->pos();
    }
}

void CameraDragAction::mouseMoveEvent(CameraPanel* owner, QMouseEvent* event)
{
    LOG_ASSERT(owner);
    // A move event reports no button of its own, so the set of held buttons is tested.
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // Below the platform's drag distance a shaky click stays a click.
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance() || owner->isEmpty()) {
        return;
    }
    QMimeData* data = createChannelMimeData(owner->channel(), owner->dragSourceId());
    if (data == nullptr) {
        return;
    }
    if (dragRunner()) {
        dragRunner()(owner, data);
        return;
    }
    // QDrag takes over the mime data, and exec returns only when the drag has ended.
    QDrag* drag = new QDrag(owner);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

CameraPanAction::~CameraPanAction() = default;

void CameraPanAction::mousePressEvent(CameraPanel*, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastPos = event->pos();
    }
}

void CameraPanAction::mouseMoveEvent(CameraPanel* owner, QMouseEvent* event)
{
    LOG_ASSERT(owner);
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // Old minus new, so that the picture follows the pointer: a move from x 100 to 110 gives dx
    // -10, which shifts the visible part to the left.
    const int dx = m_lastPos.x() - event->pos().x();
    const int dy = m_lastPos.y() - event->pos().y();
    // Each call passes only the step since the last move; measuring from the press would add the
    // same distance again and again.
    m_lastPos = event->pos();
    owner->zoomPan(dx, dy);
}

CameraZoomAction::CameraZoomAction(bool zoomIn)
    : m_zoomIn(zoomIn)
{
}

CameraZoomAction::~CameraZoomAction() = default;

void CameraZoomAction::mousePressEvent(CameraPanel*, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_startPos = event->pos();
        m_pressed = true;
    }
}

void CameraZoomAction::mouseMoveEvent(CameraPanel* owner, QMouseEvent* event)
{
    LOG_ASSERT(owner);
    if (!m_pressed) {
        return;
    }
    // Width and height are negative when the pointer is left of or above the start;
    // CameraConnection::setHighlight orders the edges.
    owner->highlightRect(m_startPos.x(), m_startPos.y(), event->pos().x() - m_startPos.x(),
                         event->pos().y() - m_startPos.y(), m_zoomIn ? kZoomInOutline : kZoomOutOutline,
                         m_zoomIn ? kZoomInFill : kZoomOutFill);
}

void CameraZoomAction::mouseReleaseEvent(CameraPanel* owner, QMouseEvent* event)
{
    LOG_ASSERT(owner);
    // The release that follows a double click is dropped here, because mouseDoubleClickEvent has
    // already cleared m_pressed.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    // Two pixels right and two down make 4, a click; three and two make 5 and zoom.
    if ((m_startPos - event->pos()).manhattanLength() < kMinimumBand) {
        return;
    }
    owner->clearHighlight();
    owner->zoomRect(m_startPos.x(), m_startPos.y(), event->pos().x() - m_startPos.x(),
                    event->pos().y() - m_startPos.y(), m_zoomIn);
}

void CameraZoomAction::mouseDoubleClickEvent(CameraPanel* owner, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = false;
    if (owner != nullptr) {
        owner->resetZoom("CameraZoomAction::mouseDoubleClickEvent");
    }
}

CameraDrawAction::~CameraDrawAction() = default;

void CameraDrawAction::mousePressEvent(CameraPanel*, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_startPos = event->pos();
        m_drawing = true;
    }
}

void CameraDrawAction::mouseMoveEvent(CameraPanel* owner, QMouseEvent* event)
{
    LOG_ASSERT(owner);
    if (!m_drawing) {
        return;
    }
    owner->highlightRect(m_startPos.x(), m_startPos.y(), event->pos().x() - m_startPos.x(),
                         event->pos().y() - m_startPos.y(), kDrawOutline, kDrawFill);
}

void CameraDrawAction::mouseReleaseEvent(CameraPanel* owner, QMouseEvent* event)
{
    LOG_ASSERT(owner);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    owner->clearHighlight();
    // Without a press on record both corners are the release point, so at most the one cell under
    // the pointer changes.
    const QPoint corner = m_drawing ? m_startPos : event->pos();
    owner->fillGrid(event->pos().x(), event->pos().y(), corner.x(), corner.y());
    m_drawing = false;
}

CameraDummyAction::~CameraDummyAction() = default;

// The array is indexed by CameraActionMode, so its order must follow the enum: entries 2 and 3 are
// the same class, told apart by the zoomIn flag.
CameraAction* cameraAction(int mode)
{
    LOG_ASSERT(mode >= 0 && mode < CAMERA_ACTION_COUNT);
    // Built once, on first use (thread-safe), and kept until the process ends.
    static const std::array<CameraAction*, CAMERA_ACTION_COUNT> actions = {
        new CameraDragAction(), new CameraPanAction(),  new CameraZoomAction(true),
        new CameraZoomAction(false), new CameraDrawAction(), new CameraDummyAction(),
    };
    return actions[static_cast<size_t>(mode)];
}

// Only panning looks at pressed.
Qt::CursorShape cameraActionCursor(int mode, bool pressed)
{
    LOG_ASSERT(mode >= 0 && mode < CAMERA_ACTION_COUNT);
    switch (mode) {
    case CAMERA_ACTION_PAN:
        return pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    case CAMERA_ACTION_ZOOM_IN:
    case CAMERA_ACTION_ZOOM_OUT:
    case CAMERA_ACTION_DRAW:
        return Qt::CrossCursor;
    default:
        return Qt::ArrowCursor;
    }
}
