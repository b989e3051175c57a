/*
 * Builds a titled bar with a close button and four checkable buttons, and turns their clicks into
 * the panel's own signals. Other code acts on those signals and reports back through the check
 * slots, which only change how a button looks. After each click enableCloseButton decides whether
 * there is still something to close. The order of the connections matters, since Qt runs directly
 * connected slots in the order they were made.
 */
#include "ControlPanel.h"

#include "LeftPanel.h"
#include "MainWindow.h"
#include "UiController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

QFrame* panelFrame(QWidget* parent, const char* name)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setProperty("class", QString());
    return frame;
}

QPushButton* toggleButton(QWidget* parent, const char* name)
{
    QPushButton* button = new QPushButton(parent);
    // The object name and the class property give style sheet rules something to match.
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setProperty("class", QStringLiteral("ControlButton"));
    button->setCheckable(true);
    return button;
}

}  // namespace

ControlPanel::ControlPanel(boost::shared_ptr<UiController> controller, QWidget* parent)
    : StylesUpdatableFrame(parent)
    , m_controller(controller)
{
    // A name already set by the base class would be kept.
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("ControlPanel"));
    }
    resize(384, 62);
    setWindowTitle(QStringLiteral("Frame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QVBoxLayout* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    QFrame* titleFrame = panelFrame(this, "titleFrame");
    QHBoxLayout* titleRow = new QHBoxLayout(titleFrame);
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(titleFrame);
    m_title->setObjectName(QStringLiteral("title"));
    // The title's own height hint is ignored, so it does not decide how tall the row is.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_title->setProperty("class", QStringLiteral("TitleMain"));
    titleRow->addWidget(m_title);
    // The expanding spacer takes the free width and pushes the close button to the far end.
    titleRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeButton = new QPushButton(titleFrame);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setProperty("class", QStringLiteral("CloseButton"));
    titleRow->addWidget(m_closeButton);
    column->addWidget(titleFrame);

    QFrame* buttonFrame = panelFrame(this, "buttonFrame");
    QHBoxLayout* buttonRow = new QHBoxLayout(buttonFrame);
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_explorerButton = toggleButton(buttonFrame, "explorerButton");
    m_ptzButton = toggleButton(buttonFrame, "ptzButton");
    m_timeLineButton = toggleButton(buttonFrame, "timeLineButton");
    m_eventButton = toggleButton(buttonFrame, "eventButton");
    for (QPushButton* button : {m_explorerButton, m_ptzButton, m_timeLineButton, m_eventButton}) {
        buttonRow->addWidget(button);
    }
    buttonRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(buttonFrame);
    // Needs the title and all five buttons to exist, so it comes after they are created.
    retranslate();

    for (QPushButton* button : {m_explorerButton, m_ptzButton, m_timeLineButton, m_eventButton}) {
        button->setChecked(false);
    }
    // Hidden explicitly, so showing the panel does not bring it back. Its checked state can still
    // be set and still counts in enableCloseButton.
    m_eventButton->hide();

    // Made first, so listeners hear of the closing before the buttons are cleared.
    connect(m_closeButton, &QPushButton::clicked, this, &ControlPanel::hideAllPanels);
    for (QPushButton* button : {m_explorerButton, m_ptzButton, m_timeLineButton, m_eventButton}) {
        // The close button is not checkable, so its clicked signal carries false and unchecks the
        // four buttons. As setChecked emits no clicked signal, their own toggle signals stay
        // silent.
        connect(m_closeButton, &QPushButton::clicked, button, &QPushButton::setChecked);
    }
    // A checkable button changes state before it emits clicked, so these signals carry the new
    // state.
    connect(m_explorerButton, &QPushButton::clicked, this, &ControlPanel::explorerToggled);
    connect(m_ptzButton, &QPushButton::clicked, this, &ControlPanel::ptzToggled);
    connect(m_timeLineButton, &QPushButton::clicked, this, &ControlPanel::timelineToggled);
    connect(m_eventButton, &QPushButton::clicked, this, &ControlPanel::eventToggled);
    for (QPushButton* button : {m_closeButton, m_explorerButton, m_ptzButton, m_timeLineButton, m_eventButton}) {
        // Connected last: directly connected listeners have then already opened or closed their
        // panels, and enableCloseButton reads the resulting state.
        connect(button, &QPushButton::clicked, this, &ControlPanel::enableCloseButton);
    }
}

// Called at construction and again on a language change, because a text set through tr() does not
// follow a new translator by itself.
void ControlPanel::retranslate()
{
    m_title->setText(tr("CONTROL PANEL"));
    m_closeButton->setText(QString());
    m_explorerButton->setText(tr("EXPLORER"));
    m_ptzButton->setText(tr("PTZ CONTROL"));
    m_timeLineButton->setText(tr("TIMELINE"));
    m_eventButton->setText(tr("EVENTS"));
}

// For callers whose panel changed by other means. Like the three slots below, it emits none of the
// panel's toggle signals, so the report cannot loop back, and it leaves the close button as it
// was.
void ControlPanel::checkExplorerButton(bool checked)
{
    m_explorerButton->setChecked(checked);
}

void ControlPanel::checkPtzButton(bool checked)
{
    m_ptzButton->setChecked(checked);
}

void ControlPanel::checkEventButton(bool checked)
{
    m_eventButton->setChecked(checked);
}

void ControlPanel::checkTimelineButton(bool checked)
{
    m_timeLineButton->setChecked(checked);
}

void ControlPanel::enableCloseButton()
{
    // sender() tells which button was clicked. After the close button all toggles are off, so
    // nothing is left to close.
    if (sender() == m_closeButton) {
        m_closeButton->setEnabled(false);
        return;
    }
    // Stays false without a controller, a MainWindow or a left panel.
    bool dockExpanded = false;
    if (m_controller) {
        if (MainWindow* window = qobject_cast<MainWindow*>(m_controller->mainView())) {
            dockExpanded = window->leftPanel() && window->leftPanel()->isExpanded();
        }
    }
    // The explorer and PTZ toggles are not asked; the left panel's state is used instead. With
    // events and timeline off but the panel expanded, the button stays enabled.
    m_closeButton->setEnabled(m_eventButton->isChecked() || m_timeLineButton->isChecked() || dockExpanded);
}

void ControlPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit sizeChanged(event->size());
}

void ControlPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Sent by Qt when the installed translators change.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
