/*
 * Draws a push button with a quarter or half turn: paintEvent rotates the painter first and then
 * lets the style draw an ordinary horizontal button in those coordinates. The orientation and the
 * mirrored flag choose the turn, and both are read at paint time, so a change shows with the next
 * repaint.
 */
#include "OrientationButton.h"

#include <QMenu>
#include <QStyleOptionButton>
#include <QStylePainter>

OrientationButton::OrientationButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{
}

OrientationButton::OrientationButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

OrientationButton::OrientationButton(QWidget* parent)
    : QPushButton(parent)
{
}

void OrientationButton::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    if (orientation == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    } else if (orientation == Qt::Vertical) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
}

void OrientationButton::resetOrientation()
{
    m_orientation = Qt::Horizontal;
    m_mirrored = false;
}

QSize OrientationButton::turned(QSize size) const
{
    if (m_orientation == Qt::Vertical) {
        size.transpose();
    }
    return size;
}

QSize OrientationButton::sizeHint() const
{
    return turned(QPushButton::sizeHint());
}

QSize OrientationButton::minimumSizeHint() const
{
    return turned(QPushButton::minimumSizeHint());
}

void OrientationButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    const bool vertical = m_orientation == Qt::Vertical;
    if (!vertical && m_mirrored) {
        p.rotate(180);
        p.translate(-width(), -height());
    } else if (vertical && !m_mirrored) {
        // The rotation is about the top left corner, so the shift moves the picture back inside.
        // At 30 wide and 100 high, the drawn (0, 0) lands at (30, 0) and (100, 30) at (0, 100):
        // text runs downwards.
        p.rotate(90);
        p.translate(0, -width());
    } else if (vertical && m_mirrored) {
        // Here the drawn (0, 0) lands at the bottom left, (0, 100), and text runs upwards.
        p.rotate(-90);
        p.translate(-height(), 0);
    }

    QStyleOptionButton option;
    option.initFrom(this);
    if (vertical) {
        // The style works in the turned coordinates, where a 30 by 100 widget is 100 by 30.
        option.rect.setSize(option.rect.size().transposed());
    }
    // initFrom copies only general widget state such as rectangle, palette and focus, so the
    // button's own features, text and icon are filled in from here on.
    option.features = QStyleOptionButton::None;
    if (isFlat()) {
        option.features |= QStyleOptionButton::Flat;
    }
    if (menu()) {
        option.features |= QStyleOptionButton::HasMenu;
    }
    if (autoDefault() || isDefault()) {
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    if (isDefault()) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    if (isDown() || (menu() && menu()->isVisible())) {
        option.state |= QStyle::State_Sunken;
    }
    if (isChecked()) {
        option.state |= QStyle::State_On;
    }
    if (!isFlat() && !isDown()) {
        option.state |= QStyle::State_Raised;
    }
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    p.drawControl(QStyle::CE_PushButton, option);
}
