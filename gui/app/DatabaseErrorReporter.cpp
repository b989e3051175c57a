#include "DatabaseErrorReporter.h"

#include "DatabaseManager.h"
#include "MessageDialog.h"
#include "ModalRunner.h"

#include <QPointer>
#include <QWidget>

void installDatabaseErrorReporter(std::function<QWidget*()> parentOf)
{
    DatabaseManager::setErrorReporter([parentOf](const QString& title, const QString& text) {
        QWidget* parent = parentOf ? parentOf() : nullptr;
        MessageDialog dialog(parent, title, text, MessageDialog::KIND_ERROR);
        ModalRunner::exec(dialog);
    });
}
