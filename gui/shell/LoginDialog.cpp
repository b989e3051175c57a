/*
 * Shows the login form, passes the typed name and password to the controller and closes once the
 * login succeeds or the user gives up. A failed login leaves the dialog open with the error icon,
 * which the next edit hides again. Each hide resets the form and so empties the password field.
 * The shown signal tells the main window when to show its shadow, and quitRequested tells it to
 * exit after the user confirmed quitting without a login.
 */
#include "LoginDialog.h"

#include "MessageDialog.h"
#include "ModalRunner.h"
#include "QProgressIndicator.h"
#include "ShellForms.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserSession.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTextEdit>

using namespace ShellForms;

namespace {

// A row of the work frame: expanding spacers around the widgets.
QHBoxLayout* centredRow(QFrame* frame, const char* layoutName)
{
    QHBoxLayout* row = new QHBoxLayout(frame);
    row->setObjectName(QLatin1String(layoutName));
    setMargins(row, 3, 3);
    // Only the leading spacer is added here. Each caller appends its widgets and then an equal
    // spacer of its own; without that one the widgets would end up at the right edge.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

}  // namespace

LoginDialog::LoginDialog(boost::shared_ptr<UiController> controller, QWidget* parent)
    : BaseDialog(parent, true, Qt::FramelessWindowHint), m_controller(std::move(controller))
{
    setupUi();
    setMovable(true);

    // The title frame's cursor is inherited by its children, so the close button needs its own
    // arrow.
    m_titleFrame->setCursor(Qt::SizeAllCursor);
    m_closeButton->setCursor(Qt::ArrowCursor);
    // A default name goes in before textChanged is connected, so validate does not run for it and
    // the button is enabled by hand on the next line.
    m_loginEdit->setText(QStringLiteral("admin"));
    m_loginButton->setEnabled(true);
    m_loginButton->setDefault(true);
    m_messageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_waitingIndicator->setColor(QColor(QStringLiteral("#1692e8")));
    m_waitingIndicator->setAnimationDelay(60);
    m_waitingIndicator->hide();
    // Also runs before the connections, so clearing the password here triggers nothing; in
    // hideEvent the same clearing passes through validate whenever a password was typed.
    reset();

    connect(m_closeButton, &QPushButton::clicked, this, &LoginDialog::reject);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginDialog::login);
    connect(m_loginEdit, &QLineEdit::textChanged, this, &LoginDialog::validate);
    connect(m_passEdit, &QLineEdit::textChanged, this, &LoginDialog::validate);

