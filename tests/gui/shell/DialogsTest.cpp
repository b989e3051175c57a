// Dialog bases, the message box and the input dialog, with real widgets and modal runs.

#include "BaseDialog.h"
#include "InputDialog.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "ShellTestSupport.h"
#include "StylesUpdatableFrame.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopWidget>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the dialog modally; once it is the active modal window, act on it. A dialog
// still open after 10 s is closed with 99, so that no run can hang.
int runModal(QDialog& dialog, const std::function<void(QDialog&)>& act)
{
    // Set before act runs, because act may process events and let the timer tick again while the
    // dialog is still open. Without the flag the action could then run twice.
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!acted && QApplication::activeModalWidget() == &dialog) {
            acted = true;
            act(dialog);
        }
    });
    // Tests run many dialogs one after another and their shots stay pending for 10 s. The dialog
    // as context object cancels its shot when it is destroyed, so the reference is not used later.
    QTimer::singleShot(10000, &dialog, [&] { dialog.done(99); });
    poll.start();
    return ModalRunner::exec(dialog);
}

QPushButton* button(QWidget& dialog, const char* name)
{
    QPushButton* b = dialog.findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(nullptr, b) << name;
    return b;
}

// Opening with WriteOnly empties an existing file, so a second call replaces the content. The file
// is flushed and closed when the object goes out of scope, so the bytes are on disk on return.
// ASSERT leaves only this function, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(MessageDialogTest, KindChoosesNameButtonsAlignmentAndTexts)
{
    useProgramSkin();
    struct Case {
        int kind;
        const char* name;
        bool accept, destruct, discard, reject;
        Qt::Alignment alignment;
        const char* acceptText;
        const char* destructText;
    };
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    // The four flags tell which buttons stay unhidden. Kind 7 stands for a value with no setup of
    // its own: it keeps an empty name, all four buttons, the default texts and no alignment.
    const Case cases[] = {
        {0, "infoDialog", true, false, false, false, centred, "OK", "Destruct"},
        {1, "warningDialog", true, false, false, false, centred, "OK", "Destruct"},
        {2, "errorDialog", true, false, false, false, centred, "OK", "Destruct"},
        {3, "saveDialog", true, false, false, true, Qt::AlignRight, "Save", "Destruct"},
        {4, "deleteDialog", false, true, false, true, Qt::AlignRight, "OK", "Delete"},
        {7, "", true, true, true, true, Qt::Alignment(), "OK", "Destruct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MessageDialog dialog(nullptr, "Title", "Text", c.kind);
        EXPECT_EQ(QLatin1String(c.name), dialog.objectName());
        // The dialog is not shown here, so isVisible would be false for every button. isHidden
        // tells whether the button itself was hidden, which is what the kind decides.
        EXPECT_EQ(c.accept, !button(dialog, "acceptButton")->isHidden());
        EXPECT_EQ(c.destruct, !button(dialog, "destructButton")->isHidden());
        EXPECT_EQ(c.discard, !button(dialog, "discardButton")->isHidden());
        EXPECT_EQ(c.reject, !button(dialog, "rejectButton")->isHidden());
        EXPECT_EQ(c.alignment, dialog.findChild<QFrame*>("buttonFrame")->layout()->alignment());
        // Texts are checked for hidden buttons too, so a kind may change only the text of its own
        // button.
        EXPECT_EQ(QLatin1String(c.acceptText), button(dialog, "acceptButton")->text());
        EXPECT_EQ(QLatin1String(c.destructText), button(dialog, "destructButton")->text());
        EXPECT_EQ(QStringLiteral("Cancel"), button(dialog, "rejectButton")->text());
        EXPECT_EQ(QStringLiteral("Discard"), button(dialog, "discardButton")->text());
        EXPECT_EQ(QStringLiteral("Title"), dialog.findChild<QLabel*>("titleLabel")->text());
        EXPECT_EQ(QStringLiteral("Text"), dialog.findChild<QLabel*>("messageLabel")->text());
        // Exactly AlignLeft is expected. QLabel's default also has AlignVCenter, so this shows
        // that the dialog sets the alignment itself.
        EXPECT_EQ(Qt::Alignment(Qt::AlignLeft), dialog.findChild<QLabel*>("messageLabel")->alignment());
        EXPECT_FALSE(dialog.isMovable());
    }
}

TEST(MessageDialogTest, SaveIsTranslatedAndDeleteIsNot)
{
    const struct {
        int index;
        const char* save;
        const char* cancel;
    } languages[] = {{1, "Speichern", "Abbrechen"}, {2, "Сохранить", "Отмена"}, {3, "Зберегти", "Скасувати"}};
    for (const auto& language : languages) {
        ScopedLanguage scoped(language.index);
        // Without the translation the texts would stay English, so the test stops here rather than
        // report wrong words below.
        ASSERT_TRUE(scoped.installed());
        MessageDialog save(nullptr, "t", "m", MessageDialog::KIND_SAVE);
        EXPECT_EQ(QString::fromUtf8(language.save), button(save, "acceptButton")->text());
        EXPECT_EQ(QString::fromUtf8(language.cancel), button(save, "rejectButton")->text());
        // Built under the same language as the save box, whose buttons are translated, but its
        // destruct button keeps the English word.
        MessageDialog remove(nullptr, "t", "m", MessageDialog::KIND_DELETE);
        EXPECT_EQ(QStringLiteral("Delete"), button(remove, "destructButton")->text());
    }
}

TEST(MessageDialogTest, AnOpenBoxFollowsALanguageChangeAndKeepsTheCallersWords)
{
    // The quit question as the login dialog asks it: its own title and text, "No" for
    // Cancel, and a save box's own Save beside it; the name in the title stays as given.
    const auto login = [](const char* text) {
        // Gives a function instead of a finished text, so the box can ask for the words again
        // after a language change. The captured pointer refers to a string literal and stays
        // valid.
        return [text] { return QCoreApplication::translate("LoginDialog", text); };
    };
    const struct {
        int index;
        const char* title;
        const char* text;
        const char* no;
        const char* save;
    } languages[] = {
        {1, "Anwendung schließen", "Möchten Sie QuorelDirurodo Client beenden?", "Nein", "Speichern"},
        {2, "Закрытие приложения", "Вы хотите выйти из QuorelDirurodo Client?", "Нет", "Сохранить"},
        {3, "Закриття програми", "Ви бажаєте вийти з QuorelDirurodo Client?", "Ні", "Зберегти"},
    };
    const QStringList english{QStringLiteral("Close Application"),
                              QStringLiteral("Do you want to quit QuorelDirurodo Client?"), QStringLiteral("No"),
                              QStringLiteral("Save")};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.index);
        MessageDialog box(nullptr, login("Close Application"), login("Do you want to quit QuorelDirurodo Client?"),
                          MessageDialog::KIND_SAVE);
        box.setRejectButtonText(login("No"));
        // Built from plain strings instead of functions, so it has nothing to translate again. It
        // must show the same title while the language is switched.
        MessageDialog named(nullptr, QStringLiteral("Camera 'Yard'"), QStringLiteral("Gate"), MessageDialog::KIND_INFO);
        // Reads title, message, reject and accept text in that order; the expected lists below use
        // the same order.
        const auto shown = [&] {
            return QStringList{box.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
                               box.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
                               button(box, "rejectButton")->text(), button(box, "acceptButton")->text()};
        };
        QStringList switched;
        QStringList back;
        // The language is switched inside the modal run, so the box is open when its texts have to
        // change.
        const int result = runModal(box, [&](QDialog& open) {
            {
                // The inner block ends the language before the second reading, so the box has to
                // return to English while it is still open.
                ScopedLanguage scoped(language.index);
                ASSERT_TRUE(scoped.installed());
                switched = shown();
                EXPECT_EQ(QStringLiteral("Camera 'Yard'"),
                          named.findChild<QLabel*>(QStringLiteral("titleLabel"))->text());
            }
            back = shown();
            // The 7 differs from Accepted, Rejected and the timeout's 99, so the result proves
            // that this action ended the run.
            open.done(7);
        });
        EXPECT_EQ(7, result);
        const QString separator = QStringLiteral(" | ");
        // Joined into one standard string, so that a failure prints readable text; googletest has
        // no printer of its own for QString.
        EXPECT_EQ((QStringList{QString::fromUtf8(language.title), QString::fromUtf8(language.text),
                               QString::fromUtf8(language.no), QString::fromUtf8(language.save)})
                      .join(separator)
                      .toStdString(),
                  switched.join(separator).toStdString());
        EXPECT_EQ(english.join(separator).toStdString(), back.join(separator).toStdString());
    }
}

