#pragma once
// Stand-in until the views area lands: the host of the tab views. It keeps a plain
// list of tabs (a cameras view per live or playback tab) so that the window's wiring
// has a partner; the real panel restores and stores the user's views.

#include "CameraActionMode.h"
#include "CameraLayout.h"
#include "RsClient.h"
#include "Types.h"
#include "ViewRole.h"

#include <QList>
#include <QStackedWidget>
#include <QString>
#include <QUuid>

#include <boost/shared_ptr.hpp>

class CameraPanel;
class CamerasView;
class ExplorerModel;
class TimeLinePanel;
class UiController;
class UserSession;

class CentralPanel : public QStackedWidget
{
    Q_OBJECT

public:
    CentralPanel(boost::shared_ptr<UiController> controller, QWidget* parent, TimeLinePanel* timeLinePanel,
                 ExplorerModel* model);

    virtual void updateForUserSession(UserSession* session);

    CamerasView* currentCamerasView() const;
    CameraPanel* selectedCamera() const { return nullptr; }
    ViewRole viewRole(int index) const;
    bool isAlarmView(int index) const;
    bool isExportView() const { return viewRole(currentIndex()) == VIEW_ROLE_EXPORT; }
    void stopExport() {}
    void closeAllMonitors() {}

    // Adds a view of the role (what restoring a stored tab does in the real panel).
    int addView(ViewRole role, const QString& name, bool alarm = false);
    void setViewRole(int index, ViewRole role);

public slots:
    void setLiveView();
    void setPlaybackView();
    void addExportView();
    void addExportView(QList<ChannelInfo> channels);
    void addAlarmView();
    void addNewMonitor(bool) {}
    void setCamerasActionMode(CameraActionMode) {}
    void changeViewCamerasLayout(CameraLayout, QUuid) {}
    void addChannelToView(ChannelInfo) {}
    void addChannelsToCurrentView(QList<ChannelInfo>) {}
    void setStreamType(StreamType, std::string) {}
    void removeBookmarkView(QUuid) {}
    void renameBookmarkView(QUuid) {}
    void showBookmarkView(QUuid) {}
    void addCamerasView();
    void removeView(int index);
    void clearCamerasView(int index) { m_lastCleared = index; }
    void moveView(int from, int to);
    void renameView(int index, QString name);
    void saveBookmarkView(int, QString) {}

public:
    int lastCleared() const { return m_lastCleared; }

signals:
    void viewAdded(int index, ViewRole role, QString name);
    void viewRemoved(int index);
    void viewRenamed(int index, QString name);
    void viewRoleChanged(int index, ViewRole role);
    void viewAnimationExpected(int index, bool start);
    void viewAnimationExpected(QList<int> viewIndexes);
    void currentViewLayoutChanged(CameraLayout layout);
    void cameraSelected(CameraPanel* camera);
    void exportRunning(bool running);
    void bookmarkSaved(QUuid iid, QString name);
    void bookmarkUpdated(QUuid iid, QString name);
    void bookmarkRemoved(QUuid iid);
    void activeChannelsListChanged(ChannelFullIdList channels);
    void playbackLimitPrevRequired();
    void playbackLimitNextRequired();
    void playbackLimitButtonsEnableRequest(bool prevEnabled, bool nextEnabled);
    void playbackLimitButtonsRequired(bool yes);

private:
    void setCurrentRole(ViewRole role);
    void onCurrentChanged(int index);

    int m_lastCleared = -1;
};
