#pragma once

#include "BaseDialog.h"

#include <boost/shared_ptr.hpp>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressIndicator;
class QPushButton;
class QTextEdit;
class UiController;
class UserSession;
struct UserRecord;

// The operator's name and password, and whether that user is logged in automatically
// at the next start. The credentials are checked by the controller; closing without a
// logged-in user asks whether to quit the program.
class LoginDialog : public BaseDialog
{
    Q_OBJECT

public:
    LoginDialog(boost::shared_ptr<UiController> controller, QWidget* parent);
    ~LoginDialog() override;

    // Offers that user again (after the logout of a user with automatic login).
    void setUserInfo(const UserRecord& user);

    virtual void updateForUserSession(UserSession* session);

signals:
    void shown(bool visible);
    void quitRequested();

public slots:
    void reject() override;
    void logout();
    void login();
    // LOGIN is enabled exactly while a user name is entered; typing hides the error.
    void validate(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void reset();

    boost::shared_ptr<UiController> m_controller;
    QFrame* m_titleFrame = nullptr;
    QProgressIndicator* m_waitingIndicator = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_title = nullptr;
    QFrame* m_closeFrame = nullptr;
    QPushButton* m_closeButton = nullptr;
    QFrame* m_workFrame = nullptr;
    QTextEdit* m_messageText = nullptr;
    QFrame* m_credentialsFrame = nullptr;
    QFrame* m_userFrame = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLineEdit* m_loginEdit = nullptr;
    QFrame* m_passFrame = nullptr;
    QLabel* m_passLabel = nullptr;
    QLineEdit* m_passEdit = nullptr;
    QFrame* m_autologinFrame = nullptr;
    QCheckBox* m_autologinCheck = nullptr;
    QFrame* m_loginFrame = nullptr;
    QPushButton* m_loginButton = nullptr;
};
