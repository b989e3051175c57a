#pragma once

#include "Logging.h"
#include "UiController.h"

#include <string>

// The user administration dialogs write only for a logged-in user who holds the
// user-setup right; the menu's gating alone is no guard.
inline bool mayAdministerUsers(const UiController* controller, const std::string& logClass, const char* what)
{
    if (controller && controller->userSession()->isLogged() && controller->userSession()->userRights().userSetup) {
        return true;
    }
    Logger::Log(LOG_WARN, logClass, "%s refused: the logged-in user has no user setup right", what);
    return false;
}
