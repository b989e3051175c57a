#include "AlarmEventSource.h"

#include "LogThrottle.h"
#include "Logging.h"
#include "RsServerProxy.h"

#include <algorithm>

AlarmEventSource::AlarmEventSource(RsClient* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    m_burst.setSingleShot(true);
    m_burst.setInterval(BurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] { emit eventsChanged(m_events); });
    // The client reports from its own threads.
    connect(client, &RsClient::channelAlarm, this, &AlarmEventSource::onChannelAlarm, Qt::QueuedConnection);
}

QString AlarmEventSource::timeFormat()
{
    return QStringLiteral("dd.MM.yyyy hh:mm:ss");
}

QString AlarmEventSource::eventName(AlarmType type)
{
    switch (type) {
    case ALARM_TYPE_MOTION:
        return tr("Motion");
    default:
        return tr("Alarm");
    }
}

void AlarmEventSource::clear()
{
    m_burst.stop();
    m_events.clear();
    emit eventsChanged(m_events);
}

void AlarmEventSource::onChannelAlarm(ChannelFullId id, AlarmType type, int raises)
{
    // The report tells whether the alarm started: by now the channel's motion may
    // already be over.
    if (raises <= 0) {
        return;
    }
    const ChannelInfo channel = m_client->GetChannelById(id);
    // An unknown channel has nothing to name its event by.
    if (!(channel == id)) {
        return;
    }
    Event event;
    event.eventName = eventName(type);
    event.cameraName = QString::fromStdString(channel.chan.name());
    const boost::shared_ptr<RsServerProxy> proxy = m_client->GetServerProxy(id.second, "AlarmEventSource");
    const std::string server = proxy ? proxy->GetServerInfo().GetName() : std::string();
    event.serverName = QString::fromStdString(server.empty() ? id.second : server);
    event.time = QuorelDateTime(QDateTime::currentDateTime(), timeFormat());
    // A recorder raising alarms without pause would roll the log over in minutes.
    static LogThrottle eventLines(10, std::chrono::seconds(1));
    // Starts joined while this thread was busy are events of their own; past the
    // bound they would only push each other out.
    for (int i = 0; i < std::min(raises, MaxEvents); ++i) {
        eventLines.Log(LOG_INFO, "EVENTS", "%s: camera \"%s\" of \"%s\"", qPrintable(event.eventName),
                       qPrintable(event.cameraName), qPrintable(event.serverName));
        event.id = m_nextId++;
        m_events.append(event);
    }
    while (m_events.size() > MaxEvents) {
        m_events.removeFirst();
    }
    if (!m_burst.isActive()) {
        m_burst.start();
    }
}
