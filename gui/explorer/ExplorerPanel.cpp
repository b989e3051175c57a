/*
 * Shows the explorer tree under a title with a collapse button, and turns clicks and menus into
 * signals for others to carry out. The view works on a sorting proxy over the ExplorerModel, so
 * indexes from the view are proxy indexes, while those from the model must be mapped before the
 * view can use them. setModel has to run before updateForUserSession. Device entries and renaming
 * need the controller from setUiController and are unavailable without it. Menus run modally, so
 * the tree may change while one is open, and the code after it works on copies or looks rows up
 * again.
 */
#include "ExplorerPanel.h"

#include "Client.h"
#include "DatabaseRecords.h"
#include "ExplorerItemDelegate.h"
#include "ExplorerSortingProxy.h"
#include "ExplorerViewQueries.h"
#include "InputDialog.h"
#include "Logging.h"
#include "ModalRunner.h"
#include "QuorelApplication.h"
#include "UiController.h"
#include "UserSession.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeView>
#include <QVBoxLayout>

using namespace ExplorerItem;

ExplorerPanel::ExplorerPanel(QWidget* parent)
    : QFrame(parent)
{
    // The widgets must exist before they can be connected below.
    setupUi();
    connect(m_sizeButton, &QPushButton::clicked, this, QOverload<bool>::of(&ExplorerPanel::toggle));
    connect(m_treeView, &QTreeView::expanded, this, &ExplorerPanel::updateScroll);
    connect(m_treeView, &QTreeView::collapsed, this, &ExplorerPanel::updateScroll);
    connect(m_treeView, &QTreeView::customContextMenuRequested, this, &ExplorerPanel::showContextMenu);
    connect(m_treeView, &QTreeView::doubleClicked, this, &ExplorerPanel::doDoubleClick);
}

ExplorerPanel::~ExplorerPanel() = default;

