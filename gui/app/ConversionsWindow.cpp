#include "Conversions.h"

#include <QWidget>
#include <QWindow>

namespace Conversions {

quintptr nativeWindowHandle(const QWidget* widget)
{
    if (widget == nullptr) {
        return 0;
    }
    const QWindow* window = widget->windowHandle();
    if (window == nullptr) {
        const QWidget* parent = widget->nativeParentWidget();
        window = parent != nullptr ? parent->windowHandle() : nullptr;
    }
    // Asked of a window without its platform window, winId() would create one.
    if (window == nullptr || window->handle() == nullptr) {
        return 0;
    }
    return window->winId();
}

}  // namespace Conversions
