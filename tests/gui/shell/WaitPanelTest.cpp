// The wait panel: texts, languages, delayed hide, the shared animation, placement.

#include "ShellTestSupport.h"
#include "WaitPanel.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QTimerEvent>
#include <QLabel>
#include <QTest>

namespace {

// Checks a wait panel by its visible results: the text for each kind, the translation, the timing
// of hiding, the pictures and the position on its parent. Each test builds a shown parent widget
// with the skin set, puts panels on it and then acts on them. Timing is observed from outside,
// through the timers registered with the event dispatcher and through real waits longer than the
// delay. The animation test instead sends timer events itself, so its result does not depend on
// the clock. The frame index is static and carries over between panels, so that test compares
// against a starting value it reads first.
const char* const KIND_TEXTS[] = {
    "Requesting server...", "Loading data...", "Saving data...", "Refreshing data...",
    "Deleting data...", "Address validation...", "Searching...", "Checking for duplicates...",
};

// Declare it before the panels that use it. Locals are destroyed in reverse order, so the panels
// go first; a Qt parent deletes the children it still has, which must not happen to objects on the
// stack.
struct Parent {
    Parent()
    {
        useProgramSkin();
        widget.setGeometry(100, 100, 800, 600);
        widget.show();
    }
    QWidget widget;
};

// Gives only the timers registered for this very object, not those of its children, so the sizes
// checked below count the panel's own timers.
QList<QAbstractEventDispatcher::TimerInfo> timersOf(QObject& object)
{
    return QAbstractEventDispatcher::instance()->registeredTimers(&object);
}

void tick(QObject& object, int timerId)
{
    // sendEvent delivers before it returns, so the effect of a tick can be checked on the next
    // line without running the event loop.
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(&object, &event);
}

QImage iconImage(WaitPanel& panel)
{
    return panel.findChild<QLabel*>("icon")->pixmap(Qt::ReturnByValue).toImage();
}

// Picture n (0 to 7) of the animation: the skin's file n + 1.
QImage framePicture(int n)
{
    return QPixmap(QStringLiteral("%1icons/waitpanel/%2.png").arg(skinPath).arg(n + 1)).toImage();
}

// Waits (at most 5 s) until the condition holds.
template <typename Condition>
bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        // qWait runs the event loop; without it the hide timer could not fire and the condition
        // would never change.
        QTest::qWait(5);
    }
    // Asked once more, so a condition that comes true just as the time runs out still counts.
    return condition();
}

}  // namespace

TEST(WaitPanelTest, KindsShowTheirTextsCustomTextAndUnknownKindKeepsIt)
{
    Parent parent;
    WaitPanel panel(&parent.widget, 0, "Connecting to the recorder");
    EXPECT_EQ(QStringLiteral("Connecting to the recorder"), panel.text());
    for (int kind = 1; kind <= 8; ++kind) {
        panel.setKind(kind);
        // Kinds start at 1 and the table at 0: kind 2 is compared with entry 1, "Loading data...".
        EXPECT_EQ(QLatin1String(KIND_TEXTS[kind - 1]), panel.text()) << kind;
    }
    // Kind 9 is past the last one, so both the number and the text passed with it are ignored and
    // kind 8's text stays.
    panel.setKind(9, "ignored");
    EXPECT_EQ(QStringLiteral("Checking for duplicates..."), panel.text());
    EXPECT_EQ(QSize(210, 62), panel.size());
    EXPECT_EQ(QStringLiteral("TitleLarge"), panel.findChild<QLabel*>("title")->property("class").toString());
    EXPECT_EQ(QStringLiteral("IconMiddle"), panel.findChild<QLabel*>("icon")->property("class").toString());
    panel.setPanelWidth(450);
    EXPECT_EQ(QSize(450, 62), panel.size());
    EXPECT_EQ(QSize(450, 62), panel.maximumSize());
}

TEST(WaitPanelTest, LanguageChangeRetranslatesFixedKindsAndKeepsCustomText)
{
    Parent parent;
    WaitPanel fixed(&parent.widget, WaitPanel::KIND_LOADING);
    WaitPanel custom(&parent.widget, WaitPanel::KIND_CUSTOM, "Mein Text");
    fixed.show();
    const struct {
        int index;
        const char* loading;
    } languages[] = {{1, "Daten werden geladen..."}, {2, "Загрузка данных..."}, {3, "Завантаження даних..."}};
    for (const auto& language : languages) {
        {
            // The language holds only to the end of this inner block, which is why the English
            // text is checked after it.
            ScopedLanguage scoped(language.index);
            ASSERT_TRUE(scoped.installed());
            EXPECT_EQ(QString::fromUtf8(language.loading), fixed.text());
            EXPECT_EQ(QStringLiteral("Mein Text"), custom.text());
            WaitPanel created(&parent.widget, WaitPanel::KIND_SEARCHING);
            EXPECT_NE(QStringLiteral("Searching..."), created.text());
        }
        EXPECT_EQ(QStringLiteral("Loading data..."), fixed.text());  // English again
    }
}

