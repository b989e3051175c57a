#pragma once

// The one place where the shell runs dialogs and menus modally. The program runs them
// with exec(); a test installs a hook that answers instead (clicks a button, picks an
// action) and returns the result, so that code which asks the operator can be driven.

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace ModalRunner {

using DialogHook = std::function<int(QDialog& dialog)>;
using MenuHook = std::function<QAction*(QMenu& menu, const QPoint& position)>;

// dialog.exec(), or the hook's answer while one is installed.
int exec(QDialog& dialog);
// menu.exec(position), or the hook's answer while one is installed.
QAction* exec(QMenu& menu, const QPoint& position);

// Installs a hook until the object goes out of scope (the one before comes back).
class ScopedDialogHook
{
public:
    explicit ScopedDialogHook(DialogHook hook);
    ~ScopedDialogHook();
    ScopedDialogHook(const ScopedDialogHook&) = delete;
    ScopedDialogHook& operator=(const ScopedDialogHook&) = delete;

private:
    DialogHook m_previous;
};

class ScopedMenuHook
{
public:
    explicit ScopedMenuHook(MenuHook hook);
    ~ScopedMenuHook();
    ScopedMenuHook(const ScopedMenuHook&) = delete;
    ScopedMenuHook& operator=(const ScopedMenuHook&) = delete;

private:
    MenuHook m_previous;
};

}  // namespace ModalRunner
