/*
 * Swaps a button's icon between two stored pictures; the base class handles the release first, so
 * clicked slots run before the normal icon returns.
 */
#include "CameraPanelButton.h"

CameraPanelButton::CameraPanelButton(QWidget* parent)
    : QPushButton(parent)
{
}

void CameraPanelButton::setIcons(const QIcon& normal, const QIcon& pressed)
{
    m_normalIcon = normal;
    m_pressedIcon = pressed;
}

void CameraPanelButton::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    setIcon(m_pressedIcon);
}

void CameraPanelButton::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    setIcon(m_normalIcon);
}
