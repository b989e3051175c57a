/*
 * Builds a frameless dialog with a server picker beside a read-only text area, and Export and
 * Close buttons below. The constructor creates the widgets, connects them and then sets the
 * translated texts, which changeEvent sets again when the language changes. A server picked in the
 * explorer reaches requestLog through serverChanged. The dialog gives the picker no model itself,
 * so that signal stays silent until one is set through explorer().
 */
#include "LogDialog.h"

#include "ShellForms.h"
#include "SimpleExplorerPanel.h"

#include <QEvent>
#include <QTextEdit>

using namespace ShellForms;

LogDialog::LogDialog(QWidget* parent)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
{
    // Has to come first: the connections below use the widget pointers, which are null until
    // setupUi fills them.
    setupUi();
    connect(m_closeButton, &QPushButton::clicked, this, &LogDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &LogDialog::accept);
    connect(m_exportButton, &QPushButton::clicked, this, &LogDialog::saveLog);
    retranslate();
    // Replaces the name given in setupUi, so style selectors and look-ups by object name must use
    // "logtext".
    m_textEdit->setObjectName(QStringLiteral("logtext"));
    connect(m_explorer, &SimpleExplorerPanel::serverChanged, this,
            [this](ServerInfo server, bool, bool) { requestLog(server); });
}

void LogDialog::setupUi()
{
    setObjectName(QStringLiteral("LogDialog"));
    resize(857, 807);
    setWindowTitle(QStringLiteral("LogDialog"));
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    setMargins(column, 2, 0);

    const TitleBar title = titleBar(this, QFrame::Raised);
    auto* icon = new QLabel(title.frame);
    icon->setObjectName(QStringLiteral("titleIcon"));
    icon->setProperty("class", QStringLiteral("Icon"));
    // Puts the icon at position 0, left of what titleBar already laid out. The static cast is
    // unchecked and relies on titleBar using a QHBoxLayout for its frame.
    static_cast<QHBoxLayout*>(title.frame->layout())->insertWidget(0, icon);
    m_titleLabel = title.label;
    m_closeButton = title.closeButton;
    column->addWidget(title.frame);

    QFrame* work = styledFrame(this, "workFrame", "WorkFrame", QFrame::Raised);
    auto* workLayout = new QHBoxLayout(work);
    workLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    setMargins(workLayout, 0, 0);
    m_explorer = new SimpleExplorerPanel(work);
    m_explorer->setObjectName(QStringLiteral("explorer"));
    // Fixed makes the picker's sizeHint decide its width, so the text area gets the rest when the
    // picker folds or unfolds.
    m_explorer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    workLayout->addWidget(m_explorer);
    m_textEdit = new QTextEdit(work);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setReadOnly(true);
    workLayout->addWidget(m_textEdit);
    // The log takes the height; the title and the buttons keep theirs.
    column->addWidget(work, 1);

    QFrame* buttons = styledFrame(this, "buttonFrame", "ButtonFrame", QFrame::Raised);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    setMargins(buttonLayout, 0, 0);
    // This spacer and the one after Export share the free width equally, which leaves Export
    // between them and pushes Close to the right edge.
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_exportButton = classButton(buttons, "exportButton", "DialogButton");
    buttonLayout->addWidget(m_exportButton);
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = classButton(buttons, "okButton", "DialogButton");
    m_okButton->setEnabled(true);
    m_okButton->setDefault(true);
    buttonLayout->addWidget(m_okButton);
    column->addWidget(buttons);

    m_titleLabel->setText(tr("Log QuorelDirurodo"));
}

void LogDialog::retranslate()
{
    m_titleLabel->setText(tr("QuorelDirurodo Server Log for Client"));
    m_explorer->setTitle(tr("SELECT SERVER"));
    m_exportButton->setText(tr("Export"));
    m_okButton->setText(tr("Close"));
}

void LogDialog::changeEvent(QEvent* event)
{
    // The base class handles the event first, so the texts set here are the last ones written.
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

// Neither a recorder nor the client keeps a log the dialog could read: the area stays
// as it is.
void LogDialog::requestLog(const ServerInfo&) {}

// With no log shown there is nothing to write out.
void LogDialog::saveLog() {}
