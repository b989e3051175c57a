#pragma once

#include <QStyledItemDelegate>

// The cell editor of the login and password columns of the device search: one line,
// masked for the password. The editor starts with the stored value, not the mask.
class AuthItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    AuthItemDelegate(bool masked, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    bool m_masked;
};
