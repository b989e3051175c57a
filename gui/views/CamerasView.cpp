/*
 * Shows a fixed set of camera tiles in a grid. Layout changes, expansion and playback paging meet
 * in doChangeCameraLayout, which maps the grid cells to a run of neighbouring tiles, kept in
 * m_shownStart and m_shownCount; suspend, resume, timestamps and the active channel list work on
 * that run. Expansion and playback put the earlier view aside in m_expandedState and m_liveState.
 * A tab may be linked to a monitor window, and mirrorPartner decides whether a change is repeated
 * there. Larger changes hold a ServiceBracket while they run.
 */
#include "CamerasView.h"

#include "CVState.h"
#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "DragSourceRegistry.h"
#include "ExportCameraPanel.h"
#include "Logging.h"
#include "MainView.h"
#include "MimeHelper.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamService.h"
#include "SetupCameraPanel.h"
#include "UserSession.h"
#include "ViewCameraPanel.h"
#include "ViewChannelRights.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace {

int s_viewCounter = 0;
// Counts the ServiceBracket objects alive across the views, including those made while there was
// no client; openServiceBrackets hands it out.
int s_openBrackets = 0;

const char* const kPlaybackLimitClass = "PL_LIMIT";

QString channelNameOf(const ChannelInfo& channel)
{
    return QString::fromStdString(channel.chan.name());
}

// Drops the matching records and keeps the order of the others. Their position fields are not
// renumbered, since a position names a tile and not a place in the list.
template <typename Match>
void eraseCameras(QList<ViewCameraInfo>& cameras, Match match)
{
    cameras.erase(std::remove_if(cameras.begin(), cameras.end(), match), cameras.end());
}

}  // namespace

// Both services' updates are held for the life of the object; the brackets nest.
class CamerasView::ServiceBracket
{
public:
    // The services are kept as shared pointers, so the destructor releases the very objects that
    // were held here, even if the client has changed or gone in between. Without a client both
    // stay null and only the counter moves.
    ServiceBracket()
    {
        if (RsClient* client = CameraPanelHost::client()) {
            m_playback = client->GetPlaybackService();
            m_stream = client->GetStreamService();
        }
        if (m_playback) {
            m_playback->DisableUpdates();
        }
        if (m_stream) {
            m_stream->DisableUpdates();
        }
        ++s_openBrackets;
    }
    // Runs on every way out of the block, early returns included, so a held service cannot be left
    // without its matching EnableUpdates.
    ~ServiceBracket()
    {
        if (m_playback) {
            m_playback->EnableUpdates();
        }
        if (m_stream) {
            m_stream->EnableUpdates();
        }
        --s_openBrackets;
    }
    ServiceBracket(const ServiceBracket&) = delete;
    ServiceBracket& operator=(const ServiceBracket&) = delete;

private:
    boost::shared_ptr<RsClientPlaybackService> m_playback;
    boost::shared_ptr<RsClientStreamService> m_stream;
};

int CamerasView::openServiceBrackets()
{
    return s_openBrackets;
}

// ---- Construction and destruction

CamerasView::CamerasView(boost::weak_ptr<CameraPanelHost> controller, QWidget* parent, Qt::WindowFlags flags,
                         int panelKind, bool singleCamera, ViewRole role, MonitorType monitorType,
                         CamerasView* monitorToLink, const CameraLayout& layout, const QUuid& id,
                         const QString& name, bool bookmark)
    : StylesUpdatableFrame(parent, flags)
    , AbstractView(role, id, name)
    , m_controller(controller)
    , m_panelKind(panelKind)
    , m_viewNumber(s_viewCounter++)
    , m_bookmark(bookmark)
{
    // Queued connections copy their arguments through Qt's meta type system, which must know these
    // types by name. The alarm connection in setAlarmViewState, for one, is queued and carries
    // ChannelFullId and AlarmType.
    qRegisterMetaType<CameraPanel*>("CameraPanel*");
    qRegisterMetaType<CamerasView*>("CamerasView*");
    qRegisterMetaType<CameraLayout>("CameraLayout");
    qRegisterMetaType<ChannelFullId>("ChannelFullId");
    qRegisterMetaType<ChannelFullIdList>("ChannelFullIdList");
    qRegisterMetaType<AlarmType>("AlarmType");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<boost::uuids::uuid>("boost::uuids::uuid");

    // The five state objects are made once and live as long as the view. The is...State() tests
    // compare m_state with these pointers, so changing state means pointing at another of them,
    // not creating a new one.
    m_tabState.reset(new CamerasViewState(this));
    m_singleState.reset(new SingleCameraState(this));
    m_indMonitorState.reset(new CVIndMonitiorState(this));
    m_addMonitorState.reset(new CVAddMonitiorState(this));
    m_alarmState.reset(new CVAlarmViewState(this));

    setPalette(QPalette(Qt::black));
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);

    // From here on an emitted camerasChanged is also a request to save the view; code that must
    // not cause a save has to block the view's signals, as restoreLiveState does.
    connect(this, &CamerasView::camerasChanged, this, &CamerasView::requestSave);
    // Queued, so the resize in refreshMonitor happens after the show event that emitted the signal
    // has been dealt with.
    connect(this, &CamerasView::monitorShown, this, &CamerasView::refreshMonitor, Qt::QueuedConnection);

    QElapsedTimer timer;
    timer.start();
    // The tiles are created here once, and the methods below keep their number until the
    // destructor. A layout only chooses which of them are shown, so an index below
    // m_cameras.size() stays valid across layout changes.
    const int count = singleCamera ? 1 : kMaxTiles;
    for (int i = 0; i < count; ++i) {
        doInitCamera();
    }
    const qint64 initMs = timer.elapsed();

    // The tab state is entered first in every case, so m_state is never null afterwards; a special
    // kind of view then enters its own state on top of it.
    setState(m_tabState.get());
    if (singleCamera) {
        setState(m_singleState.get());
    } else if (monitorType == MONITOR_INDEPENDENT) {
        setState(m_indMonitorState.get());
    } else if (monitorType == MONITOR_ADDITIONAL) {
        setState(m_addMonitorState.get());
    }
    if (monitorToLink != nullptr) {
        // The link is kept on both sides by hand: the tab holds m_monitor, the window holds
        // m_linkedTab. Setting only one of them would make mirrorPartner work in one direction.
        m_monitor = monitorToLink;
        monitorToLink->m_linkedTab = this;
    }
    doChangeCameraLayout(singleCamera ? CameraLayout(1, QStringLiteral("New Layout")) : layout, false, 0, true);
    // Fires ten times a second; timerEvent uses it to refresh the timestamps of the shown tiles.
    m_refreshTimerId = startTimer(100, Qt::CoarseTimer);
    Logger::Log(LOG_INFO, LOG_CLASS, "CamerasView: %s ms", initMs);
    if (const boost::shared_ptr<CameraPanelHost> host = m_controller.lock()) {
        // Comes after the tiles exist, because it hands the session to each of them besides
        // reading the playback limit.
        updateForUserSession(host->userSession());
    }
}

CamerasView::~CamerasView()
{
    if (m_refreshTimerId != 0) {
        killTimer(m_refreshTimerId);
    }
    QElapsedTimer timer;
    timer.start();
    for (CameraEntry* entry : m_cameras) {
        // Cut off first, so that nothing a tile emits while it is being destroyed calls back into
        // a view that is itself half gone. The entry is separate from the tile and is deleted on
        // its own.
        entry->camera->disconnect(this);
        delete entry->camera;
        delete entry;
    }
    m_cameras.clear();
    Logger::Log(LOG_INFO, LOG_CLASS, "~CamerasView: %s ms", timer.elapsed());
    // Clears the other side's pointer to this view, whichever side of the link this one is.
    if (m_linkedTab) {
        m_linkedTab->m_monitor = nullptr;
    }
    if (m_monitor) {
        m_monitor->m_linkedTab = nullptr;
    }
}

// Runs enter() on each call, even for the state already set, and tells the old state nothing.
// setAlarmViewState therefore checks first whether the state is already the alarm one.
void CamerasView::setState(CVState* state)
{
    m_state = state;
    m_state->enter();
}

// Makes one tile of the view's panel kind, hidden and connected, with an entry beside it that
// remembers the tile's channel while a layout has it hidden. The entry starts in the view's
// current camera mode.
void CamerasView::doInitCamera()
{
    auto* entry = new CameraEntry;
    entry->info.streamMode = m_cameraMode;
    CameraPanel* tile = nullptr;
    switch (m_panelKind) {
    case PANEL_VIEW:
        tile = new ViewCameraPanel(this, nullptr, m_controller);
        break;
    // The export and setup tiles keep the mouse to themselves.
    case PANEL_EXPORT:
        tile = new ExportCameraPanel(this, nullptr, m_controller);
        tile->setActionMode(CAMERA_ACTION_NONE, false, QStringLiteral("CamerasView::doInitCamera: EXPORT"));
        break;
    case PANEL_SETUP:
        tile = new SetupCameraPanel(this, nullptr, m_controller);
        tile->setActionMode(CAMERA_ACTION_NONE, false, QStringLiteral("CamerasView::doInitCamera: SETUP"));
        break;
    default:
        LOG_ASSERT_MSG(false, "0");
    }
    // A child hidden explicitly stays hidden when its parent is shown, so a tile appears only once
    // doShowCamera shows it in a grid.
    tile->hide();
    entry->camera = tile;
    connectTile(tile);
    m_cameras.append(entry);
}

// updateSelectedCamera and onEnableAudio find their tile through sender(), so they do their work
// only when a tile's signal calls them; a plain call returns at once. A tile's removed signal is
// passed on as the view's own.
void CamerasView::connectTile(CameraPanel* tile)
{
    connect(tile, &CameraPanel::cameraModeChanged, this, &CamerasView::updateCameraMode);
    connect(tile, &CameraPanel::selected, this, &CamerasView::updateSelectedCamera);
    connect(tile, &CameraPanel::assigned, this, &CamerasView::assigned);
    connect(tile, &CameraPanel::removed, this, &CamerasView::removed);
    connect(tile, &CameraPanel::audioEnabled, this, &CamerasView::onEnableAudio);
}

// Null once the panel host is gone, so callers have to test the result and use a default of their
// own.
UserSession* CamerasView::userSession() const
{
    const boost::shared_ptr<CameraPanelHost> host = m_controller.lock();
    return host ? host->userSession() : nullptr;
}

// ---- The grid

