// The about dialog and the small controls, with real widgets.

#include "AboutDialog.h"
#include "CheckBoxItemDelegate.h"
#include "ModalRunner.h"
#include "OnOffButton.h"
#include "OrientationButton.h"
#include "QBlockedIntValidator.h"
#include "QProgressIndicator.h"
#include "QuorelVersion.h"
#include "ShellTestSupport.h"
#include "SliderEx.h"
#include "SpeedControl.h"
#include "ValidatorRegExp.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// Finds a child by its object name at any depth below w. A missing name is recorded as a failure
// with the name printed. EXPECT is used because ASSERT needs a function that returns void, so null
// is still returned in that case.
QPushButton* button(QWidget& w, const char* name)
{
    QPushButton* b = w.findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(nullptr, b) << name;
    return b;
}

// Runs the dialog; once it is the active modal window, clicks the button.
int runAndClick(QDialog& dialog, const char* name)
{
    // The run below blocks in the dialog's own event loop, so the click has to come from a timer
    // that fires inside that loop.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == &dialog) {
            // Stopped before the click, since the click may end the dialog and a later tick must
            // not click again.
            poll.stop();
            button(dialog, name)->click();
        }
    });
    // A dialog that nothing closes ends with 99, which is neither Accepted (1) nor Rejected (0),
    // so the caller's comparison fails instead of the run hanging. With the dialog as context
    // object, the shot is dropped once the dialog is destroyed.
    QTimer::singleShot(10000, &dialog, [&] { dialog.done(99); });
    poll.start();
    return ModalRunner::exec(dialog);
}

// Compares the exact colour, so a faded spoke or a blended edge pixel does not count as red.
bool isRed(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::red);
}

}  // namespace

TEST(AboutDialogTest, TitleAndVersionStandInEveryLanguageWhileTheFormFollowsIt)
{
    useProgramSkin();
    const struct {
        int index;
        const char* ok;
        const char* windowTitle;
    } languages[] = {{0, "OK", "AboutDialog"}, {1, "OK", "Info"}, {2, "ОК", "О программе"}, {3, "ОК", "Про програму"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.index);
        // Set before the dialog is built, so its texts are made in this language. It is declared
        // first and therefore destroyed last, after the dialog is gone.
        ScopedLanguage scoped(language.index);
        AboutDialog dialog(nullptr);
        EXPECT_EQ(QStringLiteral("About QuorelDirurodo Client"), dialog.findChild<QLabel*>("titleLabel")->text());
        EXPECT_EQ(QStringLiteral("Version: ") + QLatin1String(QUOREL_CLIENT_VERSION),
                  dialog.findChild<QLabel*>("versionLabel")->text());
        EXPECT_EQ(QString::fromUtf8(language.ok), button(dialog, "okButton")->text());
        // The expected titles hold Cyrillic letters, which take more than one byte each, so they
        // are decoded as UTF-8. A Latin-1 reading would split every such letter in two.
        EXPECT_EQ(QString::fromUtf8(language.windowTitle), dialog.windowTitle());
        const QString notice = dialog.findChild<QTextEdit*>("textEdit")->toPlainText();
        EXPECT_TRUE(notice.contains("Qt 5")) << notice.toStdString();
        EXPECT_TRUE(notice.contains("OpenSSL"));
        EXPECT_FALSE(notice.contains("FFmpeg"));
        EXPECT_TRUE(dialog.findChild<QTextEdit*>("textEdit")->isReadOnly());
        EXPECT_FALSE(dialog.isMovable());
    }
    EXPECT_EQ(QStringLiteral("1.0.0"), QLatin1String(QUOREL_CLIENT_VERSION));
}

TEST(AboutDialogTest, OkAndCloseButtonEndIt)
{
    AboutDialog first(nullptr);
    EXPECT_EQ(QDialog::Accepted, runAndClick(first, "okButton"));
    AboutDialog second(nullptr);
    EXPECT_EQ(QDialog::Rejected, runAndClick(second, "closeButton"));
}

