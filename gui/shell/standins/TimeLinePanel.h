#pragma once
// Stand-in until the timeline lands: the panel at the bottom of the window.

#include "ViewRole.h"

#include <QFrame>

#include <boost/shared_ptr.hpp>

class UiController;
class UserSession;

class TimeLinePanel : public QFrame
{
    Q_OBJECT

public:
    TimeLinePanel(boost::shared_ptr<UiController>, QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("TimeLinePanel"));
        setMinimumHeight(40);
    }
    virtual void updateForUserSession(UserSession*) {}

public slots:
    void onViewRoleChanged(int, ViewRole) {}
    void setSelectionDisabled(bool) {}

signals:
    void toggled(bool visible);
};
