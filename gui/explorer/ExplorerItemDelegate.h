#pragma once
// Paints the explorer trees' items the standard way. The separator and the alert
// badges are loaded from the skin, but no part of the program reports an alert, so
// none is drawn; drawBadge keeps the layout a badge would take.

#include <QPixmap>
#include <QStyledItemDelegate>

class ExplorerItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ExplorerItemDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The explorer's items are never edited; nothing is written back.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Draws the pixmap centred vertically at the rectangle's left, then the text; moves
    // the rectangle's left edge past both so that the next badge follows.
    static void drawBadge(QPainter* painter, QRect& rect, const QPixmap& pixmap, const QString& text);

private:
    QPixmap m_separator;
    QPixmap m_alertCpu;
    QPixmap m_alertFan;
    QPixmap m_alertHdd;
    QPixmap m_alertTemperature;
};