void ExplorerPanel::setupUi()
{
    setObjectName(QStringLiteral("ExplorerPanel"));
    resize(279, 388);
    setWindowTitle(QStringLiteral("Frame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_titleFrame = new QFrame(this);
    m_titleFrame->setObjectName(QStringLiteral("titleFrame"));
    m_titleFrame->setFrameShape(QFrame::StyledPanel);
    m_titleFrame->setFrameShadow(QFrame::Raised);
    auto* titleLayout = new QVBoxLayout(m_titleFrame);
    titleLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(m_titleFrame);
    m_title->setObjectName(QStringLiteral("title"));
    // A dynamic property that a Qt style sheet can select on.
    m_title->setProperty("class", QStringLiteral("TitleMain"));
    titleLayout->addWidget(m_title);
    m_sizeFrame = new QFrame(m_titleFrame);
    m_sizeFrame->setObjectName(QStringLiteral("sizeFrame"));
    m_sizeFrame->setFrameShape(QFrame::StyledPanel);
    m_sizeFrame->setFrameShadow(QFrame::Raised);
    auto* sizeLayout = new QHBoxLayout(m_sizeFrame);
    sizeLayout->setObjectName(QStringLiteral("horizontalLayout"));
    sizeLayout->setSpacing(0);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_sizeButton = new QPushButton(m_sizeFrame);
    m_sizeButton->setObjectName(QStringLiteral("sizeButton"));
    m_sizeButton->setCheckable(true);
    m_sizeButton->setChecked(true);
    sizeLayout->addWidget(m_sizeButton);
    titleLayout->addWidget(m_sizeFrame);
    layout->addWidget(m_titleFrame);

    m_workFrame = new QFrame(this);
    m_workFrame->setObjectName(QStringLiteral("workFrame"));
    m_workFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_workFrame->setFrameShape(QFrame::StyledPanel);
    m_workFrame->setFrameShadow(QFrame::Raised);
    auto* workLayout = new QVBoxLayout(m_workFrame);
    workLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    workLayout->setSpacing(0);
    workLayout->setContentsMargins(0, 0, 0, 0);
    m_treeView = new QTreeView(m_workFrame);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setDragEnabled(true);
    // Names are not shortened and there is no horizontal scroll bar, so updateScroll has to fit
    // the column to its contents.
    m_treeView->setTextElideMode(Qt::ElideNone);
    m_treeView->setAnimated(true);
    m_treeView->header()->setVisible(false);
    // Makes the view emit customContextMenuRequested, on which showContextMenu depends.
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeView->setAcceptDrops(true);
    m_treeView->setDropIndicatorShown(true);
    m_treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_treeView->setItemsExpandable(true);
    // A view does not own its delegate; the parent given here is what deletes it.
    m_treeView->setItemDelegate(new ExplorerItemDelegate(m_treeView));
    m_treeView->expandToDepth(0);
    m_treeView->resizeColumnToContents(0);
    workLayout->addWidget(m_treeView);
    layout->addWidget(m_workFrame);

    // The visible texts are set in one place, which changeEvent calls again when the language
    // changes.
    retranslateUi();
}

void ExplorerPanel::retranslateUi()
{
    m_title->setText(tr("EXPLORER"));
    m_sizeButton->setText(QString());
}

void ExplorerPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
    QFrame::changeEvent(event);
}

// An expired controller gives null: the device entries then disappear from the menus and
// renameCamera does nothing.
void ExplorerPanel::setUiController(boost::weak_ptr<UiController> controller)
{
    m_controller = controller.lock();
}

// Joins view, proxy and model. Each call adds connections and a new proxy, so a second call would
// stack them on top of the first.
void ExplorerPanel::setModel(ExplorerModel* model)
{
    m_model = model;
    connect(m_treeView, &QTreeView::clicked, model, &ExplorerModel::processClickedItem);
    connect(m_treeView, &QTreeView::activated, model, &ExplorerModel::processActivatedItem);
    // The view's expanded and collapsed signals feed the model's memory, and
    // expandServerItemRequested brings the saved state back through expandItem.
    connect(m_treeView, &QTreeView::expanded, model, &ExplorerModel::saveServerExpandedState);
    connect(m_treeView, &QTreeView::collapsed, model, &ExplorerModel::saveServerCollapsedState);
    connect(model, &ExplorerModel::expandServerItemRequested, this,
            QOverload<QModelIndex>::of(&ExplorerPanel::expandItem));
    m_proxy = new ExplorerSortingProxy(this);
    m_proxy->setSourceModel(model);
    // Rows are sorted again when their data changes, so a renamed item moves to its new place.
    m_proxy->setDynamicSortFilter(true);
    m_treeView->setModel(m_proxy);
    m_treeView->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current indicator, so the ascending order is
    // set after it.
    m_proxy->sort(0, Qt::AscendingOrder);
}

void ExplorerPanel::updateForUserSession(UserSession* session)
{
    // The model must have been set by now, as it is used without a further test.
    LOG_ASSERT(m_model);
    m_model->updateForUserSession(session);
}

// Shows or hides the tree below the title and tells listeners. The button is set as well, for
// calls that do not come from a click; setChecked does not emit clicked, so this does not loop.
void ExplorerPanel::toggle(bool checked, bool)
{
    m_expanded = checked;
    m_sizeButton->setChecked(checked);
    m_workFrame->setVisible(checked);
    if (QWidget* parent = parentWidget()) {
        if (auto* box = qobject_cast<QVBoxLayout*>(parent->layout())) {
            // Acts on the first entry of the parent's vertical layout. Stretch 1 lets that entry
            // take spare height, and 0 gives the height back when the panel is collapsed.
            box->setStretch(0, checked ? 1 : 0);
        }
    }
    emit toggled(checked);
}

void ExplorerPanel::toggle(bool checked)
{
    toggle(checked, true);
}

void ExplorerPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (m_expanded != m_sizeFrame->isVisible()) {
        emit toggled(m_expanded);
    }
}

// Listeners are told of a collapse, but m_expanded keeps its value, so the panel's own state
// outlives being hidden.
void ExplorerPanel::hideEvent(QHideEvent* event)
{
    emit toggled(false);
    QFrame::hideEvent(event);
}

// Takes an index of the model, as expandServerItemRequested sends it, and maps it to the proxy the
// view shows. A row the proxy does not show maps to an invalid index and is skipped.
void ExplorerPanel::expandItem(QModelIndex index)
{
    if (!m_proxy) {
        return;
    }
    const QModelIndex mapped = m_proxy->mapFromSource(index);
    if (mapped.isValid()) {
        m_treeView->expand(mapped);
    }
}

void ExplorerPanel::expandItem()
{
    expandItem(QModelIndex());
}

// Opening or closing a branch changes which names are visible, and with them the width the column
// needs.
void ExplorerPanel::updateScroll(QModelIndex)
{
    m_treeView->resizeColumnToContents(0);
}

void ExplorerPanel::expandAllServerItems()
{
    m_treeView->expandAll();
}