CameraLayout CamerasView::normalizedLayout(const CameraLayout& layout) const
{
    // The largest square grid the tiles can fill: 36 tiles allow 6 by 6, 35 would allow only 5,
    // and a single-camera view has 1. The lower bound keeps the result at 1 or more.
    const int maxResolution =
        std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(m_cameras.size())))));
    CameraLayout out(layout);
    int resolution = layout.resolution();
    if (resolution < 1 || resolution > maxResolution) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Layout '%s': grid size %d taken as %d", layout.name().toStdString(),
                    resolution, std::min(std::max(resolution, 1), maxResolution));
        resolution = std::min(std::max(resolution, 1), maxResolution);
        out.setResolution(resolution);
    }
    // The cells are rebuilt from the merged ones that fit the possibly smaller grid. The
    // callback's index points into the cells list of the original layout, so the log names the
    // cell as it was stored.
    out.clearCells();
    const QList<CameraLayoutCell> cells = layout.mergedCells();
    out.addCells(CameraLayout::fittingCells(resolution, cells, [&](int index, const char* reason) {
        const CameraLayoutCell& cell = cells.at(index);
        Logger::Log(LOG_WARN, LOG_CLASS, "Layout '%s': merged cell %d,%d %dx%d dropped (%s)",
                    layout.name().toStdString(), cell.position.x(), cell.position.y(), cell.span.width(),
                    cell.span.height(), reason);
    }));
    return out;
}

// Puts a layout on screen: cell k shows tile startCameraIndex + k. With 9 cells, a start of 9 and
// 16 paged tiles, tiles 9 to 15 are shown and the last 2 cells stay empty. keepHidden lets tiles
// outside the run keep their channels, which paging and expansion need. Callers that do more work
// afterwards pass updateActive as false and update the active channels themselves.
void CamerasView::doChangeCameraLayout(const CameraLayout& layout, bool keepHidden, int startCameraIndex,
                                       bool updateActive)
{
    QElapsedTimer timer;
    timer.start();
    const CameraLayout lay = normalizedLayout(layout);
    const int n = lay.cellsCount();
    if (m_playbackLimit.active) {
        Logger::Log(LOG_INFO, kPlaybackLimitClass,
                    "CHANGE LAYOUT: cellsCount=%d | startCameraIndex=%d | pageIndex=%d| pagesCount=%d", n,
                    startCameraIndex, m_playbackLimit.pageIndex, m_playbackLimit.pagesCount);
    }
    // A cell must have a tile even when counted from tile 0. Past the end of the tiles, or of the
    // paged ones, the loop below fills cells with spacers.
    LOG_ASSERT_MSG(m_cameras.size() >= n, "m_cameras.size () >= layoutCount");
    LOG_ASSERT_MSG(startCameraIndex >= 0 && startCameraIndex < m_cameras.size(),
                   "startCameraIndex >= 0 && startCameraIndex < count");
    const QList<CameraLayoutCell> cells = lay.cells();
    LOG_ASSERT_MSG(lay.cellsCount() == cells.size(), "lay.cellsCount () == cells.size ()");

    // Under paging the cells map only to the paged tiles; the rest of a last page stays empty.
    int tileEnd = m_cameras.size();
    if (m_playbackLimit.active) {
        tileEnd = std::min(tileEnd, m_playbackLimit.camerasCount);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < lay.resolution(); ++i) {
        grid->setRowStretch(i, 1);
        grid->setColumnStretch(i, 1);
    }
    int shown = 0;
    for (int k = 0; k < cells.size(); ++k) {
        const CameraLayoutCell& cell = cells.at(k);
        const int index = startCameraIndex + k;
        if (index < tileEnd) {
            // Cell positions count from 1 and are column first (x, y), while the grid counts from
            // 0 and takes the row first: cell 2,1 goes to row 0, column 1.
            grid->addWidget(m_cameras.at(index)->camera, cell.position.y() - 1, cell.position.x() - 1,
                            cell.span.height(), cell.span.width());
            ++shown;
        } else {
            // A spacer holds the place of a cell without a tile, so the remaining cells keep the
            // size they have on a full page.
            grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding),
                          cell.position.y() - 1, cell.position.x() - 1, cell.span.height(), cell.span.width());
        }
    }
    // QWidget::setLayout does nothing while a layout is installed, so the old grid has to be
    // deleted first. That removes the layout only; the tiles are children of the view and live on.
    delete m_grid;
    m_grid = grid;
    QWidget::setLayout(grid);
    // The shown tiles form one unbroken run, since the index grows with the cell and, once it
    // reaches tileEnd, the remaining cells are spacers. Loops over the visible tiles elsewhere
    // rely on this pair.
    m_shownStart = startCameraIndex;
    m_shownCount = shown;
    const qint64 fillMs = timer.restart();

    for (int i = 0; i < m_cameras.size(); ++i) {
        if (isTileVisible(i)) {
            doShowCamera(m_cameras.at(i));
        } else {
            doHideCamera(m_cameras.at(i), keepHidden);
        }
    }
    // The first tile of the run becomes the selected one, so turning a page or expanding a tile
    // takes the selection along. An empty run leaves it as it was.
    if (shown > 0) {
        m_cameras.at(startCameraIndex)->camera->setSelected(true, false, false);
    }
    const qint64 showMs = timer.restart();

    // Tiles that were kept hidden have been suspended by doHideCamera, so a shown tile must be
    // resumed here or it would come back without a stream.
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        m_cameras.at(i)->camera->resume(QStringLiteral("CamerasView::doChangeCameraLayout-->CamerasView::doResumeCameras"));
    }
    const qint64 resumeMs = timer.restart();

    // Set before the signals, so that a slot asking for layout() gets the new one. While a tile is
    // expanded this is the one-cell layout; the grid to return to lies in m_expandedState.
    m_layout = lay;
    emit layoutChanged(lay);
    if (updateActive) {
        doUpdateActiveChannels(QStringLiteral("doChangeCameraLayout"));
    }
    emit camerasChanged(QStringLiteral("doChangeCameraLayout Resolution: %1").arg(lay.resolution()));
    Logger::Log(LOG_INFO, LOG_CLASS, "doChangeCameraLayout: FINISH: %s ms, %s ms, %s ms, %s ms", fillMs, showMs,
                resumeMs, timer.elapsed());
}

// Suspends the tile and notes its channel in the entry before the channel can leave. With
// keepHidden false the tile gives its channel up and needsRestore is set: going from 3 by 3 to 2
// by 2 empties tiles 4 to 8, and going back to 3 by 3 lets doShowCamera give them their channels
// again.
void CamerasView::doHideCamera(CameraEntry* entry, bool keepHidden)
{
    CameraPanel* tile = entry->camera;
    // A tile kept hidden (another page, another tile expanded) keeps its channel but
    // streams nothing while nobody sees it; the grid that shows it again resumes it.
    tile->suspend(false, QStringLiteral("CamerasView::doHideCamera"));
    if (tile->isAssigned()) {
        entry->info.channel = tile->channel();
        entry->info.flag1 = entry->info.flag2 = entry->info.flag3 = false;
        entry->needsRestore = false;
        if (!keepHidden) {
            tile->removeChannel();
            entry->needsRestore = true;
        }
        // Read once the channel has left: a quick replay running on the tile ends with
        // it and puts the tile back to live, and a live tab must not show it again
        // playing back a replay that is over.
        entry->info.streamMode = tile->streamMode();
    }
    tile->hide();
}

// The counterpart of doHideCamera. An empty tile gets its remembered channel back unless that is
// restricted now; in that case needsRestore stays set, and a later showing tries again. A tile
// that kept its channel while hidden loses it if the channel has become restricted in the
// meantime.
void CamerasView::doShowCamera(CameraEntry* entry)
{
    CameraPanel* tile = entry->camera;
    if (tile->isEmpty() && entry->needsRestore && !isRestricted(entry->info.channel, "CamerasView::doAssignCamera 1")) {
        tile->assignChannel(entry->info.channel, entry->info.streamMode, false);
        entry->needsRestore = false;
    } else if (tile->isAssigned() && isRestricted(tile->channel(), "CamerasView::doAssignCamera 2")) {
        Logger::Log(LOG_DEBUG, LOG_CLASS, "doShowCamera: %s channel %d leaves its tile", tile->channel().endpoint,
                    static_cast<int>(tile->channel().chan.index()));
        tile->removeChannel();
    }
    tile->show();
}

// The rights are asked of the host through a cast to another of its types. A host that is gone or
// does not offer ViewChannelRights restricts nothing. The local shared pointer keeps the host
// alive during the question.
bool CamerasView::isRestricted(const ChannelInfo& channel, const char*) const
{
    const boost::shared_ptr<CameraPanelHost> host = m_controller.lock();
    auto* rights = dynamic_cast<ViewChannelRights*>(host.get());
    return rights != nullptr && rights->isChannelRestricted(channel, true, VIEW_ROLE_NONE);
}

// Rebuilds the list of channels in use, the selected one first: with A, B and C shown and B
// selected it is B, A, C. A channel in two tiles is listed once. The selected tile counts even
// outside the shown run. A linked window empties its list and emits nothing, as the tab on the
// other side reports for both.
void CamerasView::doUpdateActiveChannels(const QString&)
{
    m_activeChannels.clear();
    if (hasLinkedTab()) {
        return;
    }
    auto add = [this](int index) {
        LOG_ASSERT_MSG(index >= 0 && index < m_cameras.size(), "camIndex >= 0 && camIndex < m_cameras.size()");
        const ChannelInfo& channel = m_cameras.at(index)->camera->channel();
        if (channel.id.is_nil() || containsActiveChannel(channel.GetFullId())) {
            return;
        }
        m_activeChannels.append(channel.GetFullId());
    };
    if (!isExpanded()) {
        if (m_selectedCameraIndex >= 0) {
            add(m_selectedCameraIndex);
        }
        if (m_playbackLimit.active) {
            Logger::Log(LOG_INFO, kPlaybackLimitClass,
                        "activeChannels: limit=%d | cameras=%d | pageIndex=%d | pageCount=%d | pageStep=%d | expanded=%d",
                        m_playbackLimit.limit, m_playbackLimit.camerasCount, m_playbackLimit.pageIndex,
                        m_playbackLimit.pagesCount, m_playbackLimit.pageStep, 0);
        }
        for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
            add(i);
        }
    } else {
        // While a tile is expanded, only its channel is active, and none at all if the tile is
        // empty.
        add(m_expandedState.expandedCameraIndex);
        LOG_ASSERT_MSG(m_activeChannels.size() <= 1, "m_activeChannels.size() <= 1");
    }
    emit activeChannelsListChanged(m_activeChannels);
    emit activeChannelsListChanged(QStringLiteral("CVIEW::doUpdateActiveChannels"));
}

int CamerasView::visibleAssignedCount() const
{
    int count = 0;
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        if (m_cameras.at(i)->camera->isAssigned()) {
            ++count;
        }
    }
    return count;
}

// ---- Expansion

