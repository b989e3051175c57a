// Shows one of the shell's dialogs with the skin and a language loaded as the client
// loads them, for the acceptance grabs. Prints "WINDOW <X id>" once the dialog is on
// screen, after a line "AT <name> <x> <y>" for each visible button and edit; a dialog's exit code is exec()'s result + 10 x the message dialog's result.
// The wait panel prints "KEY <code>" once it has handled a key, so that a test can tell
// that a key it sent had no effect.
//
//   quorel-shell-gallery <message0..4|input|waitpanel|about|slider|speed> [language index]

#include "../app/MissingTargetGuard.h"
#include "AboutDialog.h"
#include "BaseDialog.h"
#include "InputDialog.h"
#include "MessageDialog.h"
#include "SkinPaths.h"
#include "SliderEx.h"
#include "SpeedControl.h"
#include "Translations.h"
#include "WaitPanel.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// Announces the window once it is exposed on the X server.
void announceWhenShown(QWidget* widget)
{
    QTimer* poll = new QTimer(widget);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, widget, [widget, poll] {
        if (widget->windowHandle() && widget->windowHandle()->isExposed()) {
            poll->stop();
            // Let the first paint reach the server before anyone grabs.
            QTimer::singleShot(300, widget, [widget] {
                // The visible buttons' and edits' centres in window coordinates, for clicks.
                QList<QWidget*> targets;
                for (QPushButton* button : widget->findChildren<QPushButton*>()) {
                    targets << button;
                }
                for (QLineEdit* edit : widget->findChildren<QLineEdit*>()) {
                    targets << edit;
                }
                for (QWidget* target : targets) {
                    if (target->isVisible() && !target->objectName().isEmpty()) {
                        const QPoint centre = target->mapTo(widget, target->rect().center());
                        std::printf("AT %s %d %d\n", qPrintable(target->objectName()), centre.x(), centre.y());
                    }
                }
                std::printf("WINDOW %llu\n", static_cast<unsigned long long>(widget->winId()));
                std::fflush(stdout);
            });
        }
    });
    poll->start();
}

// Reports each key press after the program has handled it: a zero timer fires once the
// event's dispatch, with whatever the key set off, is over.
class KeyReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            QTimer::singleShot(0, this, [key] {
                std::printf("KEY %d\n", key);
                std::fflush(stdout);
            });
        }
        return false;
    }
};

// A dialog frame holding a control, so that a control can be shown and closed like a dialog.
BaseDialog* host(QWidget* control, const QSize& size)
{
    BaseDialog* dialog = new BaseDialog(nullptr);
    dialog->setObjectName(QStringLiteral("galleryHost"));
    QVBoxLayout* layout = new QVBoxLayout(dialog);
    QFrame* frame = new QFrame(dialog);
    frame->setProperty("class", QStringLiteral("WorkFrame"));
    QVBoxLayout* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(16, 16, 16, 16);
    control->setParent(frame);
    inner->addWidget(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    dialog->resize(size);
    return dialog;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A missing target shows as "MISSING TARGET:" in the output, which the acceptance run fails on.
    installMissingTargetGuard();
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorel-shell-gallery <what> [language index]\n");
        return 2;
    }
    initSkinPaths();
    QTranslator translator;
    if (argc > 2 && loadTranslationFile(translator, QByteArray(argv[2]).toInt())) {
        QCoreApplication::installTranslator(&translator);
    }
    const QByteArray what(argv[1]);

    QWidget desktop;  // the parent the panels centre on
    desktop.setGeometry(0, 0, 1280, 1024);

    if (what.startsWith("message")) {
        const int kind = what.mid(7).toInt();
        const char* titles[] = {"Information", "Warning", "Database error", "Save changes", "Delete camera"};
        const char* texts[] = {"The recorder was added to the device list.",
                               "The recorder answers slowly; live view may lag.",
                               "Unable to connect to the local database.\nApplication will be closed.",
                               "The layout was changed. Save the changes?",
                               "Delete the camera \"Front door\" from the view?"};
        MessageDialog dialog(nullptr, QString::fromLatin1(titles[kind % 5]), QString::fromLatin1(texts[kind % 5]), kind);
        announceWhenShown(&dialog);
        const int result = dialog.exec();
        return result + 10 * dialog.dialogResult();
    }
    if (what == "input") {
        QString name;
        InputDialog dialog(nullptr, QStringLiteral("RENAME TAB"), QStringLiteral("Tab name"), QStringLiteral("Live 1"),
                           &name, 64);
        dialog.resize(300, 170);
        announceWhenShown(&dialog);
        const int result = dialog.exec();
        std::printf("RESULT %s\n", name.toUtf8().constData());
        return result;
    }
    if (what == "about") {
        AboutDialog dialog(nullptr);
        announceWhenShown(&dialog);
        return dialog.exec();
    }
    if (what == "waitpanel") {
        desktop.show();
        WaitPanel panel(&desktop, WaitPanel::KIND_LOADING);
        KeyReporter keys;
        app.installEventFilter(&keys);
        panel.show();
        announceWhenShown(&panel);
        return app.exec();
    }
    if (what == "slider" || what == "speed") {
        std::unique_ptr<BaseDialog> dialog;
        if (what == "slider") {
            SliderEx* slider = new SliderEx();
            slider->setFactor(50);
            slider->setValue(37);
            dialog.reset(host(slider, QSize(320, 70)));
        } else {
            dialog.reset(host(new SpeedControl(), QSize(110, 190)));
        }
        announceWhenShown(dialog.get());
        return dialog->exec();
    }
    std::fprintf(stderr, "quorel-shell-gallery: unknown %s\n", what.constData());
    return 2;
}
