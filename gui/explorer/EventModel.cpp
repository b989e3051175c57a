/*
 * Presents a list of events as a table of five columns and hands out pointers to the events
 * themselves. setEvents() swaps the whole list within a model reset, data() wraps the address of a
 * row's event in a variant, and eventOf() unwraps it. A pointer fetched before setEvents() must
 * not be used after it.
 */
#include "EventModel.h"

namespace {
const int kColumns = 5;
}

EventModel::EventModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void EventModel::setEvents(const QList<Event>& events)
{
    beginResetModel();
    m_events = events;
    endResetModel();
}

int EventModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : m_events.size();
}

int EventModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant EventModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_events.size() || index.column() >= kColumns) {
        return QVariant();
    }
    const Event& event = m_events.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return event.eventName;
        case 1:
            return event.cameraName;
        case 2:
            return event.serverName;
        case 3:
            return event.time.dateTime().toString(QStringLiteral("dd.MM.yy"));
        // Only column 4 gets here, as the check above rejects anything from kColumns up.
        default:
            return event.time.dateTime().toString(QStringLiteral("hh:mm:ss"));
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignTop);
    case EventRole:
        // The list lives as long as the model and is only replaced whole.
        return QVariant::fromValue(const_cast<void*>(static_cast<const void*>(&event)));
    default:
        return QVariant();
    }
}

QVariant EventModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (orientation == Qt::Vertical) {
        // Rows are numbered from 1: section 0 shows 1.
        return section + 1;
    }
    switch (section) {
    case 0:
        return tr("Event Name");
    case 1:
        return tr("Camera");
    case 2:
        return tr("Server");
    case 3:
        return tr("Date");
    case 4:
        return tr("Time");
    default:
        return QVariant();
    }
}

const Event* EventModel::eventOf(const QVariant& value)
{
    // Any other type gives null, including the invalid variant that data() returns for a bad
    // index.
    if (value.userType() != QMetaType::VoidStar) {
        return nullptr;
    }
    return static_cast<const Event*>(value.value<void*>());
}