void CamerasView::expandCamera(CameraPanel* camera)
{
    if (isAlarmViewState()) {
        return;
    }
    const int index = indexOfCamera(camera);
    if (index < 0) {
        Logger::Log(LOG_WARN, LOG_CLASS, "expandCamera: the tile is not in this view");
        return;
    }
    // The start is announced before the services are held and the end after they are released,
    // which is why the bracket has a block of its own.
    announceStructureChange(true);
    {
        ServiceBracket bracket;
        // Works as a toggle: once a tile is expanded, the next call collapses the view, whichever
        // of its tiles is passed. Both calls leave the active channels alone; they are updated
        // once afterwards.
        if (!isExpanded()) {
            doExpandCamera(index, camera, false, QStringLiteral("CV:expandCamera"));
        } else {
            doCollapseCamera(false, QStringLiteral("expandCamera"));
        }
        doUpdateActiveChannels(QStringLiteral("expandCamera"));
        emit camerasChanged(QStringLiteral("expandCamera ") + camera->channelName());
    }
    announceStructureChange(false);
}

void CamerasView::expandCameraAt(int index)
{
    LOG_ASSERT_MSG(index >= 0 && index < m_cameras.size(), "camIndex >= 0 && camIndex < m_cameras.size()");
    expandCamera(m_cameras.at(index)->camera);
}

// Shows one tile alone and keeps the whole grid in m_expandedState for the way back. A one-cell
// layout has nothing to expand. The partner is told last: it calls back into this view, and the
// isExpanded test at the top ends that exchange.
void CamerasView::doExpandCamera(int index, CameraPanel* camera, bool updateActive, const QString&)
{
    if (isExpanded()) {
        return;
    }
    LOG_ASSERT_MSG(camera, "camera");
    LOG_ASSERT_MSG(index >= 0, "cameraIndex >= 0");
    LOG_ASSERT_MSG(index < m_cameras.size(), "cameraIndex < m_cameras.size ()");
    if (m_layout.resolution() == 1) {
        return;
    }
    // Paging counts only the first camerasCount tiles, so a tile beyond them has no page that
    // could show it.
    if (m_playbackLimit.active && index >= m_playbackLimit.camerasCount) {
        Logger::Log(LOG_WARN, kPlaybackLimitClass, "EXPAND: tile %d is not among the %d paged tiles", index,
                    m_playbackLimit.camerasCount);
        return;
    }
    // The snapshot has to be taken before the expanded index is set: for an expanded view viewInfo
    // returns m_expandedState itself instead of reading the tiles.
    m_expandedState = viewInfo();
    m_expandedState.expandedCameraIndex = index;
    auto* tile = qobject_cast<ViewCameraPanel*>(camera);
    LOG_ASSERT_MSG(tile, "playCamera");
    tile->setExpanded(true);
    if (m_playbackLimit.active) {
        Logger::Log(LOG_INFO, kPlaybackLimitClass, "EXPAND: exp_index=%d | page=%d", index, m_playbackLimit.pageIndex);
    }
    camera->setSelected(true, true, false);
    // Under paging an expanded tile is a page of one tile, so the pages are counted anew with a
    // step of 1. Otherwise a one-cell layout starting at this tile is enough, with the other tiles
    // keeping their channels.
    if (m_cameraMode == 1 && m_playbackLimit.active) {
        setPlaybackLimit(true, true, index);
    } else {
        doChangeCameraLayout(CameraLayout(1, tr("Expanded camera")), true, index, updateActive);
    }
    if (CamerasView* partner = mirrorPartner()) {
        partner->doExpandCamera(index, partner->cameraAt(index), updateActive,
                                hasLinkedTab() ? QStringLiteral("CV:doProcessExpandIndependentMonitor MON")
                                               : QStringLiteral("CV:doProcessExpandIndependentMonitor TAB"));
    }
}

// Brings the grid back that doExpandCamera put aside. Does nothing in a view that is not expanded,
// so callers use it without asking, and a call coming back from the partner ends there.
void CamerasView::doCollapseCamera(bool updateActive, const QString&)
{
    if (!isExpanded()) {
        return;
    }
    // The layout and index are copied out first because the next step wipes the snapshot. It must
    // be wiped before the grid changes, as setPlaybackLimit, refreshLayout and layout() ask
    // isExpanded to choose between one tile and the full grid.
    const CameraLayout saved(m_expandedState.layout);
    const int index = m_expandedState.expandedCameraIndex;
    m_expandedState = ViewInfo();
    if (auto* tile = qobject_cast<ViewCameraPanel*>(m_cameras.at(index)->camera)) {
        tile->setExpanded(false);
        tile->update();
    }
    if (m_cameraMode == 1 && m_playbackLimit.active) {
        // Returns to the page that holds the tile, not to the first one: with 4 tiles a page, tile
        // 6 leads to page 6 / 4 = 1, which starts at tile 4.
        setPlaybackLimit(true, true, index);
        Logger::Log(LOG_INFO, kPlaybackLimitClass,
                    "COLLAPSE: limit=%d | camIndex=%d | cameras = %d | PageIndex=%d | pagesCount=%d",
                    m_playbackLimit.limit, index, m_playbackLimit.camerasCount, m_playbackLimit.pageIndex,
                    m_playbackLimit.pagesCount);
    } else {
        doChangeCameraLayout(saved, true, 0, updateActive);
    }
    if (CamerasView* partner = mirrorPartner()) {
        partner->doCollapseCamera(updateActive, hasLinkedTab() ? QStringLiteral("doProcessCollapseIndependentMonitor MON")
                                                               : QStringLiteral("doProcessCollapseIndependentMonitor TAB"));
    }
}

// ---- Layout, snapshot and restore

void CamerasView::setCamerasLayout(const CameraLayout& layout, bool forced)
{
    // m_layout is stored in normalized form, so the argument is normalized before the comparison;
    // otherwise a layout with an oversized grid would look new on each call. An expanded view goes
    // on even when they are equal, since m_layout is then only the one-cell layout.
    const CameraLayout lay = normalizedLayout(layout);
    if (!isExpanded() && lay == m_layout) {
        return;
    }
    // Single-camera and alarm views keep their own grid; only a forced call, such as the alarm
    // tab's resizing, changes it.
    if (!forced && (isSingleCameraState() || isAlarmViewState())) {
        return;
    }
    announceStructureChange(true);
    {
        ServiceBracket bracket;
        // Collapsing first puts the full grid back, so the change starts from the real layout and
        // not from the expanded tile. Then keepHidden is false, and tiles that fall outside the
        // new grid give up their channels.
        doCollapseCamera(false, QStringLiteral("setCamerasLayout"));
        doChangeCameraLayout(lay, false, 0, false);
        if (CamerasView* partner = mirrorPartner()) {
            // The partner calls back with the same layout, finds this view's m_layout equal to it
            // and stops there.
            partner->setCamerasLayout(lay, false);
        }
        doUpdateActiveChannels(QStringLiteral("setCamerasLayout"));
    }
    announceStructureChange(false);
}

// The layout the view stands for: during expansion that is the saved grid, not the one-cell layout
// on screen.
CameraLayout CamerasView::layout() const
{
    return isExpanded() ? CameraLayout(m_expandedState.layout) : m_layout;
}

// Describes the view for storing and restoring. While a tile is expanded it returns the snapshot
// taken at that moment, which assignCamera and removeCamera keep up to date, and not what the
// tiles show now.
ViewInfo CamerasView::viewInfo() const
{
    if (isExpanded()) {
        return m_expandedState;
    }
    ViewInfo info;
    info.uuid = id();
    info.name = name();
    info.cameraMode = m_cameraMode;
    info.layout = m_layout.toViewLayoutInfo();
    info.expandedCameraIndex = -1;
    if (isIndependentMonitorState() || (isAlarmViewState() && m_monitor)) {
        info.monitorType = MONITOR_INDEPENDENT;
    } else if (isAdditionalMonitorState()) {
        info.monitorType = MONITOR_ADDITIONAL;
    } else {
        info.monitorType = MONITOR_NONE;
    }
    info.monitorScreenIndex = m_monitor ? m_monitor->screenIndex() : m_screenIndex;
    info.isBookmark = m_bookmark;
    // Only a view inside a stacked widget has a tab index and can be the current one; for others
    // both fields keep their defaults. The cast is needed because indexOf takes a non-const
    // widget.
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) {
        info.tabIndex = stack->indexOf(const_cast<CamerasView*>(this));
        info.isCurrent = stack->currentWidget() == this;
    }
    for (int i = 0; i < m_cameras.size(); ++i) {
        const CameraPanel* tile = m_cameras.at(i)->camera;
        if (tile->channel().id.is_nil()) {
            continue;
        }
        ViewCameraInfo camera;
        // Empty tiles are skipped, so the position is stored with the record; restore then puts
        // the channel back in the same tile with the gaps preserved.
        camera.position = i;
        camera.channel = tile->channel();
        // A recorder's permission bits are the session's, never the stored view's.
        camera.channel.chan.set_permission(0);
        camera.streamMode = tile->streamMode();
        camera.zoom = tile->zoom();
        camera.selected = tile->isSelected();
        camera.streamType = tile->streamType();
        info.cameras.append(camera);
    }
    return info;
}

// Applies a stored view in a fixed order: layout, mode, name, channels, then expansion. Tiles that
// info does not mention keep what they hold, so a caller wanting exactly the stored picture clears
// the view first, as restoreLiveState does.
void CamerasView::restore(const ViewInfo& info, bool withCameraMode)
{
    QElapsedTimer timer;
    timer.start();
    qint64 layoutMs = 0;
    qint64 camerasMs = 0;
    {
        ServiceBracket bracket;
        setCamerasLayout(CameraLayout(info.layout), false);
        if (withCameraMode) {
            setCameraMode(info.cameraMode);
        }
        setName(info.name, false);
        emit nameChanged(info.name);
        layoutMs = timer.restart();

        auto restoreCameras = [](CamerasView* view, const QList<ViewCameraInfo>& cameras) {
            for (const ViewCameraInfo& c : cameras) {
                // Positions come from stored data and may not fit this view, for example position
                // 5 in a view with a single tile; such a record is skipped and the others are
                // still restored.
                if (c.position < 0 || c.position >= view->m_cameras.size()) {
                    Logger::Log(LOG_WARN, "CamerasView", "Restore: camera position %d is no tile of the view; skipped",
                                c.position);
                    continue;
                }
                CameraPanel* tile = view->m_cameras.at(c.position)->camera;
                // Assigns to the tile directly and not through assignCamera, which would update
                // the active channels, report a change and mirror the channel for each camera. The
                // monitor gets the same records in a call of its own.
                tile->assignChannel(c.channel, c.streamMode, false);
                tile->setZoom(c.zoom);
                tile->setSelected(c.selected, false, false);
                tile->setStreamType(c.streamType, std::string());
            }
        };
        restoreCameras(this, info.cameras);
        if (m_monitor) {
            restoreCameras(m_monitor.data(), info.cameras);
        }
        // Expansion has to be last: doExpandCamera takes a snapshot of the grid, which must
        // already hold the restored channels.
        if (info.expandedCameraIndex >= 0) {
            if (info.expandedCameraIndex < m_cameras.size()) {
                doExpandCamera(info.expandedCameraIndex, m_cameras.at(info.expandedCameraIndex)->camera, false,
                               QStringLiteral("CV:restore"));
            } else {
                Logger::Log(LOG_WARN, LOG_CLASS, "Restore: expanded index %d is no tile of the view; ignored",
                            info.expandedCameraIndex);
            }
        }
        emit syncCamerasExpected();
        camerasMs = timer.elapsed();
        Logger::Log(LOG_INFO, LOG_CLASS, "Restore: %s ms, %s ms", layoutMs, camerasMs);
    }
    doUpdateActiveChannels(QStringLiteral("restore"));
}

