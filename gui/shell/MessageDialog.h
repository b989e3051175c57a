#pragma once

#include "BaseDialog.h"

#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The one message and confirmation box. The kind chooses the buttons, their alignment
// and the dialog's object name, by which the style sheets give each kind its look.
// Callers run it (ModalRunner::exec) and then read dialogResult(). Its own words and
// the caller's words given as Words follow a change of the interface language while
// it is open; texts given as plain strings (names, errors from outside) stay as given.
class MessageDialog : public BaseDialog
{
    Q_OBJECT

public:
    enum Kind { KIND_INFO = 0, KIND_WARNING = 1, KIND_ERROR = 2, KIND_SAVE = 3, KIND_DELETE = 4 };
    enum Result { RESULT_NONE = 0, RESULT_ACCEPT = 1, RESULT_REJECT = 2, RESULT_DISCARD = 3, RESULT_DESTRUCT = 4 };

    // The caller's words in the language in use: its tr() call, made again at every
    // language change, so the box keeps saying what the caller means.
    using Words = std::function<QString()>;

    MessageDialog(QWidget* parent, const QString& title, const QString& text, int kind);
    MessageDialog(QWidget* parent, const Words& title, const Words& text, int kind);

    int dialogResult() const { return m_result; }

    // For a message that may be long (a file's path, a server's error): the box grows
    // until all of its wrapped lines show. Boxes of a set size keep it.
    void growToMessage();

    void setAcceptButtonText(const QString& text);
    void setRejectButtonText(const QString& text);
    void setDiscardButtonText(const QString& text);
    void setDestructButtonText(const QString& text);
    void setAcceptButtonText(const Words& text);
    void setRejectButtonText(const Words& text);
    void setDiscardButtonText(const Words& text);
    void setDestructButtonText(const Words& text);
    void setAcceptButtonVisible(bool visible);
    void setRejectButtonVisible(bool visible);
    void setDiscardButtonVisible(bool visible);
    void setDestructButtonVisible(bool visible);
    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setTitle(const Words& title);
    void setMessage(const Words& message);
    void setMessageAlignment(Qt::Alignment alignment);
    void setButtonsAlignment(Qt::Alignment alignment);

public slots:
    void reject() override;
    void accept() override;
    void destruct();
    void discard();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    // Shows every text in the language in use.
    void retranslate();

    int m_result = RESULT_NONE;
    QFrame* m_titleFrame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QFrame* m_workFrame = nullptr;
    QFrame* m_messageFrame = nullptr;
    QLabel* m_dialogIcon = nullptr;
    QLabel* m_messageLabel = nullptr;
    QFrame* m_buttonFrame = nullptr;
    QHBoxLayout* m_buttonLayout = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_destructButton = nullptr;
    QPushButton* m_discardButton = nullptr;
    QPushButton* m_rejectButton = nullptr;
    Words m_titleWords;
    Words m_messageWords;
    Words m_acceptWords;
    Words m_rejectWords;
    Words m_discardWords;
    Words m_destructWords;
};
