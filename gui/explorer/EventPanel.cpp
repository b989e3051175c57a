/*
 * Builds a collapsible side panel with two stacked pages, the camera tile and event table at index
 * 0 and the filtered event list at index 1. setEvents is the single entry for data: it feeds the
 * table, rebuilds the list's model, proxy and delegate, and rebuilds the server menu together with
 * m_serverNames. Menu entries and m_serverNames run in parallel, with the unfiltered choice at
 * index 0, and the filter slots rely on that. The text of serverFilterLabel doubles as the current
 * position when stepping between servers, so it must hold an entry of m_serverNames once events
 * are set.
 */
#include "EventPanel.h"

#include "CameraListItemDelegate.h"
#include "EventCameraPanel.h"
#include "EventModel.h"
#include "EventTable.h"
#include "PlainText.h"
#include "SkinPaths.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns the pointer it was given, with its own type, so a widget can be created, named and
// stored in one expression. The object name and the dynamic "class" property are what style sheet
// selectors can match on.
template <typename W>
W* named(W* widget, const char* name, const char* styleClass = nullptr)
{
    widget->setObjectName(QLatin1String(name));
    if (styleClass != nullptr) {
        widget->setProperty("class", QLatin1String(styleClass));
    }
    return widget;
}

// The layout must come without a parent: setLayout hands it to the new frame, which then owns it.
// Callers go on filling the layout afterwards, and widgets added later are still placed in the
// frame.
QFrame* frameWith(QWidget* parent, const char* name, QLayout* layout, const char* layoutName)
{
    QFrame* frame = named(new QFrame(parent), name);
    layout->setObjectName(QLatin1String(layoutName));
    frame->setLayout(layout);
    return frame;
}

}  // namespace

// setupUi has to run first, because the lines after it go through the ui pointers. It also sets
// the "class" properties before the style sheet is applied; a property changed later would not
// restyle a widget by itself.
EventPanel::EventPanel(QWidget* parent)
    : StylesUpdatableFrame(parent)
{
    setupUi();
    setStyleSheet(readTextFile(skinPath + QStringLiteral("/styles/events.css")));
    emit toggled(true);
    ui.sizeButton->setChecked(true);
    ui.workFrame->hide();
    // An explicit hide keeps the panel hidden when its parent is shown; it needs a show of its
    // own.
    hide();
}

