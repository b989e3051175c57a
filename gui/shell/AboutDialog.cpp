/*
 * Builds the about box in its constructor: a title bar, a version line, a read-only licence notice
 * and an OK button. The texts come from retranslate, which runs once at construction and again on
 * a language change. The title it sets is only the form's own, so both callers put the product
 * title back afterwards.
 */
#include "AboutDialog.h"

#include "QuorelVersion.h"
#include "ShellForms.h"

#include <QEvent>
#include <QTextEdit>

using namespace ShellForms;

AboutDialog::AboutDialog(QWidget* parent)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("AboutDialog"));
    }
    resize(387, 296);
    // Supplies the title bar and the work area. The work area is filled first and then added to
    // the column, ahead of the buttons, so it stands above them.
    const DialogColumn parts = dialogColumn(this, 2, 3, QFrame::Raised);
    QVBoxLayout* column = parts.column;
    m_titleLabel = parts.title.label;
    m_closeButton = parts.title.closeButton;
    QFrame* work = parts.work;
    QVBoxLayout* workLayout = parts.workLayout;
    m_versionLabel = new QLabel(work);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    workLayout->addWidget(m_versionLabel);
    m_textEdit = new QTextEdit(work);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    // The text can still be selected and copied, just not edited.
    m_textEdit->setReadOnly(true);
    workLayout->addWidget(m_textEdit);
    column->addWidget(work);

    QFrame* buttons = styledFrame(this, "buttonFrame", "ButtonFrame", QFrame::Raised);
    QHBoxLayout* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    setMargins(buttonLayout, 0, 0);
    // This stretch and the one after the button share the free width equally, which keeps the
    // button centred.
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = classButton(buttons, "okButton", "DialogButton");
    m_okButton->setEnabled(true);
    // Makes Enter press OK.
    m_okButton->setDefault(true);
    buttonLayout->addWidget(m_okButton);
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(buttons);

    // Needs all the widgets above and has to run before the two texts set at the end, which it
    // would otherwise overwrite.
    retranslate();

    connect(m_closeButton, &QPushButton::clicked, this, &AboutDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &AboutDialog::accept);

    // Both replace the form's texts as they stand, in every language.
    m_versionLabel->setText(QStringLiteral("Version: %1").arg(QLatin1String(QUOREL_CLIENT_VERSION)));
    m_titleLabel->setText(QStringLiteral("About QuorelDirurodo Client"));
}

// Goes through tr() for its texts, so calling it again picks up the new language. The notice is
// escaped before it is put into the HTML, so a character such as < in a translation shows as text
// and does not become markup.
void AboutDialog::retranslate()
{
    setWindowTitle(tr("AboutDialog"));
    m_titleLabel->setText(tr("About QuorelDirurodo"));
    m_versionLabel->setText(tr("Version:"));
    m_okButton->setText(tr("OK"));
    // The notice names the libraries this build links, with their licences.
    m_textEdit->setHtml(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                                       "\"http://www.w3.org/TR/REC-html40/strict.dtd\">"
                                       "<html><head><meta name=\"qrichtext\" content=\"1\" /></head>"
                                       "<body style=\"font-size:8.25pt;\"><p style=\"font-size:8pt;\">%1</p>"
                                       "</body></html>")
                            .arg(tr("This software uses the libraries Qt 5 under the LGPLv3, Boost under the Boost "
                                    "Software License 1.0, Protocol Buffers under the BSD 3-Clause License, ZeroMQ "
                                    "under the LGPLv3 with a static linking exception, JsonCpp under the MIT License, "
                                    "OpenSSL under the Apache License 2.0 and the PostgreSQL client library under the "
                                    "PostgreSQL License")
                                     .toHtmlEscaped()));
}

void AboutDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The shown title is the product's name, the same in every language.
        const QString title = m_titleLabel->text();
        // Overwrites the title label, so the title is read before this call and written back after
        // it.
        retranslate();
        m_titleLabel->setText(title);
    }
}
