#pragma once

#include "StylesUpdatableFrame.h"

// The frame behind all content of the frameless main window; the style sheet paints
// the window's border on it. It paints its border only: the content lies beside
// this frame, not in it, so whatever the frame painted inside its border would
// be painted again under every live picture. The window's own ground, of the same
// colour, shows between the content.
class BorderFrame : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    explicit BorderFrame(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void maskToBorder();
};
