#include "ChannelReportCoalescer.h"

#include <boost/weak_ptr.hpp>

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

#include <utility>

ChannelReportCoalescer::ChannelReportCoalescer(QObject* home, Emitter send) : m_home(home), m_send(std::move(send)) {}

bool ChannelReportCoalescer::HomeHasEventLoop() const
{
    return QAbstractEventDispatcher::instance(m_home->thread()) != nullptr;
}

void ChannelReportCoalescer::Report(const ChannelFullId& id, Kind kind, AlarmType alarm)
{
    const Key key(id, kind, alarm);
    if (!HomeHasEventLoop()) {
        Send(key);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_onTheWay.find(key);
        if (it != m_onTheWay.end()) {
            it->second.held = true;
            return;
        }
        m_onTheWay.emplace(key, State());
    }
    Send(key);
    QueueMarker(key);
}

std::size_t ChannelReportCoalescer::Outstanding() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_onTheWay.size();
}

void ChannelReportCoalescer::QueueMarker(const Key& key)
{
    const boost::weak_ptr<ChannelReportCoalescer> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_home,
        [weak, key] {
            if (const boost::shared_ptr<ChannelReportCoalescer> self = weak.lock()) {
                self->Taken(key);
            }
        },
        Qt::QueuedConnection);
}

void ChannelReportCoalescer::Taken(const Key& key)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_onTheWay.find(key);
        if (it == m_onTheWay.end()) {
            return;
        }
        if (!it->second.held) {
            m_onTheWay.erase(it);
            return;
        }
        it->second.held = false;
    }
    Send(key);
    QueueMarker(key);
}

void ChannelReportCoalescer::Send(const Key& key) const
{
    m_send(std::get<0>(key), static_cast<Kind>(std::get<1>(key)), static_cast<AlarmType>(std::get<2>(key)));
}
