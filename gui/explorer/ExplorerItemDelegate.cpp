/*
 * Leaves painting, sizing and filling editors to Qt's standard delegate, and replaces its writing
 * back to the model with nothing. The skin's pixmaps are loaded once, on construction, and
 * drawBadge is a static helper that needs no delegate instance.
 */
#include "ExplorerItemDelegate.h"

#include "SkinPaths.h"

#include <QFontMetrics>
#include <QPainter>

ExplorerItemDelegate::ExplorerItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
    const QString folder = skinPath + QStringLiteral("icons/explorer/");
    // A file that cannot be loaded leaves its pixmap null; the result is not checked here.
    m_separator.load(folder + QStringLiteral("separator.png"));
    m_alertCpu.load(folder + QStringLiteral("alert_cpu.png"));
    m_alertFan.load(folder + QStringLiteral("alert_fan.png"));
    m_alertHdd.load(folder + QStringLiteral("alert_hdd.png"));
    m_alertTemperature.load(folder + QStringLiteral("alert_tem.png"));
}

void ExplorerItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QSize ExplorerItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void ExplorerItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
}

void ExplorerItemDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

// With a rectangle 20 high at left 0, a pixmap 16 by 12 and a text 30 wide, the pixmap is drawn 4
// down, the text starts at 18 and the left edge ends at 50.
void ExplorerItemDelegate::drawBadge(QPainter* painter, QRect& rect, const QPixmap& pixmap, const QString& text)
{
    const int top = rect.top();
    rect.setTop(top + (rect.height() - pixmap.height()) / 2);
    painter->drawPixmap(rect.left(), rect.top(), pixmap);
    rect.setLeft(rect.left() + pixmap.width() + 2);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    rect.setLeft(rect.left() + QFontMetrics(painter->font()).horizontalAdvance(text) + 2);
    // The top was moved only to centre the pixmap; restoring it lets the next badge start from the
    // full height.
    rect.setTop(top);
}
