// The layout dialog with real widgets and the user's layouts in the test database:
// the form, the button states, filling, saving, deleting, the maximum and the list.

#include "CLDialogLayoutListDelegate.h"
#include "CameraLayoutDialog.h"
#include "CameraLayoutEditor.h"
#include "LayoutSessionFixture.h"
#include "LayoutTestSupport.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "SliderEx.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace LayoutTest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// The message boxes the dialog runs, answered with a result and remembered.
struct Messages
{
    // The handler captures this object and a copy of the answer, and runs for a message box for as
    // long as the object lives. Declare one before the click or show that may open a box, and end
    // its scope when later boxes need another answer.
    explicit Messages(int answer = MessageDialog::RESULT_DESTRUCT)
        : hook([this, answer](QDialog& dialog) {
            // Something other than a message box fails the test here and is answered with 0,
            // before the labels below are looked up through a null pointer.
            MessageDialog* message = qobject_cast<MessageDialog*>(&dialog);
            EXPECT_NE(nullptr, message);
            if (!message) {
                return 0;
            }
            const QLabel* title = message->findChild<QLabel*>(QStringLiteral("titleLabel"));
            const QLabel* text = message->findChild<QLabel*>(QStringLiteral("messageLabel"));
            // One string per box, as object name, title and text. The three-argument arg()
            // replaces in a single pass, so a layout name holding a percent mark would not be
            // expanded again.
            seen << QStringLiteral("%1|%2|%3").arg(message->objectName(), title->text(), text->text());
            if (answer == MessageDialog::RESULT_DESTRUCT) {
                // The box is closed through its own functions, and result() then hands back what
                // they left there, so the dialog sees the value it would get from a real button.
                message->destruct();
            } else {
                message->reject();
            }
            return message->result();
        })
    {
    }
    // Must stay above the hook: members are built in this order and destroyed in reverse, so the
    // list exists for as long as the handler can append to it.
    QStringList seen;
    ModalRunner::ScopedDialogHook hook;
};

// Written in the form that Messages records, object name, title and text, so it can be compared
// directly with an entry of the seen list.
const QString MAXIMUM = QStringLiteral("warningDialog|Layouts|You have reached the maximum of user layouts.");

class CameraLayoutDialogTest : public LayoutSessionFixture
{
protected:
    template <typename T>
    T* child(CameraLayoutDialog& dialog, const char* name)
    {
        // The check does not end the test, but it puts the missing name in the output before the
        // caller uses the pointer.
        T* w = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, w) << name;
        return w;
    }
    // Returns one digit per button in the order New, Save, Reset, Delete, with 1 for enabled.
    // "1001", for example, means that New and Delete can be clicked while Save and Reset cannot.
    QString buttons(CameraLayoutDialog& dialog)
    {
        QString states;
        for (const char* name : {"newBtn", "saveBtn", "resetBtn", "deleteBtn"}) {
            states += child<QPushButton>(dialog, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        }
        return states;
    }
    CameraLayoutEditor* editor(CameraLayoutDialog& dialog) { return child<CameraLayoutEditor>(dialog, "layoutEditor"); }
    QListWidget* list(CameraLayoutDialog& dialog) { return child<QListWidget>(dialog, "layoutsList"); }
    // Texts come in row order, so comparing two of these lists checks the sorting as well as the
    // contents.
    QStringList itemTexts(CameraLayoutDialog& dialog)
    {
        QStringList texts;
        for (int i = 0; i < list(dialog)->count(); ++i) {
            texts << list(dialog)->item(i)->text();
        }
        return texts;
    }
};

