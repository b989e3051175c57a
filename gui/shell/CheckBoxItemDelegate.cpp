/*
 * Draws a check box in the middle of an item view cell and toggles the model's check state from
 * mouse or keyboard. Painting narrows the rectangle and leaves the drawing to the base class;
 * editorEvent works out a hit box of its own and writes through the model. Both use the same style
 * margin, so a change to one placement needs a look at the other.
 */
#include "CheckBoxItemDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {
int focusMargin()
{
    return QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
}
}  // namespace

CheckBoxItemDelegate::CheckBoxItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CheckBoxItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem centred(option);
    const int m = focusMargin();
    const QRect inner = option.rect.adjusted(m, 0, -m, 0);
    // With a margin of 3, a cell 100 wide at x = 0 has an inner width of 94; a decoration 16 wide
    // gives a rectangle 21 wide starting at x = 40.
    centred.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter,
                                       QSize(option.decorationSize.width() + 5, option.decorationSize.height()), inner);
    QStyledItemDelegate::paint(painter, centred, index);
}

bool CheckBoxItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) {
        return false;
    }
    const QVariant value = index.data(Qt::CheckStateRole);
    if (!value.isValid()) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const int m = focusMargin();
        // Only the left edge moves in, by twice the margin, so the box is centred one margin right
        // of the cell's middle. In the same cell it covers x = 45 to 60.
        const QRect box = QStyle::alignedRect(option.direction, Qt::AlignCenter, option.decorationSize,
                                              QRect(option.rect.x() + 2 * m, option.rect.y(),
                                                    option.rect.width() - 2 * m, option.rect.height()));
        if (!box.contains(static_cast<QMouseEvent*>(event)->pos())) {
            return false;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) {
            return false;
        }
    } else {
        // Other events, mouse presses among them, are left unhandled for the view.
        return false;
    }
    // A partly checked item becomes checked, like an unchecked one.
    const Qt::CheckState state =
        static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    // A model that refuses the change makes the event count as unhandled.
    return model->setData(index, state, Qt::CheckStateRole);
}
