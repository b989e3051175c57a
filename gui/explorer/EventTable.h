#pragma once
// The table of the "EVENT STATISTICS" page: one row per event and an empty row
// last; selecting a row names its event.

#include "Event.h"

#include <QItemSelection>
#include <QList>
#include <QTableView>

class EventTableHeader;

class EventTable : public QTableView
{
    Q_OBJECT

public:
    explicit EventTable(QWidget* parent = nullptr);

    // Builds a fresh pair of models and drops the earlier pair; pointers handed
    // out before do not outlive the call.
    void setEvents(const QList<Event>& events);
    EventTableHeader* header() const { return m_header; }

signals:
    void eventSelectionChanged(const Event* event);

public slots:
    void onSelectionChanged(QItemSelection selected, QItemSelection deselected);

private:
    EventTableHeader* m_header;
};
