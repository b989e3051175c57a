/*
 * Shows the client's users and lets an operator edit one user's common rights and per-channel
 * device rights, and add, edit or remove users. The current list row sets m_currentUserName;
 * changeActiveUser then fills the rights table, the device tree and the address label for that
 * name. An edit in the table or the tree marks the dialog as changed, and saveRightsChanges writes
 * both parts through the controller, reading the channel rights back to confirm them. Loading a
 * user over marked edits discards them, so the question about saving has to come first.
 */
#include "UserSetupDialog.h"

#include "Client.h"
#include "DatabaseManager.h"
#include "DeviceRightsTreeItem.h"
#include "DeviceRightsTreeModel.h"
#include "DeviceRightsTreeView.h"
#include "Logging.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "QuorelApplication.h"
#include "ShellForms.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserAdministration.h"
#include "UserDialogForms.h"
#include "UserEditDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

using namespace ShellForms;

namespace {

// Compared exactly, case included. The rights of this user are shown but locked, are not written
// by saveRightsChanges, and removeUsers skips the name.
const QString kAdmin = QStringLiteral("admin");
// Columns 0 and 1 of the common rights table hold the name and the description; this one holds the
// check box.
const int kCheckColumn = 2;

// The channels of the device that the recorder client holds now, keyed by the stored
// channel uuid text: the names and numbers the recorder reports, as the explorer shows
// them. Empty while the recorder is not logged in.
QHash<QString, DeviceRightsTreeModel::LiveChannel> liveChannels(const DeviceRecord& device)
{
    QHash<QString, DeviceRightsTreeModel::LiveChannel> live;
    Client* client = QuorelApplication::client();
    if (!client) {
        return live;
    }
    const std::string endpoint = device.endpoint().toStdString();
    for (auto it = device.channels.cbegin(); it != device.channels.cend(); ++it) {
        boost::uuids::uuid id;
        // lexical_cast throws on text that is not a uuid. Such a channel is passed over, so one
        // bad key does not cost the other channels their live names.
        try {
            id = boost::lexical_cast<boost::uuids::uuid>(it.key().toStdString());
        } catch (const boost::bad_lexical_cast&) {
            continue;
        }
        // The endpoint is part of the key, so the channel is looked up on this very device. A nil
        // id in the answer means that the client has no such channel, and no entry is made for it.
        const ChannelInfo channel = client->GetChannelById(ChannelFullId(id, endpoint));
        if (channel.id.is_nil()) {
            continue;
        }
        DeviceRightsTreeModel::LiveChannel entry;
        entry.number = static_cast<int>(channel.chan.index());
        entry.name = QString::fromStdString(channel.chan.name());
        live.insert(it.key(), entry);
    }
    return live;
}

// A layout built with a parent installs itself on that widget, and a widget holds one layout. Call
// this or boxColumn once per widget; the result is owned by the parent.
QHBoxLayout* boxRow(QWidget* parent, int spacing, int margin)
{
    QHBoxLayout* row = new QHBoxLayout(parent);
    setMargins(row, spacing, margin);
    return row;
}

QVBoxLayout* boxColumn(QWidget* parent, int spacing, int margin)
{
    QVBoxLayout* column = new QVBoxLayout(parent);
    setMargins(column, spacing, margin);
    return column;
}

}  // namespace

// The weak pointer is locked once and the controller is then held for the life of the dialog. It
// may be null, which is why the loading methods test it. The signals are connected last, so that
// building and filling the widgets does not run the slots.
UserSetupDialog::UserSetupDialog(boost::weak_ptr<UiController> controller, QWidget* parent)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_controller(controller.lock())
{
    // Has to exist before setupUi, which ends in retranslateUi and there calls the model; initUi
    // then gives it to the tree.
    m_devicesModel = new DeviceRightsTreeModel(this);
    // Before the form: under a parent with a sheet of its own (the main window), views
    // built first keep the look they were first given.
    loadStyleSheet(skinPath + QStringLiteral("/styles/usersetup.css"));
    setupUi();
    initUi();
    setChanged(false);

    connect(m_saveBtn, &QPushButton::clicked, this, &UserSetupDialog::saveRightsChanges);
    connect(m_deleteUserBtn, &QPushButton::clicked, this, &UserSetupDialog::removeUsers);
    connect(m_cancelBtn, &QPushButton::clicked, this, &UserSetupDialog::reject);
    connect(m_closeButton, &QPushButton::clicked, this, &UserSetupDialog::reject);
    connect(m_addUserBtn, &QPushButton::clicked, this, &UserSetupDialog::showAddUserDialog);
    connect(m_editUserBtn, &QPushButton::clicked, this, &UserSetupDialog::showEditUserDialog);
    // The current row decides whose rights are shown, while the selection, which may hold several
    // rows, decides who is removed. Hence two signals and two slots.
    connect(m_usersList, &QListWidget::currentTextChanged, this, &UserSetupDialog::changeActiveUser);
    connect(m_usersList, &QListWidget::itemSelectionChanged, this, &UserSetupDialog::updateOperationsAccess);
    connect(m_commonRightsTable, &QTableWidget::itemChanged, this, &UserSetupDialog::selectDependedRights);
    connect(m_devicesModel, &DeviceRightsTreeModel::dataChanged, m_deviceTree, &DeviceRightsTreeView::update);
    // The tree has no save logic of its own: a data change in its model is what marks the user as
    // unsaved.
    connect(m_devicesModel, &DeviceRightsTreeModel::dataChanged, this, &UserSetupDialog::processChangedDevicesRights);
    // The address is the operator's text: a click opens nothing but its mailto.
    connect(m_emailLabel, &QLabel::linkActivated, this, &UserSetupDialog::openEmail);
}