// Only a channel row reacts, and only when the current tab has a cameras view to take it. The data
// is read through the index by role, so the proxy index needs no mapping.
void ExplorerPanel::doDoubleClick(QModelIndex index)
{
    if (!index.isValid() || index.data(ROLE_KIND).toInt() != Channel || !m_model) {
        return;
    }
    ExplorerViewQueries* queries = m_model->viewQueries();
    if (queries && queries->hasCurrentCamerasView()) {
        emit addChannelRequested(index.data(ROLE_DATA).value<ChannelInfo>());
    }
}

// A missing controller, a missing session or a logged-out user all mean no right.
bool ExplorerPanel::hasDeviceRight() const
{
    const boost::shared_ptr<UserSession> session = m_controller ? m_controller->userSession() : nullptr;
    return session && session->isLogged() && session->userRights().devices;
}

void ExplorerPanel::showContextMenu(QPoint point)
{
    // QPoint counts as null at exactly (0, 0), so a request at the view's top left pixel opens
    // nothing.
    if (point.isNull()) {
        return;
    }
    const QModelIndex index = m_treeView->indexAt(point);
    // Every branch returns here before the menu is deleted, and its actions go with it. The action
    // members set by showServerContextMenu are therefore valid only while that menu is open.
    QMenu* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("subMenu"));
    if (!index.isValid()) {
        showDevicesContextMenu(*menu);
    } else {
        switch (index.data(ROLE_KIND).toInt()) {
        case Server:
            // The record is a copy taken before the menu opens, so the chosen entry still has its
            // data if the row is removed meanwhile.
            showServerContextMenu(*menu, index.data(ROLE_DATA).value<ServerInfo>());
            break;
        case Channel:
            showChannelContextMenu(*menu, index.data(ROLE_DATA).value<ChannelInfo>());
            break;
        case Bookmark:
            // The stub is of kind Bookmark but stands for no bookmark, so it gets no menu.
            if (!index.data(ROLE_STUB).toBool()) {
                showBookmarkContextMenu(*menu, QUuid(index.data(ROLE_DATA).toString()));
            }
            break;
        default:
            LOG_ASSERT(0);
        }
    }
    delete menu;
}

void ExplorerPanel::showDevicesContextMenu(QMenu& menu)
{
    if (!hasDeviceRight()) {
        return;
    }
    QAction* manage = menu.addAction(tr("Manage device connections"));
    if (ModalRunner::exec(menu, QCursor::pos()) == manage) {
        // The click met no row, so an empty ServerInfo is sent instead of a chosen server.
        emit deviceConnectionsDialogRequested(ServerInfo());
    }
}

void ExplorerPanel::showServerContextMenu(QMenu& menu, const ServerInfo& server)
{
    // No menu while a login is under way, as the entries depend on whether it succeeds.
    if (server.IsLoggingIn()) {
        return;
    }
    // The old pointers belong to a deleted menu, and a new action could get the same address.
    // Cleared, an entry that is not offered this time cannot match the choice below.
    m_addCamerasAction = m_mainStreamAction = m_subStreamAction = nullptr;
    m_mobileStreamAction = m_autoStreamAction = m_manageDeviceAction = nullptr;
    Client* client = QuorelApplication::client();
    if (!client || !client->GetServerProxy(server.GetEndpoint(), "ExplorerPanel::showServerContextMenu")) {
        return;
    }
    if (server.IsLoggedIn()) {
        ExplorerViewQueries* queries = m_model ? m_model->viewQueries() : nullptr;
        if (queries && queries->isLiveView()) {
            m_addCamerasAction = menu.addAction(tr("Add cameras to tab"));
        }
        m_mainStreamAction = menu.addAction(tr("Set main stream"));
        m_subStreamAction = menu.addAction(tr("Set sub stream"));
        m_mobileStreamAction = menu.addAction(tr("Set mobile stream"));
        m_autoStreamAction = menu.addAction(tr("Set auto select stream"));
    }
    // Opening the device dialog asks for the same right as the devices menu.
    if (hasDeviceRight()) {
        m_manageDeviceAction = menu.addAction(tr("Manage device"));
    }
    // Happens for a server that is not logged in when the user lacks the device right.
    if (menu.isEmpty()) {
        return;
    }
    QAction* chosen = ModalRunner::exec(menu, QCursor::pos());
    if (!chosen) {
        return;
    }
    const std::string endpoint = server.GetEndpoint();
    if (chosen == m_addCamerasAction) {
        // Collected only after the choice, so it reflects the tree as it is now. Only active
        // channels with a live stream are sent.
        emit addChannelsToCurrentRequested(serverChannels(server, true));
    } else if (chosen == m_mainStreamAction) {
        emit changeStreamTypeRequested(STREAM_MAIN, endpoint);
    } else if (chosen == m_subStreamAction) {
        emit changeStreamTypeRequested(STREAM_SUB, endpoint);
    } else if (chosen == m_mobileStreamAction) {
        emit changeStreamTypeRequested(STREAM_MOBILE, endpoint);
    } else if (chosen == m_autoStreamAction) {
        emit changeStreamTypeRequested(STREAM_AUTO, endpoint);
    } else if (chosen == m_manageDeviceAction) {
        emit deviceConnectionsDialogRequested(server);
    }
}