TEST(QProgressIndicatorTest, SpokesAtTwentyAndFortyPixels)
{
    // Rows are picked from the spoke's geometry. At side 20 it covers distances 3 to 9 from the
    // centre, about rows 1 to 7 above y = 10, so row 3 is inside it and row 8 is past its inner
    // end. At side 40 it covers distances 7 to 19, about rows 1 to 13, so row 5 is inside and row
    // 14 is not.
    struct Case {
        int side;
        int x0, x1;        // the brightest spoke's two columns (width 2)
        int yInside;       // a row inside it
        int yBelow;        // a row between its inner end and the centre
    };
    // 20 x 20: spoke length 6 from radius 3, width 6 x 0.35 = 2.
    // 40 x 40: spoke length 12 from radius 7, width 12 x 0.23 = 2 (0.35 would give 4).
    const Case cases[] = {{20, 8, 9, 3, 8}, {40, 18, 19, 5, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        QProgressIndicator indicator;
        indicator.resize(c.side, c.side);
        indicator.setAutoFillBackground(true);
        QPalette palette;
        // A filled white background gives unpainted pixels a known colour, so the stopped
        // indicator can be told from a drawn one.
        palette.setColor(QPalette::Window, Qt::white);
        indicator.setPalette(palette);
        indicator.setColor(Qt::red);
        EXPECT_TRUE(indicator.grab().toImage().pixelColor(c.x0, c.yInside) == QColor(Qt::white));  // stopped: nothing
        indicator.setDisplayedWhenStopped(true);
        const QImage image = indicator.grab().toImage();
        EXPECT_TRUE(isRed(image, c.x0, c.yInside));
        EXPECT_TRUE(isRed(image, c.x1, c.yInside));
        // The columns on both sides must not be full red, which pins the spoke's width to exactly
        // two pixels.
        EXPECT_FALSE(isRed(image, c.x0 - 1, c.yInside));
        EXPECT_FALSE(isRed(image, c.x1 + 1, c.yInside));
        EXPECT_FALSE(isRed(image, c.x0, c.yBelow));
        int red = 0;
        for (int y = 0; y < c.side; ++y) {
            for (int x = 0; x < c.side; ++x) {
                red += isRed(image, x, y);
            }
        }
        // The bound is 14 pixels at side 20 and 34 at side 40. One full spoke has about 2 x 6 = 12
        // or 2 x 12 = 24, so it fits, while a second spoke in full colour would make 24 or 48 and
        // fail.
        EXPECT_LE(red, 2 * (c.side / 2 - 3));  // only the one full-colour spoke
    }
}

TEST(QProgressIndicatorTest, DelayStartsAndStartWithTrueStopsARunningOne)
{
    QProgressIndicator indicator;
    EXPECT_FALSE(indicator.isAnimated());
    EXPECT_EQ(40, indicator.animationDelay());
    // Setting the delay on a stopped indicator also starts it. The dispatcher is then asked for
    // the object's timers, to show that just one runs and that it uses the new interval.
    indicator.setAnimationDelay(60);
    EXPECT_TRUE(indicator.isAnimated());
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&indicator);
    ASSERT_EQ(1, timers.size());
    EXPECT_EQ(60, timers[0].interval);
    // With true the call works as a toggle: it stops the running indicator here and starts it
    // again on the next call. With false it stops a running one.
    indicator.startAnimation(true);
    EXPECT_FALSE(indicator.isAnimated());
    indicator.startAnimation(true);
    EXPECT_TRUE(indicator.isAnimated());
    indicator.startAnimation(false);
    EXPECT_FALSE(indicator.isAnimated());
    indicator.startAnimation();
    EXPECT_TRUE(indicator.isAnimated());
    indicator.stopAnimation();
    EXPECT_FALSE(indicator.isAnimated());
    // No timer may stay registered after the stop, or the indicator would go on waking the event
    // loop.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&indicator).isEmpty());

    EXPECT_EQ(37, indicator.heightForWidth(37));
    EXPECT_EQ(QSize(20, 20), indicator.sizeHint());
    EXPECT_EQ(Qt::NoFocus, indicator.focusPolicy());
}