TEST_F(CameraLayoutDialogTest, FormTextsAndConstruction)
{
    // The second argument is the maximum of user layouts. 35 lies well above the 11 stored ones,
    // so the maximum plays no part unless a test passes a smaller number.
    CameraLayoutDialog dialog(&session, 35, nullptr);
    EXPECT_EQ(QStringLiteral("CameraLayoutDialog"), dialog.objectName());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QStringLiteral("CAMERA PRESETS"), child<QLabel>(dialog, "titleLabel")->text());
    EXPECT_EQ(QStringLiteral("Presets to control camera's view"), child<QLabel>(dialog, "createHeader")->text());
    EXPECT_EQ(QStringLiteral("Grid size"), child<QLabel>(dialog, "gridHeader")->text());
    EXPECT_EQ(QStringLiteral("Presets"), child<QLabel>(dialog, "layoutsHeader")->text());
    EXPECT_EQ(QStringLiteral("Name:"), child<QLabel>(dialog, "name")->text());
    EXPECT_EQ(Qt::PlainText, child<QLabel>(dialog, "header")->textFormat());
    QComboBox* views = child<QComboBox>(dialog, "changeViewList");
    ASSERT_EQ(2, views->count());
    EXPECT_EQ(QStringLiteral("List view"), views->itemText(0));
    EXPECT_EQ(QStringLiteral("Single view"), views->itemText(1));
    EXPECT_FALSE(views->itemIcon(0).isNull());
    EXPECT_FALSE(views->itemIcon(1).isNull());
    EXPECT_EQ(1, views->currentIndex());
    QLineEdit* name = child<QLineEdit>(dialog, "editName");
    EXPECT_EQ(64, name->maxLength());
    EXPECT_EQ(QString(), name->text());
    SliderEx* slider = child<SliderEx>(dialog, "sizeGridSlider");
    EXPECT_EQ(1, slider->minimum());
    EXPECT_EQ(6, slider->maximum());
    EXPECT_EQ(6, slider->value());
    EXPECT_TRUE(child<QPushButton>(dialog, "sizeButton")->isChecked());
    EXPECT_TRUE(dynamic_cast<CLDialogLayoutListDelegate*>(list(dialog)->itemDelegate()));
    // New only: the editor has no layout yet, and a null layout is never saved.
    EXPECT_EQ(QStringLiteral("1000"), buttons(dialog));
    // QAbstractButton::click() does nothing on a disabled button, so the table must still hold its
    // 11 rows afterwards.
    child<QPushButton>(dialog, "saveBtn")->click();
    EXPECT_EQ(11, storedRows(QStringLiteral("ViewLayouts")));
}

