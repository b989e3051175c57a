#pragma once
// What the tests of the tile's context menu share: a host with the main
// window's part (full screen, mouse mode, layout panel), the menu opened
// through the shell's modal seam, and its visible entries as text.

#include "CameraLayoutPanel.h"
#include "CameraMenu.h"
#include "ControlsTestSupport.h"
#include "ModalRunner.h"

#include <QWidgetAction>

#include <functional>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace cameratest {

// The main window's part of the host: full screen, the mouse mode, the layout
// panel, and whether the menu was still up when the bar's action arrived.
class MenuHost : public TestHost
{
public:
    boost::weak_ptr<UiController> uiController() const override { return controller; }
    bool isFullScreenMode() const override { return fullScreen; }
    void setFullScreenMode(bool on) override
    {
        fullScreen = on;
        menuVisibleAtAction.push_back(menu != nullptr && menu->isVisible());
    }
    CameraActionMode camerasActionMode() const override { return mode; }
    void setCamerasActionMode(CameraActionMode m) override
    {
        mode = m;
        menuVisibleAtAction.push_back(menu != nullptr && menu->isVisible());
    }
    CameraLayoutPanel* layoutPanel() const override { return panel; }

    boost::weak_ptr<UiController> controller;
    bool fullScreen = false;
    CameraActionMode mode = CAMERA_ACTION_DRAG;
    CameraLayoutPanel* panel = nullptr;
    QMenu* menu = nullptr;
    std::vector<bool> menuVisibleAtAction;
};

// What a showing offers: the visible entries, "-" before a disabled one,
// submenus as "title[...]".
inline QString Entries(QMenu& menu)
{
    QStringList out;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || qobject_cast<QWidgetAction*>(action) != nullptr || action->isSeparator()) {
            continue;
        }
        QString text = (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
        if (QMenu* sub = action->menu()) {
            text += QLatin1Char('[') + Entries(*sub) + QLatin1Char(']');
        }
        out << text;
    }
    return out.join(QLatin1Char(','));
}

inline QAction* Find(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
        if (action->menu() != nullptr) {
            if (QAction* found = Find(*action->menu(), text)) {
                return found;
            }
        }
    }
    return nullptr;
}

class MenuSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        ControlsSuite::SetUp();
        menuHost = boost::make_shared<MenuHost>();
        menuHost->session = host->session;
        menuHost->controller = controller;
        host = menuHost;
    }

    void TearDown() override
    {
        layoutPanel.reset();
        menuHost.reset();
        ControlsSuite::TearDown();
    }

    // Opens the tile's menu through its context-menu request; `answer` sees the
    // prepared menu and names the entry to choose (or none).
    QString Show(CameraPanel* tile, const std::function<QAction*(CameraMenu&)>& answer = {})
    {
        QString entries;
        ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint& position) -> QAction* {
            CameraMenu& cameraMenu = dynamic_cast<CameraMenu&>(menu);
            menuHost->menu = &menu;
            menu.popup(position);
            entries = Entries(menu);
            QAction* chosen = answer ? answer(cameraMenu) : nullptr;
            menu.hide();
            if (chosen != nullptr) {
                chosen->trigger();
            }
            return chosen;
        });
        tile->showContextMenu(QPoint(10, 10));
        Spin(20);
        return entries;
    }

    boost::shared_ptr<MenuHost> menuHost;
    std::unique_ptr<CameraLayoutPanel> layoutPanel;
};

}  // namespace cameratest