// Empties the tiles, hidden ones included, and those of the monitor. An alarm view is cleared only
// by a forced call.
void CamerasView::clear(bool forced)
{
    if (isAlarmViewState() && !forced) {
        return;
    }
    QElapsedTimer timer;
    timer.start();
    ServiceBracket bracket;
    doCollapseCamera(false, QStringLiteral("clear"));
    for (CameraEntry* entry : m_cameras) {
        // Without this a channel remembered from a smaller layout would reappear as soon as a
        // larger grid showed the tile again.
        entry->needsRestore = false;
        if (entry->camera->isAssigned()) {
            entry->camera->removeChannel();
        }
    }
    if (m_monitor) {
        m_monitor->clear(forced);
    }
    doUpdateActiveChannels(QStringLiteral("clear"));
    emit camerasChanged(QStringLiteral("Clear"));
    Logger::Log(LOG_INFO, LOG_CLASS, "Clear: %s ms", timer.elapsed());
}

// ---- Selection, names, modes

void CamerasView::selectCamera(int index)
{
    LOG_ASSERT_MSG(index >= 0 && index < m_cameras.size(), "index >= 0 && index < m_cameras.size()");
    m_cameras.at(index)->camera->setSelected(true, true, false);
}

CameraPanel* CamerasView::selectedCamera() const
{
    return m_selectedCameraIndex >= 0 ? m_cameras.at(m_selectedCameraIndex)->camera : nullptr;
}

CameraPanel* CamerasView::cameraAt(int index) const
{
    LOG_ASSERT_MSG(index >= 0 && index < m_cameras.size(), "camIndex >= 0 && camIndex < m_cameras.size()");
    return m_cameras.at(index)->camera;
}

int CamerasView::indexOfCamera(const CameraPanel* camera) const
{
    for (int i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras.at(i)->camera == camera) {
            return i;
        }
    }
    return -1;
}

// Keeps a single selected tile: the one that sent the signal is noted first, then any other
// selected tile is deselected. The partner selects by index, because the tiles of tab and window
// correspond by their place in the list.
void CamerasView::updateSelectedCamera(bool updateActiveCameras)
{
    auto* tile = qobject_cast<CameraPanel*>(sender());
    if (tile == nullptr) {
        return;
    }
    const int index = indexOfCamera(tile);
    LOG_ASSERT_MSG(index != -1, "m_selectedCameraIndex != -1");
    m_selectedCameraIndex = index;
    emit cameraSelected(tile);
    for (CameraEntry* entry : m_cameras) {
        if (entry->camera != tile && entry->camera->isSelected()) {
            entry->camera->setSelected(false, true, false);
        }
    }
    if (updateActiveCameras) {
        doUpdateActiveChannels(QStringLiteral("updateSelectedCamera"));
    }
    if (CamerasView* partner = mirrorPartner()) {
        partner->selectCamera(index);
    }
}

void CamerasView::setName(QString name, bool sendSignal)
{
    AbstractView::setName(name);
    if (sendSignal) {
        emit nameChanged(name);
    }
}

// Saving is left to the tab: a window linked to one only repeats it and asks for no save of its
// own.
void CamerasView::requestSave(QString dbgFrom)
{
    if (!hasLinkedTab()) {
        emit saveRequested(this, dbgFrom);
    }
}

void CamerasView::setCamerasActionMode(CameraActionMode action)
{
    // Tab and window pass the mode on to each other, and this test ends the exchange: the mode is
    // stored before it is passed on, so the call coming back finds it equal.
    if (action == m_actionMode) {
        return;
    }
    m_actionMode = action;
    for (CameraEntry* entry : m_cameras) {
        entry->camera->setActionMode(action, m_mousePressed, QStringLiteral("VIEW::setCamerasActionMode"));
    }
    if (m_monitor) {
        m_monitor->setCamerasActionMode(action);
    } else if (m_linkedTab) {
        m_linkedTab->setCamerasActionMode(action);
    }
}

void CamerasView::setStreamType(int streamType, const std::string& endpoint)
{
    // Follows the chain from a view to its monitor. The test at the end of the loop stops it if a
    // monitor points back to the starting view, which would otherwise make it run for ever.
    for (CamerasView* view = this; view != nullptr; view = view->m_monitor.data()) {
        for (CameraEntry* entry : view->m_cameras) {
            entry->camera->setStreamType(streamType, endpoint);
        }
        if (view->m_monitor == this) {
            break;
        }
    }
}

void CamerasView::updateCameraMode(bool playback)
{
    if (playback) {
        emit syncCamerasExpected();
    }
    emit camerasModeChanged();
}

void CamerasView::onEnableAudio(bool enable)
{
    auto* tile = qobject_cast<CameraPanel*>(sender());
    if (tile == nullptr) {
        return;
    }
    const int index = indexOfCamera(tile);
    LOG_ASSERT_MSG(index != -1, "index != -1");
    // The sound setting is repeated on the partner's tile with the same index, unless playback has
    // the mirroring switched off.
    if (CamerasView* partner = mirrorPartner()) {
        LOG_ASSERT_MSG(index >= 0 && index < partner->m_cameras.size(), "index >= 0 && index < m_cameras.size()");
        partner->m_cameras.at(index)->camera->enableAudio(enable, false);
    }
}

// ---- Placing, moving and removing channels

bool CamerasView::assignCamera(CameraPanel* camera, const ChannelInfo& channel, int streamMode, bool mirror,
                               bool forced, const QString& dbgFrom)
{
    // An alarm view takes a channel only from a forced call and only once; the search covers
    // hidden tiles too.
    if (isAlarmViewState() && (!forced || isChannelShown(channel.GetFullId()))) {
        return false;
    }
    const int index = indexOfCamera(camera);
    if (index < 0) {
        Logger::Log(LOG_WARN, LOG_CLASS, "assignCamera [%s]: the tile is not in this view", dbgFrom.toStdString());
        return false;
    }
    const bool expanded = isExpanded() && index == m_expandedState.expandedCameraIndex;
    // A tile in mode 2 takes a new channel in mode 0, the live mode, so the new channel does not
    // inherit the mode of the one before it.
    if (streamMode == 2) {
        streamMode = 0;
    }
    // A refused channel leaves at once: no signal, no mirroring and no change to the snapshot.
    if (!camera->assignChannel(channel, streamMode, false)) {
        return false;
    }
    doUpdateActiveChannels(QStringLiteral("assignCamera"));
    emit camerasChanged(QStringLiteral("assignCamera ") + camera->channelName());
    if (m_cameraMode == 1) {
        emit syncCamerasExpected();
    }
    if (mirror) {
        if (CamerasView* partner = mirrorPartner()) {
            // Passes mirror as false, so the partner does not send the same channel back.
            partner->assignCameraAt(index, channel, streamMode, false,
                                    hasLinkedTab() ? QStringLiteral("doAssignCameraForIndependentMonitor 2")
                                                   : QStringLiteral("doAssignCameraForIndependentMonitor 1"));
        }
    }
    if (expanded) {
        // A snapshot taken while expanded shows the new channel.
        bool found = false;
        for (ViewCameraInfo& c : m_expandedState.cameras) {
            if (c.position == index) {
                c.channel = channel;
                c.channel.chan.set_permission(0);
                found = true;
            }
        }
        // The tile was empty when the snapshot was taken and has no record in it yet. The
        // permission bits are cleared here as viewInfo does for its own records.
        if (!found) {
            ViewCameraInfo c;
            c.position = index;
            c.channel = channel;
            c.channel.chan.set_permission(0);
            c.streamMode = streamMode;
            m_expandedState.cameras.append(c);
        }
    }
    emit camerasModeChanged();
    return true;
}

bool CamerasView::assignCameraToPanel(CameraPanel* camera, const ChannelInfo& channel, const QString& dbgFrom)
{
    if (camera == nullptr) {
        return false;
    }
    return assignCamera(camera, channel, camera->streamMode(), true, false, dbgFrom);
}

bool CamerasView::assignCameraAt(int index, const ChannelInfo& channel, int streamMode, bool mirror,
                                 const QString& dbgFrom)
{
    LOG_ASSERT_MSG(index >= 0 && index < m_cameras.size(), "camIndex >= 0 && camIndex < m_cameras.size()");
    return assignCamera(m_cameras.at(index)->camera, channel, streamMode, mirror, false, dbgFrom);
}

// Puts the channel into the first empty tile on screen and goes on to the next if a tile refuses
// it. The index is set to -1 at the start and changed only on success, so a caller can rely on it
// after a null return. Empty tiles that are hidden do not count.
CameraPanel* CamerasView::addCamera(const ChannelInfo& channel, int* index, bool forced)
{
    int unused = -1;
    int& assignedIndex = index != nullptr ? *index : unused;
    assignedIndex = -1;
    if (isAlarmViewState() && !forced) {
        return nullptr;
    }
    if (isSingleCameraState()) {
        // A single-camera view replaces its channel: clearing makes the only tile empty, so the
        // search below can find it.
        clear(true);
    }
    if (channel.id.is_nil()) {
        return nullptr;
    }
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        CameraPanel* tile = m_cameras.at(i)->camera;
        if (tile->isEmpty() &&
            assignCamera(tile, channel, m_cameraMode, true, forced, QStringLiteral("CV:addCamera"))) {
            assignedIndex = i;
            return tile;
        }
    }
    return nullptr;
}

// Puts the channel into tile 0 whatever it held before, in the view's own mode. The monitor gets
// it as well, without asking mirrorPartner, so this happens in playback too.
void CamerasView::setMainCamera(const ChannelInfo& channel)
{
    if (channel.id.is_nil()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Set camera: Null uuid");
        return;
    }
    LOG_ASSERT_MSG(m_layout.cellsCount(), "m_layout.cellsCount ()");
    m_cameras.at(0)->camera->assignChannel(channel, m_cameraMode, false);
    if (m_monitor) {
        m_monitor->setMainCamera(channel);
    }
    doUpdateActiveChannels(QStringLiteral("setMainCamera"));
    emit camerasChanged(QStringLiteral("setMainCamera ") + channelNameOf(channel));
    emit camerasModeChanged();
}

