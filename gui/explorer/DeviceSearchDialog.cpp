/*
 * Runs a search for recorders and passes the ticked results to the client. Showing the dialog
 * emits showed(), which queues search(); that empties the table, asks the client to search, starts
 * a timer and blocks in the wait panel's loop. The first serverFound report, the timer or done()
 * closes the panel. Later reports still reach the table, because the model listens to the client
 * itself. m_timerId is shared by these paths, 0 meaning that no timer runs.
 */
#include "DeviceSearchDialog.h"

#include "AuthItemDelegate.h"
#include "Client.h"
#include "ConnectionTypeItemDelegate.h"
#include "DeviceDialogForms.h"
#include "DeviceSearchModel.h"
#include "ModalRunner.h"
#include "QuorelApplication.h"
#include "SkinPaths.h"
#include "Translations.h"
#include "WaitPanel.h"

#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTimerEvent>

using namespace DeviceDialogForms;

DeviceSearchDialog::DeviceSearchDialog(const ServerInfoList& configured, QWidget* parent, int searchTimeoutMs)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_waitPanel(new WaitPanel(this, WaitPanel::KIND_SEARCHING, QString()))
    , m_searchTimeoutMs(searchTimeoutMs)
{
    // The sheet comes before the form: a table built under the main window's sheet keeps
    // its header unstyled and squashed when the dialog's own sheet only follows.
    loadStyleSheet(skinPath + QStringLiteral("/styles/devices.css"));
    const TableDialog form = tableDialog(this, "DeviceSearchDialog", QSize(733, 239), 3, 3);
    const TablePart& part = form.part;
    const ShellForms::TitleBar& title = form.title;
    m_titleLabel = title.label;
    m_table = part.table;
    m_refreshButton = standardButton(part, "refreshButton");
    m_addButton = standardButton(part, "addButton");
    m_closeButton2 = standardButton(part, "closeButton2");
    // Needs the label and the buttons above, so it follows their creation.
    retranslate();

    m_model = new DeviceSearchModel(configured, m_table);
    // Sorting happens in the proxy, so m_model keeps the order of discovery. Indexes taken from
    // the table belong to the proxy: read them through roles, not as rows of m_model.
    QSortFilterProxyModel* proxy = new QSortFilterProxyModel(m_table);
    proxy->setSourceModel(m_model);
    m_table->setModel(proxy);
    m_table->sortByColumn(DeviceSearchModel::COLUMN_IP, Qt::AscendingOrder);
    // One width per column, in the order of DeviceSearchModel::Column. It must follow setModel(),
    // since titles are measured through the table's model.
    setSectionWidths(m_table, {60, 150, 150, 60, 150, 100, 100, 60, 150});
    m_table->setItemDelegateForColumn(DeviceSearchModel::COLUMN_LOGIN, new AuthItemDelegate(false, m_table));
    m_table->setItemDelegateForColumn(DeviceSearchModel::COLUMN_PASSWORD, new AuthItemDelegate(true, m_table));
    m_table->setItemDelegateForColumn(DeviceSearchModel::COLUMN_TYPE, new ConnectionTypeItemDelegate(m_table));
    // No row exists yet, so the add button starts disabled.
    checkEnableButtons();

    connect(m_model, &DeviceSearchModel::deviceChecked, this, &DeviceSearchDialog::checkEnableButtons);
    connect(title.closeButton, &QPushButton::clicked, this, &DeviceSearchDialog::reject);
    connect(m_closeButton2, &QPushButton::clicked, this, &DeviceSearchDialog::reject);
    connect(m_addButton, &QPushButton::clicked, this, &DeviceSearchDialog::addChecked);
    connect(m_refreshButton, &QPushButton::clicked, this, &DeviceSearchDialog::search);
    // Queued because search() blocks in the panel's loop: called directly, it would hold up
    // showEvent() and whoever shows the dialog.
    connect(this, &DeviceSearchDialog::showed, this, &DeviceSearchDialog::search, Qt::QueuedConnection);
    // After the model's own connection: a report is in the table before the panel closes.
    if (Client* client = QuorelApplication::client()) {
        connect(client, &RsClient::serverFound, this, &DeviceSearchDialog::stopSearch, Qt::QueuedConnection);
    }
    connect(m_table, &QTableView::customContextMenuRequested, this, &DeviceSearchDialog::showContextMenu);
}