TEST(OrientationButtonTest, VerticalSwapsTheSizeHint)
{
    OrientationButton button;
    button.setText("Server log");
    const QSize horizontal = button.sizeHint();
    // A square hint would look the same when transposed, and the checks below would then prove
    // nothing.
    ASSERT_NE(horizontal.width(), horizontal.height());
    button.setOrientation(Qt::Vertical);
    EXPECT_EQ(horizontal.transposed(), button.sizeHint());
    EXPECT_EQ(QSizePolicy::Fixed, button.sizePolicy().horizontalPolicy());
    button.setMirrored(true);
    // Grabbing runs the paint code for a vertical, mirrored button. Only the existence of a
    // picture is checked, not its content.
    EXPECT_FALSE(button.grab().isNull());
    button.resetOrientation();
    EXPECT_EQ(horizontal, button.sizeHint());
}

TEST(OnOffButtonTest, ClickOnSwitchOrSliderFlipsSliderIconAndLabels)
{
    OnOffButton onOff;
    QSignalSpy changed(&onOff, &OnOffButton::valueChanged);
    QPushButton* slider = button(onOff, "slider");
    QLabel* icon = onOff.findChild<QLabel*>("icon");
    QLabel* on = onOff.findChild<QLabel*>("onLabel");
    QLabel* off = onOff.findChild<QLabel*>("offLabel");
    // One value drives five widget states: the control and its inner slider button are checked,
    // the icon and the "on" label are enabled, and the "off" label is the opposite.
    const auto expectState = [&](bool value) {
        EXPECT_EQ(value, onOff.isChecked());
        EXPECT_EQ(value, slider->isChecked());
        EXPECT_EQ(value, icon->isEnabled());
        EXPECT_EQ(value, on->isEnabled());
        EXPECT_EQ(!value, off->isEnabled());
    };
    expectState(false);
    EXPECT_EQ(QStringLiteral("off"), off->text());
    EXPECT_EQ(QStringLiteral("on"), on->text());
    onOff.click();
    expectState(true);
    slider->click();
    expectState(false);
    ASSERT_EQ(2, changed.size());
    EXPECT_EQ(true, changed[0][0].toBool());
    EXPECT_EQ(false, changed[1][0].toBool());

    // With signals blocked the parts must still follow the value, so their update may not depend
    // on the control's own valueChanged. The spy stays at the two earlier signals.
    onOff.blockSignals(true);
    onOff.setValue(true);
    onOff.blockSignals(false);
    expectState(true);
    EXPECT_EQ(2, changed.size());
}

TEST(QBlockedIntValidatorTest, RefusesIntermediateInput)
{
    QBlockedIntValidator validator(10, 99);
    // A plain QIntValidator with the range 10 to 99 calls "5" and the empty text Intermediate, as
    // more digits could make them valid. Here both are Invalid, so a line edit with this validator
    // refuses them while typing.
    const struct {
        const char* input;
        QValidator::State state;
    } cases[] = {{"50", QValidator::Acceptable}, {"10", QValidator::Acceptable}, {"5", QValidator::Invalid},
                 {"", QValidator::Invalid},      {"100", QValidator::Invalid},   {"x", QValidator::Invalid}};
    for (const auto& c : cases) {
        QString input = QString::fromLatin1(c.input);
        // validate takes the text and the position by non-const reference, so both need to be
        // variables.
        int pos = input.size();
        EXPECT_EQ(c.state, validator.validate(input, pos)) << c.input;
    }
}