// Empties a tile here and on the partner. The partner calls back for the same index, finds the
// tile already empty and returns, which ends the exchange. A null or empty tile is accepted and
// ignored.
void CamerasView::removeCamera(CameraPanel* camera)
{
    if (camera == nullptr || camera->isEmpty()) {
        return;
    }
    const int index = indexOfCamera(camera);
    if (index < 0) {
        Logger::Log(LOG_WARN, LOG_CLASS, "removeCamera: the tile is not in this view");
        return;
    }
    ServiceBracket bracket;
    // Copied before the channel leaves the tile, because the message below still needs its name.
    const ChannelInfo channel = camera->channel();
    camera->removeChannel();
    // While a tile is expanded the snapshot stands for the whole grid (what is stored and
    // shown on collapse): a channel that leaves a hidden tile must leave it too.
    if (isExpanded()) {
        eraseCameras(m_expandedState.cameras, [index](const ViewCameraInfo& c) { return c.position == index; });
    }
    emit camerasChanged(QStringLiteral("removeCamera ") + channelNameOf(channel));
    doUpdateActiveChannels(QStringLiteral("removeCamera"));
    if (CamerasView* partner = mirrorPartner()) {
        partner->removeCameraAt(index);
    }
}

void CamerasView::removeCameraAt(int index)
{
    LOG_ASSERT_MSG(index >= 0 && index < m_cameras.size(), "camIndex >= 0 && camIndex < m_cameras.size()");
    removeCamera(m_cameras.at(index)->camera);
}

// findCamera may return null, which removeCamera accepts. An alarm view then fits its grid to what
// is left: going from 5 channels to 4 takes it from 3 by 3 to 2 by 2.
void CamerasView::removeChannelById(const ChannelFullId& channel)
{
    removeCamera(findCamera(channel));
    if (isAlarmViewState()) {
        bool overLimit = false;
        doCheckAlarmViewLayout(false, overLimit);
    }
}

// Two ways to swap: tiles in one grid trade places as widgets and keep their channels and streams,
// while tiles of different views stay where they are and trade channels.
void CamerasView::swapCameras(CameraPanel* camera1, CameraPanel* camera2, bool mirror)
{
    if (camera1 == nullptr || camera2 == nullptr || camera1 == camera2) {
        Logger::Log(LOG_WARN, LOG_CLASS, "swapCameras: two different tiles are needed");
        return;
    }
    auto* tile1 = qobject_cast<ViewCameraPanel*>(camera1);
    auto* tile2 = qobject_cast<ViewCameraPanel*>(camera2);
    if (tile1 == nullptr || tile2 == nullptr || tile1->ownerView() == nullptr || tile2->ownerView() == nullptr) {
        Logger::Log(LOG_WARN, LOG_CLASS, "swapCameras: a tile of no view");
        return;
    }
    CamerasView* view1 = tile1->ownerView();
    CamerasView* view2 = tile2->ownerView();
    QGridLayout* grid1 = view1->m_grid;
    QGridLayout* grid2 = view2->m_grid;
    const int item1 = grid1 != nullptr ? grid1->indexOf(camera1) : -1;
    const int item2 = grid2 != nullptr ? grid2->indexOf(camera2) : -1;
    if (item1 < 0 || item2 < 0) {
        return;  // a hidden tile
    }
    if (grid1 == grid2) {
        int r1, c1, rs1, cs1, r2, c2, rs2, cs2;
        grid1->getItemPosition(item1, &r1, &c1, &rs1, &cs1);
        grid1->getItemPosition(item2, &r2, &c2, &rs2, &cs2);
        const QRect geometry1 = camera1->geometry();
        const QRect geometry2 = camera2->geometry();
        grid1->removeWidget(camera1);
        grid1->removeWidget(camera2);
        // Each tile takes over the other's row, column and spans, so a merged cell keeps its size
        // and only its tile changes.
        grid1->addWidget(camera1, r2, c2, rs2, cs2);
        grid1->addWidget(camera2, r1, c1, rs1, cs1);
        const int index1 = view1->indexOfCamera(camera1);
        const int index2 = view1->indexOfCamera(camera2);
        LOG_ASSERT_MSG(index1 >= 0 && index2 >= 0 && index1 < view1->m_cameras.size() &&
                           index2 < view1->m_cameras.size(),
                       "index1 >= 0 && index2 >= 0 && index1 < m_cameras.size () && index2 < m_cameras.size ()");
        // The list must follow the grid, because layouts and paging pick tiles by index. The whole
        // entry moves, so an alarm timer or a remembered channel stays with its tile.
        view1->m_cameras.swapItemsAt(index1, index2);
        // The selection belongs to the tile, so its index moves along: if tile 2 is selected and
        // swapped with tile 5, the selected index becomes 5.
        if (view1->m_selectedCameraIndex == index1) {
            view1->m_selectedCameraIndex = index2;
        } else if (view1->m_selectedCameraIndex == index2) {
            view1->m_selectedCameraIndex = index1;
        }
        // Going through an empty rectangle first gives the tiles a change of size even when both
        // cells are equally large; setting the same size again would send no resize event.
        camera1->setGeometry(QRect());
        camera2->setGeometry(QRect());
        camera1->setGeometry(geometry2);
        camera2->setGeometry(geometry1);
        if (camera2->isFisheye()) {
            camera2->refreshVideoSource();
        }
        view1->doUpdateActiveChannels(QStringLiteral("swapCameras"));
        if (mirror) {
            if (CamerasView* partner = view1->mirrorPartner()) {
                // The partner swaps the same two indexes with mirror false, so the swap does not
                // come back and undo itself.
                partner->swapCamerasAt(index1, index2, false);
            }
        }
    } else {
        // Both channels are copied before either tile changes, since the first step overwrites one
        // of them. With a channel in tile 1 and none in tile 2, tile 1 is emptied and tile 2 gets
        // the channel. Each tile keeps its own stream mode.
        const ChannelInfo channel1 = camera1->channel();
        const ChannelInfo channel2 = camera2->channel();
        const bool empty1 = camera1->isEmpty();
        const bool empty2 = camera2->isEmpty();
        if (!empty2) {
            view1->assignCamera(camera1, channel2, camera1->streamMode(), true, false, QStringLiteral("CV: swapCameras 1"));
        } else {
            view1->removeCamera(camera1);
        }
        if (!empty1) {
            view2->assignCamera(camera2, channel1, camera2->streamMode(), true, false, QStringLiteral("CV: swapCameras 2"));
        } else {
            view2->removeCamera(camera2);
        }
    }
    if (!hasLinkedTab()) {
        emit saveRequested(this, QStringLiteral("swapCameras"));
    }
}

void CamerasView::swapCamerasAt(int index1, int index2, bool mirror)
{
    LOG_ASSERT_MSG(index1 >= 0 && index1 < m_cameras.size(), "camIndex1 >= 0 && camIndex1 < m_cameras.size()");
    LOG_ASSERT_MSG(index2 >= 0 && index2 < m_cameras.size(), "camIndex2 >= 0 && camIndex2 < m_cameras.size()");
    swapCameras(m_cameras.at(index1)->camera, m_cameras.at(index2)->camera, mirror);
}

// Searches hidden tiles as well as shown ones, so a channel on another page or behind an expanded
// tile is still found. Returns -1 if no assigned tile has it.
int CamerasView::indexOfChannel(const ChannelFullId& channel) const
{
    for (int i = 0; i < m_cameras.size(); ++i) {
        const CameraPanel* tile = m_cameras.at(i)->camera;
        if (tile->isAssigned() && tile->channel() == channel) {
            return i;
        }
    }
    return -1;
}

CameraPanel* CamerasView::findCamera(const ChannelFullId& channel) const
{
    // An id with an empty half names no channel and is turned away here, so it cannot match a tile
    // that holds none.
    if (channel.first.is_nil() || channel.second.empty()) {
        return nullptr;
    }
    for (const CameraEntry* entry : m_cameras) {
        if (entry->camera->channel() == channel) {
            return entry->camera;
        }
    }
    return nullptr;
}

ChannelInfo CamerasView::channelInfo(const ChannelFullId& channel) const
{
    const int index = indexOfChannel(channel);
    return index >= 0 ? m_cameras.at(index)->camera->channel() : ChannelInfo();
}

bool CamerasView::isChannelShown(const ChannelFullId& channel) const
{
    return indexOfChannel(channel) >= 0;
}

bool CamerasView::isServerShown(const ServerInfo& server) const
{
    const std::string endpoint = server.GetEndpoint();
    // Unlike isChannelShown, this looks only at the tiles on screen, so a server whose channels
    // are on another page does not count.
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        const CameraPanel* tile = m_cameras.at(i)->camera;
        if (tile->isAssigned() && tile->channel().endpoint == endpoint) {
            return true;
        }
    }
    return false;
}

QList<ChannelInfo> CamerasView::activeChannelInfos() const
{
    QList<ChannelInfo> result;
    for (const ChannelFullId& id : m_activeChannels) {
        const ChannelInfo info = channelInfo(id);
        if (!info.id.is_nil()) {
            result.append(info);
        }
    }
    return result;
}

// Makes the same checks as dropChannelData, decoding included, so a drag is not accepted on entry
// only to be turned down for its data at the drop. The decoded values are thrown away.
bool CamerasView::acceptsDragData(const QMimeData* data)
{
    if (data == nullptr || !hasChannelMimeFormat(data) || !isOwnProcessMimeData(data)) {
        return false;
    }
    ChannelInfo channel;
    quint64 source = 0;
    return readChannelMimeData(data, channel, source);
}

bool CamerasView::dropChannelData(CameraPanel* target, const QMimeData* data, const QString& dbgFrom,
                                  bool selectTarget)
{
    if (data == nullptr || !hasChannelMimeFormat(data) || !isOwnProcessMimeData(data)) {
        return false;
    }
    ChannelInfo channel;
    quint64 source = 0;
    if (!readChannelMimeData(data, channel, source)) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Drop [%s]: channel data that does not decode; ignored",
                    dbgFrom.toStdString());
        return false;
    }
    if (target == nullptr) {
        return true;
    }
    // A nonzero source is the registered id of the tile where the drag began. Dropping on that
    // same tile counts as handled but changes nothing.
    if (source != 0) {
        // Only a live view tile swaps; a tile closed meanwhile or an id nobody
        // gave counts as a channel from the explorer.
        if (auto* tile = qobject_cast<ViewCameraPanel*>(DragSourceRegistry::find(source))) {
            if (tile != target) {
                swapCameras(target, tile, true);
            }
            return true;
        }
    }
    assignCamera(target, channel, target->streamMode(), true, false, dbgFrom);
    if (selectTarget) {
        target->setSelected(true, true, true);
    }
    return true;
}

