/*
 * Takes one recorder's connection data from the operator, checks it and hands it to the client. OK
 * runs validateDevice, which turns the fields into m_pendingConnection, asks the client to
 * validate it and holds a modal wait panel open. The answer arrives queued in save, which closes
 * the panel and adds the pending record, after replacing the old one when editing. The type box is
 * hidden and follows the address text; it decides which check applies and whether the text is
 * stored as address or as P2P id.
 */
#include "DeviceConnectionsEditDialog.h"

#include "Client.h"
#include "DeviceDialogForms.h"
#include "QuorelApplication.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "System.h"
#include "UiController.h"
#include "WaitPanel.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

using namespace ShellForms;

namespace {

const int NAME_MAX_LENGTH = 64;
const int ADDRESS_MAX_LENGTH = 127;
// The port's validator ends at five digits, so this limit is never the one that stops the typing.
const int PORT_MAX_LENGTH = 10;
const int ACCOUNT_MAX_LENGTH = 15;
// Recorder accounts are made with generated passwords of some 32 characters; a
// shorter input would cut such a password and the recorder would refuse it.
const int PASSWORD_MAX_LENGTH = 64;
// Positions in the type box. They must match the order in which setupUi and retranslate add the
// entries.
const int TYPE_IP = 0;
const int TYPE_P2P = 1;

QLabel* textLabel(QWidget* parent, const char* name)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // A dynamic property that a style sheet can select on, like the object name above it.
    label->setProperty("class", QStringLiteral("Text"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// One "SingleControlFrame" row: the label, then the input.
QFrame* controlRow(QWidget* parent, QVBoxLayout* column, const char* name, QLabel* label, QWidget* input)
{
    QFrame* row = styledFrame(parent, name, "SingleControlFrame", QFrame::Raised);
    QHBoxLayout* layout = new QHBoxLayout(row);
    setMargins(layout, 4, 0);
    // The inputs are created without a parent and the labels under the work frame; from here the
    // row owns both and deletes them with itself.
    label->setParent(row);
    input->setParent(row);
    layout->addWidget(label);
    layout->addWidget(input);
    column->addWidget(row);
    return row;
}

QLineEdit* lineEdit(const char* name)
{
    QLineEdit* edit = new QLineEdit();
    edit->setObjectName(QLatin1String(name));
    return edit;
}

bool isIpv4Text(const QString& text)
{
    static const QRegularExpression quad(QStringLiteral(
        "^(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}$"));
    return quad.match(text).hasMatch();
}

}  // namespace

DeviceConnectionsEditDialog::DeviceConnectionsEditDialog(QWidget* parent, bool editMode, const ServerInfo& server,
                                                         boost::weak_ptr<UiController> controller)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_editMode(editMode)
    , m_server(server)
    , m_controller(std::move(controller))
    , m_pendingConnection()
    , m_waitPanel(new WaitPanel(this, WaitPanel::KIND_ADDRESS_VALIDATION, QString()))
{
    // The sheet comes before the form, as in the other recorder dialogs.
    loadStyleSheet(skinPath + QStringLiteral("/styles/devices.css"));
    setupUi();
    setMovable(false);

    connect(m_closeButton, &QPushButton::clicked, this, &DeviceConnectionsEditDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &DeviceConnectionsEditDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &DeviceConnectionsEditDialog::validateDevice);
    // Only the address decides the type, so it has its own slot; the other fields merely recheck
    // whether OK may be pressed. The connections stand before the fields are filled, so the
    // setText calls below already run these slots.
    connect(m_ipEdit, &QLineEdit::textChanged, this, &DeviceConnectionsEditDialog::chooseConnectionType);
    for (QLineEdit* edit : {m_nameEdit, m_portEdit, m_loginEdit, m_passEdit}) {
        connect(edit, &QLineEdit::textChanged, this, &DeviceConnectionsEditDialog::validateFields);
    }
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeviceConnectionsEditDialog::validateFields);
    if (Client* client = QuorelApplication::client()) {
        // Queued, so save runs from the event loop that the wait panel spins. An answer emitted
        // inside ValidateServer itself would otherwise come before the panel is open, and nothing
        // would close it afterwards.
        connect(client, &RsClient::serverValidated, this, &DeviceConnectionsEditDialog::save, Qt::QueuedConnection);
    }

    // Initial state.
    m_typeFrame->hide();
    m_nameEdit->setMaxLength(NAME_MAX_LENGTH);
    m_ipEdit->setMaxLength(ADDRESS_MAX_LENGTH);
    m_portEdit->setMaxLength(PORT_MAX_LENGTH);
    m_loginEdit->setMaxLength(ACCOUNT_MAX_LENGTH);
    m_passEdit->setMaxLength(PASSWORD_MAX_LENGTH);
    m_portEdit->setText(QStringLiteral("8080"));
    m_passEdit->setEchoMode(QLineEdit::Password);
    // Limits only which characters can be typed. Underscore and slash pass here but are refused on
    // OK, by the host check as well as by the P2P check.
    m_ipEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9_\\-\\.\\/]+")), m_ipEdit));
    // Admits 1 to 65535 without leading zeros, the longer alternatives covering the top of the
    // range step by step: 65535 can be typed, 65536 and 0 cannot.
    m_portEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(
            QStringLiteral("6553[0-5]|655[0-2]\\d|65[0-4]\\d{2}|6[0-4]\\d{3}|[1-5]\\d{4}|[1-9]\\d{0,3}")),
        m_portEdit));
    if (m_editMode) {
        const ServerConnectionInfoEx& c = m_server.connection;
        const AddressClass addressClass = System::ClassifyAddress(c.address);
        // A record may hold both an address and a P2P id, but the form shows one. A loopback or
        // private address is shown even if there is an id; another address gives way to the id;
        // without an id the address is shown.
        const bool ipPreset = addressClass == ADDRESS_LOOPBACK || addressClass == ADDRESS_PRIVATE || c.p2pId.empty();
        const int item = m_typeCombo->findText(ipPreset ? tr("IP") : tr("P2P"));
        LOG_ASSERT(item != -1);
        m_typeCombo->setCurrentIndex(item);
        m_nameEdit->setText(QString::fromStdString(c.name));
        // isIpType is asked before the text goes in, so the preset above picks the field. Setting
        // the text then runs chooseConnectionType, and the box ends at the type the text itself
        // suggests.
        m_ipEdit->setText(QString::fromStdString(isIpType() ? c.address : c.p2pId));
        m_portEdit->setText(QString::number(c.port));
        // What is stored is shown whole: a form that cut it would save another account.
        const QString login = QString::fromStdString(c.login);
        const QString password = QString::fromStdString(c.password);
        // The limits rise before the texts are set, because a line edit cuts text beyond its
        // limit. A stored login of 20 characters lifts 15 to 20; one of 8 leaves 15.
        m_loginEdit->setMaxLength(std::max(ACCOUNT_MAX_LENGTH, login.size()));
        m_passEdit->setMaxLength(std::max(PASSWORD_MAX_LENGTH, password.size()));
        m_loginEdit->setText(login);
        m_passEdit->setText(password);
    }
    retranslate();
    validateFields();
}

