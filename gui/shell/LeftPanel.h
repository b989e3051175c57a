#pragma once

#include "StylesUpdatableFrame.h"
#include "Types.h"

#include <QSize>

#include <boost/shared_ptr.hpp>

#include <functional>

class CameraPanel;
class ExplorerPanel;
class FisheyePanel;
class PtzPanel;
class QFrame;
class QPushButton;
class RsClient;
class UiController;
class UserSession;

// The left dock of the main window: the explorer, and the PTZ or fisheye panel of the
// selected tile as the user's rights allow, with a size strip that collapses and
// expands the column.
class LeftPanel : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    LeftPanel(boost::shared_ptr<UiController> controller, QWidget* parent);

    QSize sizeHint() const override;
    virtual void updateForUserSession(UserSession* session);

    ExplorerPanel* explorerPanel() const { return m_explorerPanel; }
    PtzPanel* ptzPanel() const { return m_ptzPanel; }
    FisheyePanel* fisheyePanel() const { return m_fisheyePanel; }
    QPushButton* sizeButton() const { return m_sizeButton; }
    // Whether the dock's work frame is shown.
    bool isExpanded() const;
    // The recorder client asked for the recorder account's rights; the program's one
    // client unless set.
    void setClient(RsClient* client) { m_client = client; }
    // The tile the PTZ and fisheye panels may serve: the main window answers with the
    // current tab's selected tile while that tab shows live pictures, else null.
    void setSelectionQuery(std::function<CameraPanel*()> query) { m_selectionQuery = std::move(query); }
    // The one decision over the PTZ and fisheye panels, from the tile the query names
    // now, the user's rights and the setting; every path that may change one of them
    // ends here.
    void followSelection();
    // A channel's record changed (its kind of camera among it): the decision again
    // when it is the selected tile's.
    void followChannelReport(ChannelFullId id);

signals:
    void toggled(bool checked);

public slots:
    void toggle(bool checked);
    void updateAllPtzPanelsForSelectedCamera(bool reset, CameraPanel* camera);
    void updateAllPtzPanelsForSelectedCamera(bool reset) { updateAllPtzPanelsForSelectedCamera(reset, nullptr); }
    void updateAllPtzPanelsForSelectedCamera() { updateAllPtzPanelsForSelectedCamera(false, nullptr); }
    void hideAllPtzPanels();

private:
    RsClient* client() const;
    void showPanelsFor(CameraPanel* camera, const ChannelInfo& channel);

    boost::shared_ptr<UiController> m_controller;
    QFrame* m_workFrame = nullptr;
    QFrame* m_sizeFrame = nullptr;
    QPushButton* m_sizeButton = nullptr;
    ExplorerPanel* m_explorerPanel = nullptr;
    PtzPanel* m_ptzPanel = nullptr;
    FisheyePanel* m_fisheyePanel = nullptr;
    bool m_explorerExpanded = true;
    ChannelInfo m_selectedChannel;
    RsClient* m_client = nullptr;
    std::function<CameraPanel*()> m_selectionQuery;
};
