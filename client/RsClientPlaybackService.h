#pragma once
// The client's playback control. The timeline's commands (play, pause, speed,
// seeks, next frame, reload) and the views' position reports only change a small
// state under a lock and mark it changed; an update thread hands the state to
// the client every 200 ms when it changed, so whatever happened within one cycle
// goes out as one request, and never makes the GUI wait for a recorder. Between
// requests, while playback runs, it has the client begin again the record plays
// whose start a recorder left unanswered, until a command comes.

#include "RsClientInterface.h"

#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>

class RsClientPlaybackService : public QObject
{
    Q_OBJECT

public:
    static constexpr int NO_PREVIOUS_STATE = 3;
    // The position before the first one given, and once the timeline has none: no
    // second to begin a record play at (the playback manager opens none for it).
    static constexpr qint64 NO_POSITION = 0;

    explicit RsClientPlaybackService(boost::shared_ptr<RsClientInterface> client);
    ~RsClientPlaybackService() override;

    void Play(qint64 position, float speed, bool pause, bool seek, const QString& dbgFrom);
    void Reload(qint64 position, float speed, bool pause, const QString& dbgFrom);
    void SeekExit(qint64 position, float speed, bool pause, const QString& dbgFrom);
    void Seek(qint64 position, const QString& dbgFrom);
    void SeekEnter(qint64 position, const QString& dbgFrom);
    void NextFrame();
    void Resync(const QString& dbgFrom);
    void UpdatePosition(qint64 position, const QString& dbgFrom);
    uint64_t GetRequestCounter();
    bool IsUpdatePending();
    void DisableUpdates();
    void EnableUpdates();
    void StopUpdateThread();
    void MarkChanged(const QString& dbgFrom);
    void SetPosition(qint64 position, const QString& dbgFrom);
    void InternalPlay(qint64 position, float speed, bool pause, bool seek, bool reload, const QString& dbgFrom);

    // The state as it stands, for the views and tests.
    struct State {
        bool reload = false;
        bool changed = false;
        bool seek = false;
        double speed = 1.0;
        int nextFrames = 0;
        qint64 position = 0;
        uint32_t requestCounter = 0;
        int state = STREAM_MODE_FRAME;
        int prevState = NO_PREVIOUS_STATE;
        bool sending = false;
    };
    State GetState();

signals:
    void waitingForDeviceResponse(bool yes);

private:
    void UpdateThread();
    void DoSeek(qint64 position, const QString& what, const QString& dbgFrom);
    // Whether playback runs on as request `requestCounter` left it, no command since.
    bool PlaysOnAsAsked(uint32_t requestCounter);

    boost::shared_ptr<RsClientInterface> m_client;
    boost::recursive_mutex m_mutex;
    bool m_reload = false;
    bool m_changed = false;
    bool m_seek = false;
    // A seek asked for since the last request went out: a command of the same cycle
    // that is no seek (the play button right after a click on the timeline) keeps it,
    // as the one request that carries both must still restart at the new second.
    bool m_seekUnsent = false;
    double m_speed = 1.0;
    int m_nextFrames = 0;
    qint64 m_position = NO_POSITION;
    uint32_t m_requestCounter = 0;
    int m_state = STREAM_MODE_FRAME;
    int m_prevState = NO_PREVIOUS_STATE;
    // A pause goes out at once rather than at the end of the cycle's wait: the pictures
    // would go on meanwhile, at a fast mode by seconds, and stand past the one the
    // operator paused on. Under m_mutex.
    bool m_sendNow = false;
    boost::condition_variable_any m_sendNowChanged;
    std::atomic<uint32_t> m_disableUpdates{0};
    std::atomic<uint32_t> m_sending{0};
    boost::thread m_updateThread;
};
