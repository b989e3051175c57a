/*
 * Runs dialogs and menus modally, unless a scoped hook is set, which then gets the call and
 * supplies the result.
 */
#include "ModalRunner.h"

#include <QDialog>
#include <QMenu>

namespace ModalRunner {

namespace {
// GUI thread only, like the dialogs themselves.
DialogHook& dialogHook()
{
    static DialogHook hook;
    return hook;
}
MenuHook& menuHook()
{
    static MenuHook hook;
    return hook;
}
}  // namespace

int exec(QDialog& dialog)
{
    if (dialogHook()) {
        return dialogHook()(dialog);
    }
    return dialog.exec();
}

QAction* exec(QMenu& menu, const QPoint& position)
{
    if (menuHook()) {
        return menuHook()(menu, position);
    }
    return menu.exec(position);
}

// Keeps the hook set before and puts it back on destruction, so scopes may nest but must end in
// reverse order.
ScopedDialogHook::ScopedDialogHook(DialogHook hook)
    : m_previous(std::move(dialogHook()))
{
    dialogHook() = std::move(hook);
}

ScopedDialogHook::~ScopedDialogHook()
{
    dialogHook() = std::move(m_previous);
}

ScopedMenuHook::ScopedMenuHook(MenuHook hook)
    : m_previous(std::move(menuHook()))
{
    menuHook() = std::move(hook);
}

// An empty previous hook brings back the real menu.exec().
ScopedMenuHook::~ScopedMenuHook()
{
    menuHook() = std::move(m_previous);
}

}  // namespace ModalRunner
