#pragma once

#include "StylesUpdatableFrame.h"
#include "ViewRole.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <boost/shared_ptr.hpp>

class QAction;
class QMenu;
class QPushButton;
class QTabBar;
class UiController;
class UserSession;

// The tab bar above the view host: a tab per view with an icon for its role, an
// animated icon while a view is busy, the tab menu (rename, clear, close, save as
// bookmark), the bar menu (add tab), the add-tab button and scroll buttons when the
// tabs do not fit. The requests go out as signals; the view host answers.
class TabPanel : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    TabPanel(boost::shared_ptr<UiController> controller, QWidget* parent);
    ~TabPanel() override;

    virtual void updateForUserSession(UserSession* session);

    QTabBar* tabBar() const { return m_tabBar; }
    QMenu* tabMenu() const { return m_tabMenu; }
    QMenu* barMenu() const { return m_barMenu; }
    QPushButton* addTabButton() const { return m_addTabButton; }
    QPushButton* scrollLeftButton() const { return m_scrollLeftButton; }
    QPushButton* scrollRightButton() const { return m_scrollRightButton; }
    QList<QPixmap> animationFrames() const { return m_animationFrames; }
    QList<int> animatedTabs() const { return m_animatedTabs; }

    static QString viewRoleIconName(int role);

signals:
    void tabAddRequested();
    void tabClearRequested(int index);
    void tabCloseRequested(int index);
    void tabCloseAllRequested();
    void tabCloseOthersRequested(int currentIndex);
    void tabRenameRequested(int index, QString name);
    void tabSaveRequested(int index, QString name);
    void currentChanged(int index);
    void tabMoved(int from, int to);

public slots:
    void addTab(int insertIndex, ViewRole role, QString name);
    void removeTab(int index);
    void renameTab(int index, QString name);
    void changeTabIcon(int index, ViewRole role);
    void setCurrentIndex(int index);
    void setCurrentIndex(QAction* action);
    void moveAction(int, int) {}
    void showTabContextMenu(QPoint point);
    void showBarContextMenu(QPoint point);
    void requestTabClear();
    void runAnimation(int index, bool start);
    void runAnimation(QList<int> tabs);
    void closeTab();

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslate();
    void updateScrollButtons();
    void updateTabMenu(int index);
    // The rename or save dialog; the text when accepted and not empty, else empty.
    QString askTabName(const QString& title, const QString& label, const QString& text);

    boost::shared_ptr<UiController> m_controller;
    QPushButton* m_scrollLeftButton = nullptr;
    QPushButton* m_addTabButton = nullptr;
    QPushButton* m_scrollRightButton = nullptr;
    QPushButton* m_folderButton = nullptr;
    QTabBar* m_tabBar = nullptr;
    QMenu* m_folderMenu = nullptr;
    QMenu* m_barMenu = nullptr;
    QMenu* m_tabMenu = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_clearTabAction = nullptr;
    QAction* m_closeAction = nullptr;
    QAction* m_closeAllAction = nullptr;
    QAction* m_closeOthersAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_addTabAction = nullptr;
    int m_animationTimer = 0;
    QList<QPixmap> m_animationFrames;
    QList<int> m_animatedTabs;
};
