/*
 * Keeps a view's id non-null, at construction and on later changes, by replacing a null one with a
 * fresh uuid, and looks channels up in the active list.
 */
#include "AbstractView.h"

AbstractView::AbstractView(ViewRole role, const QUuid& id, const QString& name)
    : m_name(name)
    , m_id(id.isNull() ? QUuid::createUuid() : id)
    , m_role(role)
{
}

AbstractView::~AbstractView() = default;

void AbstractView::setId(const QUuid& id)
{
    m_id = id.isNull() ? QUuid::createUuid() : id;
}

bool AbstractView::containsActiveChannel(const ChannelFullId& channel) const
{
    for (const ChannelFullId& c : m_activeChannels) {
        if (c.first == channel.first && c.second == channel.second) {
            return true;
        }
    }
    return false;
}