TEST(MessageDialogTest, EachWayOfClosingGivesItsResult)
{
    // exec only tells accepted from rejected, while dialogResult names the way out. Discard and
    // cancel both give Rejected but 3 and 2; accept and destruct both give Accepted but 1 and 4. A
    // direct done uses none of these ways and leaves 0.
    struct Case {
        const char* what;
        int kind;
        std::function<void(QDialog&)> act;
        int execResult;
        int dialogResult;
    };
    // Makes an action that clicks the named button of whichever dialog it is handed, so the table
    // can be filled before a dialog exists.
    const auto click = [](const char* name) { return [name](QDialog& d) { button(d, name)->click(); }; };
    const Case cases[] = {
        {"accept", 0, click("acceptButton"), QDialog::Accepted, 1},
        {"reject", 3, click("rejectButton"), QDialog::Rejected, 2},
        {"close button", 0, click("closeButton"), QDialog::Rejected, 2},
        {"escape", 2, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected, 2},
        {"window closed", 1, [](QDialog& d) { d.close(); }, QDialog::Rejected, 2},
        {"discard", 7, click("discardButton"), QDialog::Rejected, 3},
        {"destruct", 4, click("destructButton"), QDialog::Accepted, 4},
        {"delete's cancel", 4, click("rejectButton"), QDialog::Rejected, 2},
        {"done directly", 0, [](QDialog& d) { d.done(QDialog::Accepted); }, QDialog::Accepted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageDialog dialog(nullptr, "Title", "Text", c.kind);
        EXPECT_EQ(c.execResult, runModal(dialog, c.act));
        EXPECT_EQ(c.dialogResult, dialog.dialogResult());
    }
}

TEST(ModalRunnerTest, HookAnswersInsteadOfRunningAndTheOneBeforeComesBack)
{
    MessageDialog dialog(nullptr, "Title", "Text", MessageDialog::KIND_DELETE);
    int calls = 0;
    {
        // The comma counts the call and then gives -1, a value no button produces, so the outer
        // hook's answer is easy to recognise.
        ModalRunner::ScopedDialogHook outer([&](QDialog&) { return ++calls, -1; });
        {
            ModalRunner::ScopedDialogHook inner([&](QDialog& d) {
                ++calls;
                EXPECT_EQ(&dialog, &d);
                // The click finishes the dialog without any event loop, and the hook passes on the
                // result it left. exec returns the hook's value, so the caller sees what a real
                // run would give.
                button(d, "destructButton")->click();
                return d.result();
            });
            EXPECT_EQ(QDialog::Accepted, ModalRunner::exec(dialog));
            EXPECT_EQ(MessageDialog::RESULT_DESTRUCT, dialog.dialogResult());
        }
        // The inner hook is gone at the end of its block, and the outer one answers again.
        EXPECT_EQ(-1, ModalRunner::exec(dialog));
    }
    // Two runs make two calls, so the outer hook was not asked while the inner one was set.
    EXPECT_EQ(2, calls);
    // Without a hook the dialog really runs.
    EXPECT_EQ(QDialog::Rejected, runModal(dialog, [](QDialog& d) { button(d, "rejectButton")->click(); }));
}

TEST(BaseDialogTest, DragsOnlyWithLeftButtonInsideAreaAndNotFromTheOrigin)
{
    struct Case {
        const char* what;
        bool movable;
        Qt::MouseButton button;
        QPoint press;
        QRect area;
        bool moves;
    };
    // An empty QRect puts no limit on where the drag may start. The area (10, 5, 50, 25) ends at x
    // = 10 + 50 - 1 = 59 and y = 5 + 25 - 1 = 29, so (59, 29) is its last pixel and still drags,
    // while x = 61 is outside. A press at (0, 0) starts no drag even without a limit.
    const Case cases[] = {
        {"movable, left, anywhere", true, Qt::LeftButton, QPoint(20, 10), QRect(), true},
        {"inside the area, edge", true, Qt::LeftButton, QPoint(59, 29), QRect(10, 5, 50, 25), true},
        {"outside the area", true, Qt::LeftButton, QPoint(61, 10), QRect(10, 5, 50, 25), false},
        {"right button", true, Qt::RightButton, QPoint(20, 10), QRect(), false},
        {"press at the origin", true, Qt::LeftButton, QPoint(0, 0), QRect(), false},
        {"not movable (the default)", false, Qt::LeftButton, QPoint(20, 10), QRect(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseDialog dialog(nullptr, false);
        // The setter is left out for the last case, so that case checks the default and not an
        // explicit false.
        if (c.movable) {
            dialog.setMovable(true);
        }
        dialog.setDragArea(c.area);
        dialog.setGeometry(100, 100, 200, 100);
        dialog.show();
        const QPoint start = dialog.pos();
        const QPoint global = dialog.mapToGlobal(c.press);
        // The events are built by hand and sent straight to the dialog, so the real mouse pointer
        // plays no part.
        QMouseEvent press(QEvent::MouseButtonPress, c.press, global, c.button, c.button, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
        const QPoint target = global + QPoint(40, 30);
        // A move carries NoButton as its cause and the held button in the button state, as Qt
        // reports it. The local point is worked out from the global target, so the two agree.
        QMouseEvent move(QEvent::MouseMove, dialog.mapFromGlobal(target), target, Qt::NoButton, c.button,
                         Qt::NoModifier);
        QApplication::sendEvent(&dialog, &move);
        EXPECT_EQ(c.moves ? start + QPoint(40, 30) : start, dialog.pos());

        // After the release a move with the button held elsewhere drags no more.
        QMouseEvent release(QEvent::MouseButtonRelease, c.press, global, c.button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &release);
        // Read again here, because the first move may have shifted the dialog away from its start.
        const QPoint before = dialog.pos();
        QMouseEvent again(QEvent::MouseMove, QPoint(5, 5), target + QPoint(10, 10), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&dialog, &again);
        EXPECT_EQ(before, dialog.pos());
    }
}

TEST(BaseDialogTest, CentresOnParentAtEveryResizeOnTheDesktopWithoutOneAndWhenRunCentred)
{
    QWidget parent;
    // QRect's right edge is 100 + 800 - 1 = 899 and its bottom 699, so the centre rounds down to
    // (499, 399).
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    // The parent's centre is (499, 399).
    BaseDialog dialog(&parent);
    dialog.resize(200, 100);
    dialog.show();  // the first resize event comes with the show
    EXPECT_EQ(QPoint(499 - 100, 399 - 50), dialog.pos());
    dialog.resize(301, 201);
    // Half of an odd size also rounds down: 301 / 2 = 150 and 201 / 2 = 100, which puts the dialog
    // at (349, 299).
    EXPECT_EQ(QPoint(499 - 150, 399 - 100), dialog.pos());

    BaseDialog orphan;
    orphan.resize(200, 100);
    orphan.show();
    const QPoint desktopCentre = QApplication::desktop()->geometry().center();
    EXPECT_EQ(desktopCentre - QPoint(100, 50), orphan.pos());

    BaseDialog loose(nullptr, false);
    loose.resize(200, 100);
    QWidget other;
    // The centre is ((1000 + 1399) / 2, (50 + 349) / 2) = (1199, 199), so a 200 x 100 dialog goes
    // to (1099, 149).
    other.setGeometry(1000, 50, 400, 300);
    QPoint seen;
    // Notes the position at the moment the run would begin, then returns 42. The dialog must be
    // centred before it is run, and the run's result must be passed back.
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) { return seen = d.pos(), 42; });
    EXPECT_EQ(42, BaseDialog::execCentered(&loose, &other));
    EXPECT_EQ(QPoint(1199 - 100, 199 - 50), seen);
    // The same dialog is centred anew on another widget, so the earlier place does not stick.
    BaseDialog::showCentered(&loose, &parent);
    EXPECT_TRUE(loose.isVisible());
    EXPECT_EQ(QPoint(499 - 100, 399 - 50), loose.pos());
}

TEST(BaseDialogTest, LoadStyleSheetReadsOncePerPathKeepsOldTextOnFailureAndCutsAtNul)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/a.css";
    const QString missing = dir.path() + "/missing.css";
    // The length is given because the text holds a NUL and would otherwise end there: 18 bytes,
    // the NUL and 8 more make 27. Only the first 18 may reach the style sheet.
    writeFile(a, QByteArray("QDialog{color:red}\0QLabel{}", 27));

    BaseDialog dialog;
    dialog.loadStyleSheet(a);
    EXPECT_EQ(QStringLiteral("QDialog{color:red}"), dialog.styleSheet());
    writeFile(a, "QDialog{color:blue}");
    dialog.loadStyleSheet(a);  // the same path is not read again
    EXPECT_EQ(QStringLiteral("QDialog{color:red}"), dialog.styleSheet());

    dialog.loadStyleSheet(missing);  // keeps and applies the old text
    EXPECT_EQ(QStringLiteral("QDialog{color:red}"), dialog.styleSheet());
    dialog.loadStyleSheet(a);  // another path than the last: read again
    EXPECT_EQ(QStringLiteral("QDialog{color:blue}"), dialog.styleSheet());

    BaseDialog fresh;
    // A sheet set by hand does not survive a failed load: with no text read so far, the empty one
    // is applied over it.
    fresh.setStyleSheet("QDialog{}");
    fresh.loadStyleSheet(missing);  // nothing read yet: an empty sheet
    EXPECT_EQ(QString(), fresh.styleSheet());
    writeFile(missing, "QLabel{color:green}");
    fresh.loadStyleSheet(missing);  // the text is still empty: read again
    EXPECT_EQ(QStringLiteral("QLabel{color:green}"), fresh.styleSheet());
}

// Qt matches property selectors such as [class="A"] when a widget is polished, not when the
// property changes. Setting the class alone would leave the old colour, so updateStyles has to
// make the style look again.
TEST(StylesUpdatableFrameTest, UpdateStylesMakesAChangedClassTakeEffect)
{
    StylesUpdatableFrame frame;
    frame.setStyleSheet("QFrame[class=\"A\"]{background-color:#ff0000;} QFrame[class=\"B\"]{background-color:#00ff00;}");
    frame.setProperty("class", "A");
    frame.resize(40, 40);
    frame.show();
    EXPECT_EQ(QColor(255, 0, 0), frame.grab().toImage().pixelColor(20, 20));
    frame.setProperty("class", "B");
    frame.updateStyles();
    EXPECT_EQ(QColor(0, 255, 0), frame.grab().toImage().pixelColor(20, 20));
}

TEST(InputDialogTest, OkStateFollowsTheTextAfterTheFirstEdit)
{
    QString result = "kept";
    InputDialog dialog(nullptr, "RENAME TAB", "Tab name", "", &result, 64);
    QPushButton* ok = button(dialog, "okButton");
    QLineEdit* edit = dialog.findChild<QLineEdit*>("dataEdit");
    EXPECT_TRUE(ok->isEnabled());  // not computed before the first edit
    EXPECT_TRUE(ok->isDefault());
    // setText and clear emit textChanged just as typing does, so the button's state can be tested
    // without key events.
    edit->setText("x");
    EXPECT_TRUE(ok->isEnabled());
    edit->clear();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(QStringLiteral("RENAME TAB"), dialog.findChild<QLabel*>("titleLabel")->text());
    EXPECT_EQ(QStringLiteral("Tab name"), dialog.findChild<QLabel*>("dataLabel")->text());
    // Editing alone must not touch the caller's string.
    EXPECT_EQ(QString("kept"), result);

    InputDialog filled(nullptr, "t", "l", "Camera 1", &result, 64);
    QLineEdit* filledEdit = filled.findChild<QLineEdit*>("dataEdit");
    // The given text starts out selected, so the first key typed replaces it.
    EXPECT_EQ(QStringLiteral("Camera 1"), filledEdit->selectedText());
    EXPECT_EQ(64, filledEdit->maxLength());
}

TEST(InputDialogTest, ResultIsWrittenOnlyOnAccept)
{
    struct Case {
        const char* what;
        std::function<void(QDialog&)> act;
        int execResult;
        const char* result;
    };
    // Return is sent to the edit field, not to the button, and must accept like a click on OK. The
    // three ways of rejecting leave the caller's string as it was, although the field has already
    // been changed.
    const Case cases[] = {
        {"ok", [](QDialog& d) { button(d, "okButton")->click(); }, QDialog::Accepted, "Front door"},
        {"enter", [](QDialog& d) { QTest::keyClick(d.findChild<QLineEdit*>("dataEdit"), Qt::Key_Return); },
         QDialog::Accepted, "Front door"},
        {"cancel", [](QDialog& d) { button(d, "cancelButton")->click(); }, QDialog::Rejected, "before"},
        {"close button", [](QDialog& d) { button(d, "closeButton")->click(); }, QDialog::Rejected, "before"},
        {"escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString result = "before";
        InputDialog dialog(nullptr, "RENAME CAMERA", "Camera name:", "Camera 1", &result, 64);
        const auto act = c.act;
        EXPECT_EQ(c.execResult, runModal(dialog, [act](QDialog& d) {
                      QLineEdit* edit = d.findChild<QLineEdit*>("dataEdit");
                      // Selects everything first, so the typed text replaces "Camera 1" instead of
                      // being added to it.
                      edit->selectAll();
                      QTest::keyClicks(edit, "Front door");
                      act(d);
                  }));
        EXPECT_EQ(QString::fromUtf8(c.result), result);
    }
}

TEST(InputDialogTest, MaximumLengthHoldsForTypingAndPasting)
{
    QString result;
    InputDialog dialog(nullptr, "t", "l", "", &result, 64);
    dialog.show();
    QLineEdit* edit = dialog.findChild<QLineEdit*>("dataEdit");
    QTest::keyClicks(edit, QString(70, QLatin1Char('a')));
    EXPECT_EQ(64, edit->text().size());
    // A full field would take nothing from the paste, so it is emptied first. The 100 pasted
    // characters are then cut to the first 64 rather than refused as a whole.
    edit->clear();
    QApplication::clipboard()->setText(QString(100, QLatin1Char('b')));
    edit->paste();
    EXPECT_EQ(QString(64, QLatin1Char('b')), edit->text());
}