void CamerasView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDragData(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CamerasView::dropEvent(QDropEvent* event)
{
    if (event->mimeData() == nullptr || !hasChannelMimeFormat(event->mimeData())) {
        return;
    }
    ViewCameraPanel* target = nullptr;
    // childAt returns the innermost widget under the pointer, which may be a part of a tile, so
    // the loop climbs through its parents until it meets a tile or reaches the view.
    for (QWidget* w = childAt(event->pos()); w != nullptr && w != this; w = w->parentWidget()) {
        if ((target = qobject_cast<ViewCameraPanel*>(w)) != nullptr) {
            break;
        }
    }
    if (target == nullptr) {
        return;
    }
    if (dropChannelData(target, event->mimeData(), QStringLiteral("CV: dropEvent"), false)) {
        event->acceptProposedAction();
    }
}

// ---- States

bool CamerasView::isAlarmViewState() const
{
    return m_state == m_alarmState.get();
}

bool CamerasView::isAdditionalMonitorState() const
{
    return m_state == m_addMonitorState.get();
}

bool CamerasView::isIndependentMonitorState() const
{
    return m_state == m_indMonitorState.get();
}

bool CamerasView::isSingleCameraState() const
{
    return m_state == m_singleState.get();
}

bool CamerasView::isOnScreen() const
{
    // Qt sends no hide event to a page that was never shown, so the stack is asked.
    auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
    // A view outside a stacked widget, such as a window of its own, counts as being on screen.
    return stack == nullptr || stack->currentWidget() == this;
}

bool CamerasView::isLinkedTabHidden() const
{
    if (!m_linkedTab) {
        return false;
    }
    auto* stack = qobject_cast<QStackedWidget*>(m_linkedTab->parentWidget());
    // The reverse of isOnScreen for a tab without a stack: here it counts as hidden.
    return stack == nullptr || stack->currentWidget() != m_linkedTab;
}

// The other side of a tab and window pair, or null if a change is not to be repeated there. Both
// branches look at the tab's mode, so while the tab is in mode 1 neither side mirrors to the
// other. Methods that use this must end the exchange themselves, since the partner usually finds
// its way back here.
CamerasView* CamerasView::mirrorPartner() const
{
    if (m_monitor) {
        return m_cameraMode != 1 ? m_monitor.data() : nullptr;
    }
    if (m_linkedTab) {
        return m_linkedTab->m_cameraMode != 1 ? m_linkedTab.data() : nullptr;
    }
    return nullptr;
}

// Called in pairs, with true before and false after a change. The same tests run both times, so
// state and mode must not change in between or one of the two signals would be missing. An
// additional monitor reports nothing, and neither does a window whose tab is hidden or in mode 1.
void CamerasView::announceStructureChange(bool start)
{
    if (isAdditionalMonitorState()) {
        return;
    }
    if (m_linkedTab && (isLinkedTabHidden() || m_linkedTab->m_cameraMode == 1)) {
        return;
    }
    emit camerasStructureChangeStarted(start, isIndependentMonitorState() && m_cameraMode != 1);
}

const char* CamerasView::stateCode() const
{
    // The order of the tests matters: a view with a linked tab is reported as a window before its
    // other states are looked at.
    if (isAdditionalMonitorState()) {
        return m_linkedTab ? "MONI" : "MONA";
    }
    if (m_linkedTab) {
        return "MONI";
    }
    if (isIndependentMonitorState()) {
        return "MTAB";
    }
    if (isAlarmViewState()) {
        return "ALARM";
    }
    if (isSingleCameraState()) {
        return "STAB";
    }
    return "TAB";
}

// The name is filled in last, so a percent sign with a digit in it is not taken for a placeholder.
std::string CamerasView::description() const
{
    return QStringLiteral("[%1] [%2] [%3]")
        .arg(reinterpret_cast<quintptr>(this))
        .arg(QString::fromLatin1(stateCode()))
        .arg(name())
        .toStdString();
}

// ---- The alarm tab

void CamerasView::setAlarmViewState()
{
    // The method may be called again on the same view: the state is entered once, the unique
    // connection is not doubled, and the message connection is made only if there is none yet.
    if (!isAlarmViewState()) {
        setState(m_alarmState.get());
    }
    if (m_monitor) {
        m_monitor->setAlarmViewState();
    }
    if (RsClient* client = CameraPanelHost::client()) {
        connect(client, &RsClient::channelAlarm, this, &CamerasView::addAlarmChannel,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    QWidget* top = window();
    // window() returns the view itself when it is a window of its own; then there is no main view
    // to receive the message.
    MainView* mainView = top != this ? dynamic_cast<MainView*>(top) : nullptr;
    if (mainView && !m_alarmMessageConnection) {
        m_alarmMessageConnection = connect(this, &CamerasView::alarmMessageRequested, top,
                                           [mainView](QString message) { mainView->notifyAlarmMessage(message); });
    }
}

// Fits the alarm grid to the visible channels, plus one about to come if add is set. It picks the
// smallest square that holds them: 4 channels and one more make 5, and n goes 1, 2, 3 because 2 *
// 2 is less than 5. The result tells only whether the grid changed; too many channels are reported
// through isOverlimit, with the grid left alone.
bool CamerasView::doCheckAlarmViewLayout(bool add, bool& isOverlimit)
{
    isOverlimit = false;
    const int count = visibleAssignedCount() + (add ? 1 : 0);
    int max = 16;
    if (UserSession* session = userSession()) {
        max = session->setting(QStringLiteral("cs_alarm_max_channels")).toInt();
    }
    if (count > max || count > kMaxTiles) {
        emit alarmMessageRequested(
            tr("Too many alarms / motions at the moment.\nPlease wait or check videos on other tabs."));
        isOverlimit = true;
        return false;
    }
    int n = 1;
    while (n * n < count && n < 6) {
        ++n;
    }
    if (n != m_layout.resolution()) {
        // Forced, because setCamerasLayout turns down unforced changes in the alarm state.
        setCamerasLayout(CameraLayout(n, QStringLiteral("New Layout")), true);
        return true;
    }
    return false;
}

void CamerasView::addAlarmChannel(ChannelFullId channelId, AlarmType)
{
    int timeoutSecs = 15;
    if (UserSession* session = userSession()) {
        timeoutSecs = session->setting(QStringLiteral("cs_alarm_timeout")).toInt();
    }
    const int shown = indexOfChannel(channelId);
    // A repeated alarm for a channel already in the view only starts its time again, so the tile
    // stays until the alarms have been quiet for the full timeout.
    if (shown >= 0) {
        CameraEntry* entry = m_cameras.at(shown);
        if (entry->alarmTimerId != 0) {
            killTimer(entry->alarmTimerId);
        }
        entry->alarmTimerId = startTimer(timeoutSecs * 1000, Qt::CoarseTimer);
        return;
    }
    RsClient* client = CameraPanelHost::client();
    if (client == nullptr) {
        return;
    }
    const ChannelInfo channel = client->GetChannelById(channelId);
    if (channel.id.is_nil()) {
        return;
    }
    bool overLimit = false;
    // The grid has to grow before the channel is added, since addCamera looks for an empty tile
    // only among those on screen. Over the limit the alarm is dropped.
    doCheckAlarmViewLayout(true, overLimit);
    if (overLimit) {
        return;
    }
    int index = -1;
    if (addCamera(channel, &index, true) != nullptr) {
        if (index < 0) {
            Logger::Log(LOG_WARN, LOG_CLASS, "addAlarmChannel: a tile took the channel without an index");
            return;
        }
        CameraEntry* entry = m_cameras.at(index);
        if (entry->alarmTimerId != 0) {
            killTimer(entry->alarmTimerId);
        }
        // The setting is in seconds and the timer in milliseconds: 15 becomes 15000. The id is
        // kept in the entry so that timerEvent can find the tile again.
        entry->alarmTimerId = startTimer(timeoutSecs * 1000, Qt::CoarseTimer);
    }
}

void CamerasView::onAlarmTimer(int entryIndex)
{
    CameraEntry* entry = m_cameras.at(entryIndex);
    // Qt timers repeat until they are killed, so this makes the timer a single shot. Setting the
    // id to 0 marks the tile as having none.
    killTimer(entry->alarmTimerId);
    entry->alarmTimerId = 0;
    if (entry->camera->isAssigned()) {
        removeCamera(entry->camera);
    } else if (entry->needsRestore) {
        // Hidden by a shrink: the expired alarm must not come back with a later growth.
        entry->needsRestore = false;
        entry->info = ViewCameraInfo();
        entry->info.streamMode = m_cameraMode;
    }
    if (isAlarmViewState()) {
        bool overLimit = false;
        doCheckAlarmViewLayout(false, overLimit);
    }
}

// One handler for two kinds of timer. The alarm timer is looked up by its id and not by a stored
// index, because swapCameras may have moved the entry since the timer started.
void CamerasView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_refreshTimerId) {
        for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
            m_cameras.at(i)->camera->updateTimestamp();
        }
        return;
    }
    for (int i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras.at(i)->alarmTimerId == event->timerId()) {
            onAlarmTimer(i);
            return;
        }
    }
}

// ---- Paging under the playback limit

void CamerasView::updateForUserSession(UserSession* session)
{
    // Without a session the old limit stays in force, but the tiles and the monitor are still
    // told. Pages already running keep the limit they were started with.
    if (session != nullptr) {
        m_playbackLimit.limit = session->setting(QStringLiteral("cs_playback_limit")).toInt();
    }
    Logger::Log(LOG_INFO, kPlaybackLimitClass, "SET LIMIT %d", m_playbackLimit.limit);
    for (CameraEntry* entry : m_cameras) {
        entry->camera->updateForUserSession(session);
    }
    if (m_monitor) {
        m_monitor->updateForUserSession(session);
    }
}

// A limit of 0 means there is none. With a limit of 4, a grid of 4 cells still fits and one of 9
// does not; cells are counted whether or not they hold a channel.
bool CamerasView::exceedsPlaybackLimit(const CameraLayout& layout) const
{
    return m_playbackLimit.limit != 0 && m_playbackLimit.limit < layout.cellsCount();
}

int CamerasView::pagingLimit() const
{
    // Running pages re-paged (a tile expanded or collapsed) keep their limit: a limit
    // chosen in Client Setup meanwhile, none at all too, applies from the next PLAYBACK.
    return m_playbackLimit.active ? m_playbackLimit.pagedLimit : m_playbackLimit.limit;
}

// The square grid for one page: a limit of 4 gives 2 by 2 and a limit of 9 gives 3 by 3, kept
// within 1 to 6. There must be a limit, which setPlaybackLimit has checked before it comes here.
CameraLayout CamerasView::pageLayout() const
{
    const int limit = pagingLimit();
    LOG_ASSERT_MSG(limit, "m_playbackLimit.limit");
    const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(limit))));
    return CameraLayout(std::min(std::max(n, 1), 6), QStringLiteral("New Layout"));
}