void DeviceConnectionsEditDialog::setupUi()
{
    setObjectName(QStringLiteral("DeviceConnectionsEditDialog"));
    resize(231, 308);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    QVBoxLayout* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    setMargins(column, 0, 0);

    const TitleBar title = DeviceDialogForms::titleBarWithIcon(this);
    static_cast<QHBoxLayout*>(title.frame->layout())->setSpacing(4);
    m_titleLabel = title.label;
    m_closeButton = title.closeButton;
    column->addWidget(title.frame);

    QFrame* work = styledFrame(this, "workFrame", "WorkFrame", QFrame::Raised);
    QVBoxLayout* rows = new QVBoxLayout(work);
    setMargins(rows, 0, 0);
    m_typeCombo = new QComboBox();
    m_typeCombo->setObjectName(QStringLiteral("typeCombo"));
    m_typeCombo->addItems({tr("IP"), tr("P2P")});
    m_nameEdit = lineEdit("nameEdit");
    m_ipEdit = lineEdit("ipEdit");
    m_portEdit = lineEdit("portEdit");
    m_loginEdit = lineEdit("loginEdit");
    m_passEdit = lineEdit("passEdit");
    // One entry for each row, in the order shown from top to bottom. The inputs are held by
    // pointer value and so must exist already, while the labels are made in the loop and written
    // back through the address of their member.
    const struct {
        const char* frame;
        const char* label;
        QLabel** labelMember;
        QWidget* input;
    } controls[] = {
        {"nameFrame", "nameLabel", &m_nameLabel, m_nameEdit},
        {"typeFrame", "typeLabel", &m_typeLabel, m_typeCombo},
        {"ipFrame", "ipLabel", &m_ipLabel, m_ipEdit},
        {"portFrame", "portLabel", &m_portLabel, m_portEdit},
        {"loginFrame", "loginLabel", &m_loginLabel, m_loginEdit},
        {"passFrame", "passLabel", &m_passLabel, m_passEdit},
    };
    for (const auto& c : controls) {
        *c.labelMember = textLabel(work, c.label);
        QFrame* frame = controlRow(work, rows, c.frame, *c.labelMember, c.input);
        // The frame of the type row is kept because the constructor hides the whole row, label
        // included.
        if (c.input == m_typeCombo) {
            m_typeFrame = frame;
        }
    }
    // Why a typed address was not taken; hidden until then.
    m_errorLabel = new QLabel(work);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    // The messages quote what was typed; as plain text, markup in it is shown literally and not
    // rendered.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->hide();
    rows->addWidget(m_errorLabel);
    rows->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    column->addWidget(work);

    QFrame* buttons = styledFrame(this, "buttonFrame", "ButtonFrame", QFrame::Raised);
    QHBoxLayout* buttonRow = new QHBoxLayout(buttons);
    setMargins(buttonRow, 4, 0);
    buttonRow->setAlignment(Qt::AlignRight);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = classButton(buttons, "okButton", "DialogButton");
    m_cancelButton = classButton(buttons, "cancelButton", "DialogButton");
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(buttons);
}

