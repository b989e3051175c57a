#pragma once

#include <QStyledItemDelegate>

// The cell editor of the connection type of a found device: "IP" or "P2P".
class ConnectionTypeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ConnectionTypeItemDelegate(QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
