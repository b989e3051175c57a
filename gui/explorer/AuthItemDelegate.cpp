/*
 * Edits a cell as a single line of text, moving the model's edit value into the line edit and the
 * typed text back. The masking flag affects only how the characters are shown, never what is
 * loaded or stored.
 */
#include "AuthItemDelegate.h"

#include "Logging.h"

#include <QLineEdit>

AuthItemDelegate::AuthItemDelegate(bool masked, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_masked(masked)
{
}

QWidget* AuthItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    QLineEdit* editor = new QLineEdit(parent);
    editor->setEchoMode(m_masked ? QLineEdit::Password : QLineEdit::Normal);
    return editor;
}

void AuthItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    LOG_ASSERT(line);
    line->setText(index.data(Qt::EditRole).toString());
}

void AuthItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    LOG_ASSERT(line);
    // The text goes back exactly as typed, untrimmed and possibly empty; whether to accept it is
    // the model's decision.
    model->setData(index, line->text(), Qt::EditRole);
}

void AuthItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