// Fills the pointers in ui, which have no initial values, so nothing may read ui earlier. The
// order of the two addWidget calls on stackedWidget fixes the page numbers that toggleView uses.
void EventPanel::setupUi()
{
    setObjectName(QStringLiteral("EventPanel"));
    resize(265, 300);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QHBoxLayout* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    QVBoxLayout* verticalLayout = new QVBoxLayout;
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    QFrame* sizeFrame = frameWith(this, "sizeFrame", verticalLayout, "verticalLayout");
    sizeFrame->setProperty("class", QStringLiteral("SizeFrame"));
    ui.sizeButton = named(new QPushButton(sizeFrame), "sizeButton", "SizeRightButton");
    ui.sizeButton->setCheckable(true);
    verticalLayout->addWidget(ui.sizeButton);
    horizontalLayout->addWidget(sizeFrame);

    QVBoxLayout* verticalLayout3 = new QVBoxLayout;
    ui.workFrame = frameWith(this, "workFrame", verticalLayout3, "verticalLayout_3");
    horizontalLayout->addWidget(ui.workFrame);

    QVBoxLayout* verticalLayout2 = new QVBoxLayout;
    QFrame* controlPanel = frameWith(ui.workFrame, "controlPanel", verticalLayout2, "verticalLayout_2");
    verticalLayout3->addWidget(controlPanel);

    QHBoxLayout* horizontalLayout2 = new QHBoxLayout;
    QFrame* titleFrame = frameWith(controlPanel, "titleFrame", horizontalLayout2, "horizontalLayout_2");
    ui.title = named(new QLabel(titleFrame), "title", "TitleMain");
    ui.closeButton = named(new QPushButton(titleFrame), "closeButton", "CloseButton");
    horizontalLayout2->addWidget(ui.title);
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout2->addWidget(ui.closeButton);
    verticalLayout2->addWidget(titleFrame);

    QHBoxLayout* horizontalLayout3 = new QHBoxLayout;
    QFrame* buttonFrame = frameWith(controlPanel, "buttonFrame", horizontalLayout3, "horizontalLayout_3");
    ui.eventTableButton = named(new QPushButton(buttonFrame), "eventTableButton", "ControlButton");
    ui.eventShotButton = named(new QPushButton(buttonFrame), "eventShotButton", "ControlButton");
    ui.buttonGroup = new QButtonGroup(this);
    ui.buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // Checking one of the two buttons unchecks the other; toggleView relies on this.
    ui.buttonGroup->setExclusive(true);
    for (QPushButton* button : {ui.eventTableButton, ui.eventShotButton}) {
        button->setCheckable(true);
        ui.buttonGroup->addButton(button);
        horizontalLayout3->addWidget(button);
    }
    horizontalLayout3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout2->addWidget(buttonFrame);

    ui.stackedWidget = named(new QStackedWidget(ui.workFrame), "stackedWidget");
    verticalLayout3->addWidget(ui.stackedWidget);

    // Created without a parent, since stackedWidget takes ownership when the page is added.
    QWidget* page = named(new QWidget, "page");
    QVBoxLayout* verticalLayout4 = new QVBoxLayout(page);
    verticalLayout4->setObjectName(QStringLiteral("verticalLayout_4"));
    ui.cameraPanel = named(new EventCameraPanel(page, nullptr), "cameraPanel");
    ui.cameraPanel->setFrameShape(QFrame::StyledPanel);
    ui.cameraPanel->setFrameShadow(QFrame::Raised);
    ui.eventTable = named(new EventTable(page), "eventTable");
    // Ignored makes the layout disregard the table's preferred width, so wide columns do not push
    // the panel wider.
    ui.eventTable->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    ui.eventTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.eventTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.eventTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.eventTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Ties the table's row order to the header's sort indicator, which is how the check boxes of
    // EventTableHeader reorder the rows.
    ui.eventTable->setSortingEnabled(true);
    // Has to follow setSortingEnabled, which turns the indicator's arrow on.
    ui.eventTable->horizontalHeader()->setProperty("showSortIndicator", false);
    ui.eventTable->horizontalHeader()->setStretchLastSection(true);
    ui.eventTable->verticalHeader()->setVisible(false);
    ui.eventTable->verticalHeader()->setDefaultSectionSize(50);
    // The last row takes up the spare height; in this table that is the empty row EventTableModel
    // appends.
    ui.eventTable->verticalHeader()->setStretchLastSection(true);
    // The tile has no size of its own: it shares the page with the table.
    verticalLayout4->addWidget(ui.cameraPanel, 1);
    verticalLayout4->addWidget(ui.eventTable, 1);
    ui.stackedWidget->addWidget(page);

    QWidget* page2 = named(new QWidget, "page_2");
    QVBoxLayout* verticalLayout5 = new QVBoxLayout(page2);
    verticalLayout5->setObjectName(QStringLiteral("verticalLayout_5"));
    QHBoxLayout* horizontalLayout4 = new QHBoxLayout;
    QFrame* serverFilterFrame = frameWith(page2, "serverFilterFrame", horizontalLayout4, "horizontalLayout_4");
    ui.serverMenuButton = named(new QPushButton(serverFilterFrame), "serverMenuButton");
    // Shows the recorders' names: never markup.
    ui.serverFilterLabel = plainLabel(named(new QLabel(serverFilterFrame), "serverFilterLabel"));
    ui.serverFilterLabel->setAlignment(Qt::AlignCenter);
    ui.serverPrevButton = named(new QPushButton(serverFilterFrame), "serverPrevButton");
    ui.serverNextButton = named(new QPushButton(serverFilterFrame), "serverNextButton");
    horizontalLayout4->addWidget(ui.serverMenuButton);
    horizontalLayout4->addWidget(ui.serverFilterLabel);
    horizontalLayout4->addWidget(ui.serverPrevButton);
    horizontalLayout4->addWidget(ui.serverNextButton);
    ui.eventShotList = named(new QListView(page2), "eventShotList");
    ui.eventShotList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.eventShotList->setSelectionMode(QAbstractItemView::NoSelection);
    ui.eventShotList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the view measure one item and use its size for the others, so the delegate must give
    // rows of equal size.
    ui.eventShotList->setUniformItemSizes(true);
    verticalLayout5->addWidget(serverFilterFrame);
    verticalLayout5->addWidget(ui.eventShotList);
    ui.stackedWidget->addWidget(page2);

    // Beside the views the frames lie flush; the work area keeps a narrow border.
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->setSpacing(0);
    verticalLayout3->setContentsMargins(6, 0, 6, 6);
    verticalLayout3->setSpacing(6);
    for (QLayout* flush : std::initializer_list<QLayout*>{verticalLayout2, horizontalLayout3, verticalLayout4,
                                                          verticalLayout5}) {
        flush->setContentsMargins(0, 0, 0, 0);
        flush->setSpacing(6);
    }
    horizontalLayout2->setContentsMargins(4, 0, 2, 0);
    horizontalLayout4->setContentsMargins(4, 2, 4, 2);

    ui.stackedWidget->setCurrentIndex(1);
    // Stands in until setEvents writes a server entry; until then m_serverNames is empty and
    // stepServer does nothing.
    ui.serverFilterLabel->setText(QStringLiteral("Text"));
    retranslateUi();
}

