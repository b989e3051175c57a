/*
 * Declares a popup menu made of widget entries instead of plain text ones: an entry is a
 * QWidgetAction, and entryButton leads from such an action to the AppMenuButton that shows it. Two
 * nested QMenu objects hold the view and setup levels. Requests for dialogs, a new monitor or user
 * setup leave the menu as signals, so the code that connects to them decides what opens. The user
 * session and the explorer model are handed in from outside.
 */
#pragma once

#include <QList>
#include <QMenu>

#include <boost/shared_ptr.hpp>

class AppMenuButton;
class ExplorerModel;
class QWidgetAction;
class UiController;
class UserSession;
class VideoViewPanel;

// The drop-down menu of the menu bar's "MENU" button: View (the view settings), Setup
// (device connections, client setup, user setup), Logout and Close, each a large
// tile; the entries follow the logged-in user's rights each time the menu opens.
class AppMenu : public QMenu
{
    Q_OBJECT

public:
    AppMenu(boost::shared_ptr<UiController> controller, QWidget* parent);

    void setModel(ExplorerModel* model);
    virtual void updateForUserSession(UserSession* session);
    QSize sizeHint() const override;

    // The action and submenu pointers start as null and are handed out as they stand, without a
    // check.
    QWidgetAction* viewAction() const { return m_viewAction; }
    QWidgetAction* setupAction() const { return m_setupAction; }
    QWidgetAction* deviceConnectionsAction() const { return m_deviceConnectionsAction; }
    QWidgetAction* clientSetupAction() const { return m_clientSetupAction; }
    QWidgetAction* userSetupAction() const { return m_userSetupAction; }
    QWidgetAction* logoutAction() const { return m_logoutAction; }
    QWidgetAction* closeAction() const { return m_closeAction; }
    QMenu* setupMenu() const { return m_setupMenu; }
    QMenu* viewMenu() const { return m_viewMenu; }
    AppMenuButton* entryButton(QWidgetAction* action) const;
    // Returns the list by value: changing the result leaves m_checked alone, but the buttons in it
    // are the menu's own.
    QList<AppMenuButton*> highlighted() const { return m_checked; }

signals:
    void deviceConnectionsDialogRequested();
    void addNewMonitorRequested(bool independent);
    void deviceSetupDialogRequested();
    void clientSetupDialogRequested();
    void userSetupRequested();

public slots:
    void prepareBeforeShow();
    void uncheckItems();
    void showAboutDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidgetAction* addEntry(QMenu* menu, const QString& name, const QString& title, const QString& info,
                            bool hasSubmenu);
    void retranslate();
    void highlight(AppMenuButton* button);

    QList<AppMenuButton*> m_buttons;
    QList<AppMenuButton*> m_checked;
    // The shared pointer keeps the controller alive at least as long as this menu.
    boost::shared_ptr<UiController> m_controller;
    VideoViewPanel* m_viewPanel = nullptr;
    // A plain pointer, so holding it does not keep the model alive.
    ExplorerModel* m_model = nullptr;
    QWidgetAction* m_viewAction = nullptr;
    QWidgetAction* m_logoutAction = nullptr;
    QWidgetAction* m_closeAction = nullptr;
    QWidgetAction* m_userSetupAction = nullptr;
    QWidgetAction* m_setupAction = nullptr;
    QWidgetAction* m_deviceConnectionsAction = nullptr;
    QWidgetAction* m_clientSetupAction = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_setupMenu = nullptr;
};
