/*
 * Shows a tree of servers and cameras in a panel that folds to a narrow strip, and reports what
 * the user picks. setModel puts a filter model between the source and the view and connects the
 * view's selection model. From then on a change of the current item runs selectionChanged, which
 * remembers the server and camera and emits serverChanged and cameraChanged. The select methods
 * move the current item through the same path, or with signals blocked when silent, and then store
 * the matching index themselves. toggle keeps the three buttons and the style classes in step.
 */
#include "SimpleExplorerPanel.h"

#include "ExplorerItem.h"
#include "ExplorerItemDelegate.h"
#include "Logging.h"
#include "MainView.h"
#include "OrientationButton.h"
#include "ShellForms.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStyle>
#include <QTimerEvent>
#include <QTreeView>
#include <QVBoxLayout>

using namespace ExplorerItem;
using namespace ShellForms;

namespace {

// Constructing the layout on its owner installs it at once, so widgets added to it belong to that
// owner.
template <typename Layout>
Layout* plainLayout(QWidget* owner, const char* name)
{
    auto* layout = new Layout(owner);
    layout->setObjectName(QLatin1String(name));
    setMargins(layout, 0, 0);
    return layout;
}

}  // namespace

SimpleExplorerPanel::SimpleExplorerPanel(QWidget* parent)
    : QFrame(parent)
{
    setupUi();
    m_sideLabelButton->setOrientation(Qt::Vertical);
    m_sideLabelButton->setMirrored(true);
    // Runs before the connections are made, so setting the initial unfolded state does not call
    // back into toggle.
    toggle(true);
    connect(m_sizeButton, &QPushButton::clicked, this, &SimpleExplorerPanel::toggle);
    connect(m_sideLabelButton, &QPushButton::clicked, this, &SimpleExplorerPanel::toggle);
    // Unlike clicked, toggled also fires when code changes the check state, so toggle calls itself
    // once through this button.
    connect(m_closeButton, &QPushButton::toggled, this, &SimpleExplorerPanel::toggle);
    connect(m_treeView, &QTreeView::expanded, this, &SimpleExplorerPanel::updateScroll);
    connect(m_treeView, &QTreeView::collapsed, this, &SimpleExplorerPanel::updateScroll);
}

SimpleExplorerPanel::~SimpleExplorerPanel()
{
    // The filter goes first: nothing it reports on its way may reach a panel half gone.
    detachFilter();
}