TEST_F(CameraLayoutDialogTest, FillingByTheCurrentLayout)
{
    const QList<CameraLayout> stored = storedLayouts();
    // "4x4 with 3 x (2x2)" is stored last but sorts before the "9 cameras" and after "36 cameras".
    const CameraLayout storedCurrent = stored.last();
    // A built-in layout that is not among the stored ones. Passing it as the current layout shows
    // how the dialog makes an own copy of it for the user.
    CameraLayout predefined = CameraLayout::predefinedLayouts().at(9);

    {
        CameraLayoutDialog dialog(&session, 35, nullptr);
        // A null current layout selects no item and makes the editor start a new layout. The
        // number in its name is 1 because each dialog here has a fresh editor that counts from the
        // beginning.
        dialog.setLayouts(stored, CameraLayout());
        EXPECT_EQ(11, list(dialog)->count());
        EXPECT_EQ(nullptr, list(dialog)->currentItem());
        EXPECT_EQ(QStringLiteral("New Layout 1"), editor(dialog)->layoutName());
        EXPECT_EQ(QStringLiteral("New Layout 1"), child<QLineEdit>(dialog, "editName")->text());
        EXPECT_EQ(QStringLiteral("New Layout 1"), child<QLabel>(dialog, "header")->text());
        // The new layout is not stored yet, so Save is on without an edit. Reset is off as nothing
        // was changed, and Delete is off as no item is selected.
        EXPECT_EQ(QStringLiteral("1100"), buttons(dialog));
    }
    {
        CameraLayoutDialog dialog(&session, 35, nullptr);
        dialog.setLayouts(stored, predefined);
        const CameraLayout shown = editor(dialog)->layout();
        EXPECT_EQ(QStringLiteral("New Layout"), shown.name());
        // Equality holds although the next check finds different uuids, so comparing two layouts
        // does not take the uuid into account. The copy needs its own uuid because saving tells an
        // update from an addition by it.
        EXPECT_EQ(predefined, shown);
        EXPECT_NE(predefined.uuid(), shown.uuid());
        EXPECT_EQ(QStringLiteral("1100"), buttons(dialog));
    }
    {
        CameraLayoutDialog dialog(&session, 35, nullptr);
        dialog.setLayouts(stored, storedCurrent);
        // Asserted rather than expected, because the following lines use the item and would crash
        // on null.
        ASSERT_NE(nullptr, list(dialog)->currentItem());
        EXPECT_EQ(storedCurrent.uuid().toString(), list(dialog)->currentItem()->data(Qt::UserRole).toString());
        // Row 10 would be its place if the list kept the stored order of 11 layouts. Any other row
        // shows that the item was found by uuid after sorting, not by its index in the stored
        // list.
        EXPECT_NE(10, list(dialog)->currentRow());
        EXPECT_EQ(storedCurrent.uuid(), editor(dialog)->layout().uuid());
        // A stored layout without edits has nothing to save or reset, but it can be deleted.
        EXPECT_EQ(QStringLiteral("1001"), buttons(dialog));
        // Items: icon 150 wide, selectable and enabled only, the uuid as data.
        EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, list(dialog)->currentItem()->flags());
        // The list is sorted by name.
        QStringList sorted = itemTexts(dialog);
        // The copy is sorted with QString's own comparison, which goes by character codes. "36
        // cameras" therefore comes before "4x4 with 3 x (2x2)", and that before "9 cameras", with
        // no regard to the numeric value.
        QStringList expected = sorted;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, sorted);
    }
    {
        // More layouts than the maximum: nothing is shown and nothing can be saved.
        CameraLayoutDialog dialog(&session, 10, nullptr);
        // 11 layouts against a maximum of 10. The list and the editor stay empty, yet layouts()
        // further down still returns all 11, so nothing the caller handed in is dropped.
        dialog.setLayouts(stored, CameraLayout());
        EXPECT_EQ(0, list(dialog)->count());
        EXPECT_TRUE(editor(dialog)->layout().isNull());
        EXPECT_EQ(QStringLiteral("1000"), buttons(dialog));
        EXPECT_EQ(11, dialog.layouts().size());
    }
}

TEST_F(CameraLayoutDialogTest, ButtonStatesAfterEditsNewAndReset)
{
    const QList<CameraLayout> stored = storedLayouts();
    CameraLayoutDialog dialog(&session, 35, nullptr);
    dialog.setLayouts(stored, stored.at(3));
    EXPECT_EQ(QStringLiteral("1001"), buttons(dialog));
    // An edit of the name, of the grid size, of the fields: Save and Reset.
    QTest::keyClick(child<QLineEdit>(dialog, "editName"), Qt::Key_X);
    // A single key press is enough: the name now differs from the stored one, so Save and Reset
    // join New and Delete.
    EXPECT_EQ(QStringLiteral("1111"), buttons(dialog));
    child<QPushButton>(dialog, "resetBtn")->click();
    EXPECT_EQ(QStringLiteral("1001"), buttons(dialog));
    EXPECT_EQ(stored.at(3).name(), child<QLineEdit>(dialog, "editName")->text());
    // New: Save as after an edit, Delete and Reset off, no selection; the previous
    // layout stays current.
    child<QPushButton>(dialog, "newBtn")->click();
    // Save is on because the new layout is not stored, while Reset waits for an edit and Delete
    // for a selected item.
    EXPECT_EQ(QStringLiteral("1100"), buttons(dialog));
    EXPECT_EQ(-1, list(dialog)->currentRow());
    // Changing the grid size counts as an edit just as typing does, so Reset comes on. Delete
    // stays off because the new layout has no item in the list.
    dialog.changeLayoutResolution(3);
    EXPECT_EQ(QStringLiteral("1110"), buttons(dialog));
    child<QPushButton>(dialog, "resetBtn")->click();
    // Reset goes back to the layout that was current before New, not to the untouched new one. Its
    // uuid is that of the stored layout again, which is why Save goes off as well.
    EXPECT_EQ(stored.at(3).uuid(), editor(dialog)->layout().uuid());
    EXPECT_EQ(QStringLiteral("1000"), buttons(dialog));
    // The grid size refused by the editor is shown on the slider.
    CameraLayout withField(6, QStringLiteral("f"));
    // The field covers columns 4 and 5, since 4 + 2 - 1 = 5, so 5 is the smallest grid that can
    // hold it.
    withField.addCell(CameraLayoutCell{QPoint(4, 1), QSize(2, 1)});
    editor(dialog)->loadLayout(withField);
    // Start from 6, so that the 5 expected below can come neither from the earlier change to 3 nor
    // from the requested 4, but from the size the editor reports when it refuses.
    child<SliderEx>(dialog, "sizeGridSlider")->setValue(6);
    dialog.changeLayoutResolution(4);
    EXPECT_EQ(5, child<SliderEx>(dialog, "sizeGridSlider")->value());
}

