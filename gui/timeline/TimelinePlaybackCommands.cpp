/*
 * Passes each timeline command on to the playback service that the provider yields at that moment,
 * with the arguments unchanged.
 */
#include "TimelinePlaybackCommands.h"

#include "RsClientPlaybackService.h"

// Calling an empty std::function would throw, so a missing provider is turned into an empty
// pointer, which callers handle like a missing service.
boost::shared_ptr<RsClientPlaybackService> ServicePlaybackCommands::service() const
{
    return m_provider ? m_provider() : boost::shared_ptr<RsClientPlaybackService>();
}

void ServicePlaybackCommands::play(qint64 position, float speed, bool pause, bool seek, const QString& dbgFrom)
{
    // The local pointer shares ownership until the block ends, so the service cannot be destroyed
    // in the middle of the call. The other commands rely on the same pattern.
    if (auto s = service()) {
        s->Play(position, speed, pause, seek, dbgFrom);
    }
}

void ServicePlaybackCommands::reload(qint64 position, float speed, bool pause, const QString& dbgFrom)
{
    if (auto s = service()) {
        s->Reload(position, speed, pause, dbgFrom);
    }
}

void ServicePlaybackCommands::seek(qint64 position, const QString& dbgFrom)
{
    if (auto s = service()) {
        s->Seek(position, dbgFrom);
    }
}

void ServicePlaybackCommands::seekEnter(qint64 position, const QString& dbgFrom)
{
    if (auto s = service()) {
        s->SeekEnter(position, dbgFrom);
    }
}

void ServicePlaybackCommands::seekExit(qint64 position, float speed, bool pause, const QString& dbgFrom)
{
    if (auto s = service()) {
        s->SeekExit(position, speed, pause, dbgFrom);
    }
}

void ServicePlaybackCommands::updatePosition(qint64 position, const QString& dbgFrom)
{
    if (auto s = service()) {
        s->UpdatePosition(position, dbgFrom);
    }
}

void ServicePlaybackCommands::nextFrame()
{
    if (auto s = service()) {
        s->NextFrame();
    }
}

bool ServicePlaybackCommands::isUpdatePending()
{
    auto s = service();
    // Without a service there is nothing to wait for, so the answer is false.
    return s && s->IsUpdatePending();
}

void ServicePlaybackCommands::forgetPosition(const QString& dbgFrom)
{
    if (auto s = service()) {
        // Overwrites the stored position with the service's own marker for none, and not with 0,
        // which is itself a valid moment.
        s->SetPosition(RsClientPlaybackService::NO_POSITION, dbgFrom);
    }
}
