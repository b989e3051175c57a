#pragma once

#include "StylesUpdatableFrame.h"

// The frame behind all content of the frameless main window; the style sheet paints
// the window's border and background on it.
class BorderFrame : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    explicit BorderFrame(QWidget* parent = nullptr) : StylesUpdatableFrame(parent) {}
};
