/*
 * Keeps the tabs as pages of a stacked widget, with the role of each page held in a dynamic
 * property on the page itself. addView creates a page, stores its role, announces it and makes it
 * current. A switch of page reaches onCurrentChanged, which reads the role back and reports it
 * through viewRoleChanged, the signal setViewRole also sends. The calls that change a tab look it
 * up by index and do nothing where there is no page.
 */
#include "CentralPanel.h"

#include "CamerasView.h"

#include <QVariant>

CentralPanel::CentralPanel(boost::shared_ptr<UiController>, QWidget* parent, TimeLinePanel*, ExplorerModel*)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("centralPanel"));
    connect(this, &QStackedWidget::currentChanged, this, &CentralPanel::onCurrentChanged);
}

void CentralPanel::updateForUserSession(UserSession*)
{
}

CamerasView* CentralPanel::currentCamerasView() const
{
    return qobject_cast<CamerasView*>(currentWidget());
}

ViewRole CentralPanel::viewRole(int index) const
{
    const QWidget* page = widget(index);
    // A page without the property reads as 0, which is VIEW_ROLE_NONE as well.
    return page ? static_cast<ViewRole>(page->property("viewRole").toInt()) : VIEW_ROLE_NONE;
}

bool CentralPanel::isAlarmView(int index) const
{
    const CamerasView* view = qobject_cast<const CamerasView*>(widget(index));
    return view && view->isAlarmViewState();
}

int CentralPanel::addView(ViewRole role, const QString& name, bool alarm)
{
    QWidget* page = nullptr;
    if (role == VIEW_ROLE_EXPORT) {
        page = new QWidget(this);
    } else {
        CamerasView* view = new CamerasView(this);
        view->setAlarmViewState(alarm);
        page = view;
    }
    // Set before addWidget, which makes the first page current at once and so runs
    // onCurrentChanged, where the role is read.
    page->setProperty("viewRole", static_cast<int>(role));
    const int index = addWidget(page);
    emit viewAdded(index, role, name);
    setCurrentIndex(index);
    return index;
}

void CentralPanel::setViewRole(int index, ViewRole role)
{
    if (QWidget* page = widget(index)) {
        page->setProperty("viewRole", static_cast<int>(role));
        emit viewRoleChanged(index, role);
    }
}

void CentralPanel::setCurrentRole(ViewRole role)
{
    if (currentIndex() >= 0) {
        setViewRole(currentIndex(), role);
    }
}

void CentralPanel::setLiveView()
{
    setCurrentRole(VIEW_ROLE_LIVE);
}

void CentralPanel::setPlaybackView()
{
    setCurrentRole(VIEW_ROLE_PLAYBACK);
}

void CentralPanel::addExportView()
{
    addView(VIEW_ROLE_EXPORT, QStringLiteral("EXPORT"));
}

void CentralPanel::addExportView(QList<ChannelInfo>)
{
    addExportView();
}

void CentralPanel::addAlarmView()
{
}

void CentralPanel::addCamerasView()
{
    addView(VIEW_ROLE_LIVE, QStringLiteral("View %1").arg(count() + 1));
}

void CentralPanel::removeView(int index)
{
    if (QWidget* page = widget(index)) {
        removeWidget(page);
        delete page;
        emit viewRemoved(index);
    }
}

void CentralPanel::moveView(int from, int to)
{
    QWidget* page = widget(from);
    if (page && to >= 0 && to < count()) {
        // Blocked so that taking the page out and putting it back reports no switch of view. The
        // range was checked with the page still counted: of three pages, to may be 2, which
        // appends once two are left.
        blockSignals(true);
        removeWidget(page);
        insertWidget(to, page);
        setCurrentWidget(page);
        blockSignals(false);
    }
}

void CentralPanel::renameView(int index, QString name)
{
    if (widget(index)) {
        emit viewRenamed(index, name);
    }
}

void CentralPanel::onCurrentChanged(int index)
{
    if (index >= 0) {
        emit viewRoleChanged(index, viewRole(index));
    }
}
