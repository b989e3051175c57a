/*
 * Assigns the frame its own style sheet text again, so that Qt evaluates the selectors anew.
 */
#include "StylesUpdatableFrame.h"

StylesUpdatableFrame::StylesUpdatableFrame(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
}

void StylesUpdatableFrame::updateStyles(bool)
{
    setStyleSheet(styleSheet());
}
