/*
 * Builds the box once and then drives its texts through stored functions instead of stored
 * strings. The constructor lays out all four buttons, hides those the kind does not use, sets the
 * words and shows them through retranslate(). The setters replace a stored function and refresh
 * its widget at once, while a language change calls the stored functions again. Each closing slot
 * records its own result before it ends the dialog through QDialog, so four outcomes fit over Qt's
 * two.
 */
#include "MessageDialog.h"

#include "ShellForms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>

using namespace ShellForms;

namespace {

// Wraps a plain string as Words that give the same text at every call. The lambda holds its own
// copy, so the caller's string may go away.
MessageDialog::Words fixed(const QString& text)
{
    return [text] { return text; };
}

QString said(const MessageDialog::Words& words)
{
    // Calling an empty std::function throws, so words that were never given show as an empty text
    // instead.
    return words ? words() : QString();
}

// Keeps the words for the next language change and shows them now.
template <typename Widget>
void say(MessageDialog::Words& kept, Widget* widget, const MessageDialog::Words& words)
{
    kept = words;
    widget->setText(said(words));
}

}  // namespace

// Both texts become fixed words, so the other constructor does all the work and a language change
// leaves them as they are.
MessageDialog::MessageDialog(QWidget* parent, const QString& title, const QString& text, int kind)
    : MessageDialog(parent, fixed(title), fixed(text), kind)
{
}

// The button words are lambdas so that tr() runs again at each retranslate(). They are set for all
// four buttons, hidden ones too, because a caller may show a button later.
MessageDialog::MessageDialog(QWidget* parent, const Words& title, const Words& text, int kind)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_titleWords(title)
    , m_messageWords(text)
    , m_acceptWords([] { return tr("OK"); })
    , m_rejectWords([] { return tr("Cancel"); })
    , m_discardWords([] { return tr("Discard"); })
    , m_destructWords([] { return tr("Destruct"); })
{
    // Has to come first: everything below works on the widgets and the button layout it creates.
    setupUi();
    m_messageLabel->setAlignment(Qt::AlignLeft);

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    // Hiding is all that sets the kinds apart in layout: the first three keep only accept,
    // KIND_SAVE keeps accept and reject, KIND_DELETE keeps destruct and reject. Any other value
    // keeps all four.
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
        // Only the stored words change here; the button shows them when retranslate() runs after
        // the switch.
        m_acceptWords = [] { return tr("Save"); };
        break;
    case KIND_DELETE:
        setObjectName(QStringLiteral("deleteDialog"));
        m_acceptButton->setVisible(false);
        m_discardButton->setVisible(false);
        m_buttonLayout->setAlignment(Qt::AlignRight);
        // The same word in every language.
        m_destructWords = fixed(QStringLiteral("Delete"));
        break;
    default:
        break;
    }
    // Replaces the placeholder texts from setupUi(), and must follow the switch to pick up the
    // words chosen there.
    retranslate();

    // The title's close button counts as a rejection, so even a box with only the accept button
    // can end with RESULT_REJECT.
    connect(m_closeButton, &QPushButton::clicked, this, &MessageDialog::reject);
    connect(m_rejectButton, &QPushButton::clicked, this, &MessageDialog::reject);
    connect(m_acceptButton, &QPushButton::clicked, this, &MessageDialog::accept);
    connect(m_discardButton, &QPushButton::clicked, this, &MessageDialog::discard);
    connect(m_destructButton, &QPushButton::clicked, this, &MessageDialog::destruct);
}

// Creates the widgets with placeholder texts and knows nothing of the kind.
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
    // The order of this list is the order of the buttons in the row. Hidden ones take no room in
    // the layout.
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

void MessageDialog::retranslate()
{
    setWindowTitle(QCoreApplication::translate("ConfirmDialog", "ConfirmDialog"));
    m_titleLabel->setText(said(m_titleWords));
    m_messageLabel->setText(said(m_messageWords));
    m_acceptButton->setText(said(m_acceptWords));
    m_rejectButton->setText(said(m_rejectWords));
    m_discardButton->setText(said(m_discardWords));
    m_destructButton->setText(said(m_destructWords));
}

void MessageDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    // Qt sends this event to widgets when a translator is installed or removed, so an open box
    // changes its words on the spot.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void MessageDialog::growToMessage()
{
    // The skin's fonts and margins count in the height: polish before measuring.
    ensurePolished();
    // The message label wraps, so the height depends on the width. Without a layout, or without a
    // height that depends on width, the value is -1 and the size stays. At 396 by 222, a needed
    // height of 300 gives 396 by 300, while 180 changes nothing.
    const int needed = layout() ? layout()->totalHeightForWidth(width()) : -1;
    if (needed > height()) {
        resize(width(), needed);
    }
}

// The plain string setters go through fixed() to the Words overloads, which also drops any
// translated words stored before.
void MessageDialog::setAcceptButtonText(const QString& text) { setAcceptButtonText(fixed(text)); }
void MessageDialog::setRejectButtonText(const QString& text) { setRejectButtonText(fixed(text)); }
void MessageDialog::setDiscardButtonText(const QString& text) { setDiscardButtonText(fixed(text)); }
void MessageDialog::setDestructButtonText(const QString& text) { setDestructButtonText(fixed(text)); }
void MessageDialog::setAcceptButtonText(const Words& text) { say(m_acceptWords, m_acceptButton, text); }
void MessageDialog::setRejectButtonText(const Words& text) { say(m_rejectWords, m_rejectButton, text); }
void MessageDialog::setDiscardButtonText(const Words& text) { say(m_discardWords, m_discardButton, text); }
void MessageDialog::setDestructButtonText(const Words& text) { say(m_destructWords, m_destructButton, text); }
// Overrides the choice made by the kind. retranslate() touches only texts, so this lasts through a
// language change.
void MessageDialog::setAcceptButtonVisible(bool visible) { m_acceptButton->setVisible(visible); }
void MessageDialog::setRejectButtonVisible(bool visible) { m_rejectButton->setVisible(visible); }
void MessageDialog::setDiscardButtonVisible(bool visible) { m_discardButton->setVisible(visible); }
void MessageDialog::setDestructButtonVisible(bool visible) { m_destructButton->setVisible(visible); }
void MessageDialog::setTitle(const QString& title) { setTitle(fixed(title)); }
void MessageDialog::setMessage(const QString& message) { setMessage(fixed(message)); }
void MessageDialog::setTitle(const Words& title) { say(m_titleWords, m_titleLabel, title); }
void MessageDialog::setMessage(const Words& message) { say(m_messageWords, m_messageLabel, message); }
void MessageDialog::setMessageAlignment(Qt::Alignment alignment) { m_messageLabel->setAlignment(alignment); }
void MessageDialog::setButtonsAlignment(Qt::Alignment alignment) { m_buttonLayout->setAlignment(alignment); }

void MessageDialog::reject()
{
    // Stored before QDialog closes the box, so code that runs on its finished signal already sees
    // the result.
    m_result = RESULT_REJECT;
    QDialog::reject();
}

void MessageDialog::accept()
{
    m_result = RESULT_ACCEPT;
    QDialog::accept();
}

// Ends as accepted, so exec() gives the same code as for accept(); only dialogResult() tells the
// two apart.
void MessageDialog::destruct()
{
    m_result = RESULT_DESTRUCT;
    QDialog::accept();
}

// Ends as rejected for QDialog, with RESULT_DISCARD to tell it from a plain cancel.
void MessageDialog::discard()
{
    m_result = RESULT_DISCARD;
    QDialog::reject();
}
