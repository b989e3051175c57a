#pragma once
// What the export tab's tests share: a stand-in of the export service with the
// service's report signals (emitted on the caller's thread, received queued), a
// free-space probe answering chosen figures, and a tiles' host without a window.

#include "../camera/WindowlessHost.h"
#include "CameraPanelHost.h"
#include "ExportManager.h"
#include "FreeSpaceProbe.h"
#include "RecordsList.h"
#include "RsClientExportService.h"
#include "Types.h"
#include "SkinPaths.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace exporttest {

// The program's skin beside the tests: style sheets and the tile's pictures, once.
inline void loadSkinOnce()
{
    static bool loaded = false;
    if (!loaded) {
        initSkinPaths();
        loadStyleSheets();
        initCameraPanelImages();
        loaded = true;
    }
}

class FakeExportService : public QObject, public ExportServiceLink
{
    Q_OBJECT

public:
    struct Start {
        std::map<ChannelFullId, RecordsList> records;
        std::string folder;
    };

    QObject* reports() const override { return const_cast<FakeExportService*>(this); }
    void start(std::map<ChannelFullId, RecordsList>& records, const std::string& folder) override
    {
        starts.push_back({records, folder});
        running = true;
    }
    // As the service: queue emptied, then the cancel reports.
    void cancel() override
    {
        ++cancels;
        running = false;
        emit exportTaskCancelled();
        emit exportStatus(EXPORT_STATUS_TYPE_SUCCESS, QStringLiteral("Export cancelled."));
        emit exportProgress(0, 0);
    }
    bool isRunning() const override { return running; }

    // The end of the queue as the service reports it.
    void finish(int succeeded)
    {
        for (int i = 0; i < succeeded; ++i) {
            emit exportRecordFinished();
        }
        running = false;
        emit exportTaskFinished(QStringLiteral("Export finished: %1 records successful.").arg(succeeded));
        emit exportProgress(100, 100);
    }

    std::vector<Start> starts;
    int cancels = 0;
    bool running = false;

signals:
    void exportRecordStarted(QString fileName);
    void exportRecordFinished();
    void exportRecordFailed(QString fileName, int reason);
    void exportStatus(ExportStatusType type, QString text);
    void exportProgress(int total, int record);
    void exportTaskStarted();
    void exportTaskCancelled();
    void exportTaskFinished(QString msg);
};

// Answers off the GUI thread, as the tab asks it there.
class FakeProbe : public FreeSpaceProbe
{
public:
    FreeSpace probe(const QString& dir) const override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_asked.append(dir);
        }
        FreeSpace out;
        out.ok = ok;
        out.available = available;
        out.root = QStringLiteral("/media/usb");
        out.error = ok ? 0 : 5;
        return out;
    }
    QStringList asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

    std::atomic<bool> ok{true};
    std::atomic<quint64> available{quint64(100) << 30};

private:
    mutable std::mutex m_mutex;
    mutable QStringList m_asked;
};

// A recorder's answers to the day records the tab asks for, off the GUI thread: the
// records given for a channel's day, none for the others, and a refusal for the
// channels refused. The channels held wait at the gate until let go.
class FakeDayRecords
{
public:
    bool answer(const ChannelFullId& channel, const QDateTime& day, RecordsList& out)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_asked;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_held.count(channel) == 0; });
        if (m_refused.count(channel) != 0) {
            return false;
        }
        const auto it = m_days.find(std::make_pair(channel, day.date()));
        if (it != m_days.end()) {
            out = it->second;
        }
        return true;
    }
    void give(const ChannelFullId& channel, const QDate& day, const RecordsList& records)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_days[std::make_pair(channel, day)] = records;
    }
    void refuse(const ChannelFullId& channel, bool refused)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (refused) {
            m_refused.insert(channel);
        } else {
            m_refused.erase(channel);
        }
    }
    void hold(const ChannelFullId& channel, bool held)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (held) {
            m_held.insert(channel);
        } else {
            m_held.erase(channel);
        }
        m_changed.notify_all();
    }
    int asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::pair<ChannelFullId, QDate>, RecordsList> m_days;
    std::set<ChannelFullId> m_refused;
    std::set<ChannelFullId> m_held;
    int m_asked = 0;
};

class Host : public WindowlessHost
{
public:
    UserSession* userSession() const override { return nullptr; }
    bool liveMode() const override { return false; }
    CurrentTab currentTab() const override { return TAB_EXPORT; }
    bool isChannelRestricted(const ChannelInfo&) override { return false; }
    void quickPlayback(unsigned, CameraPanel*) override {}
    void showSystrayMessage(const QString&) override {}
};

}  // namespace exporttest
