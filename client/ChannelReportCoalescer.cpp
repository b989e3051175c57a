/*
 * Thins out repeated reports through a map that has an entry for a key from its first report until
 * a marker finds nothing held. Report sends the first one and folds later ones into the entry;
 * Taken, run by the marker, sends what was folded and queues another marker, or erases the entry.
 */
#include "ChannelReportCoalescer.h"

#include <boost/weak_ptr.hpp>

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

#include <limits>
#include <utility>

ChannelReportCoalescer::ChannelReportCoalescer(QObject* home, Emitter send) : m_home(home), m_send(std::move(send)) {}

bool ChannelReportCoalescer::HomeHasEventLoop() const
{
    return QAbstractEventDispatcher::instance(m_home->thread()) != nullptr;
}

void ChannelReportCoalescer::Report(const ChannelFullId& id, Kind kind, AlarmType alarm, bool raised)
{
    const Key key(id, kind, alarm);
    const int raises = raised ? 1 : 0;
    if (!HomeHasEventLoop()) {
        Send(key, raises);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_onTheWay.find(key);
        if (it != m_onTheWay.end()) {
            State& state = it->second;
            // Three raises and two ends arriving now leave held set and raises at 3, sent later as
            // one report.
            state.held = true;
            // Counted, not queued: a recorder raising without pause makes a number, not a queue.
            if (state.raises < std::numeric_limits<int>::max()) {
                state.raises += raises;
            }
            return;
        }
        // Lookup and insertion share one lock, so of two threads reporting the same key only one
        // sends.
        m_onTheWay.emplace(key, State());
    }
    // Sent outside the lock, so an emitter may call back into Report. The marker must come second,
    // or it could run before the receivers have taken the report.
    Send(key, raises);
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
    int raises = 0;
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
        raises = it->second.raises;
        // The entry stays, cleared, because the report sent below is now the one on its way.
        it->second = State();
    }
    Send(key, raises);
    QueueMarker(key);
}

void ChannelReportCoalescer::Send(const Key& key, int raises) const
{
    m_send(std::get<0>(key), static_cast<Kind>(std::get<1>(key)), static_cast<AlarmType>(std::get<2>(key)), raises);
}
