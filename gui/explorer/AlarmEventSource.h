#pragma once
// Turns the alarms the recorder client reports into events for the event
// panel: one event each time a channel's alarm starts, the newest kept up to a
// bound, the whole list handed on once per burst of reports.

#include "Event.h"
#include "RsClient.h"

#include <QList>
#include <QObject>
#include <QTimer>

class AlarmEventSource : public QObject
{
    Q_OBJECT

public:
    // How many events are kept; older ones go first.
    static constexpr int MaxEvents = 500;
    // Reports closer together than this form one burst.
    static constexpr int BurstMs = 200;

    explicit AlarmEventSource(RsClient* client, QObject* parent = nullptr);

    QList<Event> events() const { return m_events; }
    // Forgets every event (they leave with the user who saw them) and hands on the
    // empty list at once.
    void clear();
    // The display format of the events' times.
    static QString timeFormat();
    static QString eventName(AlarmType type);

signals:
    void eventsChanged(const QList<Event>& events);

private slots:
    void onChannelAlarm(ChannelFullId id, AlarmType type, int raises);

private:
    RsClient* m_client;
    QList<Event> m_events;
    QTimer m_burst;
    int m_nextId = 1;
};
