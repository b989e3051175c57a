/*
 * Collects a name, a password and an e-mail address and hands them to the controller, either as a
 * new user or over an existing one. The constructor builds the widgets, fills them and only then
 * connects the signals. From there each text change reruns checkFields, whose result enables or
 * disables the OK button. The controller receives passwords only as hashes, and in edit mode a
 * placeholder stands for the stored hash until a password field gets the focus. Saving reads the
 * fields first; done() empties the password fields afterwards.
 */
#include "UserEditDialog.h"

#include "Logging.h"
#include "ShellForms.h"
#include "UserDialogForms.h"
#include "UiController.h"
#include "UserAdministration.h"
#include "UserSession.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

using namespace ShellForms;

namespace {

// Compared case-sensitively. A user of this name can't be renamed: initUi disables the name field
// and saveEditedUser ignores its text.
const QString kAdmin = QStringLiteral("admin");
// Fills both password fields while the stored password is kept. Whether it is showing is told by
// m_placeholderShown and not by comparing texts, so ten typed asterisks count as a real password.
const QString kPlaceholder = QStringLiteral("**********");

}  // namespace

// The controller is locked once and held for the dialog's lifetime. It is null when the controller
// was already gone, which mayWrite turns into a refusal.
UserEditDialog::UserEditDialog(boost::weak_ptr<UiController> controller, const QStringList& userNames,
                               QWidget* parent, bool editMode, const UserRecord& user)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_editMode(editMode)
    , m_user(user)
    , m_controller(controller.lock())
    , m_otherNames(userNames)
{
    // The order matters: initUi needs the widgets made here and replaces some of their texts. The
    // textChanged connections follow both, so that filling the fields doesn't run validateFields
    // on half-set input; initUi does one check itself at its end.
    setupUi();
    setMovable(false);
    initUi();
    connect(m_closeButton, &QPushButton::clicked, this, &UserEditDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &UserEditDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &UserEditDialog::saveUser);
    for (QLineEdit* edit : {m_nameEdit, m_passEdit, m_pass2Edit, m_emailEdit}) {
        connect(edit, &QLineEdit::textChanged, this, &UserEditDialog::validateFields);
    }
}

UserEditDialog::~UserEditDialog() = default;

// Builds one row, pushed to the right by a leading spacer, and returns the label and the edit
// through the reference parameters. m_workFrame is the parent and must exist before the first
// call; the caller puts the returned frame into a layout.
QFrame* UserEditDialog::fieldRow(const char* frameName, const char* labelName, const char* editName, QLabel*& label,
                                 QLineEdit*& edit, bool textClass)
{
    QFrame* frame = styledFrame(m_workFrame, frameName, "SingleControlFrame");
    QHBoxLayout* row = new QHBoxLayout(frame);
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 10, 0);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label = new QLabel(frame);
    label->setObjectName(QLatin1String(labelName));
    if (textClass) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setProperty("class", QStringLiteral("Text"));
    }
    row->addWidget(label);
    edit = new QLineEdit(frame);
    edit->setObjectName(QLatin1String(editName));
    row->addWidget(edit);
    return frame;
}

