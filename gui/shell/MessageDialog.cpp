#include "MessageDialog.h"

#include "ShellForms.h"

#include <QCoreApplication>

using namespace ShellForms;

MessageDialog::MessageDialog(QWidget* parent, const QString& title, const QString& text, int kind)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
{
    setupUi();
    m_titleLabel->setText(title);
    m_messageLabel->setText(text);
    m_messageLabel->setAlignment(Qt::AlignLeft);
    m_acceptButton->setText(tr("OK"));
    m_rejectButton->setText(tr("Cancel"));
    m_discardButton->setText(tr("Discard"));
    m_destructButton->setText(tr("Destruct"));

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    switch (kind) {
    case KIND_INFO:
    case KIND_WARNING:
    case KIND_ERROR:
        setObjectName(kind == KIND_INFO ? QStringLiteral("infoDialog")
                                   : kind == KIND_WARNING ? QStringLiteral("warningDialog") : QStringLiteral("errorDialog"));
        m_rejectButton->setVisible(false);
        m_discardButton->setVisible(false);
        m_destructButton->setVisible(false);
        m_buttonLayout->setAlignment(centred);
        break;
    case KIND_SAVE:
        setObjectName(QStringLiteral("saveDialog"));
        m_discardButton->setVisible(false);
        m_destructButton->setVisible(false);
        m_buttonLayout->setAlignment(Qt::AlignRight);
        m_acceptButton->setText(tr("Save"));
        break;
    case KIND_DELETE:
        setObjectName(QStringLiteral("deleteDialog"));
        m_acceptButton->setVisible(false);
        m_discardButton->setVisible(false);
        m_buttonLayout->setAlignment(Qt::AlignRight);
        // The same word in every language.
        m_destructButton->setText(QStringLiteral("Delete"));
        break;
    default:
        break;
    }

    connect(m_closeButton, &QPushButton::clicked, this, &MessageDialog::reject);
    connect(m_rejectButton, &QPushButton::clicked, this, &MessageDialog::reject);
    connect(m_acceptButton, &QPushButton::clicked, this, &MessageDialog::accept);
    connect(m_discardButton, &QPushButton::clicked, this, &MessageDialog::discard);
    connect(m_destructButton, &QPushButton::clicked, this, &MessageDialog::destruct);
}

void MessageDialog::setupUi()
{
    resize(396, 222);
    const DialogColumn parts = dialogColumn(this);
    QVBoxLayout* column = parts.column;
    m_titleFrame = parts.title.frame;
    m_titleLabel = parts.title.label;
    m_closeButton = parts.title.closeButton;
    m_workFrame = parts.work;
    QVBoxLayout* work = parts.workLayout;
    m_messageFrame = styledFrame(m_workFrame, "messageFrame");
    QHBoxLayout* message = new QHBoxLayout(m_messageFrame);
    message->setObjectName(QStringLiteral("horizontalLayout_3"));
    setMargins(message, 12, 11);
    m_dialogIcon = new QLabel(m_messageFrame);
    m_dialogIcon->setObjectName(QStringLiteral("dialogIcon"));
    message->addWidget(m_dialogIcon);
    // Messages quote names and errors from outside: never markup.
    m_messageLabel = plainLabel(new QLabel(m_messageFrame));
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    message->addWidget(m_messageLabel);
    work->addWidget(m_messageFrame);
    work->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(m_workFrame);

    m_buttonFrame = styledFrame(this, "buttonFrame", "ButtonFrame");
    m_buttonLayout = new QHBoxLayout(m_buttonFrame);
    m_buttonLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    setMargins(m_buttonLayout, 0, 0);
    m_acceptButton = classButton(m_buttonFrame, "acceptButton", "DialogButton");
    m_destructButton = classButton(m_buttonFrame, "destructButton", "DialogButtonDestruct");
    m_discardButton = classButton(m_buttonFrame, "discardButton", "DialogButtonDestruct");
    m_rejectButton = classButton(m_buttonFrame, "rejectButton", "DialogButton");
    for (QPushButton* button : {m_acceptButton, m_destructButton, m_discardButton, m_rejectButton}) {
        m_buttonLayout->addWidget(button);
    }
    column->addWidget(m_buttonFrame);

    setWindowTitle(QCoreApplication::translate("ConfirmDialog", "ConfirmDialog"));
    m_titleLabel->setText(QCoreApplication::translate("ConfirmDialog", "DialogName"));
    m_messageLabel->setText(QCoreApplication::translate("ConfirmDialog", "message"));
    m_acceptButton->setText(QCoreApplication::translate("ConfirmDialog", "accept"));
    m_destructButton->setText(QCoreApplication::translate("ConfirmDialog", "destruct"));
    m_discardButton->setText(QCoreApplication::translate("ConfirmDialog", "discard"));
    m_rejectButton->setText(QCoreApplication::translate("ConfirmDialog", "Cancel"));
}

void MessageDialog::setAcceptButtonText(const QString& text) { m_acceptButton->setText(text); }
void MessageDialog::setRejectButtonText(const QString& text) { m_rejectButton->setText(text); }
void MessageDialog::setDiscardButtonText(const QString& text) { m_discardButton->setText(text); }
void MessageDialog::setDestructButtonText(const QString& text) { m_destructButton->setText(text); }
void MessageDialog::setAcceptButtonVisible(bool visible) { m_acceptButton->setVisible(visible); }
void MessageDialog::setRejectButtonVisible(bool visible) { m_rejectButton->setVisible(visible); }
void MessageDialog::setDiscardButtonVisible(bool visible) { m_discardButton->setVisible(visible); }
void MessageDialog::setDestructButtonVisible(bool visible) { m_destructButton->setVisible(visible); }
void MessageDialog::setTitle(const QString& title) { m_titleLabel->setText(title); }
void MessageDialog::setMessage(const QString& message) { m_messageLabel->setText(message); }
void MessageDialog::setMessageAlignment(Qt::Alignment alignment) { m_messageLabel->setAlignment(alignment); }
void MessageDialog::setButtonsAlignment(Qt::Alignment alignment) { m_buttonLayout->setAlignment(alignment); }

void MessageDialog::reject()
{
    m_result = RESULT_REJECT;
    QDialog::reject();
}

void MessageDialog::accept()
{
    m_result = RESULT_ACCEPT;
    QDialog::accept();
}

void MessageDialog::destruct()
{
    m_result = RESULT_DESTRUCT;
    QDialog::accept();
}

void MessageDialog::discard()
{
    m_result = RESULT_DISCARD;
    QDialog::reject();
}