TEST(ValidatorRegExpTest, NamesAddressesAndPorts)
{
    // Kind 0 needs a letter first and refuses "abc", which kind 1 accepts; kind 1 refuses "ab".
    // Kind 2 wants exactly four numbers, each up to 255, and kind 3 a port from 1 to 65535.
    // exactMatch has to cover the whole text, so "65536" fails although a search would find "6553"
    // in it.
    const struct {
        int kind;
        const char* text;
        bool matches;
    } cases[] = {
        {0, "cam1", true},          {0, "Front-door_2.a", true}, {0, "abc", false},       {0, "1cam", false},
        {0, "cam 1", false},        {1, "abc", true},            {1, "1-_", true},        {1, "ab", false},
        {2, "127.0.0.1", true},     {2, "255.255.255.255", true}, {2, "256.1.1.1", false}, {2, "1.2.3", false},
        {2, "1.2.3.4.5", false},    {3, "1", true},              {3, "65535", true},      {3, "8000", true},
        {3, "65536", false},        {3, "0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.matches, makeValidatorRegExp(c.kind).exactMatch(QString::fromLatin1(c.text)))
            << c.kind << " " << c.text;
    }
    // The port pattern has no anchors: a search finds a port inside a longer text.
    EXPECT_GE(makeValidatorRegExp(3).indexIn("port 554 open"), 0);
    // A kind outside 0 to 3 gives an empty pattern, on either side of the range.
    EXPECT_TRUE(makeValidatorRegExp(4).isEmpty());
    EXPECT_TRUE(makeValidatorRegExp(-1).pattern().isEmpty());
}

TEST(CheckBoxItemDelegateTest, ClickInTheBoxAndSpaceToggle)
{
    QStandardItemModel model(1, 2);
    QStandardItem* checkable = new QStandardItem();
    checkable->setCheckable(true);
    checkable->setCheckState(Qt::Unchecked);
    // The model takes ownership of the items, so the raw pointer stays usable as long as the model
    // lives.
    model.setItem(0, 0, checkable);
    model.setItem(0, 1, new QStandardItem("plain"));
    CheckBoxItemDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 30);
    option.decorationSize = QSize(16, 16);
    option.direction = Qt::LeftToRight;
    const QModelIndex index = model.index(0, 0);

    const auto release = [](QPoint pos) {
        return QMouseEvent(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    };
    // The point is near the middle of the 100 x 30 cell. A centred 16-pixel box spans x 42 to 57
    // and y 7 to 22 and holds it; a box at the left edge would not.
    QMouseEvent inBox = release(QPoint(53, 15));
    EXPECT_TRUE(delegate.editorEvent(&inBox, &model, option, index));
    EXPECT_EQ(Qt::Checked, checkable->checkState());
    QMouseEvent outside = release(QPoint(3, 3));
    EXPECT_FALSE(delegate.editorEvent(&outside, &model, option, index));
    EXPECT_EQ(Qt::Checked, checkable->checkState());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(delegate.editorEvent(&space, &model, option, index));
    EXPECT_EQ(Qt::Unchecked, checkable->checkState());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(delegate.editorEvent(&letter, &model, option, index));
    EXPECT_EQ(Qt::Unchecked, checkable->checkState());
    // Neither an item without a check state nor a disabled one toggles.
    EXPECT_FALSE(delegate.editorEvent(&space, &model, option, model.index(0, 1)));
    checkable->setEnabled(false);
    EXPECT_FALSE(delegate.editorEvent(&space, &model, option, index));
    EXPECT_EQ(Qt::Unchecked, checkable->checkState());
}

TEST(SliderExTest, FactorLabelQuietSetValueAndAnnouncedDrags)
{
    SliderEx slider;
    EXPECT_EQ(QStringLiteral("0"), slider.valueText());
    // The label shows value x factor / 100, so 37 at factor 50 reads 18.5. setValue updates the
    // label without emitting valueChanged.
    slider.setFactor(50);
    QSignalSpy changed(&slider, &SliderEx::valueChanged);
    slider.setValue(37);
    EXPECT_EQ(QStringLiteral("18.5"), slider.valueText());
    EXPECT_EQ(37, slider.value());
    EXPECT_EQ(0, changed.size());

    // A drag: each change is announced once, after the label shows it.
    QStringList labelAtSignal;
    // Reads the label while the signal is being delivered. If the label were updated after the
    // signal, the list would hold the previous texts.
    QObject::connect(&slider, &SliderEx::valueChanged, [&](int) { labelAtSignal << slider.valueText(); });
    QSlider* inner = slider.findChild<QSlider*>("slider");
    // QSlider emits sliderMoved only while it is held down, so the positions set below count as a
    // drag. The repeated 39 is no change, which leaves three announcements for four positions.
    inner->setSliderDown(true);
    for (int position : {38, 39, 39, 41}) {
        inner->setSliderPosition(position);
    }
    inner->setSliderDown(false);
    EXPECT_EQ((QStringList{"19", "19.5", "20.5"}), labelAtSignal);
    ASSERT_EQ(3, changed.size());
    EXPECT_EQ(41, changed.last()[0].toInt());
}

TEST(SliderExTest, StepButtonsClampAtTheEndsAndAPressOnTheFrameIsAClick)
{
    SliderEx slider;
    slider.setRange(0, 10);
    QSignalSpy changed(&slider, &SliderEx::valueChanged);
    slider.setValue(10);
    button(slider, "upButton")->click();
    EXPECT_EQ(10, slider.value());
    button(slider, "downButton")->click();
    EXPECT_EQ(9, slider.value());
    slider.setValue(0);
    button(slider, "downButton")->click();
    EXPECT_EQ(0, slider.value());
    // Only the step from 10 to 9 counts. Both clamped presses change nothing, and setValue is
    // silent.
    EXPECT_EQ(1, changed.size());

    QSignalSpy clicked(&slider, &SliderEx::clicked);
    slider.resize(300, 30);
    slider.show();
    // The click lands on a child label, yet SliderEx reports it, once for the press and release
    // together.
    QTest::mouseClick(slider.findChild<QLabel*>("valueLabel"), Qt::LeftButton);
    EXPECT_EQ(1, clicked.size());
}

TEST(SpeedControlTest, StartsAtThirteenAndTheBarFillsFromTheTop)
{
    SpeedControl control;
    QSlider* slider = control.findChild<QSlider*>("slider");
    QProgressBar* bar = control.findChild<QProgressBar*>("progress");
    EXPECT_EQ(13, control.value());
    // The bar holds 100 minus the speed: 13 gives 87, 100 gives 0 and 1 gives 99. Its inverted
    // appearance fills it from the top, so the unfilled part at the bottom has the height of the
    // speed.
    EXPECT_EQ(87, bar->value());
    EXPECT_TRUE(bar->invertedAppearance());
    EXPECT_EQ(Qt::Vertical, slider->orientation());
    slider->setValue(100);
    EXPECT_EQ(0, bar->value());
    slider->setValue(0);
    EXPECT_EQ(100, bar->value());
    button(control, "upButton")->click();
    EXPECT_EQ(1, control.value());
    EXPECT_EQ(99, bar->value());
    button(control, "downButton")->click();
    // The first press goes from 1 to 0, and the second is clamped there.
    button(control, "downButton")->click();
    EXPECT_EQ(0, control.value());

    QLabel* speed = control.findChild<QLabel*>("speed");
    EXPECT_EQ(QStringLiteral("SPEED"), speed->text());
    {
        // The control already exists, so its label has to follow both the switch and the return to
        // English at the end of the block.
        ScopedLanguage german(1);
        EXPECT_EQ(QStringLiteral("TEMPO"), speed->text());
    }
    EXPECT_EQ(QStringLiteral("SPEED"), speed->text());
}