UserSetupDialog::~UserSetupDialog() = default;

// Builds the widgets without their words. The texts are set by retranslateUi at the end, so the
// first display and a later language change run the same code. Rows, columns' widths and the
// tree's model follow in initUi.
void UserSetupDialog::setupUi()
{
    setObjectName(QStringLiteral("UserSetupDialog"));
    resize(830, 545);
    setProperty("class", QStringLiteral("StandardDialog"));
    QVBoxLayout* column = boxColumn(this, 0, 0);

    const UserDialogForms::IconTitleBar title = UserDialogForms::iconTitleBar(this, 6, true);
    m_titleFrame = title.frame;
    m_titleIcon = title.icon;
    m_titleLabel = title.label;
    m_closeButton = title.closeButton;
    column->addWidget(m_titleFrame);

    m_workFrame = styledFrame(this, "workFrame", "WorkFrame");
    QVBoxLayout* work = boxColumn(m_workFrame, 0, 0);
    QFrame* centralFrame = styledFrame(m_workFrame, "centralFrame", "WorkFrame");
    QHBoxLayout* central = boxRow(centralFrame, 0, 0);

    QFrame* usersFrame = styledFrame(centralFrame, "usersFrame");
    QVBoxLayout* users = new QVBoxLayout(usersFrame);
    users->setSpacing(3);
    QFrame* usersTitleFrame = styledFrame(usersFrame, "usersTitleFrame");
    m_usersTitleLabel = new QLabel(usersTitleFrame);
    m_usersTitleLabel->setObjectName(QStringLiteral("usersTitleLabel"));
    boxRow(usersTitleFrame, 0, 0)->addWidget(m_usersTitleLabel);
    users->addWidget(usersTitleFrame);
    QFrame* usersListFrame = styledFrame(usersFrame, "usersListFrame");
    m_usersList = new QListWidget(usersListFrame);
    m_usersList->setObjectName(QStringLiteral("usersList"));
    boxRow(usersListFrame, 0, 0)->addWidget(m_usersList);
    users->addWidget(usersListFrame);
    // The names need little room; the rights take the rest.
    central->addWidget(usersFrame, 1);

    QFrame* rightsFrame = styledFrame(centralFrame, "rightsFrame");
    QVBoxLayout* rights = boxColumn(rightsFrame, 3, 3);
    m_rightsTab = new QTabWidget(rightsFrame);
    m_rightsTab->setObjectName(QStringLiteral("rightsTab"));
    m_rightsTab->setDocumentMode(true);
    // Made without a parent: addTab below hands the page to the tab widget, which then owns it.
    // The same goes for the device page.
    m_commonRightsTab = new QWidget();
    m_commonRightsTab->setObjectName(QStringLiteral("commonRightsTab"));
    QFrame* commonWork = styledFrame(m_commonRightsTab, "commonTabWorkFrame");
    boxColumn(m_commonRightsTab, 3, 3)->addWidget(commonWork);
    m_commonRightsTable = new QTableWidget(commonWork);
    m_commonRightsTable->setObjectName(QStringLiteral("commonRightsTable"));
    m_commonRightsTable->setColumnCount(3);
    m_commonRightsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A row number in this table is also the index of a right. Sorting would move the rows and tie
    // the check boxes to the wrong rights on loading and saving.
    m_commonRightsTable->setSortingEnabled(false);
    boxColumn(commonWork, 3, 3)->addWidget(m_commonRightsTable);
    m_rightsTab->addTab(m_commonRightsTab, QString());
    m_deviceRightsTab = new QWidget();
    m_deviceRightsTab->setObjectName(QStringLiteral("deviceRightsTab"));
    QFrame* deviceWork = styledFrame(m_deviceRightsTab, "deviceTabWorkFrame");
    boxColumn(m_deviceRightsTab, 3, 3)->addWidget(deviceWork);
    m_deviceTree = new DeviceRightsTreeView(deviceWork);
    m_deviceTree->setObjectName(QStringLiteral("deviceTree"));
    boxColumn(deviceWork, 5, 5)->addWidget(m_deviceTree);
    m_rightsTab->addTab(m_deviceRightsTab, QString());
    rights->addWidget(m_rightsTab);
    // Stretch 4 against 1 for the names: of the initial 830 px about 664 go to the rights and 166
    // to the names, as far as the widgets' own size limits allow.
    central->addWidget(rightsFrame, 4);
    work->addWidget(centralFrame, 1);

    QFrame* emailFrame = styledFrame(m_workFrame, "emailFrame");
    m_emailLabel = new QLabel(emailFrame);
    m_emailLabel->setObjectName(QStringLiteral("emailLabel"));
    boxRow(emailFrame, 0, 0)->addWidget(m_emailLabel);
    work->addWidget(emailFrame);

    QFrame* buttonFrame = styledFrame(m_workFrame, "buttonFrame", "ButtonFrame");
    QHBoxLayout* buttons = boxRow(buttonFrame, 0, 0);
    buttons->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_addUserBtn = classButton(buttonFrame, "addUserBtn", "DialogButton");
    m_editUserBtn = classButton(buttonFrame, "editUserBtn", "DialogButton");
    m_deleteUserBtn = classButton(buttonFrame, "deleteUserBtn", "DialogButton");
    m_saveBtn = classButton(buttonFrame, "saveBtn", "DialogButton");
    m_cancelBtn = classButton(buttonFrame, "cancelBtn", "DialogButton");
    const QList<QPushButton*> all = {m_addUserBtn, m_editUserBtn, m_deleteUserBtn, m_saveBtn, m_cancelBtn};
    // Five buttons get four expanding gaps between them, while the fixed 10 px spacers hold the
    // ends. Extra width therefore goes evenly into the gaps.
    for (int i = 0; i < all.size(); ++i) {
        if (i > 0) {
            buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        }
        buttons->addWidget(all.at(i));
    }
    buttons->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    work->addWidget(buttonFrame);
    // The title bar keeps its own height; the work area grows with the dialog.
    column->addWidget(m_workFrame, 1);

    retranslateUi();
    m_rightsTab->setCurrentIndex(0);
}

