#include "CVState.h"

#include "CameraLayout.h"
#include "CamerasView.h"
#include "UserSession.h"

void SingleCameraState::enter()
{
    m_view->setCamerasLayout(CameraLayout(1, QStringLiteral("New Layout")), true);
}

void CVAlarmViewState::enter()
{
    m_view->clear(true);
    m_view->setCamerasLayout(CameraLayout(1, QStringLiteral("New Layout")), true);
    m_view->setName(tr("Alarm Tab"), true);
    // The alarm tab is made anew at each login: it has no stored row of its own.
    if (UserSession* session = m_view->userSession()) {
        session->removeView(false, m_view->id());
    }
}
