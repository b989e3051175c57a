#include "CameraSubMenu.h"

CameraSubMenu::CameraSubMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
    , m_owner(parent)
{
    // Queued: the submenu is already on its way up when the guard looks.
    connect(this, &QMenu::aboutToShow, this, &CameraSubMenu::prepareBeforeShow, Qt::QueuedConnection);
}

CameraSubMenu::~CameraSubMenu() = default;

void CameraSubMenu::prepareBeforeShow()
{
    if (!m_mayShow) {
        hide();
    }
}
