/*
 * Builds a small prompt with a title, a label and one line edit, and hands the typed text back
 * through a string the caller owns. The constructor lays out the widgets, wires the buttons and
 * then fills in the caller's texts. Closing or cancelling goes to reject and leaves that string
 * alone, while accept writes it before ending the dialog.
 */
#include "InputDialog.h"

#include "ShellForms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

using namespace ShellForms;

InputDialog::InputDialog(QWidget* parent, const QString& title, const QString& label, const QString& text,
                         QString* result, int maxLength, bool centerOnParent, Qt::WindowFlags flags)
    : BaseDialog(parent, centerOnParent, flags)
    , m_result(result)
{
    // setupUi ends in retranslateUi, which writes placeholder texts into the title and the label,
    // so the caller's texts can only be set after it.
    setupUi();
    // The limit is in force before the starting text goes in, so setText cuts a longer one: with
    // maxLength 5, "Camera" shows as "Camer".
    m_dataEdit->setMaxLength(maxLength);
    connect(m_closeButton, &QPushButton::clicked, this, &InputDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &InputDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &InputDialog::accept);
    connect(m_dataEdit, &QLineEdit::textChanged, this, &InputDialog::validate);
    m_titleLabel->setText(title);
    m_dataLabel->setText(label);
    m_dataEdit->setText(text);
    m_dataEdit->selectAll();
}

void InputDialog::setupUi()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("InputDialog"));
    }
    resize(210, 161);
    setSizeGripEnabled(false);
    const DialogColumn parts = dialogColumn(this);
    QVBoxLayout* column = parts.column;
    m_titleFrame = parts.title.frame;
    m_titleLabel = parts.title.label;
    m_closeButton = parts.title.closeButton;
    m_workFrame = parts.work;
    QVBoxLayout* work = parts.workLayout;
    m_dataLabel = plainLabel(new QLabel(m_workFrame));
    m_dataLabel->setObjectName(QStringLiteral("dataLabel"));
    m_dataLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    work->addWidget(m_dataLabel);
    m_dataEdit = new QLineEdit(m_workFrame);
    m_dataEdit->setObjectName(QStringLiteral("dataEdit"));
    work->addWidget(m_dataEdit);
    column->addWidget(m_workFrame);

    m_buttonFrame = styledFrame(this, "buttonFrame", "ButtonFrame");
    QHBoxLayout* buttons = new QHBoxLayout(m_buttonFrame);
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    setMargins(buttons, 0, 0);
    m_okButton = classButton(m_buttonFrame, "okButton", "DialogButton");
    m_okButton->setDefault(true);
    m_cancelButton = classButton(m_buttonFrame, "cancelButton", "DialogButton");
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->setAlignment(Qt::AlignRight);
    column->addWidget(m_buttonFrame);

    retranslateUi();
}

void InputDialog::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("InputDialog", "Dialog"));
    m_titleLabel->setText(QCoreApplication::translate("InputDialog", "DialogName"));
    m_dataLabel->setText(QCoreApplication::translate("InputDialog", "DialogText"));
    m_okButton->setText(QCoreApplication::translate("InputDialog", "OK"));
    m_cancelButton->setText(QCoreApplication::translate("InputDialog", "Cancel"));
}

void InputDialog::accept()
{
    // A null result pointer is allowed and the text is then dropped. Otherwise the string must
    // outlive the dialog's run, and it is written before QDialog::accept so that code reacting to
    // the accepted signal already sees it.
    if (m_result) {
        *m_result = m_dataEdit->text();
    }
    QDialog::accept();
}

void InputDialog::validate(const QString&)
{
    m_okButton->setEnabled(!m_dataEdit->text().isEmpty());
}

void InputDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
}
