#pragma once
// The context menu of one camera tile: the button bar, "Set Camera" (another
// channel of an online recorder for the tile), "Set Layout" (view tiles only)
// and the stream choices. Live/playback, camera setup, quick playback and the
// audio entries are built but kept hidden. Every entry is brought up to date
// just before each showing, so the menu reflects the servers, rights and
// layouts of that moment.

#include "Types.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QUuid>

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

class CameraMenuTop;
class CameraPanel;
class CameraSubMenu;
class QuickReplayPanel;
class UiController;
class UserSession;

class CameraMenu : public QMenu
{
    Q_OBJECT

public:
    // parent: the tile; it must not be null.
    CameraMenu(QWidget* parent, boost::weak_ptr<UiController> controller);
    ~CameraMenu() override;

    virtual void updateForUserSession(UserSession* /*session*/) {}

    CameraMenuTop* top() const { return m_top; }
    QuickReplayPanel* quickReplayPanel() const { return m_quickReplay; }
    CameraSubMenu* setCameraMenu() const { return m_menuSetCamera; }
    CameraSubMenu* setLayoutMenu() const { return m_menuSetLayout; }
    QMenu* quickPlaybackMenu() const { return m_menuQuickPlayback; }
    QAction* liveAction() const { return m_live; }
    QAction* playbackAction() const { return m_playback; }
    QAction* cameraSetupAction() const { return m_cameraSetup; }
    QAction* mainStreamAction() const { return m_mainStream; }
    QAction* subStreamAction() const { return m_subStream; }
    QAction* mobileStreamAction() const { return m_mobileStream; }
    QAction* autoStreamAction() const { return m_autoStream; }
    QAction* audioOnAction() const { return m_audioOn; }
    QAction* audioOffAction() const { return m_audioOff; }
    // A debug entry "Test timeline" at the menu's end, running dbgTest(); made once.
    QAction* createTestTimelineAction();

    void updateAudioActions();
    void hideCameraSetup();
    void hideQuickPlayback();
    void updateLayouts() { prepareSetLayoutList(); }

signals:
    void cameraSetupDialogExpected(ChannelInfo channel);
    void layoutChanged(const QString& layoutId, const QUuid& viewId);
    // The export of the tile's channel; the central panel's owner adds the export view.
    void exportViewRequested(QList<ChannelInfo> channels);

public slots:
    void prepareBeforeShow();
    void assignCamera(bool checked);
    void changePlayback(bool checked);
    void showCameraSetup();
    void exportVideo(bool checked);
    void changeLayout();
    void setMainStream();
    void setSubStream();
    void setMobileStream();
    void setAutoStream();
    void setAudioOn();
    void setAudioOff();
    void dbgTest() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createTopMenu();
    void createMenuItems();
    QAction* addItem(const QString& text, const char* icon, QActionGroup* group);
    void retranslate();
    bool isExportTile() const;
    UserSession* session() const;
    void updateTopMenu();
    // The full-screen button's tooltip tells the mode its click goes to.
    void setFullScreenToolTip();
    void updateStreamActions();
    void updateLiveActions();
    void updateSetCameraMenu();
    void prepareSetCameraList();
    void addServerChannels(std::vector<ChannelInfo>& channels, int serverCount, const std::string& serverName);
    void addChannelAction(const ChannelInfo& channel, QMenu* target);
    void prepareSetLayoutList();

    boost::shared_ptr<UiController> m_controller;
    CameraPanel* m_camera;
    CameraMenuTop* m_top = nullptr;
    QuickReplayPanel* m_quickReplay = nullptr;
    QAction* m_live = nullptr;
    QAction* m_playback = nullptr;
    QAction* m_cameraSetup = nullptr;
    QAction* m_mainStream = nullptr;
    QAction* m_subStream = nullptr;
    QAction* m_mobileStream = nullptr;
    QAction* m_autoStream = nullptr;
    QAction* m_audioOn = nullptr;
    QAction* m_audioOff = nullptr;
    QAction* m_testTimeline = nullptr;
    CameraSubMenu* m_menuSetCamera = nullptr;
    CameraSubMenu* m_menuSetLayout = nullptr;
    QMenu* m_menuQuickPlayback = nullptr;
    std::map<QAction*, std::pair<std::string, boost::uuids::uuid>> m_channelActions;
    // The layout panel the layout choice is connected to (once).
    QPointer<QObject> m_connectedLayoutPanel;
};

// A context-menu picture of the skin: "icons/panels/cameramenu/item_<name>.png".
QIcon cameraMenuItemIcon(const QString& name);