// Runs at the end of setupUi and again on a language change. It sets the bare title and address
// caption, so a caller that already shows a user must run updateTitle and showEmail afterwards, as
// changeEvent does.
void UserSetupDialog::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("UserSetupDialog", "Dialog"));
    m_titleLabel->setText(QCoreApplication::translate("UserSetupDialog", "USER MANAGEMENT"));
    m_usersTitleLabel->setText(QCoreApplication::translate("UserSetupDialog", "USERNAME"));
    m_rightsTab->setTabText(m_rightsTab->indexOf(m_commonRightsTab),
                            QCoreApplication::translate("UserSetupDialog", "Common Rights"));
    m_rightsTab->setTabText(m_rightsTab->indexOf(m_deviceRightsTab),
                            QCoreApplication::translate("UserSetupDialog", "Device Permissions"));
    m_emailLabel->setText(QCoreApplication::translate("UserSetupDialog", "Email:"));
    m_addUserBtn->setText(QCoreApplication::translate("UserSetupDialog", "Add User"));
    m_editUserBtn->setText(QCoreApplication::translate("UserSetupDialog", "Edit User"));
    m_deleteUserBtn->setText(QCoreApplication::translate("UserSetupDialog", "Delete Users"));
    m_saveBtn->setText(QCoreApplication::translate("UserSetupDialog", "Save"));
    m_cancelBtn->setText(QCoreApplication::translate("UserSetupDialog", "Close"));
    // The sheet's minimum width is that of the shortest words; longer ones (German) get
    // their whole width, and the row, not the words, gives way.
    for (QPushButton* button : {m_addUserBtn, m_editUserBtn, m_deleteUserBtn, m_saveBtn, m_cancelBtn}) {
        button->setMinimumWidth(button->sizeHint().width());
    }
    m_commonRightsTable->setHorizontalHeaderLabels({tr("Right name"), tr("Right description"), tr("Enable")});
    // New words for the rights are no change of a user's rights.
    const QSignalBlocker blocker(m_commonRightsTable);
    // On the first call the table still has no rows and the loop does nothing; initUi creates them
    // with their texts. Later calls only replace the words and leave the check boxes as they are.
    for (int row = 0; row < m_commonRightsTable->rowCount() && row < RIGHT_COUNT; ++row) {
        if (QTableWidgetItem* name = m_commonRightsTable->item(row, 0)) {
            name->setText(rightName(row));
        }
        if (QTableWidgetItem* description = m_commonRightsTable->item(row, 1)) {
            description->setText(rightDescription(row));
        }
    }
    m_devicesModel->retranslate();
}

