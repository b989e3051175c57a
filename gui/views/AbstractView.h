#pragma once
// What every view shares (a tab, the alarm tab, a monitor window, the export
// tab): its name, an id that is never null, its role and the channels it shows.
// Not a Qt object: a view derives from its widget class first and from this.

#include "TimelineTypes.h"
#include "Types.h"
#include "ViewRole.h"

#include <QObject>
#include <QString>
#include <QUuid>

class AbstractView
{
public:
    AbstractView(ViewRole role, const QUuid& id, const QString& name);
    virtual ~AbstractView();

    virtual void setName(const QString& name) { m_name = name; }
    virtual void clear(bool forced) = 0;
    // The timeline day, zoom and selection the view had when it was left last.
    virtual void setTimelineState(const TimelineState& state) { m_timelineState = state; }
    virtual TimelineState timelineState() const { return m_timelineState; }

    QUuid id() const { return m_id; }
    // A null id is replaced by a fresh one: a view's id is never null.
    void setId(const QUuid& id);
    QString name() const { return m_name; }
    ViewRole role() const { return m_role; }
    void setViewRole(ViewRole role) { m_role = role; }

    ChannelFullIdList activeChannels() const { return m_activeChannels; }
    // Uuid and endpoint must both match.
    bool containsActiveChannel(const ChannelFullId& channel) const;

    bool isConnected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    bool isRestoring() const { return m_restoring; }
    void setRestoring(bool restoring) { m_restoring = restoring; }

protected:
    QString m_name;
    QUuid m_id;
    TimelineState m_timelineState;
    ViewRole m_role;
    ChannelFullIdList m_activeChannels;
    bool m_connected = false;
    bool m_restoring = false;
};
Q_DECLARE_INTERFACE(AbstractView, "Quorel.AbstractView")
