/*
 * Shows a small notice driven by two timers, one stepping the icon and one delaying the hide.
 * Showing the panel starts the animation and centres it, and hiding it by whatever route stops
 * both timers. The kind and text are kept so that a language change can set the title again. The
 * frame index is shared between panels and outlives them, so a new panel carries on from the last
 * picture.
 */
#include "WaitPanel.h"

#include "BaseDialog.h"
#include "Logging.h"
#include "PlainText.h"
#include "SkinPaths.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>
#include <QVariant>

namespace {

const int ANIMATION_INTERVAL_MS = 100;
const int HIDE_DELAY_MS = 500;
const int FRAME_COUNT = 8;

int s_frameIndex = 0;

}  // namespace

WaitPanel::WaitPanel(QWidget* parent, int kind, const QString& text)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_contentFrame(new QFrame(this))
    , m_icon(new QLabel(m_contentFrame))
    , m_title(plainLabel(new QLabel(m_contentFrame)))
    , m_kind(kind)
    , m_text(text)
{
    setFixedSize(210, 62);
    setAttribute(Qt::WA_TranslucentBackground);

    m_contentFrame->setObjectName(QStringLiteral("contentFrame"));
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setProperty("class", QStringLiteral("IconMiddle"));
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setProperty("class", QStringLiteral("TitleLarge"));
    QHBoxLayout* row = new QHBoxLayout(m_contentFrame);
    row->setSpacing(3);
    row->setContentsMargins(3, 3, 3, 3);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    QHBoxLayout* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_contentFrame);

    // The files 1.png to 8.png land at indexes 0 to 7, the range the frame index runs through.
    for (int i = 1; i <= FRAME_COUNT; ++i) {
        m_frames.append(loadSkinPixmap(QStringLiteral("%1%2.png").arg(skinPath + QStringLiteral("icons/waitpanel/")).arg(i)));
    }
    setKind(kind, text);
}

WaitPanel::~WaitPanel()
{
    stopTimers();
}

void WaitPanel::setKind(int kind, const QString& text)
{
    m_kind = kind;
    m_text = text;
    switch (kind) {
    case KIND_CUSTOM: m_title->setText(text); break;
    case KIND_REQUESTING_SERVER: m_title->setText(tr("Requesting server...")); break;
    case KIND_LOADING: m_title->setText(tr("Loading data...")); break;
    case KIND_SAVING: m_title->setText(tr("Saving data...")); break;
    case KIND_REFRESHING: m_title->setText(tr("Refreshing data...")); break;
    case KIND_DELETING: m_title->setText(tr("Deleting data...")); break;
    case KIND_ADDRESS_VALIDATION: m_title->setText(tr("Address validation...")); break;
    case KIND_SEARCHING: m_title->setText(tr("Searching...")); break;
    case KIND_CHECKING_DUPLICATES: m_title->setText(tr("Checking for duplicates...")); break;
    default: break;
    }
}

QString WaitPanel::text() const
{
    return m_title->text();
}

int WaitPanel::frameIndex()
{
    return s_frameIndex;
}

void WaitPanel::setPanelWidth(int width)
{
    setFixedWidth(width);
}

void WaitPanel::startAnimation()
{
    if (m_animationTimer == 0) {
        m_animationTimer = startTimer(ANIMATION_INTERVAL_MS);
    }
}

// Calling show() on a visible panel sends no show event, so this is the way to keep a panel that
// is about to hide.
void WaitPanel::cancelHide()
{
    if (m_hideTimer != 0) {
        killTimer(m_hideTimer);
        m_hideTimer = 0;
    }
}

// QWidget::hide() is not virtual: a call through a QWidget or QDialog pointer skips this delay and
// hides at once.
void WaitPanel::hide()
{
    // A hidden panel has nothing to hide: a stale request must not cut a later show short.
    if (m_hideTimer == 0 && isVisible()) {
        m_hideTimer = startTimer(HIDE_DELAY_MS);
    }
}

// QDialog brings both Escape and its close event here. As nothing is done, the dialog stays
// visible and QDialog ignores the close event.
void WaitPanel::reject()
{
}

void WaitPanel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_animationTimer && m_animationTimer != 0) {
        // The index moves before the lookup: from 0 the next picture is index 1, 2.png, and after
        // 7 comes 0 again.
        s_frameIndex = (s_frameIndex + 1) % FRAME_COUNT;
        m_icon->setPixmap(m_frames.value(s_frameIndex));
    } else if (event->timerId() == m_hideTimer && m_hideTimer != 0) {
        // Qt timers repeat, so the delay is ended here. The qualified call below is needed, as
        // plain hide() would just start the delay again.
        cancelHide();
        QWidget::hide();
    } else {
        QDialog::timerEvent(event);
    }
}

void WaitPanel::showEvent(QShowEvent* event)
{
    // The base class may place the dialog itself, so the move below has to come after it.
    QDialog::showEvent(event);
    cancelHide();
    startAnimation();
    const QWidget* parent = parentWidget();
    LOG_ASSERT(parent);
    const QPoint centre = globalGeometry(parent).center();
    // With the parent's centre at 500, 400, no offset and a size of 210 x 62, the corner goes to
    // 395, 369. A width or offset changed later counts from the next show.
    move(centre.x() + m_offset.width() - width() / 2, centre.y() + m_offset.height() - height() / 2);
}

void WaitPanel::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    stopTimers();
}

void WaitPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setKind(m_kind, m_text);
    }
}

void WaitPanel::stopTimers()
{
    if (m_animationTimer != 0) {
        killTimer(m_animationTimer);
        m_animationTimer = 0;
    }
    cancelHide();
}