// Fills and configures the widgets that setupUi made, so it has to run after it. No user is loaded
// here; that waits for showEvent.
void UserSetupDialog::initUi()
{
    m_commonRightsTable->setRowCount(RIGHT_COUNT);
    m_commonRightsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = m_commonRightsTable->horizontalHeader();
    // With the horizontal scroll bar off, the boxes must always be in sight: the
    // description takes what the name and the box leave.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(0, 150);
    header->resizeSection(2, 70);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    {
        // Building the rows is no change of a user's rights.
        const QSignalBlocker blocker(m_commonRightsTable);
        // Row r stands for right r. The same order is used by rightName, rightDescription and the
        // arrays in loadUserRights and saveCommonRights, so a new right has to go to the same
        // place in all of them.
        for (int row = 0; row < RIGHT_COUNT; ++row) {
            auto* name = new QTableWidgetItem(rightName(row));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            auto* description = new QTableWidgetItem(rightDescription(row));
            description->setFlags(description->flags() & ~Qt::ItemIsEditable);
            // No check state is set yet, and a table item without one draws no box. The boxes
            // appear when loadUserRights first runs.
            auto* check = new QTableWidgetItem();
            check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
            m_commonRightsTable->setItem(row, 0, name);
            m_commonRightsTable->setItem(row, 1, description);
            m_commonRightsTable->setItem(row, kCheckColumn, check);
        }
    }

    m_emailLabel->setTextFormat(Qt::RichText);
    // With this on, the label would open links by itself and not emit linkActivated, and the
    // scheme test in openEmail would be passed by.
    m_emailLabel->setOpenExternalLinks(false);
    m_emailLabel->setTextInteractionFlags(m_emailLabel->textInteractionFlags() | Qt::TextSelectableByMouse
                                          | Qt::LinksAccessibleByMouse);
    // Several users can be marked for removal at once; the rights shown are still those of the one
    // current row.
    m_usersList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_saveBtn->setEnabled(false);

    m_deviceTree->setContextMenuPolicy(Qt::NoContextMenu);
    m_deviceTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceTree->setDragEnabled(false);
    m_deviceTree->setAcceptDrops(false);
    m_deviceTree->setDropIndicatorShown(false);
    m_deviceTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deviceTree->setItemsExpandable(true);
    // The model comes before the header calls below: they address columns by number, and those
    // sections exist only once the header has a model with columns.
    m_deviceTree->setModel(m_devicesModel);
    // As in the table: every rights column stays in sight, the names take the rest. A
    // column is as wide as its title in the language shown (at least 70 px), so that a
    // longer word is not cut.
    m_deviceTree->header()->setStretchLastSection(false);
    m_deviceTree->header()->setMinimumSectionSize(70);
    // Relies on the rights columns being numbered without a gap from COL_LIVE to COL_ALL. A column
    // added between them gets the same width rule without a change here.
    for (int c = DeviceRightsTreeModel::COL_LIVE; c <= DeviceRightsTreeModel::COL_ALL; ++c) {
        m_deviceTree->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    m_deviceTree->header()->setSectionResizeMode(DeviceRightsTreeModel::COL_DEVICE, QHeaderView::Stretch);
    m_rightsTab->setCurrentIndex(0);
}

// The macro only marks the words for the translation tools; the lookup happens at each call, so
// the result is in the language set at that moment. The index is a row of the rights table.
QString UserSetupDialog::rightName(int index)
{
    static const char* const names[RIGHT_COUNT] = {
        QT_TRANSLATE_NOOP("UserSetupDialog", "Device management"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Playback"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Export"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "User Setup"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "GUI Setup"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Client Setup"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Multi Monitor"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Audio"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "PTZ"),
    };
    LOG_ASSERT(index >= 0 && index < RIGHT_COUNT);
    return QCoreApplication::translate("UserSetupDialog", names[index]);
}

// Entries follow the order of rightName. The array has a fixed size, so an entry left out would
// still compile and leave a null pointer at the end: add a new right to both lists together.
QString UserSetupDialog::rightDescription(int index)
{
    static const char* const descriptions[RIGHT_COUNT] = {
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to add/remove/setup connected devices"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to playback recorded video, including Quick Playback feature"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to export recorded video from DVR to PC"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to manage client users; access to User Setup dialog"),
        QT_TRANSLATE_NOOP("UserSetupDialog",
                          "Permission to manage view settings and GUI settings in Menu->View window"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to change client language, export path, playback limit"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to create/use multimonitor configuration"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to listen audiostream"),
        QT_TRANSLATE_NOOP("UserSetupDialog", "Permission to manage PTZ devices"),
    };
    LOG_ASSERT(index >= 0 && index < RIGHT_COUNT);
    return QCoreApplication::translate("UserSetupDialog", descriptions[index]);
}

// Builds the title from its parts: with user 'guard' and unsaved edits it reads 'USER MANAGEMENT
// [guard] *'. Without a user the brackets are left out.
void UserSetupDialog::updateTitle()
{
    // Asked each time: the title follows a language change.
    QString title = tr("USER MANAGEMENT");
    if (!m_currentUserName.isEmpty()) {
        title += QStringLiteral(" [") + m_currentUserName + QLatin1Char(']');
    }
    if (m_changed) {
        title += QStringLiteral(" *");
    }
    m_titleLabel->setText(title);
}

// Keeps the flag, the Save button and the star in the title in step. Change the flag through here,
// since setting it directly would leave the other two stale.
void UserSetupDialog::setChanged(bool changed)
{
    m_changed = changed;
    m_saveBtn->setEnabled(changed);
    updateTitle();
}

void UserSetupDialog::setChanged()
{
    setChanged(true);
}

// Clears the mark only. The check boxes and the tree keep what the operator set until a user is
// loaded again.
void UserSetupDialog::doResetAllChanges()
{
    setChanged(false);
}

void UserSetupDialog::processChangedDevicesRights(const QModelIndex&, const QModelIndex&)
{
    setChanged(true);
}

// The users are read anew at each showing. The mark is cleared first, because fillUsersList ends
// in changeActiveUser, which would otherwise ask about edits left from the last showing. The empty
// name selects the first user.
void UserSetupDialog::showEvent(QShowEvent* event)
{
    BaseDialog::showEvent(event);
    setChanged(false);
    fillUsersList(QString());
}

void UserSetupDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // The shown user stays named, with its mark and address.
        updateTitle();
        showEmail();
    }
}

