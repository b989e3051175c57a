#pragma once

// The playback commands the timeline view sends. The product sends them to the
// recorder client's playback service (ServicePlaybackCommands); positions are
// milliseconds since the epoch of the recorder's wall-clock time.

#include <QString>
#include <QtGlobal>

#include <boost/shared_ptr.hpp>

#include <functional>

class RsClientPlaybackService;

class TimelinePlaybackCommands
{
public:
    virtual ~TimelinePlaybackCommands() = default;

    virtual void play(qint64 position, float speed, bool pause, bool seek, const QString& dbgFrom) = 0;
    virtual void reload(qint64 position, float speed, bool pause, const QString& dbgFrom) = 0;
    virtual void seek(qint64 position, const QString& dbgFrom) = 0;
    virtual void seekEnter(qint64 position, const QString& dbgFrom) = 0;
    virtual void seekExit(qint64 position, float speed, bool pause, const QString& dbgFrom) = 0;
    virtual void updatePosition(qint64 position, const QString& dbgFrom) = 0;
    virtual void nextFrame() = 0;
    // Whether a command still waits to be carried to the recorders.
    virtual bool isUpdatePending() = 0;
    // The timeline has no cursor any more (its lines are gone: a logout, an emptied
    // tab). The position it gave last is then no place to begin a record play: a tile
    // attached before the next cursor would show the last user's moment for a while.
    virtual void forgetPosition(const QString& dbgFrom) = 0;
};

// The service is taken anew for every command and released after it; a provider
// that gives none (no client yet, or already gone) makes the command a no-op.
class ServicePlaybackCommands : public TimelinePlaybackCommands
{
public:
    using Provider = std::function<boost::shared_ptr<RsClientPlaybackService>()>;

    explicit ServicePlaybackCommands(Provider provider) : m_provider(std::move(provider)) {}

    void play(qint64 position, float speed, bool pause, bool seek, const QString& dbgFrom) override;
    void reload(qint64 position, float speed, bool pause, const QString& dbgFrom) override;
    void seek(qint64 position, const QString& dbgFrom) override;
    void seekEnter(qint64 position, const QString& dbgFrom) override;
    void seekExit(qint64 position, float speed, bool pause, const QString& dbgFrom) override;
    void updatePosition(qint64 position, const QString& dbgFrom) override;
    void nextFrame() override;
    bool isUpdatePending() override;
    void forgetPosition(const QString& dbgFrom) override;

private:
    boost::shared_ptr<RsClientPlaybackService> service() const;

    Provider m_provider;
};
