#include "DatabaseErrorReporter.h"

#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "MessageDialog.h"
#include "ModalRunner.h"

#include <QPointer>
#include <QWidget>

namespace {

std::function<void(const QString&, const QString&)> errorBox(std::function<QWidget*()> parentOf)
{
    return [parentOf](const QString& title, const QString& text) {
        QWidget* parent = parentOf ? parentOf() : nullptr;
        MessageDialog dialog(parent, title, text, MessageDialog::KIND_ERROR);
        dialog.growToMessage();
        ModalRunner::exec(dialog);
    };
}

}  // namespace

void installDatabaseErrorReporter(std::function<QWidget*()> parentOf)
{
    DatabaseManager::setErrorReporter(errorBox(std::move(parentOf)));
}

void installSettingsErrorReporter(std::function<QWidget*()> parentOf)
{
    ConfigFile::setErrorReporter(errorBox(std::move(parentOf)));
}
