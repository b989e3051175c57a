#include "OverlayLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPicture>
#include <QStyle>
#include <QStyleOption>

OverlayLabel::OverlayLabel(QWidget* parent)
    : QLabel(parent)
{
    // The background is part of what is kept: the widget machinery must not
    // paint it again under the kept picture. The label stays see-through.
    setAttribute(Qt::WA_NoSystemBackground);
}

bool OverlayLabel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
    // A style may look otherwise under the mouse or in an inactive window.
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::ActivationChange:
        m_stale = true;
        m_groundStale = true;
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

OverlayLabel::Look OverlayLabel::look() const
{
    Look look;
    look.text = text();
    look.contents = contentsRect();
    look.alignment = alignment();
    look.margin = margin();
    look.indent = indent();
    look.enabled = isEnabled();
    return look;
}

bool OverlayLabel::isPlainTextLine() const
{
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    return textFormat() == Qt::PlainText && !wordWrap() && !(textInteractionFlags() & selectable) &&
           buddy() == nullptr && movie() == nullptr && pixmap(Qt::ReturnByValue).isNull() &&
           picture(Qt::ReturnByValue).isNull();
}

void OverlayLabel::paintBackground(QPainter& painter)
{
    if (autoFillBackground()) {
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    }
    if (testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
}

void OverlayLabel::keepGround(const QSize& pixels, qreal ratio, const Look& now)
{
    if (!m_groundStale && m_ground.size() == pixels && m_ground.devicePixelRatio() == ratio &&
        m_groundLook.contents == now.contents && m_groundLook.enabled == now.enabled) {
        return;
    }
    if (m_ground.size() != pixels) {
        m_ground = QPixmap(pixels);
    }
    m_ground.setDevicePixelRatio(ratio);
    m_ground.fill(Qt::transparent);
    QPainter painter(&m_ground);
    // As a painter on the widget itself starts.
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.setBrush(palette().brush(backgroundRole()));
    painter.setLayoutDirection(layoutDirection());
    paintBackground(painter);
    drawFrame(&painter);
    m_groundLook = now;
    m_groundStale = false;
}

void OverlayLabel::paintText(QPainter& painter)
{
    // Where and how a label places one line of plain text.
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const bool rightToLeft = text().isRightToLeft();
    const int align = QStyle::visualAlignment(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    int indentation = indent();
    if (indentation < 0 && frameWidth() != 0) {
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    }
    if (indentation > 0) {
        if (align & Qt::AlignLeft) {
            area.setLeft(area.left() + indentation);
        }
        if (align & Qt::AlignRight) {
            area.setRight(area.right() - indentation);
        }
        if (align & Qt::AlignTop) {
            area.setTop(area.top() + indentation);
        }
        if (align & Qt::AlignBottom) {
            area.setBottom(area.bottom() - indentation);
        }
    }
    const int flags = align | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    QStyleOption option;
    option.initFrom(this);
    // A text wider than its room ends in an ellipsis rather than in the middle of a letter.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), shown, foregroundRole());
}

bool OverlayLabel::keepLook()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (pixels.isEmpty()) {
        return false;
    }
    const Look now = look();
    if (m_stale || m_painted.size() != pixels || m_painted.devicePixelRatio() != ratio || !(now == m_paintedLook)) {
        keepGround(pixels, ratio, now);
        if (m_painted.size() != pixels) {
            m_painted = QPixmap(pixels);
        }
        m_painted.setDevicePixelRatio(ratio);
        m_painted.fill(Qt::transparent);
        QPainter painter(&m_painted);
        painter.drawPixmap(0, 0, m_ground);
        // As a painter on the widget itself starts.
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBrush(palette().brush(backgroundRole()));
        painter.setLayoutDirection(layoutDirection());
        paintText(painter);
        m_paintedLook = now;
        m_stale = false;
        ++m_freshLooks;
    }
    return true;
}

void OverlayLabel::paintKeptLook(QPainter& painter, const QPoint& at)
{
    if (keepLook()) {
        painter.drawPixmap(at, m_painted);
    }
}

void OverlayLabel::paintEvent(QPaintEvent* event)
{
    if (!isPlainTextLine()) {
        {
            QPainter painter(this);
            paintBackground(painter);
        }
        QLabel::paintEvent(event);
        return;
    }
    if (keepLook()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_painted);
    }
}