void DeviceConnectionsEditDialog::retranslate()
{
    m_titleLabel->setText(m_editMode ? tr("EDIT DEVICE") : tr("NEW DEVICE"));
    m_nameLabel->setText(tr("Name:"));
    m_typeLabel->setText(tr("IP/P2P:"));
    m_ipLabel->setText(tr("IP/P2P:"));
    m_portLabel->setText(tr("Port:"));
    m_loginLabel->setText(tr("Login:"));
    m_passLabel->setText(tr("Password:"));
    m_okButton->setText(m_editMode ? tr("Save") : tr("Add"));
    m_cancelButton->setText(tr("CANCEL"));
    // Refilling the box would emit index changes and run validateFields in between. The index is
    // read before clear, which resets it to -1, so a language change keeps the chosen type.
    const QSignalBlocker blocker(m_typeCombo);
    const int current = m_typeCombo->currentIndex();
    m_typeCombo->clear();
    m_typeCombo->addItems({tr("IP"), tr("P2P")});
    m_typeCombo->setCurrentIndex(current < 0 ? TYPE_IP : current);
}

void DeviceConnectionsEditDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

bool DeviceConnectionsEditDialog::isIpType() const
{
    // Compares with the translation in use now, so the entries must be refilled whenever the
    // language changes; left in the old language, a translated "IP" would no longer be recognised.
    return m_typeCombo->currentText() == tr("IP");
}

// The password is not asked for here: a recorder may be entered with an empty one.
bool DeviceConnectionsEditDialog::fieldsFilled() const
{
    return !m_ipEdit->text().isEmpty() && !m_portEdit->text().isEmpty() && !m_nameEdit->text().isEmpty()
           && !m_loginEdit->text().isEmpty();
}

// Judges by form alone: the prefix RSV or CHAA in capitals, or exactly 20 characters without a
// dot. "RSV123" counts as an id, "rsv123" does not, and 20 characters with a dot among them are
// taken for a host.
bool DeviceConnectionsEditDialog::isP2pIdText(const QString& text)
{
    return text.startsWith(QLatin1String("RSV")) || text.startsWith(QLatin1String("CHAA"))
           || (text.size() == 20 && !text.contains(QLatin1Char('.')));
}

bool DeviceConnectionsEditDialog::isValidHostText(const QString& text)
{
    if (isIpv4Text(text)) {
        return true;
    }
    // A host name: dot-separated labels of letters, digits and inner hyphens; a name
    // of numbers only would be a malformed address.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QStringList labels = text.split(QLatin1Char('.'));
    if (text.size() > 253 || digits.match(labels.last()).hasMatch()) {
        return false;
    }
    // Each label has 1 to 63 characters: a first one, up to 61 inner ones and a last one. "cam-1"
    // passes; "-cam" does not, nor does the empty label in "a..b" or after a closing dot.
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch()) {
            return false;
        }
    }
    return true;
}

bool DeviceConnectionsEditDialog::isValidP2pIdText(const QString& text)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9]+$"));
    // Both tests are needed: "RSV-1" has the form of an id but fails for its hyphen, while "abc"
    // has the right characters but not the form.
    return isP2pIdText(text) && id.match(text).hasMatch();
}

void DeviceConnectionsEditDialog::chooseConnectionType(QString ip)
{
    {
        // With the signals blocked, validateFields does not run from the box, so the OK button is
        // set by hand below. A changed address also withdraws the last error message.
        const QSignalBlocker blocker(m_typeCombo);
        m_typeCombo->setCurrentIndex(isP2pIdText(ip) ? TYPE_P2P : TYPE_IP);
    }
    m_errorLabel->hide();
    m_okButton->setEnabled(fieldsFilled());
}

