#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints the presets of the layout dialog's list: the picture, the name, a frame for
// the selected and the hovered item, and in list mode a two-line separator.
class CLDialogLayoutListDelegate : public QStyledItemDelegate
{
public:
    explicit CLDialogLayoutListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_frameColor;
    QColor m_textColor;
    QColor m_selectedTextColor;
    QColor m_firstSeparatorColor;
    QColor m_secondSeparatorColor;
};