TEST_F(CameraLayoutDialogTest, SaveAddsAndUpdatesByUuid)
{
    CameraLayoutDialog dialog(&session, 35, nullptr);
    // With a null current layout no list item is involved, so the first save below has to take the
    // path that adds a row.
    dialog.setLayouts(storedLayouts(), CameraLayout());
    // A new layout with one field, named by the operator.
    CameraLayout shaped(4, QStringLiteral("x"));
    shaped.addCell(CameraLayoutCell{QPoint(1, 1), QSize(2, 3)});
    // Loading straight into the editor replaces the layout behind the form. Its uuid is not in the
    // dialog's list, so saving adds it, and the same uuid must turn up in the table.
    editor(dialog)->loadLayout(shaped);
    // Setting the text by code counts as an edit like typing. The angle brackets must reach the
    // table and the list item unchanged, not be read as markup.
    child<QLineEdit>(dialog, "editName")->setText(QStringLiteral("Gate <b>"));
    child<QPushButton>(dialog, "saveBtn")->click();
    EXPECT_EQ(12, storedRows(QStringLiteral("ViewLayouts")));
    EXPECT_EQ(12, dialog.layouts().size());
    // Braces are taken off both sides, so the comparison does not depend on the form in which the
    // uuid comes back from the database.
    EXPECT_EQ(shaped.uuid().toString(QUuid::WithoutBraces),
              TestDatabase::scalar(QStringLiteral("SELECT \"Uuid\" FROM public.\"ViewLayouts\" WHERE \"Name\" = 'Gate <b>'")).toString().remove('{').remove('}'));
    EXPECT_EQ(4, TestDatabase::scalar(QStringLiteral("SELECT \"Resolution\" FROM public.\"ViewLayouts\" WHERE \"Name\" = 'Gate <b>'")).toInt());
    // Position and size are joined into one text: column 1, row 1, 2 wide, 3 high. A swap of width
    // and height would read 1,1,3,2 and fail.
    EXPECT_EQ(QStringLiteral("1,1,2,3"),
              TestDatabase::scalar(QStringLiteral("SELECT concat_ws(',', c.x, c.y, c.width, c.height) FROM public.\"ViewLayoutCells\" c "
                                                  "JOIN public.\"ViewLayouts\" l ON l.id = c.\"LayoutId\" WHERE l.\"Name\" = 'Gate <b>'")).toString());
    ASSERT_NE(nullptr, list(dialog)->currentItem());
    EXPECT_EQ(QStringLiteral("Gate <b>"), list(dialog)->currentItem()->text());
    // After saving, the layout counts as stored and selected, so the buttons stand as for any
    // unedited item.
    EXPECT_EQ(QStringLiteral("1001"), buttons(dialog));

    // Renamed and given a second field: the same row is rewritten.
    child<QLineEdit>(dialog, "editName")->setText(QStringLiteral("Gate 2"));
    // In a 4 by 4 grid, five eighths of the width is the middle of the third column, because that
    // column runs from 4/8 to 6/8. The drag from the lower right corner thus takes in columns 3 to
    // 4 and rows 3 to 4, clear of the first field in columns 1 to 2 and rows 1 to 3.
    drag(editor(dialog)->viewport(), QPoint(editor(dialog)->width() - 5, editor(dialog)->height() - 5),
         QPoint(editor(dialog)->width() * 5 / 8, editor(dialog)->height() * 5 / 8));
    child<QPushButton>(dialog, "saveBtn")->click();
    // The count stays at 12 although the name changed, because the row is found by uuid and not by
    // name.
    EXPECT_EQ(12, storedRows(QStringLiteral("ViewLayouts")));
    EXPECT_EQ(QStringLiteral("Gate 2"), list(dialog)->currentItem()->text());
    EXPECT_EQ(QStringLiteral("Gate 2"), child<QLabel>(dialog, "header")->text());
    // Two rows are the old field and the new one. Had the update added both fields without
    // replacing the earlier cell row, there would be three.
    EXPECT_EQ(2, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"ViewLayoutCells\" c JOIN public.\"ViewLayouts\" l "
                                                     "ON l.id = c.\"LayoutId\" WHERE l.\"Name\" = 'Gate 2'")).toInt());
    EXPECT_EQ(QStringLiteral("1001"), buttons(dialog));
}