QString UserSetupDialog::loggedInUserName() const
{
    return m_controller ? m_controller->currentUserName() : QString();
}

// The built-in administrator and the user now logged in cannot be removed here. Without a
// controller the logged-in name is empty, so an empty name then counts as protected too.
bool UserSetupDialog::isProtected(const QString& name) const
{
    return name == kAdmin || name == loggedInUserName();
}

// The text says which action is being asked for. Callers use m_controller straight after a true
// answer without testing it again, so true has to imply that there is a controller.
bool UserSetupDialog::mayWrite(const char* what) const
{
    return mayAdministerUsers(m_controller.get(), LOG_CLASS, what);
}

// Rebuilds the list, then loads the selected user by one direct call, since the list's own signals
// are blocked meanwhile. That call asks about unsaved edits if the mark is still set, so showEvent
// and the add and edit dialogs clear it beforehand.
void UserSetupDialog::fillUsersList(const QString& selectName)
{
    {
        // Clearing passes through an empty current row, which is no user to show.
        const QSignalBlocker blocker(m_usersList);
        m_usersList->clear();
        if (m_controller) {
            m_usersList->addItems(m_controller->userNames());
        }
        if (m_usersList->count() > 0) {
            m_usersList->setCurrentRow(userRow(selectName));
        }
    }
    // An empty list has no current item. The empty name passed on then leaves the device tree
    // empty, locks the check boxes and shows no address.
    QListWidgetItem* current = m_usersList->currentItem();
    changeActiveUser(current ? current->text() : QString());
}

// Gives row 0 both for an empty name and for one not in the list, so the result does not tell
// whether the name was found. Row 0 exists only in a filled list, which the caller tests first.
int UserSetupDialog::userRow(const QString& name) const
{
    if (name.isEmpty()) {
        return 0;
    }
    for (int row = 0; row < m_usersList->count(); ++row) {
        QListWidgetItem* item = m_usersList->item(row);
        LOG_ASSERT(item);
        if (item->text() == name) {
            return row;
        }
    }
    return 0;
}

// Taken from the list as shown, not from the database. When a user is edited, that user's own name
// is among them.
QStringList UserSetupDialog::allUserNames() const
{
    QStringList names;
    for (int row = 0; row < m_usersList->count(); ++row) {
        QListWidgetItem* item = m_usersList->item(row);
        LOG_ASSERT(item);
        names.append(item->text());
    }
    return names;
}

// Returns no answer. After a No, or a save that failed, the mark stays set and the caller carries
// on; changeActiveUser then loads the next user over the edits. A caller that must know whether
// the save worked has to look at m_changed.
void UserSetupDialog::askToSaveChanges()
{
    if (!m_changed) {
        return;
    }
    const QString user = m_currentUserName;
    // The texts are passed as functions, so each call translates into the language set at that
    // moment. The user name is captured as a copy.
    MessageDialog question(this, [] { return tr("User Setup"); },
                           [user] { return tr("Do you want to save your changes for user '") + user + QStringLiteral("' ?"); },
                           MessageDialog::KIND_INFO);
    question.setRejectButtonVisible(true);
    question.setRejectButtonText([] { return tr("No"); });
    ModalRunner::exec(question);
    if (question.dialogResult() == MessageDialog::RESULT_ACCEPT) {
        saveRightsChanges();
    }
}

// The question comes first, while m_currentUserName and the widgets still belong to the previous
// user: saveRightsChanges takes the name from the one and the rights from the other. Were the name
// set earlier, the old user's rights would be written to the new one.
void UserSetupDialog::changeActiveUser(const QString& username)
{
    askToSaveChanges();
    m_currentUserName = username;
    updateTitle();
    loadUserRights(username);
    loadUserDevices(username);
    showEmail();
    updateOperationsAccess();
}

void UserSetupDialog::showEmail()
{
    // An empty name would be answered with the logged-in user's address.
    const QString email = m_controller && !m_currentUserName.isEmpty() ? m_controller->userEmail(m_currentUserName)
                                                                       : QString();
    QString text = QStringLiteral("E-mail: ");
    if (!email.isEmpty()) {
        // Shown as text, linked only as a mailto of the encoded address.
        text += QStringLiteral("<a href=\"mailto:%1\" style = \"color: #4EB0F3;\">%2</a>")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(email, "@")), email.toHtmlEscaped());
    }
    m_emailLabel->setText(text);
}