void UserEditDialog::setupUi()
{
    setObjectName(QStringLiteral("UserEditDialog"));
    resize(385, 286);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    QVBoxLayout* column = new QVBoxLayout(this);
    setMargins(column, 0, 0);

    const UserDialogForms::IconTitleBar title = UserDialogForms::iconTitleBar(this, 4, false);
    m_titleFrame = title.frame;
    m_titleIcon = title.icon;
    m_titleLabel = title.label;
    m_closeButton = title.closeButton;
    column->addWidget(m_titleFrame);

    m_workFrame = styledFrame(this, "workFrame", "WorkFrame");
    QVBoxLayout* work = new QVBoxLayout(m_workFrame);
    setMargins(work, 0, 0);
    work->addWidget(fieldRow("nameFrame", "nameLabel", "nameEdit", m_nameLabel, m_nameEdit, true));
    work->addWidget(fieldRow("passFrame", "passLabel", "passEdit", m_passLabel, m_passEdit, true));
    work->addWidget(fieldRow("pass2Frame", "pass2Label", "pass2Edit", m_pass2Label, m_pass2Edit, false));
    work->addWidget(fieldRow("emailFrame", "emailLabel", "emailEdit", m_emailLabel, m_emailEdit, true));
    m_passEdit->setEchoMode(QLineEdit::Password);
    m_pass2Edit->setEchoMode(QLineEdit::Password);
    work->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_errorFrame = styledFrame(m_workFrame, "errorFrame");
    QHBoxLayout* errorRow = new QHBoxLayout(m_errorFrame);
    errorRow->setSpacing(3);
    errorRow->setContentsMargins(10, 3, 3, 3);
    m_errorLabel = new QLabel(m_errorFrame);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorRow->addWidget(m_errorLabel);
    work->addWidget(m_errorFrame);
    work->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(m_workFrame, 1);

    m_buttonFrame = styledFrame(this, "buttonFrame", "ButtonFrame");
    QHBoxLayout* buttons = new QHBoxLayout(m_buttonFrame);
    buttons->setSpacing(4);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = classButton(m_buttonFrame, "okButton", "DialogButton");
    m_cancelButton = classButton(m_buttonFrame, "cancelButton", "DialogButton");
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(m_buttonFrame);
    setTabOrder(m_okButton, m_cancelButton);

    retranslateUi();
}

void UserEditDialog::retranslateUi()
{
    setWindowTitle(QString());
    m_titleLabel->setText(QCoreApplication::translate("UserEditDialog", "NEW USER"));
    m_nameLabel->setText(QCoreApplication::translate("UserEditDialog", "Name:"));
    m_passLabel->setText(QCoreApplication::translate("UserEditDialog", "Password:"));
    m_pass2Label->setText(QCoreApplication::translate("UserEditDialog", "Confirm password:"));
    m_emailLabel->setText(QCoreApplication::translate("UserEditDialog", "E-mail:"));
    m_errorLabel->setText(QCoreApplication::translate("UserEditDialog", "Error:"));
    m_okButton->setText(QCoreApplication::translate("UserEditDialog", "OK"));
    m_cancelButton->setText(QCoreApplication::translate("UserEditDialog", "CANCEL"));
}

void UserEditDialog::initUi()
{
    m_titleLabel->setText(m_editMode ? tr("EDIT USER") : tr("ADD USER"));
    m_buttonFrame->layout()->setAlignment(Qt::AlignRight);
    m_okButton->setText(m_editMode ? tr("Save") : tr("Add"));
    m_nameEdit->setMaxLength(MAX_NAME_LENGTH);
    m_passEdit->setMaxLength(MAX_PASSWORD_LENGTH);
    m_pass2Edit->setMaxLength(MAX_PASSWORD_LENGTH);
    m_emailEdit->setMaxLength(MAX_EMAIL_LENGTH);
    m_errorLabel->hide();
    if (m_editMode) {
        m_nameEdit->setText(m_user.username);
        m_nameEdit->setEnabled(m_user.username != kAdmin);
        m_emailEdit->setText(m_user.email);
        setPasswordPlaceholder(true);
        m_passEdit->installEventFilter(this);
        m_pass2Edit->installEventFilter(this);
        // The user's own name must not count as taken. Editing "bob" among "admin" and "bob"
        // leaves only "admin" to collide with, so saving under the unchanged name passes the
        // check.
        m_otherNames.removeAll(m_user.username);
    }
    m_okButton->setEnabled(checkFields());
}

bool UserEditDialog::hasUserName() const
{
    return !m_nameEdit->text().isEmpty();
}

