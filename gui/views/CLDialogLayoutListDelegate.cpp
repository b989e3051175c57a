/*
 * Draws one list item directly with the painter, without calling the base class. The list view set
 * as parent decides the icon size and whether text goes below the picture or beside it. Picture,
 * frame and text are placed from one inset rectangle, and the separator from the full one.
 */
#include "CLDialogLayoutListDelegate.h"

#include <QIcon>
#include <QListView>
#include <QPainter>

CLDialogLayoutListDelegate::CLDialogLayoutListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_frameColor(QStringLiteral("#1C80EC"))
    , m_textColor(QStringLiteral("#fff"))
    , m_selectedTextColor(QStringLiteral("#2095ff"))
    , m_firstSeparatorColor(QStringLiteral("#2b2c2e"))
    , m_secondSeparatorColor(QStringLiteral("#181a1b"))
{
}

void CLDialogLayoutListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Pen and brush change below, so the state is saved here and restored at the end for whatever
    // the painter draws next.
    painter->save();
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const QString text = index.data(Qt::DisplayRole).toString();
    // With a parent that is not a QListView, the item is drawn in list mode at the option's
    // decoration size.
    const QListView* list = qobject_cast<const QListView*>(parent());
    const QSize iconSize = list ? list->iconSize() : option.decorationSize;
    const bool iconMode = list && list->viewMode() == QListView::IconMode;

    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    QRect picture(0, 0, iconSize.width(), iconSize.height());
    if (iconMode) {
        picture.moveTo(static_cast<int>(r.left() + (r.width() - iconSize.width()) * 0.5), r.top() + 5);
    } else {
        picture.moveTo(4, static_cast<int>(r.top() + (r.height() - iconSize.height()) * 0.5 + 1));
    }
    painter->drawPixmap(picture, icon.pixmap(iconSize, QIcon::Normal, QIcon::Off));

    const bool selected = option.state & QStyle::State_Selected;
    // Selection wins over hover, so a selected item under the pointer keeps the thicker frame.
    if (selected) {
        painter->setPen(QPen(m_frameColor, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(QPen(m_frameColor, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    }

    painter->setPen(QPen(selected ? m_selectedTextColor : m_textColor, 1));
    if (iconMode) {
        // The text starts 4 pixels below the picture, and the 6 taken off the height make it end 3
        // pixels above the bottom of the inset rectangle.
        const QRect textRect(r.left() + 2, picture.bottom() + 4, r.width() - 4, r.bottom() - picture.bottom() - 6);
        painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, text);
    } else {
        const QRect textRect(picture.right() + 4, r.top() + 4, r.width() - picture.width() - 4, r.height() - 6);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere, text);
        const QRect whole = option.rect;
        painter->setPen(QPen(m_firstSeparatorColor, 1));
        painter->drawLine(whole.left(), whole.bottom(), whole.right(), whole.bottom());
        painter->setPen(QPen(m_secondSeparatorColor, 1));
        painter->drawLine(whole.left(), whole.bottom() + 1, whole.right(), whole.bottom() + 1);
    }
    painter->restore();
}
