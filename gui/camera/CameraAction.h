#pragma once
// What the mouse does on a camera tile: one action object per mode, shared by
// every tile of the process (a press on one tile and a move on another
// continue the same gesture).

#include "CameraActionMode.h"

#include <QPoint>
#include <Qt>

#include <functional>

class CameraPanel;
class QMimeData;
class QMouseEvent;
class QWheelEvent;


// Rubber-band colours: red, green, blue and alpha in bits 31-24, 23-16, 15-8 and 7-0.
constexpr uint cameraColorWord(uint red, uint green, uint blue, uint alpha)
{
    return (red << 24) | (green << 16) | (blue << 8) | alpha;
}

class CameraAction
{
public:
    virtual ~CameraAction() = 0;
    virtual void mouseMoveEvent(CameraPanel* owner, QMouseEvent* event);
    virtual void mouseReleaseEvent(CameraPanel* owner, QMouseEvent* event);
    virtual void mousePressEvent(CameraPanel* owner, QMouseEvent* event);
    virtual void mouseDoubleClickEvent(CameraPanel* owner, QMouseEvent* event);
    virtual void wheelEvent(CameraPanel* owner, QWheelEvent* event);
};

// Zooms around the pointer: 1.25 for a step forward, 0.8 otherwise.
class CameraWheelAction : public CameraAction
{
public:
    ~CameraWheelAction() override = 0;
    void wheelEvent(CameraPanel* owner, QWheelEvent* event) override;
};

class CameraDragAction : public CameraWheelAction
{
public:
    // Runs a drag with the mime data (the drag takes it); the default starts a
    // QDrag with Qt::MoveAction. Tests look at the data instead.
    typedef std::function<void(CameraPanel* source, QMimeData* data)> DragRunner;
    static void setDragRunner(const DragRunner& runner);

    ~CameraDragAction() override;
    void mouseMoveEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mousePressEvent(CameraPanel* owner, QMouseEvent* event) override;

private:
    QPoint m_pressPos;
};

class CameraPanAction : public CameraWheelAction
{
public:
    ~CameraPanAction() override;
    void mouseMoveEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mousePressEvent(CameraPanel* owner, QMouseEvent* event) override;

private:
    QPoint m_lastPos;
};

class CameraZoomAction : public CameraWheelAction
{
public:
    explicit CameraZoomAction(bool zoomIn);
    ~CameraZoomAction() override;
    void mouseMoveEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mouseReleaseEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mousePressEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mouseDoubleClickEvent(CameraPanel* owner, QMouseEvent* event) override;

private:
    bool m_zoomIn;
    bool m_pressed = false;
    QPoint m_startPos;
};

class CameraDrawAction : public CameraAction
{
public:
    ~CameraDrawAction() override;
    void mouseMoveEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mouseReleaseEvent(CameraPanel* owner, QMouseEvent* event) override;
    void mousePressEvent(CameraPanel* owner, QMouseEvent* event) override;

private:
    bool m_drawing = false;
    QPoint m_startPos;
};

class CameraDummyAction : public CameraAction
{
public:
    ~CameraDummyAction() override;
};

// The shared action of a mode; a mode outside 0 to 5 is a failed internal check.
CameraAction* cameraAction(int mode);
Qt::CursorShape cameraActionCursor(int mode, bool pressed);
