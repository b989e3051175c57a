#pragma once
// The side panel "EVENT PANEL": a camera tile above the event table on the
// "EVENT STATISTICS" page, and the list of events with a server filter on the
// "EVENT SHOTS" page.

#include "Event.h"
#include "StylesUpdatableFrame.h"

#include <QList>
#include <QStringList>

class CameraListItemDelegate;
class EventCameraPanel;
class EventTable;
class QAbstractItemModel;
class QAction;
class QButtonGroup;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;

class EventPanel : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    explicit EventPanel(QWidget* parent = nullptr);

    void setEvents(const QList<Event>& events);
    // Empties the lists and the shown event.
    void clearEvents();
    QStringList serverNames() const { return m_serverNames; }
    QMenu* serverMenu() const { return m_serverMenu; }

    QSize sizeHint() const override;

signals:
    void toggled(bool checked);

public slots:
    void toggle(bool checked);
    void setCurrentEvent(const Event* event);
    void toggleView(bool tableView);
    void filterEventByServer(QAction* action);
    void filterEventByServer(int index, QString filter);
    void showPrevServer();
    void showNextServer();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Ui {
        QPushButton* sizeButton;
        QFrame* workFrame;
        QLabel* title;
        QPushButton* closeButton;
        QPushButton* eventTableButton;
        QPushButton* eventShotButton;
        QButtonGroup* buttonGroup;
        QStackedWidget* stackedWidget;
        EventCameraPanel* cameraPanel;
        EventTable* eventTable;
        QPushButton* serverMenuButton;
        QLabel* serverFilterLabel;
        QPushButton* serverPrevButton;
        QPushButton* serverNextButton;
        QListView* eventShotList;
    };

    void setupUi();
    void retranslateUi();
    void openEditors();
    void stepServer(int step);

    Ui ui;
    QMenu* m_serverMenu = nullptr;
    QStringList m_serverNames;
    QSortFilterProxyModel* m_listProxy = nullptr;
};