// Looks only for empty fields and leaves a shown error in place; what the fields contain is
// checked when OK is pressed.
void DeviceConnectionsEditDialog::validateFields()
{
    m_okButton->setEnabled(fieldsFilled());
}

void DeviceConnectionsEditDialog::showError(const QString& text)
{
    m_errorLabel->setText(text);
    m_errorLabel->show();
}

// The first check that fails shows its message and ends the attempt, leaving m_pendingConnection
// as it was and the form open for correction.
void DeviceConnectionsEditDialog::validateDevice()
{
    if (!fieldsFilled()) {
        return;
    }
    const QString address = m_ipEdit->text();
    const bool ip = isIpType();
    if (ip && !isValidHostText(address)) {
        showError(tr("\"%1\" is neither an IPv4 address nor a host name.").arg(address));
        return;
    }
    if (!ip && !isValidP2pIdText(address)) {
        showError(tr("\"%1\" is not a P2P ID: it holds only letters and digits.").arg(address));
        return;
    }
    bool portOk = false;
    // Checked again although the field has a validator: that binds typing, not setText, so a
    // stored port of 0 can still stand in the field.
    const uint port = m_portEdit->text().toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535) {
        showError(tr("The port must be a number from 1 to 65535."));
        return;
    }
    m_errorLabel->hide();
    const std::string text = address.toStdString();
    // Exactly one of address and P2P id is filled, the other stays empty. The record must be
    // complete before ValidateServer is called, since save compares the answer with it and later
    // stores it.
    m_pendingConnection = ServerConnectionInfoEx(ip ? text : std::string(), static_cast<uint16_t>(port), std::string(),
                                                 ip ? std::string() : text, m_nameEdit->text().toStdString(),
                                                 m_loginEdit->text().toStdString(), m_passEdit->text().toStdString(),
                                                 0, ip ? CONNECTION_METHOD_IP : CONNECTION_METHOD_P2PID);
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    client->ValidateServer(m_pendingConnection);
    // Only the answer closes the panel; Escape does nothing to it.
    m_waitPanel->exec();
}

// The client's signal carries no mark of who asked, so the endpoint tells whether the answer
// belongs to the record sent from here. An empty pending endpoint counts as nothing sent.
void DeviceConnectionsEditDialog::save(ServerConnectionInfoEx info, bool, bool, bool)
{
    m_waitPanel->accept();
    // The server is saved whatever the answer says: its state shows in the tables.
    if (info.GetEndpoint() != m_pendingConnection.GetEndpoint() || m_pendingConnection.GetEndpoint().empty()) {
        return;
    }
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    if (m_editMode) {
        // The form knows nothing of the cameras: the names the operator gave them (read
        // from their rows at the login, or renamed since) go to the new entry, or the
        // recorder's own names would take their place at its next report.
        // The names the recorder reported go along apart from those, for the new login to
        // show until the recorder reports again.
        m_pendingConnection.channelNames = m_server.connection.channelNames;
        m_pendingConnection.reportedChannelNames = m_server.connection.reportedChannelNames;
        // Looked up under the old endpoint, because the typed record may have a new one. The
        // client's record is preferred to the dialog's copy, which dates from the opening of the
        // form and misses a renaming since then.
        if (const boost::shared_ptr<RsServerProxy> proxy =
                client->GetServerProxy(m_server.GetEndpoint(), "DeviceConnectionsEditDialog::save")) {
            // A recorder removed meanwhile answers with an empty record: the names held
            // by the dialog stay then.
            const ServerInfo held = proxy->GetServerInfo();
            if (held.GetEndpoint() == m_server.GetEndpoint()) {
                m_pendingConnection.channelNames = held.connection.channelNames;
                m_pendingConnection.reportedChannelNames = held.connection.reportedChannelNames;
            }
        }
        // An edit the database did not store (told) changes nothing in the client either:
        // the next login would bring the old connection back.
        const boost::shared_ptr<UiController> controller = m_controller.lock();
        // The names must be in the pending record by now, as this call passes it on for storing.
        // On refusal the form stays open and OK can be pressed again.
        if (controller && !controller->replaceDevice(m_server.GetEndpoint(), m_pendingConnection)) {
            showError(tr("The change was not stored: the recorder stays as it was."));
            return;
        }
        // Removal goes by endpoint and so has to precede AddServer: if the edit kept the endpoint,
        // removing afterwards would hit the new entry.
        client->RemoveServer(m_server.GetEndpoint(), true);
    }
    client->AddServer(m_pendingConnection);
    accept();
}