void ExplorerPanel::showChannelContextMenu(QMenu& menu, const ChannelInfo& channel)
{
    ExplorerViewQueries* queries = m_model ? m_model->viewQueries() : nullptr;
    // While the playback limit is active, channels have no menu at all, not even for renaming.
    if (queries && queries->isPlaybackLimitActive()) {
        return;
    }
    QAction* add = nullptr;
    if (queries && queries->isLiveView()) {
        add = menu.addAction(tr("Add to view"));
    }
    QAction* rename = menu.addAction(tr("Rename"));
    QAction* chosen = ModalRunner::exec(menu, QCursor::pos());
    // add stays null outside a live view, and a dismissed menu returns null too. Without the first
    // test the two would compare equal and the channel would be added.
    if (chosen && chosen == add) {
        emit addChannelRequested(channel);
    } else if (chosen && chosen == rename) {
        renameCamera(channel);
    }
}

void ExplorerPanel::showBookmarkContextMenu(QMenu& menu, const QUuid& id)
{
    QAction* remove = menu.addAction(tr("Remove"));
    QAction* rename = menu.addAction(tr("Rename"));
    QAction* chosen = ModalRunner::exec(menu, QCursor::pos());
    if (chosen && chosen == remove) {
        emit bookmarkRemoveRequested(id);
    } else if (chosen && chosen == rename) {
        emit bookmarkRenameRequested(id);
    }
}

// Hands the new name to the controller and leaves the tree alone; the row changes when the client
// reports the channel. A cancelled dialog or an empty name changes nothing.
void ExplorerPanel::renameCamera(const ChannelInfo& channel)
{
    if (channel.id.is_nil() || !m_controller) {
        return;
    }
    QString text;
    InputDialog dialog(window(), tr("RENAME CAMERA"), tr("Camera name:"), QString::fromStdString(channel.chan.name()),
                       &text, 64, true, Qt::FramelessWindowHint);
    if (ModalRunner::exec(dialog) == QDialog::Accepted && !text.isEmpty()) {
        m_controller->renameChannel(channel, text);
    }
}

// Searches the model itself, not the proxy, so the result may only be used with m_model. Both the
// id and the endpoint must agree.
QModelIndex ExplorerPanel::findServerIndex(const ServerInfo& server) const
{
    if (!m_model || m_model->rowCount() == 0) {
        return QModelIndex();
    }
    const QModelIndexList hits = m_model->match(m_model->index(0, 0), ROLE_KIND, int(Server), -1,
                                                Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    for (const QModelIndex& hit : hits) {
        const QVariant data = hit.data(ROLE_DATA);
        LOG_ASSERT_MSG(data.canConvert<ServerInfo>(), "Incorrect server data in explorer item");
        const ServerInfo info = data.value<ServerInfo>();
        if (info.HasSameId(server) && info.GetEndpoint() == server.GetEndpoint()) {
            return hit;
        }
    }
    return QModelIndex();
}

// Reads the server's child rows in the model's order, which can differ from the sorted order on
// screen. A channel without a running live stream is left out in either mode; one that streams but
// is inactive is left out only when activeOnly is true.
QList<ChannelInfo> ExplorerPanel::serverChannels(const ServerInfo& server, bool activeOnly) const
{
    QList<ChannelInfo> channels;
    // The client may remove the server while its menu is open: nothing to add then.
    const QModelIndex serverIndex = findServerIndex(server);
    if (!serverIndex.isValid()) {
        return channels;
    }
    for (int row = 0; row < m_model->rowCount(serverIndex); ++row) {
        const QVariant data = m_model->index(row, 0, serverIndex).data(ROLE_DATA);
        if (!data.canConvert<ChannelInfo>()) {
            continue;
        }
        const ChannelInfo channel = data.value<ChannelInfo>();
        LOG_ASSERT(server.GetEndpoint() == channel.endpoint);
        // The same test as in channelStateIcon, so with activeOnly the result is exactly the
        // channels whose status there would be active.
        const bool recording = channel.chan.has_live_stream() && channel.chan.live_stream();
        if (recording && (!activeOnly || channel.chan.active())) {
            channels.append(channel);
        }
    }
    return channels;
}