TEST_F(CameraLayoutDialogTest, FailedWritesLeaveTheListAsItWas)
{
    const QList<CameraLayout> stored = storedLayouts();
    CameraLayoutDialog dialog(&session, 35, nullptr);
    dialog.setLayouts(stored, stored.at(2));
    // Taken before any write, as the reference that each failed operation below has to leave
    // untouched.
    const QStringList before = itemTexts(dialog);

    // Update: the stored row went away behind the dialog.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("DELETE FROM public.\"ViewLayouts\" WHERE \"Uuid\" = '%1'")
                                      .arg(stored.at(2).uuid().toString())));
    // The changed name is needed to enable Save. Without it the click would do nothing and the
    // failing update would not be reached.
    child<QLineEdit>(dialog, "editName")->setText(QStringLiteral("renamed"));
    child<QPushButton>(dialog, "saveBtn")->click();
    EXPECT_EQ(before, itemTexts(dialog));
    // The dialog's own copy must keep the old name too, at the same index. Otherwise the list
    // would show one state and layouts() would hand out another.
    EXPECT_EQ(stored.at(2).name(), dialog.layouts().at(2).name());

    // Add and delete: the table cannot be written.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewLayouts\" RENAME TO \"ViewLayoutsAway\"")));
    child<QPushButton>(dialog, "newBtn")->click();
    child<QPushButton>(dialog, "saveBtn")->click();
    // The dialog still counts 11, since it was not told of the row deleted above and the failed
    // addition must not raise the number. The checks use the dialog's state because the table is
    // not reachable under its name at this point.
    EXPECT_EQ(11, dialog.layouts().size());
    EXPECT_EQ(before, itemTexts(dialog));
    // New cleared the selection, and Delete needs a selected item to be enabled.
    list(dialog)->setCurrentRow(0);
    {
        Messages confirm;
        child<QPushButton>(dialog, "deleteBtn")->click();
        // The one box is the question before deleting. The failed delete that follows opens no
        // further message box.
        EXPECT_EQ(1, confirm.seen.size());
    }
    EXPECT_EQ(11, dialog.layouts().size());
    EXPECT_EQ(before, itemTexts(dialog));
    // The name is given back so that whatever uses the same database later finds the table again.
    ASSERT_TRUE(TestDatabase::run(QStringLiteral("ALTER TABLE public.\"ViewLayoutsAway\" RENAME TO \"ViewLayouts\"")));
}

