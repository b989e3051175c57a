#pragma once

#include "BaseDialog.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for one line of text. The caller's string receives the text only when the
// dialog is accepted.
class InputDialog : public BaseDialog
{
    Q_OBJECT

public:
    InputDialog(QWidget* parent, const QString& title, const QString& label, const QString& text, QString* result,
                int maxLength, bool centerOnParent = true, Qt::WindowFlags flags = Qt::FramelessWindowHint);

public slots:
    void accept() override;
    // OK is enabled exactly when the edit holds text.
    void validate(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();

    QString* m_result;
    QFrame* m_titleFrame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QFrame* m_workFrame = nullptr;
    QLabel* m_dataLabel = nullptr;
    QLineEdit* m_dataEdit = nullptr;
    QFrame* m_buttonFrame = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
