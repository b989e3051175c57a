/*
 * Edits a table cell through a combo box holding the translated entries IP and P2P. The view asks
 * for the box, has it set from the cell's display text, and gets the chosen text written back
 * under the edit role.
 */
#include "ConnectionTypeItemDelegate.h"

#include "Logging.h"

#include <QComboBox>

ConnectionTypeItemDelegate::ConnectionTypeItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QWidget* ConnectionTypeItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                  const QModelIndex&) const
{
    QComboBox* editor = new QComboBox(parent);
    editor->addItem(tr("IP"));
    editor->addItem(tr("P2P"));
    return editor;
}

void ConnectionTypeItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QComboBox* combo = qobject_cast<QComboBox*>(editor);
    LOG_ASSERT(combo);
    // The match is exact and counts case: the cell must hold one of the two entries in the
    // language the box was filled in, and any other text gives -1.
    const int item = combo->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    LOG_ASSERT(item != -1);
    combo->setCurrentIndex(item);
}

void ConnectionTypeItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                              const QModelIndex& index) const
{
    QComboBox* combo = qobject_cast<QComboBox*>(editor);
    LOG_ASSERT(combo);
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void ConnectionTypeItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                      const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