// Shows the stored rights in the check boxes. For an empty name or a failed read the defaults of a
// new record are shown.
void UserSetupDialog::loadUserRights(const QString& username)
{
    const bool isAdmin = username == kAdmin;
    // Read from the database for every user, the logged-in one too: the session keeps
    // the rights of its login until the next one.
    UserRightsRecord rights;
    if (!username.isEmpty() && !DatabaseManager::loadUserRightsByName(username, rights)) {
        rights = UserRightsRecord();
    }
    const bool values[RIGHT_COUNT] = {rights.devices,      rights.playback,    rights.exportRight,
                                      rights.userSetup,    rights.guiSetup,    rights.clientSetup,
                                      rights.multiMonitor, rights.audio,       rights.ptz};
    for (int row = 0; row < RIGHT_COUNT; ++row) {
        QTableWidgetItem* check = m_commonRightsTable->item(row, kCheckColumn);
        LOG_ASSERT(check);
        // The user setup right is locked for everyone: it is shown, and saveCommonRights writes it
        // back as loaded, but it cannot be switched here. For the administrator and for no user
        // the whole column is locked.
        const bool enabled = !isAdmin && !username.isEmpty() && row != RIGHT_USER_SETUP;
        // Changing flags or state makes the table emit itemChanged, which runs
        // selectDependedRights and marks the user as changed. That is why the mark is cleared
        // after the loop and not before it.
        check->setFlags(enabled ? check->flags() | Qt::ItemIsEnabled : check->flags() & ~Qt::ItemIsEnabled);
        check->setCheckState(values[row] ? Qt::Checked : Qt::Unchecked);
    }
    setChanged(false);
}

// Reads the user's devices and rebuilds the tree from them. An unknown name or a failed read
// leaves both the list and the tree empty, with nothing of a partial read kept.
void UserSetupDialog::loadUserDevices(const QString& username)
{
    m_userDevices.clear();
    int id = 0;
    // Only the channel rights are edited here; a password that cannot be read is told to
    // its own user at the login.
    QList<DatabaseManager::UnreadablePassword> untold;
    if (!username.isEmpty() && DatabaseManager::userIdByName(username, id)
        && !DatabaseManager::loadUserDevices(id, m_userDevices, &untold)) {
        m_userDevices.clear();
    }
    m_devicesModel->clear();
    // Devices enter the model in list order. saveDevicesRights relies on it: row d of the tree is
    // taken to be entry d of m_userDevices, so the two must be changed together.
    for (const DeviceRecord& device : qAsConst(m_userDevices)) {
        m_devicesModel->addDevice(device, liveChannels(device));
    }
    // Expanding affects the rows present at the time, so it comes after the last device has been
    // added.
    m_deviceTree->expandAll();
    m_devicesModel->setEditable(username != kAdmin && !username.isEmpty());
}

// Keeps export tied to playback: ticking Export ticks Playback, and clearing Playback clears
// Export. Setting the other box enters this slot again, but a ticked Playback or a cleared Export
// matches neither case, so it ends after one step.
void UserSetupDialog::selectDependedRights(QTableWidgetItem* item)
{
    LOG_ASSERT(item);
    if (item->column() == kCheckColumn) {
        if (item->checkState() == Qt::Checked && item->row() == RIGHT_EXPORT) {
            m_commonRightsTable->item(RIGHT_PLAYBACK, kCheckColumn)->setCheckState(Qt::Checked);
        }
        if (item->checkState() == Qt::Unchecked && item->row() == RIGHT_PLAYBACK) {
            m_commonRightsTable->item(RIGHT_EXPORT, kCheckColumn)->setCheckState(Qt::Unchecked);
        }
    }
    setChanged(true);
}

// Collects the boxes into a record through pointers listed in the row order of loadUserRights.
// Swapping two entries in one of the lists alone would save a right under another's name.
bool UserSetupDialog::saveCommonRights(int userId)
{
    UserRightsRecord rights;
    bool* const fields[RIGHT_COUNT] = {&rights.devices,      &rights.playback, &rights.exportRight,
                                       &rights.userSetup,    &rights.guiSetup, &rights.clientSetup,
                                       &rights.multiMonitor, &rights.audio,    &rights.ptz};
    for (int row = 0; row < m_commonRightsTable->rowCount(); ++row) {
        LOG_ASSERT(row < RIGHT_COUNT);
        *fields[row] = m_commonRightsTable->item(row, kCheckColumn)->checkState() == Qt::Checked;
    }
    return m_controller->updateUserRights(userId, rights);
}