void CamerasView::setPlaybackLimit(bool forced, bool doChangeLayout, int cameraIndex)
{
    // Read before active and pagedLimit are written below, because pagingLimit chooses its source
    // by them.
    const int limit = pagingLimit();
    if (limit == 0) {
        return;
    }
    const char* forcedText = forced ? "FORCED" : "";
    // Works out the pages when paging starts or a forced call asks for it; an unforced call on
    // running pages only shows them again. With a limit of 4, a live grid of 9 and tile 6 there
    // are (9 + 3) / 4 = 3 pages, and the view opens at 6 / 4 = 1. With tile 6 expanded the step is
    // 1, which gives 9 pages and page 6.
    if (!m_playbackLimit.active || forced) {
        m_playbackLimit.active = true;
        m_playbackLimit.pagedLimit = limit;
        // The tiles to page through come from the layout before playback, because m_layout may by
        // now be just one page. Without a live snapshot the present layout is used.
        const CameraLayout live =
            m_liveState.layout.resolution > 0 ? normalizedLayout(CameraLayout(m_liveState.layout)) : layout();
        m_playbackLimit.camerasCount = std::min(static_cast<int>(m_cameras.size()), live.cellsCount());
        m_playbackLimit.pageStep = isExpanded() ? 1 : limit;
        m_playbackLimit.pagesCount =
            (m_playbackLimit.camerasCount + m_playbackLimit.pageStep - 1) / m_playbackLimit.pageStep;
        int index = isExpanded() ? m_expandedState.expandedCameraIndex : cameraIndex;
        if (index < 0 || index >= m_playbackLimit.camerasCount) {
            Logger::Log(LOG_WARN, kPlaybackLimitClass, "SET: tile %d is not among the %d paged tiles; page 1 shown",
                        index, m_playbackLimit.camerasCount);
            index = 0;
        }
        m_playbackLimit.pageIndex = index / m_playbackLimit.pageStep;
        Logger::Log(LOG_INFO, kPlaybackLimitClass, "SET: %s INIT camerasCount=%d", forcedText,
                    m_playbackLimit.camerasCount);
    }
    if (doChangeLayout) {
        refreshLayout();
    }
    emit playbackLimitButtonsRequired(true);
    emitPlaybackLimitButtonsState();
    Logger::Log(LOG_INFO, kPlaybackLimitClass,
                "SET: %s | limit=%d | camsCount=%d | step=%d | pagesCount=%d | pageIndex=%d | doChangeLayout=%d",
                forcedText, limit, m_playbackLimit.camerasCount, m_playbackLimit.pageStep,
                m_playbackLimit.pagesCount, m_playbackLimit.pageIndex, doChangeLayout ? 1 : 0);
}

// Shows the current page: page 2 with a step of 4 starts at tile 8, and if only 9 tiles are paged,
// the other 3 cells stay empty. Tiles of other pages keep their channels, so turning back needs no
// new assignment.
void CamerasView::refreshLayout()
{
    const CameraLayout lay = isExpanded() ? CameraLayout(1, tr("Expanded camera")) : pageLayout();
    int start = 0;
    if (m_playbackLimit.active) {
        LOG_ASSERT_MSG(m_playbackLimit.pageIndex >= 0 && m_playbackLimit.pageIndex < m_playbackLimit.pagesCount,
                       "pageIndex >= 0 && pageIndex < m_playbackLimit.pagesCount");
        start = m_playbackLimit.pageIndex * m_playbackLimit.pageStep;
    } else if (isExpanded()) {
        start = m_expandedState.expandedCameraIndex;
    }
    doChangeCameraLayout(lay, true, start, true);
}

void CamerasView::showPlaybackLimitButtons(bool yes)
{
    emit playbackLimitButtonsRequired(yes);
    emitPlaybackLimitButtonsState();
}

void CamerasView::emitPlaybackLimitButtonsState()
{
    // The first argument allows going back, the second going on. After a reset both the index and
    // the count are 0, and 0 < -1 is false, so neither is allowed.
    emit playbackLimitButtonsEnableRequest(m_playbackLimit.pageIndex > 0,
                                           m_playbackLimit.pageIndex < m_playbackLimit.pagesCount - 1);
}

// The caller has to pass a page that exists; the next and previous calls check this before they
// come here.
void CamerasView::showPlaybackLimitPage(int pageIndex)
{
    m_playbackLimit.pageIndex = pageIndex;
    // An expanded tile pages one tile at a time: the page's tile becomes the expanded one.
    if (isExpanded()) {
        const int index = m_playbackLimit.pageIndex * m_playbackLimit.pageStep;
        if (auto* old = qobject_cast<ViewCameraPanel*>(m_cameras.at(m_expandedState.expandedCameraIndex)->camera)) {
            old->setExpanded(false);
        }
        // Must be set before refreshLayout. It also decides where a later collapse leads: after
        // paging from tile 6 to tile 7, the view returns to the page that holds tile 7.
        m_expandedState.expandedCameraIndex = index;
        if (auto* tile = qobject_cast<ViewCameraPanel*>(m_cameras.at(index)->camera)) {
            tile->setExpanded(true);
        }
    }
    emitPlaybackLimitButtonsState();
    refreshLayout();
}

void CamerasView::moveNextPlaybackLimitView()
{
    if (!m_playbackLimit.active) {
        return;
    }
    // Stops at the last page and does not start over at the first: with 3 pages, page 2 is the
    // end.
    if (m_playbackLimit.pageIndex + 1 >= m_playbackLimit.pagesCount) {
        Logger::Log(LOG_WARN, kPlaybackLimitClass, "NEXT: already on the last page %d", m_playbackLimit.pageIndex);
        return;
    }
    showPlaybackLimitPage(m_playbackLimit.pageIndex + 1);
    Logger::Log(LOG_INFO, kPlaybackLimitClass, "NEXT: page=%d | pagesCount=%d", m_playbackLimit.pageIndex,
                m_playbackLimit.pagesCount);
}

void CamerasView::movePrevPlaybackLimitView()
{
    if (!m_playbackLimit.active) {
        return;
    }
    if (m_playbackLimit.pageIndex <= 0) {
        Logger::Log(LOG_WARN, kPlaybackLimitClass, "PREV: already on the first page");
        return;
    }
    showPlaybackLimitPage(m_playbackLimit.pageIndex - 1);
    Logger::Log(LOG_INFO, kPlaybackLimitClass, "PREV: pageIndex=%d | pagesCount=%d", m_playbackLimit.pageIndex,
                m_playbackLimit.pagesCount);
}

// Forgets the pages and withdraws the buttons, but leaves the grid as it is; bringing the earlier
// layout back is the work of restoreLiveState.
void CamerasView::resetPlaybackLimit()
{
    Logger::Log(LOG_INFO, kPlaybackLimitClass, "RESET");
    m_playbackLimit.active = false;
    m_playbackLimit.pagedLimit = 0;
    m_playbackLimit.camerasCount = 0;
    m_playbackLimit.pageIndex = 0;
    m_playbackLimit.pagesCount = 0;
    m_playbackLimit.pageStep = 0;
    emit playbackLimitButtonsRequired(false);
    emit playbackLimitButtonsEnableRequest(false, false);
}

// ---- Live and playback

void CamerasView::setCameraMode(int mode)
{
    if (mode == m_cameraMode) {
        return;
    }
    // The bracket holds both services while the tiles change over one after another. The mode is
    // stored before the tiles are told, because mirrorPartner, which their signals may lead to,
    // reads it.
    ServiceBracket bracket;
    m_cameraMode = mode;
    for (CameraEntry* entry : m_cameras) {
        // The remembered mode changes too, so a channel that a smaller layout took off its tile
        // comes back in the present mode.
        entry->info.streamMode = mode;
        entry->camera->setStreamMode(mode);
    }
    if (mode == 1) {
        emit syncCamerasExpected();
    } else {
        // Leaving mode 1 ends the paging. Entering it starts none here; that is up to a call of
        // setPlaybackLimit.
        resetPlaybackLimit();
    }
}

void CamerasView::setCamerasLive()
{
    for (CameraEntry* entry : m_cameras) {
        entry->camera->setLive();
    }
}

// Has to run before paging changes the grid, since it records the layout and channels of that
// moment. setPlaybackLimit later counts its tiles from this record.
void CamerasView::saveLiveState(const QString& from)
{
    m_liveState = viewInfo();
    Logger::Log(LOG_INFO, kPlaybackLimitClass, "saveLiveState: cameras=%d [from %s]", m_liveState.cameras.size(),
                from.toStdString());
}

ViewInfo CamerasView::liveSnapshot() const
{
    // The snapshot brings back the tiles and the layout; a name the tab got meanwhile
    // (renamed, or saved as a bookmark, whose id and flag the restore leaves alone) stays.
    ViewInfo info = m_liveState;
    info.name = name();
    info.cameraMode = 0;
    // An independent monitor's tab comes back as its window shows it.
    if (isIndependentMonitorState() && m_monitor) {
        const ViewInfo monitorInfo = m_monitor->viewInfo();
        info.layout = monitorInfo.layout;
        info.cameras = monitorInfo.cameras;
        info.expandedCameraIndex = monitorInfo.expandedCameraIndex;
    }
    return info;
}

// Describes the view as it would be in live mode, for use during playback. Layout, channels and
// expansion come from the live snapshot; the rest, such as the tab index and bookmark flag, is as
// it is now. The cameras are set to mode 0 one by one, as their records carry a mode of their own.
ViewInfo CamerasView::liveViewInfo() const
{
    ViewInfo now = viewInfo();
    // A view that never left live (an additional monitor switched with the rest) has no snapshot.
    if (m_cameraMode != 1 || m_liveState.layout.resolution <= 0) {
        return now;
    }
    const ViewInfo live = liveSnapshot();
    now.layout = live.layout;
    now.cameras = live.cameras;
    now.expandedCameraIndex = live.expandedCameraIndex;
    now.cameraMode = 0;
    for (ViewCameraInfo& camera : now.cameras) {
        camera.streamMode = 0;
    }
    return now;
}

// Keeps the saved layout, whose resolution tells other methods that a snapshot exists; a later
// restore then brings back the grid with no channels from it.
void CamerasView::clearLiveStateCameras()
{
    m_liveState.cameras.clear();
    m_liveState.expandedCameraIndex = -1;
}

void CamerasView::removeLiveStateChannel(const ChannelFullId& channel)
{
    eraseCameras(m_liveState.cameras,
                 [&channel](const ViewCameraInfo& camera) { return camera.channel.GetFullId() == channel; });
}