// Runs at the end of setupUi and again on a language change, so tr() looks the texts up in the
// translators installed at that moment.
void EventPanel::retranslateUi()
{
    setWindowTitle(tr("Frame"));
    ui.title->setText(tr("EVENT PANEL"));
    ui.eventTableButton->setText(tr("EVENT STATISTICS"));
    ui.eventShotButton->setText(tr("EVENT SHOTS"));
}

QSize EventPanel::sizeHint() const
{
    return QFrame::sizeHint();
}

// The signal goes out first, so directly connected listeners run before the button and the work
// area change. setChecked has no effect when the button is already in that state, so a call caused
// by the button itself does not loop.
void EventPanel::toggle(bool checked)
{
    emit toggled(checked);
    ui.sizeButton->setChecked(checked);
    // The button opens the panel's work area and closes it again.
    ui.workFrame->setVisible(checked);
}

// An empty list still leaves valid models and a menu holding just the unfiltered entry. The tile
// is emptied separately because setEvents does not touch it.
void EventPanel::clearEvents()
{
    setEvents(QList<Event>());
    ui.cameraPanel->clearEvent();
}

// Null is ignored, so the tile keeps the event it showed last. To empty it, use clearEvents.
void EventPanel::setCurrentEvent(const Event* event)
{
    if (event != nullptr) {
        ui.cameraPanel->setEvent(event);
    }
}

// When the list page is chosen while eventTableButton is still checked, checking eventShotButton
// moves the mark over, as the group is exclusive.
void EventPanel::toggleView(bool tableView)
{
    ui.stackedWidget->setCurrentIndex(tableView ? 0 : 1);
    if (!tableView && ui.eventTableButton->isChecked()) {
        ui.eventShotButton->setChecked(true);
    }
}

// Turns a menu entry into its position and looks the name up there, since setEvents adds one entry
// per name in the same order. With the names All Servers, A and B, the third action has index 2
// and gives B.
void EventPanel::filterEventByServer(QAction* action)
{
    if (m_serverMenu == nullptr || action == nullptr) {
        return;
    }
    // The name itself, not the entry's text, which has its '&' doubled.
    const int index = m_serverMenu->actions().indexOf(action);
    // An action that is not in the menu has index -1 and is ignored.
    if (index >= 0 && index < m_serverNames.size()) {
        filterEventByServer(index, m_serverNames.at(index));
    }
}

// The index, not the text, selects the unfiltered case: at 0 an empty pattern lets every row
// through. Does nothing before the first setEvents, as there is no proxy yet.
void EventPanel::filterEventByServer(int index, QString filter)
{
    if (m_listProxy == nullptr) {
        return;
    }
    if (index == 0) {
        m_listProxy->setFilterFixedString(QString());
    } else {
        m_listProxy->setFilterFixedString(filter);
    }
    // Rows that the filter removed lost their editors, so rows that come back need new ones.
    openEditors();
    ui.serverFilterLabel->setText(filter);
}

