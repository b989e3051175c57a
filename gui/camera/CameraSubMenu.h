#pragma once
// A submenu of the camera menu ("Set Camera", "Set Layout") that opens only
// once the pointer has moved over the menu itself: while it works on the
// menu's button bar the submenu stays shut.

#include <QMenu>

class CameraSubMenu : public QMenu
{
    Q_OBJECT

public:
    CameraSubMenu(const QString& title, QWidget* parent);
    ~CameraSubMenu() override;

    void setMayShow(bool mayShow) { m_mayShow = mayShow; }
    bool mayShow() const { return m_mayShow; }

public slots:
    void prepareBeforeShow();

private:
    QWidget* m_owner;
    bool m_mayShow = false;
};
