/*
 * Shows events through a chain of EventModel, EventTableModel and this view, and turns a selection
 * into a pointer to the selected event. That pointer leads into the current EventModel, so it is
 * good only until the next setEvents.
 */
#include "EventTable.h"

#include "EventModel.h"
#include "EventTableHeader.h"
#include "EventTableModel.h"

#include <QScrollBar>
#include <QSortFilterProxyModel>

EventTable::EventTable(QWidget* parent)
    : QTableView(parent)
    , m_header(new EventTableHeader(this))
{
    setHorizontalHeader(m_header);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_header, &EventTableHeader::setSortBoxesPosition);
}

void EventTable::setEvents(const QList<Event>& events)
{
    // The earlier pair goes: a feed rebuilds the table for every burst of events,
    // and whoever shows an event has copied it already.
    QAbstractItemModel* oldProxy = model();
    EventModel* model = new EventModel(this);
    model->setEvents(events);
    EventTableModel* proxy = new EventTableModel(this);
    proxy->setSourceModel(model);
    setModel(proxy);
    if (QSortFilterProxyModel* old = qobject_cast<QSortFilterProxyModel*>(oldProxy)) {
        if (old->sourceModel() != nullptr) {
            old->sourceModel()->deleteLater();
        }
        old->deleteLater();
    }
    // setModel installs a new selection model, so this connection has to be made again after each
    // one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &EventTable::onSelectionChanged);
    m_header->setMinimumSectionSize(100);
    m_header->setDefaultSectionSize(130);
    // Time and date are hidden but must stay in the model, because the header's boxes sort by
    // them.
    hideColumn(2);
    hideColumn(3);
}

void EventTable::onSelectionChanged(QItemSelection selected, QItemSelection)
{
    // Empty when a change only deselects. Otherwise the first index will do, as EventRole gives
    // the same event in every column.
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty()) {
        return;
    }
    emit eventSelectionChanged(EventModel::eventOf(indexes.first().data(EventModel::EventRole)));
}
