/*
 * Shows the configured recorders in a table and leads the operator from there to the search, the
 * edit form and the deletion. Adding, editing, deleting and searching each ask mayManage for the
 * right before anything is opened or changed. The table stands on a sort proxy over the model, and
 * a row hands over its whole ServerInfo through SERVER_ROLE, so no index has to be mapped back to
 * the source. The selection decides which buttons are enabled and which recorders an action gets.
 */
#include "DeviceConnectionsDialog.h"

#include "Client.h"
#include "DeviceConnectionsEditDialog.h"
#include "DeviceConnectionsModel.h"
#include "DeviceDialogForms.h"
#include "DeviceSearchDialog.h"
#include "Logging.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "QuorelApplication.h"
#include "SkinPaths.h"
#include "Translations.h"
#include "UiController.h"

#include <QEvent>
#include <QSortFilterProxyModel>

#include <boost/shared_ptr.hpp>

using namespace DeviceDialogForms;

DeviceConnectionsDialog::DeviceConnectionsDialog(QWidget* parent, const ServerInfo& device,
                                                 boost::weak_ptr<UiController> controller)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_controller(controller)
    , m_searchTimeoutMs(DeviceSearchDialog::DEFAULT_SEARCH_TIMEOUT_MS)
{
    // The sheet comes before the form: a table built under the main window's sheet keeps
    // its header unstyled and squashed when the dialog's own sheet only follows.
    loadStyleSheet(skinPath + QStringLiteral("/styles/devices.css"));
    const TableDialog form = tableDialog(this, "DeviceConnectionsDialog", QSize(670, 202), 0, 0);
    const TablePart& part = form.part;
    const ShellForms::TitleBar& title = form.title;
    m_titleLabel = title.label;
    m_table = part.table;
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_searchButton = standardButton(part, "searchButton");
    m_addButton = standardButton(part, "addButton");
    m_editButton = standardButton(part, "editButton");
    m_deleteButton = standardButton(part, "deleteButton");
    m_closeButton2 = standardButton(part, "closeButton2");
    retranslate();

    m_model = new DeviceConnectionsModel(m_table);
    QSortFilterProxyModel* proxy = new QSortFilterProxyModel(m_table);
    proxy->setSourceModel(m_model);
    // setModel gives the view its selection model. The first checkEnableButtons and the
    // selectionChanged connection below both use it, so they must come after this line; a later
    // setModel would need the connection made again.
    m_table->setModel(proxy);
    checkEnableButtons();
    setSectionWidths(m_table, {200, 200, 60, 200, 140});

    connect(title.closeButton, &QPushButton::clicked, this, &DeviceConnectionsDialog::reject);
    connect(m_closeButton2, &QPushButton::clicked, this, &DeviceConnectionsDialog::reject);
    connect(m_addButton, &QPushButton::clicked, this, &DeviceConnectionsDialog::add);
    connect(m_editButton, &QPushButton::clicked, this, QOverload<>::of(&DeviceConnectionsDialog::edit));
    connect(m_deleteButton, &QPushButton::clicked, this, &DeviceConnectionsDialog::remove);
    connect(m_searchButton, &QPushButton::clicked, this, &DeviceConnectionsDialog::search);
    connect(m_table, &QTableView::doubleClicked, this, QOverload<>::of(&DeviceConnectionsDialog::edit));
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeviceConnectionsDialog::checkEnableButtons);
    connect(m_table, &QTableView::customContextMenuRequested, this, &DeviceConnectionsDialog::showContextMenu);
    // Queued, so the signal emitted at the end of this constructor opens the edit form only once
    // an event loop runs, not while the dialog is still being built. The queue keeps a copy of the
    // argument, so ServerInfo must be known to Qt's type system.
    connect(this, &DeviceConnectionsDialog::created, this, QOverload<ServerInfo>::of(&DeviceConnectionsDialog::edit),
            Qt::QueuedConnection);

    if (!device.GetEndpoint().empty()) {
        emit created(device);
    }
}

// Runs in the constructor and again at each language change. A caption set anywhere else would
// keep the language it was built in.
void DeviceConnectionsDialog::retranslate()
{
    m_titleLabel->setText(tr("MANAGE DEVICE CONNECTIONS"));
    m_searchButton->setText(tr("SEARCH"));
    m_addButton->setText(tr("Add Manually"));
    m_editButton->setText(tr("Edit"));
    m_deleteButton->setText(tr("Delete"));
    m_closeButton2->setText(tr("Close"));
}

void DeviceConnectionsDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The table's titles and status words are the model's, translated when asked.
        announceRetranslated(*m_model);
    }
}

// The right is read anew at each call, so a logout or a changed right counts from the next action
// on, even while the dialog stays open. A controller that is gone means refusal as well.
bool DeviceConnectionsDialog::mayManage(const char* action) const
{
    const boost::shared_ptr<UiController> controller = m_controller.lock();
    if (controller && controller->userSession() && controller->userSession()->isLogged()
        && controller->userSession()->userRights().devices) {
        return true;
    }
    Logger::Log(LOG_WARN, "DeviceConnectionsDialog", "%s refused: the logged-in user lacks the device right", action);
    return false;
}

void DeviceConnectionsDialog::checkEnableButtons()
{
    // selectedRows counts only rows selected across all their columns. With one row both buttons
    // are on, with three only Delete, with none neither.
    const int rows = m_table->selectionModel()->selectedRows().size();
    m_editButton->setEnabled(rows == 1);
    m_deleteButton->setEnabled(rows >= 1);
}

void DeviceConnectionsDialog::runEditForm(bool editMode, const ServerInfo& device)
{
    DeviceConnectionsEditDialog form(this, editMode, device, m_controller);
    ModalRunner::exec(form);
    // The selection goes whether the form was saved or cancelled; the change signal then turns
    // Edit and Delete off until a row is picked again.
    m_table->clearSelection();
}

void DeviceConnectionsDialog::add()
{
    if (mayManage("Adding a device")) {
        runEditForm(false, ServerInfo());
    }
}

// Serves the Edit button and a double click. The model answers SERVER_ROLE with the same record in
// every column, so the first selected cell is enough.
void DeviceConnectionsDialog::edit()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !mayManage("Editing a device")) {
        return;
    }
    runEditForm(true, selected.first().data(DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>());
}

void DeviceConnectionsDialog::edit(ServerInfo device)
{
    if (mayManage("Editing a device")) {
        runEditForm(true, device);
    }
}

void DeviceConnectionsDialog::remove()
{
    // The endpoints are copied out before the question appears. While it is open its event loop
    // still delivers the client's updates, which may remove or add rows, so indexes kept until the
    // answer could point to other recorders.
    QStringList endpoints;
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows()) {
        endpoints.append(
            QString::fromStdString(row.data(DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>().GetEndpoint()));
    }
    if (endpoints.isEmpty() || !mayManage("Deleting devices")) {
        return;
    }
    // For a single recorder the joined text is just its endpoint; two give "a,\nb", one to a line.
    const QString joined = endpoints.join(QStringLiteral(",\n"));
    const QString text = endpoints.size() == 1 ? tr("Do you really want to delete the device %1?").arg(joined)
                                               : tr("Do you really want to delete the next devices:\n %1?").arg(joined);
    MessageDialog question(this, tr("Delete device"), text, MessageDialog::KIND_DELETE);
    ModalRunner::exec(question);
    // A box that was never answered (result 0) is no consent either.
    const int answer = question.dialogResult();
    if (answer == MessageDialog::RESULT_REJECT || answer == MessageDialog::RESULT_NONE) {
        return;
    }
    // Stored first: a deletion the database refused (told) leaves the recorder in the client.
    const boost::shared_ptr<UiController> controller = m_controller.lock();
    for (const QString& endpoint : endpoints) {
        if (controller) {
            controller->deleteDevice(endpoint.toStdString());
        } else if (Client* client = QuorelApplication::client()) {
            // Without a controller there is nobody to store the deletion, and the client is told
            // directly.
            client->RemoveServer(endpoint.toStdString(), true);
        }
    }
    m_table->clearSelection();
}

void DeviceConnectionsDialog::search()
{
    if (!mayManage("Searching devices")) {
        return;
    }
    DeviceSearchDialog dialog(m_model->servers(), this, m_searchTimeoutMs);
    ModalRunner::exec(dialog);
}

void DeviceConnectionsDialog::showContextMenu(QPoint)
{
}