void CamerasView::removeServerChannels(const std::string& endpoint)
{
    auto ofServer = [&endpoint](const ViewCameraInfo& camera) { return camera.channel.endpoint == endpoint; };
    // Both snapshots are cleaned as well as the tiles, or else collapsing or returning to live
    // would bring the server's channels back.
    eraseCameras(m_liveState.cameras, ofServer);
    eraseCameras(m_expandedState.cameras, ofServer);
    for (CameraEntry* entry : m_cameras) {
        if (entry->camera->isAssigned() && entry->camera->channel().endpoint == endpoint) {
            removeCamera(entry->camera);
        }
    }
}

// Gives the channels of a server a new endpoint wherever this view keeps them: in the two
// snapshots, in the entries of hidden tiles and in the tiles themselves. A snapshot left out would
// later bring back channels with the old endpoint.
void CamerasView::moveServerChannels(const std::string& oldEndpoint, const std::string& newEndpoint)
{
    auto move = [&](QList<ViewCameraInfo>& cameras) {
        for (ViewCameraInfo& camera : cameras) {
            if (camera.channel.endpoint == oldEndpoint) {
                camera.channel.endpoint = newEndpoint;
            }
        }
    };
    move(m_liveState.cameras);
    move(m_expandedState.cameras);
    bool moved = false;
    {
        ServiceBracket bracket;
        for (CameraEntry* entry : m_cameras) {
            if (entry->info.channel.endpoint == oldEndpoint) {
                entry->info.channel.endpoint = newEndpoint;
            }
            CameraPanel* tile = entry->camera;
            if (tile->isAssigned() && tile->channel().endpoint == oldEndpoint) {
                // A changed copy is assigned again, in the tile's own mode, so that the tile
                // itself takes up the new endpoint.
                ChannelInfo channel = tile->channel();
                channel.endpoint = newEndpoint;
                tile->assignChannel(channel, tile->streamMode(), true);
                moved = true;
            }
        }
    }
    if (moved) {
        doUpdateActiveChannels(QStringLiteral("moveServerChannels"));
    }
}

void CamerasView::restoreLiveState(const QString& from)
{
    Logger::Log(LOG_INFO, kPlaybackLimitClass, "restoreLiveState: cameras=%d [from %s]", m_liveState.cameras.size(),
                from.toStdString());
    // Clearing and restoring would each emit camerasChanged and so request a save of a half-built
    // view. Only this view's signals are blocked, not those of its tiles, and the earlier blocking
    // state is put back afterwards.
    const bool blocked = blockSignals(true);
    const ViewInfo info = liveSnapshot();
    clear(false);
    restore(info, false);
    blockSignals(blocked);
    // The updates made inside clear and restore were blocked, so listeners learn the restored list
    // only from this call.
    doUpdateActiveChannels(QStringLiteral("restoreLiveState"));
}

// ---- Suspend and resume

void CamerasView::suspend(bool withMonitor, const QString&)
{
    ServiceBracket bracket;
    // The tiles the grid shows: under paging or expansion they are not tiles 0 to n-1.
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        m_cameras.at(i)->camera->suspend(false, QStringLiteral("CamerasView::suspend"));
    }
    // The monitor is called with false, so the request goes one step along the link and no
    // further.
    if (withMonitor && m_monitor) {
        m_monitor->suspend(false, QStringLiteral("CamerasView::suspend MON"));
    }
}

// The counterpart of suspend, over the same run of tiles; a change of grid in between has already
// resumed the tiles it shows.
void CamerasView::resume(bool withMonitor, const QString&)
{
    ServiceBracket bracket;
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        m_cameras.at(i)->camera->resume(QStringLiteral("CamerasView::resume-->CamerasView::doResumeCameras"));
    }
    if (withMonitor && m_monitor) {
        m_monitor->resume(false, QStringLiteral("CamerasView::resume MON"));
    }
}

void CamerasView::hideEvent(QHideEvent* event)
{
    StylesUpdatableFrame::hideEvent(event);
    // Only this view's tiles stop. A monitor is a window of its own and may still be visible when
    // the tab is hidden.
    suspend(false, QStringLiteral("CamerasView::hideEvent"));
}

void CamerasView::showEvent(QShowEvent* event)
{
    StylesUpdatableFrame::showEvent(event);
    if (isMonitor()) {
        emit monitorShown();
    }
    resume(false, QStringLiteral("CamerasView::showEvent"));
}

// ---- Monitors

void CamerasView::setMonitor(CamerasView* monitor)
{
    // Links an existing window to this tab on both sides, as the constructor does for one passed
    // to it.
    if (monitor == nullptr) {
        Logger::Log(LOG_WARN, LOG_CLASS, "setMonitor: no monitor window");
        return;
    }
    m_monitor = monitor;
    monitor->m_linkedTab = this;
}

void CamerasView::refreshMonitor()
{
    if (!isMonitor()) {
        return;
    }
    const QSize s = size();
    // Shrinking by one pixel and growing back makes Qt lay the window out again; setting the same
    // size directly would change nothing.
    resize(s - QSize(1, 1));
    resize(s);
}

void CamerasView::moveEvent(QMoveEvent* event)
{
    // Holds a monitor window in its place. The move causes another move event, in which the
    // position already matches, so it does not repeat.
    if (isMonitor() && pos() != m_fixedPosition) {
        move(m_fixedPosition);
        event->accept();
    }
    StylesUpdatableFrame::moveEvent(event);
}

void CamerasView::closeEvent(QCloseEvent* event)
{
    // The monitor window goes first. Its deletion is deferred to the event loop, so the object is
    // still there while this close event runs.
    if (m_monitor) {
        CamerasView* window = m_monitor.data();
        window->close();
        window->deleteLater();
    }
    if (isMonitor()) {
        // spontaneous() is true when the window system sent the close, as when the user closes the
        // window, and false when close() was called, as the tab does above.
        emit monitorClosed(this, event->spontaneous());
    }
    // Reports the channels as removed without taking them off the tiles; hidden tiles are
    // included.
    for (CameraEntry* entry : m_cameras) {
        if (entry->camera->isAssigned()) {
            emit removed(entry->camera->channel().endpoint, entry->camera->channel().id);
        }
    }
    StylesUpdatableFrame::closeEvent(event);
}

void CamerasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // setCamerasActionMode hands this flag to the tiles. The left button sets it, and the
        // release of any button clears it.
        m_mousePressed = true;
    }
    StylesUpdatableFrame::mousePressEvent(event);
}

void CamerasView::mouseReleaseEvent(QMouseEvent* event)
{
    m_mousePressed = false;
    StylesUpdatableFrame::mouseReleaseEvent(event);
}

// ---- Timeline state

void CamerasView::setTimelineState(const TimelineState& state)
{
    // A selected time range is not kept with the view: the copy gets empty start and end times,
    // and selecting is switched on again.
    TimelineState kept = state;
    kept.selectionStart = QDateTime();
    kept.selectionEnd = QDateTime();
    kept.selectionEnabled = true;
    AbstractView::setTimelineState(kept);
}

// ---- Playback position

bool CamerasView::applyCursorTime(const std::function<bool(const ChannelFullId&)>& recordedAtCursor)
{
    bool entered = false;
    for (const auto& slot : m_cameras) {
        CameraPanel* tile = slot->camera;
        // A tile counts as out of time only if it is assigned, in playback and without a record at
        // the cursor; any other tile has the mark cleared.
        const bool outOfTime = tile->isAssigned() && tile->isPlayback() && !recordedAtCursor(tile->channel().GetFullId());
        // Compares with the tile's old mark, so it must come before setOutOfTime. The result is
        // true if at least one tile lost its mark, for example when the cursor moves from a gap
        // into a record.
        entered = entered || (tile->isOutOfTime() && !outOfTime);
        tile->setOutOfTime(outOfTime);
    }
    return entered;
}

qint64 CamerasView::currentPlaybackPosition(bool* noData, bool* ranOut, qint64 cursorMs)
{
    // The number of the latest playback request. A tile reports the number it has applied, and
    // only a tile that has reached this one has a time that belongs to the present cursor. Without
    // the service it stays -1 and the method returns -1.
    qint64 counter = -1;
    if (RsClient* client = CameraPanelHost::client()) {
        if (const boost::shared_ptr<RsClientPlaybackService> playback = client->GetPlaybackService()) {
            counter = static_cast<qint64>(playback->GetRequestCounter());
        }
    }
    bool allNoData = true;
    bool consistent = true;
    bool allRanOut = true;
    qint64 earliest = -1;
    for (int i = m_shownStart; i < m_shownStart + m_shownCount; ++i) {
        CameraPanel* tile = m_cameras.at(i)->camera;
        if (!tile->isAssigned() || !tile->isPlayback()) {
            continue;
        }
        bool tileRanOut = false;
        bool tileNoData = false;
        bool awaitingData = false;
        bool noResources = false;
        int counters[2] = {-1, -1};
        const QDateTime time = tile->currentTime(&tileRanOut, &tileNoData, &awaitingData, &noResources, counters);
        // Tiles without data take no part. If no tile gets past this test, or none is in playback,
        // allNoData stays true.
        if (tileNoData) {
            continue;
        }
        allNoData = false;
        if (noResources) {
            continue;
        }
        // A tile whose line holds no record at the cursor shows "NO VIDEO". Its picture,
        // if before the cursor, is one from before the cursor was put there (a record
        // play runs on from the second asked), and would pull the cursor back to it; one
        // after it is its record play's, run on through a gap to the line's next record.
        if (tile->isOutOfTime() && (!time.isValid() || cursorMs < 0 || time.toMSecsSinceEpoch() < cursorMs)) {
            continue;
        }
        // Without a stream (its recorder down, refusing the login, its addresses not
        // yet given) a tile applies no command, however long it waits: had it to catch
        // up, it would hold the cursor for good while the other tiles play on or are
        // moved. It still counts as a tile that may yet have data.
        if (!tile->isStreaming()) {
            continue;
        }
        const qint64 applied = counters[0];
        // One tile that is behind spoils the whole answer: with the counter at 7 and tiles at 7
        // and 6, the result is -1 until the second has caught up.
        if (awaitingData || applied != counter) {
            consistent = false;
        }
        if (time.isValid() && applied != -1 && applied == counter) {
            const qint64 ms = time.toMSecsSinceEpoch();
            // The slowest tile sets the position: times of 1000 and 1400 give 1000. Only tiles
            // that supply a time here decide whether all have run out.
            earliest = earliest < 0 ? ms : std::min(earliest, ms);
            allRanOut = allRanOut && tileRanOut;
        }
    }
    if (noData != nullptr) {
        *noData = allNoData;
    }
    // Running out is reported only along with a usable position, so the starting value of
    // allRanOut does not count as an end when no tile supplied a time.
    if (ranOut != nullptr) {
        *ranOut = consistent && earliest >= 0 && allRanOut;
    }
    return consistent && earliest >= 0 ? earliest : -1;
}