// Runs every test rather than stopping at the first failure, so an empty name together with
// differing passwords shows two lines. Besides returning the verdict it updates the error label,
// which is hidden again as soon as all tests pass.
bool UserEditDialog::checkFields()
{
    QString errors;
    bool valid = true;
    if (m_nameEdit->text().isEmpty()) {
        errors += tr("Username can't be empty\n");
        valid = false;
    }
    // Case counts here: "Bob" is accepted beside an existing "bob".
    if (m_otherNames.contains(m_nameEdit->text(), Qt::CaseSensitive)) {
        errors += tr("This username already exists. Please enter other username\n");
        valid = false;
    }
    if (m_pass2Edit->text() != m_passEdit->text()) {
        errors += tr("Passwords are not equal\n");
        valid = false;
    }
    if (!errors.isEmpty()) {
        m_errorLabel->setText(errors);
    }
    m_errorLabel->setVisible(!valid);
    return valid;
}

void UserEditDialog::validateFields()
{
    m_okButton->setEnabled(checkFields());
}

void UserEditDialog::setPasswordPlaceholder(bool on)
{
    // Keeps a repeated call from wiping typed text. After "abc" is typed into the first field,
    // moving to the second asks for the placeholder's removal again; it is already off, so "abc"
    // stays.
    if (on == m_placeholderShown) {
        return;
    }
    m_placeholderShown = on;
    m_passEdit->setText(on ? kPlaceholder : QString());
    m_pass2Edit->setText(on ? kPlaceholder : QString());
}

bool UserEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The first focus on either password field empties both, since a half-removed placeholder
    // would leave them unequal. The event is passed on, so the field still takes the focus
    // normally. From then on saveEditedUser hashes the typed text instead of keeping the stored
    // password.
    if (m_editMode && event->type() == QEvent::FocusIn && (watched == m_passEdit || watched == m_pass2Edit)) {
        setPasswordPlaceholder(false);
    }
    return QDialog::eventFilter(watched, event);
}

bool UserEditDialog::mayWrite(const char* what) const
{
    // Also refuses a null controller, which is why both save methods call this before they use
    // m_controller.
    return mayAdministerUsers(m_controller.get(), LOG_CLASS, what);
}

bool UserEditDialog::saveEditedUser()
{
    if (!mayWrite("Changing a user")) {
        return false;
    }
    // The stored value already is what gets written, so it goes back as it is; hashing it again
    // would change the user's password. An empty result from either source stops the save.
    const QString password = m_placeholderShown ? m_user.password : UserSession::hashPassword(m_passEdit->text());
    if (password.isEmpty()) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "The new password of a user could not be hashed");
        return false;
    }
    // "admin" keeps its name whatever the field holds.
    const QString name = m_user.username == kAdmin ? kAdmin : m_nameEdit->text();
    // The id ties the record to the existing user, so a changed name is a rename and not a second
    // user.
    if (!m_controller->updateUser(UserRecord(name, password, m_emailEdit->text(), m_user.id))) {
        return false;
    }
    // Reached only once the controller has accepted the record; a refused or failed save leaves
    // m_savedName as it was.
    m_savedName = name;
    return true;
}

bool UserEditDialog::saveNewUser()
{
    if (!mayWrite("Adding a user")) {
        return false;
    }
    const QString password = UserSession::hashPassword(m_passEdit->text());
    if (password.isEmpty()) {
        Logger::Log(LOG_ERROR, LOG_CLASS, "The password of a new user could not be hashed");
        return false;
    }
    // No id exists yet for a new user, so -1 stands in its place.
    if (!m_controller->addUser(UserRecord(m_nameEdit->text(), password, m_emailEdit->text(), -1))) {
        return false;
    }
    m_savedName = m_nameEdit->text();
    return true;
}

void UserEditDialog::saveUser()
{
    // The button may be pressed from code too: invalid input never reaches the database.
    if (checkFields()) {
        if (m_editMode) {
            saveEditedUser();
        } else {
            saveNewUser();
        }
    }
    accept();
}

// Both accept() and reject() end here, so the password text is dropped however the dialog closes.
// saveUser has finished reading the fields by the time its accept() arrives.
void UserEditDialog::done(int result)
{
    m_passEdit->clear();
    m_pass2Edit->clear();
    BaseDialog::done(result);
}

void UserEditDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
}