TEST(WaitPanelTest, EscapeDoesNotCloseAndHideTakesEffectOnceAfterHalfASecond)
{
    Parent parent;
    WaitPanel panel(&parent.widget, WaitPanel::KIND_SAVING);
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Escape);
    panel.reject();
    EXPECT_TRUE(panel.isVisible());

    int hides = 0;
    class HideCounter : public QObject
    {
    public:
        explicit HideCounter(int& n) : m_n(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide) {
                ++m_n;
            }
            // False lets the event go on to the panel; the filter only counts.
            return false;
        }
        int& m_n;
    } counter(hides);
    panel.installEventFilter(&counter);

    panel.hide();
    panel.hide();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isHidePending());
    const QList<QAbstractEventDispatcher::TimerInfo> timers = timersOf(panel);
    // An assertion that ends the test, because the next line reads both entries. Their order is
    // not relied on.
    ASSERT_EQ(2, timers.size());  // the animation and one hide timer
    EXPECT_TRUE(timers[0].interval == 500 || timers[1].interval == 500);
    ASSERT_TRUE(waitFor([&] { return !panel.isVisible(); }));
    // Longer than the 500 ms delay, so a second timer left by the second hide() would fire within
    // it.
    QTest::qWait(700);
    EXPECT_EQ(1, hides);
    EXPECT_FALSE(panel.isHidePending());
}

TEST(WaitPanelTest, AcceptThenHideLeavesALaterShowShown)
{
    Parent parent;
    WaitPanel panel(&parent.widget, WaitPanel::KIND_REFRESHING);
    panel.show();
    panel.accept();
    panel.hide();
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    QTest::qWait(800);
    EXPECT_TRUE(panel.isVisible());
    // A hide asked for before a new show does not cut that show short either.
    panel.hide();
    QWidget* asWidget = &panel;
    // QWidget::hide is not virtual, so a call through the base pointer goes straight to
    // setVisible(false). The show that follows must outlast this hide as well as the one asked for
    // before it.
    asWidget->hide();
    panel.show();
    QTest::qWait(800);
    EXPECT_TRUE(panel.isVisible());
}

TEST(WaitPanelTest, TwoPanelsAdvanceOneSharedFrameIndex)
{
    Parent parent;
    WaitPanel first(&parent.widget, WaitPanel::KIND_LOADING);
    WaitPanel second(&parent.widget, WaitPanel::KIND_SEARCHING);
    first.show();
    second.show();
    const QList<QAbstractEventDispatcher::TimerInfo> firstTimers = timersOf(first);
    const QList<QAbstractEventDispatcher::TimerInfo> secondTimers = timersOf(second);
    ASSERT_EQ(1, firstTimers.size());
    ASSERT_EQ(1, secondTimers.size());
    EXPECT_EQ(100, firstTimers[0].interval);

    // The ticks, driven here one by one: each panel moves the one index.
    const int start = WaitPanel::frameIndex();
    tick(first, firstTimers[0].timerId);
    EXPECT_EQ((start + 1) % 8, WaitPanel::frameIndex());
    EXPECT_EQ(framePicture((start + 1) % 8), iconImage(first));
    tick(second, secondTimers[0].timerId);
    tick(first, firstTimers[0].timerId);
    // Three ticks over two panels. From a start of 6 the index goes 7, 0, 1, and (6 + 3) % 8 is 1.
    EXPECT_EQ((start + 3) % 8, WaitPanel::frameIndex());
    EXPECT_EQ(framePicture((start + 3) % 8), iconImage(first));
    // A panel changes its picture only on its own tick, so the second still shows the one from the
    // middle tick.
    EXPECT_EQ(framePicture((start + 2) % 8), iconImage(second));
    for (int i = 0; i < 8; ++i) {
        tick(first, firstTimers[0].timerId);
    }
    EXPECT_EQ((start + 3) % 8, WaitPanel::frameIndex());  // wraps after the eighth picture

    // Hiding stops a panel's animation; showing starts it again.
    first.accept();
    EXPECT_TRUE(timersOf(first).isEmpty());
    first.show();
    EXPECT_EQ(1, timersOf(first).size());
}

TEST(WaitPanelTest, ShownCentredOnItsParentPlusTheOffset)
{
    useProgramSkin();
    QWidget parent;
    parent.setGeometry(50, 40, 600, 400);  // centre (349, 239)
    parent.show();
    WaitPanel panel(&parent, WaitPanel::KIND_LOADING);
    // A small offset: where the result equals QDialog's own first placement, the
    // offscreen platform leaves that placement's one-pixel frame shift in place.
    panel.setOffset(QSize(1, 1));
    panel.show();
    // Half of the 210 by 62 panel is 105 by 31, which gives (245, 209).
    EXPECT_EQ(QPoint(349 + 1 - 105, 239 + 1 - 31), panel.pos());
    panel.hide();
    // The hide is delayed, so the test waits for it; the next show is then a new one that places
    // the panel with the new offset and width.
    ASSERT_TRUE(waitFor([&] { return !panel.isVisible(); }));
    panel.setOffset(QSize(20, -10));
    panel.setPanelWidth(450);
    panel.show();
    // Half the width is now 225, which gives (144, 198).
    EXPECT_EQ(QPoint(349 + 20 - 225, 239 - 10 - 31), panel.pos());
}