bool UserSetupDialog::saveDevicesRights(int userId)
{
    // Edits go into a copy. m_userDevices takes it over only after the write has been confirmed,
    // so a failure leaves the list as it was loaded.
    QList<DeviceRecord> devices = m_userDevices;
    for (int d = 0; d < m_devicesModel->rowCount(); ++d) {
        const QModelIndex deviceIndex = m_devicesModel->index(d, DeviceRightsTreeModel::COL_DEVICE);
        DeviceRightsTreeItem* deviceItem = m_devicesModel->item(deviceIndex);
        LOG_ASSERT(deviceItem);
        LOG_ASSERT(d < devices.size());
        for (int c = 0; c < deviceItem->childCount(); ++c) {
            DeviceRightsTreeItem* chanItem = deviceItem->child(c);
            LOG_ASSERT(chanItem && !chanItem->channelId().isEmpty());
            auto found = devices[d].channels.find(chanItem->channelId());
            const bool channelExists = found != devices[d].channels.end();
            LOG_ASSERT(channelExists);
            // The row may show the recorder's name rather than the stored one: the uuid
            // alone ties the row to its channel.
            ChannelRecord& chanInfo = found.value();
            // COL_ALL is not read: the record holds the five single rights, and these are what is
            // stored.
            chanInfo.rightLive = chanItem->data(DeviceRightsTreeModel::COL_LIVE).toBool();
            chanInfo.rightPlayback = chanItem->data(DeviceRightsTreeModel::COL_PLAYBACK).toBool();
            chanInfo.rightExport = chanItem->data(DeviceRightsTreeModel::COL_EXPORT).toBool();
            chanInfo.rightAudio = chanItem->data(DeviceRightsTreeModel::COL_AUDIO).toBool();
            chanInfo.rightPtz = chanItem->data(DeviceRightsTreeModel::COL_PTZ).toBool();
        }
    }
    // The read-back runs only if the update itself reported success; both must hold for the save
    // to count.
    if (!m_controller->updateUserChannelRights(userId, devices) || !channelRightsStored(userId, devices)) {
        return false;
    }
    m_userDevices = devices;
    return true;
}

// Reads the user's devices again and compares the five rights of each wanted channel by its
// database id. If channels 4 and 7 were saved and only 4 is found, 7 is logged and the result is
// false. The first mismatch ends the search, so one log line may stand for several channels.
bool UserSetupDialog::channelRightsStored(int userId, const QList<DeviceRecord>& devices) const
{
    // An update that meets no row (a channel removed meanwhile) is no error to the
    // database; what was saved is what can be read back.
    QList<DeviceRecord> stored;
    QList<DatabaseManager::UnreadablePassword> untold;
    if (!DatabaseManager::loadUserDevices(userId, stored, &untold)) {
        return false;
    }
    // One map across the devices: channel ids are taken to be unique for the user, not just within
    // one device.
    QMap<int, ChannelRecord> byId;
    for (const DeviceRecord& device : qAsConst(stored)) {
        for (const ChannelRecord& channel : device.channels) {
            byId.insert(channel.id, channel);
        }
    }
    for (const DeviceRecord& device : devices) {
        for (const ChannelRecord& wanted : device.channels) {
            const auto found = byId.constFind(wanted.id);
            // The test for a missing channel stands first, because the comparisons after it read
            // through the iterator.
            if (found == byId.cend() || found->rightLive != wanted.rightLive
                || found->rightPlayback != wanted.rightPlayback || found->rightExport != wanted.rightExport
                || found->rightAudio != wanted.rightAudio || found->rightPtz != wanted.rightPtz) {
                Logger::Log(LOG_WARN, LOG_CLASS, "The rights of channel %d were not stored", wanted.id);
                return false;
            }
        }
    }
    return true;
}

// Reports success only through the mark: it is cleared when both parts were stored, and each early
// return or failure leaves it as it was. reject() depends on this to decide whether the dialog may
// close.
void UserSetupDialog::saveRightsChanges()
{
    if (!m_changed || m_currentUserName.isEmpty()) {
        return;
    }
    if (!mayWrite("Saving user rights")) {
        return;
    }
    if (m_currentUserName == kAdmin) {
        Logger::Log(LOG_WARN, LOG_CLASS, "The rights of 'admin' are not written");
        return;
    }
    // A result of zero or less is taken as no such user. Nothing is written then, and the edits
    // stay marked.
    const int userId = m_controller->userId(m_currentUserName);
    if (userId <= 0) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Saving rights: user '%s' is not in the database",
                    m_currentUserName.toStdString());
        return;
    }
    // Both parts are written; a failure of either keeps the changes marked unsaved.
    const bool common = saveCommonRights(userId);
    const bool channels = saveDevicesRights(userId);
    if (!common || !channels) {
        Logger::Log(LOG_WARN, LOG_CLASS, "The rights of user '%s' were not all saved", m_currentUserName.toStdString());
        // The changes stay marked and the dialog open: the operator learns why.
        const QString user = m_currentUserName;
        MessageDialog error(this, [] { return tr("User Setup"); },
                            [user] {
                                return tr("The rights of user '%1' were not all saved. A device or channel may "
                                          "have been removed meanwhile: close the dialog without saving and open it "
                                          "again to see the user's current devices.")
                                    .arg(user);
                            },
                            MessageDialog::KIND_ERROR);
        ModalRunner::exec(error);
        return;
    }
    setChanged(false);
}