void SimpleExplorerPanel::setupUi()
{
    setObjectName(QStringLiteral("SimpleExplorerPanel"));
    resize(363, 273);
    setWindowTitle(QStringLiteral("Frame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto* layout = plainLayout<QHBoxLayout>(this, "horizontalLayout");

    m_workFrame = styledFrame(this, "workFrame", nullptr, QFrame::Raised);
    m_workFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* workLayout = plainLayout<QVBoxLayout>(m_workFrame, "verticalLayout_2");

    m_titleFrame = styledFrame(m_workFrame, "titleFrame", nullptr, QFrame::Raised);
    auto* titleLayout = plainLayout<QHBoxLayout>(m_titleFrame, "horizontalLayout_3");
    m_title = new QLabel(m_titleFrame);
    m_title->setObjectName(QStringLiteral("title"));
    // Ignored vertically, so the label's own height hint does not decide the height of the title
    // row.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_title->setProperty("class", QStringLiteral("Title"));
    titleLayout->addWidget(m_title);
    titleLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeButton = classButton(m_titleFrame, "closeButton", "CloseButton");
    m_closeButton->setCheckable(true);
    titleLayout->addWidget(m_closeButton);
    workLayout->addWidget(m_titleFrame);

    QFrame* explorerFrame = styledFrame(m_workFrame, "explorerFrame", nullptr, QFrame::Raised);
    explorerFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* explorerLayout = plainLayout<QVBoxLayout>(explorerFrame, "verticalLayout_3");
    m_treeView = new QTreeView(explorerFrame);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setDragEnabled(true);
    m_treeView->setTextElideMode(Qt::ElideNone);
    m_treeView->setAnimated(true);
    m_treeView->header()->setVisible(false);
    m_treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    m_treeView->setItemDelegate(new ExplorerItemDelegate(m_treeView));
    explorerLayout->addWidget(m_treeView);
    workLayout->addWidget(explorerFrame);
    layout->addWidget(m_workFrame);

    m_sizeFrame = styledFrame(this, "sizeFrame", "SizeFrame", QFrame::Raised);
    m_sizeFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    auto* sizeLayout = plainLayout<QHBoxLayout>(m_sizeFrame, "horizontalLayout_2");
    m_sideLabelButton = new OrientationButton(m_sizeFrame);
    m_sideLabelButton->setObjectName(QStringLiteral("sideLabelButton"));
    m_sideLabelButton->setCheckable(true);
    sizeLayout->addWidget(m_sideLabelButton);
    m_sizeButton = new OrientationButton(m_sizeFrame);
    m_sizeButton->setObjectName(QStringLiteral("sizeButton"));
    m_sizeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sizeButton->setCheckable(true);
    m_sizeButton->setProperty("class", QStringLiteral("SizeLeftButton"));
    sizeLayout->addWidget(m_sizeButton);
    layout->addWidget(m_sizeFrame);
    // Item 0 is the work frame: it takes the spare width, and the strip with the buttons keeps its
    // own.
    layout->setStretch(0, 1);

    m_title->setText(tr("SELECT SERVER"));
    m_sideLabelButton->setText(tr("SELECT CAMERA OR SERVER"));
}

// Both pointers must be non-null. The panel becomes the owner of the filter model but not of the
// source model.
void SimpleExplorerPanel::setModel(QAbstractItemModel* sourceModel, QSortFilterProxyModel* filterModel)
{
    LOG_ASSERT(sourceModel);
    LOG_ASSERT(filterModel);
    // The same filter may come again, for example with another source. Detaching would then delete
    // the model that is about to be installed.
    if (m_filterModel != filterModel) {
        detachFilter();
    }
    m_sourceModel = sourceModel;
    m_filterModel = filterModel;
    // Owned from now on: no other owner may delete it under the view.
    m_filterModel->setParent(this);
    m_filterModel->setSourceModel(sourceModel);
    m_filterModel->setDynamicSortFilter(true);
    m_treeView->setModel(m_filterModel);
    m_treeView->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's own indicator, which need not be ascending,
    // so the wanted order is set afterwards.
    m_filterModel->sort(0, Qt::AscendingOrder);
    // A timer of an earlier model keeps running and is ignored.
    m_timerId = startTimer(500, Qt::CoarseTimer);
    m_treeView->expandToDepth(0);
    m_treeView->resizeColumnToContents(0);
    // Has to follow the view's setModel, which creates a new selection model for a new model. If
    // the same filter is set again the selection model stays, and UniqueConnection prevents a
    // second connection that would report each pick twice.
    connect(m_treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SimpleExplorerPanel::selectionChanged, Qt::UniqueConnection);
}

void SimpleExplorerPanel::detachFilter()
{
    // Cut off first, because taking the model from the view can change the current item and would
    // otherwise run selectionChanged.
    if (QItemSelectionModel* selection = m_treeView->selectionModel()) {
        disconnect(selection, nullptr, this, nullptr);
    }
    // The view lets go of the filter before it is deleted. With no filter set, the delete below
    // acts on null and does nothing.
    m_treeView->setModel(nullptr);
    delete m_filterModel;
    m_filterModel = nullptr;
}

void SimpleExplorerPanel::setTitle(const QString& text)
{
    m_title->setText(text);
    m_sideLabelButton->setText(text);
}

// Looks among the top-level rows only. A missing model, a row out of range or a row that holds no
// server gives a default ServerInfo.
ServerInfo SimpleExplorerPanel::serverAt(int row, int column) const
{
    QAbstractItemModel* model = m_treeView->model();
    const QModelIndex index = model ? model->index(row, column) : QModelIndex();
    const QVariant data = index.data(ROLE_DATA);
    return index.isValid() && data.canConvert<ServerInfo>() ? data.value<ServerInfo>() : ServerInfo();
}

ServerInfo SimpleExplorerPanel::currentServer() const
{
    // Before any pick the stored index is invalid, its row and column are -1, and the result is a
    // default ServerInfo.
    return serverAt(m_serverIndex.row(), m_serverIndex.column());
}

ServerInfo SimpleExplorerPanel::firstServer() const
{
    return serverAt(0, 0);
}

void SimpleExplorerPanel::selectionChanged(QModelIndex current, QModelIndex)
{
    // The new current item, not the selection: a click makes the item current before
    // the view selects it.
    const QModelIndex s = current;
    // A cleared current item is not reported, and the remembered server and camera stay as they
    // were.
    if (!s.isValid()) {
        return;
    }
    // Climbs to the top-level row, so picking a camera also reports the server it belongs to, and
    // does so before cameraChanged.
    QModelIndex top = s;
    while (top.parent().isValid()) {
        top = top.parent();
    }
    if (top.data(ROLE_KIND).toInt() == Server) {
        m_serverIndex = top;
        // Relies on servers being sorted above other rows. With servers in rows 0 to 2 and a
        // bookmark row 3, picking row 2 gives first false and last true; past the end of the tree
        // the sibling is invalid, which also means last.
        const QModelIndex below = top.sibling(top.row() + 1, 0);
        const bool first = top.row() == 0;
        const bool last = !below.isValid() || below.data(ROLE_KIND).toInt() != Server;
        emit serverChanged(top.data(ROLE_DATA).value<ServerInfo>(), first, last);
    }
    if (s.data(ROLE_KIND).toInt() == Channel) {
        m_cameraIndex = s;
        emit cameraChanged(s.data(ROLE_DATA).value<ChannelInfo>());
    }
}

void SimpleExplorerPanel::makeCurrent(const QModelIndex& index)
{
    // Emits currentChanged only if the index differs from the current one. Callers must make sure
    // that the view has a selection model.
    m_treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// Moves by step from the remembered server and does not wrap. From row 0 a step of -1 asks for row
// -1, which is invalid, so nothing changes; a step onto a row that is not a server is ignored too.
// Step 0 makes the remembered server current again.
void SimpleExplorerPanel::selectServerRow(int step)
{
    QAbstractItemModel* model = m_treeView->model();
    if (!model) {
        return;
    }
    const QModelIndex index = model->index(m_serverIndex.row(), m_serverIndex.column());
    if (index.isValid()) {
        const QModelIndex next = model->index(index.row() + step, 0);
        if (next.isValid() && next.data(ROLE_KIND).toInt() == Server) {
            makeCurrent(next);
        }
        return;
    }
    // Nothing picked yet: the first row, when it is a server.
    const QModelIndex first = model->index(0, 0);
    if (first.isValid() && first.data(ROLE_KIND).toInt() == Server) {
        makeCurrent(first);
    }
}

void SimpleExplorerPanel::selectPrevServer()
{
    selectServerRow(-1);
}

void SimpleExplorerPanel::selectNextServer()
{
    selectServerRow(+1);
}

QModelIndexList SimpleExplorerPanel::itemsOfKind(int kind) const
{
    QAbstractItemModel* model = m_treeView->model();
    // The search needs a valid start index, which an empty model cannot give.
    if (!model || model->rowCount() == 0) {
        return QModelIndexList();
    }
    // The -1 asks for all hits and MatchRecursive goes down to the cameras below the servers. The
    // hits are rows of the filter model, so hidden rows are not found and the order is the one on
    // screen.
    return model->match(model->index(0, 0), ROLE_KIND, kind, -1,
                        Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
}

void SimpleExplorerPanel::selectServer(const ServerInfo& server, bool silent)
{
    QItemSelectionModel* selection = m_treeView->selectionModel();
    if (!selection) {
        return;
    }
    const bool blocked = selection->blockSignals(silent);
    bool taken = false;
    for (const QModelIndex& hit : itemsOfKind(Server)) {
        // An offline server is not matched, even if it is in the tree; the fallback below then
        // keeps the remembered server or takes the first row.
        if (server.IsOnline() && hit.data(ROLE_DATA).value<ServerInfo>() == server) {
            makeCurrent(hit);
            taken = true;
            // With signals blocked selectionChanged does not run, so the index is stored here.
            if (silent) {
                m_serverIndex = hit;
            }
        }
    }
    if (!taken) {
        selectServerRow(0);
    }
    // Puts back the earlier state instead of plain false, so a block set by a caller survives.
    selection->blockSignals(blocked);
}

void SimpleExplorerPanel::resetSelection()
{
    if (QItemSelectionModel* selection = m_treeView->selectionModel()) {
        // Blocked so that listeners are not told. selectionChanged would ignore the invalid index
        // anyway, which is why both stored indexes are reset by hand below.
        const bool blocked = selection->blockSignals(true);
        selection->clear();
        selection->blockSignals(blocked);
    }
    m_serverIndex = QModelIndex();
    m_cameraIndex = QModelIndex();
}

void SimpleExplorerPanel::selectCamera(const ChannelInfo& channel, bool silent)
{
    // Clearing the current item first makes the next makeCurrent a real change, so choosing the
    // same camera again still emits cameraChanged when not silent.
    resetSelection();
    QItemSelectionModel* selection = m_treeView->selectionModel();
    if (!selection) {
        return;
    }
    const bool blocked = selection->blockSignals(silent);
    const QModelIndexList hits = itemsOfKind(Channel);
    bool taken = false;
    // A camera is identified by id and endpoint together. If either is missing the search is
    // skipped and the first camera in the tree becomes current.
    if (!channel.endpoint.empty() && !channel.id.is_nil()) {
        for (const QModelIndex& hit : hits) {
            const ChannelInfo info = hit.data(ROLE_DATA).value<ChannelInfo>();
            if (info.id == channel.id && info.endpoint == channel.endpoint) {
                makeCurrent(hit);
                taken = true;
                if (silent) {
                    m_cameraIndex = hit;
                }
            }
        }
    }
    if (!taken && !hits.isEmpty()) {
        makeCurrent(hits.first());
    }
    selection->blockSignals(blocked);
}

// Checked means unfolded. A click on the size button with the panel open calls toggle(false);
// unchecking the close button then calls toggle(false) again from inside. That inner call finds
// two buttons already set, finishes the third and the styling, and the outer call repeats the
// styling with the same values.
void SimpleExplorerPanel::toggle(bool checked)
{
    // A button already in the state emits nothing: that ends the chain through the
    // buttons' own connections.
    m_sizeButton->setChecked(checked);
    m_closeButton->setChecked(checked);
    m_sideLabelButton->setChecked(checked);
    m_sizeButton->setVisible(checked);
    m_sizeFrame->setProperty("class", checked ? QStringLiteral("Min") : QStringLiteral("Full"));
    m_sideLabelButton->setProperty("class", checked ? QStringLiteral("Hide") : QStringLiteral("Show"));
    // The work frame is not hidden by a call here; the style sheet has to act on the class value.
    m_workFrame->setProperty("class", checked ? QStringLiteral("Show") : QStringLiteral("Hide"));
    // Setting the same sheet again makes the panel's own rules read the changed class values.
    setStyleSheet(styleSheet());
    // The program's sheet reads "class" too; its selectors are matched again only on a
    // new polish.
    for (QWidget* widget : {static_cast<QWidget*>(m_sizeFrame), static_cast<QWidget*>(m_sideLabelButton),
                            static_cast<QWidget*>(m_workFrame)}) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

void SimpleExplorerPanel::updateScroll(QModelIndex)
{
    // The index is not needed, since the whole column is fitted. The view has no horizontal scroll
    // bar and does not shorten texts, so the width must follow the rows now open.
    m_treeView->resizeColumnToContents(0);
}

QSize SimpleExplorerPanel::sizeHint() const
{
    // Folded, the hint is the width of the two strip buttons: 20 and 24 pixels would give 44.
    // Unfolded, it is the control panel width of the MainView that is the parent of this window,
    // or 0 if the parent is something else.
    int width = m_sizeButton->width() + m_sideLabelButton->width();
    if (m_sizeButton->isChecked()) {
        const auto* owner = dynamic_cast<const MainView*>(window() ? window()->parentWidget() : nullptr);
        width = owner ? owner->controlPanelWidth() : 0;
    }
    return QSize(width, height());
}

void SimpleExplorerPanel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        return;
    }
    QAbstractItemModel* model = m_treeView->model();
    // Counts the rows left after filtering, so a filled source whose rows are all hidden counts as
    // empty too. The signal repeats about twice a second while that lasts; without a model nothing
    // is sent.
    if (model && model->rowCount() == 0) {
        emit explorerEmpty();
    }
}

void SimpleExplorerPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (m_filterModel) {
        // Filters and sorts again on showing, because a filter such as LogFilterModel depends on
        // client state that the source model does not announce.
        m_filterModel->invalidate();
    }
}

void SimpleExplorerPanel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
}