TEST_F(CameraLayoutDialogTest, DeleteConfirmedAndDeclined)
{
    const QList<CameraLayout> stored = storedLayouts();
    CameraLayoutDialog dialog(&session, 35, nullptr);
    dialog.setLayouts(stored, stored.at(0));
    // Read before deleting, because the item is gone afterwards and the name is still needed to
    // show that it left the list.
    const QString name = list(dialog)->currentItem()->text();
    {
        Messages declined(MessageDialog::RESULT_REJECT);
        child<QPushButton>(dialog, "deleteBtn")->click();
        // Asserted because the next line reads the first entry.
        ASSERT_EQ(1, declined.seen.size());
        EXPECT_EQ(QStringLiteral("deleteDialog|Delete preset|Do you really want to delete '%1' preset?").arg(name), declined.seen.at(0));
    }
    EXPECT_EQ(11, list(dialog)->count());
    EXPECT_EQ(11, storedRows(QStringLiteral("ViewLayouts")));
    {
        Messages confirmed;
        // The same button and item as before, now answered with the default result, which
        // confirms. The item, the entry in layouts() and the table row must all go, each from 11
        // to 10.
        child<QPushButton>(dialog, "deleteBtn")->click();
        EXPECT_EQ(1, confirmed.seen.size());
    }
    EXPECT_EQ(10, list(dialog)->count());
    EXPECT_EQ(10, dialog.layouts().size());
    EXPECT_EQ(10, storedRows(QStringLiteral("ViewLayouts")));
    EXPECT_FALSE(itemTexts(dialog).contains(name));
    // Another item became current and is shown.
    ASSERT_NE(nullptr, list(dialog)->currentItem());
    // The selection moves on to a remaining item and the editor has to follow it. Otherwise a
    // later Save or Delete would act on a layout other than the one shown.
    EXPECT_EQ(list(dialog)->currentItem()->text(), editor(dialog)->layoutName());

    // A layout with merged fields takes its cell rows along.
    const QString cellsLeft = QStringLiteral("SELECT count(*) FROM public.\"ViewLayoutCells\" c WHERE NOT EXISTS "
                                             "(SELECT 1 FROM public.\"ViewLayouts\" l WHERE l.id = c.\"LayoutId\")");
    // An exact match takes the parentheses in the name literally. The one hit is asserted before
    // it is used as the current item.
    const QList<QListWidgetItem*> merged = list(dialog)->findItems(QStringLiteral("4x4 with 3 x (2x2)"), Qt::MatchExactly);
    ASSERT_EQ(1, merged.size());
    list(dialog)->setCurrentItem(merged.at(0));
    {
        Messages confirmed;
        child<QPushButton>(dialog, "deleteBtn")->click();
    }
    EXPECT_EQ(9, storedRows(QStringLiteral("ViewLayouts")));
    // Counts cell rows whose layout no longer exists. Zero means that deleting the layout removed
    // its cells as well.
    EXPECT_EQ(0, TestDatabase::scalar(cellsLeft).toInt());

    // Deleting the only item leaves no selection and a fresh new layout.
    storeLayoutCount(1);
    CameraLayoutDialog single(&session, 35, nullptr);
    single.setLayouts(storedLayouts(), storedLayouts().at(0));
    // This uses up the name "New Layout 1" in this dialog. The layout started after the delete
    // therefore has to be called "New Layout 2".
    single.findChild<QPushButton*>(QStringLiteral("newBtn"))->click();
    list(single)->setCurrentRow(0);
    {
        Messages confirmed;
        child<QPushButton>(single, "deleteBtn")->click();
    }
    EXPECT_EQ(0, list(single)->count());
    EXPECT_EQ(QStringLiteral("New Layout 2"), editor(single)->layoutName());
    // The second digit, Save, is cut out of the comparison. What remains says that New is on while
    // Reset and Delete are off.
    EXPECT_EQ(QStringLiteral("100"), buttons(single).left(1) + buttons(single).mid(2));
}

