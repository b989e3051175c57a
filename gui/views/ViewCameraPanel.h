#pragma once
// The tile a view places in each cell of its grid: a camera tile that knows
// its view and hands it close, expand, swap and assignment, accepts channels
// dragged from the explorer or from other tiles of this process, draws a frame
// while it is expanded and passes mouse events on to fisheye dewarping.

#include "CameraPanel.h"

class CamerasView;

class ViewCameraPanel : public CameraPanel
{
    Q_OBJECT
    Q_PROPERTY(bool Expanded READ isExpanded WRITE setExpanded)

public:
    ViewCameraPanel(CamerasView* owner, VideoWidget* videoWidget, boost::weak_ptr<CameraPanelHost> controller);
    ~ViewCameraPanel() override;

    CamerasView* ownerView() const { return m_owner; }
    bool isExpanded() const { return m_expanded; }
    // Only records the value: the frame shows at the next paint.
    void setExpanded(bool expanded) { m_expanded = expanded; }

    void connectIndicatorPanel(CameraIndicatorPanel* panel) override;
    void paintBorder(QPainter* painter, QRect rect) override;

    bool isInMonitor() const override;
    bool isViewPanel() const override { return true; }
    bool isAlarmView() const override;
    bool isExpandedTile() const override { return m_expanded; }
    bool viewAllowsQuickPlayback() const override;
    int layoutCellsCount() const override;
    bool isSeen() const override;
    bool assignFromMenu(const ChannelInfo& channel, const QString& dbgFrom) override;
    QUuid viewId() const override;

public slots:
    void doMousePress(QMouseEvent* event) override;
    void doMouseWheel(QWheelEvent* event) override;
    void doExpand() override;
    void doClose() override;
    void doMouseDblClick(QMouseEvent* event) override;
    void showContextMenu(QPoint point) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void sendFisheye(int kind, const QPointF& pos, float delta);

    CamerasView* const m_owner;
    bool m_expanded = false;
};
