/*
 * Stands between EventModel and the table and supplies its own cell texts and ordering, while the
 * base class keeps the row mapping. It reads the Event behind a row through EventRole instead of
 * using the source's display values. Column numbers therefore have their own meaning here: column
 * 2 is the time, whereas in EventModel it is the server.
 */
#include "EventTableModel.h"

#include "EventModel.h"

namespace {
const int kColumns = 4;
}

EventTableModel::EventTableModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(SortRole);
}

// A valid parent has to give 0, or the added row would appear as a child under each cell. With no
// events the table still has one row.
int EventTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return QSortFilterProxyModel::rowCount(parent) + 1;
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != SortRole) {
        return QSortFilterProxyModel::data(index, role);
    }
    const Event* event = eventAt(mapToSource(index));
    // A row without an event shows as blank.
    if (event == nullptr) {
        return QVariant();
    }
    if (role == SortRole) {
        return sortValue(*event, index.column());
    }
    switch (index.column()) {
    case 0:
        return event->cameraName + QLatin1Char('\n') + event->serverName + QLatin1Char('\n') + event->time.toString();
    case 1:
        return event->eventName;
    case 2:
        return event->time.dateTime().time();
    case 3:
        return event->time.dateTime().date();
    default:
        return QVariant();
    }
}

// Empty on purpose: the check boxes of EventTableHeader carry the labels.
QVariant EventTableModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

// Source columns serve merely as places to fill, so the first four are kept whatever they hold.
bool EventTableModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const
{
    return sourceColumn < kColumns;
}

// The indexes are already the source's and need no mapping. A missing event orders before a
// present one, and two missing ones count as equal, which keeps the ordering consistent.
bool EventTableModel::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
{
    const Event* left = eventAt(sourceLeft);
    const Event* right = eventAt(sourceRight);
    if (left == nullptr || right == nullptr) {
        return left == nullptr && right != nullptr;
    }
    const QVariant a = sortValue(*left, sourceLeft.column());
    const QVariant b = sortValue(*right, sourceRight.column());
    // The value's type picks the comparison. Times compare without their date, so 09:00 today
    // comes before 10:00 yesterday; names follow the user's locale.
    switch (a.userType()) {
    case QMetaType::QTime:
        return a.toTime() < b.toTime();
    case QMetaType::QDate:
        return a.toDate() < b.toDate();
    default:
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    }
}

// Takes an index of the source model; a proxy index has to go through mapToSource first, as in
// data.
const Event* EventTableModel::eventAt(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceModel() == nullptr) {
        return nullptr;
    }
    return EventModel::eventOf(sourceModel()->data(sourceIndex, EventModel::EventRole));
}

QVariant EventTableModel::sortValue(const Event& event, int column)
{
    switch (column) {
    case 0:
        return event.cameraName;
    case 1:
        return event.eventName;
    case 2:
        return event.time.dateTime().time();
    case 3:
        return event.time.dateTime().date();
    default:
        return QVariant();
    }
}
