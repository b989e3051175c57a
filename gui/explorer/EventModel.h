#pragma once
// The list of events as a table: event name, camera, server, date and time.

#include "Event.h"

#include <QAbstractTableModel>
#include <QList>

class EventModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The role whose value, for every column, is a void* to the row's event.
    static constexpr int EventRole = Qt::UserRole;

    explicit EventModel(QObject* parent = nullptr);

    void setEvents(const QList<Event>& events);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The event a role-256 value points at; null for any other value.
    static const Event* eventOf(const QVariant& value);

private:
    QList<Event> m_events;
};
