#pragma once
// A row of widgets that can be held as it is laid: while held, a change
// of an item known to leave its size hints as they were (a new time as wide
// as the last) does not make the row, and the widgets round it, be laid again.

#include <QHBoxLayout>

class HoldingRowLayout : public QHBoxLayout
{
public:
    using QHBoxLayout::QHBoxLayout;

    // Only for a change that asks nothing of the layout: the caller knows.
    void setHeld(bool held) { m_held = held; }
    void invalidate() override;

private:
    bool m_held = false;
};