void EventPanel::showPrevServer()
{
    stepServer(-1);
}

void EventPanel::showNextServer()
{
    stepServer(1);
}

// Finds the current place from the label's text and moves one entry, wrapping at both ends; just
// the sign of step counts. With three names, a step forward from p = 2 gives 0, and a step back
// from p = 0 gives 2.
void EventPanel::stepServer(int step)
{
    const int count = m_serverNames.size();
    if (count == 0) {
        return;
    }
    const int p = m_serverNames.indexOf(ui.serverFilterLabel->text());
    int chosen;
    if (step > 0) {
        chosen = p == count - 1 ? 0 : p + 1;
    } else {
        chosen = p == 0 ? count - 1 : p - 1;
    }
    // A text no longer among the names (p = -1) steps back to the last one.
    if (chosen < 0) {
        chosen = count - 1;
    }
    filterEventByServer(chosen, m_serverNames.at(chosen));
}

// Opens an editor on each row the filter lets through, so that the delegate's widgets stand in the
// list permanently. openPersistentEditor works in spite of NoEditTriggers, which governs only
// edits started by the user. There is no model before the first setEvents.
void EventPanel::openEditors()
{
    QAbstractItemModel* model = ui.eventShotList->model();
    if (model == nullptr) {
        return;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        ui.eventShotList->openPersistentEditor(model->index(row, 0));
    }
}

void EventPanel::setEvents(const QList<Event>& events)
{
    ui.eventTable->setEvents(events);

    // The earlier list models and delegate go, as the table's do.
    QSortFilterProxyModel* oldProxy = m_listProxy;
    // The view does not own its delegate, so the old one is kept here for deletion. On the first
    // call it is the view's built-in delegate, which the cast below leaves alone.
    QAbstractItemDelegate* oldDelegate = ui.eventShotList->itemDelegate();
    EventModel* model = new EventModel(ui.eventShotList);
    model->setEvents(events);
    m_listProxy = new QSortFilterProxyModel(ui.eventShotList);
    m_listProxy->setSourceModel(model);
    // Column 2 of EventModel is the server, the value that filterEventByServer matches.
    m_listProxy->setFilterKeyColumn(2);
    m_listProxy->setFilterCaseSensitivity(Qt::CaseSensitive);
    ui.eventShotList->setModel(m_listProxy);
    ui.eventShotList->setItemDelegate(new CameraListItemDelegate(ui.eventShotList));
    // Deletion waits for the event loop, by which time the view has already moved to the new
    // proxy. The source model is fetched through the old proxy, so that proxy must still exist
    // here.
    if (oldProxy != nullptr) {
        oldProxy->sourceModel()->deleteLater();
        oldProxy->deleteLater();
    }
    if (qobject_cast<CameraListItemDelegate*>(oldDelegate) != nullptr) {
        oldDelegate->deleteLater();
    }

    QStringList servers;
    for (const Event& event : events) {
        if (!servers.contains(event.serverName)) {
            servers.append(event.serverName);
        }
    }
    // Plain QString order goes by character code, so "B" comes before "a".
    std::sort(servers.begin(), servers.end());
    // Needs both the new model and the new delegate in place, since the delegate creates the
    // editors.
    openEditors();

    // Null on the first call, which delete accepts. The old menu takes its entries and its
    // connection with it, so a choice is delivered once however often events are set.
    delete m_serverMenu;
    m_serverMenu = new QMenu(this);
    m_serverMenu->setObjectName(QStringLiteral("subMenu"));
    ui.serverMenuButton->setMenu(m_serverMenu);
    connect(m_serverMenu, &QMenu::triggered, this, qOverload<QAction*>(&EventPanel::filterEventByServer));

    // The unfiltered entry is put in front after sorting, which keeps it at index 0 whatever the
    // servers are called.
    m_serverNames = QStringList{tr("All Servers")} + servers;
    for (const QString& name : m_serverNames) {
        m_serverMenu->addAction(plainEntryText(name));
    }
    // Matches the new proxy, which starts without a filter: a server chosen earlier is not carried
    // over.
    ui.serverFilterLabel->setText(m_serverNames.first());
}

void EventPanel::changeEvent(QEvent* event)
{
    StylesUpdatableFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
}
