/*
 * A fixed-size panel, with a helper that wraps a panel in a popup menu which closes when the panel
 * reports triggered().
 */
#pragma once
// Stand-in until the layout chooser lands: the panel in the menu bar's layout menu.

#include "CameraLayout.h"

#include <QFrame>
#include <QMenu>
#include <QUuid>
#include <QWidgetAction>

#include <boost/shared_ptr.hpp>

class UiController;
class UserSession;

class CameraLayoutPanel : public QFrame
{
    Q_OBJECT

public:
    CameraLayoutPanel(boost::shared_ptr<UiController>, QWidget* parent) : QFrame(parent) { setFixedSize(330, 71); }
    virtual void updateForUserSession(UserSession*) {}

    static QMenu* createMenu(QWidget* panel, QWidget* parent)
    {
        QMenu* menu = new QMenu(parent);
        menu->setObjectName(QStringLiteral("layoutMenu"));
        QWidgetAction* action = new QWidgetAction(menu);
        // The action takes ownership of the panel, so the panel is deleted along with the menu,
        // which belongs to the given parent.
        action->setDefaultWidget(panel);
        menu->addAction(action);
        // QWidget declares no triggered(), so the signal is looked up by name at run time; the
        // panel passed in must have it.
        connect(panel, SIGNAL(triggered()), menu, SLOT(hide()));
        return menu;
    }

public slots:
    void saveCurrentLayout(CameraLayout) {}

signals:
    void layoutChanged(CameraLayout layout, QUuid viewId);
    void triggered();
    void heightChanged(int height);
};
