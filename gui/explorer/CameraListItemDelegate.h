#pragma once
// The delegate of the event list on the "EVENT SHOTS" page. It makes no
// editor, so the list's persistent editors stay empty and the items keep
// showing their text.

#include <QStyledItemDelegate>

class CameraListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CameraListItemDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
