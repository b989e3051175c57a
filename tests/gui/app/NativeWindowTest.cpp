// The native window a widget is drawn in.

#include "Conversions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

bool waitShown(QWidget& widget)
{
    for (int i = 0; i < 2000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return widget.windowHandle() != nullptr;
}

}  // namespace

TEST(NativeWindowHandleTest, AWidgetAnswersWithItsOwnOrItsNativeParentsWindow)
{
    EXPECT_EQ(0u, Conversions::nativeWindowHandle(nullptr));
    // A native child leaves its siblings plain, so that a plain child keeps no window of its own.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    QWidget top;
    QWidget* child = new QWidget(&top);
    QWidget* nativeChild = new QWidget(&top);
    QWidget* inNative = new QWidget(nativeChild);
    EXPECT_EQ(0u, Conversions::nativeWindowHandle(&top)) << "never shown: no window yet";
    EXPECT_EQ(0u, Conversions::nativeWindowHandle(child));
    EXPECT_EQ(nullptr, top.windowHandle()) << "asking made no window";

    top.resize(200, 100);
    top.show();
    ASSERT_TRUE(waitShown(top));
    const quintptr topId = top.windowHandle()->winId();
    nativeChild->setAttribute(Qt::WA_NativeWindow);
    ASSERT_NE(nullptr, nativeChild->windowHandle());
    const quintptr nativeId = nativeChild->windowHandle()->winId();
    ASSERT_NE(topId, nativeId);

    const struct {
        const char* what;
        QWidget* widget;
        quintptr id;
    } cases[] = {
        {"the window", &top, topId},
        {"a plain child", child, topId},
        {"a native child", nativeChild, nativeId},
        {"inside a native child", inNative, nativeId},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, Conversions::nativeWindowHandle(c.widget)) << c.what;
    }
    EXPECT_EQ(nullptr, child->windowHandle()) << "asking made the plain child no window";

    // A window whose platform window is gone again has none to name.
    top.windowHandle()->destroy();
    EXPECT_EQ(0u, Conversions::nativeWindowHandle(child));
}