TEST_F(CameraLayoutDialogTest, MaximumWarnedAtShowAddAndDeleteAndAddRefused)
{
    storeLayoutCount(3);
    CameraLayoutDialog dialog(&session, 4, nullptr);
    dialog.setLayouts(storedLayouts(), CameraLayout());
    // Created before show(), since a warning may run from there. It stays until the end of the
    // test and also confirms the delete question further down.
    Messages messages;
    dialog.show();
    // Three layouts with a maximum of 4 still leave room for one, so showing the dialog brings no
    // message.
    EXPECT_TRUE(messages.seen.isEmpty());
    dialog.hide();

    // The fourth layout reaches the maximum: warned after adding.
    child<QPushButton>(dialog, "saveBtn")->click();
    EXPECT_EQ(4, storedRows(QStringLiteral("ViewLayouts")));
    EXPECT_EQ(QStringList({MAXIMUM}), messages.seen);
    // Cleared after each step, so that the next comparison covers the boxes of that step alone and
    // would notice a second warning.
    messages.seen.clear();

    dialog.show();
    EXPECT_EQ(QStringList({MAXIMUM}), messages.seen);
    messages.seen.clear();
    dialog.hide();

    // At the maximum an edit does not enable Save; a new layout is refused when saved.
    QTest::keyClick(child<QLineEdit>(dialog, "editName"), Qt::Key_Y);
    EXPECT_FALSE(child<QPushButton>(dialog, "saveBtn")->isEnabled());
    child<QPushButton>(dialog, "newBtn")->click();
    // Called directly instead of through the button, so the refusal has to come from the method
    // itself and does not depend on the button state.
    dialog.saveLayout();
    EXPECT_EQ(QStringList({MAXIMUM}), messages.seen);
    EXPECT_EQ(4, storedRows(QStringLiteral("ViewLayouts")));
    EXPECT_EQ(4, dialog.layouts().size());
    messages.seen.clear();

    // A confirmed delete below the maximum warns no more.
    list(dialog)->setCurrentRow(0);
    child<QPushButton>(dialog, "deleteBtn")->click();
    // The single box is the delete question. With 3 of 4 layouts left there is no warning after
    // it, unlike a save that reaches the maximum.
    EXPECT_EQ(1, messages.seen.size());
    EXPECT_TRUE(messages.seen.at(0).startsWith(QStringLiteral("deleteDialog|")));
    EXPECT_EQ(3, storedRows(QStringLiteral("ViewLayouts")));
}

TEST_F(CameraLayoutDialogTest, ViewModesAndSorting)
{
    CameraLayoutDialog dialog(&session, 35, nullptr);
    dialog.setLayouts(storedLayouts(), CameraLayout());
    dialog.resize(830, 500);
    dialog.show();
    // The window has to be laid out on screen before pictures are taken and widths compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* presets = list(dialog);
    EXPECT_EQ(QListView::IconMode, presets->viewMode());
    EXPECT_EQ(QSize(105, 78), presets->iconSize());
    EXPECT_EQ(QStringLiteral("icons"), presets->property("view").toString());
    savePng(&dialog, QStringLiteral("dialog_single_view"));
    // Index 0 is the list view. The dialog starts on index 1, so this is a real change and
    // switches mode, icon size and property together.
    child<QComboBox>(dialog, "changeViewList")->setCurrentIndex(0);
    EXPECT_EQ(QListView::ListMode, presets->viewMode());
    EXPECT_EQ(QSize(30, 30), presets->iconSize());
    EXPECT_EQ(QStringLiteral("list"), presets->property("view").toString());
    EXPECT_EQ(QListView::TopToBottom, presets->flow());
    EXPECT_FALSE(presets->isWrapping());
    savePng(&dialog, QStringLiteral("dialog_list_view"));

    QStringList ascending = itemTexts(dialog);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    child<QPushButton>(dialog, "sortBtn")->click();
    QStringList descending = itemTexts(dialog);
    // Turned round, the new order must equal the old one exactly, which also shows that sorting
    // neither lost nor repeated an item.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(ascending, descending);
    // Saved later, a layout takes its place in descending order.
    child<QLineEdit>(dialog, "editName")->setText(QStringLiteral("5 zz"));
    child<QPushButton>(dialog, "saveBtn")->click();
    QStringList now = itemTexts(dialog);
    // Walking the texts from the end must give ascending order, which is the same as descending
    // from the start.
    EXPECT_TRUE(std::is_sorted(now.rbegin(), now.rend())) << now.join(QLatin1Char('|')).toStdString();

    // Hiding the presets gives the editor the room.
    const int before = editor(dialog)->width();
    child<QPushButton>(dialog, "sizeButton")->click();
    EXPECT_FALSE(dialog.findChild<QFrame*>(QStringLiteral("layoutFrame"))->isVisible());
    // The layout reacts to the hidden frame through posted events. Without handling them first,
    // the editor would still report its old width.
    QApplication::processEvents();
    EXPECT_GT(editor(dialog)->width(), before);
    dialog.hide();
}