    loadStyleSheet(skinPath + QStringLiteral("/styles/logindialog.css"));
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::setupUi()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("LoginDialog"));
    }
    resize(677, 592);
    setSizeGripEnabled(false);

    QVBoxLayout* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(3);
    column->setContentsMargins(10, 10, 10, 20);

    m_titleFrame = styledFrame(this, "titleFrame");
    QHBoxLayout* titleRow = new QHBoxLayout(m_titleFrame);
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    setMargins(titleRow, 0, 0);
    m_waitingIndicator = new QProgressIndicator(m_titleFrame);
    m_waitingIndicator->setObjectName(QStringLiteral("waitingIndicator"));
    titleRow->addWidget(m_waitingIndicator);
    m_errorIcon = new QLabel(m_titleFrame);
    m_errorIcon->setObjectName(QStringLiteral("errorIcon"));
    titleRow->addWidget(m_errorIcon);
    titleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_title = new QLabel(m_titleFrame);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(m_title);
    titleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeFrame = styledFrame(m_titleFrame, "closeFrame", nullptr, QFrame::Raised);
    QVBoxLayout* closeColumn = new QVBoxLayout(m_closeFrame);
    closeColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    setMargins(closeColumn, 0, 0);
    m_closeButton = classButton(m_closeFrame, "closeButton", "CloseButton");
    closeColumn->addWidget(m_closeButton);
    closeColumn->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    titleRow->addWidget(m_closeFrame);
    column->addWidget(m_titleFrame);

    m_workFrame = styledFrame(this, "workFrame", nullptr, QFrame::Raised);
    m_workFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QVBoxLayout* work = new QVBoxLayout(m_workFrame);
    work->setObjectName(QStringLiteral("verticalLayout_3"));
    setMargins(work, 3, 3);
    work->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_messageText = new QTextEdit(m_workFrame);
    m_messageText->setObjectName(QStringLiteral("messageText"));
    m_messageText->setReadOnly(true);
    m_messageText->hide();
    work->addWidget(m_messageText);

    m_credentialsFrame = styledFrame(m_workFrame, "credentialsFrame", nullptr, QFrame::Raised);
    QVBoxLayout* credentials = new QVBoxLayout(m_credentialsFrame);
    credentials->setObjectName(QStringLiteral("verticalLayout_2"));
    setMargins(credentials, 6, 0);

    m_userFrame = styledFrame(m_credentialsFrame, "userFrame");
    QHBoxLayout* userRow = centredRow(m_userFrame, "horizontalLayout_3");
    m_loginLabel = new QLabel(m_userFrame);
    m_loginLabel->setObjectName(QStringLiteral("loginLabel"));
    m_loginLabel->setProperty("class", QStringLiteral("Text"));
    userRow->addWidget(m_loginLabel);
    m_loginEdit = new QLineEdit(m_userFrame);
    m_loginEdit->setObjectName(QStringLiteral("loginEdit"));
    m_loginEdit->setProperty("class", QStringLiteral("LoginEdit"));
    userRow->addWidget(m_loginEdit);
    userRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_loginLabel->setBuddy(m_loginEdit);
    credentials->addWidget(m_userFrame);

    m_passFrame = styledFrame(m_credentialsFrame, "passFrame");
    QHBoxLayout* passRow = centredRow(m_passFrame, "horizontalLayout_4");
    m_passLabel = new QLabel(m_passFrame);
    m_passLabel->setObjectName(QStringLiteral("passLabel"));
    m_passLabel->setProperty("class", QStringLiteral("Text"));
    passRow->addWidget(m_passLabel);
    m_passEdit = new QLineEdit(m_passFrame);
    m_passEdit->setObjectName(QStringLiteral("passEdit"));
    m_passEdit->setEchoMode(QLineEdit::Password);
    m_passEdit->setProperty("class", QStringLiteral("PasswordEdit"));
    passRow->addWidget(m_passEdit);
    passRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_passLabel->setBuddy(m_passEdit);
    credentials->addWidget(m_passFrame);
    work->addWidget(m_credentialsFrame);

    m_autologinFrame = styledFrame(m_workFrame, "autologinFrame");
    QHBoxLayout* autologinRow = new QHBoxLayout(m_autologinFrame);
    autologinRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    autologinRow->setSpacing(3);
    autologinRow->setContentsMargins(0, 0, 0, 0);
    autologinRow->addItem(new QSpacerItem(517, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_autologinCheck = new QCheckBox(m_autologinFrame);
    m_autologinCheck->setObjectName(QStringLiteral("autologinCheck"));
    m_autologinCheck->setProperty("class", QStringLiteral("Text"));
    m_autologinCheck->setChecked(false);
    autologinRow->addWidget(m_autologinCheck);
    autologinRow->addItem(new QSpacerItem(50, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    work->addWidget(m_autologinFrame);
    work->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_loginFrame = styledFrame(m_workFrame, "loginFrame");
    QHBoxLayout* loginRow = centredRow(m_loginFrame, "horizontalLayout_5");
    m_loginButton = new QPushButton(m_loginFrame);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    loginRow->addWidget(m_loginButton);
    loginRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    work->addWidget(m_loginFrame);
    column->addWidget(m_workFrame);

    // The order is set after every widget has its parent, since setTabOrder needs both widgets in
    // the same window. Focus goes from name to password to the button, so a login can be typed
    // without the mouse.
    setTabOrder(m_loginEdit, m_passEdit);
    setTabOrder(m_passEdit, m_loginButton);
    setTabOrder(m_loginButton, m_messageText);

    retranslateUi();
}

void LoginDialog::retranslateUi()
{
    setWindowTitle(tr("Dialog"));
    m_errorIcon->setText(QString());
    m_title->setText(tr("Login"));
    m_loginLabel->setText(tr("User ID"));
    m_passLabel->setText(tr("Password"));
    m_autologinCheck->setText(tr("AutoLogin"));
    m_loginButton->setText(tr("LOGIN"));
}

// Brings the form back to its starting state for the next showing: password gone, error and
// message hidden, work frame usable. The user name and the automatic login tick stay as they are.
void LoginDialog::reset()
{
    // The plain word, as the form has it until the next language change.
    m_title->setText(QStringLiteral("Login"));
    m_messageText->hide();
    m_passEdit->clear();
    m_workFrame->setEnabled(true);
    m_errorIcon->hide();
}

void LoginDialog::setUserInfo(const UserRecord& user)
{
    if (!m_controller) {
        return;
    }
    m_loginEdit->setText(user.username);
    // The tick is set but not taken away here, so a user without automatic login leaves the box as
    // it was.
    if (user.autologin) {
        m_autologinCheck->setChecked(true);
    }
}

// MainWindow::userSessionUpdated calls this along with its panels; nothing in the dialog depends
// on the session.
void LoginDialog::updateForUserSession(UserSession*)
{
}

void LoginDialog::login()
{
    const QString user = m_loginEdit->text();
    const QString password = m_passEdit->text();
    // False marks a typed login with its password; MainWindow::showLoginDialog passes true and an
    // empty password for the automatic one.
    if (m_controller->login(user, false, password)) {
        // The automatic user is written only after the controller accepted the login, so a
        // mistyped name cannot replace it. An unticked box sends an empty name.
        m_controller->setAutologin(m_autologinCheck->isChecked() ? user : QString());
        accept();
        return;
    }
    // The dialog stays open with what was typed, and validate hides the icon at the next change in
    // either field.
    m_errorIcon->show();
}

void LoginDialog::logout()
{
    m_controller->logout();
}

void LoginDialog::validate(const QString&)
{
    // Only the name is required; an empty password is still sent to the controller.
    m_loginButton->setEnabled(!m_loginEdit->text().isEmpty());
    m_errorIcon->hide();
}

// The close button and Escape both end up here. With a user logged in the dialog just closes;
// otherwise the question decides, and any answer but accepting it keeps the login dialog open.
void LoginDialog::reject()
{
    if (m_controller->userSession()->isLogged()) {
        QDialog::reject();
        return;
    }
    MessageDialog question(window(), [] { return tr("Close Application"); },
                           [] { return tr("Do you want to quit QuorelDirurodo Client?"); }, MessageDialog::KIND_INFO);
    question.setRejectButtonVisible(true);
    question.setRejectButtonText([] { return tr("No"); });
    ModalRunner::exec(question);
    if (question.dialogResult() == MessageDialog::RESULT_ACCEPT) {
        // The dialog is closed before quitRequested goes out. The main window connects that signal
        // queued, so its exit runs after this call has unwound rather than inside the dialog.
        QDialog::reject();
        emit quitRequested();
    }
}

void LoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    emit shown(true);
    // Taken at each show rather than in the constructor, because the title frame has its real size
    // only once the layout has run.
    setDragArea(QRect(QPoint(0, 0), m_titleFrame->size()));
}

void LoginDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closing the dialog always passes a hide, so the typed password does not wait in the field
    // for the next showing.
    reset();
    emit shown(false);
}

void LoginDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
}