// Both the Close button and the one in the title bar come here, and QDialog's own handling of
// Escape calls this virtual method too. Unsaved edits lead to three ways out: save and close,
// close without saving, or stay.
void UserSetupDialog::reject()
{
    if (m_changed) {
        const QString user = m_currentUserName;
        MessageDialog question(this, [] { return tr("User Setup"); },
                               [user] {
                                   return tr("Do you want to save your changes for user '") + user
                                          + QStringLiteral("' before closing dialog ?");
                               },
                               MessageDialog::KIND_INFO);
        question.setRejectButtonVisible(true);
        question.setDiscardButtonVisible(true);
        question.setAcceptButtonText([] { return tr("Save and Close"); });
        question.setDiscardButtonText([] { return tr("Close without saving"); });
        question.setRejectButtonText([] { return tr("Cancel"); });
        ModalRunner::exec(question);
        const int answer = question.dialogResult();
        // Cancel leaves everything as it is. An answer that is neither Cancel nor Save falls
        // through to the end and closes the dialog without writing the edits.
        if (answer == MessageDialog::RESULT_REJECT) {
            return;
        }
        if (answer == MessageDialog::RESULT_ACCEPT) {
            saveRightsChanges();
            if (m_changed) {
                // Not saved: the dialog stays open with the changes.
                return;
            }
        }
    }
    setChanged(false);
    // Named with its class, since a plain reject() would call this method again.
    QDialog::reject();
}

// If the new dialog is cancelled, edits for which the operator answered No are still on screen and
// still marked.
void UserSetupDialog::showAddUserDialog()
{
    askToSaveChanges();
    UserEditDialog dialog(m_controller, allUserNames(), this, false, UserRecord());
    if (ModalRunner::exec(dialog) == QDialog::Accepted) {
        // The user saved or declined the edits before the dialog opened. Clearing the mark keeps
        // fillUsersList from asking a second time; it then selects the name just saved.
        setChanged(false);
        fillUsersList(dialog.userName());
    }
}

void UserSetupDialog::showEditUserDialog()
{
    if (m_currentUserName.isEmpty() || !m_controller) {
        return;
    }
    askToSaveChanges();
    // The record is read after the question about saving, just before it is edited. The name may
    // change in the dialog, so the list is refilled with the dialog's name and not with
    // m_currentUserName.
    UserEditDialog dialog(m_controller, allUserNames(), this, true, m_controller->userRecord(m_currentUserName));
    if (ModalRunner::exec(dialog) == QDialog::Accepted) {
        setChanged(false);
        fillUsersList(dialog.userName());
    }
}

// Removes the selected users except the protected ones, which are dropped without a message. With
// 'admin' and 'guard' selected by another user, the question names only 'guard'; with 'admin'
// alone nothing is asked.
void UserSetupDialog::removeUsers()
{
    QStringList names;
    for (QListWidgetItem* item : m_usersList->selectedItems()) {
        if (!isProtected(item->text())) {
            names.append(item->text());
        }
    }
    if (names.isEmpty()) {
        return;
    }
    MessageDialog question(this, [] { return tr("User Setup"); },
                           [names] {
                               return tr("Do you want to remove selected user(s): ") + names.join(QStringLiteral(", "))
                                      + QLatin1Char('?');
                           },
                           MessageDialog::KIND_DELETE);
    question.setRejectButtonVisible(true);
    question.setRejectButtonText([] { return tr("No"); });
    question.setDestructButtonVisible(true);
    question.setDestructButtonText([] { return tr("Remove"); });
    // Leaves Remove and No as the choices. Removal needs the explicit destructive answer; another
    // way out of the question changes nothing.
    question.setAcceptButtonVisible(false);
    ModalRunner::exec(question);
    if (question.dialogResult() != MessageDialog::RESULT_DESTRUCT) {
        return;
    }
    // Without permission the removal is not attempted, and the failure message here is skipped as
    // well.
    if (mayWrite("Removing users") && !m_controller->removeUsers(names)) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Removing users failed");
    }
    // Whatever happened, the list shows what the database holds.
    fillUsersList(QString());
}

// Delete is off only when at most one row is selected and the current user is protected. With two
// or more rows it stays on even if one is protected, because removeUsers filters those out.
void UserSetupDialog::updateOperationsAccess()
{
    m_deleteUserBtn->setEnabled(!(m_usersList->selectedItems().size() <= 1 && isProtected(m_currentUserName)));
}

// Receives the link target of the address label, not the visible text. Strict parsing rejects a
// malformed link instead of repairing it, and a scheme other than mailto is logged without its
// content and not opened.
void UserSetupDialog::openEmail(const QString& email)
{
    const QUrl url(email, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto")) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Not an e-mail link, not opened");
        return;
    }
    QDesktopServices::openUrl(url);
}
