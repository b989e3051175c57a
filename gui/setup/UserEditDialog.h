#pragma once

#include "BaseDialog.h"
#include "DatabaseRecords.h"

#include <QStringList>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UiController;

// Adds a user or edits one: name, password twice and e-mail address. Passwords leave
// the dialog only in their stored (salted, hashed) form; the stored form of an edited
// user is never shown, a placeholder stands in for it until a password field is entered.
class UserEditDialog : public BaseDialog
{
    Q_OBJECT

public:
    UserEditDialog(boost::weak_ptr<UiController> controller, const QStringList& userNames, QWidget* parent,
                   bool editMode, const UserRecord& user);
    ~UserEditDialog() override;

    // The name saved; empty when nothing was saved or the save failed.
    QString userName() const { return m_savedName; }
    bool hasUserName() const;
    // Shows or hides the reasons; true when every field is valid.
    bool checkFields();
    void setPasswordPlaceholder(bool on);

    static const int MAX_NAME_LENGTH = 32;
    static const int MAX_PASSWORD_LENGTH = 15;
    static const int MAX_EMAIL_LENGTH = 64;

public slots:
    void validateFields();
    void saveUser();
    // Every way out empties the password fields.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void initUi();
    QFrame* fieldRow(const char* frameName, const char* labelName, const char* editName, QLabel*& label,
                     QLineEdit*& edit, bool textClass);
    bool saveEditedUser();
    bool saveNewUser();
    bool mayWrite(const char* what) const;

    bool m_editMode;
    UserRecord m_user;
    boost::shared_ptr<UiController> m_controller;
    QString m_savedName;
    bool m_placeholderShown = false;
    QStringList m_otherNames;

    QFrame* m_titleFrame = nullptr;
    QLabel* m_titleIcon = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QFrame* m_workFrame = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_passLabel = nullptr;
    QLineEdit* m_passEdit = nullptr;
    QLabel* m_pass2Label = nullptr;
    QLineEdit* m_pass2Edit = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QFrame* m_errorFrame = nullptr;
    QLabel* m_errorLabel = nullptr;
    QFrame* m_buttonFrame = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
