#pragma once

#include "BaseDialog.h"

class QLabel;
class QPushButton;
class QTextEdit;

// Names the application, its version and the licences of the libraries it uses.
class AboutDialog : public BaseDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_versionLabel = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QPushButton* m_okButton = nullptr;
};
