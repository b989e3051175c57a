#pragma once
// What the export tab's tests share: a stand-in of the export service with the
// service's report signals (emitted on the caller's thread, received queued), a
// free-space probe answering chosen figures, and a tiles' host without a window.

#include "../camera/WindowlessHost.h"
#include "CameraPanelHost.h"
#include "ExportManager.h"
#include "FreeSpaceProbe.h"
#include "RsClientExportService.h"
#include "SkinPaths.h"

#include <QObject>
#include <QStringList>

#include <map>
#include <string>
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

class FakeProbe : public FreeSpaceProbe
{
public:
    FreeSpace probe(const QString& dir) const override
    {
        asked.append(dir);
        FreeSpace out;
        out.ok = ok;
        out.available = available;
        out.root = QStringLiteral("/media/usb");
        out.error = ok ? 0 : 5;
        return out;
    }

    bool ok = true;
    quint64 available = quint64(100) << 30;
    mutable QStringList asked;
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
