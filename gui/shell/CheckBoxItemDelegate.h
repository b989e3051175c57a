#pragma once

#include <QStyledItemDelegate>

// A check box centred in its cell, toggled by a click inside it or by Space.
class CheckBoxItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CheckBoxItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
