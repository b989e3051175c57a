/*
 * Fills and places an event panel for a list row, but creates no editor itself: the panel must
 * come from elsewhere.
 */
#include "CameraListItemDelegate.h"

#include "EventCameraPanel.h"
#include "EventModel.h"

CameraListItemDelegate::CameraListItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QWidget* CameraListItemDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

void CameraListItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast yields null for a null editor or another kind of widget, and both are left
    // untouched.
    if (EventCameraPanel* panel = qobject_cast<EventCameraPanel*>(editor)) {
        panel->setEvent(EventModel::eventOf(index.data(EventModel::EventRole)));
    }
}

void CameraListItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    if (editor != nullptr) {
        editor->setGeometry(option.rect);
    }
}
