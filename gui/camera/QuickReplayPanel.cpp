/*
 * Builds a column of flat buttons and turns a click into a request for a number of seconds back.
 * The user's settings are read into each visible button's label and its "seconds" property, and
 * the one click slot reads that property back from whichever button sent the signal. The numbers
 * therefore live on the buttons alone, and a new session takes effect by rewriting them.
 */
#include "QuickReplayPanel.h"

#include "Logging.h"
#include "UiController.h"
#include "UserSession.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

QuickReplayPanel::QuickReplayPanel(boost::weak_ptr<UiController> controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller.lock())
{
    setObjectName(QStringLiteral("QuickReplayPanel"));
    resize(291, 174);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QVBoxLayout* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_buttonFrame = new QFrame(this);
    m_buttonFrame->setObjectName(QStringLiteral("buttonFrame"));
    m_buttonFrame->setFrameShape(QFrame::StyledPanel);
    m_buttonFrame->setFrameShadow(QFrame::Raised);
    QVBoxLayout* column = new QVBoxLayout(m_buttonFrame);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QPushButton(m_buttonFrame);
        m_buttons[i]->setObjectName(QStringLiteral("btn0%1").arg(i + 1));
        m_buttons[i]->setFlat(true);
        m_buttons[i]->setProperty("class", QStringLiteral("QuickButton"));
        column->addWidget(m_buttons[i]);
    }
    outer->addWidget(m_buttonFrame);
    // Gives all five buttons a digit first; the interval labels set further down replace the first
    // three, so this must run before them.
    retranslate();

    for (int i = 0; i < column->count(); ++i) {
        if (QPushButton* button = qobject_cast<QPushButton*>(column->itemAt(i)->widget())) {
            connect(button, &QPushButton::clicked, this, &QuickReplayPanel::setRelativeTime);
        }
    }
    // Only three intervals exist as settings, so the last two buttons stay hidden.
    m_buttons[3]->hide();
    m_buttons[4]->hide();
    // With an expired controller or no session the buttons keep their digits and carry no
    // "seconds" property, which a click reads as 0.
    if (m_controller) {
        updateQuickPlaybackIntervals(m_controller->userSession().get());
    }
}

QuickReplayPanel::~QuickReplayPanel() = default;

void QuickReplayPanel::updateForUserSession(UserSession* session)
{
    updateQuickPlaybackIntervals(session);
}

void QuickReplayPanel::updateQuickPlaybackIntervals(UserSession* session)
{
    if (session == nullptr) {
        return;
    }
    const char* const names[] = {"qp_btn_interval1", "qp_btn_interval2", "qp_btn_interval3"};
    for (int i = 0; i < 3; ++i) {
        int seconds = session->setting(QString::fromLatin1(names[i])).toInt();
        // Per-user data: a negative interval would replay the future; the button does nothing.
        if (seconds < 0) {
            Logger::Log(LOG_WARN, LOG_CLASS, "Setting %s is negative (%d): read as 0", names[i], seconds);
            seconds = -1;
        }
        // A stored 30 gives the label "-30 seconds" and the property 30. A stored -30 gives "-0
        // seconds" and the property -1, which the click slot recognises.
        m_buttons[i]->setText(tr("-%1 seconds").arg(qMax(seconds, 0), 0, 10));
        m_buttons[i]->setProperty("seconds", seconds);
    }
}

void QuickReplayPanel::setRelativeTime()
{
    // Sent before the interval is checked, so a click on a button marked -1 still announces itself
    // though no time follows.
    emit triggered();
    QObject* button = sender();
    const int seconds = button != nullptr ? button->property("seconds").toInt() : 0;
    if (seconds < 0) {
        return;
    }
    // Negative values have returned by now; cast to uint, -1 would become a huge interval.
    emit timeRelSelected(static_cast<uint>(seconds));
}

void QuickReplayPanel::retranslate()
{
    setWindowTitle(tr("Frame"));
    for (int i = 0; i < 5; ++i) {
        m_buttons[i]->setText(QString::number(i + 1));
    }
}

void QuickReplayPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