void DeviceSearchDialog::retranslate()
{
    m_titleLabel->setText(tr("SEARCH DEVICE"));
    m_refreshButton->setText(tr("Refresh"));
    m_addButton->setText(tr("Add Selected devices"));
    m_closeButton2->setText(tr("Close"));
}

void DeviceSearchDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The table's titles and status words are the model's, translated when asked.
        announceRetranslated(*m_model);
    }
}

// Every show event starts a new search, not only the first.
void DeviceSearchDialog::showEvent(QShowEvent* event)
{
    BaseDialog::showEvent(event);
    emit showed();
}

void DeviceSearchDialog::search()
{
    // Emptied before the client is asked, so that the new reports are not mixed with old rows.
    m_model->clear();
    if (Client* client = QuorelApplication::client()) {
        client->SearchServers();
    }
    // m_timerId holds a single id: a timer still running from an earlier search could no longer be
    // killed once it is overwritten.
    stopTimer();
    // A coarse timer may be off by about 5%: with the default of 10000 ms the wait ends after 9.5
    // to 10.5 seconds.
    m_timerId = startTimer(m_searchTimeoutMs, Qt::CoarseTimer);
    // Closed by the first report or the timer; the operator cannot dismiss it. The
    // dialog itself may be gone by the time the panel's loop returns (its owner deleted
    // it meanwhile, which takes the panel along): nothing of it is touched then.
    const QPointer<DeviceSearchDialog> alive(this);
    m_waitPanel->exec();
    if (!alive) {
        return;
    }
    // When a report closed the panel, the timer is still running.
    stopTimer();
}

void DeviceSearchDialog::done(int result)
{
    stopTimer();
    // The panel is up only while search() waits inside exec(). Accepting it lets that call return
    // once this one has unwound.
    if (m_waitPanel->isVisible()) {
        m_waitPanel->accept();
    }
    BaseDialog::done(result);
}

// Any report ends the wait, even one the model filters out, as the two slots are connected
// independently.
void DeviceSearchDialog::stopSearch()
{
    m_waitPanel->accept();
}

void DeviceSearchDialog::stopTimer()
{
    // Does nothing without a running timer, so callers need not check first. The id is reset
    // because Qt can give a killed timer's id to a new one.
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void DeviceSearchDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && m_timerId != 0) {
        // Timers started by startTimer() repeat until killed.
        stopTimer();
        m_waitPanel->accept();
    }
}

void DeviceSearchDialog::checkEnableButtons()
{
    m_addButton->setEnabled(!m_model->checkedDevices().isEmpty());
}

void DeviceSearchDialog::addChecked()
{
    Client* client = QuorelApplication::client();
    // Each device is a copy, so the name filled in below does not show in the table.
    for (ServerConnectionInfoEx device : m_model->checkedDevices()) {
        device.SetConnectionMethod(CONNECTION_METHOD_IP);
        // An unnamed recorder is listed under its address.
        if (device.name.empty()) {
            device.name = device.address;
        }
        if (client) {
            client->AddServer(device);
        }
    }
    accept();
}

void DeviceSearchDialog::showContextMenu(QPoint point)
{
    // The point is only checked, not used as a position: it is relative to the table, while the
    // menu opens at the cursor on the screen.
    if (point.isNull()) {
        return;
    }
    const QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid()) {
        return;
    }
    // Copied before the menu opens: its loop goes on delivering reports, so the record must not
    // depend on an index any more. Any cell of the row will do, as the role ignores the column.
    const ServerConnectionInfoEx device =
        selected.first().data(DeviceSearchModel::CONNECTION_ROLE).value<ServerConnectionInfoEx>();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("subMenu"));
    QAction* copyIp = menu.addAction(tr("Copy IP"));
    QAction* copyP2p = menu.addAction(tr("Copy P2P"));
    QAction* chosen = ModalRunner::exec(menu, QCursor::pos());
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing is chosen when the menu is dismissed.
    if (!chosen || !clipboard) {
        return;
    }
    if (chosen == copyIp) {
        clipboard->setText(QString::fromStdString(device.address));
    } else if (chosen == copyP2p) {
        clipboard->setText(QString::fromStdString(device.p2pId));
    }
}