TEST_F(CameraLayoutDialogTest, DelegatePixels)
{
    QListWidget parent;
    parent.setViewMode(QListView::ListMode);
    parent.setIconSize(QSize(30, 30));
    CLDialogLayoutListDelegate delegate(&parent);
    CameraLayout layout(2, QStringLiteral("WWWW"));
    // Creating the item with the list as parent inserts it at row 0 and gives the list ownership,
    // so it needs no delete here.
    QListWidgetItem* item = new QListWidgetItem(QIcon(layout.icon(CameraLayout::DialogIcon, false, 150)), QStringLiteral("MMMMMMMM"), &parent);
    const QModelIndex index = parent.model()->index(0, 0);
    auto paint = [&](QStyle::State state) {
        // The image is two rows taller than the 50 pixel item, leaving room for the line the
        // delegate draws just below the rectangle. The format has no transparency, so pixels
        // compare directly with qRgb values.
        QImage image(220, 52, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 220, 50);
        option.state = state;
        delegate.paint(&painter, option, index);
        return image;
    };
    const QRgb frame = qRgb(0x1c, 0x80, 0xec);
    const QImage selected = paint(QStyle::State_Selected | QStyle::State_Enabled);
    const QImage hovered = paint(QStyle::State_MouseOver | QStyle::State_Enabled);
    const QImage plain = paint(QStyle::State_Enabled);
    // The frame on R = the rectangle shrunk by 2: 2 pixels wide when selected, 1 on hover.
    EXPECT_EQ(frame, selected.pixel(100, 1));
    EXPECT_EQ(frame, selected.pixel(100, 2));
    EXPECT_EQ(frame, hovered.pixel(100, 2));
    EXPECT_NE(frame, hovered.pixel(100, 1));
    EXPECT_FALSE(hasColour(plain, frame));
    // The selected item draws its text in blue in place of white: the blue must be present, white
    // absent, and the plain item the other way round.
    EXPECT_TRUE(hasColour(selected, qRgb(0x20, 0x95, 0xff)));
    EXPECT_FALSE(hasColour(selected, qRgb(0xff, 0xff, 0xff)));
    EXPECT_TRUE(hasColour(plain, qRgb(0xff, 0xff, 0xff)));
    // List mode: the separators on the bottom row of the item and the row below it.
    EXPECT_EQ(qRgb(0x2b, 0x2c, 0x2e), plain.pixel(10, 49));
    EXPECT_EQ(qRgb(0x18, 0x1a, 0x1b), plain.pixel(10, 50));
    // Icon mode: no separators.
    parent.setViewMode(QListView::IconMode);
    parent.setIconSize(QSize(105, 78));
    const QImage icon = paint(QStyle::State_Enabled);
    EXPECT_FALSE(hasColour(icon, qRgb(0x18, 0x1a, 0x1b)));
    (void)item;
}

}  // namespace
