#include "DatabaseErrorReporter.h"

#include "ConfigFile.h"
#include "DatabaseManager.h"
#include "MessageDialog.h"
#include "ModalRunner.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// The error box over the parent; while it is open, shown (when given) points at it.
void runErrorBox(QWidget* parent, const QString& title, const QString& text, QPointer<MessageDialog>* shown)
{
    MessageDialog dialog(parent, title, text, MessageDialog::KIND_ERROR);
    dialog.growToMessage();
    if (shown) {
        *shown = &dialog;
    }
    ModalRunner::exec(dialog);
    if (shown) {
        *shown = nullptr;
    }
}

std::function<void(const QString&, const QString&)> errorBox(std::function<QWidget*()> parentOf)
{
    return [parentOf](const QString& title, const QString& text) {
        runErrorBox(parentOf ? parentOf() : nullptr, title, text, nullptr);
    };
}

// A failure told while the box of an earlier one is still open says its words in that
// box: the box's own event loop lets the settings be saved again meanwhile, and a box
// stacked over the first for each new run of failures would only hide it.
std::function<void(const QString&, const QString&)> singleErrorBox(std::function<QWidget*()> parentOf)
{
    auto shown = std::make_shared<QPointer<MessageDialog>>();
    return [parentOf, shown](const QString& title, const QString& text) {
        if (MessageDialog* open = shown->data()) {
            open->setTitle(title);
            open->setMessage(text);
            open->growToMessage();
            open->raise();
            return;
        }
        runErrorBox(parentOf ? parentOf() : nullptr, title, text, shown.get());
    };
}

}  // namespace

void installDatabaseErrorReporter(std::function<QWidget*()> parentOf)
{
    DatabaseManager::setErrorReporter(errorBox(std::move(parentOf)));
}

void installSettingsErrorReporter(std::function<QWidget*()> parentOf)
{
    ConfigFile::setErrorReporter(singleErrorBox(std::move(parentOf)));
}
